/*
 * Runs the life of the media server: it brings up the UPnP stack, attaches a server object,
 * registers its root device and takes everything down again. Creation leaves an engine that is not
 * yet running; a start builds the description, switches the web server on, registers the device
 * with the engine as cookie and then advertises it. Stack events come back through that cookie and
 * are passed to the server object. Stopping ends the registration, and terminating with release
 * frees the objects. Functions without an engine argument work on one global engine.
 */
#include "dms/engine/ZLT_Engine.h"

#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Description.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/UpnpEvent.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/gena/Gena.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Set at the end of a creation and cleared by Engine_Terminate. It is null outside that time, so
// the access functions test it before reaching for the server.
EngineInfo *gZLTEngine = nullptr;

namespace {

// Room for a dotted IPv4 address of up to 15 characters; when empty, creation passes null instead
// of an address.
char m_sIP[16] = {0};

const char kModelDescriptionSuffix[] = ":iOS UPnP Media Server";
const int kAdvertisementMaxAge = 1800;

// The field must hold DEVICE_TEXT_SIZE bytes; longer text is cut to fit and null empties it. The
// result is 0 in every case.
int setField(char *field, const char *text)
{
    snprintf(field, DEVICE_TEXT_SIZE, "%s", text ? text : "");
    return 0;
}

// Frees the text but keeps the device. Clearing the pointer makes a second call harmless and lets
// registerRoot see that there is no text.
void releaseDescription(EngineInfo *engine)
{
    if (engine->device) {
        free(engine->device->description);
        engine->device->description = nullptr;
    }
}

// Registers the root device from its in-memory description with the engine as cookie.
int registerRoot(EngineInfo *engine)
{
    const char *text = engine->device ? engine->device->description : nullptr;
    // The new handle is written straight into the engine, so callers follow with setHandle to give
    // the server object the same one.
    return UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, text, text ? strlen(text) : 0, 1, Engine_EventCB, engine,
                                   &engine->deviceHandle);
}

void setHandle(EngineInfo *engine, UpnpDevice_Handle handle)
{
    engine->deviceHandle = handle;
    if (engine->server)
        engine->server->deviceHandle = handle;
}

