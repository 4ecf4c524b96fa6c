/*
 * Opens, closes and lays out the main and the replacement SQLite database, and keeps their small
 * single-value tables. The folder path has to be set before a database is opened, because file
 * names are simply appended to it. Opening publishes a prepared connection in an atomic handle,
 * and the schema and row functions read that handle, directly or by database id; opening and
 * closing swap it under one mutex. Tables are created by number from a list of CREATE statements,
 * followed by the indexes listed for that number. Functions that take a table name check it
 * against a fixed list before it becomes part of a statement.
 */
#include "dms/db/ZLT_DBInternal.h"

#include "dms/dlna/DLNA_Common.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/util/Md5State.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace zltdb {

// Null while the database is closed. Opening, closing and destroying swap these handles
// atomically, so a reader sees either null or a connection that was published after its setup.
std::atomic<sqlite3 *> zelta_db{nullptr};
std::atomic<sqlite3 *> replace_db{nullptr};
// Kept as given, cut to 1023 characters. Unlike the folder paths below, it gets no closing slash.
char EXTERNAL_SD_PATH[1024] = {0};

// Null stands both for an unknown id and for a closed database, so callers handle the two alike.
sqlite3 *connection(int dbId)
{
    if (dbId == ZLT_DB_MAIN)
        return zelta_db;
    if (dbId == ZLT_DB_REPLACE)
        return replace_db;
    return nullptr;
}

} // namespace zltdb

using namespace zltdb;

