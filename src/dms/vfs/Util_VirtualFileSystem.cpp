/*
 * Keeps a list of files keyed by virtual path and answers the web server's file callbacks from it.
 * VFS_Init creates the list and its mutex, then installs the callbacks through gHooks, so
 * VFS_SetWebHooks has to run first. VFS_RegistFile fills the list; a request path loses its query
 * in VFS_GetFileName, finds its record through findRecord, and VFS_Open turns that into a handle
 * holding either a stream or a pointer to the text, which VFS_Read and VFS_Seek then work on. One
 * mutex guards the list and the shared name buffer, taken mostly through TableLock.
 */
#include "dms/vfs/Util_VirtualFileSystem.h"

#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/debug/ZLT_OSGlue.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/ServerNaming.h"
#include "dms/util/LinearListMap.h"
#include "dms/util/Util.h"

#include <ixml.h>

#include <cstdlib>
#include <cstring>

namespace {

// Null outside VFS_Init and VFS_Terminate's span, which is how the other functions tell that there
// is no table. Its elements are VirtualFileRecords on the heap.
LinearListMap *GLOBAL_VIRTUAL_FILE_LIST = nullptr;
ZLT_OS_Mutex *GLOBAL_VIRTUAL_FILE_MUTEX = nullptr;
void *GLOBAL_EXTERN_DB = nullptr;
// One buffer for every caller of VFS_GetFileName: the next path with a query overwrites it, so it
// is used under the table's mutex.
char GLOBAL_FILE_NAME_BUFFER[1024];
// The stack's own setters unless a test put others in their place.
const VFS_WebHooks kStackHooks = {
    UpnpVirtualDir_set_GetInfoCallback, UpnpVirtualDir_set_OpenCallback, UpnpVirtualDir_set_ReadCallback,
    UpnpVirtualDir_set_SeekCallback,    UpnpVirtualDir_set_WriteCallback, UpnpVirtualDir_set_CloseCallback,
};
VFS_WebHooks gHooks = kStackHooks;

constexpr const char kDlnaPrefix[] = "/DLNA/";
// sizeof counts the terminating zero, so 7 - 1 = 6 characters.
constexpr size_t kDlnaPrefixLength = sizeof(kDlnaPrefix) - 1;
constexpr size_t kMd5NameLength = 32;

int VFS_FilePathComparater(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Frees a record with both of its strings. The list gets it as its element cleanup, and
// VFS_RegistFile calls it for records that never entered the list; a null or half-built record is
// accepted, because free ignores null.
void VFS_ClearFileInfo(void *element)
{
    auto *record = static_cast<VirtualFileRecord *>(element);
    if (!record)
        return;
    free(record->virtualPath);
    free(record->data);
    free(record);
}

// Takes no lock itself, so callers must hold the mutex while they search and use the record. The
// match is exact: a query part has to be cut off beforehand.
VirtualFileRecord *findRecord(const char *path)
{
    if (!GLOBAL_VIRTUAL_FILE_LIST || !path)
        return nullptr;
    return static_cast<VirtualFileRecord *>(
        GLOBAL_VIRTUAL_FILE_LIST->ops->find(path, VFS_FilePathComparater, GLOBAL_VIRTUAL_FILE_LIST));
}

// Holds the table's mutex for one scope; ok() is false when it could not be taken.
class TableLock {
public:
    // ok_ is computed from mutex_, so mutex_ must stay declared before it: members are initialised
    // in declaration order. A null mutex is not locked at all.
    TableLock() : mutex_(GLOBAL_VIRTUAL_FILE_MUTEX), ok_(mutex_ && ZLT_OS_MutexLock(mutex_) == 0) {}
    ~TableLock()
    {
        // Tests ok_ rather than ok(): a mutex taken while the list was null still has to be
        // released.
        if (ok_)
            ZLT_OS_MutexRelease(mutex_);
    }
    // A copy would release the same mutex a second time.
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    // The list is checked again after locking, since VFS_Terminate may have removed it while this
    // thread waited.
    bool ok() const { return ok_ && GLOBAL_VIRTUAL_FILE_LIST; }

private:
    ZLT_OS_Mutex *mutex_;
    bool ok_;
};

// The size the media database holds for an audio file served under /DLNA/<md5>.<ext>.
bool databaseAudioSize(const char *path, int64_t *size)
{
    // Zero-filled and one longer than the name, so the copy below is terminated at any length. A
    // path without the prefix leaves it empty.
    char name[kMd5NameLength + 1] = {0};
    if (strncmp(path, kDlnaPrefix, kDlnaPrefixLength) == 0) {
        const char *file = path + kDlnaPrefixLength;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_VFS, "VFS File Name (%s)\n", file);
        const char *dot = strrchr(file, '.');
        // The name ends at the last dot: 32 digits followed by ".mp3" give n = 32. Without a dot
        // the whole rest is used, cut to 32 characters to fit the buffer.
        size_t n = dot ? static_cast<size_t>(dot - file) : strlen(file);
        if (n > kMd5NameLength)
            n = kMd5NameLength;
        memcpy(name, file, n);
    }
    ZLT_ItemInfo info;
    // Cleared first, so that size reads as 0 if the lookup fills in nothing.
    memset(&info, 0, sizeof info);
    ZLT_getItemInfos(&info, name, 3);
    *size = info.size;
    return true;
}

} // namespace