int addVirtualDir(const char *name)
{
    if (UpnpAddVirtualDir(name) == 0)
        return 0;
    Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Fail to add virtual file directory\n");
    ZLT_SetLastError(ZLT_ERR_UPNP_ACTION, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
    Debug_PrintErrorCode(ZLT_MODULE_DLNA_SERVER, ZLT_ERR_UPNP_ACTION, __FILE__, __LINE__);
    return -1;
}

void setError(int32_t *errorOut, int32_t code)
{
    if (errorOut)
        *errorOut = code;
}

// A creation that fails after the stack started takes it down again, so the next creation can
// start it afresh.
void undoCreation(UPnPInfo *upnpInfo)
{
    // The hooks go first and the stack last, since create installs them once the stack is up.
    DLNA_RemoveWebServing();
    gena_set_subscribe_gate(nullptr);
    DLNA_SetWebAccessResolver(nullptr);
    UpnpRemoveAllVirtualDirs();
    VFS_Terminate();
    DLNA_StopUPnP(upnpInfo);
    // The shared pointer must not outlive the block freed below; a different info stored there is
    // left alone.
    if (DLNA_GetUPnPInfo() == upnpInfo)
        DLNA_SetUPnPInfo(nullptr);
    free(upnpInfo);
}

// Attaches a new server object to the engine: its root device becomes the engine's device.
int attachServer(EngineInfo *engine, struct Device *parent)
{
    // A failed creation leaves engine->server null and returns -1.
    Server *server = Server_Create(engine->upnpInfo, parent);
    engine->server = server;
    if (!server)
        return -1;
    server->rootTitle = engine->deviceInfo.friendlyName;
    // With a parent, the engine keeps the device it already has. Without one, it also takes over
    // the device type, by which Engine_GetModuleType assigns shared services.
    if (!parent) {
        engine->device = server->rootDevice;
        engine->deviceInfo.deviceType = server->rootDevice->deviceInfo.deviceType;
    }
    return 0;
}

// Shared by both creation functions, which differ in the failure message and in whether an error
// code is handed out. Each failing exit undoes what was set up before it, writes errorOut if there
// is one and returns null.
EngineInfo *create(uint16_t port, uint32_t type, int32_t *errorOut, const char *failMessage)
{
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "Engine_CreateEx type : %d, m_sIP : %s\n", static_cast<int>(type), m_sIP);
    UPnPInfo *upnpInfo = DLNA_CreateUPnP(m_sIP[0] ? m_sIP : nullptr, port);
    if (!upnpInfo) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "%s", failMessage);
        setError(errorOut, ENGINE_ERR_UPNP);
        return nullptr;
    }
    // A stack that is already up is kept and has its address refreshed. For a new one that fails
    // to initialise no hooks are in place yet, so clearing the shared pointer and freeing the info
    // is enough.
    if (upnpInfo->initialised) {
        DLNA_RefreshAddress(upnpInfo);
    } else if (DLNA_InitUPnP(upnpInfo) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to initialize UPNP\n");
        DLNA_SetUPnPInfo(nullptr);
        free(upnpInfo);
        setError(errorOut, ENGINE_ERR_UPNP);
        return nullptr;
    }
    DLNA_AddDLNAHeaders();
    DLNA_SetWebAccessResolver(Server_ResolveWebAccess);
    DLNA_InstallWebServing();
    // Subscriptions follow the same block list as the other requests.
    gena_set_subscribe_gate(DLNA_WebRequestGate);
    VFS_Init(nullptr);
    // Zeroed, so a new engine starts with no server, no device, no handle and isRunning 0.
    auto *engine = static_cast<EngineInfo *>(calloc(1, sizeof(EngineInfo)));
    if (!engine) {
        undoCreation(upnpInfo);
        setError(errorOut, ENGINE_ERR_ALLOC);
        return nullptr;
    }
    engine->upnpInfo = upnpInfo;
    engine->engineType = type;
    // Other types get an engine without a server object; Engine_CreateSubDevice can attach one
    // later.
    if (type != ENGINE_TYPE_DMS && type != ENGINE_TYPE_WIFI_AUDIO_SERVER) {
        gZLTEngine = engine;
        return engine;
    }
    if (addVirtualDir("/DLNA") != 0) {
        // undoCreation does not know the engine, so it is freed separately.
        free(engine);
        undoCreation(upnpInfo);
        setError(errorOut, ENGINE_ERR_VIRTUAL_DIR);
        return nullptr;
    }
    // Set before the server object is made, because Server_Create receives this info.
    upnpInfo->deviceType = type == ENGINE_TYPE_WIFI_AUDIO_SERVER ? 12 : 1;
    attachServer(engine, nullptr);
    gZLTEngine = engine;
    return engine;
}

} // namespace

// ---- life cycle ----

EngineInfo *Engine_CreateEx(void *, uint16_t port, uint32_t type, void *, int32_t *errorOut)
{
    return create(port, type, errorOut, "Fail to initialize UPNP\n");
}

EngineInfo *Engine_Create(void *, uint16_t port, uint32_t type)
{
    EngineInfo *engine = create(port, type, nullptr, "Fail to create UPNP\n");
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "Engine_Create : %d", engine ? 0 : 1);
    return engine;
}

