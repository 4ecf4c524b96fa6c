/*
 * Holds the web server's settings and the supervision of uploads. Virtual directories and custom
 * headers change under gConfigMutex, while request threads look up paths or copy the header block
 * under the same lock. The headers are kept twice: as a list, for spotting duplicates and for
 * removal, and as one joined block that is handed out whole. Upload supervision stands apart: a
 * 35-second timer and the progress reports both reach the application through the callback of the
 * device in gAutoDetroyHandle. Directory and header changes are refused until the stack has
 * started.
 */
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/genlib/MiniServer.h"
#include "upnp/webserver/WebServer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

int bWebServerState = 0;
membuffer gDocumentRootDir;
virtualDirList *pVirtualDirList = nullptr;
struct VirtualDirCallbacks virtualDirCallback = {};
userHTTPHeaderList *pUserHTTPHeaderList = nullptr;
membuffer gUserHTTPHeaders;
size_t g_maxContentLength = DEFAULT_SOAP_CONTENT_LENGTH;
// Atomic, like the sync state below, so that it can be switched without taking gConfigMutex.
std::atomic<int> gDenyAccessVFS{0};
std::atomic<int> bDBSyncState{0};
// -1 until UpnpUploadAutoDestroy accepts a device; cancelling the timer keeps the handle so that a
// restart can use it.
int gAutoDetroyHandle = -1;
int gAutoDestroyEnabled = 0;
int gAutoDestroyTimerID = -1;
// Static storage because progress callbacks receive its address.
uint64_t gUploadReceveSize = 0;

namespace {

// Guards the virtual-directory list and the custom header list and block: request threads
// read them while the engine changes them.
std::recursive_mutex gConfigMutex;

bool sdkIsStarted()
{
    return UpnpSdkInit == 1;
}

// "/" in front when missing; false when the result does not fit an entry.
bool normaliseDirName(const char *in, char out[VIRTUAL_DIR_NAME_SIZE])
{
    const size_t len = strlen(in);
    const bool slash = in[0] == '/';
    // One byte is reserved for the terminator and one more for a slash that has to be added:
    // "media" becomes "/media" and needs 7 bytes.
    if (len + (slash ? 0 : 1) > VIRTUAL_DIR_NAME_SIZE - 1)
        return false;
    out[0] = '/';
    // Copies len + 1 bytes to bring the terminator along. A name that already has its slash is
    // copied from position 0, over the identical character.
    memcpy(out + (slash ? 0 : 1), in, len + 1);
    return true;
}

virtualDirList *findDir(const char *name)
{
    for (virtualDirList *d = pVirtualDirList; d; d = d->next) {
        if (strcmp(d->dirName, name) == 0)
            return d;
    }
    return nullptr;
}

// Adding a known name again is not an error: it updates the real path when one is being managed
// and otherwise changes nothing. The name is normalised first, so "media" and "/media" are the
// same entry.
int addDir(const char *dirName, bool withRealPath, const char *realPath)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    if (!dirName || !*dirName)
        return UPNP_E_INVALID_PARAM;
    char name[VIRTUAL_DIR_NAME_SIZE];
    if (!normaliseDirName(dirName, name))
        return UPNP_E_INVALID_PARAM;
    std::lock_guard lock(gConfigMutex);
    if (virtualDirList *existing = findDir(name)) {
        if (withRealPath) {
            // The new path is duplicated before the old one is freed, so running out of memory
            // leaves the entry as it was. A null realPath clears the mapping, and the directory
            // then counts for UpnpIsInVirtualDir instead.
            char *copy = realPath ? strdup(realPath) : nullptr;
            if (realPath && !copy)
                return UPNP_E_OUTOF_MEMORY;
            free(existing->realPath);
            existing->realPath = copy;
        }
        return 0;
    }
    auto *entry = static_cast<virtualDirList *>(calloc(1, sizeof(virtualDirList)));
    if (!entry)
        return UPNP_E_OUTOF_MEMORY;
    memcpy(entry->dirName, name, sizeof(name));
    if (withRealPath && realPath) {
        entry->realPath = strdup(realPath);
        if (!entry->realPath) {
            free(entry);
            return UPNP_E_OUTOF_MEMORY;
        }
    }
    // New entries go to the end, and lookups take the first match: with "/a" added before "/a/b",
    // both with real paths, "/a/b/c" resolves to the path of "/a".
    virtualDirList **tail = &pVirtualDirList;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 0;
}

