/*
 * Looks up objects of the content database by id and copies their rows into plain records:
 * resources, media files being served, items, containers and songs, with counts for each kind. Ids
 * from callers mostly pass through browseIdOf first, because a song may be named with its
 * container's id and a colon in front. Reads go through readDb() or, for the serving threads, a
 * read connection of their own; the updates and table changes use zelta_db. Answers already given
 * for the current snapshot are asked for before a statement is built, and new ones are remembered
 * after it. Records and arrays come from malloc or calloc and belong to the caller.
 */
#include "dms/db/ZLT_DBInternal.h"
#include "dms/db/ZLT_DBQueryTerms.h"

#include "dms/debug/ZLT_Debug.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace zltdb;

namespace {

// UNION ALL pairs the columns by position, so both tables need the same columns in the same order.
// It also keeps a song present in both tables twice; queries that want one row per song group by
// browseID.
constexpr const char kSongSet[] = "(SELECT * FROM [audio_tb] UNION ALL SELECT * FROM [itunes_tb])";
constexpr size_t kMediaKeyLength = 32;

// Gives the first column of the first row, so it serves for a COUNT as well as for a single stored
// value such as a classType. A failed prepare, no row and a failed step all come back as 0, and
// the caller can't tell them apart.
int countQuery(const char *sql, const char *name = nullptr, const char *value = nullptr)
{
    Statement st(readDb(), sql);
    if (!st.ok())
        return 0;
    if (name)
        st.text(name, value);
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return static_cast<int>(st.columnInt(0));
    // Ending without a row is a normal answer for a look-up by id, so it isn't logged as an error.
    if (rc != SQLITE_DONE)
        logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
    return 0;
}

// A media key is the 32 hexadecimal digits of a served name, optionally followed by the
// served extension (".mp3", or "/name" for a file without one). Anything else finds nothing.
bool mediaKeyIsValid(const char *key)
{
    // The length is checked first, so the loop and the look at the character after the digits stay
    // inside the string.
    if (!key || strlen(key) < kMediaKeyLength)
        return false;
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can be.
    for (size_t i = 0; i < kMediaKeyLength; ++i)
        if (!isxdigit(static_cast<unsigned char>(key[i])))
            return false;
    // With 32 digits, ".mp3" or "/name" may follow. A 33rd digit is refused, so a longer
    // hexadecimal name is not taken for its first 32 digits.
    const char next = key[kMediaKeyLength];
    return next == '\0' || next == '.' || next == '/';
}


// Splits the key for the two parameters of ZLT_MEDIA_KEY_CONDITION: 32 digits followed by ".mp3"
// give those digits and ".mp3", a bare key gives an empty rest. The key must have passed
// mediaKeyIsValid, since a shorter one would be read past its end.
void bindMediaKey(Statement &st, const char *key)
{
    const std::string digits(key, kMediaKeyLength);
    st.text(":digits", digits.c_str());
    st.text(":rest", key + kMediaKeyLength);
}

// Row: a Statement, or a SongRow read before.
template <typename Row> const char *col(const Row &st, int column) { return st.columnText(column); }

template <typename Row> void copyCol(char *field, size_t width, const Row &st, int column)
{
    copyField(field, width, col(st, column));
}

// Takes the width from the array type itself, so a field can change its size without any call
// being touched. A field reached through a pointer needs the form above with its width.
template <size_t N, typename Row> void copyCol(char (&field)[N], const Row &st, int column)
{
    copyCol(field, N, st, column);
}

// Text of a column, "<unknown>" when null, empty or a blank; cut to width - 1.
template <size_t N> void copyKnown(char (&field)[N], const Statement &st, int column)
{
    copyField(field, N, textOrUnknown(col(st, column)));
}

// Reads one song from the named table into a cleared record that the caller frees, or gives null
// when there is no row. The table name becomes part of the SQL text, as a name can't be bound, so
// it must be a fixed name from the code; the id is bound. logLine is a format with one %s for the
// SQL.
ZLT_LMC_ItemInfo *songData(const char *table, const char *logLine, const char *browseID)
{
    const std::string sql = std::string("SELECT [browseID], [parentID], [fullPath], [title], [size], [creDate], "
                                        "[artist], [genre], [album], [year], [duration], [albumpath], [albumArt] "
                                        "FROM [") +
                            table + "] WHERE [browseID] = :browseID";
    Debug_PrintTraceLow(ZLT_MODULE_DB, logLine, sql.c_str());
    Statement st(readDb(), sql.c_str());
    if (!st.ok())
        return nullptr;
    st.text(":browseID", browseID);
    ZLT_LMC_ItemInfo *info = nullptr;
    int rows = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // The record is made at the first row, so an id without a row gives null and not an empty
        // record.
        if (!info)
            info = static_cast<ZLT_LMC_ItemInfo *>(calloc(1, sizeof(ZLT_LMC_ItemInfo)));
        if (!info)
            return nullptr;
        ++rows;
        copyCol(info->objectId, st, 0);
        copyCol(info->parentId, st, 1);
        copyKnown(info->localFilePath, st, 2);
        copyKnown(info->title, st, 3);
        info->type = 1;
        info->fileSize = st.columnInt(4);
        copyKnown(info->date, st, 5);
        copyKnown(info->artist, st, 6);
        copyKnown(info->genre, st, 7);
        copyKnown(info->album, st, 8);
        copyKnown(info->year, st, 9);
        info->duration = st.columnInt(10);
        // A null path leaves the field empty from calloc, unlike the texts above, which become
        // "<unknown>". A caller can therefore test for an empty string.
        if (!st.columnIsNull(11))
            copyCol(info->albumArtLocalPath, st, 11);
        // The column holds the part after the base URL. The null test must come first, because
        // adding a null pointer to a std::string is undefined.
        if (!st.columnIsNull(12))
            copyField(info->albumArtUri, sizeof info->albumArtUri,
                      (std::string(ZLT_getBaseURL()) + col(st, 12)).c_str());
    }
    // An error after a row was read is logged, yet the record already filled is still returned.
    if (rc != SQLITE_DONE)
        Debug_PrintError(ZLT_MODULE_DB, "SQL error:[%d]%s\n", rc, sqlite3_errmsg(readDb()));
    Debug_PrintTraceLow(ZLT_MODULE_DB, "fileCnt : %d\n", rows);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song FileList count  : %d\n", rows);
    return info;
}