// The order matters: the description must exist before registerRoot hands it over, and the web
// server is enabled before the device is announced. errorOut is written on failure, except when
// the engine is already running, and stays untouched on success.
int Engine_StartEx(EngineInfo *engine, void *, int32_t *errorOut)
{
    if (!engine) {
        setError(errorOut, ENGINE_ERR_DESCRIPTION);
        return ZLT_ERR_NULL_PARAM;
    }
    if (engine->isRunning) {
        Debug_PrintTraceMid(ZLT_MODULE_JNI,
                            "Engine_Start call : Engine Running ==TRUE (Error = ZV_ERR_DLNA_SERVER_IS_RUNNING)\n");
        return ZLT_ERR_SERVER_RUNNING;
    }
    if (Engine_PrepareDescription(engine) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to create description.\n");
        setError(errorOut, ENGINE_ERR_DESCRIPTION);
        return ZLT_ERR_NULL_PARAM;
    }
    if (UpnpEnableWebserver(1) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to enable webserver\n");
        ZLT_SetLastError(ZLT_ERR_UPNP_ACTION, ZLT_MODULE_ENGINE, __FILE__, __LINE__);
        Debug_PrintErrorCode(ZLT_MODULE_ENGINE, ZLT_ERR_UPNP_ACTION, __FILE__, __LINE__);
        setError(errorOut, ENGINE_ERR_WEBSERVER);
        return ZLT_ERR_UPNP_ACTION;
    }
    // the database is open now: answers and events go on from the value a former start stored
    DMS_RestoreSystemUpdateID(engine->server);
    if (registerRoot(engine) != 0) {
        // Nothing is registered, so the handle is cleared and the description freed; the next
        // start prepares a new one.
        engine->deviceHandle = 0;
        releaseDescription(engine);
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to regist device\n");
        setError(errorOut, ENGINE_ERR_REGISTER);
        return ZLT_ERR_UPNP_ACTION;
    }
    const UpnpDevice_Handle handle = engine->deviceHandle;
    setHandle(engine, handle);
    engine->isRunning = 1;
    UpnpSendAdvertisement(handle, kAdvertisementMaxAge);
    return ZLT_ERR_NONE;
}

// Unlike Engine_StartEx, this start sends a bye-bye after registering and tries a failed
// registration a second time. It reports through the return value and the log alone.
int Engine_Start(EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    if (engine->isRunning)
        return ZLT_ERR_SERVER_RUNNING;
    if (Engine_PrepareDescription(engine) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to create description.\n");
        return ZLT_ERR_NULL_PARAM;
    }
    if (UpnpEnableWebserver(1) != 0)
        return ZLT_ERR_UPNP_ACTION;
    int rc = registerRoot(engine);
    // Lets control points drop what they still hold of an earlier run before the new advertisement
    // arrives; it is sent whatever registerRoot returned.
    UpnpSendSSDPByeBye(engine->deviceHandle);
    if (rc != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to regist device 1 result : %d\n", rc);
        // A failure here is just logged; the retry goes ahead either way.
        const int urc = UpnpUnRegisterRootDevice(engine->deviceHandle);
        if (urc != 0)
            Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to unregist device result :%d\n", urc);
        UpnpEnableWebserver(0);
        engine->deviceHandle = 0;
        // Switching the web server back on gives a fresh one.
        UpnpEnableWebserver(1);
        rc = registerRoot(engine);
        UpnpSendSSDPByeBye(engine->deviceHandle);
        if (rc != 0) {
            Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to regist device 2 result : %d\n", rc);
            // The second failure is final: handle and description are cleared, and isRunning stays
            // 0.
            engine->deviceHandle = 0;
            releaseDescription(engine);
            return ZLT_ERR_UPNP_ACTION;
        }
    }
    setHandle(engine, engine->deviceHandle);
    engine->isRunning = 1;
    UpnpSendAdvertisement(engine->deviceHandle, kAdvertisementMaxAge);
    return ZLT_ERR_NONE;
}

