#include "dms/db/ZLT_DBBrowse.h"

#include "dms/db/ZLT_DBInternal.h"
#include "dms/debug/ZLT_Debug.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace zltdb;

namespace {

constexpr size_t kMaxId = 255;

constexpr const char kSongsUngrouped[] = "(SELECT * FROM [audio_tb] UNION ALL SELECT * FROM [itunes_tb])";

// The columns every item list reads, in record order.
constexpr const char kItemColumns[] = "[browseID], [parentID], [classType], [fullPath], [title], [mimeType], "
                                      "[mediaType], [size], [playedDate], [regDate], [creDate], [modDate], "
                                      "[details], [ageLimit], [hit], [rating]";

// A song page's columns: the item columns, then the song fields the item look-up adds.
const std::string kSongPageColumns = std::string(kItemColumns) + ", [artist], [genre], [album], [year]";
// Where the item look-up's columns are in a song page's row.
constexpr int kLookUpColumnInPage[SongRow::kColumns] = {0, 1, 3, 4, 5, 6, 2, 7, 10, 13, 14, 15, 16, 17, 18, 19};

SongRow lookUpRowOf(const Statement &row)
{
    return keptRow<SongRow>(row, [](int c) { return kLookUpColumnInPage[c]; });
}

// Where a listed item's values are in a row: id, parent, class, path, title, MIME type, media
// type, size, creation date, age limit, hits, rating.
struct ListedColumns {
    int id, parent, classType, fullPath, title, mimeType, mediaType, size, creDate, ageLimit, hit, rating;
};
constexpr ListedColumns kListedInPage = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15};
constexpr ListedColumns kListedInLookUp = {0, 1, 6, 2, 3, 4, 5, 7, 8, 9, 10, 11};

void fillText(char *field, size_t width, const char *text);

// A listed item's record; prefixed: its id is the listed container's id, ':' and its own.
template <typename Row>
void fillListedItem(ZLT_ItemInfo *r, const char *listed, bool prefixed, const Row &row, const ListedColumns &at)
{
    const char *browseId = row.columnText(at.id);
    if (prefixed) {
        copyFields(r->objectId, sizeof r->objectId, {listed, ":", browseId});
        fillText(r->parentID, sizeof r->parentID, listed);
    } else {
        fillText(r->objectId, sizeof r->objectId, browseId);
        fillText(r->parentID, sizeof r->parentID, row.columnText(at.parent));
    }
    r->classType = static_cast<uint8_t>(row.columnInt(at.classType));
    fillText(r->fullPath, sizeof r->fullPath, row.columnText(at.fullPath));
    fillText(r->title, sizeof r->title, row.columnText(at.title));
    fillText(r->mimeType, sizeof r->mimeType, row.columnText(at.mimeType));
    r->mediaType = static_cast<int32_t>(row.columnInt(at.mediaType));
    r->size = row.columnInt(at.size);
    fillText(r->creDate, sizeof r->creDate, row.columnText(at.creDate));
    r->ageLimit = static_cast<uint8_t>(row.columnInt(at.ageLimit));
    r->hit = static_cast<uint8_t>(row.columnInt(at.hit));
    r->rating = static_cast<uint8_t>(row.columnInt(at.rating));
}

// The item columns of a song-view list, with what its ORDER BY needs to stay index-driven.
const std::string kSongItemColumns = std::string(kItemColumns) + ", " + kSongOrderColumns;

// Id, parent, class and every column a sort key may name.
constexpr const char kSongCountColumns[] =
    "[browseID], [parentID], [classType], [title], [creDate], [size], [artist], [genre], [album], [year]";
// A page count over a song set reads only the class (and the sort terms), which its indexes hold.
const std::string kSongClassColumns = "SELECT NULL AS [browseID], NULL AS [parentID], [classType]";
constexpr const char kPlainCountColumns[] = "[browseID], [parentID], [classType], [title], [creDate], [size], "
                                            "NULL AS [artist], NULL AS [genre], NULL AS [album], NULL AS [year]";
constexpr const char kContainerCountColumns[] =
    "[browseID], [parentID], [classType], [title], [creDate], NULL AS [size], "
    "NULL AS [artist], NULL AS [genre], NULL AS [album], NULL AS [year]";
constexpr const char kCategoryCountColumns[] =
    "[browseID], NULL AS [parentID], 19 AS [classType], [title], NULL AS [creDate], NULL AS [size], "
    "NULL AS [artist], NULL AS [genre], NULL AS [album], NULL AS [year]";