namespace {

char DB_CREATION_FOLDER[1024] = {0};
char SHARED_PATH[1024] = {0};
// Serialises opening and closing, so a handle is closed once.
std::mutex gHandleGuard;

// Gives the handle itself, not its value, because opening and closing must exchange the pointer in
// place. Null for an unknown id.
std::atomic<sqlite3 *> *handleOf(int dbId)
{
    return dbId == ZLT_DB_MAIN ? &zelta_db : dbId == ZLT_DB_REPLACE ? &replace_db : nullptr;
}

// The three column lists are string literals that the compiler joins inside the CREATE statements,
// so their commas matter: this list ends without one and the song list starts with one. SQLite
// does not enforce the declared widths; VARCHAR(256) still stores a longer text whole.
#define ZLT_COMMON_ITEM_COLUMNS                                                                                     \
    "[browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [parentID] VARCHAR(256), [classType] INT8, "                    \
    "[fullPath] VARCHAR(1024) NOT NULL, [title] VARCHAR(256), [mimeType] VARCHAR(256), [mediaType] SHORT, "        \
    "[size] UNSIGNED BIG INT, [playedDate] DATETIME, [regDate] DATETIME, [creDate] DATETIME, [modDate] DATETIME, " \
    "[details] VARCHAR(1024), [ageLimit] INT8, [hit] INT8, [rating] INT8"

#define ZLT_SONG_COLUMNS                                                                                        \
    ", [artist] VARCHAR(256), [genre] VARCHAR(256), [album] VARCHAR(256), [track] UNSIGNED INT, "               \
    "[bitrate] UNSIGNED INT, [samplingRate] UNSIGNED INT, [numOfAudioChannel] UNSIGNED INT, [year] VARCHAR(10), " \
    "[mood] INT8, [like] INT8, [albumArt] VARCHAR(1024), [albumpath] VARCHAR(1024), [duration] UNSIGNED BIG INT"

// Shared by album, artist, genre, year and mood tables. Albums and artists append their art
// columns after it, so it must end without a comma.
#define ZLT_CATEGORY_COLUMNS "[browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [title] VARCHAR(1024), [count] UNSIGNED INT"

// CREATE statements by table number (index 0 and 17 create nothing).
const char *const kCreateTable[19] = {
    nullptr,
    "CREATE TABLE [video_tb] (" ZLT_COMMON_ITEM_COLUMNS
    ", [bitrate] UNSIGNED INT, [samplingRate] UNSIGNED INT, [numOfAudioChannel] UNSIGNED INT)",
    "CREATE TABLE [audio_tb] (" ZLT_COMMON_ITEM_COLUMNS ZLT_SONG_COLUMNS ")",
    "CREATE TABLE [itunes_tb] (" ZLT_COMMON_ITEM_COLUMNS ZLT_SONG_COLUMNS ")",
    "CREATE TABLE [image_tb] (" ZLT_COMMON_ITEM_COLUMNS ")",
    "CREATE TABLE [file_tb] (" ZLT_COMMON_ITEM_COLUMNS ")",
    "CREATE TABLE [res_tb] ([browseID] VARCHAR(256) NOT NULL, [resUrl] VARCHAR(1024), [protocolInfo] VARCHAR(1024), "
    "[size] UNSIGNED INT, [fullPath] VARCHAR(1024) NOT NULL, [ownerPath] VARCHAR(1024), [type] INT8, "
    "[resolution] VARCHAR(256), [duration] UNSIGNED BIG INT)",
    "CREATE TABLE [container_tb] ([browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [parentID] VARCHAR(256), "
    "[classType] INT8, [title] VARCHAR(1024), [restricted] INT8, [searchable] INT8, [regDate] DATETIME, "
    "[creDate] DATETIME, [modDate] DATETIME)",
    "CREATE TABLE [all_contents_tb] ([browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [fullPath] VARCHAR(1024), "
    "[size] UNSIGNED BIG INT, [mimeType] VARCHAR(256))",
    "CREATE TABLE [album_tb] (" ZLT_CATEGORY_COLUMNS
    ", [albumArt] VARCHAR(1024), [albumLocalPath] VARCHAR(1024), [artist] VARCHAR(256))",
    "CREATE TABLE [artist_tb] (" ZLT_CATEGORY_COLUMNS ", [albumArt] VARCHAR(1024), [albumLocalPath] VARCHAR(1024))",
    "CREATE TABLE [genre_tb] (" ZLT_CATEGORY_COLUMNS ")",
    "CREATE TABLE [year_tb] (" ZLT_CATEGORY_COLUMNS ")",
    "CREATE TABLE [mood_tb] (" ZLT_CATEGORY_COLUMNS ")",
    "CREATE TABLE [validity_tb] ([validity] INT8 PRIMARY KEY)",
    "CREATE TABLE [version_tb] ([version] INT8 PRIMARY KEY)",
    "CREATE TABLE [state_tb] ([state] INT8 PRIMARY KEY)",
    nullptr,
    "CREATE TABLE [favourites_tb] (" ZLT_COMMON_ITEM_COLUMNS ZLT_SONG_COLUMNS ")",
};

// Indexes beside the primary keys, by the table they belong to. Each is created with its table
// and, for a database made before it, when the database is opened (IF NOT EXISTS): the tables
// themselves never change. New indexes go into this list.
struct IndexStatement {
    // A ZLT_TB_ number; createIndexes compares it with the table it was asked for.
    int table;
    // A complete statement. It needs IF NOT EXISTS because the whole list runs again at every
    // opening.
    const char *sql;
};
// Song indexes end in classType, so a page's positions and its class count are read from the
// index alone, without the rows the offset skips.
#define ZLT_SONG_INDEXES(n, t)                                                                                   \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_title] ON [" #t "] (LOWER([title]), [classType])"},          \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_plainTitle] ON [" #t "] ([title], [classType])"},            \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_parent] ON [" #t "] ([parentID], LOWER([title]), [classType])"}, \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_artist] ON [" #t "] ([artist], [album], [title], [classType])"}, \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_artistTitle] ON [" #t "] ([artist], [title], [classType])"},      \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_album] ON [" #t "] ([album], [title], [classType])"},         \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_genre] ON [" #t "] ([genre], LOWER([title]), [classType])"}, \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_year] ON [" #t "] ([year], LOWER([title]), [classType])"},   \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_mood] ON [" #t "] ([mood], LOWER([title]), [classType])"}
// The # operator turns the table name into text: for album_tb the pieces join to CREATE INDEX IF
// NOT EXISTS [album_tb_title] ON [album_tb] (LOWER([title])). SQLite uses such an index only for a
// query that contains the same LOWER expression.
#define ZLT_CATEGORY_INDEX(n, t)                                                                                 \
    {n, "CREATE INDEX IF NOT EXISTS [" #t "_title] ON [" #t "] (LOWER([title]))"}
// The item, container and category tables already have an index on browseID through their primary
// key. res_tb has no primary key, since one object may own several resources, and so needs its
// browseID index here.
const IndexStatement kIndexStatements[] = {
    // The web server's media look-up: the 32-digit key of a served URL ("/DLNA/" + key + ...).
    {ZLT_TB_RES, "CREATE INDEX IF NOT EXISTS [res_tb_mediaKey] ON [res_tb] (" ZLT_MEDIA_KEY_EXPRESSION ")"},
    // An object's resources, read for every object a Browse writes.
    {ZLT_TB_RES, "CREATE INDEX IF NOT EXISTS [res_tb_browseID] ON [res_tb] ([browseID])"},
    // Songs in every order and under every filter a page uses.
    ZLT_SONG_INDEXES(ZLT_TB_AUDIO, audio_tb),
    ZLT_SONG_INDEXES(ZLT_TB_ITUNES, itunes_tb),
    {ZLT_TB_FAVOURITES, "CREATE INDEX IF NOT EXISTS [favourites_tb_title] ON [favourites_tb] (LOWER([title]), [classType])"},
    // Children of a container (the root, folders) and their counts.
    {ZLT_TB_CONTAINER, "CREATE INDEX IF NOT EXISTS [container_tb_parent] ON [container_tb] ([parentID], LOWER([title]))"},
    {ZLT_TB_VIDEO, "CREATE INDEX IF NOT EXISTS [video_tb_parent] ON [video_tb] ([parentID])"},
    {ZLT_TB_IMAGE, "CREATE INDEX IF NOT EXISTS [image_tb_parent] ON [image_tb] ([parentID])"},
    {ZLT_TB_FILE, "CREATE INDEX IF NOT EXISTS [file_tb_parent] ON [file_tb] ([parentID])"},
    // The category lists in title order.
    ZLT_CATEGORY_INDEX(ZLT_TB_ALBUM, album_tb),
    ZLT_CATEGORY_INDEX(ZLT_TB_ARTIST, artist_tb),
    ZLT_CATEGORY_INDEX(ZLT_TB_GENRE, genre_tb),
    ZLT_CATEGORY_INDEX(ZLT_TB_YEAR, year_tb),
    ZLT_CATEGORY_INDEX(ZLT_TB_MOOD, mood_tb),
};

// Creates the indexes of one table (every table for 0); a table that does not exist is skipped.
void createIndexes(sqlite3 *db, int table)
{
    for (const IndexStatement &index : kIndexStatements) {
        if (table != 0 && index.table != table)
            continue;
        // With table 0 a failure is expected, for instance in a new file where no table exists
        // yet, so it stays silent. For a single table, which has just been created, a failure is
        // logged.
        if (sqlite3_exec(db, index.sql, nullptr, nullptr, nullptr) != SQLITE_OK && table != 0)
            logError(db, "SQL error: %s\n\n");
    }
}

// Tables beside the schema's, made when the main database opens (IF NOT EXISTS, so an older file
// gets them) and kept by rebuilds, which drop and recreate only the schema's tables.
const char *const kKeptTables[] = {
    "CREATE TABLE IF NOT EXISTS [update_tb] ([id] INTEGER PRIMARY KEY CHECK ([id] = 0), "
    "[systemUpdateID] INTEGER NOT NULL)",
};

// The names that may be dropped or emptied by name. update_tb is left out on purpose of its
// lifetime: a name missing here is refused by ZLT_dropTable and ZLT_deleteTable, so the stored
// update id survives them.
const char *const kSchemaTables[] = {"video_tb",  "audio_tb",     "itunes_tb",      "image_tb",    "file_tb",
                                     "res_tb",    "container_tb", "all_contents_tb", "album_tb",   "artist_tb",
                                     "genre_tb",  "year_tb",      "mood_tb",        "validity_tb", "version_tb",
                                     "state_tb",  "favourites_tb"};

// Table names reach statement text only when they are one of the schema's own.
bool isSchemaTable(const char *name)
{
    // SQLite can bind values but not table names, so the name has to be compared instead. The
    // comparison is exact and case-sensitive: "Audio_tb" is refused although SQLite itself would
    // accept it. Null is refused too, which lets callers build a std::string from the name
    // afterwards.
    if (!name)
        return false;
    for (const char *t : kSchemaTables)
        if (strcmp(t, name) == 0)
            return true;
    return false;
}

// The folder argument must point to a buffer of 1024 bytes, as the size is fixed here and not
// passed.
void setFolder(char *folder, const char *path)
{
    snprintf(folder, 1024, "%s", path);
    const size_t n = strlen(folder);
    // File names are appended directly, so the slash must be there: "/data/db" becomes
    // "/data/db/", while "/data/db/" stays as it is. A path that fills all 1023 characters has no
    // room for the slash and is left without one.
    if (n > 0 && folder[n - 1] != '/' && n < 1023) {
        folder[n] = '/';
        folder[n + 1] = '\0';
    }
}

// Reads the first column of the first row. No row, a statement that cannot be prepared and a
// failed step all give 0, so a caller cannot tell these from a stored 0.
int singleIntQuery(sqlite3 *db, const char *sql)
{
    Statement st(db, sql);
    if (!st.ok())
        return 0;
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return static_cast<int>(st.columnInt(0));
    if (rc != SQLITE_DONE)
        logError(db, "SQL sqlite3_step(stmt) error: %s\n");
    return 0;
}

// The caller supplies the log line for a closed database; it must contain one %d, which receives
// the database id.
int insertSingleValue(int dbId, const char *sql, const char *name, int value, const char *nullLine)
{
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, nullLine, dbId);
        return -1;
    }
    Statement st(db, sql);
    if (!st.ok()) {
        logError(db, "SQL error: %s\n\n");
        return st.prepareResult();
    }
    // The step's result is not passed on: once the statement is prepared the function returns 0.
    // Inserting a value that is already there therefore counts as success, and calls can be
    // repeated.
    st.integer(name, value);
    st.step(); // a second row on the primary key is refused; the first stays
    return 0;
}

} // namespace

