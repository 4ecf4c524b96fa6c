#pragma once
// Configuration of the stack's web server: the switch and document root, virtual directories
// with their file callbacks, the custom header block added to responses, the request body limit,
// access flags, the export callback and the upload watchdog.

#include "upnp/net/Membuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/socket.h>

// What the get-information callback (or the web server for disk files) tells of a file.
typedef struct {
    int64_t fileLength; // -3: length not given, sent chunked
    time_t lastModified;
    int isDirectory;
    int isReadable;
    char *contentType;   // allocated with ixmlCloneDOMString; freed by the web server
    char *featuresValue; // a contentFeatures value, or null
} VirtualFileInfo;

#define UPNP_FILE_LENGTH_UNKNOWN (-3)

typedef void *UpnpWebFileHandle;
typedef int (*VDCallback_GetInfo)(const char *filename, VirtualFileInfo *info);
typedef UpnpWebFileHandle (*VDCallback_Open)(const char *filename, int mode); // 0 read, 1 write
typedef int (*VDCallback_Read)(UpnpWebFileHandle fh, char *buf, size_t len);
typedef int (*VDCallback_Write)(UpnpWebFileHandle fh, char *buf, size_t len);
typedef int (*VDCallback_Seek)(UpnpWebFileHandle fh, int64_t offset, int origin); // 0 start, 1 current, 2 end
typedef int (*VDCallback_Close)(UpnpWebFileHandle fh);

struct VirtualDirCallbacks {
    VDCallback_GetInfo get_info;
    VDCallback_Open open;
    VDCallback_Read read;
    VDCallback_Write write;
    VDCallback_Seek seek;
    VDCallback_Close close;
};

#define VIRTUAL_DIR_NAME_SIZE 256
typedef struct virtual_Dir_List {
    struct virtual_Dir_List *next;
    char dirName[VIRTUAL_DIR_NAME_SIZE]; // always starts with "/"
    char *realPath;                      // allocated, or null
} virtualDirList;

#define USER_HTTP_HEADER_SIZE 256
typedef struct user_HTTP_Header_List {
    struct user_HTTP_Header_List *next;
    char header[USER_HTTP_HEADER_SIZE];
} userHTTPHeaderList;

typedef int (*UpnpExportCallback)(int code, void *data);

#define DEFAULT_SOAP_CONTENT_LENGTH 300000

extern int bWebServerState;
extern membuffer gDocumentRootDir;
extern virtualDirList *pVirtualDirList;
extern struct VirtualDirCallbacks virtualDirCallback;
extern userHTTPHeaderList *pUserHTTPHeaderList;
extern membuffer gUserHTTPHeaders;
extern size_t g_maxContentLength;
// Set by the host, read by the request threads.
extern std::atomic<int> gDenyAccessVFS;
// Set by the host's thread while it rebuilds the database, read by the request threads.
extern std::atomic<int> bDBSyncState;
extern int gAutoDetroyHandle;
extern int gAutoDestroyEnabled;
extern int gAutoDestroyTimerID;
extern uint64_t gUploadReceveSize;

int UpnpEnableWebserver(int enable);
int UpnpIsWebserverEnabled(void);
int UpnpSetWebServerRootDir(const char *rootDir);

int UpnpAddVirtualDir(const char *dirName);
int UpnpAddVirtualDirWithFileBrowse(const char *dirName, const char *realPath);
// The real path of the first file-browse directory that covers the request path, or null.
// The text stays valid until that entry is changed or removed.
const char *UpnpGetVirtualDirRealPath(const char *path);
// A copy of that real path (caller frees), or null.
char *UpnpCopyVirtualDirRealPath(const char *path);
// True when the path lies in a virtual directory without a real path.
bool UpnpIsInVirtualDir(const char *path);
int UpnpRemoveVirtualDir(const char *dirName);
void UpnpRemoveAllVirtualDirs(void);

int UpnpVirtualDir_set_GetInfoCallback(VDCallback_GetInfo callback);
int UpnpVirtualDir_set_OpenCallback(VDCallback_Open callback);
int UpnpVirtualDir_set_ReadCallback(VDCallback_Read callback);
int UpnpVirtualDir_set_WriteCallback(VDCallback_Write callback);
int UpnpVirtualDir_set_SeekCallback(VDCallback_Seek callback);
int UpnpVirtualDir_set_CloseCallback(VDCallback_Close callback);

int UpnpAddCustomHTTPHeader(const char *headerLine);
int UpnpRemoveCustomHTTPHeader(const char *headerLine);
void UpnpRemoveAllCustomHTTPHeaders(void);
// A copy of the custom header block (caller frees), or null when it is empty or memory ran out.
// Request threads read the block through this, so a change never frees text they are sending.
char *UpnpCustomHTTPHeadersCopy(void);
// The same block copied into out (no '\0' added) when it fits in room; its length either way, 0
// when it is empty. Answers that are written in place read it so, without a copy of their own.
size_t UpnpCustomHTTPHeadersWrite(char *out, size_t room);

int UpnpSetMaxContentLength(size_t contentLength);
int UpnpSetContentLength(int Hnd, size_t contentLength);

int UpnpDenyAccessVFS(void);
int UpnpAllowAccessVFS(void);
void SetSyncState(int state);
int GetSyncState(void);
int Upnp_SetExportCallback(UpnpExportCallback callback);

// Queues the upload target for the key. The optional rest: the folder the target must lie in
// (null: its own directory), the only address that may post it (null: any the gate admits) and
// the size announced for it (0: none).
int UpnpSetWebServerFileNameQueue(const char *fileName, const char *key, const char *folder = nullptr,
                                  const struct sockaddr_storage *owner = nullptr, int64_t announcedSize = 0);
int UpnpUploadAutoDestroy(int Hnd);
void UpnpCancelUploadAutoDestroy(void);
int UpnpUploadAutoDestroyRestartWithNoHandle(void);
int UpnpUploadCurrentSizeUpdate(uint64_t received, uint64_t total);

// Stack start and finish: the document-root and header buffers, and releasing everything.
void UpnpWebConfig_InitBuffers(void);
void UpnpWebConfig_ReleaseAll(void);
// True when the request path lies in the virtual directory name (the web server's rule).
bool UpnpVirtualDirMatches(const char *dirName, const char *path);