// Expects gConfigMutex. The successor is read before the node is freed, and the head ends as null,
// so a second call does nothing.
void freeDirs()
{
    while (pVirtualDirList) {
        virtualDirList *next = pVirtualDirList->next;
        free(pVirtualDirList->realPath);
        free(pVirtualDirList);
        pVirtualDirList = next;
    }
}

void freeHeaders()
{
    while (pUserHTTPHeaderList) {
        userHTTPHeaderList *next = pUserHTTPHeaderList->next;
        free(pUserHTTPHeaderList);
        pUserHTTPHeaderList = next;
    }
}

// Expects gConfigMutex. Builds the block afresh from the list, with a line break only between
// entries: "A: 1" and "B: 2" give "A: 1\r\nB: 2" with nothing after the last. A failed append
// leaves the block incomplete and is reported.
int rebuildHeaderBlock()
{
    membuffer_destroy(&gUserHTTPHeaders);
    for (userHTTPHeaderList *h = pUserHTTPHeaderList; h; h = h->next) {
        if (gUserHTTPHeaders.length && membuffer_append(&gUserHTTPHeaders, "\r\n", 2) != 0)
            return UPNP_E_OUTOF_MEMORY;
        if (membuffer_append_str(&gUserHTTPHeaders, h->header) != 0)
            return UPNP_E_OUTOF_MEMORY;
    }
    return 0;
}

// Null is refused and the slot keeps its earlier function, so these setters cannot clear a
// callback; enabling a stopped web server does that.
template <typename F>
int setCallback(F *slot, F fn)
{
    if (!fn)
        return UPNP_E_INVALID_PARAM;
    *slot = fn;
    return 0;
}

// Timer job that tells the application an upload was abandoned. Callback and cookie are copied
// under the handle lock and called after its release, so the application can call back into
// functions that take that lock. If the handle is no longer a device, nothing is reported.
void *autoDestroyJob(void *arg)
{
    int handle = -1;
    UpnpEventCallback callback = nullptr;
    void *cookie = nullptr;
    HandleLock();
    HandleInfo *info = nullptr;
    if (GetHandleInfo(gAutoDetroyHandle, &info) == HND_DEVICE) {
        handle = gAutoDetroyHandle;
        callback = info->Callback;
        cookie = info->Cookie;
    }
    HandleUnlock();
    if (callback && handle != -1)
        callback(UPNP_UPLOAD_ABANDONED, &gAutoDetroyHandle, cookie);
    return nullptr;
}

} // namespace

// Compares whole path segments: "/media" matches "/media", "/media/x" and "/media?x" but not
// "/mediafile". A name that ends in a slash already marks the boundary, so any continuation
// matches, though "/media/" does not match "/media".
bool UpnpVirtualDirMatches(const char *dirName, const char *path)
{
    const size_t n = strlen(dirName);
    if (strncmp(path, dirName, n) != 0)
        return false;
    if (n > 0 && dirName[n - 1] == '/')
        return true;
    const char next = path[n];
    return next == '\0' || next == '/' || next == '?';
}

void UpnpWebConfig_InitBuffers(void)
{
    std::lock_guard lock(gConfigMutex);
    membuffer_init(&gDocumentRootDir);
    membuffer_init(&gUserHTTPHeaders);
}

void UpnpWebConfig_ReleaseAll(void)
{
    std::lock_guard lock(gConfigMutex);
    freeDirs();
    freeHeaders();
    membuffer_destroy(&gUserHTTPHeaders);
}