// The text is borrowed from the engine's record, or is a literal when there is no record, so the
// caller must not free it.
const char *ZLT_getBaseURL(void)
{
    const UPnPInfo *info = DLNA_GetUPnPInfo();
    return info ? info->baseURL : "";
}

// The result comes from malloc and belongs to the caller, who releases it with free. Null also
// means that the allocation failed.
char *encryptMD5(const char *text)
{
    if (!text)
        return nullptr;
    md5_state_t state;
    md5_byte_t digest[16];
    md5_init(&state);
    md5_append(&state, reinterpret_cast<const md5_byte_t *>(text), strlen(text));
    md5_finish(&state, digest);
    char *out = static_cast<char *>(malloc(33));
    if (!out)
        return nullptr;
    // Every file of a scan has several digests made: a printf per digit cost more than the digest.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high four bits come first: a digest byte of 0x3F gives '3' and then 'F'. Sixteen bytes
    // fill positions 0 to 31, and the terminator takes the 33rd byte.
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0xf];
    }
    out[32] = '\0';
    return out;
}

// Only later openings and removals use the new folder; a connection that is already open stays on
// its file. A null or empty path leaves the former folder in place. The return value is the
// argument, not the stored form with its slash.
const char *ZLT_settingDBCreationPath(const char *path)
{
    if (!path || !*path)
        return path;
    char candidate[1024];
    setFolder(candidate, path);
    if (strcmp(candidate, DB_CREATION_FOLDER) != 0)
        memcpy(DB_CREATION_FOLDER, candidate, sizeof candidate);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "settingSharedPath: %s\n", path);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "DB_CREATION_FOLDER is [%s]", DB_CREATION_FOLDER);
    return path;
}

