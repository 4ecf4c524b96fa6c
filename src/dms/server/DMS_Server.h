#pragma once
// The media-server object: the root device with its ContentDirectory and ConnectionManager
// services, the published service descriptions, the icons, the access allowance, the search
// capabilities, the in-memory keyed database and the upload receiver.

#include "dms/dlna/DLNA_Common.h"
#include "dms/dlna/DLNA_WebServing.h"
#include "dms/engine/ZLT_Engine.h"
#include "dms/memdb/DLNA_DataBase.h"
#include "dms/server/ServerNaming.h"

#include <cstdint>

struct UploadReceiver;

typedef struct Server {
    UPnPInfo *upnpInfo; // not owned
    struct Device *rootDevice;
    struct Service *connectionManager; // owned by the device
    struct Service *contentDirectory;
    int32_t deviceHandle; // -1 until the engine registers the root device
    struct DataBase *mediaDB;
    SearchCaps *searchCaps; // null until the engine's caller creates it after start
    uint32_t refreshCounter;
    int32_t iconCounter;
    int32_t isRunning;
    struct UploadReceiver *uploadReceiver;
    const char *rootTitle; // the root container's title: the engine's friendly name (not owned)
    // The moderation of SystemUpdateID's events (under the event dispatch's state lock): when
    // the last one went out on the stack's clock, whether one did, whether one waits.
    int64_t updateEventSentMs;
    int32_t updateEventSent;
    int32_t updateEventPending;
} Server;

// The ConnectionManager's source protocol list.
extern const char *const DMS_SOURCE_PROTOCOL_INFO;

Server *Server_Create(UPnPInfo *upnpInfo, struct Device *parentDevice);
void Server_Terminate(Server *server);
// 0; 6 null; 31 not running; 14 the unregistration failed (other than the stack being finished).
int Server_Stop(Server *server);
int Server_RegisterRoot(Server *server);

int Server_EnanbleDiscovery(int flag);
int Server_ChangeWifi(int flag);
void Server_AccessAllowanceAll(int flag, Server *server);
int Server_IsAccessAllowanceAll(const Server *server);
int Service_SetDeviceAllowCB(const DeviceAllowCallback *callback, Server *server);

int Server_AddIcon(const char *iconPath, int32_t width, int32_t height, int32_t depth, int32_t fileSize,
                   Server *server);

// The web server's access context of the server whose root device was registered with this
// cookie (an engine): its allowed-device table and device-allow callback. 0 when it has one.
int Server_ResolveWebAccess(void *cookie, DLNA_WebAccessContext *out);

// ---- upload ----
int Service_SetUploadFilePath(const char *path, Server *server);
int Service_SetUploadFileName(const char *name, Server *server);
int Service_MakeUploadFileFullName(Server *server);
int Service_SetDeviceUploadFinishCB(const void *callbackRecord, Server *server);
int Service_SetAnyContainerPath(const char *path, int32_t id, Server *server);
int Service_UploadDestroyProcedure(Server *server);
int Service_RemoveTempUploadInfo(Server *server);

// ---- no caller in this system ----
int Server_SetFriendlyName(const char *text, Server *server);
int Server_SetManufacturer(const char *text, Server *server);
int Server_SetManufacturerURL(const char *text, Server *server);
int Server_SetModelDescription(const char *text, Server *server);
int Server_SetModelName(const char *text, Server *server);
int Server_SetSerialNumber(const char *text, Server *server);
int Server_SetModelURL(const char *text, Server *server);
int Server_SetModelNumber(const char *text, Server *server);
int Server_SetUDN(const char *text, Server *server);
int Server_Start(Server *server);
int Server_EventCB(Upnp_EventType eventType, void *event, void *cookie);
int Server_SetAllowanceDevice(const char *ip, const char *agent, AllowTable *table, int32_t flag);
int Server_setNotifyMessageforAccess(int flag, Server *server);
int Server_CreateDB(Server *server, int a, int b);
int Server_ClearDB(Server *server);
int Server_TerminateDB(Server *server);
struct DataBase *Service_GetMediaDB(Server *server);
uint32_t Server_GetRefreshTimes(const Server *server);
int Service_SaveDB(const char *path, Server *server);
int Service_LoadDB(const char *path, Server *server);
char *Server_MakeUrl(const char *base, const char *directory, const char *extension, int32_t number);
char *Server_MakeVFSPath(const char *directory, const char *extension, int32_t number);
char *Server_MakeProtolInfo(const char *extension);
uint32_t Server_GetRegisterSourceId(uint32_t a, uint32_t b);
int32_t Server_TranslateObjectId(const char *path, const Server *server);
int DMS_DetermineClassType(int32_t classType);
int32_t DMS_RegisterSharedDirectory(const char *path, int32_t number, int flag);

// ---- in-memory registration (no caller in this system) ----

typedef struct {
    int32_t year, month, day, hour, minute, second;
} ServerDate;

typedef struct {
    int64_t size;
    int32_t duration;
    int32_t bitrate;
    char *artist; // owned
    char *genre;  // owned
    char *album;  // owned
    ServerDate date;
} ServerAudioData;

typedef struct {
    int64_t size;
    int32_t duration;
    int32_t width;
    int32_t height;
    ServerDate date;
} ServerVideoData;

typedef struct {
    int64_t size;
    int32_t width;
    int32_t height;
    ServerDate date;
} ServerImageData;

// Kinds of registered items and of their data.
enum {
    SERVER_DATA_AUDIO = 1,
    SERVER_DATA_VIDEO = 2,
    SERVER_DATA_IMAGE = 3,
};

// The date of "YYYY-MM-DD[ hh:mm:ss]" (fifth and eighth characters "-"), else 2010-10-10 at the
// given fallback time.
ServerAudioData *Server_MakeAudioData(int64_t size, int32_t duration, int32_t bitrate, const char *artist,
                                      const char *genre, const char *album, const char *date);
ServerVideoData *Server_MakeVidioData(int64_t size, int32_t duration, int32_t width, int32_t height,
                                      const char *date);
ServerVideoData *Server_MakeVidioDataTimeBase(int64_t size, int32_t duration, int32_t width, int32_t height,
                                              const char *date);
// Null for a zero size.
ServerImageData *Server_MakeImageData(int64_t size, int32_t width, int32_t height, const char *date);
void Server_DestroyImageData(ServerImageData *data);
void Server_DestroyVideoData(ServerVideoData *data);
void Server_DestroyAudioData(ServerAudioData *data);

// Each takes the next object number as the new object's "@id"; -1 or null on failure.
int32_t Server_RegisterContainerSharedDirectory(const char *name, int32_t parentId, int32_t restricted,
                                                int32_t searchable, Server *server);
int32_t Server_RegisterContainer(const char *title, int32_t parentId, int32_t classType, int32_t restricted,
                                 int32_t searchable, Server *server);
DataBaseItem *Server_RegisterItem(int32_t kind, const void *data, const char *title, int32_t parentId,
                                  int32_t classType, int32_t restricted, int32_t ignored, Server *server);
// A "res" record under the item for the file, and the file in the virtual file system. 0, 5 or 6.
int Server_AddResourceToItem(int32_t kind, const void *data, DataBaseItem *item, const char *path, Server *server);
int Server_AddResourceToItemCaptionInfo(DataBaseItem *item, const char *path, int64_t size, Server *server);
int Server_AddResourceToItemThumbnailInfo(int32_t ignored, const ServerImageData *data, DataBaseItem *item,
                                          const char *path, Server *server);