// Children whose parentID is the id, over every table that holds objects.
int64_t childrenByParent(const char *id)
{
    // The name :id stands six times but is one parameter to SQLite, so a single bind serves all
    // the subqueries.
    return countQuery("SELECT (SELECT COUNT(*) FROM [container_tb] WHERE [parentID] = :id) + "
                      "(SELECT COUNT(*) FROM [video_tb] WHERE [parentID] = :id) + "
                      "(SELECT COUNT(*) FROM [audio_tb] WHERE [parentID] = :id) + "
                      "(SELECT COUNT(*) FROM [itunes_tb] WHERE [parentID] = :id) + "
                      "(SELECT COUNT(*) FROM [image_tb] WHERE [parentID] = :id) + "
                      "(SELECT COUNT(*) FROM [file_tb] WHERE [parentID] = :id)",
                      ":id", id);
}

// browseID is each song table's key: only a song in both tables is counted twice by a plain sum.
int64_t distinctSongs() { return countQuery(kSongCount); }

int64_t categoryRows(int category)
{
    const char *table = ZLT_getKXDependTableName(category);
    if (!table)
        return 0;
    return countQuery((std::string("SELECT COUNT(*) FROM [") + table + "]").c_str());
}

} // namespace

// Counts the rows ZLT_getResInfos can give for the same object, which makes it a fitting source
// for that method's n.
int ZLT_getResCount(const char *objectId)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "objectID\t:%s\n", objectId ? objectId : "");
    return countQuery("SELECT COUNT(*) FROM [res_tb] WHERE [browseID] = :id", ":id", browseIdOf(objectId));
}

namespace {

// The resource columns, in the order fillResource reads them.
constexpr const char kResColumns[] =
    "[resUrl], [protocolInfo], [size], [resolution], [duration], [fullPath], [ownerPath], [type]";

// Row: the statement (its resource columns from first), or a ResRow kept before (first 0).
template <typename Row>
void fillResource(ZLT_ResInfo *r, const char *objectId, const std::string &base, const Row &st, int first)
{
    // The indexes follow kResColumns, moved by first: with browseID leading the row, first is 1
    // and size is read from column 3. ZLT_getResInfosOfObjects passes memory that was not cleared,
    // so a field added to the record must be written here as well.
    copyField(r->objectId, sizeof r->objectId, objectId);
    copyFields(r->resUrl, sizeof r->resUrl, {base.c_str(), col(st, first)});
    copyCol(r->protocolInfo, st, first + 1);
    r->size = st.columnInt(first + 2);
    copyCol(r->resolution, st, first + 3);
    r->duration = static_cast<int32_t>(st.columnInt(first + 4));
    copyCol(r->fullPath, st, first + 5);
    copyCol(r->ownerPath, st, first + 6);
    r->type = static_cast<uint8_t>(st.columnInt(first + 7));
}

// The resource columns of the statement's row from first, kept as the look-up reads them.
ResRow keptResource(const Statement &st, int first)
{
    // Moves the columns down to 0, so that statement column 1 becomes column 0 of the kept row
    // when first is 1. That is why kept rows go to fillResource with first 0.
    return keptRow<ResRow>(st, [first](int c) { return first + c; });
}

} // namespace

