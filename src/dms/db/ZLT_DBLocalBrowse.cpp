/*
 * Reads songs and containers of the main media database into zero-filled C records for callers
 * that want lists or a single song. A list function checks its arguments, turns the container id
 * or the search criteria into statement text, binds the values by name and hands the statement to
 * runList, which steps it and lets a callback fill one record per row. Song ids built here as
 * "<container id>:<browseID>" are split again by ZLT_getObject. An empty result is a null list,
 * while a failed statement gives a list whose unfilled entries are null. Lists belong to the
 * caller and go back through ZLT_freeLMCObjectList.
 */
#include "dms/db/ZLT_DBLocalBrowse.h"

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBInternal.h"
#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/debug/ZLT_Debug.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zltdb;

namespace {

constexpr size_t kMaxId = 255;
// Longest "<first>+<second>" pair ZLT_getObjectList_Extend accepts, the '+' included.
constexpr size_t kMaxMixedId = 64;
// browseIDs are 32-digit MD5 texts; a song id is "<container id>:<browseID>".
constexpr size_t kMaxSongIdContainer = kMaxId - 1 - 32;

// browseID, parentID, title, fullPath, genre, album, artist, year, mood, size, albumArt, albumPath, duration,
// track
constexpr const char kSongRowColumns[] = "[browseID], [parentID], [title], [fullPath], [genre], [album], [artist], "
                                         "[year], [mood], [size], [albumArt], [albumpath], [duration], [track]";
// The same, then the columns the ORDER BY needs
const std::string kSongColumns = std::string(kSongRowColumns) + ", " + kSongOrderColumns;

// How a list query reports a failed statement.
using ErrorLog = void (*)(int rc);
// sqlite3_errmsg describes the connection's most recent failure, so this has to run before
// anything else uses zelta_db.
void logSongListError(int rc)
{
    Debug_PrintError(ZLT_MODULE_DB, "SQL error:[%d]%s\n", rc, sqlite3_errmsg(zelta_db));
}
// The code goes unused; the parameter is there so that the function fits ErrorLog.
void logListError(int)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "SQL error:%s\n", sqlite3_errmsg(zelta_db));
}

// Null is refused but an empty id passes: fillListSong treats an empty container id as "no
// prefix".
bool validId(const char *id) { return id && strlen(id) <= kMaxId; }
bool hasText(const char *t) { return t && *t; }

// Copies at most limit characters of a non-null text.
void put(char *field, size_t width, const char *text, size_t limit)
{
    // A null column leaves the field as it was, which is an empty text in a record fresh from
    // calloc.
    if (!text)
        return;
    // copyField counts the terminator in its width, hence the + 1: with width 256 and limit 254 it
    // gets 255 and keeps 254 characters.
    copyField(field, std::min(width, limit + 1), text);
}

// The base address is joined when the row is read, because it can change while the database does
// not. art must not be null, so callers test the column first.
std::string artUri(const char *art) { return std::string(ZLT_getBaseURL()) + art; }

// calloc makes the unused entries null, which is how a reader of the list finds its end before
// pageSize. pageSize must be positive; the list functions refuse anything else before they get
// here.
ZLT_LMC_Object **newList(int pageSize)
{
    auto **list = static_cast<ZLT_LMC_Object **>(calloc(static_cast<size_t>(pageSize), sizeof(ZLT_LMC_Object *)));
    return list;
}

// The kind decides the size of info, so the fill callback has to cast to the matching type:
// ZLT_LMC_ContainerInfo for ZLT_LMC_CONTAINER, ZLT_LMC_ItemInfo for any other kind. Gives null,
// with nothing left allocated, when either allocation fails.
ZLT_LMC_Object *newEntry(int kind)
{
    auto *entry = static_cast<ZLT_LMC_Object *>(calloc(1, sizeof(ZLT_LMC_Object)));
    if (!entry)
        return nullptr;
    entry->kind = kind;
    entry->info = calloc(1, kind == ZLT_LMC_CONTAINER ? sizeof(ZLT_LMC_ContainerInfo) : sizeof(ZLT_LMC_ItemInfo));
    if (!entry->info) {
        free(entry);
        return nullptr;
    }
    return entry;
}

