/*
 * Fills and queries the resource table res_tb and keeps one summary table per song field, such as
 * album or artist. A publish call derives the browseID from md5Text of the owning file's path,
 * builds a served URL, inserts the row and then registers the same URL with the virtual file
 * system if a server is given. The bulk publish instead gathers rows into batches and writes each
 * batch through one transaction call, without registering files. Summary tables come from grouping
 * the union of two song tables, either wholly in SQL or through an array of records that one
 * function allocates and another inserts and frees. Some functions pick their connection by dbId,
 * while others use the shared zelta_db or readDb().
 */
#include "dms/db/ZLT_DBInternal.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/ServerNaming.h"
#include "dms/util/Util.h"
#include "dms/vfs/Util_VirtualFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zltdb;

namespace {

// This column order is a contract: resRow, the Row in ZLT_insertResRow and the names array in
// insertRow list the same nine values in the same sequence. A column added here has to be added in
// those places and in kResColumnCount too.
constexpr const char kResHead[] = "INSERT INTO [res_tb] ([browseID], [resUrl], [protocolInfo], [size], [fullPath], "
                                  "[ownerPath], [type], [resolution], [duration])";
constexpr size_t kResColumnCount = 9;
// Serves as both the stored value and the search key: ZLT_getResCaptionInfos finds caption rows by
// comparing protocolInfo with this exact text. Changing it would hide caption rows already in a
// database.
constexpr const char kCaptionProtocolInfo[] = "http-get:*:text/plain:*";

// Takes ownership of the C string from Server_MakeProtocolInfo, copies it and frees it. A null
// result becomes an empty string, because building a std::string from null is undefined.
std::string protocolInfoFor(const std::string &extension)
{
    char *text = Server_MakeProtocolInfo(Server_GetExtentionID(extension.c_str()));
    std::string out = text ? text : "";
    free(text);
    return out;
}

Row resRow(const std::string &browseID, const std::string &resUrl, const std::string &protocolInfo, int64_t size,
           const char *fullPath, const char *ownerPath, int type, const char *resolution, int64_t duration)
{
    // Values are positional, so their order must follow kResHead. The type passes through uint8_t
    // and keeps just its low eight bits: 2 stays 2, while 258 would also be stored as 2.
    return {Value::of(browseID),
            Value::of(resUrl),
            Value::of(protocolInfo),
            Value::of(size),
            Value::of(fullPath),
            Value::of(ownerPath),
            Value::of(static_cast<int64_t>(static_cast<uint8_t>(type))),
            Value::of(resolution),
            Value::of(duration)};
}

// A song thumbnail's protocolInfo, its profile told by the picture's size.
const char *thumbnailProtocolInfo(const char *path, int32_t extensionId)
{
    // Starting from zero gives the profile choice defined input even if the size lookup leaves
    // these variables unwritten.
    int32_t width = 0, height = 0;
    Util_GetPictureSize(path, &width, &height);
    return Server_PictureProtocolInfo(extensionId, width, height);
}

// The values of a song's thumbnail row; false when the song gets none.
bool ZLT_getQueryThumbnailWithResInfo(Row *rowOut, const char *sharedRoot, const char *thumbnailPath,
                                      const char *songPath, int64_t thumbnailSize, const char *resolution)
{
    // sharedRoot is tested for presence but takes no part in the path or URL, so a null or empty
    // root simply switches song thumbnails off in the bulk publish.
    if (!rowOut || !sharedRoot || !*sharedRoot || thumbnailSize == 0 || !thumbnailPath || !*thumbnailPath)
        return false;
    const std::string ext = extensionOf(thumbnailPath, nullptr);
    if (ext.empty())
        Debug_PrintTraceLow(ZLT_MODULE_DB, "file extension is null. add a .thumbnail extension.");
    // An empty extension does not stop the row. The URL is still built with the .thumbnail
    // fallback, while the extension id on the next line is looked up from the empty text.
    const std::string url = servedUrl(thumbnailPath, ".thumbnail");
    const char *protocolInfo = thumbnailProtocolInfo(thumbnailPath, Server_GetExtentionID(ext.c_str()));
    *rowOut = resRow(md5Text(songPath), url, protocolInfo, thumbnailSize, thumbnailPath, songPath, ZLT_RES_THUMBNAIL,
                     resolution, 0);
    return true;
}

// Binds one row by parameter name, so row[i] must belong to names[i]. A value that is neither Text
// nor Integer is left unbound, which SQLite stores as NULL. Returns 0 once the insert has run to
// completion and -1 if preparing or stepping fails.
int insertRow(int dbId, const Row &row)
{
    Statement st(connection(dbId), sqlText({kResHead, " VALUES (:browseID, :resUrl, :protocolInfo, :size, "
                                                      ":fullPath, :ownerPath, :type, :resolution, :duration)"})
                                       .c_str());
    if (!st.ok())
        return -1;
    static const char *const names[kResColumnCount] = {":browseID", ":resUrl",    ":protocolInfo",
                                                       ":size",     ":fullPath",  ":ownerPath",
                                                       ":type",     ":resolution", ":duration"};
    for (size_t i = 0; i < kResColumnCount; ++i) {
        if (row[i].kind == Value::Text)
            st.text(names[i], row[i].text.c_str());
        else if (row[i].kind == Value::Integer)
            st.integer(names[i], row[i].number);
    }
    return st.step() == SQLITE_DONE ? 0 : -1;
}

// A null server means the caller wants just the database row, so nothing is registered. The url
// must be the one stored as resUrl, since that is the address clients are given.
void registerServedFile(void *server, const std::string &url, const char *path, int64_t size, uint32_t extensionId)
{
    if (server)
        VFS_RegistFile(url.c_str(), path, static_cast<int32_t>(size), VFS_FILE_DISK, extensionId);
}

} // namespace