// Gives an array of exactly n entries, or null when the object has no row. With n 3 and two rows,
// the third entry is a zeroed record, not null. Free it with ZLT_freeResInfos and the same n.
ZLT_ResInfo **ZLT_getResInfos(const char *objectId, int n)
{
    if (n < 1 || !objectId)
        return nullptr;
    Statement st(readDb(), sqlText({"SELECT ", kResColumns, " FROM [res_tb] WHERE [browseID] = :id ORDER BY [rowid]"}).c_str());
    if (!st.ok())
        return nullptr;
    st.text(":id", browseIdOf(objectId));
    int rc = st.step();
    if (rc != SQLITE_ROW)
        return nullptr;
    auto **infos = static_cast<ZLT_ResInfo **>(calloc(static_cast<size_t>(n), sizeof(ZLT_ResInfo *)));
    if (!infos)
        return nullptr;
    for (int i = 0; i < n; ++i)
        infos[i] = static_cast<ZLT_ResInfo *>(calloc(1, sizeof(ZLT_ResInfo)));
    const std::string base = ZLT_getBaseURL();
    // Steps again only while a slot is left. With n 2 and five rows, rc is still SQLITE_ROW after
    // the second record, and the check below doesn't take the unread rows for an error.
    for (int i = 0; i < n && rc == SQLITE_ROW; ++i, rc = i < n ? st.step() : rc) {
        // An entry whose allocation failed stays null and its row is passed over, so callers must
        // expect null entries.
        if (infos[i])
            fillResource(infos[i], objectId, base, st, 0);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        logError(readDb(), "SQL error:%s\n");
    return infos;
}

// Reads the resources of many objects with at most one statement and lays them end to end in the
// order of objectIds. Counts of 2, 0 and 1 mean that entries 0 and 1 belong to the first object
// and entry 2 to the third, with total 3. Null means failure, with counts and total at 0; objects
// that simply have no rows give an array with total 0. Free it with ZLT_freeResInfos and total.
ZLT_ResInfo **ZLT_getResInfosOfObjects(const char *const *objectIds, int n, int *counts, int *total)
{
    if (total)
        *total = 0;
    if (!objectIds || n < 1 || !counts || !total)
        return nullptr;
    for (int i = 0; i < n; ++i)
        counts[i] = 0;
    const std::string base = ZLT_getBaseURL();
    // Each row is read once into a record of its own, which holds its browseID until the rows
    // are handed out: to the first object naming it, a copy to any other.
    std::vector<ZLT_ResInfo *> rows;
    // Shared by all the steps below: once false, the later loops do nothing and control runs down
    // to the common clean-up, which frees what was read so far.
    bool ok = true;
    // Objects whose rows this snapshot has given before take those; the others are read.
    std::vector<const char *> asked;
    // Like asked, this holds references to the ids and not copies, so the caller's strings must
    // stay unchanged during the call.
    std::unordered_set<std::string_view> filled;
    for (int i = 0; i < n && ok; ++i) {
        const char *browseId = browseIdOf(objectIds[i] ? objectIds[i] : "");
        const std::vector<ResRow> *kept = snapshotResources(browseId);
        // An empty kept list is an answer too: the object has no rows in this snapshot. A null
        // pointer is what sends an id to the statement.
        if (!kept) {
            // An id may land here twice. That does no harm, since IN gives each matching row once
            // however often a value is listed.
            asked.push_back(browseId);
            continue;
        }
        // an object named twice is filled once: the handing out below copies its rows
        if (!filled.insert(browseId).second)
            continue;
        for (const ResRow &row : *kept) {
            auto *r = static_cast<ZLT_ResInfo *>(malloc(sizeof(ZLT_ResInfo)));
            if (!(ok = r != nullptr))
                break;
            fillResource(r, browseId, base, row, 0);
            rows.push_back(r);
        }
    }
    if (ok && !asked.empty()) {
        std::string sql = sqlText({"SELECT [browseID], ", kResColumns, " FROM [res_tb] WHERE [browseID] IN ("});
        for (size_t i = 0; i < asked.size(); ++i)
            sql += (i ? ", :id" : ":id") + std::to_string(i);
        // the index gives each object's rows in rowid order, as the single-object look-up reads them
        sql += ") ORDER BY [browseID], [rowid]";
        Statement st(readDb(), sql.c_str());
        // Rows taken from the snapshot are already in the list here, so they are freed before
        // leaving.
        if (!st.ok()) {
            for (ZLT_ResInfo *r : rows)
                free(r);
            return nullptr;
        }
        // ":id<i>" is the statement's parameter i + 1
        for (size_t i = 0; i < asked.size(); ++i)
            st.textAt(static_cast<int>(i) + 1, asked[i]);
        // what this snapshot holds for the objects read, each object's rows together, when
        // this read keeps them
        const bool keep = resourcesOfThisReadKept();
        std::vector<std::pair<std::string, std::vector<ResRow>>> read;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            // every field is written: no need to clear the record first
            auto *r = static_cast<ZLT_ResInfo *>(malloc(sizeof(ZLT_ResInfo)));
            if (!(ok = r != nullptr))
                break;
            const char *browseId = col(st, 0) ? col(st, 0) : "";
            rows.push_back(r);
            if (!keep) {
                fillResource(r, browseId, base, st, 1);
                continue;
            }
            // Comparing with the last group is enough because ORDER BY puts the rows of one
            // browseID next to each other. Without that order an object would get several groups,
            // and the later one would replace the earlier.
            if (read.empty() || read.back().first != browseId)
                read.emplace_back(browseId, std::vector<ResRow>());
            // the record from the kept row: the engine's values are read once
            read.back().second.push_back(keptResource(st, 1));
            fillResource(r, read.back().first.c_str(), base, read.back().second.back(), 0);
        }
        // A read cut short fails the whole call. Keeping its rows would let the snapshot hand out
        // an incomplete list as the full one later. ok is tested first because a failed allocation
        // leaves the loop with rc still at SQLITE_ROW.
        if (ok && rc != SQLITE_DONE) {
            logError(readDb(), "SQL error:%s\n");
            ok = false;
        }
        if (ok && keep) {
            // an object without rows is remembered too (it has none in this snapshot); the
            // rows read then take their objects' places
            for (const char *browseId : asked)
                rememberSnapshotResources(browseId, {});
            for (auto &[browseId, objectRows] : read)
                rememberSnapshotResources(browseId, std::move(objectRows));
        }
    }
    // Rows from the snapshot come first, in the caller's order, and rows just read follow, so the
    // sort is what brings the two together. It must be stable to keep the rows of one object in
    // the order they were read.
    const auto byId = [](const ZLT_ResInfo *a, const ZLT_ResInfo *b) { return strcmp(a->objectId, b->objectId) < 0; };
    // in the statement's order already; the handing out below relies on it
    std::stable_sort(rows.begin(), rows.end(), byId);
    // (object, row) in the order the objects name them, before any record takes its object's id
    std::vector<std::pair<int, size_t>> handed;
    for (int i = 0; i < n && ok; ++i) {
        const char *browseId = browseIdOf(objectIds[i] ? objectIds[i] : "");
        auto at = std::lower_bound(rows.begin(), rows.end(), browseId,
                                   [](const ZLT_ResInfo *r, const char *id) { return strcmp(r->objectId, id) < 0; });
        for (; at != rows.end() && strcmp((*at)->objectId, browseId) == 0; ++at)
            handed.emplace_back(i, static_cast<size_t>(at - rows.begin()));
    }
    std::vector<ZLT_ResInfo *> out;
    std::vector<bool> taken(rows.size(), false);
    // Say two names lead to the same browseID, which has rows 0 and 1. The pairs are (0,0), (0,1),
    // (1,0), (1,1): the first object takes the records themselves, the second gets copies, and the
    // counts become 2 and 2.
    for (const auto &[i, row] : handed) {
        ZLT_ResInfo *record = rows[row];
        if (taken[row]) {
            record = static_cast<ZLT_ResInfo *>(malloc(sizeof(ZLT_ResInfo)));
            if (!(ok = record != nullptr))
                break;
            *record = *rows[row];
        }
        taken[row] = true;
        // Replaces the browseID by the id as the caller wrote it. This destroys the sort key, so
        // no search over rows may follow.
        copyField(record->objectId, sizeof record->objectId, objectIds[i]);
        out.push_back(record);
        ++counts[i];
    }
    // Each record now has one owner: those marked taken and the copies are in out, the others are
    // still held by rows alone. Freeing by this mark avoids both a leak and a double free, also
    // after a failed copy.
    for (size_t row = 0; row < rows.size(); ++row)
        if (!taken[row])
            free(rows[row]);
    // The extra entry keeps the size above zero, where calloc might return null, so an empty
    // result can't be mistaken for a failure. It also leaves a null after the last record.
    auto **infos = ok ? static_cast<ZLT_ResInfo **>(calloc(out.size() + 1, sizeof(ZLT_ResInfo *))) : nullptr;
    if (!infos) {
        for (ZLT_ResInfo *r : out)
            free(r);
        for (int i = 0; i < n; ++i)
            counts[i] = 0;
        return nullptr;
    }
    std::copy(out.begin(), out.end(), infos);
    *total = static_cast<int>(out.size());
    return infos;
}