// These overloads let runList treat both sources alike. A plain Statement is its own parameters
// and its own row; a SongPage is prepared through its key statement but is read through whichever
// statement holds the current song.
Statement &parameters(Statement &st) { return st; }
Statement &parameters(SongPage &page) { return page.keys(); }
Statement &row(Statement &st) { return st; }
Statement &row(SongPage &page) { return page.row(); }

// Steps the statement (or song page) into a list of page-size entries: null when the rows end
// at once, every entry null when the statement fails before its first row.
template <typename Source, typename Fill>
ZLT_LMC_Object **runList(Source &st, int pageSize, int kind, ErrorLog log, Fill fill)
{
    // A statement that was not prepared is never stepped; its prepare code skips the loop below,
    // is logged, and leaves the list with null entries only.
    int rc = parameters(st).ok() ? st.step() : parameters(st).prepareResult();
    if (rc == SQLITE_DONE)
        return nullptr;
    ZLT_LMC_Object **list = newList(pageSize);
    if (!list)
        return nullptr;
    int n = 0;
    while (rc == SQLITE_ROW && n < pageSize) {
        ZLT_LMC_Object *entry = newEntry(kind);
        if (!entry)
            break;
        // The row is fetched anew after each step, since a SongPage may move to another statement,
        // and it is copied before the next step because SQLite's column texts do not outlive it.
        fill(row(st), entry->info);
        list[n++] = entry;
        rc = st.step();
    }
    // SQLITE_ROW here means the page is full or an entry could not be allocated, neither of which
    // is a statement error. After a failure part way, the entries already filled are still
    // returned.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        log(rc);
    return list;
}

// A stored track number as the record holds it: 0 for none or one out of range.
int32_t trackOf(int64_t stored)
{
    // The range is tested on the 64-bit value before the cast, so 2147483648 becomes 0 instead of
    // wrapping to a negative track.
    return stored > 0 && stored <= INT32_MAX ? static_cast<int32_t>(stored) : 0;
}

// The list form of a text: "<unknown>" for null, empty or a single blank; a text that does
// not fit the field is cut to cutTo characters.
void listText(char *field, size_t width, const char *text, size_t cutTo)
{
    const char *shown = textOrUnknown(text);
    // The shorter cut applies only to a text that does not fit. With a width of 256 and cutTo 254,
    // 255 characters are kept whole, while 256 characters are cut to 254.
    put(field, width, shown, strlen(shown) >= width ? cutTo : width - 1);
}

// Column numbers follow kSongRowColumns, so a change there must be matched here and in
// fillPlainSong; column 8, the mood, is not copied.
void fillListSong(Statement &st, ZLT_LMC_ItemInfo *r, const char *containerId)
{
    const char *browseId = st.columnText(0);
    // Under a container, the song's parent is the container that was asked for, not the row's own
    // parentID. The same song therefore gets a different id in each container that lists it.
    if (*containerId) {
        copyField(r->objectId, sizeof r->objectId, (std::string(containerId) + ":" + (browseId ? browseId : "")).c_str());
        copyField(r->parentId, sizeof r->parentId, containerId);
    } else {
        put(r->objectId, sizeof r->objectId, browseId, kMaxId);
        put(r->parentId, sizeof r->parentId, st.columnText(1), kMaxId);
    }
    listText(r->title, sizeof r->title, st.columnText(2), 254);
    listText(r->localFilePath, sizeof r->localFilePath, st.columnText(3), 259);
    listText(r->genre, sizeof r->genre, st.columnText(4), 254);
    listText(r->album, sizeof r->album, st.columnText(5), 254);
    listText(r->artist, sizeof r->artist, st.columnText(6), 254);
    listText(r->year, sizeof r->year, st.columnText(7), 8);
    r->fileSize = st.columnInt(9);
    if (const char *art = st.columnText(10))
        copyField(r->albumArtUri, sizeof r->albumArtUri, artUri(art).c_str());
    put(r->albumArtLocalPath, sizeof r->albumArtLocalPath, st.columnText(11), 259);
    r->duration = st.columnInt(12);
    r->track = trackOf(st.columnInt(13));
    copyField(r->date, sizeof r->date, "<unknown>");
}

