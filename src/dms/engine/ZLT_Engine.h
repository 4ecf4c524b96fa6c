#pragma once
// The entry of the media server: one engine per process that starts the UPnP stack, carries the
// device identity, owns the media-server object and registers its root device.

#include "dms/device/DLNA_Device.h"
#include "dms/dlna/DLNA_Common.h"
#include "upnp/api/UpnpApi.h"

#include <cstdint>

struct Server;

// Engine types.
enum {
    ENGINE_TYPE_DMS = 1,
    ENGINE_TYPE_PLAIN = 2,
    ENGINE_TYPE_WIFI_AUDIO_SERVER = 5,
    ENGINE_TYPE_REMOTE_ACCESS = 17,
};

// Out-parameter codes of creation and start.
enum {
    ENGINE_ERR_UPNP = -1002,
    ENGINE_ERR_ALLOC = -1003,
    ENGINE_ERR_VIRTUAL_DIR = -1004,
    ENGINE_ERR_DESCRIPTION = -1005,
    ENGINE_ERR_WEBSERVER = -1006,
    ENGINE_ERR_REGISTER = -1007,
};

typedef struct EngineInfo {
    UPnPInfo *upnpInfo; // owned
    uint32_t engineType;
    DeviceInfo deviceInfo;
    struct Device *device; // the server object's root device (owned by it)
    int32_t isRunning;
    int32_t deviceHandle; // 0 when not registered
    struct Server *server;
    void *remoteAccess;
    void *controlPoint;
} EngineInfo;

extern EngineInfo *gZLTEngine;

// ---- life cycle ----
EngineInfo *Engine_CreateEx(void *reserved, uint16_t port, uint32_t type, void *reserved2, int32_t *errorOut);
int Engine_StartEx(EngineInfo *engine, void *reserved, int32_t *errorOut);
int Engine_Stop(EngineInfo *engine);
int Engine_Terminate(EngineInfo *engine, int release);
int Engine_CreateSubDevice(EngineInfo *engine, uint32_t type);
int Engine_StartSubDevice(EngineInfo *engine);
int Engine_ChangeFriendlyName(const char *name, EngineInfo *engine);

// ---- identity (each 0; null empties the field; at most 255 characters) ----
int Engine_SetFriendlyName(const char *text, DeviceInfo *deviceInfo);
int Engine_SetManufacturer(const char *text, DeviceInfo *deviceInfo);
int Engine_SetManufacturerURL(const char *text, DeviceInfo *deviceInfo);
// Stores the text followed by ":iOS UPnP Media Server".
int Engine_SetModelDescription(const char *text, DeviceInfo *deviceInfo);
int Engine_SetModelName(const char *text, DeviceInfo *deviceInfo);
int Engine_SetModelNumber(const char *text, DeviceInfo *deviceInfo);
int Engine_SetModelURL(const char *text, DeviceInfo *deviceInfo);
int Engine_SetSerialNumber(const char *text, DeviceInfo *deviceInfo);
int Engine_SetUDN(const char *text, DeviceInfo *deviceInfo);

// ---- forwarders ----
typedef void (*Engine_DebugFunc)(const char *format, ...);
void Engine_OS_SetDebugErrorFunc(Engine_DebugFunc sink);
void Engine_OS_SetDebugTraceLowFunc(Engine_DebugFunc sink);
void Engine_OS_SetDebugTraceMidFunc(Engine_DebugFunc sink);
void Engine_OS_SetDebugTraceHighFunc(Engine_DebugFunc sink);
void Engine_SetAllowCB(const DeviceAllowCallback *callback, int allowAll);
void Engine_AccessAllowanceAll(int flag);
int Engine_IsAccessAllowanceAll(void);
int Engine_PrintError(int32_t module, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Engine_SetLastError(int32_t code, int32_t module, const char *file, int32_t line);
int Engine_PrintErrorCode(int32_t module, int32_t code, const char *file, int32_t line);

// The description of the engine's identity and root device, stored in the device (friendly
// name escaped). 0; 6 for no engine; else as Engine_WriteDescription.
int Engine_PrepareDescription(EngineInfo *engine);

// ---- device callback ----
int Engine_EventCB(Upnp_EventType eventType, void *event, void *cookie);
// 1 media server, 2 renderer, 17 remote access, 0 other (by the action's serviceId).
int Engine_GetModuleType(const ActionRequestRecord *actionRequest, const EngineInfo *engine);

// ---- no caller in this system ----
EngineInfo *Engine_Create(void *reserved, uint16_t port, uint32_t type);
int Engine_Start(EngineInfo *engine);
int Engine_StartSubDevice2(EngineInfo *engine);
void Engine_SetIPAddress_UPNPInit(const char *text);
EngineInfo *Engine_GetEngineInfo(void);
void Engine_SetEngineInfo(EngineInfo *engine);
int Engine_GetLastError(void);
int Engine_ReSetUpnp(EngineInfo *engine);
int Engine_InitUPnP(EngineInfo *engine);
int Engine_StopUPnP(EngineInfo *engine);
int Engine_RefreshVirDir(EngineInfo *engine);
DeviceInfo *Engine_GetDeviceInfo(EngineInfo *engine, int index);
void Engine_ClearDeviceInfo(DeviceInfo *copy);