// n must be the number of entries in the array: the n given to ZLT_getResInfos, or the total from
// ZLT_getResInfosOfObjects. Null entries are fine, as free ignores them.
int ZLT_freeResInfos(int n, ZLT_ResInfo **infos)
{
    if (!infos)
        return -1;
    for (int i = 0; i < n; ++i)
        free(infos[i]);
    free(infos);
    return 0;
}

int ZLT_getAllContentsCount(const char *key)
{
    if (!mediaKeyIsValid(key))
        return 0;
    // Declared before the statement on purpose: locals are destroyed in reverse order, so the
    // statement goes before the connection it runs on. Without a read connection the shared one is
    // used.
    ReadConnection reader;
    Statement st(reader.get() ? reader.get() : zelta_db.load(),
                 "SELECT COUNT(*) FROM [res_tb]" ZLT_MEDIA_KEY_CONDITION);
    if (!st.ok())
        return 0;
    bindMediaKey(st, key);
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return static_cast<int>(st.columnInt(0));
    // COUNT yields a row even when nothing matches, so any other result here is an error,
    // SQLITE_DONE included.
    logError(reader.get() ? reader.get() : zelta_db.load(), "SQL sqlite3_step(stmt) error: %s\n");
    return 0;
}

namespace {

// The rows of the files served last, while no commit came since they were read: a renderer
// asks for the same song again and again (ranges, a seek, the next play), and the look-up
// is most of the time to its first byte.
struct ServedRows {
    std::mutex mutex; // guards rows
    // Maps the key as it was asked for to the change count at the time of reading and the row. The
    // same digits with and without an extension are two entries.
    std::unordered_map<std::string, std::pair<uint64_t, ZLT_AllContentsItemInfo>> rows;
};
constexpr size_t kMaxServedRows = 64;

// A function-local static is built at its first use, and C++ makes that first use sound when
// several threads arrive together.
ServedRows &servedRows()
{
    static ServedRows kept;
    return kept;
}

// A copy of the row kept for key at changes, or null.
ZLT_AllContentsItemInfo *keptRow(const char *key, uint64_t changes)
{
    // keepRow refuses an odd count as well, so no row is stored or given out under one.
    if (changes & 1)
        return nullptr;
    ServedRows &kept = servedRows();
    std::lock_guard lock(kept.mutex);
    const auto it = kept.rows.find(key);
    // An entry from before a commit doesn't match any more. It stays in the map until the same key
    // is read again or the map is emptied.
    if (it == kept.rows.end() || it->second.first != changes)
        return nullptr;
    // The caller frees its result, so it gets a copy made under the lock. If the allocation fails,
    // the null sends the caller on to the database as if nothing had been kept.
    auto *info = static_cast<ZLT_AllContentsItemInfo *>(malloc(sizeof(ZLT_AllContentsItemInfo)));
    if (info)
        *info = it->second.second;
    return info;
}

// Stores a row under the change count taken before it was read. If that count was 8 and is 10 now,
// the row may show either state of the database, so it isn't kept.
void keepRow(const char *key, uint64_t changes, const ZLT_AllContentsItemInfo &info)
{
    if ((changes & 1) || mainDatabaseChanges() != changes)
        return; // a commit came while it was read
    ServedRows &kept = servedRows();
    std::lock_guard lock(kept.mutex);
    // There is no order of age: when 64 rows are held, the next one empties the map and starts
    // again with itself.
    if (kept.rows.size() >= kMaxServedRows)
        kept.rows.clear();
    kept.rows[key] = {changes, info};
}

} // namespace

// Finds the file behind a served name: first among the rows kept from earlier requests, then in
// res_tb. The caller frees the record either way. Null stands for a bad key, no match or a
// failure; a miss isn't kept, so it is looked up again each time.
ZLT_AllContentsItemInfo *ZLT_getAllContentsItemInfos(const char *key)
{
    if (!mediaKeyIsValid(key))
        return nullptr;
    // Must be read before the statement runs. Taken afterwards, it would hide a commit made during
    // the read, and an old row could be kept as a current one.
    const uint64_t changes = mainDatabaseChanges();
    if (ZLT_AllContentsItemInfo *info = keptRow(key, changes))
        return info;
    // The serving threads look keys up side by side, on read connections of their own.
    ReadConnection reader;
    sqlite3 *db = reader.get() ? reader.get() : zelta_db.load();
    Statement st(db, "SELECT [browseID], [fullPath], [size], [protocolInfo], [type] FROM [res_tb]" ZLT_MEDIA_KEY_CONDITION
                     " LIMIT 1");
    if (!st.ok())
        return nullptr;
    bindMediaKey(st, key);
    const int rc = st.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            logError(db, "SQL error:%s\n");
        return nullptr;
    }
    auto *info = static_cast<ZLT_AllContentsItemInfo *>(calloc(1, sizeof(ZLT_AllContentsItemInfo)));
    if (!info)
        return nullptr;
    copyCol(info->browseID, st, 0);
    copyCol(info->fullPath, st, 1);
    info->size = static_cast<uint64_t>(st.columnInt(2));
    copyCol(info->protocolInfo, st, 3);
    info->type = static_cast<uint8_t>(st.columnInt(4));
    keepRow(key, changes, *info);
    return info;
}