int Engine_Stop(EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    if (!engine->isRunning)
        return ZLT_ERR_SERVER_NOT_STARTED;
    // Engines of other types send no bye-bye from here.
    if (engine->engineType == ENGINE_TYPE_DMS || engine->engineType == ENGINE_TYPE_PLAIN) {
        Debug_PrintTraceMid(ZLT_MODULE_JNI, "ZLT_DMS_Stop : 5 SendSSDPByeBye\n");
        UpnpSendSSDPByeBye(engine->deviceHandle);
    }
    const int rc = UpnpUnRegisterRootDevice(engine->deviceHandle);
    UpnpEnableWebserver(0);
    // The state is reset whatever unregistering returned, which is why rc is kept and tested
    // afterwards.
    setHandle(engine, 0);
    engine->isRunning = 0;
    if (rc != 0) {
        Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Fail to unregist device\n");
        return ZLT_ERR_UPNP_ACTION;
    }
    if (engine->engineType > 18) {
        // No control point is ever created in this system: there is nothing to stop.
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "ENGINE::StopEngine - Stopped Control Point Client\n");
    }
    // The stack goes down before the database, so requests end before the data they read is gone.
    DLNA_StopUPnP(engine->upnpInfo);
    ZLT_destoryDB();
    return ZLT_ERR_NONE;
}

// With release 0 this just logs and returns. Otherwise it frees the engine, and the caller's
// pointer is no longer valid. Unregistering the device and closing the database are the work of
// Engine_Stop, not of this function.
int Engine_Terminate(EngineInfo *engine, int release)
{
    if (!engine) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Engine_Terminate Err[%d]\n", ZLT_ERR_NULL_PARAM);
        return ZLT_ERR_NULL_PARAM;
    }
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "ENGINE - Current Engine TYPE [%s]\n",
                        engine->engineType > 16 ? "RemoteAccess" : "DLNA");
    if (!release)
        return ZLT_ERR_NONE;
    if (engine->server) {
        // Every type that made a server object releases it (not only type 1), so none leaks.
        Server_Terminate(engine->server);
        engine->server = nullptr;
        // The device may belong to the server object just released, so its pointer is dropped too.
        engine->device = nullptr;
    }
    DLNA_RemoveWebServing();
    gena_set_subscribe_gate(nullptr);
    DLNA_SetWebAccessResolver(nullptr);
    UpnpRemoveAllVirtualDirs();
    VFS_Terminate();
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "ENGINE - Stoping UPnP...\n");
    // Cleared first, so the shared pointer is gone before the info behind it is stopped and freed.
    DLNA_SetUPnPInfo(nullptr);
    DLNA_StopUPnP(engine->upnpInfo);
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "ENGINE - Release UPnP...\n");
    free(engine->upnpInfo);
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "ENGINE - Release Engine...\n");
    // A different engine may have become the global one; that one is kept.
    if (gZLTEngine == engine)
        gZLTEngine = nullptr;
    free(engine);
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "ENGINE - Terminated Engine...\n");
    return ZLT_ERR_NONE;
}

// Types outside the three tested below report success without doing anything. Remote access needs
// both "/RA" and "/DLNA"; a directory that cannot be added ends the call before a server object is
// made.
int Engine_CreateSubDevice(EngineInfo *engine, uint32_t type)
{
    if (!engine) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Engine is NULL");
        return ZLT_ERR_NULL_PARAM;
    }
    if (type != ENGINE_TYPE_REMOTE_ACCESS && type != ENGINE_TYPE_WIFI_AUDIO_SERVER && type != ENGINE_TYPE_DMS)
        return ZLT_ERR_NONE;
    if ((type == ENGINE_TYPE_REMOTE_ACCESS && addVirtualDir("/RA") != 0) || addVirtualDir("/DLNA") != 0)
        return ZLT_ERR_NULL_PARAM;
    // The existing device becomes the parent and remains the engine's device, while engine->server
    // is the new server object from here on.
    if (type != ENGINE_TYPE_WIFI_AUDIO_SERVER && engine->device) {
        engine->upnpInfo->deviceType = 1;
        attachServer(engine, engine->device);
        return ZLT_ERR_NONE;
    }
    engine->upnpInfo->deviceType = type == ENGINE_TYPE_WIFI_AUDIO_SERVER ? 12 : 1;
    attachServer(engine, nullptr);
    return ZLT_ERR_NONE;
}

