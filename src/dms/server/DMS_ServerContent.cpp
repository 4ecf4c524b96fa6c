// The server object's own in-memory content: containers, items and their resources in the keyed
// database, the data records they are built from, and the numbering of served files. Nothing in
// this system registers content this way (the media database does), so it is kept simple.

#include "dms/server/DMS_Server.h"

#include "dms/cds/CDS_Model.h"
#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/DMS_UploadReceiver.h"
#include "dms/vfs/Util_VirtualFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int32_t kClassStorageFolder = 31;
// These numbers are passed as database attributes just like the CDS_PROP_ constants, so they share
// one number space with them and must not collide.
const int32_t kPropSearchable = 8;
const int32_t kPropFileUri = 3;
const int32_t kPropChildCount = 20;
const int32_t kPropProtocolInfo = 42;
const int32_t kPropResolution = 40;
// Object ids are grouped in blocks of this size: the quotient of the counter is the generation,
// the remainder the number within it. Server_GetRegisterSourceId and
// Server_TranslateResourceIdToObjectId write the same 10000 as a literal, so all of them have to
// change together.
const uint32_t kGeneration = 10000;

char *copyText(const char *text)
{
    return text ? strdup(text) : nullptr;
}

// Needs at least "YYYY-MM-DD" and takes the time only if it follows after white space.
// "2013-05-07" converts three fields and gives midnight; "2013-05-07 08:30:00" converts six. Text
// that does not fit the pattern, or null, gives 2010-10-10 with fallbackTime as hour, minute and
// second.
ServerDate parseDate(const char *text, int32_t fallbackTime)
{
    ServerDate date = {2010, 10, 10, fallbackTime, fallbackTime, fallbackTime};
    // The length test comes first because the checks after it read positions 4 and 7.
    if (!text || strlen(text) < 10 || text[4] != '-' || text[7] != '-')
        return date;
    ServerDate parsed = {0, 0, 0, 0, 0, 0};
    // Three converted fields are enough; a missing time keeps the zeros parsed was set up with.
    if (sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d", &parsed.year, &parsed.month, &parsed.day, &parsed.hour,
               &parsed.minute, &parsed.second) >= 3)
        return parsed;
    return date;
}

// Writes the day only and drops the time. The remainders limit how many digits each field can
// take, so the text fits the 32 bytes.
void dateText(const ServerDate &date, char out[32])
{
    snprintf(out, 32, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
}

// The sub-item of the record for the attribute, or null.
DataBaseItem *subItem(DataBaseItem *record, uint32_t attribute)
{
    for (DataBaseItemNode *n = record ? record->subItems : nullptr; n; n = n->next)
        if (n->item && n->item->key && n->item->key->attribute == attribute)
            return n->item;
    return nullptr;
}

// The top-level record with that "@id", or null.
DataBaseItem *findObject(int32_t id, DataBase *db)
{
    // The lookup goes by attribute and value, so it can also hand back sub-items; the loop skips
    // those that have a parent and stops at the first top-level record.
    DBDicIter *iter = DataBase_FindInt32KeyItem(CDS_PROP_ID, id, db);
    if (!iter)
        return nullptr;
    DataBaseItem *found = nullptr;
    while (!found && iter->ops->hasNext(iter)) {
        DataBaseItem *item = iter->ops->next(iter);
        if (item && !item->parent)
            found = item;
    }
    // The iterator has to be terminated whether or not a record was found; only the null iterator
    // above returns without it.
    iter->ops->terminate(iter);
    return found;
}

// An existing count is raised in place, so the parent keeps a single count property; the first
// counted child creates it with 1.
void raiseChildCount(DataBaseItem *parent, DataBase *db)
{
    DataBaseItem *count = subItem(parent, kPropChildCount);
    if (count)
        ++count->key->value.int32;
    else
        DataBase_AddNewInt32KeyItem(kPropChildCount, 1, parent, db);
}

// Tells a null server (ZLT_ERR_NULL_PARAM) from one without a database (ZLT_ERR_GENERIC) and
// stores the code as last error. The registration functions call it before they touch mediaDB.
int checkServer(const Server *server)
{
    const int code = !server ? ZLT_ERR_NULL_PARAM : !server->mediaDB ? ZLT_ERR_GENERIC : ZLT_ERR_NONE;
    if (code != ZLT_ERR_NONE)
        ZLT_SetLastError(code, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
    return code;
}

// A new object record with the properties every object has; the parent is found (or made bare)
// and, when addChild, its child count raised.
DataBaseItem *newObject(const char *title, int32_t parentId, int32_t classType, int32_t restricted, int32_t type,
                        bool createParentWithChild, Server *server)
{
    DataBase *db = server->mediaDB;
    // The new id is the raised counter itself, which is why the container functions can return
    // refreshCounter as the id afterwards. The number is used up even if the record then cannot be
    // made.
    const int32_t id = static_cast<int32_t>(++server->refreshCounter);
    DataBaseItem *parent = findObject(parentId, db);
    // A parent that already exists counts the new child in every case; one made below counts it
    // only when createParentWithChild is set.
    bool addChild = parent != nullptr;
    if (!parent) {
        parent = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, parentId, nullptr, db);
        addChild = createParentWithChild;
    }
    DataBaseItem *record = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, id, nullptr, db);
    // This return comes before the count is raised, so a parent does not count a child whose
    // record could not be made.
    if (!record)
        return nullptr;
    DataBase_AddNewInt32KeyItem(CDS_PROP_PARENT_ID, parentId, record, db);
    DataBase_AddNewStrKeyItem(CDS_PROP_TITLE, title ? title : "", record, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_CLASS, classType, record, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_RESTRICTED, restricted, record, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_TYPE, type, record, db);
    if (addChild && parent)
        raiseChildCount(parent, db);
    return record;
}