namespace {

// Where ZLT_getItemInfos reads an object of a class, or null for a class it does not read.
const char *itemSource(int classType, bool &song)
{
    // Set before the switch so that it has a value for every class, also one that gives null. Bits
    // of classType above the lowest byte are ignored.
    song = false;
    switch (classType & 0xFF) {
    case ZLT_CLASS_VIDEO:
        return "[video_tb]";
    case ZLT_CLASS_ITEM:
        return "[file_tb]";
    case ZLT_CLASS_IMAGE:
        return "[image_tb]";
    case ZLT_CLASS_AUDIO:
        song = true;
        return kSongSet;
    default:
        return nullptr;
    }
}

// fillItem reads these columns by number, and remembered song rows go through it too, so the order
// here has to match. The song columns come last, so columns 0 to 11 mean the same for every class.
std::string itemColumns(bool song)
{
    std::string sql = "SELECT [browseID], [parentID], [fullPath], [title], [mimeType], [mediaType], [classType], "
                      "[size], [creDate], [ageLimit], [hit], [rating]";
    if (song)
        sql += ", [artist], [genre], [album], [year]";
    return sql;
}

// Fills record from the statement's current row; browseID is browseIdOf(objectId).
template <typename Row>
void fillItem(ZLT_ItemInfo *record, const char *objectId, const char *browseID, const Row &st, bool song)
{
    // Compares pointers, not texts: browseIdOf must have been called on this very objectId. With a
    // copy of the id an unprefixed object would look prefixed, and the search for ':' could find
    // nothing.
    const bool prefixed = browseID != objectId;
    if (prefixed) {
        copyField(record->objectId, sizeof record->objectId, objectId);
        // For "x12:abc" the prefix is 3 characters long: parentID becomes "x12", the container the
        // song was listed under, and objectId stays "x12:abc". The row's own ids are used when
        // there is no prefix.
        const size_t prefix = static_cast<size_t>(strchr(objectId, ':') - objectId);
        copyField(record->parentID, sizeof record->parentID, std::string(objectId, prefix).c_str());
    } else {
        copyCol(record->objectId, st, 0);
        copyCol(record->parentID, st, 1);
    }
    copyCol(record->fullPath, st, 2);
    copyCol(record->title, st, 3);
    copyCol(record->mimeType, st, 4);
    record->mediaType = static_cast<int32_t>(st.columnInt(5));
    record->classType = static_cast<uint8_t>(st.columnInt(6));
    record->size = st.columnInt(7);
    copyField(record->playedDate, sizeof record->playedDate, " ");
    copyField(record->regDate, sizeof record->regDate, " ");
    copyField(record->creDate, sizeof record->creDate, col(st, 8) ? col(st, 8) : " ");
    copyField(record->modDate, sizeof record->modDate, " ");
    copyField(record->details, sizeof record->details, " ");
    record->ageLimit = static_cast<uint8_t>(st.columnInt(9));
    record->hit = static_cast<uint8_t>(st.columnInt(10));
    record->rating = static_cast<uint8_t>(st.columnInt(11));
    // For other classes the song fields keep whatever the record held before, as nothing below
    // touches them.
    if (song) {
        // the song fields as cleared (texts empty, numbers 0), without clearing their kilobyte
        static_assert(sizeof(ZLT_ItemInfo) == 4192, "every song field of ZLT_ItemInfo is cleared below");
        record->bitrate = record->samplingRate = record->numOfAudioChannel = record->track = 0;
        record->duration = 0;
        record->albumArt[0] = '\0';
        copyCol(record->artist, st, 12);
        copyCol(record->genre, st, 13);
        copyCol(record->album, st, 14);
        copyCol(record->year, st, 15);
    }
}

// Ids per statement of the look-up of many objects.
constexpr size_t kIdsPerLookup = 500;

} // namespace

// With no row in the second song table, the song set's rows by id are the first table's own,
// one per id: a look-up can read that table alone, without merging and grouping.
bool zltdb::secondSongTableIsEmpty(sqlite3 *db)
{
    // Success is the step ending without a row. A failed prepare or step counts as not empty,
    // which sends the caller to the merged set, the slower path that reads both tables.
    Statement st(db, "SELECT 1 FROM [itunes_tb] LIMIT 1");
    return st.ok() && st.step() == SQLITE_DONE;
}

// Returns -1 for a class it doesn't read and 0 in every other case, also when there is no row or
// the read failed. The record is then left as it was, so a caller that must know has to prepare it
// and look for a change.
int ZLT_getItemInfos(ZLT_ItemInfo *record, const char *objectId, int classType)
{
    bool song = false;
    const char *from = itemSource(classType, song);
    if (!from)
        return -1;
    if (!record || !objectId)
        return 0;
    const char *browseID = browseIdOf(objectId);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_getItemInfos \tbrowseID:%s\n", objectId);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "browseID:%s\n", browseID);
    std::string sql = itemColumns(song) + " FROM " + from + " WHERE [browseID] = :id";
    // a song in both song tables: the same row as the one-object look-up of many below
    if (song)
        sql += " GROUP BY [browseID]";
    Statement st(readDb(), sql.c_str());
    if (!st.ok())
        return 0;
    st.text(":id", browseID);
    const int rc = st.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
        return 0;
    }
    fillItem(record, objectId, browseID, st, song);
    return 0;
}

