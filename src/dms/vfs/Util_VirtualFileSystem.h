#pragma once
// The table of files served under the virtual directory "/DLNA": texts held in memory
// (service descriptions) and files on disk (icons, media), and the six web-server callbacks
// that serve them.

#include "dms/vfs/VfsWebHooks.h"

#include <cstdint>
#include <cstdio>

enum {
    VFS_FILE_MEMORY = 1,
    VFS_FILE_DISK = 2,
    VFS_FILE_NEVER_OPENED = 3,
};

typedef struct {
    uint32_t fileKind;
    uint32_t extensionId; // its MIME text is the content type
    char *virtualPath;    // the table key
    char *data;           // the text (memory) or the local path (disk)
    int32_t size;
} VirtualFileRecord;

typedef struct {
    VirtualFileRecord *file;
    const char *memoryData;
    FILE *stream;
    int64_t position;
} VirtualFileHandle;

// Creates the table (terminating an existing one) and installs the callbacks. Returns 1.
int VFS_Init(void *externDB);
void VFS_Terminate(void);
// 0; 6 no table, path or data; 60 path already registered; 5 memory; 1 mutex, kind or insertion.
int VFS_RegistFile(const char *virtualPath, const char *data, int32_t size, uint32_t fileKind, uint32_t extensionId);
// 0; 1 no table; 6 no path; 61 not registered.
int VFS_UnRegistFile(const char *virtualPath);
// The path without its query part, in a shared buffer: hold the table (VFS_StartOperation)
// while using it.
const char *VFS_GetFileName(const char *path);
int32_t VFS_GetObjectId(const char *localPath);
// The local path of the record of path (without its query part), or null; hold the table
// while using it.
const char *VFS_GetLocalPath(const char *path);
int VFS_StartOperation(void);
int VFS_EndOperation(void);

int VFS_GetInfo(const char *path, VirtualFileInfo *info);
UpnpWebFileHandle VFS_Open(const char *path, int mode);
int VFS_Read(UpnpWebFileHandle handle, char *buffer, size_t length);
int VFS_Write(UpnpWebFileHandle handle, char *buffer, size_t length);
int VFS_Seek(UpnpWebFileHandle handle, int64_t offset, int origin);
int VFS_Close(UpnpWebFileHandle handle);