// The served name of a file: its path's MD5 and the extension (or the fallback).
struct ServedFile {
    char *md5 = nullptr;
    const char *extension = "";
    int32_t extensionId = 0;
    ~ServedFile() { free(md5); }
};

bool nameFile(const char *path, const char *fallbackExtension, ServedFile *out)
{
    out->md5 = encryptMD5(path);
    if (!out->md5)
        return false;
    const char *dot = strrchr(path, '.');
    // A dot counts only if no slash follows it. "/a/song.mp3" gives ".mp3", while "/music.d/song"
    // finds ".d/song", which holds a slash, and takes the fallback. The dot stays in the extension
    // because Server_GetExtentionID compares it that way.
    out->extension = dot && !strchr(dot, '/') ? dot : fallbackExtension;
    out->extensionId = Server_GetExtentionID(out->extension);
    return true;
}

// The res record: URL, protocolInfo and, when known, the size; the file joins the virtual files.
DataBaseItem *addResource(DataBaseItem *item, const char *path, const ServedFile &file, const char *protocolInfo,
                          int64_t size, Server *server)
{
    const char *base = server->upnpInfo ? server->upnpInfo->baseURL : "";
    char directory[64];
    snprintf(directory, sizeof(directory), "%s/DLNA", base);
    char *url = Server_MakeUrlFileBrowseMode(base, directory, file.extension, file.md5);
    char *served = Server_MakeVFSPath2("/DLNA", file.extension, file.md5);
    DataBaseItem *res = nullptr;
    if (url && served) {
        // Server_MakeUrlFileBrowseMode leaves the extension out, so it is added here; the 32 spare
        // bytes make room for it behind a full name buffer.
        char full[SERVER_NAME_BUFFER_SIZE + 32];
        snprintf(full, sizeof(full), "%s%s", url, file.extension);
        res = DataBase_AddNewStrKeyItem(CDS_PROP_RES, full, item, server->mediaDB);
        // The file is registered only once its res record exists, so no path is served that the
        // item does not mention because of a failure here.
        if (res) {
            DataBase_AddNewStrKeyItem(kPropProtocolInfo, protocolInfo, res, server->mediaDB);
            if (size > 0)
                DataBase_AddNewInt64KeyItem(CDS_PROP_RES_SIZE, size, res, server->mediaDB);
            VFS_RegistFile(served, path, static_cast<int32_t>(size), VFS_FILE_DISK,
                           static_cast<uint32_t>(file.extensionId));
        }
    }
    // Reached on every path, also when just one of the two texts was made; free accepts null.
    free(url);
    free(served);
    return res;
}

} // namespace