// Does the work of ZLT_getItemInfos for many objects with few statements. Remembered song rows are
// used first; the other objects are grouped by table and browseID and read up to 500 ids at a
// time, so 1200 ids of one table take three statements. Objects without a row, without a record or
// of an unread class are left untouched.
void ZLT_getItemInfosOfObjects(ZLT_ItemInfo *const *records, const char *const *objectIds, const int *classTypes,
                               int n)
{
    if (!records || !objectIds || !classTypes || n < 1)
        return;
    // the objects by the table they are read from, each browseID once
    std::map<std::string, std::map<std::string, std::vector<int>>> bySource;
    std::map<std::string, bool> isSong;
    for (int i = 0; i < n; ++i) {
        bool song = false;
        const char *from = itemSource(classTypes[i], song);
        if (!from || !records[i] || !objectIds[i])
            continue;
        const char *browseID = browseIdOf(objectIds[i]);
        if (song) {
            if (const SongRow *row = rememberedSongRow(browseID)) {
                fillItem(records[i], objectIds[i], browseID, *row, true);
                continue;
            }
        }
        // Keeps positions, not records: if objects 0 and 1 share browseID "a" and object 2 is "b",
        // the entry holds a with 0 and 1, and b with 2. One row then fills both records of a.
        bySource[from][browseID].push_back(i);
        isSong[from] = song;
    }
    for (const auto &[set, byId] : bySource) {
        const bool song = isSong[set];
        // Grouping is needed while the second table has rows, since a song could come from both.
        // Otherwise the first table is read directly. For other classes the test isn't run at all.
        const bool grouped = song && !secondSongTableIsEmpty(readDb());
        const std::string from = song && !grouped ? "[audio_tb]" : set;
        auto next = byId.begin();
        while (next != byId.end()) {
            // Points at keys and values inside byId. They stay valid because the map isn't changed
            // after the grouping loop.
            std::vector<std::pair<const std::string *, const std::vector<int> *>> chunk;
            for (; next != byId.end() && chunk.size() < kIdsPerLookup; ++next)
                chunk.emplace_back(&next->first, &next->second);
            std::string sql = itemColumns(song) + " FROM " + from + " WHERE [browseID] IN (";
            for (size_t k = 0; k < chunk.size(); ++k)
                sql += (k ? ", :id" : ":id") + std::to_string(k);
            sql += ")";
            if (grouped)
                sql += " GROUP BY [browseID]";
            Statement st(readDb(), sql.c_str());
            // If the statement for many ids can't be prepared, its objects are looked up one by
            // one, and the loop goes on with the next ids.
            if (!st.ok()) {
                for (const auto &[id, indexes] : chunk)
                    for (int i : *indexes)
                        ZLT_getItemInfos(records[i], objectIds[i], classTypes[i]);
                continue;
            }
            std::map<std::string, const std::vector<int> *> wanted;
            for (size_t k = 0; k < chunk.size(); ++k) {
                st.text((":id" + std::to_string(k)).c_str(), chunk[k].first->c_str());
                wanted.emplace(*chunk[k].first, chunk[k].second);
            }
            int rc;
            while ((rc = st.step()) == SQLITE_ROW) {
                const char *browseID = col(st, 0);
                const auto found = wanted.find(browseID ? browseID : "");
                if (found == wanted.end())
                    continue;
                // browseIdOf is called again for each object because fillItem compares its result
                // with that same objectId pointer. Passing the browseID read from the row would
                // make every object look prefixed.
                for (int i : *found->second)
                    fillItem(records[i], objectIds[i], browseIdOf(objectIds[i]), st, song);
                wanted.erase(found); // one row per object, as the single look-up reads
            }
            // Records filled before the error keep their values; the ids still in wanted have
            // theirs untouched.
            if (rc != SQLITE_DONE)
                logError(readDb(), "SQL sqlite3_step(stmt) error: %s\n");
        }
    }
}

// Fills the record from one of three sources: the category's table for an album, artist and the
// like, fixed values for the root, or container_tb. Without a row the descriptive fields keep what
// the caller put there, but childCount is set in any case. The return value is 0 throughout.
int ZLT_getContainerInfos(ZLT_ContainerInfo *record, const char *containerId)
{
    if (!record || !containerId)
        return 0;
    Debug_PrintTraceLow(ZLT_MODULE_DB, "browseID = %s   \n", containerId);
    const int category = ZLT_getKXDependTableIndexBySubContainer(containerId);
    if (category) {
        const char *table = ZLT_getKXDependTableName(category);
        Debug_PrintTraceLow(ZLT_MODULE_DB, "Table Name = %s   \n", table);
        Statement st(readDb(),
                     (std::string("SELECT [browseID], [title] FROM [") + table + "] WHERE [browseID] = :id").c_str());
        if (st.ok()) {
            st.text(":id", containerId);
            if (st.step() == SQLITE_ROW) {
                copyCol(record->browseID, st, 0);
                // as the category's list names it
                copyField(record->title, sizeof record->title, textOrUnknown(st.columnText(1)));
                record->classType = ZLT_CLASS_CONTAINER;
                copyField(record->parentID, sizeof record->parentID, ZLT_getKXDependContainerName(category));
                record->restricted = 1;
                record->searchable = 1;
            }
        }
    } else if (strcmp(containerId, "0") == 0) {
        // the root is no row of its own
        copyField(record->browseID, sizeof record->browseID, "0");
        copyField(record->parentID, sizeof record->parentID, "-1");
        record->classType = ZLT_CLASS_CONTAINER;
        record->restricted = 1;
        record->searchable = 1;
    } else {
        Statement st(readDb(), "SELECT [browseID], [parentID], [classType], [title], [restricted], [searchable], "
                               "[regDate], [creDate], [modDate] FROM [container_tb] WHERE [browseID] = :id");
        if (st.ok()) {
            st.text(":id", containerId);
            if (st.step() == SQLITE_ROW) {
                copyCol(record->browseID, st, 0);
                copyCol(record->parentID, st, 1);
                record->classType = static_cast<uint8_t>(st.columnInt(2));
                copyCol(record->title, st, 3);
                record->restricted = static_cast<uint8_t>(st.columnInt(4));
                record->searchable = static_cast<uint8_t>(st.columnInt(5));
                copyCol(record->regDate, st, 6);
                copyCol(record->creDate, st, 7);
                copyCol(record->modDate, st, 8);
            }
        }
    }
    const int named = ZLT_getKXDependTableIndex(containerId);
    // The order of tests matters: "songs" comes first so that a song in both tables counts once. A
    // category's own name then counts its table's rows, a container inside a category its songs,
    // and all others their children by parentID.
    if (strcmp(containerId, "songs") == 0)
        record->childCount = distinctSongs();
    else if (named)
        record->childCount = categoryRows(named);
    else if (category)
        record->childCount = ZLT_getContainerChildCount(containerId);
    else
        record->childCount = childrenByParent(containerId);
    Debug_PrintTraceLow(ZLT_MODULE_DB,
                        "browseID:%s, title:%s, parentID:%s, classType:%d,restricted : %d, searchable : %d\n",
                        record->browseID, record->title, record->parentID, record->classType, record->restricted,
                        record->searchable);
    return 0;
}