int ZLT_insertResRow(int dbId, const char *browseID, const char *resUrl, const char *protocolInfo, int64_t size,
                     const char *fullPath, const char *ownerPath, int type, const char *resolution, int64_t duration)
{
    if (!connection(dbId)) {
        Debug_PrintError(ZLT_MODULE_DB, "insertResRow db is NULL. db_type:%d", dbId);
        return -1;
    }
    Row row = {Value::of(browseID),   Value::of(resUrl),
               Value::of(protocolInfo), Value::of(size),
               Value::of(fullPath),   Value::of(ownerPath),
               Value::of(static_cast<int64_t>(static_cast<uint8_t>(type))), Value::of(resolution),
               Value::of(duration)};
    insertRow(dbId, row);
    return 0;
}

// Writes the records in slices of ZLT_RES_BATCH_SIZE. With a batch size of 100 and 250 records,
// the slices are 0-99, 100-199 and 200-249. The first failing slice ends the call with its SQLite
// code, and this function does not undo slices written before it.
int ZLT_publishItemWithResInfoEx(int dbId, ZLT_MediaInfo **records, int count, const char *sharedRoot)
{
    if (!records || count <= 0)
        return -1;
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "publishItemWithResInfoEx db is NULL. db_type:%d", dbId);
        return -1;
    }
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Start res query total count : %d\n", count);
    for (int start = 0; start < count; start += ZLT_RES_BATCH_SIZE) {
        const int end = std::min(count, start + ZLT_RES_BATCH_SIZE);
        InsertSet set{kResHead, kResColumnCount, {}};
        for (int i = start; i < end; ++i) {
            const ZLT_MediaInfo *m = records[i];
            // Skipped records still use up a place in their slice, while an audio record can add
            // two rows, so the row count of a set may be below or above the batch size.
            if (!m || !m->fullPath[0])
                continue;
            const std::string id = md5Text(m->fullPath);
            const std::string ext = extensionOf(m->fullPath, ".temp");
            // The path is given as both fullPath and ownerPath because a media file owns itself. A
            // thumbnail row differs: its fullPath is the picture and its ownerPath the song.
            set.rows.push_back(resRow(id, "/DLNA/" + id + ext, protocolInfoFor(ext), m->size, m->fullPath,
                                      m->fullPath, m->mediaKind, "0x0", getDurationSecFromStr(m->durationText)));
            Row thumbnail;
            // The helper hashes the song's path, not the picture's, so the thumbnail row gets the
            // same browseID as the song row just added. The two are told apart by type and
            // fullPath.
            if (m->mediaKind == ZLT_MEDIA_AUDIO &&
                ZLT_getQueryThumbnailWithResInfo(&thumbnail, sharedRoot, m->thumbnailPath, m->fullPath,
                                                 m->thumbnailSize, "300x300")) {
                Debug_PrintTraceLow(ZLT_MODULE_DB, "pre_query -2- len[%d]", static_cast<int>(set.rows.size()));
                set.rows.push_back(std::move(thumbnail));
            }
        }
        const int rc = insertRowsInTransaction(db, {&set}, "sqlite3_step error \n");
        if (rc != SQLITE_OK)
            return rc;
    }
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Finish res query\n");
    return 0;
}