const char *ZLT_GetDBCreationPath(void) { return DB_CREATION_FOLDER; }

// Returns the stored copy with its closing slash, or the argument unchanged when it is null or
// empty.
const char *ZLT_setSharedPath(const char *path)
{
    if (!path || !*path)
        return path;
    setFolder(SHARED_PATH, path);
    return SHARED_PATH;
}

const char *ZLT_settingExternalSdcardPath(const char *path)
{
    if (!path || !*path)
        return path;
    snprintf(EXTERNAL_SD_PATH, sizeof EXTERNAL_SD_PATH, "%s", path);
    return EXTERNAL_SD_PATH;
}

// Opening an id that is already open replaces its connection. An unknown id returns 0 without
// opening anything, so 0 alone does not prove that a connection exists.
int ZLT_openDB(int dbId, const char *fileName)
{
    if (!fileName || !*fileName)
        return -1;
    std::atomic<sqlite3 *> *handle = handleOf(dbId);
    if (!handle)
        return 0;
    char path[1024];
    // With no folder set, the path is the bare file name, which is resolved against the process's
    // working directory.
    snprintf(path, sizeof path, "%s%s", DB_CREATION_FOLDER, fileName);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "open DB file path : %s\n", path);
    std::lock_guard<std::mutex> guard(gHandleGuard);
    const bool main = handle == &zelta_db;
    // Only the main database has read connections. They are closed before the connection they
    // accompany is replaced.
    if (main)
        closeReaders();
    // The handle becomes null before the old connection is closed, so callers that arrive
    // meanwhile find the database closed instead of picking up a handle on its way out. If the new
    // opening fails, the handle stays null.
    if (sqlite3 *old = handle->exchange(nullptr)) {
        forgetStatements(old);
        sqlite3_close_v2(old);
    }
    sqlite3 *db = nullptr;
    // FULLMUTEX makes SQLite serialise calls on this connection, which is needed because threads
    // share the one handle. CREATE makes a missing file, so a first start succeeds with an empty
    // database.
    const int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    // SQLite usually hands out a connection object even when opening fails, and it must be closed
    // to release its memory.
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rc;
    }
    // A database made before an index existed gets it now.
    createIndexes(db, 0);
    if (main) {
        for (const char *sql : kKeptTables)
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                logError(db, "SQL error: %s\n\n");
        keepStatementsOf(db);
        openReaders(db, path);
    }
    // Published last: until here other threads see null, so none of them can use the connection
    // before its indexes, kept tables and readers have been set up.
    handle->store(db);
    return rc;
}