// Returns the number remembered for this snapshot if there is one; otherwise picks a way to count
// by the kind of id and remembers the result.
int64_t ZLT_getContainerChildCount(const char *containerId)
{
    if (!containerId)
        return 0;
    // the containers of a page ask for their counts on every request
    int64_t count = 0;
    if (snapshotChildCount(containerId, count))
        return count;
    const int named = ZLT_getKXDependTableIndex(containerId);
    const int sub = ZLT_getKXDependTableIndexBySubContainer(containerId);
    if (strcmp(containerId, "songs") == 0) {
        count = distinctSongs();
    } else if (named && named != ZLT_TB_MOOD) {
        count = categoryRows(named);
    } else if (sub) {
        // Reads the count stored with the container's row instead of counting its songs, so it is
        // as current as that column.
        count = countQuery(
            (std::string("SELECT [count] FROM [") + ZLT_getKXDependTableName(sub) + "] WHERE [browseID] = :id").c_str(),
            ":id", containerId);
    } else {
        count = childrenByParent(containerId);
    }
    Debug_PrintTraceLow(ZLT_MODULE_DB, "SQL ZLT_getContainerChildCount: %d\n", static_cast<int>(count));
    rememberSnapshotChildCount(containerId, count);
    return count;
}

int ZLT_getContainerType(const char *containerId)
{
    if (!containerId)
        return 0;
    if (strcmp(containerId, "0") == 0)
        return ZLT_CLASS_CONTAINER;
    // Here countQuery delivers a stored value and not a count; an unknown id gives 0.
    return countQuery("SELECT [classType] FROM [container_tb] WHERE [browseID] = :id", ":id", containerId);
}

// Counts the rows one page would show. With 25 rows, count 10 and offset 20 the result is 5, and
// an offset past the end gives 0. A count of -1 asks for all rows and ignores the offset.
int ZLT_getKXDependItemCountInContainer(int category, int count, int offset)
{
    const char *table = ZLT_getKXDependTableName(category);
    if (!table)
        return 0;
    if (count == -1)
        return static_cast<int>(categoryRows(category));
    // The limit has to sit in the inner query. Placed next to COUNT(*), it would apply to the
    // single result row and not to the rows counted.
    Statement st(readDb(), (std::string("SELECT COUNT(*) FROM (SELECT 1 FROM [") + table +
                            "] LIMIT :count OFFSET :offset)")
                               .c_str());
    if (!st.ok())
        return 0;
    st.integer(":count", count);
    st.integer(":offset", offset);
    return st.step() == SQLITE_ROW ? static_cast<int>(st.columnInt(0)) : 0;
}

// Page count like the one above, for the songs inside one container of a category. Songs are tied
// to it by text: their field must equal the container's title. An unknown id makes the subquery
// null, which equals nothing, so the result is 0. A song in both song tables counts twice.
int ZLT_getKXDependItemCountInSubContainer(int category, int count, int offset, const char *subContainerId)
{
    const char *table = ZLT_getKXDependTableName(category);
    const char *field = ZLT_getKXDependFieldName(category);
    if (!table || !field || !subContainerId)
        return 0;
    std::string sql = sqlText({"SELECT COUNT(*) FROM (SELECT 1 FROM ", kSongSet, " WHERE [", field,
                               "] = (SELECT [title] FROM [", table, "] WHERE [browseID] = :id)"});
    sql += count == -1 ? ")" : " LIMIT :count OFFSET :offset)";
    Statement st(readDb(), sql.c_str());
    if (!st.ok())
        return 0;
    st.text(":id", subContainerId);
    st.integer(":count", count);
    st.integer(":offset", offset);
    const int rc = st.step();
    const int result = rc == SQLITE_ROW ? static_cast<int>(st.columnInt(0)) : 0;
    Debug_PrintTraceLow(ZLT_MODULE_DB,
                        "ZLT_getKXDependItemCountInSubContainer rc : %d  parentID = %s containerName : %s  count :%d \n",
                        rc, subContainerId, field, result);
    return result;
}

ZLT_LMC_ItemInfo *ZLT_getSongDataFromAudioTB(const char *browseID)
{
    return songData("audio_tb", "ZLT_getSongDataFromAudioTB query : %s\n", browseID);
}

ZLT_LMC_ItemInfo *ZLT_getSongDataFromiTunesTB(const char *browseID)
{
    return songData("itunes_tb", "ZLT_getSongDataFromiTunesTB query : %s\n", browseID);
}

// Copies a song's data into the favourites. Returns 1 once the song was found and handed to the
// insert, 0 when neither song table has it.
int ZLT_addItemToFavouritesTB(const char *songId)
{
    const char *browseID = browseIdOf(songId);
    if (!browseID)
        return 0;
    // The first table wins for a song that is in both; the second is asked only after a miss.
    ZLT_LMC_ItemInfo *song = ZLT_getSongDataFromAudioTB(browseID);
    if (!song)
        song = ZLT_getSongDataFromiTunesTB(browseID);
    if (!song) {
        Debug_PrintTraceLow(ZLT_MODULE_DB, "Could not fetch any data from audio_tb. Returning now.");
        return 0;
    }
    // The texts were already passed through songData, so a song without an artist is stored with
    // "<unknown>" and not with null.
    ZLT_insertFavouritesRow(ZLT_DB_MAIN, song->objectId, song->parentId, song->localFilePath, song->title, nullptr,
                            ZLT_CLASS_AUDIO, song->type, song->fileSize, nullptr, nullptr, song->date, nullptr,
                            "detail", 0, 0, 0, song->artist, song->genre, song->album, 0, 0, 0, song->year, 0, 0,
                            song->albumArtLocalPath, song->duration, 0);
    free(song);
    return 1;
}

// Turns the SQLite code into 1 or 0; both SQLITE_OK and SQLITE_DONE count as success.
int ZLT_deleteItemFromFavouritesTB(const char *songId)
{
    const int rc = ZLT_deleteItem(browseIdOf(songId), "favourites_tb");
    return (rc == SQLITE_OK || rc == SQLITE_DONE) ? 1 : 0;
}