struct MediaTable {
    const char *name;
    bool songColumns;
};
const MediaTable kMediaTables[] = {
    {"audio_tb", true},   {"itunes_tb", true}, {"video_tb", false},
    {"image_tb", false},  {"file_tb", false},  {"container_tb", false},
};

const MediaTable *mediaTable(const char *id)
{
    for (const MediaTable &t : kMediaTables)
        if (strcmp(t.name, id) == 0)
            return &t;
    return nullptr;
}

bool isItemTable(const char *id) { return mediaTable(id) && strcmp(id, "container_tb") != 0; }

bool validId(const char *id) { return id && strlen(id) <= kMaxId; }
bool hasText(const char *t) { return t && *t; }

int64_t countOne(Statement &st)
{
    if (!st.ok())
        return 0;
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return st.columnInt(0);
    if (rc != SQLITE_DONE)
        logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
    return 0;
}

std::string paged(const std::string &sql) { return sql + " LIMIT :count OFFSET :offset"; }

void bindPage(Statement &st, int offset, int pageSize)
{
    st.integer(":count", pageSize);
    st.integer(":offset", offset);
}

const char *pseudoTable(const Condition &c)
{
    if (!c.pseudoColumn)
        return nullptr;
    return c.pseudoName == "searchalbum" ? "album_tb" : "artist_tb";
}

void fillText(char *field, size_t width, const char *text) { copyField(field, width, text ? text : ""); }

// A text kept from a record's field (a remembered row), its length known: as fillText copies it.
void fillKeptText(char *field, size_t width, const std::string &text)
{
    const size_t n = std::min(text.size(), width - 1);
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

// A full page ends the list as well as the last row does; anything else is logged.
int pageEnd(int rc, int rows, int pageSize)
{
    if (rows == pageSize)
        rc = SQLITE_DONE;
    if (rc != SQLITE_DONE)
        logError(readDb(), "SQL error:%s\n");
    return rc;
}

} // namespace

namespace {

uint32_t maxChildCount(const char *id, const char *criteria, const SearchCaps *caps);

// The song view's rows: the same in every request on one snapshot.
int64_t songCount()
{
    int64_t n = 0;
    if (snapshotCount("songs", n))
        return n;
    Statement st(readDb(), kSongCount);
    n = countOne(st);
    rememberSnapshotCount("songs", n);
    return n;
}

// Rows of the song view that are containers (normally none).
int64_t songContainerCount()
{
    int64_t n = 0;
    if (snapshotCount("song containers", n))
        return n;
    Statement st(readDb(), sqlText({"SELECT COUNT(*) FROM ", kSongView, " WHERE [classType] = :class"}).c_str());
    st.integer(":class", ZLT_CLASS_CONTAINER);
    n = countOne(st);
    rememberSnapshotCount("song containers", n);
    return n;
}

} // namespace

uint32_t ZLT_getMaxChildCount(const char *id, const char *criteria, const SearchCaps *caps)
{
    if (!validId(id) || !zelta_db)
        return 0;
    if (hasText(criteria))
        return maxChildCount(id, criteria, caps);
    // without criteria the count depends on the id alone
    const CountKey key({"max ", id});
    int64_t n = 0;
    if (snapshotCount(key, n))
        return static_cast<uint32_t>(n);
    const uint32_t count = maxChildCount(id, criteria, caps);
    rememberSnapshotCount(key, count);
    return count;
}

