#pragma once
// The media database: one SQLite file per database id in the database folder ("zelta.db",
// the main one, and "replace.db"), the schema (version 4), registration of the host's
// records, resources and category tables, and the single-object look-ups.
//
// Results: 0 success, -1 unknown id or closed connection, else the SQLite code. Every value
// from outside is bound to a named parameter; only fixed table and column names are ever
// part of the statement text.

#include <cstddef>
#include <cstdint>

enum {
    ZLT_DB_MAIN = 1101,
    ZLT_DB_REPLACE = 1102,
};

// Table numbers of ZLT_createTable; 9..13 are also the category numbers.
enum ZLT_TableNumber {
    ZLT_TB_VIDEO = 1,
    ZLT_TB_AUDIO = 2,
    ZLT_TB_ITUNES = 3,
    ZLT_TB_IMAGE = 4,
    ZLT_TB_FILE = 5,
    ZLT_TB_RES = 6,
    ZLT_TB_CONTAINER = 7,
    ZLT_TB_ALL_CONTENTS = 8,
    ZLT_TB_ALBUM = 9,
    ZLT_TB_ARTIST = 10,
    ZLT_TB_GENRE = 11,
    ZLT_TB_YEAR = 12,
    ZLT_TB_MOOD = 13,
    ZLT_TB_VALIDITY = 14,
    ZLT_TB_VERSION = 15,
    ZLT_TB_STATE = 16,
    ZLT_TB_NONE = 17,
    ZLT_TB_FAVOURITES = 18,
};

#define ZLT_DB_SCHEMA_VERSION 4
#define ZLT_MEDIA_BATCH_SIZE 200
#define ZLT_RES_BATCH_SIZE 100

// Class numbers stored in classType.
enum {
    ZLT_CLASS_ITEM = 2,
    ZLT_CLASS_AUDIO = 3,
    ZLT_CLASS_VIDEO = 8,
    ZLT_CLASS_IMAGE = 13,
    ZLT_CLASS_CONTAINER = 19,
};

// Media kinds of ZLT_MediaInfo and the media-kind column.
enum {
    ZLT_MEDIA_VIDEO = 0,
    ZLT_MEDIA_AUDIO = 1,
    ZLT_MEDIA_IMAGE = 2,
    ZLT_MEDIA_ITUNES = 3,
};

// Resource kinds of res_tb.type besides the file's own media kind.
enum {
    ZLT_RES_THUMBNAIL = 4,
    ZLT_RES_CAPTION = 5,
};

// One file as the host hands it over (zero-filled, texts terminated within their width).
typedef struct {
    char reserved0[20];
    char extension[280];
    char resolution[208];
    int32_t mediaKind;
    char title[512];
    char displayTitle[512];
    int64_t size;
    char durationText[16];
    int32_t reserved1;
    char reserved2[256];
    char genre[256];
    char artist[256];
    char album[256];
    int32_t trackNumber;
    char reserved3[256];
    char cdate[24];
    char fullPath[1024];
    char thumbnailPath[1024];
    int32_t thumbnailSize;
    char reserved4[1028];
    char year[10];
} ZLT_MediaInfo;

typedef struct {
    char objectId[256];
    char resUrl[260];
    char protocolInfo[260];
    int64_t size;
    char resolution[256];
    int64_t duration;
    char fullPath[1024];
    char ownerPath[1024];
    uint8_t type;
} ZLT_ResInfo;

typedef struct {
    char browseID[256];
    char fullPath[1024];
    uint64_t size; // all 64 bits: songs of 4 GiB and more keep their length
    char protocolInfo[260];
    uint8_t type;
} ZLT_AllContentsItemInfo;

typedef struct {
    char objectId[256];
    char parentID[256];
    char fullPath[520];
    char title[512];
    char mimeType[256];
    int32_t mediaType;
    uint8_t classType;
    int64_t size;
    char playedDate[256];
    char regDate[256];
    char creDate[256];
    char modDate[256];
    char details[256];
    uint8_t ageLimit;
    uint8_t hit;
    uint8_t rating;
    // video and image details (not filled by the look-ups)
    int32_t width;
    int32_t height;
    int32_t colorDepth;
    int64_t videoDuration;
    // song fields
    char artist[256];
    char genre[256];
    char album[256];
    int32_t bitrate;
    int32_t samplingRate;
    int32_t numOfAudioChannel;
    int32_t track;
    char year[10];
    int64_t duration;
    char albumArt[260];
} ZLT_ItemInfo;

