#pragma once
// What the virtual file system needs of the stack's web server: the file-information record
// its get-information callback fills and the six callback setters it installs itself with.
//
// The stack's web-server configuration owns both; the engine hands its setters over as a table
// (VFS_SetWebHooks) before VFS_Init, so tests can put recording setters in their place.

#include "upnp/api/UpnpWebConfig.h"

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

// Stores a copy of the table (null restores the stack's setters); VFS_Init installs the
// callbacks through it.
void VFS_SetWebHooks(const VFS_WebHooks *hooks);