// Maps the id to its fixed file name and opens it. The id is checked here because ZLT_openDB would
// answer an unknown one with 0.
int ZLT_readyToUseDB(int dbId)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_readyToUseDB \n");
    const char *name = dbId == ZLT_DB_MAIN ? "zelta.db" : dbId == ZLT_DB_REPLACE ? "replace.db" : nullptr;
    if (!name) {
        Debug_PrintError(ZLT_MODULE_DB, "readyToUseDB db_type err :");
        return -1;
    }
    const int rc = ZLT_openDB(dbId, name);
    if (rc != SQLITE_OK)
        Debug_PrintError(ZLT_MODULE_DB, "can't open db error : %d\n", rc);
    return rc;
}

// Tests for an open connection, not for a file on disk: 0 when open, -1 when closed or unknown.
int ZLT_isDBExist(int dbId) { return connection(dbId) ? 0 : -1; }

// The connection is lent. Closing it directly would leave the handle pointing at a closed
// connection; ZLT_closeDB2 clears the handle first.
sqlite3 *ZLT_GetCurDB(int dbId) { return connection(dbId); }

int ZLT_closeDB2(int dbId)
{
    std::atomic<sqlite3 *> *handle = handleOf(dbId);
    if (!handle)
        return -1;
    std::lock_guard<std::mutex> guard(gHandleGuard);
    if (handle == &zelta_db)
        closeReaders();
    // Whoever exchanges the pointer owns the close. A second call gets null here and returns -1,
    // so the connection is not closed twice.
    sqlite3 *db = handle->exchange(nullptr);
    forgetStatements(db);
    return db ? sqlite3_close_v2(db) : -1;
}

void ZLT_closeDB(int dbId) { ZLT_closeDB2(dbId); }