namespace {

uint32_t maxChildCount(const char *id, const char *criteria, const SearchCaps *caps)
{
    if (const int category = ZLT_getKXDependTableIndex(id))
        return static_cast<uint32_t>(ZLT_getKXDependItemCountInContainer(category, -1, 0));
    if (const int category = ZLT_getKXDependTableIndexBySubContainer(id))
        return static_cast<uint32_t>(ZLT_getKXDependItemCountInSubContainer(category, -1, 0, id));
    if (const MediaTable *t = mediaTable(id); t && strcmp(id, "itunes_tb") != 0) {
        Statement st(readDb(), (std::string("SELECT COUNT(*) FROM [") + t->name + "]").c_str());
        return static_cast<uint32_t>(countOne(st));
    }
    if (hasText(criteria)) {
        const Condition c = searchCondition(criteria);
        if (c.matchesNothing)
            return 0;
        const char *table = pseudoTable(c);
        const std::string from = table ? std::string("[") + table + "]" : std::string(kSongView);
        Statement st(readDb(), ("SELECT COUNT(*) FROM " + from + conditionClause(c, false)).c_str());
        bindCondition(st, c);
        return static_cast<uint32_t>(countOne(st));
    }
    if (strcmp(id, "songs") == 0)
        return static_cast<uint32_t>(songCount());
    Statement st(readDb(), "SELECT COUNT(*) FROM (SELECT [browseID] FROM [container_tb] WHERE [parentID] = :id "
                           "UNION ALL SELECT [browseID] FROM [video_tb] WHERE [parentID] = :id "
                           "UNION ALL SELECT [browseID] FROM [audio_tb] WHERE [parentID] = :id "
                           "UNION ALL SELECT [browseID] FROM [itunes_tb] WHERE [parentID] = :id "
                           "UNION ALL SELECT [browseID] FROM [image_tb] WHERE [parentID] = :id)");
    st.text(":id", id);
    return static_cast<uint32_t>(countOne(st));
}

} // namespace

uint64_t ZLT_getChildItemCount(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                               const SearchCaps *caps)
{
    if (!validId(id) || !zelta_db)
        return 0;
    // Songs that are all items (or all containers) make up any window of the list alike,
    // whatever its order: the window's size says it without stepping to the offset ("songs"
    // names no category).
    if (!hasText(criteria) && strcmp(id, "songs") == 0 && offset >= 0 && pageSize >= 0) {
        const int64_t all = songCount();
        const int64_t containers = songContainerCount();
        if (containers == 0 || containers == all) {
            const auto window = static_cast<uint32_t>(std::clamp<int64_t>(all - offset, 0, pageSize));
            return containers == 0 ? ZLT_packChildCount(0, window) : ZLT_packChildCount(window, 0);
        }
    }
    const std::string order = orderByClause(sortKey);
    // Without criteria the make-up of a window depends on the id, the order and the window
    // alone: the same on every request of one snapshot. Only the look-up at the end remembers
    // one (never a category's), so one remembered is what the ways below would give again.
    const bool memo = !hasText(criteria);
    const CountKey key("page ", offset, pageSize, {order, " ", id});
    if (int64_t remembered = 0; memo && snapshotCount(key, remembered))
        return static_cast<uint64_t>(remembered);
    if (!hasText(criteria)) {
        if (const int category = ZLT_getKXDependTableIndex(id))
            return ZLT_packChildCount(
                static_cast<uint32_t>(ZLT_getKXDependItemCountInContainer(category, pageSize, offset)), 0);
        if (const int category = ZLT_getKXDependTableIndexBySubContainer(id))
            return ZLT_packChildCount(
                0, static_cast<uint32_t>(ZLT_getKXDependItemCountInSubContainer(category, pageSize, offset, id)));
    }
    Condition c;
    std::string sql;
    bool bindId = false;
    if (const MediaTable *t = mediaTable(id)) {
        const char *cols = t->songColumns ? kSongCountColumns
                           : strcmp(t->name, "container_tb") == 0 ? kContainerCountColumns
                                                                  : kPlainCountColumns;
        sql = std::string("SELECT ") + cols + " FROM [" + t->name + "]";
    } else if (hasText(criteria)) {
        c = searchCondition(criteria);
        if (c.matchesNothing)
            return 0;
        if (const char *table = pseudoTable(c))
            sql = sqlText({"SELECT ", kCategoryCountColumns, " FROM [", table, "]"});
        else
            sql = kSongClassColumns + orderTerms(order) + " FROM " + kSongView;
        sql += conditionClause(c, false);
    } else if (strcmp(id, "songs") == 0) {
        sql = kSongClassColumns + orderTerms(order) + " FROM " + kSongView;
    } else if (strcmp(id, "favourites") == 0) {
        sql = kSongClassColumns + orderTerms(order) + " FROM " + kFavouritesView;
    } else {
        sql = sqlText({"SELECT ", kContainerCountColumns, " FROM [container_tb] WHERE [parentID] = :id ",
                       "UNION ALL SELECT ", kSongCountColumns, " FROM ", order.empty() ? kSongsUngrouped : kSongView,
                       " WHERE [parentID] = :id"});
        bindId = true;
    }
    if (!order.empty())
        sql += " " + order;
    Statement st(readDb(), paged(sql).c_str());
    if (!st.ok())
        return 0;
    if (bindId)
        st.text(":id", id);
    bindCondition(st, c);
    bindPage(st, offset, pageSize);
    uint32_t containers = 0, items = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (c.pseudoColumn || st.columnInt(2) == ZLT_CLASS_CONTAINER)
            ++containers;
        else
            ++items;
    }
    if (rc != SQLITE_DONE) {
        logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
        return ZLT_packChildCount(containers, items);
    }
    const uint64_t packed = ZLT_packChildCount(containers, items);
    if (memo)
        rememberSnapshotCount(key, static_cast<int64_t>(packed));
    return packed;
}