void VFS_SetWebHooks(const VFS_WebHooks *hooks)
{
    // Only stores the table; callbacks that are already installed are not touched until the next
    // VFS_Init.
    gHooks = hooks ? *hooks : kStackHooks;
}

int VFS_Init(void *externDB)
{
    // Drops an earlier table, so a second VFS_Init starts empty instead of leaking the first.
    VFS_Terminate();
    GLOBAL_VIRTUAL_FILE_LIST = LinearListMap_Create(VFS_FilePathComparater, VFS_ClearFileInfo);
    if (!GLOBAL_VIRTUAL_FILE_LIST)
        return 1;
    GLOBAL_EXTERN_DB = externDB;
    GLOBAL_VIRTUAL_FILE_MUTEX = ZLT_OS_MutexCreate();
    // The callbacks go in last, when list and mutex are in place, so a request that arrives at
    // once finds a table. A null setter is skipped, which lets a hook table be partly filled.
    if (gHooks.setGetInfoCallback)
        gHooks.setGetInfoCallback(VFS_GetInfo);
    if (gHooks.setOpenCallback)
        gHooks.setOpenCallback(VFS_Open);
    if (gHooks.setReadCallback)
        gHooks.setReadCallback(VFS_Read);
    if (gHooks.setSeekCallback)
        gHooks.setSeekCallback(VFS_Seek);
    if (gHooks.setWriteCallback)
        gHooks.setWriteCallback(VFS_Write);
    if (gHooks.setCloseCallback)
        gHooks.setCloseCallback(VFS_Close);
    return 1;
}

// Frees the table and then its mutex. The callbacks stay installed, but with the globals null
// their TableLock is not ok and they report failure; VFS_Close needs no table and still releases
// handles.
void VFS_Terminate(void)
{
    if (!GLOBAL_VIRTUAL_FILE_LIST || !GLOBAL_VIRTUAL_FILE_MUTEX) {
        // A list without a mutex is left when creating the mutex failed in VFS_Init; there is
        // nothing to lock, so it is freed directly.
        if (GLOBAL_VIRTUAL_FILE_LIST && !GLOBAL_VIRTUAL_FILE_MUTEX) {
            GLOBAL_VIRTUAL_FILE_LIST->ops->terminate(GLOBAL_VIRTUAL_FILE_LIST);
            GLOBAL_VIRTUAL_FILE_LIST = nullptr;
        }
        return;
    }
    // The local copy keeps the mutex reachable after the global is cleared. Clearing both globals
    // under the lock comes before the release, and the release before the destruction.
    ZLT_OS_Mutex *mutex = GLOBAL_VIRTUAL_FILE_MUTEX;
    ZLT_OS_MutexLock(mutex);
    GLOBAL_VIRTUAL_FILE_LIST->ops->terminate(GLOBAL_VIRTUAL_FILE_LIST);
    GLOBAL_VIRTUAL_FILE_LIST = nullptr;
    GLOBAL_VIRTUAL_FILE_MUTEX = nullptr;
    ZLT_OS_MutexRelease(mutex);
    ZLT_OS_MutexDestory(mutex);
}