// ---- data records ----

ServerAudioData *Server_MakeAudioData(int64_t size, int32_t duration, int32_t bitrate, const char *artist,
                                      const char *genre, const char *album, const char *date)
{
    auto *data = static_cast<ServerAudioData *>(calloc(1, sizeof(ServerAudioData)));
    if (!data)
        return nullptr;
    data->size = size;
    data->duration = duration;
    data->bitrate = bitrate;
    data->artist = copyText(artist);
    data->genre = copyText(genre);
    data->album = copyText(album);
    data->date = parseDate(date, 1);
    return data;
}

// Holds no pointers, so a single free releases it. An unreadable date falls back to 01:01:01 on
// the default day.
ServerVideoData *Server_MakeVidioData(int64_t size, int32_t duration, int32_t width, int32_t height,
                                      const char *date)
{
    auto *data = static_cast<ServerVideoData *>(calloc(1, sizeof(ServerVideoData)));
    if (!data)
        return nullptr;
    *data = {size, duration, width, height, parseDate(date, 1)};
    return data;
}

// Differs from Server_MakeVidioData only when the date is missing or unreadable: the fallback time
// is then 00:00:00 instead of 01:01:01.
ServerVideoData *Server_MakeVidioDataTimeBase(int64_t size, int32_t duration, int32_t width, int32_t height,
                                              const char *date)
{
    ServerVideoData *data = Server_MakeVidioData(size, duration, width, height, nullptr);
    if (data)
        data->date = parseDate(date, 0);
    return data;
}

ServerImageData *Server_MakeImageData(int64_t size, int32_t width, int32_t height, const char *date)
{
    // Null therefore means either an empty picture or no memory; the caller cannot tell which.
    if (size == 0)
        return nullptr;
    auto *data = static_cast<ServerImageData *>(calloc(1, sizeof(ServerImageData)));
    if (!data)
        return nullptr;
    *data = {size, width, height, parseDate(date, 1)};
    return data;
}

// The records are released with what they own (nothing else would).
void Server_DestroyImageData(ServerImageData *data)
{
    free(data);
}

void Server_DestroyVideoData(ServerVideoData *data)
{
    free(data);
}

void Server_DestroyAudioData(ServerAudioData *data)
{
    // Unlike the picture and video versions this one reads fields before freeing, so null has to
    // be caught first.
    if (!data)
        return;
    free(data->artist);
    free(data->genre);
    free(data->album);
    free(data);
}

// ---- registration ----

int32_t Server_RegisterContainerSharedDirectory(const char *name, int32_t parentId, int32_t restricted,
                                                int32_t searchable, Server *server)
{
    Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "register files\n");
    if (checkServer(server) != 0)
        return -1;
    DataBaseItem *record = newObject(name, parentId, kClassStorageFolder, restricted, 1, true, server);
    if (!record)
        return -1;
    DataBase_AddNewInt32KeyItem(kPropSearchable, searchable, record, server->mediaDB);
    char uri[32];
    // newObject has just raised the counter to this folder's id, so it must be read before another
    // object is registered.
    snprintf(uri, sizeof(uri), "file:/%u", server->refreshCounter);
    DataBase_AddNewStrKeyItem(kPropFileUri, uri, record, server->mediaDB);
    return static_cast<int32_t>(server->refreshCounter);
}

// Works like the shared-directory version with a class chosen by the caller and no file URI. A
// parent that has to be created here starts without a child count. Returns the new id or -1.
int32_t Server_RegisterContainer(const char *title, int32_t parentId, int32_t classType, int32_t restricted,
                                 int32_t searchable, Server *server)
{
    if (checkServer(server) != 0)
        return -1;
    DataBaseItem *record = newObject(title, parentId, classType, restricted, 1, false, server);
    if (!record)
        return -1;
    DataBase_AddNewInt32KeyItem(kPropSearchable, searchable, record, server->mediaDB);
    return static_cast<int32_t>(server->refreshCounter);
}