// Acts on the main database alone and returns 0 when it is already closed, where ZLT_closeDB2
// returns -1. Unlike that function, it also interrupts what is still running.
int ZLT_destoryDB(void)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_closeDB \n");
    std::lock_guard<std::mutex> guard(gHandleGuard);
    closeReaders();
    sqlite3 *db = zelta_db.exchange(nullptr); // no new statement starts on it from here
    if (!db)
        return 0;
    forgetStatements(db);
    // The write-ahead log goes into the file now: the interrupt below would stop the checkpoint
    // that closing the last connection makes, and leave the log beside the file.
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        logError(db, "checkpoint on close: %s\n");
    // From here a statement that meets a lock gives up after about a millisecond, and the
    // interrupt makes running ones return early, so the deferred close is not held up for long.
    sqlite3_busy_timeout(db, 1);
    sqlite3_interrupt(db);
    // close_v2 defers the close until statements still running elsewhere are finalised; the
    // library itself stays initialised for the rest of the process.
    const int rc = sqlite3_close_v2(db);
    Debug_PrintTraceLow(ZLT_MODULE_DB, "db close result is [%d]", rc);
    return rc;
}

// Does not close anything, so the connection should be closed beforehand. A slash in the name is
// refused, which keeps the deletion to entries directly inside the database folder.
int ZLT_removeDB(const char *fileName)
{
    if (!fileName || !*fileName || strchr(fileName, '/'))
        return -1;
    char path[1024];
    snprintf(path, sizeof path, "%s%s", DB_CREATION_FOLDER, fileName);
    // When the main file cannot be deleted, for example because it does not exist, the function
    // stops here and leaves the companion files alone.
    if (unlink(path) != 0) {
        Debug_PrintError(ZLT_MODULE_DB, "can't delete the :%s.db file, ", fileName);
        return -1;
    }
    // The write-ahead log and its index go with the file (left only by a connection still open).
    for (const char *suffix : {"-wal", "-shm"}) {
        // Holds the longest case: 1023 characters of path, 4 of suffix and the terminator make
        // 1028 bytes.
        char companion[1100];
        snprintf(companion, sizeof companion, "%s%s", path, suffix);
        unlink(companion);
    }
    return 0;
}

int ZLT_createTable(int dbId, int tableNumber)
{
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "createTable db is NULL. db_type:%d", dbId);
        return -1;
    }
    // Numbers outside 1 to 18, and 17, have no statement; they count as success with nothing
    // created.
    if (tableNumber < 1 || tableNumber > 18 || !kCreateTable[tableNumber])
        return 0;
    // The CREATE statements have no IF NOT EXISTS, so an existing table gives an error code and
    // keeps its rows. Its indexes are then not touched here; opening the database already takes
    // care of them.
    const int rc = exec(db, kCreateTable[tableNumber]);
    if (rc == SQLITE_OK)
        createIndexes(db, tableNumber);
    if (tableNumber == ZLT_TB_ALL_CONTENTS)
        Debug_PrintTraceLow(ZLT_MODULE_DB, "=====ZLT_QUERY_CREATE_ALL_CONTENT====rc %d====================\n\n", rc);
    return rc;
}

// Creates the schema apart from all_contents_tb, which needs its own ZLT_createTable call.
// Failures of single tables do not stop the run.
int ZLT_createTables(int dbId)
{
    static const int order[] = {ZLT_TB_VIDEO, ZLT_TB_AUDIO,  ZLT_TB_ITUNES, ZLT_TB_IMAGE, ZLT_TB_FILE,
                                ZLT_TB_RES,   ZLT_TB_CONTAINER, ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE,
                                ZLT_TB_MOOD,  ZLT_TB_YEAR};
    for (int table : order)
        ZLT_createTable(dbId, table);
    // This is the result the caller gets; the codes of the other tables are dropped. On a database
    // that already has validity_tb it is an error code, even though nothing was damaged.
    const int result = ZLT_createTable(dbId, ZLT_TB_VALIDITY);
    ZLT_createTable(dbId, ZLT_TB_VERSION);
    // Must follow the creation of version_tb, as the insert cannot be prepared without the table.
    // On a repeated run the same version is refused by the primary key and one row remains.
    ZLT_set_DB_version(dbId, ZLT_DB_SCHEMA_VERSION);
    ZLT_createTable(dbId, ZLT_TB_STATE);
    ZLT_createTable(dbId, ZLT_TB_FAVOURITES);
    return result;
}