// The exact form used by single look-ups and mixed lists: no "<unknown>" replacements.
void fillPlainSong(Statement &st, ZLT_LMC_ItemInfo *r)
{
    // The ids are left to the caller, which knows whether they carry a container prefix.
    put(r->title, sizeof r->title, st.columnText(2), kMaxId);
    put(r->localFilePath, sizeof r->localFilePath, st.columnText(3), 259);
    put(r->genre, sizeof r->genre, st.columnText(4), kMaxId);
    put(r->album, sizeof r->album, st.columnText(5), kMaxId);
    put(r->artist, sizeof r->artist, st.columnText(6), kMaxId);
    put(r->year, sizeof r->year, st.columnText(7), 9);
    r->fileSize = st.columnInt(9);
    if (const char *art = st.columnText(10))
        copyField(r->albumArtUri, sizeof r->albumArtUri, artUri(art).c_str());
    put(r->albumArtLocalPath, sizeof r->albumArtLocalPath, st.columnText(11), 259);
    r->duration = st.columnInt(12);
    r->track = trackOf(st.columnInt(13));
}

// The restriction of one category id of a mixed list; empty for a bare name.
std::string subContainerRestriction(const char *id, const char *parameter)
{
    // Only the table and field names of the matched category go into the text; the id itself is
    // bound by the caller under the given parameter name. If no row has that id, the inner SELECT
    // yields NULL and the comparison matches no song.
    const int category = ZLT_getKXDependTableIndexBySubContainer(id);
    if (!category)
        return {};
    return std::string("[") + ZLT_getKXDependFieldName(category) + "] = (SELECT [title] FROM [" +
           ZLT_getKXDependTableName(category) + "] WHERE [browseID] = " + parameter + ")";
}

} // namespace

ZLT_LMC_Object **ZLT_getLMCFileList(const char *containerId, const char *sortKey, int offset, int pageSize,
                                    const char *criteria)
{
    // The container id has a tighter limit than validId's: 222 characters plus ':' plus 32 digits
    // make exactly the 255 an id may have.
    if (pageSize <= 0 || !validId(containerId) || strlen(containerId) > kMaxSongIdContainer || !zelta_db)
        return nullptr;
    // A joined "a+b" id lists from all songs, but the entries still carry containerId as it was
    // given.
    const char *source = strchr(containerId, '+') ? "songs" : containerId;
    std::string order = orderByOr(sortKey, kDefaultOrder);
    const bool byArtist = sortKey && strcmp(sortKey, "+upnp:artist") == 0;
    Condition c;
    std::string from;
    bool bindId = false;
    if (hasText(criteria)) {
        // Criteria take precedence over the container: the search runs over the whole song view,
        // and the container id only prefixes the resulting ids. Criteria on a pseudo column are
        // answered by ZLT_getLMCContainerList instead.
        c = searchCondition(criteria);
        if (c.matchesNothing || c.pseudoColumn)
            return nullptr;
        from = kSongKeyView + conditionClause(c, false);
    } else if (!strcmp(source, "songs") || !strcmp(source, "favourites")) {
        from = !strcmp(source, "songs") ? kSongKeyView : kFavouritesKeyView;
        if (byArtist)
            order = "ORDER BY artist ASC, title ASC";
    } else if (ZLT_getKXDependTableIndex(source)) {
        return nullptr; // the category rows are containers, not songs
    } else if (const int category = ZLT_getKXDependTableIndexBySubContainer(source)) {
        from = kSongKeyView + (" WHERE " + subContainerRestriction(source, ":id"));
        bindId = true;
        // Songs of one artist or one album have a fixed order that replaces sortKey; those of the
        // other categories keep the order asked for.
        if (category == ZLT_TB_ARTIST)
            order = "ORDER BY album, title";
        else if (category == ZLT_TB_ALBUM)
            order = "ORDER BY title ASC";
    } else {
        // An id that matched nothing above is taken as a parent without checking that it exists;
        // an unknown one has no rows and so gives null.
        from = sqlText({kSongKeyView, " WHERE [parentID] = :id"});
        bindId = true;
    }
    SongPage page(zelta_db, kSongRowColumns, from, order);
    Statement &st = page.keys();
    // Only the texts that restrict by container contain :id.
    if (bindId)
        st.text(":id", source);
    bindCondition(st, c);
    st.integer(":count", pageSize);
    st.integer(":offset", offset);
    const std::string id = containerId;
    return runList(page, pageSize, ZLT_LMC_SONG, logSongListError, [&id](Statement &s, void *info) {
        fillListSong(s, static_cast<ZLT_LMC_ItemInfo *>(info), id.c_str());
    });
}