namespace {

// The appended condition of the container queries.
Condition appendedCondition(const char *criteria, const SearchCaps *)
{
    return searchCondition(criteria);
}

} // namespace

uint32_t ZLT_getChildContainerCount(const char *id, int offset, int pageSize, const char *criteria,
                                    const SearchCaps *caps)
{
    if (!validId(id) || !zelta_db || isItemTable(id))
        return 0;
    // without criteria the same on every request of one snapshot (and without a condition)
    const bool memo = !hasText(criteria);
    const CountKey key("containers ", offset, pageSize, {id});
    if (int64_t remembered = 0; memo && snapshotCount(key, remembered))
        return static_cast<uint32_t>(remembered);
    const Condition c = appendedCondition(criteria, caps);
    if (c.matchesNothing || c.pseudoColumn)
        return 0;
    Statement st(readDb(), paged("SELECT COUNT(*) FROM [container_tb] WHERE [parentID] = :id" +
                                 conditionClause(c, true))
                               .c_str());
    if (!st.ok())
        return 0;
    st.text(":id", id);
    bindCondition(st, c);
    bindPage(st, offset, pageSize);
    const int rc = st.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
        return 0;
    }
    const auto count = static_cast<uint32_t>(st.columnInt(0));
    if (memo)
        rememberSnapshotCount(key, count);
    return count;
}

int ZLT_getChildContainerList(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                              const SearchCaps *caps, ZLT_ContainerInfo **records)
{
    if (!id || isItemTable(id))
        return -1;
    if (!validId(id) || !records || !zelta_db)
        return SQLITE_DONE;
    const int category = ZLT_getKXDependTableIndex(id);
    // the keys the queried table has a column for
    const std::string order = orderByClause(sortKey, !category                  ? kContainerSortColumns
                                                     : category == ZLT_TB_ALBUM ? kAlbumSortColumns
                                                                                : kCategorySortColumns);
    // A plain page of the container table is remembered for the snapshot (the root's is asked
    // for on every visit); category pages carry the server's address, which may change, and are
    // never remembered: one remembered is a plain page's.
    const bool plainMemo = !hasText(criteria) && insideThreadRead();
    const CountKey key("containers ", offset, pageSize, {id, "\n", order});
    if (const ContainerPage *page = plainMemo ? snapshotContainerPage(key) : nullptr) {
        const int n = std::min(pageSize, static_cast<int>(page->rows.size()));
        for (int i = 0; i < n; ++i) {
            ZLT_ContainerInfo *r = records[i];
            if (!r)
                continue;
            const ContainerRow &row = page->rows[static_cast<size_t>(i)];
            fillKeptText(r->browseID, sizeof r->browseID, row.browseID);
            fillKeptText(r->parentID, sizeof r->parentID, row.parentID);
            r->classType = row.classType;
            fillKeptText(r->title, sizeof r->title, row.title);
            r->restricted = row.restricted;
            r->searchable = row.searchable;
        }
        return page->result;
    }
    const bool memo = !category && plainMemo;
    ContainerPage read;
    Condition c;
    std::string sql;
    if (category) {
        const bool album = category == ZLT_TB_ALBUM;
        sql = std::string("SELECT [browseID], [title], ") + (album ? "[albumArt]" : "NULL") + " FROM [" +
              ZLT_getKXDependTableName(category) + "]";
    } else {
        c = appendedCondition(criteria, caps);
        if (c.matchesNothing || c.pseudoColumn)
            return SQLITE_DONE;
        sql = "SELECT [browseID], [parentID], [classType], [title], [restricted], [searchable] FROM [container_tb] "
              "WHERE [parentID] = :id" +
              conditionClause(c, true);
    }
    if (!order.empty())
        sql += " " + order;
    Statement st(readDb(), paged(sql).c_str());
    if (!st.ok())
        return st.prepareResult();
    st.text(":id", id);
    bindCondition(st, c);
    bindPage(st, offset, pageSize);
    int rc = SQLITE_DONE;
    int n = 0;
    while (n < pageSize && (rc = st.step()) == SQLITE_ROW) {
        ZLT_ContainerInfo *r = records[n++];
        if (!r)
            continue;
        if (category) {
            fillText(r->browseID, sizeof r->browseID, st.columnText(0));
            copyField(r->title, 256, textOrUnknown(st.columnText(1)));
            r->classType = ZLT_CLASS_CONTAINER;
            fillText(r->parentID, sizeof r->parentID, id);
            r->restricted = 1;
            r->searchable = 1;
            const char *art = st.columnText(2);
            if (hasText(art) && strlen(art) <= kMaxId)
                copyField(r->albumArt, sizeof r->albumArt, (std::string(ZLT_getBaseURL()) + art).c_str());
        } else {
            fillText(r->browseID, sizeof r->browseID, st.columnText(0));
            fillText(r->parentID, sizeof r->parentID, st.columnText(1));
            r->classType = static_cast<uint8_t>(st.columnInt(2));
            fillText(r->title, sizeof r->title, st.columnText(3));
            r->restricted = static_cast<uint8_t>(st.columnInt(4));
            r->searchable = static_cast<uint8_t>(st.columnInt(5));
            if (memo)
                read.rows.push_back({r->browseID, r->parentID, r->title, r->classType, r->restricted, r->searchable});
        }
    }
    read.result = pageEnd(rc, n, pageSize);
    // only a page read whole into records is remembered: a row without its record is not kept
    if (memo && rc != SQLITE_ROW && rc != SQLITE_DONE)
        return read.result;
    if (memo && read.rows.size() == static_cast<size_t>(n))
        rememberSnapshotContainerPage(key, std::move(read));
    return read.result;
}

