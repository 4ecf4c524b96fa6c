#pragma once
// What the virtual file system needs of the stack's web server: the file-information record
// its get-information callback fills and the six callback setters it installs itself with.
//
// The web-server configuration module of the stack owns both. Until it is linked in here, the
// engine hands its setters over as a table (VFS_SetWebHooks) before VFS_Init; once it is, the
// table can be filled with UpnpVirtualDir_set_*Callback directly and this record replaced by
// the stack's own declaration.

#include <cstddef>
#include <cstdint>
#include <ctime>

#ifndef QM_UPNP_VIRTUAL_FILE_INFO_DECLARED
#define QM_UPNP_VIRTUAL_FILE_INFO_DECLARED
typedef struct {
    int64_t fileLength; // -3: not given
    time_t lastModified;
    int isDirectory;
    int isReadable;
    char *contentType;     // ixmlCloneDOMString copy, freed by the web server
    char *contentFeatures; // or null
} VirtualFileInfo;
#endif

typedef void *UpnpWebFileHandle;

typedef int (*VDCallback_GetInfo)(const char *path, VirtualFileInfo *info);
typedef UpnpWebFileHandle (*VDCallback_Open)(const char *path, int mode);
typedef int (*VDCallback_Read)(UpnpWebFileHandle handle, char *buffer, size_t length);
typedef int (*VDCallback_Write)(UpnpWebFileHandle handle, char *buffer, size_t length);
typedef int (*VDCallback_Seek)(UpnpWebFileHandle handle, int64_t offset, int origin);
typedef int (*VDCallback_Close)(UpnpWebFileHandle handle);

// The stack's setters UpnpVirtualDir_set_GetInfoCallback ... UpnpVirtualDir_set_CloseCallback
// (each 0, or -101 for a null function).
typedef struct {
    int (*setGetInfoCallback)(VDCallback_GetInfo callback);
    int (*setOpenCallback)(VDCallback_Open callback);
    int (*setReadCallback)(VDCallback_Read callback);
    int (*setSeekCallback)(VDCallback_Seek callback);
    int (*setWriteCallback)(VDCallback_Write callback);
    int (*setCloseCallback)(VDCallback_Close callback);
} VFS_WebHooks;

// Stores a copy of the table (null clears it); VFS_Init installs the callbacks through it.
void VFS_SetWebHooks(const VFS_WebHooks *hooks);