// Copies both strings into a new record and adds it to the list. The checks run in a fixed order
// under the lock, so a path already present is reported as such even if data is null or the kind
// is out of range.
int VFS_RegistFile(const char *virtualPath, const char *data, int32_t size, uint32_t fileKind, uint32_t extensionId)
{
    if (!GLOBAL_VIRTUAL_FILE_LIST || !virtualPath)
        return ZLT_ERR_NULL_PARAM;
    if (!GLOBAL_VIRTUAL_FILE_MUTEX || ZLT_OS_MutexLock(GLOBAL_VIRTUAL_FILE_MUTEX) != 0) {
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "Fail to lock mutex\n");
        return ZLT_ERR_GENERIC;
    }
    int result = ZLT_ERR_NONE;
    // Tested under the lock, so two registrations of one path cannot both pass.
    if (findRecord(virtualPath)) {
        result = ZLT_ERR_ALREADY_EXIST;
    } else if (!data) {
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "File Location should be specified\n");
        result = ZLT_ERR_NULL_PARAM;
    } else if (fileKind < VFS_FILE_MEMORY || fileKind > VFS_FILE_NEVER_OPENED) {
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "File Type valud is not valid\n");
        result = ZLT_ERR_GENERIC;
    } else {
        // Zeroed, so that if one strdup fails the other pointer is valid or null and
        // VFS_ClearFileInfo can free the record as it stands.
        auto *record = static_cast<VirtualFileRecord *>(calloc(1, sizeof(VirtualFileRecord)));
        if (record) {
            record->virtualPath = strdup(virtualPath);
            record->data = strdup(data);
        }
        if (!record || !record->virtualPath || !record->data) {
            VFS_ClearFileInfo(record);
            result = ZLT_ERR_MEMORY;
        } else {
            record->fileKind = fileKind;
            record->extensionId = extensionId;
            record->size = size;
            // A text is never served beyond its own end.
            if (fileKind == VFS_FILE_MEMORY && static_cast<size_t>(size < 0 ? 0 : size) > strlen(record->data))
                record->size = static_cast<int32_t>(strlen(record->data));
            // The key is the record's own copy of the path, not the caller's string, so it lives
            // as long as the record does.
            if (GLOBAL_VIRTUAL_FILE_LIST->ops->add(record->virtualPath, record, GLOBAL_VIRTUAL_FILE_LIST) == 0) {
                Debug_PrintTraceLow(ZLT_MODULE_DMS, "New File Added : %s\n", virtualPath);
            } else {
                Debug_PrintTraceMid(ZLT_MODULE_DMS, "Fail to add file into the list %s\n", virtualPath);
                // The list did not accept the record, so it still belongs to this function.
                VFS_ClearFileInfo(record);
                result = ZLT_ERR_GENERIC;
            }
        }
    }
    ZLT_OS_MutexRelease(GLOBAL_VIRTUAL_FILE_MUTEX);
    return result;
}

// The table is checked before the argument, so without a table even a null path gives
// ZLT_ERR_GENERIC.
int VFS_UnRegistFile(const char *virtualPath)
{
    TableLock lock;
    if (!lock.ok())
        return ZLT_ERR_GENERIC;
    if (!virtualPath)
        return ZLT_ERR_NULL_PARAM;
    if (GLOBAL_VIRTUAL_FILE_LIST->ops->remove(virtualPath, VFS_FilePathComparater, GLOBAL_VIRTUAL_FILE_LIST) != 0)
        return ZLT_ERR_NOT_EXIST;
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_VFS, "File Removed : %s\n", virtualPath);
    return ZLT_ERR_NONE;
}

// "/DLNA/a.jpg?x=1" has its '?' at index 11 and gives "/DLNA/a.jpg" in the shared buffer; a path
// without a query comes back as the same pointer, uncopied. Takes no lock.
const char *VFS_GetFileName(const char *path)
{
    if (!path)
        return nullptr;
    const char *query = strchr(path, '?');
    if (!query)
        return path;
    size_t n = static_cast<size_t>(query - path);
    // Cuts to 1023 characters, leaving room for the terminator.
    if (n > sizeof GLOBAL_FILE_NAME_BUFFER - 1)
        n = sizeof GLOBAL_FILE_NAME_BUFFER - 1;
    memcpy(GLOBAL_FILE_NAME_BUFFER, path, n);
    GLOBAL_FILE_NAME_BUFFER[n] = '\0';
    return GLOBAL_FILE_NAME_BUFFER;
}