// A plain sum of rows. With three songs in one table, two in the other and one of them shared,
// this gives 5, while the "songs" container shows 4.
int ZLT_getAudioFilesCount(void)
{
    const int count = countQuery("SELECT (SELECT COUNT(*) FROM [audio_tb]) + (SELECT COUNT(*) FROM [itunes_tb])");
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_getAudioFilesCount rc : %d\n", count);
    return count;
}

// For a caller outside the usual open and close: it readies the main database if ZLT_isDBExist
// asks for it. ZLT_closeDB is called in either case, also when the database was ready before.
int ZLT_getAudioFilesCountforApple(void)
{
    if (ZLT_isDBExist(ZLT_DB_MAIN) != 0)
        ZLT_readyToUseDB(ZLT_DB_MAIN);
    const int count = ZLT_getAudioFilesCount();
    ZLT_closeDB(ZLT_DB_MAIN);
    return count;
}

// Counts each browseID once over songs, videos and images. UNION ALL leaves the removal of
// duplicates to the one DISTINCT outside. Rows of file_tb don't count.
int ZLT_checkFileCount(void)
{
    return countQuery("SELECT COUNT(DISTINCT [browseID]) FROM (SELECT [browseID] FROM [audio_tb] UNION ALL "
                      "SELECT [browseID] FROM [itunes_tb] UNION ALL SELECT [browseID] FROM [video_tb] UNION ALL "
                      "SELECT [browseID] FROM [image_tb])");
}

int ZLT_makeItunesTable(void)
{
    if (zelta_db)
        exec(zelta_db, "CREATE TABLE [itunes_tb] ([browseID] VARCHAR(32) NOT NULL PRIMARY KEY)");
    return 0;
}

// IF EXISTS keeps a second call from failing when the table is already gone.
int ZLT_deleteItunesTable(void)
{
    if (zelta_db)
        exec(zelta_db, "DROP TABLE IF EXISTS [itunes_tb]");
    return 0;
}

// With a, b and c in audio_tb and b and d in itunes_tb, this gives 2 (a and c), and
// ZLT_getExceptItunesCount gives 1 (d).
int ZLT_getExceptLocalDBCount(void)
{
    return countQuery("SELECT COUNT(*) FROM (SELECT [browseID] FROM [audio_tb] EXCEPT SELECT [browseID] FROM [itunes_tb])");
}

int ZLT_getExceptItunesCount(void)
{
    return countQuery("SELECT COUNT(*) FROM (SELECT [browseID] FROM [itunes_tb] EXCEPT SELECT [browseID] FROM [audio_tb])");
}

namespace {

// Sets size on the rows of a fixed table whose fullPath is the path; 1, or 0 on failure.
int setSizeOn(const char *table, int32_t size, const char *fullPath)
{
    const std::string sql = std::string("UPDATE [") + table + "] SET [size] = :size WHERE [fullPath] = :fullPath";
    // An update, so it runs on zelta_db and not on the connection from readDb(). A path that
    // matches no row also ends in SQLITE_DONE and returns 1: the result says that the statement
    // ran, not that a size changed.
    Statement st(zelta_db, sql.c_str());
    if (!st.ok())
        return 0;
    st.integer(":size", size);
    st.text(":fullPath", fullPath);
    const int rc = st.step();
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_setSizeFromFullpath: %s, rc = %d, zErr = %s", fullPath ? fullPath : "", rc,
                        sqlite3_errmsg(zelta_db));
    if (rc != SQLITE_DONE) {
        logError(zelta_db, "SQL error: %s\n\n");
        return 0;
    }
    return 1;
}

} // namespace

int ZLT_setSizeFromFullpath(int tableIndex, int32_t size, const char *fullPath)
{
    // Callers choose the table by its position here, so the order is part of the interface. A new
    // table belongs at the end, together with the range check below and the loop in
    // ZLT_setSizeFromFullpathAllTable.
    static const char *const tables[6] = {"video_tb", "audio_tb", "itunes_tb", "image_tb", "file_tb", "res_tb"};
    if (tableIndex < 0 || tableIndex > 5)
        return 0;
    return setSizeOn(tables[tableIndex], size, fullPath);
}

// Tries all six tables, since a file can have a row in a content table and others in res_tb. Each
// update stands alone: a failure in one doesn't stop the next, and the result is 1 regardless.
int ZLT_setSizeFromFullpathAllTable(int32_t size, const char *fullPath)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_setSizeFromFullpathAllTable: %s\n", fullPath ? fullPath : "");
    for (int i = 0; i < 6; ++i)
        ZLT_setSizeFromFullpath(i, size, fullPath);
    return 1;
}

// all_contents_tb isn't among the six tables above, so its sizes need this separate call.
int ZLT_setSizeFromFullpathOnAllContentTb(int32_t size, const char *fullPath)
{
    return setSizeOn("all_contents_tb", size, fullPath);
}

// Gives the title stored in container_tb as the container's path. Returns 0 on success and -1
// otherwise, with out left unchanged.
int ZLT_getContainerRealPath(const char *containerId, char *out, size_t outSize)
{
    if (!out || outSize == 0)
        return -1;
    Statement st(readDb(), "SELECT [title] FROM [container_tb] WHERE [browseID] = :id");
    if (!st.ok())
        return -1;
    st.text(":id", containerId);
    // A null title counts as not found, so the caller doesn't get an empty path reported as
    // success.
    if (st.step() != SQLITE_ROW || st.columnIsNull(0))
        return -1;
    copyField(out, outSize, st.columnText(0));
    return 0;
}

namespace {

// Frees `n` malloc'ed records and the array holding them.
template <class Record> int freeRecordArray(int n, Record **array)
{
    // free runs no destructors, so this suits plain records that own no further memory. n must not
    // exceed the length of the array.
    if (!array)
        return -1;
    for (int i = 0; i < n; ++i)
        free(array[i]);
    free(array);
    return 0;
}

} // namespace

int ZLT_freeLMC_ItemInfos(int n, ZLT_LMC_ItemInfo **array)
{
    return freeRecordArray(n, array);
}

int ZLT_freeFileInfos(int n, ZLT_ItemInfo **array)
{
    return freeRecordArray(n, array);
}