// Publishes a single media file: the row goes in first, then the file is registered under the same
// url. An empty path is refused, as both the id and the url are derived from it.
int ZLT_publishItemWithResInfo(int dbId, const char *path, void *server, int64_t size, const char *resolution,
                               const char *durationText, int type)
{
    if (!path || !*path)
        return -1;
    const std::string id = md5Text(path);
    const std::string ext = extensionOf(path, nullptr);
    const std::string url = "/DLNA/" + id + ext;
    ZLT_insertResRow(dbId, id.c_str(), url.c_str(), protocolInfoFor(ext).c_str(), size, path, path, type, resolution,
                     getDurationSecFromStr(durationText));
    registerServedFile(server, url, path, size, static_cast<uint32_t>(Server_GetExtentionID(ext.c_str())));
    return 0;
}

// Single-row counterpart of the thumbnail step in the bulk publish. It needs no shared root and
// can also register the picture. The browseID comes from songPath, so a lookup by the song's id
// finds this row too.
int ZLT_publishThumbnailWithResInfo(int dbId, const char *thumbnailPath, const char *songPath, void *server,
                                    int64_t size, const char *resolution)
{
    if (!songPath || !*songPath || size == 0 || !thumbnailPath || !*thumbnailPath)
        return -1;
    const std::string ext = extensionOf(thumbnailPath, nullptr);
    if (ext.empty())
        Debug_PrintTraceLow(ZLT_MODULE_DB, "file extension is null. add a .thumbnail extension.");
    const std::string url = servedUrl(thumbnailPath, ".thumbnail");
    const int32_t extensionId = Server_GetExtentionID(ext.c_str());
    ZLT_insertResRow(dbId, md5Text(songPath).c_str(), url.c_str(), thumbnailProtocolInfo(thumbnailPath, extensionId), size,
                     thumbnailPath, songPath, ZLT_RES_THUMBNAIL, resolution ? resolution : "", 0);
    registerServedFile(server, url, thumbnailPath, size, static_cast<uint32_t>(extensionId));
    return 0;
}

// Stores the caption under the browseID of the item it belongs to, which is how
// ZLT_getResCaptionInfos can find it from the item's id. The URL is built from the caption's own
// path.
int ZLT_publishCaptionWithResInfo(int dbId, const char *captionPath, const char *itemPath, void *server, int64_t size)
{
    if (size == 0 || !captionPath || !itemPath)
        return -1;
    Debug_PrintTraceLow(ZLT_MODULE_DB, "caption info %s, %s\n", captionPath, itemPath);
    const std::string url = servedUrl(captionPath, ".caption");
    ZLT_insertResRow(dbId, md5Text(itemPath).c_str(), url.c_str(), kCaptionProtocolInfo, size, captionPath, itemPath,
                     ZLT_RES_CAPTION, "", 0);
    registerServedFile(server, url, captionPath, size, 3);
    return 0;
}

namespace {

// UNION ALL keeps duplicates, so a song present in both tables counts twice. The two SELECT *
// parts are matched by position, so both tables need the same number of columns in the same order.
// Result names come from audio_tb.
constexpr const char kSongSet[] = "(SELECT * FROM [audio_tb] UNION ALL SELECT * FROM [itunes_tb])";

} // namespace