// Searches backwards from local path to virtual path: the first record whose data equals localPath
// gives the number in its virtual name. -1 means no table, a null path or no match.
int32_t VFS_GetObjectId(const char *localPath)
{
    TableLock lock;
    if (!lock.ok() || !localPath)
        return -1;
    // The loop ends at the node without a successor, so that last node's element is not examined;
    // it serves as the end marker.
    for (LinearListMapNode *n = GLOBAL_VIRTUAL_FILE_LIST->head.next; n->next; n = n->next) {
        auto *record = static_cast<VirtualFileRecord *>(n->element);
        if (!record || strcmp(record->data, localPath) != 0)
            continue;
        // For "/DLNA/123.jpg" the copy holds "123.jpg", the cut at the dot leaves "123", and 123
        // is translated. At most 9 characters are copied, so the tenth byte stays zero and
        // terminates the text.
        char number[10] = {0};
        if (strlen(record->virtualPath) > kDlnaPrefixLength)
            strncpy(number, record->virtualPath + kDlnaPrefixLength, 9);
        char *dot = strrchr(number, '.');
        if (dot)
            *dot = '\0';
        return Server_TranslateResourceIdToObjectId(ZLT_OS_ATOI(number));
    }
    return -1;
}

// The result points into the record, not to a copy, and this function's own lock ends on return. A
// caller that already holds the table locks the same mutex a second time here, which relies on the
// mutex permitting that.
const char *VFS_GetLocalPath(const char *path)
{
    TableLock lock;
    if (!lock.ok() || !path)
        return nullptr;
    const char *name = VFS_GetFileName(path);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "VFS_GetInfo inputparam[%s] VFS_GetFileName[%s]", path, name);
    VirtualFileRecord *record = findRecord(name);
    return record ? record->data : nullptr;
}

// Leaves the mutex locked after returning, so each success needs one VFS_EndOperation. 2 means
// there is no mutex.
int VFS_StartOperation(void) { return GLOBAL_VIRTUAL_FILE_MUTEX ? ZLT_OS_MutexLock(GLOBAL_VIRTUAL_FILE_MUTEX) : 2; }

int VFS_EndOperation(void) { return GLOBAL_VIRTUAL_FILE_MUTEX ? ZLT_OS_MutexRelease(GLOBAL_VIRTUAL_FILE_MUTEX) : 2; }

int VFS_GetInfo(const char *path, VirtualFileInfo *info)
{
    TableLock lock;
    if (!lock.ok() || !path || !info)
        return -1;
    const char *name = VFS_GetFileName(path);
    VirtualFileRecord *record = findRecord(name);
    if (record) {
        // The web server frees the content type as a DOMString, so it must be a clone and never a
        // pointer to a constant text.
        info->contentType = ixmlCloneDOMString(MimeType_GetMimeText(static_cast<int32_t>(record->extensionId)));
        int64_t length = record->size;
        // For audio with a long enough name the database's size takes precedence over the
        // registered one. "/DLNA/12.mp3" has 12 characters and keeps the record's size; a name of
        // 32 digits makes 42 and is looked up.
        if (record->extensionId >= DLNA_MIME_MP3 && record->extensionId <= DLNA_MIME_AUDIO_LAST &&
            strlen(name) > 27) {
            int64_t dbSize = 0;
            databaseAudioSize(name, &dbSize);
            if (dbSize != record->size) {
                Debug_PrintTraceHigh(ZLT_MODULE_DLNA_VFS,
                                     "VFS GetInfo size (%d) is differnt from file size (%lld) of MediaDB)",
                                     record->size, static_cast<long long>(dbSize));
                length = static_cast<int32_t>(dbSize);
            }
        }
        info->fileLength = length;
    } else {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Request file mode request path : %s", name);
        if (!Util_isFileExist(name))
            return -1;
        info->contentType = ixmlCloneDOMString("application/octet-stream");
        info->fileLength = Util_GetFileSize(name);
    }
    info->lastModified = 0;
    info->isDirectory = 0;
    info->isReadable = 1;
    return 0;
}

// Creates a handle that borrows the record and, for a text, its data, so closing frees neither.
// Exactly one of stream and memoryData is set, which is how VFS_Close recognises a valid handle.
UpnpWebFileHandle VFS_Open(const char *path, int mode)
{
    TableLock lock;
    if (!lock.ok() || !path)
        return nullptr;
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_VFS, "VFS File Open Start");
    VirtualFileRecord *record = findRecord(VFS_GetFileName(path));
    if (!record || mode != 0)
        return nullptr; // nothing is ever opened for writing
    if (record->fileKind == VFS_FILE_DISK) {
        FILE *stream = fopen(record->data, "rb");
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "(ST_Int32)fileHandler->internalFileHandle : %d",
                            static_cast<int32_t>(reinterpret_cast<intptr_t>(stream)));
        if (!stream)
            return nullptr;
        auto *handle = static_cast<VirtualFileHandle *>(calloc(1, sizeof(VirtualFileHandle)));
        if (!handle) {
            // No handle will carry the stream to VFS_Close, so it is closed here.
            fclose(stream);
            return nullptr;
        }
        handle->file = record;
        handle->stream = stream;
        if (strlen(record->data) < 102300)
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "Local File Opened : %s\n", record->data);
        else
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "Local File Opened ");
        return handle;
    }
    if (record->fileKind == VFS_FILE_MEMORY) {
        auto *handle = static_cast<VirtualFileHandle *>(calloc(1, sizeof(VirtualFileHandle)));
        if (!handle)
            return nullptr;
        handle->file = record;
        handle->memoryData = record->data;
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "Memory Based File Opend\n");
        return handle;
    }
    // Reached by VFS_FILE_NEVER_OPENED: such a record answers VFS_GetInfo but yields no handle.
    return nullptr;
}