// kind must match the real type behind data, since it alone selects the cast. With null data or
// another kind the item is still made, just without date and media properties. Returns the record
// itself, not an id, so that resources can be added to it.
DataBaseItem *Server_RegisterItem(int32_t kind, const void *data, const char *title, int32_t parentId,
                                  int32_t classType, int32_t restricted, int32_t, Server *server)
{
    if (checkServer(server) != 0)
        return nullptr;
    UploadReceiver *receiver = server->uploadReceiver;
    // Decided once and kept, so the release at the end matches the lock even if the number of
    // pending uploads changes in between.
    const bool pending = receiver && server->contentDirectory && server->contentDirectory->pendingUploads != 0;
    if (pending)
        ZLT_OS_MutexLock(receiver->mutex);
    // Type 2 marks an item; the containers above pass 1. A null record does not return early,
    // because the mutex may be held and has to be released below.
    DataBaseItem *record = newObject(title, parentId, classType, restricted, 2, false, server);
    DataBase *db = server->mediaDB;
    char date[32] = {0};
    if (record && data && kind == SERVER_DATA_AUDIO) {
        const auto *audio = static_cast<const ServerAudioData *>(data);
        DataBase_AddNewStrKeyItem(CDS_PROP_ARTIST, audio->artist ? audio->artist : "", record, db);
        DataBase_AddNewStrKeyItem(CDS_PROP_GENRE, audio->genre ? audio->genre : "", record, db);
        DataBase_AddNewStrKeyItem(CDS_PROP_ALBUM, audio->album ? audio->album : "", record, db);
        dateText(audio->date, date);
    } else if (record && data && kind == SERVER_DATA_VIDEO) {
        dateText(static_cast<const ServerVideoData *>(data)->date, date);
    } else if (record && data && kind == SERVER_DATA_IMAGE) {
        dateText(static_cast<const ServerImageData *>(data)->date, date);
    }
    // The buffer was zeroed, so it is still empty when no data record supplied a date, and no date
    // property is written.
    if (date[0])
        DataBase_AddNewStrKeyItem(CDS_PROP_DATE, date, record, db);
    // Runs before the release, so with uploads pending the temporary upload information is removed
    // under the same lock that covered the registration.
    if (server->isRunning)
        Service_RemoveTempUploadInfo(server);
    if (pending)
        ZLT_OS_MutexRelease(receiver->mutex);
    return record;
}

// The resource gets its URL and protocolInfo from the path's extension, its size and resolution
// from data. Null data is accepted and simply leaves both out. A server without a database is also
// reported as ZLT_ERR_NULL_PARAM; the last error set by checkServer tells the difference.
int Server_AddResourceToItem(int32_t kind, const void *data, DataBaseItem *item, const char *path, Server *server)
{
    if (!item || !path || checkServer(server) != 0)
        return ZLT_ERR_NULL_PARAM;
    ServedFile file;
    if (!nameFile(path, "", &file))
        return ZLT_ERR_MEMORY;
    char *protocolInfo = Server_MakeProtocolInfo(file.extensionId);
    if (!protocolInfo)
        return ZLT_ERR_MEMORY;
    int64_t size = 0;
    // Audio and null data leave these at 0, which later suppresses the resolution property.
    int32_t width = 0, height = 0;
    if (data && kind == SERVER_DATA_AUDIO) {
        size = static_cast<const ServerAudioData *>(data)->size;
    } else if (data && kind == SERVER_DATA_VIDEO) {
        const auto *video = static_cast<const ServerVideoData *>(data);
        size = video->size;
        width = video->width;
        height = video->height;
    } else if (data && kind == SERVER_DATA_IMAGE) {
        const auto *image = static_cast<const ServerImageData *>(data);
        size = image->size;
        width = image->width;
        height = image->height;
    }
    DataBaseItem *res = addResource(item, path, file, protocolInfo, size, server);
    free(protocolInfo);
    if (!res)
        return ZLT_ERR_MEMORY;
    // Both sides must be known: 1920 and 1080 give "1920x1080", but 1920 and 0 give nothing.
    if (width > 0 && height > 0) {
        char resolution[32];
        snprintf(resolution, sizeof(resolution), "%dx%d", width, height);
        DataBase_AddNewStrKeyItem(kPropResolution, resolution, res, server->mediaDB);
    }
    return ZLT_ERR_NONE;
}