// Replaces the present registration: the description is rebuilt first, then the old device is
// unregistered and the new text registered. A device must already be registered, because a failed
// unregistering ends the call.
int Engine_StartSubDevice(EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    if (Engine_PrepareDescription(engine) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to create description.\n");
        return ZLT_ERR_NULL_PARAM;
    }
    if (UpnpEnableWebserver(1) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to enable webserver\n");
        ZLT_SetLastError(ZLT_ERR_UPNP_ACTION, ZLT_MODULE_ENGINE, __FILE__, __LINE__);
        return ZLT_ERR_UPNP_ACTION;
    }
    if (UpnpUnRegisterRootDevice(engine->deviceHandle) != 0) {
        releaseDescription(engine);
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to unregist device\n");
        return ZLT_ERR_UPNP_ACTION;
    }
    if (registerRoot(engine) != 0) {
        engine->deviceHandle = 0;
        releaseDescription(engine);
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to regist device\n");
        return ZLT_ERR_UPNP_ACTION;
    }
    UpnpSendAdvertisement(engine->deviceHandle, kAdvertisementMaxAge);
    setHandle(engine, engine->deviceHandle);
    if (engine->server) {
        engine->server->isRunning = 1;
        // The former list is freed before its replacement is stored; free also accepts a null
        // pointer.
        free(engine->server->searchCaps);
        engine->server->searchCaps = Server_CreateSearchCapabilitiesList();
    }
    engine->isRunning = 1;
    return ZLT_ERR_NONE;
}

// Registers, unregisters and registers again with the description already in memory, and the last
// registration is the one that is advertised. It neither builds the text nor changes isRunning.
int Engine_StartSubDevice2(EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    if (registerRoot(engine) != 0)
        return ZLT_ERR_UPNP_ACTION;
    UpnpUnRegisterRootDevice(engine->deviceHandle);
    if (registerRoot(engine) != 0)
        return ZLT_ERR_UPNP_ACTION;
    setHandle(engine, engine->deviceHandle);
    UpnpSendAdvertisement(engine->deviceHandle, kAdvertisementMaxAge);
    return ZLT_ERR_NONE;
}

// The name is part of the registered description, so a change reaches control points through a
// rebuilt text and a new registration. The new name stays in deviceInfo even if a later step
// fails, and isRunning is not touched.
int Engine_ChangeFriendlyName(const char *name, EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    setField(engine->deviceInfo.friendlyName, name);
    if (Engine_PrepareDescription(engine) != 0) {
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to create description.\n");
        return ZLT_ERR_NULL_PARAM;
    }
    if (UpnpUnRegisterRootDevice(engine->deviceHandle) != 0) {
        releaseDescription(engine);
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to unregist device\n");
        return ZLT_ERR_UPNP_ACTION;
    }
    if (registerRoot(engine) != 0) {
        engine->deviceHandle = 0;
        releaseDescription(engine);
        Debug_PrintError(ZLT_MODULE_ENGINE, "Fail to regist device\n");
        return ZLT_ERR_UPNP_ACTION;
    }
    setHandle(engine, engine->deviceHandle);
    UpnpSendAdvertisement(engine->deviceHandle, kAdvertisementMaxAge);
    return ZLT_ERR_NONE;
}

// ---- identity ----

int Engine_SetFriendlyName(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->friendlyName, text);
}

int Engine_SetManufacturer(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->manufacturer, text);
}

int Engine_SetManufacturerURL(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->manufacturerURL, text);
}

int Engine_SetModelDescription(const char *text, DeviceInfo *deviceInfo)
{
    // Like every setter, a null text empties the field (no suffix alone).
    if (!text)
        return setField(deviceInfo->modelDescription, nullptr);
    // The text "Home" becomes "Home:iOS UPnP Media Server"; if both parts do not fit the field,
    // the end is cut off.
    snprintf(deviceInfo->modelDescription, DEVICE_TEXT_SIZE, "%s%s", text, kModelDescriptionSuffix);
    return 0;
}