int ZLT_getChildFileList(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                         const SearchCaps *caps, ZLT_ItemInfo **records)
{
    if (!validId(id) || !records || !zelta_db)
        return SQLITE_DONE;
    const char *source = strchr(id, '+') ? "songs" : id;
    const std::string sorted = orderByClause(sortKey);
    std::string order = sorted.empty() ? std::string(kDefaultOrder) : sorted;
    Condition c;
    std::string table; // a media table read directly
    std::string songs; // else the songs: a key view and its condition
    bool bindId = false;
    if (const MediaTable *t = mediaTable(source); t && strcmp(source, "container_tb") != 0) {
        static const char *const kPlainItemSortColumns[] = {"title", "size", nullptr};
        table = sqlText({"SELECT ", kItemColumns, " FROM [", t->name, "] ",
                         orderByOr(sortKey, kDefaultOrder, t->songColumns ? nullptr : kPlainItemSortColumns)});
    } else if (hasText(criteria)) {
        c = searchCondition(criteria);
        if (c.matchesNothing || c.pseudoColumn)
            return SQLITE_DONE;
        songs = kSongKeyView + conditionClause(c, false);
    } else if (strcmp(source, "songs") == 0) {
        songs = kSongKeyView;
        if (sortKey && strcmp(sortKey, "+upnp:artist") == 0)
            order = "ORDER BY artist ASC, title ASC";
    } else if (const int category = ZLT_getKXDependTableIndexBySubContainer(source)) {
        songs = sqlText({kSongKeyView, " WHERE [", ZLT_getKXDependFieldName(category), "] = (SELECT [title] FROM [",
                         ZLT_getKXDependTableName(category), "] WHERE [browseID] = :id)"});
        bindId = true;
        // a category's own order unless the request asks for one
        if (sorted.empty() && category == ZLT_TB_ARTIST)
            order = "ORDER BY album, title";
        else if (sorted.empty() && category == ZLT_TB_ALBUM)
            order = "ORDER BY title ASC";
    } else {
        songs = sqlText({kSongKeyViewUngrouped, " WHERE [parentID] = :id"});
        bindId = true;
    }
    const bool prefixed = *id && strcmp(id, "0") != 0;
    // A page of the first song table alone, without a search, is remembered for the snapshot:
    // the same id, order and window read the same rows while the database does not change.
    // Keyed by the order the request comes to (one of a few clauses), not by its own text,
    // which may be long enough to be cut from the key.
    // the first song table alone names every song (asked once: it is a query)
    const bool firstTableOnly = table.empty() && insideThreadRead() && secondSongTableIsEmpty(readDb());
    bool memo = firstTableOnly && !hasText(criteria);
    const CountKey key("songs ", offset, pageSize, {id, "\n", order});
    if (const SongPageRows *kept = memo ? snapshotSongPage(key) : nullptr) {
        const int n = std::min(pageSize, static_cast<int>(kept->rows.size()));
        for (int i = 0; i < n; ++i) {
            const SongRow &row = kept->rows[static_cast<size_t>(i)];
            if (ZLT_ItemInfo *r = records[i])
                fillListedItem(r, id, prefixed, row, kListedInLookUp);
            rememberSongRow(row.columnText(0), SongRow(row));
        }
        // its resources too, should the memo have let them go
        keepResourcesOfThisRead();
        return kept->result;
    }
    // kept from its second asking on, with the resources the answer looks up for it
    memo = memo && songPageAskedBefore(key);
    if (memo)
        keepResourcesOfThisRead();
    std::unique_ptr<Statement> direct;
    std::unique_ptr<SongPage> page;
    if (!table.empty())
        direct = std::make_unique<Statement>(readDb(), paged(table).c_str());
    else
        page = std::make_unique<SongPage>(readDb(), kSongPageColumns, songs, order);
    Statement &st = direct ? *direct : page->keys();
    if (!st.ok())
        return st.prepareResult();
    if (bindId)
        st.text(":id", source);
    bindCondition(st, c);
    bindPage(st, offset, pageSize);
    // the rows of the first song table are the ones the answer's item look-ups will read
    const bool keepRows = page && firstTableOnly;
    SongPageRows read;
    bool whole = memo; // every row read went into a record and was kept
    int rc = SQLITE_DONE;
    int n = 0;
    while (n < pageSize && (rc = direct ? direct->step() : page->step()) == SQLITE_ROW) {
        ZLT_ItemInfo *r = records[n++];
        Statement &row = direct ? *direct : page->row();
        if (!r || !keepRows || page->source() != 0) {
            whole = false;
            if (r)
                fillListedItem(r, id, prefixed, row, kListedInPage);
            continue;
        }
        // the record from the kept row: its values are read from the engine once
        SongRow kept = lookUpRowOf(row);
        fillListedItem(r, id, prefixed, kept, kListedInLookUp);
        if (whole)
            read.rows.push_back(kept);
        rememberSongRow(kept.columnText(0), std::move(kept));
    }
    read.result = pageEnd(rc, n, pageSize);
    if (whole && (rc == SQLITE_ROW || rc == SQLITE_DONE))
        rememberSnapshotSongPage(key, std::move(read));
    return read.result;
}