// Counts groups rather than songs. GROUP BY puts all NULLs in one group, which COUNT(DISTINCT)
// would leave out: Rock, Rock, Pop and NULL give 3. A missing connection or unknown category gives
// -1, a failed query 0.
int ZLT_getKXDependItemCount(int dbId, int category)
{
    sqlite3 *db = connection(dbId);
    const char *field = ZLT_getKXDependFieldName(category);
    if (!db || !field) {
        Debug_PrintError(ZLT_MODULE_DB, "getKXDependItemCount database is NULL. db_type:%d", dbId);
        return -1;
    }
    const std::string sql = sqlText({"SELECT COUNT(*) FROM (SELECT 1 FROM ", kSongSet, " GROUP BY [", field, "])"});
    Statement st(db, sql.c_str());
    if (!st.ok())
        return 0;
    return st.step() == SQLITE_ROW ? static_cast<int>(st.columnInt(0)) : 0;
}

// Rebuilds one summary table inside SQL, without passing rows through C++. The table and field
// names are joined into the text because SQLite cannot bind identifiers; they come from the
// category lookups, not from the caller.
int ZLT_appendKXDependItemsOnlyiOS(int dbId, int category)
{
    sqlite3 *db = connection(dbId);
    const char *table = ZLT_getKXDependTableName(category);
    const char *field = ZLT_getKXDependFieldName(category);
    if (!db || !table || !field) {
        Debug_PrintError(ZLT_MODULE_DB, "appendKXDependItemsOnlyiOS db is NULL. db_type:%d", dbId);
        return -1;
    }
    const int n = ZLT_getKXDependItemCount(dbId, category);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_CreateTempTable step 1 return count is %d\n", n);
    if (n <= 0)
        return 0;

    // Indexed by category - ZLT_TB_ALBUM, so the category constants must be consecutive and in
    // this order. ZLT_insertKXDependItemRow holds the same list, and the two must agree for ids to
    // match.
    static const char *const prefixes[5] = {"al_", "ar_", "ge_", "ye_", "mo_"};
    std::string columns = "[browseID], [title], [count]";
    // COUNT of the field ignores NULLs, so the NULL group is written with count 0. For genres Pop,
    // Jazz, Pop and NULL, the rows are ge_0 with a NULL title and count 0, ge_1 Jazz with 1 and
    // ge_2 Pop with 2.
    std::string values = std::string("[") + field + "], COUNT([" + field + "])";
    if (category == ZLT_TB_ALBUM || category == ZLT_TB_ARTIST) {
        columns += ", [albumArt], [albumLocalPath]";
        // These columns are neither grouped nor aggregated, so SQLite takes them from an arbitrary
        // song of the group.
        values += ", [albumArt], [albumpath]";
    }
    if (category == ZLT_TB_ALBUM) {
        columns += ", [artist]";
        values += ", [artist]";
    }
    // Group i in ascending value order (binary, null group first) gets the id prefix + i.
    const std::string sql = std::string("INSERT INTO [") + table + "] (" + columns + ") SELECT :prefix || (ROW_NUMBER() OVER (ORDER BY [" +
                            field + "]) - 1), " + values + " FROM " + kSongSet + " GROUP BY [" + field + "]";
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Step 3 query is [%s]", sql.c_str());

    // The old rows go in the same transaction, so a reader never sees the table empty and a
    // second rebuild shows values added since the first.
    int rc = exec(db, "BEGIN");
    if (rc == SQLITE_OK) {
        const std::string clear = std::string("DELETE FROM [") + table + "]";
        rc = exec(db, clear.c_str());
    }
    // The inner scope ends the statement's lifetime before COMMIT or ROLLBACK runs.
    if (rc == SQLITE_OK) {
        Statement st(db, sql.c_str());
        rc = st.ok() ? SQLITE_OK : st.prepareResult();
        if (st.ok()) {
            st.text(":prefix", prefixes[category - ZLT_TB_ALBUM]);
            rc = st.step();
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                logError(db, "ZLT_CreateTempTable SQL error:%s\n");
        }
    }
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK)
        exec(db, "ROLLBACK"); // the table keeps its former rows
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_CreateTempTable step 3 result is [%d]\n", rc);
    // Applies to later work on this connection, not to the rebuild above: a locked database is
    // retried for up to 1000 ms before SQLITE_BUSY is returned.
    sqlite3_busy_timeout(db, 1000);
    return rc; // a full disk shows here as well as in the song rows
}