int Engine_SetModelName(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->modelName, text);
}

int Engine_SetModelNumber(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->modelNumber, text);
}

int Engine_SetModelURL(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->modelURL, text);
}

int Engine_SetSerialNumber(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->serialNumber, text);
}

int Engine_SetUDN(const char *text, DeviceInfo *deviceInfo)
{
    return setField(deviceInfo->UDN, text);
}

// ---- forwarders ----

void Engine_OS_SetDebugErrorFunc(Engine_DebugFunc sink)
{
    ZLT_OS_SetDebugErrorFunc(sink);
}

void Engine_OS_SetDebugTraceLowFunc(Engine_DebugFunc sink)
{
    ZLT_OS_SetDebugTraceLowFunc(sink);
}

void Engine_OS_SetDebugTraceMidFunc(Engine_DebugFunc sink)
{
    ZLT_OS_SetDebugTraceMidFunc(sink);
}

void Engine_OS_SetDebugTraceHighFunc(Engine_DebugFunc sink)
{
    ZLT_OS_SetDebugTraceHighFunc(sink);
}

// Works on the global engine's server, so it belongs after the creation; before that, the server
// passed on is null.
void Engine_SetAllowCB(const DeviceAllowCallback *callback, int allowAll)
{
    Server *server = gZLTEngine ? gZLTEngine->server : nullptr;
    Service_SetDeviceAllowCB(callback, server);
    Server_AccessAllowanceAll(allowAll, server);
}

void Engine_AccessAllowanceAll(int flag)
{
    Server_AccessAllowanceAll(flag, gZLTEngine ? gZLTEngine->server : nullptr);
}

int Engine_IsAccessAllowanceAll(void)
{
    return Server_IsAccessAllowanceAll(gZLTEngine ? gZLTEngine->server : nullptr);
}

// The variable arguments are formatted here into one line; a message beyond 1023 characters is
// cut.
int Engine_PrintError(int32_t module, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Handed over as an argument of "%s", so a percent sign in the finished line is not read as a
    // format again.
    return Debug_PrintError(module, "%s", line);
}

void Engine_SetLastError(int32_t code, int32_t module, const char *file, int32_t line)
{
    ZLT_SetLastError(code, module, file, line);
}

int Engine_PrintErrorCode(int32_t module, int32_t code, const char *file, int32_t line)
{
    return Debug_PrintErrorCode(module, code, file, line);
}

// registerRoot takes its text from engine->device->description, so callers that want current data
// run this before it.
int Engine_PrepareDescription(EngineInfo *engine)
{
    if (!engine)
        return ZLT_ERR_NULL_PARAM;
    return Engine_WriteDescription(&engine->deviceInfo, engine->device, 1);
}

// ---- device callback ----

int Engine_EventCB(Upnp_EventType eventType, void *event, void *cookie)
{
    auto *engine = static_cast<EngineInfo *>(cookie);
    switch (eventType) {
    case UPNP_EVENT_SUBSCRIPTION_REQUEST:
        Debug_PrintTraceHigh(ZLT_MODULE_DLNA_SERVER, "UPNP_EVENT_SUBSCRIPTION_REQUEST UPnP event raised\n");
        if (engine && (engine->engineType == ENGINE_TYPE_DMS || engine->engineType == ENGINE_TYPE_REMOTE_ACCESS))
            UpnpEvent_SubsciptionRequest(static_cast<SubscriptionRequestRecord *>(event), engine->server);
        break;
    case UPNP_CONTROL_GET_VAR_REQUEST:
        Debug_PrintTraceHigh(ZLT_MODULE_DLNA_SERVER, "UPNP_CONTROL_GET_VAR_REQUEST UPnP event raised\n");
        break;
    case UPNP_CONTROL_ACTION_REQUEST: {
        Debug_PrintTraceHigh(ZLT_MODULE_DLNA_SERVER, "UPNP_CONTROL_ACTION_REQUEST UPnP event raised\n");
        auto *request = static_cast<ActionRequestRecord *>(event);
        // An action for another module's service is not passed on; the request stays as the stack
        // delivered it.
        if (engine && Engine_GetModuleType(request, engine) == ENGINE_TYPE_DMS)
            UpnpEvent_ActionRequest(request, engine->server);
        break;
    }
    case UPNP_UPLOAD_ABANDONED:
    case UPNP_UPLOAD_PROGRESS:
    case UPNP_UPLOAD_DONE:
        // The server keeps the upload's bookkeeping: an abandoned upload's address must go.
        if (engine && engine->server)
            Server_EventCB(eventType, event, engine->server);
        break;
    default:
        Debug_PrintTraceHigh(ZLT_MODULE_DLNA_SERVER, "Un expected event detected - %d\n", static_cast<int>(eventType));
        break;
    }
    return 0;
}