int ZLT_set_DB_version(int dbId, int version)
{
    return insertSingleValue(dbId, "INSERT INTO [version_tb] ([version]) VALUES (:version)", ":version", version,
                             "set_DB_version db in NULL. db_type:%d");
}

int ZLT_get_DB_version(void) { return singleIntQuery(zelta_db, "SELECT [version] FROM [version_tb]"); }

int ZLT_set_DB_State(int state)
{
    return insertSingleValue(ZLT_DB_MAIN, "INSERT INTO [state_tb] ([state]) VALUES (:state)", ":state", state,
                             "set_DB_State db is NULL. db_type:%d");
}

int ZLT_get_DB_State(void) { return singleIntQuery(zelta_db, "SELECT [state] FROM [state_tb]"); }

uint32_t ZLT_getStoredSystemUpdateID(void)
{
    // The value passes through int and back, which keeps its 32 bits: 4294967295 becomes -1 in
    // between and comes out as 4294967295 again.
    return static_cast<uint32_t>(
        singleIntQuery(zelta_db, "SELECT [systemUpdateID] FROM [update_tb] WHERE [id] = 0"));
}

int ZLT_storeSystemUpdateID(uint32_t value)
{
    sqlite3 *db = zelta_db;
    if (!db)
        return -1;
    // The fixed id 0 makes OR REPLACE overwrite the table's one permitted row: storing 7 and then
    // 8 leaves only 8.
    Statement st(db, "INSERT OR REPLACE INTO [update_tb] ([id], [systemUpdateID]) VALUES (0, :value)");
    if (!st.ok())
        return st.prepareResult();
    st.integer(":value", value);
    const int rc = st.step();
    if (rc != SQLITE_DONE) {
        logError(db, "SQL error: %s\n\n");
        return rc;
    }
    return 0;
}

int ZLT_dropTable(const char *tableName, int dbId)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_DropTable [%s] db_type[%d]\n", tableName ? tableName : "", dbId);
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "dropTable db is NULL. db_type:%d", dbId);
        return -1;
    }
    // Has to come before the name is joined into the statement. IF EXISTS below then makes
    // dropping an absent table a success, and SQLite removes the table's indexes along with it.
    if (!isSchemaTable(tableName))
        return -1;
    const std::string sql = std::string("DROP TABLE IF EXISTS [") + tableName + "]";
    return exec(db, sql.c_str());
}

// Returns 0 whatever the single drops gave. all_contents_tb is not in the list, matching
// ZLT_createTables, so a drop and create cycle keeps its rows.
int ZLT_dropTables(int dbId)
{
    static const char *const order[] = {"video_tb",  "audio_tb", "itunes_tb", "image_tb",    "file_tb",
                                        "res_tb",    "container_tb", "album_tb", "artist_tb", "genre_tb",
                                        "mood_tb",   "year_tb",  "validity_tb", "version_tb", "state_tb",
                                        "favourites_tb"};
    for (const char *t : order)
        ZLT_dropTable(t, dbId);
    return 0;
}

// Empties the table but keeps it and its indexes, so it can be filled again without a create call.
int ZLT_deleteTable(const char *tableName, int dbId)
{
    Debug_PrintTraceLow(ZLT_MODULE_DB, "ZLT_deleteTable query is [%s] db_type[%d]", tableName ? tableName : "", dbId);
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "deleteTable db is NULL. db_type:%d", dbId);
        return -1;
    }
    if (!isSchemaTable(tableName))
        return -1;
    const std::string sql = std::string("DELETE FROM [") + tableName + "]";
    return exec(db, sql.c_str());
}