namespace {

// Both ids' restrictions joined by AND; empty when neither restricts.
std::string mixedRestriction(const char *firstId, const char *secondId)
{
    std::string out;
    const std::pair<const char *, const char *> ids[] = {{firstId, ":first"}, {secondId, ":second"}};
    for (const auto &[id, parameter] : ids) {
        const int category = ZLT_getKXDependTableIndexBySubContainer(id);
        if (!category)
            continue;
        if (!out.empty())
            out += " AND ";
        out += std::string("[") + ZLT_getKXDependFieldName(category) + "] = (SELECT [title] FROM [" +
               ZLT_getKXDependTableName(category) + "] WHERE [browseID] = " + parameter + ")";
    }
    return out;
}

// The mixed page statement; empty when it can match nothing.
std::string mixedPage(const char *firstId, const char *secondId, const char *criteria, const char *columns,
                      Condition &c)
{
    if (!validId(firstId) || !validId(secondId) || !zelta_db)
        return {};
    if (hasText(criteria)) {
        c = searchCondition(criteria);
        if (c.matchesNothing || c.pseudoColumn)
            return {};
        return std::string("SELECT ") + columns + " FROM " + kSongView + conditionClause(c, false);
    }
    const std::string where = mixedRestriction(firstId, secondId);
    if (where.empty())
        return {};
    return std::string("SELECT ") + columns + " FROM " + kSongView + " WHERE " + where;
}

void bindMixed(Statement &st, const char *firstId, const char *secondId, const Condition &c)
{
    st.text(":first", firstId);
    st.text(":second", secondId);
    bindCondition(st, c);
}

} // namespace