ZLT_LMC_Object **ZLT_getLMCContainerList(const char *containerId, const char *sortKey, int offset, int pageSize,
                                         const char *criteria)
{
    if (pageSize <= 0 || !validId(containerId) || !zelta_db)
        return nullptr;
    const std::string order = orderByOr(sortKey, kDefaultOrder);
    Condition c;
    std::string sql;
    int category = 0;
    if (hasText(criteria)) {
        c = searchCondition(criteria);
        // The reverse of the test in ZLT_getLMCFileList, so given criteria can produce rows from
        // only one of the two functions.
        if (!c.pseudoColumn)
            return nullptr;
        category = c.pseudoName == "searchalbum" ? ZLT_TB_ALBUM : ZLT_TB_ARTIST;
    } else {
        category = ZLT_getKXDependTableIndex(containerId);
    }
    // True only for the text that already has a WHERE clause, which conditionClause is told; it
    // also tells the callback that the third column is parentID rather than albumArt. The category
    // texts fill absent columns with NULL to keep the five positions the callback reads.
    bool folder = false;
    if (category == ZLT_TB_ALBUM)
        sql = "SELECT [browseID], [title], [albumArt], [albumLocalPath], [artist] FROM [album_tb]";
    else if (category == ZLT_TB_ARTIST)
        sql = "SELECT [browseID], [title], [albumArt], [albumLocalPath], NULL FROM [artist_tb]";
    else if (category)
        sql = std::string("SELECT [browseID], [title], NULL, NULL, NULL FROM [") + ZLT_getKXDependTableName(category) +
              "]";
    else {
        sql = "SELECT [browseID], [title], [parentID] FROM [container_tb] WHERE [parentID] = :id";
        folder = true;
    }
    sql += conditionClause(c, folder);
    Statement st(zelta_db, (sql + " " + order + " LIMIT :count OFFSET :offset").c_str());
    st.text(":id", containerId);
    bindCondition(st, c);
    st.integer(":count", pageSize);
    st.integer(":offset", offset);
    const std::string id = containerId;
    return runList(st, pageSize, ZLT_LMC_CONTAINER, logListError, [&](Statement &s, void *info) {
        auto *r = static_cast<ZLT_LMC_ContainerInfo *>(info);
        put(r->objectId, sizeof r->objectId, s.columnText(0), kMaxId);
        if (folder) {
            put(r->title, sizeof r->title, s.columnText(1), kMaxId);
            put(r->parentId, sizeof r->parentId, s.columnText(2), kMaxId);
            return;
        }
        const char *title = s.columnText(1);
        // Unlike textOrUnknown, this keeps a title of a single blank.
        put(r->title, sizeof r->title, hasText(title) ? title : "<unknown>", kMaxId);
        copyField(r->parentId, sizeof r->parentId, id.c_str());
        if (const char *art = s.columnText(2); hasText(art))
            copyField(r->albumArtUri, sizeof r->albumArtUri, artUri(art).c_str());
        put(r->albumArtLocalPath, sizeof r->albumArtLocalPath, s.columnText(3), 259);
        put(r->artist, sizeof r->artist, s.columnText(4), kMaxId);
    });
}