int UpnpEnableWebserver(int enable)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    if (enable == 1) {
        // Only a server that is not running loses its directories and callbacks; enabling a
        // running one keeps them. Directories therefore have to be added after the server is
        // enabled.
        if (!bWebServerState) {
            std::lock_guard lock(gConfigMutex);
            // A fresh web server starts without directories or callbacks.
            freeDirs();
            virtualDirCallback = {};
        }
        const int rc = web_server_init();
        if (rc != 0)
            return rc;
        // The GET callback is installed only after a successful init, so a failed start routes no
        // requests to the web server.
        SetHTTPGetCallback(web_server_callback);
        return 0;
    }
    if (enable == 0) {
        web_server_destroy();
        SetHTTPGetCallback(nullptr);
        return 0;
    }
    return UPNP_E_INVALID_PARAM;
}

int UpnpIsWebserverEnabled(void)
{
    return sdkIsStarted() && bWebServerState == 1 ? 1 : 0;
}

int UpnpSetWebServerRootDir(const char *rootDir)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    if (!rootDir || !*rootDir)
        return UPNP_E_INVALID_PARAM;
    std::lock_guard lock(gConfigMutex);
    membuffer_destroy(&gDocumentRootDir);
    return web_server_set_root_dir(rootDir);
}

int UpnpAddVirtualDir(const char *dirName)
{
    return addDir(dirName, false, nullptr);
}

int UpnpAddVirtualDirWithFileBrowse(const char *dirName, const char *realPath)
{
    return addDir(dirName, true, realPath);
}

// The result points into the list entry and lasts only until that directory is removed or given
// another path. UpnpCopyVirtualDirRealPath returns a copy without that limit.
const char *UpnpGetVirtualDirRealPath(const char *path)
{
    if (!path)
        return nullptr;
    std::lock_guard lock(gConfigMutex);
    for (virtualDirList *d = pVirtualDirList; d; d = d->next) {
        if (d->realPath && UpnpVirtualDirMatches(d->dirName, path))
            return d->realPath;
    }
    return nullptr;
}

char *UpnpCopyVirtualDirRealPath(const char *path)
{
    // Held across lookup and strdup so that the entry cannot be freed in between. The lookup locks
    // again, which works because the mutex is recursive.
    std::lock_guard lock(gConfigMutex);
    const char *realPath = UpnpGetVirtualDirRealPath(path);
    return realPath ? strdup(realPath) : nullptr;
}

bool UpnpIsInVirtualDir(const char *path)
{
    if (!path)
        return false;
    std::lock_guard lock(gConfigMutex);
    for (virtualDirList *d = pVirtualDirList; d; d = d->next) {
        // Directories with a real path are left out here; they belong to
        // UpnpGetVirtualDirRealPath.
        if (!d->realPath && UpnpVirtualDirMatches(d->dirName, path))
            return true;
    }
    return false;
}

int UpnpRemoveVirtualDir(const char *dirName)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    std::lock_guard lock(gConfigMutex);
    if (!dirName || !pVirtualDirList)
        return UPNP_E_INVALID_PARAM;
    // Walking the links rather than the nodes lets the first entry be unlinked like any other.
    // Names are compared in stored form, with the leading slash.
    for (virtualDirList **link = &pVirtualDirList; *link; link = &(*link)->next) {
        if (strcmp((*link)->dirName, dirName) == 0) {
            virtualDirList *gone = *link;
            *link = gone->next;
            free(gone->realPath);
            free(gone);
            return 0;
        }
    }
    return UPNP_E_INVALID_PARAM;
}

void UpnpRemoveAllVirtualDirs(void)
{
    if (!sdkIsStarted())
        return;
    std::lock_guard lock(gConfigMutex);
    freeDirs();
}

int UpnpVirtualDir_set_GetInfoCallback(VDCallback_GetInfo callback)
{
    return setCallback(&virtualDirCallback.get_info, callback);
}

int UpnpVirtualDir_set_OpenCallback(VDCallback_Open callback)
{
    return setCallback(&virtualDirCallback.open, callback);
}

int UpnpVirtualDir_set_ReadCallback(VDCallback_Read callback)
{
    return setCallback(&virtualDirCallback.read, callback);
}