// Returns the number of bytes delivered, 0 at the end and -1 for an unusable handle. A disk file
// keeps its position in the stream, a text in handle->position.
int VFS_Read(UpnpWebFileHandle fileHandle, char *buffer, size_t length)
{
    TableLock lock;
    auto *handle = static_cast<VirtualFileHandle *>(fileHandle);
    if (!lock.ok() || !handle || !handle->file || !buffer)
        return -1;
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_VFS, "DLNA File Read Try(Size : %d, %d)\n", static_cast<int>(length),
                         handle->file->size);
    int count = 0;
    if (handle->file->fileKind == VFS_FILE_DISK) {
        if (!handle->stream)
            return -1;
        count = static_cast<int>(fread(buffer, 1, length, handle->stream));
    } else if (handle->file->fileKind == VFS_FILE_MEMORY) {
        if (!handle->memoryData)
            return -1;
        // With size 10 and position 8, a request for 4 bytes copies 2 and moves the position to
        // 10; the next call returns 0. Registration limits size to the text's length, so the copy
        // stays inside it.
        const int64_t remaining = handle->file->size - handle->position;
        if (remaining <= 0)
            return 0;
        const int64_t n = static_cast<int64_t>(length) < remaining ? static_cast<int64_t>(length) : remaining;
        memcpy(buffer, handle->memoryData + handle->position, static_cast<size_t>(n));
        handle->position += n;
        count = static_cast<int>(n);
    } else {
        return -1;
    }
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "Actural %d read\n", count);
    return count;
}

int VFS_Write(UpnpWebFileHandle, char *, size_t) { return -1; }

// origin is 0 from the start, 1 from the current position, 2 from the end.
int VFS_Seek(UpnpWebFileHandle fileHandle, int64_t offset, int origin)
{
    TableLock lock;
    auto *handle = static_cast<VirtualFileHandle *>(fileHandle);
    if (!lock.ok() || !handle || !handle->file)
        return -1;
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "DLNA File Seek Try(Size(ST_Int64) : %lld)\n",
                        static_cast<long long>(offset));
    if (handle->file->fileKind == VFS_FILE_DISK) {
        if (!handle->stream || origin < 0 || origin > 2)
            return -1;
        const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        fseeko(handle->stream, static_cast<off_t>(offset), whence);
        return 0;
    }
    if (handle->file->fileKind != VFS_FILE_MEMORY || !handle->memoryData)
        return -1;
    const int64_t size = handle->file->size;
    // The target is clamped to 0..size, not refused. With size 10 and position 4, offset -6 from
    // origin 1 gives -2 and becomes 0; offset 5 from origin 2 gives 15 and becomes 10, where
    // VFS_Read returns 0.
    int64_t position = offset + (origin == 1 ? handle->position : origin == 2 ? size : 0);
    if (position < 0)
        position = 0;
    if (position > size)
        position = size;
    handle->position = position;
    return 0;
}

int VFS_Close(UpnpWebFileHandle fileHandle)
{
    auto *handle = static_cast<VirtualFileHandle *>(fileHandle);
    if (!handle)
        return -1;
    // Runs without the table's lock: touches only the handle (the record may be gone).
    if (handle->stream) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_VFS, "DLNA close handler (%d)\n",
                            static_cast<int32_t>(reinterpret_cast<intptr_t>(handle->stream)));
        fclose(handle->stream);
    } else if (!handle->memoryData) {
        // VFS_Open makes no handle without a stream or a text, so this one is refused and not
        // freed.
        return -1;
    }
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_VFS, "DLNA File Close");
    free(handle);
    return 0;
}