// Leaves the rows of version_tb, state_tb and all_contents_tb. The validity mark is deleted with
// the rest and has to be set again by ZLT_makeSureDBValidity.
int ZLT_deleteAllRowInAllTables(int dbId)
{
    static const char *const order[] = {"video_tb",  "audio_tb",  "itunes_tb", "image_tb", "file_tb",
                                        "res_tb",    "container_tb", "album_tb", "artist_tb", "genre_tb",
                                        "mood_tb",   "year_tb",   "validity_tb", "favourites_tb"};
    for (const char *t : order)
        ZLT_deleteTable(t, dbId);
    return 0;
}

// Works on the main database. It returns the step's own code, so a completed delete gives
// SQLITE_DONE (101), also when no row had that id. A table without a browseID column, such as
// state_tb, fails at preparing and returns that code.
int ZLT_deleteItem(const char *browseID, const char *tableName)
{
    if (!isSchemaTable(tableName))
        return -1;
    const std::string sql = std::string("DELETE FROM [") + tableName + "] WHERE [browseID] = :browseID";
    Debug_PrintTraceLow(ZLT_MODULE_DB, "Delete Item Query: %s", sql.c_str());
    Statement st(zelta_db, sql.c_str());
    if (!st.ok())
        return st.prepareResult();
    st.text(":browseID", browseID);
    const int rc = st.step();
    if (rc != SQLITE_DONE)
        logError(zelta_db, "SQL error: %s\n\n");
    return rc;
}

// Answers whether the table holds at least one row: an empty table gives 0 just like a missing one
// or an unknown name.
int ZLT_existsTableName(const char *tableName)
{
    if (!isSchemaTable(tableName))
        return 0;
    const std::string sql = std::string("SELECT COUNT(*) FROM [") + tableName + "]";
    const int count = singleIntQuery(zelta_db, sql.c_str());
    Debug_PrintTraceLow(ZLT_MODULE_DB, "SQL container count : %d", count);
    return count > 0 ? 1 : 0;
}

// The mark is the presence of a row with the value 1. ZLT_makeSureNotDBValidity takes it back by
// deleting the rows, and setting it twice still leaves one row.
int ZLT_makeSureDBValidity(int dbId)
{
    return insertSingleValue(dbId, "INSERT INTO [validity_tb] ([validity]) VALUES (:validity)", ":validity", 1,
                             "makeSureDBValidity db is NULL. db_type[%d]");
}

int ZLT_makeSureNotDBValidity(int dbId)
{
    sqlite3 *db = connection(dbId);
    if (!db) {
        Debug_PrintError(ZLT_MODULE_DB, "makeSureNotDBValidity db is NULL. db_type[%d]", dbId);
        return -1;
    }
    return exec(db, "DELETE FROM [validity_tb]");
}

// Neither call of this pair starts or commits a transaction, so writes made between them are not
// grouped by it.
int ZLT_DBInsertBegin(void) { return 0; }
int ZLT_DBInsertDone(void) { return 0; }
void ZLT_resetKXDependContainer(void) {}

int ZLT_sortByDateOrderAsc(int tableNumber)
{
    static const char *const tables[6] = {nullptr, "video_tb", "audio_tb", "itunes_tb", "image_tb", "file_tb"};
    // The range check protects the array access below, where index 0 is null and 5 is the last
    // entry.
    if (tableNumber < 1 || tableNumber > 5 || !zelta_db)
        return -1;
    // OFFSET 2 skips the two oldest rows and LIMIT 2 takes the next two: with three rows one is
    // logged, with two or fewer none. The normal return value is then SQLITE_DONE (101), not 0.
    Statement st(zelta_db,
                 (std::string("SELECT * FROM [") + tables[tableNumber] + "] ORDER BY [creDate] ASC LIMIT 2 OFFSET 2")
                     .c_str());
    if (!st.ok())
        return st.prepareResult();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st.get());
        for (int i = 0; i < columns; ++i) {
            const char *value = st.columnText(i);
            Debug_PrintTraceLow(ZLT_MODULE_DB, "value : %s\n", value ? value : "(null)");
        }
        Debug_PrintTraceLow(ZLT_MODULE_DB, "%s", "");
    }
    return rc;
}

// Offers the check to other source files, which cannot reach the version in the unnamed namespace.
bool zltdb::isSchemaTableName(const char *name) { return isSchemaTable(name); }