uint32_t ZLT_getMaxChildCount_Extend(const char *firstId, const char *secondId, const char *criteria)
{
    if (!validId(firstId) || !validId(secondId) || !zelta_db)
        return 0;
    const std::string where = mixedRestriction(firstId, secondId);
    if (where.empty() && !hasText(criteria))
        return 0;
    Condition c;
    if (hasText(criteria)) {
        c = appendedCondition(criteria, nullptr);
        if (c.matchesNothing || c.pseudoColumn)
            return 0;
    }
    const std::string sql = where.empty() ? sqlText({"SELECT COUNT(*) FROM ", kSongView, conditionClause(c, false)})
                                          : sqlText({"SELECT COUNT(*) FROM ", kSongView, " WHERE ", where,
                                                     conditionClause(c, true)});
    Statement st(readDb(), sql.c_str());
    bindMixed(st, firstId, secondId, c);
    return static_cast<uint32_t>(countOne(st));
}

uint64_t ZLT_getChildItemCount_Extend(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                      int pageSize, const char *criteria)
{
    Condition c;
    const std::string sql = mixedPage(firstId, secondId, criteria, kSongCountColumns, c);
    if (sql.empty())
        return 0;
    Statement st(readDb(), paged(sql + " " + orderByClause(sortKey)).c_str());
    if (!st.ok())
        return 0;
    bindMixed(st, firstId, secondId, c);
    bindPage(st, offset, pageSize);
    uint32_t items = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        ++items;
    if (rc != SQLITE_DONE)
        logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
    return ZLT_packChildCount(0, items);
}

int ZLT_getChildFileList_Extend(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                int pageSize, const char *criteria, ZLT_ItemInfo **records)
{
    Condition c;
    const std::string sql = mixedPage(firstId, secondId, criteria, kSongItemColumns.c_str(), c);
    if (sql.empty() || !records)
        return SQLITE_DONE;
    const std::string parent = std::string(firstId) + "+" + secondId;
    if (parent.size() > 64)
        return SQLITE_DONE;
    Statement st(readDb(), paged(sql + " " + orderByOr(sortKey, kDefaultOrder)).c_str());
    if (!st.ok())
        return st.prepareResult();
    bindMixed(st, firstId, secondId, c);
    bindPage(st, offset, pageSize);
    int rc = SQLITE_DONE;
    int n = 0;
    while (n < pageSize && (rc = st.step()) == SQLITE_ROW) {
        ZLT_ItemInfo *r = records[n++];
        if (!r)
            continue;
        const char *browseId = st.columnText(0);
        copyField(r->objectId, sizeof r->objectId, (parent + ":" + (browseId ? browseId : "")).c_str());
        copyField(r->parentID, sizeof r->parentID, parent.c_str());
        r->classType = static_cast<uint8_t>(st.columnInt(2));
        fillText(r->fullPath, sizeof r->fullPath, st.columnText(3));
        fillText(r->title, sizeof r->title, st.columnText(4));
        fillText(r->mimeType, sizeof r->mimeType, st.columnText(5));
        r->mediaType = static_cast<int32_t>(st.columnInt(6));
        r->size = st.columnInt(7);
        r->ageLimit = static_cast<uint8_t>(st.columnInt(13));
        r->hit = static_cast<uint8_t>(st.columnInt(14));
        r->rating = static_cast<uint8_t>(st.columnInt(15));
    }
    return pageEnd(rc, n, pageSize);
}

int ZLT_hasID(const char *tableName, const char *id)
{
    if (!tableName || !id)
        return -1;
    if (strcmp(id, "0") == 0)
        return strcmp(tableName, "container_tb") == 0 ? 0 : -1;
    if (!isSchemaTableName(tableName) || !zelta_db)
        return -1;
    const char *browseId = browseIdOf(id);
    if (strlen(browseId) > kMaxId)
        return -1;
    Statement st(readDb(), (std::string("SELECT COUNT(*) FROM [") + tableName + "] WHERE [browseID] = :id").c_str());
    st.text(":id", browseId);
    return countOne(st) > 0 ? 0 : -1;
}

int ZLT_freeContainerInfos(int count, ZLT_ContainerInfo **records)
{
    if (!records)
        return -1;
    for (int i = 0; i < count; ++i)
        free(records[i]);
    free(records);
    return 0;
}