int UpnpVirtualDir_set_WriteCallback(VDCallback_Write callback)
{
    return setCallback(&virtualDirCallback.write, callback);
}

int UpnpVirtualDir_set_SeekCallback(VDCallback_Seek callback)
{
    return setCallback(&virtualDirCallback.seek, callback);
}

int UpnpVirtualDir_set_CloseCallback(VDCallback_Close callback)
{
    return setCallback(&virtualDirCallback.close, callback);
}

int UpnpAddCustomHTTPHeader(const char *headerLine)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    if (!headerLine || !*headerLine || strlen(headerLine) > USER_HTTP_HEADER_SIZE - 1)
        return UPNP_E_INVALID_PARAM;
    std::lock_guard lock(gConfigMutex);
    userHTTPHeaderList **tail = &pUserHTTPHeaderList;
    // An identical line is accepted without being added twice. Otherwise the loop ends with tail
    // on the last null link, where the new entry is hooked in.
    for (; *tail; tail = &(*tail)->next) {
        if (strcmp((*tail)->header, headerLine) == 0)
            return 0;
    }
    auto *entry = static_cast<userHTTPHeaderList *>(calloc(1, sizeof(userHTTPHeaderList)));
    if (!entry)
        return UPNP_E_OUTOF_MEMORY;
    strcpy(entry->header, headerLine);
    // The block is extended before the entry joins the list. If an append fails, perhaps after the
    // separator went in, rebuilding from the unchanged list restores the earlier content.
    if ((gUserHTTPHeaders.length && membuffer_append(&gUserHTTPHeaders, "\r\n", 2) != 0) ||
        membuffer_append_str(&gUserHTTPHeaders, headerLine) != 0) {
        free(entry);
        rebuildHeaderBlock();
        return UPNP_E_OUTOF_MEMORY;
    }
    *tail = entry;
    return 0;
}

int UpnpRemoveCustomHTTPHeader(const char *headerLine)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    std::lock_guard lock(gConfigMutex);
    if (!headerLine || !pUserHTTPHeaderList)
        return UPNP_E_INVALID_PARAM;
    for (userHTTPHeaderList **link = &pUserHTTPHeaderList; *link; link = &(*link)->next) {
        if (strcmp((*link)->header, headerLine) == 0) {
            userHTTPHeaderList *gone = *link;
            *link = gone->next;
            free(gone);
            return rebuildHeaderBlock();
        }
    }
    return UPNP_E_INVALID_PARAM;
}

void UpnpRemoveAllCustomHTTPHeaders(void)
{
    if (!sdkIsStarted())
        return;
    std::lock_guard lock(gConfigMutex);
    freeHeaders();
}

char *UpnpCustomHTTPHeadersCopy(void)
{
    std::lock_guard lock(gConfigMutex);
    if (!gUserHTTPHeaders.buf || gUserHTTPHeaders.length == 0)
        return nullptr;
    return str_alloc(gUserHTTPHeaders.buf, gUserHTTPHeaders.length);
}

size_t UpnpCustomHTTPHeadersWrite(char *out, size_t room)
{
    std::lock_guard lock(gConfigMutex);
    if (!gUserHTTPHeaders.buf || gUserHTTPHeaders.length == 0)
        return 0;
    // as far as a copy's text goes
    const size_t length = strnlen(gUserHTTPHeaders.buf, gUserHTTPHeaders.length);
    // The length is returned even when it exceeds room, in which case nothing is written: 40 bytes
    // of headers with room for 32 give 40 and an untouched buffer. No terminator is added.
    if (length <= room)
        memcpy(out, gUserHTTPHeaders.buf, length);
    return length;
}

int UpnpSetMaxContentLength(size_t contentLength)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    g_maxContentLength = contentLength;
    return 0;
}

// The handle only proves that the caller has a device; the limit itself is process-wide, shared
// with UpnpSetMaxContentLength, and the last call wins. Values above DEFAULT_SOAP_CONTENT_LENGTH
// are refused.
int UpnpSetContentLength(int Hnd, size_t contentLength)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    HandleLock();
    HandleInfo *info = nullptr;
    const bool device = GetHandleInfo(Hnd, &info) == HND_DEVICE;
    HandleUnlock();
    if (!device)
        return UPNP_E_INVALID_HANDLE;
    if (contentLength > DEFAULT_SOAP_CONTENT_LENGTH)
        return UPNP_E_OUTOF_BOUNDS;
    g_maxContentLength = contentLength;
    return 0;
}