// Returns a heap array with a null pointer after the last record; no groups gives an array holding
// just that null. The caller owns the array and each record, and can hand both to
// ZLT_insertKXDependItemRow, which frees them. On a null return, count is 0.
ZLT_KXDependItemInfo **ZLT_getKXDependItemInfos(int category, int *count)
{
    if (count)
        *count = 0;
    const char *field = ZLT_getKXDependFieldName(category);
    if (!zelta_db || !field)
        return nullptr;
    const bool withArt = category == ZLT_TB_ALBUM || category == ZLT_TB_ARTIST;
    // Sorting by the field gives record i the same position as ROW_NUMBER() - 1 in
    // ZLT_appendKXDependItemsOnlyiOS, so both routes number the groups alike.
    const std::string sql = std::string("SELECT [") + field + "], COUNT([" + field + "]), [albumArt], [albumpath], "
                            "[artist] FROM " + kSongSet + " GROUP BY [" + field + "] ORDER BY [" + field + "]";
    Statement st(zelta_db, sql.c_str());
    if (!st.ok())
        return nullptr;
    std::vector<ZLT_KXDependItemInfo *> records;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // Zeroed memory leaves the art and artist fields as empty strings for categories that do
        // not fill them.
        auto *r = static_cast<ZLT_KXDependItemInfo *>(calloc(1, sizeof(ZLT_KXDependItemInfo)));
        if (!r)
            break;
        copyField(r->title, sizeof r->title, textOrUnknown(st.columnText(0)));
        r->count = static_cast<int32_t>(st.columnInt(1));
        if (withArt) {
            copyField(r->albumArt, sizeof r->albumArt, textOrUnknown(st.columnText(2)));
            copyField(r->albumLocalPath, sizeof r->albumLocalPath, textOrUnknown(st.columnText(3)));
        }
        if (category == ZLT_TB_ALBUM)
            copyField(r->artist, sizeof r->artist, textOrUnknown(st.columnText(4)));
        records.push_back(r);
    }
    // SQLITE_ROW here means the loop stopped on a failed allocation, which is not an SQL error.
    // The records read so far are still returned.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        logError(zelta_db, "SQL error: %s\n\n");
    auto **out = static_cast<ZLT_KXDependItemInfo **>(calloc(records.size() + 1, sizeof(ZLT_KXDependItemInfo *)));
    if (!out) {
        for (auto *r : records)
            free(r);
        return nullptr;
    }
    for (size_t i = 0; i < records.size(); ++i)
        out[i] = records[i];
    if (count)
        *count = static_cast<int>(records.size());
    return out;
}