ZLT_LMC_ItemInfo *ZLT_getObject(const char *songId)
{
    if (!validId(songId) || !zelta_db)
        return nullptr;
    // The first ':' separates the container from the song: "42:ab" looks up "ab" and reports "42"
    // as the parent. Without a colon, both ids come from the row.
    const char *colon = strchr(songId, ':');
    const char *browseId = colon ? colon + 1 : songId;
    // The order columns come after the fourteen row columns, so the positions fillPlainSong reads
    // stay the same.
    Statement st(zelta_db, ("SELECT " + kSongColumns + " FROM " + kSongView + " WHERE [browseID] = :id").c_str());
    st.text(":id", browseId);
    if (!st.ok() || st.step() != SQLITE_ROW)
        return nullptr;
    auto *r = static_cast<ZLT_LMC_ItemInfo *>(calloc(1, sizeof(ZLT_LMC_ItemInfo)));
    if (!r)
        return nullptr;
    if (colon) {
        copyField(r->objectId, sizeof r->objectId, songId);
        copyField(r->parentId, sizeof r->parentId, std::string(songId, colon).c_str());
    } else {
        put(r->objectId, sizeof r->objectId, st.columnText(0), kMaxId);
        put(r->parentId, sizeof r->parentId, st.columnText(1), kMaxId);
    }
    fillPlainSong(st, r);
    // The record is already complete, so an error on this further step is only logged and the
    // record is still returned. It is a single block that the caller owns.
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        logListError(rc);
    return r;
}

ZLT_LMC_Object **ZLT_getObjectList_Extend(const char *firstId, const char *secondId, int offset, int pageSize,
                                          const char *criteria, const char *sortKey)
{
    if (pageSize <= 0 || !validId(firstId) || !validId(secondId) || !zelta_db)
        return nullptr;
    const std::string parent = std::string(firstId) + "+" + secondId;
    if (parent.size() > kMaxMixedId)
        return nullptr;
    Condition c;
    std::string where;
    if (hasText(criteria)) {
        // With criteria the two ids do not restrict the search; they only form the parent id of
        // the entries.
        c = searchCondition(criteria);
        if (c.matchesNothing || c.pseudoColumn)
            return nullptr;
        where = conditionClause(c, false);
    } else {
        const std::string a = subContainerRestriction(firstId, ":first");
        const std::string b = subContainerRestriction(secondId, ":second");
        // One recognised category id is enough, and then it filters alone; with two, a song must
        // match both.
        if (a.empty() && b.empty())
            return nullptr;
        where = " WHERE " + (a.empty() ? b : b.empty() ? a : a + " AND " + b);
    }
    Statement st(zelta_db, ("SELECT " + kSongColumns + " FROM " + kSongView + where + " " +
                            orderByOr(sortKey, kDefaultOrder) + " LIMIT :count OFFSET :offset")
                               .c_str());
    st.text(":first", firstId);
    st.text(":second", secondId);
    bindCondition(st, c);
    st.integer(":count", pageSize);
    st.integer(":offset", offset);
    return runList(st, pageSize, ZLT_LMC_SONG, logListError, [&parent](Statement &s, void *info) {
        auto *r = static_cast<ZLT_LMC_ItemInfo *>(info);
        const char *browseId = s.columnText(0);
        copyField(r->objectId, sizeof r->objectId, (parent + ":" + (browseId ? browseId : "")).c_str());
        copyField(r->parentId, sizeof r->parentId, parent.c_str());
        fillPlainSong(s, r);
    });
}

uint64_t ZLT_getLMCChildItemCount(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                  int pageSize, const char *criteria)
{
    return ZLT_getChildItemCount_Extend(firstId, secondId, sortKey, offset, pageSize, criteria);
}

uint32_t ZLT_getLMCMaxChildCount(const char *firstId, const char *secondId, const char *criteria)
{
    return ZLT_getMaxChildCount_Extend(firstId, secondId, criteria);
}

// count must not exceed the page size the list was made with, as the list does not store its
// length. Null entries are skipped because a list may be only partly filled.
void ZLT_freeLMCObjectList(ZLT_LMC_Object **list, int count)
{
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
        if (list[i]) {
            free(list[i]->info);
            free(list[i]);
        }
    free(list);
}