typedef struct {
    char browseID[256];
    char title[260];
    char parentID[256];
    char albumArt[260];
    uint8_t classType;
    uint8_t restricted;
    uint8_t searchable;
    int64_t childCount;
    char regDate[256];
    char creDate[256];
    char modDate[256];
} ZLT_ContainerInfo;

typedef struct {
    char objectId[256];
    char parentId[256];
    char localFilePath[260];
    char title[256];
    uint8_t type;
    int64_t fileSize;
    char date[256];
    char url[1024];
    char artist[256];
    char genre[256];
    char album[256];
    int64_t duration;
    char protocolInfo[260];
    char year[10];
    char mood[11];
    char albumArtLocalPath[260];
    char albumArtUri[260];
    int32_t track; // 0: none
} ZLT_LMC_ItemInfo;

typedef struct {
    char id[256];
    char title[260];
    char artist[256];
    char albumArt[260];
    char albumLocalPath[260];
    int32_t count;
} ZLT_KXDependItemInfo;

// ---- connections, schema, versions ----

// New 33-byte text: the MD5 of the text's bytes as 32 upper-case hex digits; null for null.
char *encryptMD5(const char *text);

// The server's base URL ("http://address:port") that prefixes resource and art URLs handed out:
// the running engine's UPnP record's; empty without one.
const char *ZLT_getBaseURL(void);

const char *ZLT_settingDBCreationPath(const char *path);
const char *ZLT_GetDBCreationPath(void);
const char *ZLT_setSharedPath(const char *path);
const char *ZLT_settingExternalSdcardPath(const char *path);

int ZLT_readyToUseDB(int dbId);
int ZLT_openDB(int dbId, const char *fileName);
int ZLT_isDBExist(int dbId);
struct sqlite3 *ZLT_GetCurDB(int dbId);
void ZLT_closeDB(int dbId);
int ZLT_closeDB2(int dbId);
// Closes the main connection (after interrupting what runs on it). The SQLite library stays
// initialised: other connections of the process may still be in use.
int ZLT_destoryDB(void);
int ZLT_removeDB(const char *fileName);
// Until the matching ZLT_endRead, the main database's look-ups of this thread read one snapshot,
// in one read transaction on a read connection of their own: a whole answer sees no write that
// commits meanwhile, and pays for one transaction, not one per look-up. Calls nest. Without read
// connections (no write-ahead log) the look-ups stay on the main connection, one by one.
void ZLT_beginRead(void);
void ZLT_endRead(void);

int ZLT_createTable(int dbId, int tableNumber);
int ZLT_createTables(int dbId);
int ZLT_set_DB_version(int dbId, int version);
int ZLT_get_DB_version(void);
int ZLT_set_DB_State(int state);
int ZLT_get_DB_State(void);
// The ContentDirectory's SystemUpdateID as last stored in the main database (0 when none is), and
// its storing (0, -1 without a database, or the SQLite code). It outlives rebuilds: the table
// that holds it is made when the database opens and no rebuild drops it.
uint32_t ZLT_getStoredSystemUpdateID(void);
int ZLT_storeSystemUpdateID(uint32_t value);
// tableName must be one of the schema's table names; anything else is refused with -1.
int ZLT_dropTable(const char *tableName, int dbId);
int ZLT_dropTables(int dbId);
int ZLT_deleteTable(const char *tableName, int dbId);
int ZLT_deleteAllRowInAllTables(int dbId);
int ZLT_deleteItem(const char *browseID, const char *tableName);
int ZLT_existsTableName(const char *tableName);
int ZLT_makeSureDBValidity(int dbId);
int ZLT_makeSureNotDBValidity(int dbId);
int ZLT_DBInsertBegin(void);
int ZLT_DBInsertDone(void);
void ZLT_resetKXDependContainer(void);
// Diagnostic: logs the columns of rows 3 and 4 by creDate of media table 1..5; the last step
// result, -1 for another number or a closed database.
int ZLT_sortByDateOrderAsc(int tableNumber);

// ---- content registration ----

int ZLT_makeDBWithContainerInfo(int dbId, const char *browseID, const char *parentID, const char *title,
                                int classType, int restricted, int searchable, const char *regDate,
                                const char *creDate, const char *modDate);
int ZLT_insertAudioRow(int dbId, const char *browseID, const char *parentID, const char *fullPath, const char *title,
                       const char *mimeType, int classType, int mediaType, int64_t size, const char *playedDate,
                       const char *regDate, const char *creDate, const char *modDate, const char *details,
                       int ageLimit, int hit, int rating, const char *artist, const char *genre, const char *album,
                       int bitrate, int samplingRate, int numOfAudioChannel, const char *year, int mood, int like,
                       const char *albumPath, int64_t duration, int track);