// The protocolInfo is plain text whatever the extension; a path without one is served under
// ".caption".
int Server_AddResourceToItemCaptionInfo(DataBaseItem *item, const char *path, int64_t size, Server *server)
{
    if (!item || !path || checkServer(server) != 0)
        return ZLT_ERR_NULL_PARAM;
    ServedFile file;
    if (!nameFile(path, ".caption", &file))
        return ZLT_ERR_MEMORY;
    return addResource(item, path, file, "http-get:*:text/plain:*", size, server) ? ZLT_ERR_NONE : ZLT_ERR_MEMORY;
}

// Uses the thumbnail protocolInfo, where any extension but PNG is labelled JPEG, including the
// ".thumbnail" fallback. That text is a constant, so unlike in Server_AddResourceToItem there is
// nothing to free.
int Server_AddResourceToItemThumbnailInfo(int32_t, const ServerImageData *data, DataBaseItem *item,
                                          const char *path, Server *server)
{
    if (!item || !path || checkServer(server) != 0)
        return ZLT_ERR_NULL_PARAM;
    ServedFile file;
    if (!nameFile(path, ".thumbnail", &file))
        return ZLT_ERR_MEMORY;
    DataBaseItem *res = addResource(item, path, file, Server_ThumbnailProtocolInfo(file.extensionId),
                                    data ? data->size : 0, server);
    if (res && data && data->width > 0 && data->height > 0) {
        char resolution[32];
        snprintf(resolution, sizeof(resolution), "%dx%d", data->width, data->height);
        DataBase_AddNewStrKeyItem(kPropResolution, resolution, res, server->mediaDB);
    }
    return res ? ZLT_ERR_NONE : ZLT_ERR_MEMORY;
}

// ---- the keyed database ----

int Server_CreateDB(Server *server, int a, int b)
{
    if (!server)
        return ZLT_ERR_NULL_PARAM;
    DataBase_Terminate(server->mediaDB);
    server->mediaDB = DataBase_Create(a, b);
    return server->mediaDB ? ZLT_ERR_NONE : ZLT_ERR_MEMORY;
}

int Server_ClearDB(Server *server)
{
    return server ? DataBase_Clear(server->mediaDB) : ZLT_ERR_NULL_PARAM;
}

int Server_TerminateDB(Server *server)
{
    if (!server)
        return ZLT_ERR_NULL_PARAM;
    DataBase_Clear(server->mediaDB);
    DataBase_Terminate(server->mediaDB);
    // With the pointer cleared, later registrations fail in checkServer instead of reaching the
    // released database, until Server_CreateDB is called again.
    server->mediaDB = nullptr;
    return ZLT_ERR_NONE;
}

// Null can also mean that the server has no database; only a null server is logged and sets the
// last error.
DataBase *Service_GetMediaDB(Server *server)
{
    if (!server) {
        Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Assertion Fail [%s] - [%s,%d]\n", "_server != NULL", __FILE__,
                         __LINE__);
        ZLT_SetLastError(ZLT_ERR_OS_GLUE, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
        return nullptr;
    }
    return server->mediaDB;
}

// Gives the generation of the current counter: 25003 / 10000 is 2.
uint32_t Server_GetRefreshTimes(const Server *server)
{
    return server ? server->refreshCounter / kGeneration : 0;
}

namespace {

// Opens the file for saving or loading. Failures come back as negated error codes and set the last
// error; on 0 the caller owns the open file and must close it.
int withFile(const char *path, Server *server, const char *mode, FILE **out)
{
    if (!path || !server) {
        ZLT_SetLastError(ZLT_ERR_NULL_PARAM, ZLT_MODULE_DLNA_CORE, __FILE__, __LINE__);
        return -ZLT_ERR_NULL_PARAM;
    }
    *out = fopen(path, mode);
    if (!*out) {
        ZLT_SetLastError(ZLT_ERR_FILE_OPEN, ZLT_MODULE_DLNA_CORE, __FILE__, __LINE__);
        return -ZLT_ERR_FILE_OPEN;
    }
    return 0;
}

} // namespace