// Compares the service ID exactly with groups of the service table and returns a module number: 1,
// 2 or 17, or 0 for no match. Services 4 to 6 are shared, so there the engine's device type
// decides: types 1 to 3 give 1, types 4 and 5 give 2, and another type such as 12 gives 0.
int Engine_GetModuleType(const ActionRequestRecord *actionRequest, const EngineInfo *engine)
{
    if (!actionRequest || !engine)
        return 0;
    const char *id = actionRequest->ServiceID;
    auto is = [id](uint32_t index) { return strcmp(id, GLOBAL_UPNP_SERVICE_TYPE[index]) == 0; };
    for (uint32_t i : {1u, 2u, 3u, 14u})
        if (is(i))
            return 1;
    for (uint32_t i : {7u, 8u, 9u, 10u, 11u, 12u})
        if (is(i))
            return 2;
    for (uint32_t i : {15u, 16u, 17u, 18u})
        if (is(i))
            return 17;
    for (uint32_t i : {4u, 5u, 6u}) {
        if (!is(i))
            continue;
        const uint32_t type = engine->deviceInfo.deviceType;
        if (type >= 1 && type <= 3)
            return 1;
        if (type == 4 || type == 5)
            return 2;
        return 0;
    }
    return 0;
}

// ---- no caller in this system ----

void Engine_SetIPAddress_UPNPInit(const char *text)
{
    // Must run before the creation to have an effect there. Text beyond 15 characters is cut, and
    // null goes back to no fixed address.
    snprintf(m_sIP, sizeof(m_sIP), "%s", text ? text : "");
}

EngineInfo *Engine_GetEngineInfo(void)
{
    return gZLTEngine;
}

// Swaps the pointer without freeing the former engine, which stays with whoever holds it.
void Engine_SetEngineInfo(EngineInfo *engine)
{
    gZLTEngine = engine;
}

int Engine_GetLastError(void)
{
    return 0;
}

int Engine_ReSetUpnp(EngineInfo *engine)
{
    // A null engine is passed on as a null info; this and the next three forwarders leave that
    // case to the called function.
    return DLNA_ReSetUpnp(engine ? engine->upnpInfo : nullptr);
}

int Engine_InitUPnP(EngineInfo *engine)
{
    return DLNA_InitUPnP(engine ? engine->upnpInfo : nullptr);
}

int Engine_StopUPnP(EngineInfo *engine)
{
    return DLNA_StopUPnP(engine ? engine->upnpInfo : nullptr);
}

int Engine_RefreshVirDir(EngineInfo *engine)
{
    return DLNA_RefreshVirDir(engine ? engine->upnpInfo : nullptr);
}

DeviceInfo *Engine_GetDeviceInfo(EngineInfo *engine, int)
{
    // The answer comes from the server's own control point, which nothing creates here.
    (void)engine;
    // Null whatever the arguments, so callers must expect it.
    return nullptr;
}

// Takes a block from the malloc family; null, as Engine_GetDeviceInfo returns it, is accepted.
void Engine_ClearDeviceInfo(DeviceInfo *copy)
{
    free(copy);
}