int ZLT_insertFavouritesRow(int dbId, const char *browseID, const char *parentID, const char *fullPath,
                            const char *title, const char *mimeType, int classType, int mediaType, int64_t size,
                            const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
                            const char *details, int ageLimit, int hit, int rating, const char *artist,
                            const char *genre, const char *album, int bitrate, int samplingRate,
                            int numOfAudioChannel, const char *year, int mood, int like, const char *albumPath,
                            int64_t duration, int track);
int ZLT_insertiTunesRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                        const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                        const char *regDate, const char *creDate, const char *modDate, const char *details,
                        int ageLimit, int hit, int rating, const char *artist, const char *genre, const char *album,
                        int bitrate, int samplingRate, int numOfAudioChannel, const char *year, const char *albumPath,
                        int mood, int like, int64_t duration);
int ZLT_insertImageRow(int dbId, const char *browseID, const char *parentID, int classType, int64_t size,
                       int mediaType, const char *fullPath, const char *title, const char *mimeType,
                       const char *playedDate, const char *regDate, const char *creDate, const char *modDate,
                       const char *details, int ageLimit, int hit, int rating);
int ZLT_insertVideoRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                       const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                       const char *regDate, const char *creDate, const char *modDate, const char *details,
                       int ageLimit, int hit, int rating, int bitrate, int samplingRate, int numOfAudioChannel);
int ZLT_insertFileRow(int dbId, const char *browseID, const char *parentID, int classType, const char *fullPath,
                      const char *title, const char *mimeType, int mediaType, int64_t size, const char *playedDate,
                      const char *regDate, const char *creDate, const char *modDate, const char *details,
                      int ageLimit, int hit, int rating);

int ZLT_makeDBWithMediaInfoEx(int dbId, ZLT_MediaInfo **records, int count);
int ZLT_parseMediaInfo(int dbId, ZLT_MediaInfo **records, int count);
int ZLT_makeDBWithMediaInfo(int dbId, const char *fullPath, const char *title, int mediaKind, const char *date,
                            int64_t size, const char *album, const char *artist, const char *genre,
                            const char *details, int ageLimit, int hit, int rating, int ignored, const char *year,
                            const char *albumPath, int64_t duration, int track);
int64_t getDurationSecFromStr(const char *text);

// As ZLT_makeDBWithContainerInfo on the main database, storing the title without its last character.
int ZLT_makeDBWithContainerInfoforFB(const char *browseID, const char *parentID, const char *title, int classType,
                                     int restricted, int searchable, int ignored, const char *regDate,
                                     const char *creDate, const char *modDate);
// On-demand folder expansion (main database). A folder path is at most 259 bytes with its
// closing "/". 0, or -1 when the folder cannot be listed or the path is too long.
int ZLT_addChildFilesToDB(const char *folderId, void *server);
// A container row under parentId for every sub-folder.
int ZLT_addChildContainer(const char *folderPath, const char *parentId);
int ZLT_addFolderContainer(const char *ignored, const char *folderPath, const char *parentId);
int ZLT_addFolderContainerforFB(const char *ignored, const char *folderPath, const char *parentId);
// A file_tb row and a served resource for every ".txt" file not yet in file_tb.
int ZLT_addChildItems(const char *folderPath, int ignored, void *server);
// The title of a container (its folder path for folder containers) into out; -1 when none.
int ZLT_getContainerRealPath(const char *containerId, char *out, size_t outSize);
// Free n records and the array; -1 for a null array, else 0.
int ZLT_freeLMC_ItemInfos(int n, ZLT_LMC_ItemInfo **array);
int ZLT_freeFileInfos(int n, ZLT_ItemInfo **array);

int ZLT_isAllowFileExtension(const char *extension);
int ZLT_getFileExtension(const char *name, char *out, size_t outSize);

// ---- resources and categories ----

int ZLT_insertResRow(int dbId, const char *browseID, const char *resUrl, const char *protocolInfo, int64_t size,
                     const char *fullPath, const char *ownerPath, int type, const char *resolution, int64_t duration);
int ZLT_publishItemWithResInfoEx(int dbId, ZLT_MediaInfo **records, int count, const char *sharedRoot);
// server: the media-server object; non-null registers the served file with the virtual file system.
int ZLT_publishItemWithResInfo(int dbId, const char *path, void *server, int64_t size, const char *resolution,
                               const char *durationText, int type);