// The file is opened for writing before the database is walked, so existing contents are replaced.
// An open failure gives a negative code, otherwise the result is that of DataBase_Save.
int Service_SaveDB(const char *path, Server *server)
{
    FILE *file = nullptr;
    int rc = withFile(path, server, "wb", &file);
    if (rc != 0)
        return rc;
    rc = DataBase_Save(CDS_PROP_ID, DB_KEY_INT32, server->mediaDB, file);
    fclose(file);
    return rc;
}

int Service_LoadDB(const char *path, Server *server)
{
    FILE *file = nullptr;
    int rc = withFile(path, server, "rb", &file);
    if (rc != 0)
        return rc;
    rc = DataBase_Load(server->mediaDB, file);
    fclose(file);
    return rc;
}

// ---- numbering of served files ----

char *Server_MakeUrl(const char *base, const char *directory, const char *extension, int32_t number)
{
    auto *buffer = static_cast<char *>(calloc(1, SERVER_NAME_BUFFER_SIZE));
    if (buffer)
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE, "%s%s/%d%s", base ? base : "", directory ? directory : "/", number,
                 extension ? extension : "");
    return buffer;
}

// Builds the same tail as Server_MakeUrl without the base: "/DLNA", 7 and ".mp3" give
// "/DLNA/7.mp3". The caller frees it.
char *Server_MakeVFSPath(const char *directory, const char *extension, int32_t number)
{
    auto *buffer = static_cast<char *>(calloc(1, SERVER_NAME_BUFFER_SIZE));
    if (buffer)
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE, "%s/%d%s", directory ? directory : "", number,
                 extension ? extension : "");
    return buffer;
}

char *Server_MakeProtolInfo(const char *extension)
{
    return Server_MakeProtocolInfo(Server_GetExtentionID(extension));
}

// Gives each object number three consecutive resource numbers, chosen by a from 0 to 2. For b = 5
// they are 13, 14 and 15, and Server_TranslateResourceIdToObjectId turns each back into 5. The way
// back works for object numbers 1 to 3333 within a generation; above that the triples run past
// 10000.
uint32_t Server_GetRegisterSourceId(uint32_t a, uint32_t b)
{
    return a + b + 2u * (b % 10000u) - 2u;
}

// Adds the current generation to the number found in the path. With the counter at 20015, number 7
// becomes 20007, while 18 would be 20018, an id not yet given out, and yields 0. Null arguments
// give -1, a path without a number 0.
int32_t Server_TranslateObjectId(const char *path, const Server *server)
{
    if (!path || !server)
        return -1;
    const int32_t number = VFS_GetObjectId(path);
    if (number < 0) {
        Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Can't not find ObjectId. Is file in sharedDirectory?");
        return 0;
    }
    // Computed in 64 bits so that the sum cannot overflow before it is compared with the counter.
    const int64_t id = number + static_cast<int64_t>(server->refreshCounter / kGeneration) * kGeneration;
    if (id > server->refreshCounter) {
        Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Internal Server Error.");
        return 0;
    }
    return static_cast<int32_t>(id);
}

// Folds class numbers into three groups; the gaps at 7 and 12 and everything outside the ranges
// give 0.
int DMS_DetermineClassType(int32_t classType)
{
    if (classType >= 3 && classType <= 6)
        return 1;
    if (classType >= 8 && classType <= 11)
        return 2;
    if (classType == 13 || classType == 14)
        return 3;
    return 0;
}

// The directory appears on the web server under its number written in decimal, and its path also
// becomes the server's root directory, so the latest call decides the root. A return of 0 means
// refused arguments, so a caller needs a non-zero number to recognise success.
int32_t DMS_RegisterSharedDirectory(const char *path, int32_t number, int flag)
{
    if (!path || !flag) {
        ZLT_SetLastError(ZLT_ERR_NULL_PARAM, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
        return 0;
    }
    // The longest int32_t takes 11 characters, so 16 bytes hold it with its end mark.
    char name[16];
    snprintf(name, sizeof(name), "%d", number);
    UpnpAddVirtualDirWithFileBrowse(name, path);
    UpnpSetWebServerRootDir(path);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "dirName : %d/%s\n", number, path);
    return number;
}