// Takes ownership of records: once the array is non-null, it and its first count entries are freed
// even when the database or table is missing. The caller must not touch them afterwards, and they
// must come from malloc or calloc.
int ZLT_insertKXDependItemRow(ZLT_KXDependItemInfo **records, int count, int category)
{
    static const char *const prefixes[5] = {"al_", "ar_", "ge_", "ye_", "mo_"};
    const char *table = ZLT_getKXDependTableName(category);
    if (!records)
        return -1;
    int rc = SQLITE_OK;
    if (!zelta_db || !table) {
        rc = -1;
    } else {
        std::string columns = "[browseID], [title], [count]";
        std::string values = ":id, :title, :count";
        if (category == ZLT_TB_ALBUM || category == ZLT_TB_ARTIST) {
            columns += ", [albumArt], [albumLocalPath]";
            values += ", :albumArt, :albumLocalPath";
        }
        if (category == ZLT_TB_ALBUM) {
            columns += ", [artist]";
            values += ", :artist";
        }
        Statement st(zelta_db,
                     (std::string("INSERT INTO [") + table + "] (" + columns + ") VALUES (" + values + ")").c_str());
        rc = st.ok() ? SQLITE_OK : st.prepareResult();
        for (int i = 0; st.ok() && i < count; ++i) {
            const ZLT_KXDependItemInfo *r = records[i];
            if (!r)
                continue;
            // SQLite rejects new bindings on a statement that has been stepped until it is reset,
            // so this must come before the binds.
            st.reset();
            // The id uses the array index, so a null record leaves a gap: with entry 1 null,
            // albums become al_0 and al_2.
            st.text(":id", (std::string(prefixes[category - ZLT_TB_ALBUM]) + std::to_string(i)).c_str());
            st.text(":title", r->title);
            st.integer(":count", r->count);
            st.text(":albumArt", r->albumArt);
            st.text(":albumLocalPath", r->albumLocalPath);
            st.text(":artist", r->artist);
            rc = st.step();
            Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_insertAlbumRow sqlite3_step%d\n\n", rc);
            if (rc != SQLITE_DONE)
                logError(zelta_db, "SQL error: %s\n\n");
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    for (int i = 0; i < count; ++i)
        free(records[i]);
    free(records);
    return rc;
}

// Returns 1 on every path, so the return value does not tell whether a caption exists. With no
// match, out is left untouched; set it to an empty string before the call to tell the cases apart.
// A long result is cut to outSize and still terminated.
int ZLT_getResCaptionInfos(const char *objectId, char *out, size_t outSize)
{
    if (!out || outSize == 0)
        return 1;
    Statement st(readDb(), "SELECT [resUrl] FROM [res_tb] WHERE [browseID] = :id AND [protocolInfo] = :protocolInfo");
    if (!st.ok())
        return 1;
    st.text(":id", browseIdOf(objectId ? objectId : ""));
    st.text(":protocolInfo", kCaptionProtocolInfo);
    if (st.step() == SQLITE_ROW) {
        const char *url = st.columnText(0);
        snprintf(out, outSize, "CaptionInfo.vlm: %s%s", ZLT_getBaseURL(), url ? url : "");
    }
    return 1;
}

void print_infoLMCObject(const ZLT_LMC_ItemInfo *r)
{
    if (!r)
        return;
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song browseID=%s", r->objectId);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song parentID=%s", r->parentId);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song localFilePath=%s", r->localFilePath);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song title=%s", r->title);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song type=%d", r->type);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song size=%u", static_cast<unsigned>(r->fileSize));
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song date=%s", r->date);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song artist=%s", r->artist);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song genre=%s", r->genre);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song album=%s", r->album);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song year=%s", r->year);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song albumArtLocalPath=%s", r->albumArtLocalPath);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Song duration=%u", static_cast<unsigned>(r->duration));
}

// Fills a record with fixed sample values. The memset comes first so that fields not set below are
// zero.
void setDummyItemRow(ZLT_ItemInfo *r)
{
    if (!r)
        return;
    memset(r, 0, sizeof(*r));
    copyField(r->objectId, sizeof r->objectId, "dummy_object_id");
    copyField(r->parentID, sizeof r->parentID, "dummy_parent_id");
    copyField(r->fullPath, sizeof r->fullPath, "/dummy/path/dummy.mp3");
    copyField(r->title, sizeof r->title, "dummy title");
    copyField(r->mimeType, sizeof r->mimeType, "audio/mpeg");
    r->classType = ZLT_CLASS_AUDIO;
    r->size = 99999999;
    // The arrays decay to char pointers in this list, so sizeof date would give the size of a
    // pointer. The size of playedDate is used for all four, which requires the other three to be
    // at least as large.
    for (char *date : {r->playedDate, r->regDate, r->creDate, r->modDate})
        copyField(date, sizeof r->playedDate, "2012-10-11 11:22:12");
    copyField(r->details, sizeof r->details, "dummy details");
    r->hit = 100;
    r->rating = 50;
    copyField(r->artist, sizeof r->artist, "test artist");
    copyField(r->genre, sizeof r->genre, "test genre");
    copyField(r->album, sizeof r->album, "test album");
    copyField(r->year, sizeof r->year, "2012");
}