int ZLT_publishThumbnailWithResInfo(int dbId, const char *thumbnailPath, const char *songPath, void *server,
                                    int64_t size, const char *resolution);
int ZLT_publishCaptionWithResInfo(int dbId, const char *captionPath, const char *itemPath, void *server,
                                  int64_t size);
// Rebuilds one category table from the song rows. 0; -1 without a database or for an unknown
// category; SQLite's code when the table could not be written (it keeps its former rows).
int ZLT_appendKXDependItemsOnlyiOS(int dbId, int category);
int ZLT_getKXDependItemCount(int dbId, int category);
// The song groups of a category in group order (main database): a new array of *count new
// records (title "<unknown>" for the null group; art and local path for albums and artists,
// artist for albums) and a null end. The caller frees records and array.
ZLT_KXDependItemInfo **ZLT_getKXDependItemInfos(int category, int *count);
// Inserts the count records into the category's table with ids prefix + 0 upward, then frees
// the records and the array. 0, -1 for a null array or closed database, else the SQLite code.
int ZLT_insertKXDependItemRow(ZLT_KXDependItemInfo **records, int count, int category);
// "CaptionInfo.vlm: " + base URL + resUrl of the object's caption resource into out (cut to
// outSize - 1); out untouched without one. Always 1.
int ZLT_getResCaptionInfos(const char *objectId, char *out, size_t outSize);
void print_infoLMCObject(const ZLT_LMC_ItemInfo *record);
// Fills the record with fixed test values.
void setDummyItemRow(ZLT_ItemInfo *record);

// ---- category names ----

int ZLT_getKXDependTableIndex(const char *name);
int ZLT_getKXDependTableIndexBySubContainer(const char *id);
const char *ZLT_getKXDependTableName(int number);
const char *ZLT_getKXDependContainerName(int number);
const char *ZLT_getKXDependFieldName(int number);
const char *ZLT_getKXDependParentNameSubContainer(const char *id);

// ---- look-ups, favourites, maintenance ----

int ZLT_getResCount(const char *objectId);
ZLT_ResInfo **ZLT_getResInfos(const char *objectId, int n);
// The resources of n objects in one look-up, for a page: counts[i] records for objectIds[i],
// each object's in the order ZLT_getResInfos gives them, object after object in one array of
// *total records (free with ZLT_freeResInfos(*total, ...)). Null with *total 0 on failure.
ZLT_ResInfo **ZLT_getResInfosOfObjects(const char *const *objectIds, int n, int *counts, int *total);
int ZLT_freeResInfos(int n, ZLT_ResInfo **infos);
// The media key is the 32-hex-digit name of a served file; an empty or malformed key finds nothing.
int ZLT_getAllContentsCount(const char *key);
ZLT_AllContentsItemInfo *ZLT_getAllContentsItemInfos(const char *key);

int ZLT_getItemInfos(ZLT_ItemInfo *record, const char *objectId, int classType);
// ZLT_getItemInfos for n objects in one look-up per table: records[i] ends as
// ZLT_getItemInfos(records[i], objectIds[i], classTypes[i]) leaves it.
void ZLT_getItemInfosOfObjects(ZLT_ItemInfo *const *records, const char *const *objectIds, const int *classTypes,
                               int n);
int ZLT_getContainerInfos(ZLT_ContainerInfo *record, const char *containerId);
int64_t ZLT_getContainerChildCount(const char *containerId);
int ZLT_getContainerType(const char *containerId);
int ZLT_getKXDependItemCountInContainer(int category, int count, int offset);
int ZLT_getKXDependItemCountInSubContainer(int category, int count, int offset, const char *subContainerId);

ZLT_LMC_ItemInfo *ZLT_getSongDataFromAudioTB(const char *browseID);
ZLT_LMC_ItemInfo *ZLT_getSongDataFromiTunesTB(const char *browseID);
int ZLT_addItemToFavouritesTB(const char *songId);
int ZLT_deleteItemFromFavouritesTB(const char *songId);

int ZLT_getAudioFilesCountforApple(void);
int ZLT_getAudioFilesCount(void);
int ZLT_checkFileCount(void);
int ZLT_makeItunesTable(void);
int ZLT_deleteItunesTable(void);
int ZLT_getExceptLocalDBCount(void);
int ZLT_getExceptItunesCount(void);
int ZLT_setSizeFromFullpath(int tableIndex, int32_t size, const char *fullPath);
int ZLT_setSizeFromFullpathAllTable(int32_t size, const char *fullPath);
int ZLT_setSizeFromFullpathOnAllContentTb(int32_t size, const char *fullPath);