int UpnpDenyAccessVFS(void)
{
    // This call and its counterpart return the new flag value, 1 or 0, not a status code.
    gDenyAccessVFS = 1;
    return 1;
}

int UpnpAllowAccessVFS(void)
{
    gDenyAccessVFS = 0;
    return 0;
}

void SetSyncState(int state)
{
    bDBSyncState = state;
}

int GetSyncState(void)
{
    return bDBSyncState;
}

int Upnp_SetExportCallback(UpnpExportCallback callback)
{
    SetExportCallback(callback);
    return 0;
}

int UpnpSetWebServerFileNameQueue(const char *fileName, const char *key, const char *folder,
                                  const struct sockaddr_storage *owner, int64_t announcedSize)
{
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    // Filled by position: the entry takes the folder before the key, the reverse of the
    // parameters.
    const WebUploadEntry entry = {fileName, folder, key, owner, announcedSize};
    return web_server_queue_upload(&entry);
}

int UpnpUploadAutoDestroy(int Hnd)
{
    // An armed timer is not extended by a second call; UpnpCancelUploadAutoDestroy has to come
    // first.
    if (gAutoDestroyEnabled)
        return -1;
    if (!sdkIsStarted())
        return UPNP_E_FINISH;
    HandleLock();
    HandleInfo *info = nullptr;
    const bool device = GetHandleInfo(Hnd, &info) == HND_DEVICE;
    HandleUnlock();
    if (!device)
        return UPNP_E_INVALID_HANDLE;
    // Stored before scheduling, because the job takes no argument and reads the handle from here.
    gAutoDetroyHandle = Hnd;
    ThreadPoolJob job;
    TPJobInit(&job, autoDestroyJob, nullptr);
    TPJobSetPriority(&job, LOW_PRIORITY);
    int id = -1;
    const int rc = TimerThreadSchedule(&gTimerThread, 35, REL_SEC, &job, SHORT_TERM, &id);
    if (rc != 0)
        return rc;
    gAutoDestroyTimerID = id;
    gAutoDestroyEnabled = 1;
    return 0;
}

void UpnpCancelUploadAutoDestroy(void)
{
    if (!gAutoDestroyEnabled)
        return;
    // The job carries no argument, so there is nothing to take back and free.
    TimerThreadRemove(&gTimerThread, gAutoDestroyTimerID, nullptr);
    gAutoDestroyEnabled = 0;
}

int UpnpUploadAutoDestroyRestartWithNoHandle(void)
{
    if (gAutoDetroyHandle == 0)
        return -1;
    return UpnpUploadAutoDestroy(gAutoDetroyHandle);
}

int UpnpUploadCurrentSizeUpdate(uint64_t received, uint64_t total)
{
    if (gAutoDetroyHandle == -1)
        return -1;
    HandleLock();
    HandleInfo *info = nullptr;
    UpnpEventCallback callback = nullptr;
    void *cookie = nullptr;
    if (GetHandleInfo(gAutoDetroyHandle, &info) == HND_DEVICE) {
        callback = info->Callback;
        cookie = info->Cookie;
    }
    HandleUnlock();
    if (!callback)
        return UPNP_E_INVALID_HANDLE;
    gUploadReceveSize = received;
    // Completion needs a nonzero count equal to the total: 500 of 1000 reports progress, 1000 of
    // 1000 reports done, and 0 of 0 still counts as progress. In the done case the callback gets
    // the address of a local, valid only during the call.
    if (received != 0 && received == total) {
        uint64_t size = total;
        callback(UPNP_UPLOAD_DONE, &size, cookie);
    } else {
        callback(UPNP_UPLOAD_PROGRESS, &gUploadReceveSize, cookie);
    }
    return 0;
}
