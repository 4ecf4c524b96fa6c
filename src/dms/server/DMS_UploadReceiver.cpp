/*
 * Keeps the target of a pending upload: a directory and a file name, stored separately and then
 * joined into the full path. The receiver owns copies of its texts, and the setters and the
 * joining step change them under its mutex. Directory and name must both be set before they are
 * joined, and the join must be repeated after either changes, since the setters leave the old full
 * name in place. A second, independent pair holds a container path and its id.
 */
#include "dms/server/DMS_UploadReceiver.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"

#include <cstdlib>
#include <cstring>

namespace {

// Replaces an owned text by a copy of text (null clears it). 0, or 5 when memory runs out.
int replaceText(char **field, const char *text, size_t length)
{
    // The new copy is made before the old text is freed, so running out of memory keeps the old
    // value and text may even point into the field being replaced. The separate length lets a
    // caller store just the front part of a text.
    char *copy = nullptr;
    if (text) {
        copy = static_cast<char *>(malloc(length + 1));
        if (!copy)
            return ZLT_ERR_MEMORY;
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    free(*field);
    *field = copy;
    return ZLT_ERR_NONE;
}

// Holds the mutex for the enclosing scope, so early returns release it too. Copying is disabled
// because a second destructor would release the mutex once more than it was locked.
class ReceiverLock {
public:
    explicit ReceiverLock(UploadReceiver *receiver) : mutex_(receiver->mutex) { ZLT_OS_MutexLock(mutex_); }
    ~ReceiverLock() { ZLT_OS_MutexRelease(mutex_); }
    ReceiverLock(const ReceiverLock &) = delete;
    ReceiverLock &operator=(const ReceiverLock &) = delete;

private:
    ZLT_OS_Mutex *mutex_;
};

} // namespace

UploadReceiver *UploadReceiver_CreateUploadReceiver(struct Server *server)
{
    auto *receiver = static_cast<UploadReceiver *>(calloc(1, sizeof(UploadReceiver)));
    if (!receiver)
        return nullptr;
    receiver->fileInfo = static_cast<UploadFileInfo *>(calloc(1, sizeof(UploadFileInfo)));
    // The mutex is made only if fileInfo was, so the one check below covers both failures; free
    // accepts the null fileInfo.
    receiver->mutex = receiver->fileInfo ? ZLT_OS_MutexCreate() : nullptr;
    if (!receiver->mutex) {
        free(receiver->fileInfo);
        free(receiver);
        return nullptr;
    }
    // The server is only referenced; UploadReceiver_Terminate does not free it.
    receiver->server = server;
    return receiver;
}

// Takes no lock, because it destroys the mutex itself; no other thread may still be using the
// receiver.
int UploadReceiver_Terminate(UploadReceiver *receiver)
{
    if (!receiver)
        return ZLT_ERR_NULL_PARAM;
    free(receiver->anyContainerPath);
    if (UploadFileInfo *info = receiver->fileInfo) {
        free(info->uploadDirectory);
        free(info->fileName);
        free(info->fullName);
        free(info);
    }
    ZLT_OS_MutexDestory(receiver->mutex);
    free(receiver);
    return ZLT_ERR_NONE;
}

int UploadReceiver_SetUploadFilePath(const char *path, UploadReceiver *receiver)
{
    if (!path || !receiver)
        return ZLT_ERR_NULL_PARAM;
    size_t length = strlen(path);
    // Trailing slashes are dropped: "/upload//" is stored as "/upload", and "/" as an empty text,
    // which the join later turns back into "/name".
    while (length > 0 && path[length - 1] == '/')
        --length;
    ReceiverLock lock(receiver);
    return replaceText(&receiver->fileInfo->uploadDirectory, path, length);
}

int UploadReceiver_SetUploadFileName(const char *name, UploadReceiver *receiver)
{
    if (!name || !receiver)
        return ZLT_ERR_NULL_PARAM;
    ReceiverLock lock(receiver);
    return replaceText(&receiver->fileInfo->fileName, name, strlen(name));
}

int UploadReceiver_MakeUploadFileFullName(UploadReceiver *receiver)
{
    if (!receiver)
        return ZLT_ERR_NULL_PARAM;
    ReceiverLock lock(receiver);
    UploadFileInfo *info = receiver->fileInfo;
    if (!info->uploadDirectory || !info->fileName)
        return ZLT_ERR_NULL_PARAM;
    const size_t dirLength = strlen(info->uploadDirectory);
    const bool slash = dirLength > 0 && info->uploadDirectory[dirLength - 1] == '/';
    // For "/upload" and "a.mp3" this is 7 + 1 + 5 = 13, and one more byte is allocated for the end
    // mark.
    const size_t length = dirLength + (slash ? 0 : 1) + strlen(info->fileName);
    auto *full = static_cast<char *>(malloc(length + 1));
    if (!full)
        return ZLT_ERR_MEMORY;
    strcpy(full, info->uploadDirectory);
    if (!slash)
        strcat(full, "/");
    strcat(full, info->fileName);
    // Freed only after the new text is complete, so a failed allocation leaves the previous full
    // name usable.
    free(info->fullName);
    info->fullName = full;
    return ZLT_ERR_NONE;
}

int UploadReceiver_SetAnyContainerPath(const char *path, int32_t id, UploadReceiver *receiver)
{
    if (!receiver)
        return ZLT_ERR_NULL_PARAM;
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "_path %s", path ? path : "");
    ReceiverLock lock(receiver);
    const int rc = replaceText(&receiver->anyContainerPath, path, path ? strlen(path) : 0);
    if (rc != 0)
        return rc;
    // Set only after the path was stored, so path and id stay a matching pair on failure. A null
    // path clears both.
    receiver->anyContainerId = path ? id : 0;
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "uploadReceiver->anyContainerPath %s",
                        receiver->anyContainerPath ? receiver->anyContainerPath : "");
    return ZLT_ERR_NONE;
}
