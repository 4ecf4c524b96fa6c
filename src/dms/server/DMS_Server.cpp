/*
 * Builds, runs and tears down the media-server object: a root device with a ContentDirectory and a
 * ConnectionManager service, an in-memory database, an allow table and an upload receiver.
 * Server_Create assembles these parts, Server_Start registers the device with the UPnP stack, and
 * from then on the stack calls Server_EventCB with the server as cookie. Action and subscription
 * requests go on to the UpnpEvent functions, while upload events change the upload receiver's
 * counts or clean up a pending upload. Upload state is changed under the receiver's mutex and the
 * access switches under the allow table's mutex. Server_Stop undoes the registration, and
 * Server_Terminate calls it before it frees the parts.
 */
#include "dms/server/DMS_Server.h"

#include "dms/cds/CDS_Model.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Description.h"
#include "dms/device/UpnpService_Description.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/DMS_UploadReceiver.h"
#include "dms/server/UpnpEvent.h"
#include "upnp/util/PeerXml.h"
#include "upnp/webserver/WebServer.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// One comma-separated list, built by joining the literals, so each entry but the last must end
// with its comma; without it two entries would run together into one. Server_Create publishes it
// as the starting text of SourceProtocolInfo.
const char *const DMS_SOURCE_PROTOCOL_INFO =
    "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/mp4:DLNA.ORG_PN=AAC_ISO_320;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/3gpp:DLNA.ORG_PN=AAC_ISO_320;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/aac:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/wav:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/m4a:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/L16:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/x-wav:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/x-ogg:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/x-ms-wma:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/3gpp:DLNA.ORG_PN=AMR_3GPP;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    // the types of the FLAC and Ogg songs the items name
    "http-get:*:audio/flac:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000,"
    "http-get:*:audio/ogg:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000";

namespace {

// The extension id under which addService registers the service descriptions in the virtual file
// system.
const int32_t kXmlExtension = 5;
// Starting value of refreshCounter, and so the limit pendingUploads must reach before
// Service_RemoveTempUploadInfo drops the stored upload texts.
const uint32_t kGeneration = 10000;

// Class code stored in the root container's record.
const int32_t kClassContainer = 19;

// Records the null-parameter error for the module and returns the same code, so a setter can
// report and leave in one statement.
int nullServer(int32_t module)
{
    ZLT_SetLastError(ZLT_ERR_NULL_PARAM, module, __FILE__, __LINE__);
    return ZLT_ERR_NULL_PARAM;
}

// Null when the server, its root device or the device's table is absent; callers have to test the
// result before they touch the mutex.
AllowTable *allowTableOf(const Server *server)
{
    return server && server->rootDevice ? server->rootDevice->allowTable : nullptr;
}

// What addService needs to publish one service. scpdPath is used twice, as the service's SCPDURL
// and as the name the description is registered under, so the advertised address and the served
// file agree.
struct ServiceSpec {
    uint32_t type;
    const char *scpdPath;
    const char *controlURL;
    const char *eventSubURL;
    const char *scpd;
};

// One evented variable of a service. The text is its starting value and is null for the integer
// variable, which has none.
struct VariableSpec {
    uint32_t id;
    const char *name;
    uint32_t kind;
    const char *text;
};

// A service with its URLs, published description and evented variables, added to the device.
Service *addService(const ServiceSpec &spec, const VariableSpec *variables, size_t count, Device *device)
{
    // Until Device_AddService succeeds the service belongs to this function, which is why the
    // failure below terminates it; afterwards the device owns it.
    Service *service = Service_CreateService(spec.type);
    if (!service)
        return nullptr;
    snprintf(service->SCPDURL, sizeof(service->SCPDURL), "%s", spec.scpdPath);
    snprintf(service->controlURL, sizeof(service->controlURL), "%s", spec.controlURL);
    snprintf(service->eventSubURL, sizeof(service->eventSubURL), "%s", spec.eventSubURL);
    // Only the pointer is stored, so the description text must live as long as the service does.
    // The URLs above are copied into the service's own buffers and cut to their size.
    service->scpd = spec.scpd;
    if (Device_AddService(service, device) != 0) {
        Service_TerminateService(service);
        return nullptr;
    }
    // The size is the text's length without its terminating zero, so only the XML itself is
    // registered. This happens after the service has joined the device, so a rejected service
    // leaves no file behind.
    VFS_RegistFile(spec.scpdPath, spec.scpd, static_cast<int32_t>(strlen(spec.scpd)), VFS_FILE_MEMORY, kXmlExtension);
    for (size_t i = 0; i < count; ++i) {
        const VariableSpec &v = variables[i];
        // A variable that cannot be added is released here and the loop goes on with the next, so
        // one failure does not cost the service its other variables.
        StateVariable *variable = StateVariable_Create(v.id, v.name, 1, v.kind, 0, v.text);
        if (variable && Service_AddStateVariable(variable, service) != 0)
            StateVariable_Terminate(variable);
    }
    // Built after the loop, so that the variables just added are already on the service.
    service->variableList = Service_CreateStateVariableList(service);
    return service;
}

} // namespace

// Returns null when the stack, the device or the database cannot be set up, releasing the server
// record on the way out. The result is not yet registered with the stack: isRunning is 0 and
// deviceHandle is -1 until a start.
Server *Server_Create(UPnPInfo *upnpInfo, Device *parentDevice)
{
    if (!upnpInfo)
        return nullptr;
    // Only a server without a parent device touches the stack. If the stack is already initialised
    // just the address is refreshed; otherwise it is initialised, then the DLNA headers and the
    // /DLNA directory are added, under which the service URLs and the icons lie.
    if (!parentDevice) {
        if (upnpInfo->initialised) {
            DLNA_RefreshAddress(upnpInfo);
        } else {
            if (DLNA_InitUPnP(upnpInfo) != 0)
                return nullptr;
            DLNA_AddDLNAHeaders();
            if (UpnpAddVirtualDir("/DLNA") != 0)
                return nullptr;
        }
    }
    // Zeroed memory matters: it makes isRunning 0, iconCounter 0 and searchCaps null, which the
    // stop, icon and start code rely on.
    auto *server = static_cast<Server *>(calloc(1, sizeof(Server)));
    if (!server)
        return nullptr;
    server->upnpInfo = upnpInfo;
    Device *device = Device_CreateDevice(upnpInfo->deviceType);
    if (!device) {
        free(server);
        return nullptr;
    }
    if (parentDevice)
        Device_AddSubDevice(device, parentDevice);
    server->rootDevice = device;
    server->mediaDB = DataBase_Create(0, 0);
    if (!server->mediaDB) {
        Device_TerminateDevice(device);
        free(server);
        return nullptr;
    }

    // The array is read only during the addService call, as is the ConnectionManager's below, so
    // neither has to outlive this function.
    static const VariableSpec kCdsVariables[] = {{0, "SystemUpdateID", STATE_VARIABLE_INTEGER, nullptr}};
    server->contentDirectory = addService({DLNA_SERVICE_CONTENT_DIRECTORY_1, "/DLNA/cdsdescription.xml",
                                           "/DLNA/cdscontrol", "/DLNA/cdsevent",
                                           UpnpService_ContentDirectoryDescription},
                                          kCdsVariables, 1, device);
    // No upload is pending at first. The two texts are later freed by
    // Service_RemoveTempUploadInfo, so whatever is put there must come from malloc.
    if (Service *cds = server->contentDirectory) {
        cds->pendingResult = nullptr;
        cds->pendingObjectId = nullptr;
        cds->pendingUploads = 0;
        cds->pendingParentId = nullptr;
    }
    const VariableSpec cmsVariables[] = {{0, "CurrentConnectionIDs", STATE_VARIABLE_TEXT, "0"},
                                         {1, "SourceProtocolInfo", STATE_VARIABLE_TEXT, DMS_SOURCE_PROTOCOL_INFO},
                                         {2, "SinkProtocolInfo", STATE_VARIABLE_TEXT, ""}};
    server->connectionManager = addService({DLNA_SERVICE_CONNECTION_MANAGER_1, "/DLNA/cmsdescription.xml",
                                            "/DLNA/cmscontrol", "/DLNA/cmsevent",
                                            UpnpService_ConnectionManagerDescription},
                                           cmsVariables, 3, device);

    // With a parent, the table is hung on the parent device rather than on the new one.
    AllowTable *table = DLNA_CreateAllowTable();
    if (parentDevice)
        parentDevice->allowTable = table;
    else
        device->allowTable = table;

    server->uploadReceiver = UploadReceiver_CreateUploadReceiver(server);
    Server_RegisterRoot(server);
    server->refreshCounter = kGeneration;
    // Zero could be mistaken for a real handle, so -1 marks a device that is not registered.
    server->deviceHandle = -1;
    return server;
}

// Accepts null. The order counts: the server is stopped first, while its device and database still
// exist, and the fields are freed before the record that holds them.
void Server_Terminate(Server *server)
{
    if (!server)
        return;
    // The result can be ignored, since a server that was not running just answers
    // ZLT_ERR_SERVER_NOT_STARTED.
    Server_Stop(server);
    // The finish callback was also handed to SetDLNAServerCallback, so it is withdrawn there
    // before the receiver goes.
    if (server->uploadReceiver && server->uploadReceiver->uploadFinishCallback.func)
        SetDLNAServerCallback(nullptr, nullptr);
    // Neither this call nor the next takes a server: they clear the web server's directories and
    // the virtual file system as a whole, not just this server's entries.
    UpnpRemoveAllVirtualDirs();
    VFS_Terminate();
    DataBase_Terminate(server->mediaDB);
    // Also ends both services, which the device owns; that is why they are not released
    // separately.
    Device_TerminateDevice(server->rootDevice);
    UploadReceiver_Terminate(server->uploadReceiver);
    free(server->searchCaps);
    free(server);
}

// isRunning is cleared even when the unregistration fails, so a second call returns
// ZLT_ERR_SERVER_NOT_STARTED and Server_Start may be tried again. UPNP_E_FINISH counts as success,
// because a finished stack has no registration left to undo.
int Server_Stop(Server *server)
{
    if (!server)
        return ZLT_ERR_NULL_PARAM;
    if (!server->isRunning)
        return ZLT_ERR_SERVER_NOT_STARTED;
    const int rc = UpnpUnRegisterRootDevice(server->deviceHandle);
    UpnpEnableWebserver(0);
    server->isRunning = 0;
    return rc == 0 || rc == UPNP_E_FINISH ? ZLT_ERR_NONE : ZLT_ERR_UPNP_ACTION;
}

// A null server or missing database returns -1, while the precise code goes to the last-error
// record and the debug output.
int Server_RegisterRoot(Server *server)
{
    int code = ZLT_ERR_NONE;
    if (!server)
        code = ZLT_ERR_NULL_PARAM;
    else if (!server->mediaDB)
        code = ZLT_ERR_GENERIC;
    if (code != ZLT_ERR_NONE) {
        ZLT_SetLastError(code, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
        Debug_PrintErrorCode(ZLT_MODULE_DLNA_SERVER, code, __FILE__, __LINE__);
        return -1;
    }
    DataBase *db = server->mediaDB;
    // The record with id 0 is the top-level one, as it has no parent record; the calls below pass
    // it as parent, which makes them its properties. The parent id -1 says that no container lies
    // above it.
    DataBaseItem *root = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, 0, nullptr, db);
    if (root) {
        DataBase_AddNewInt32KeyItem(CDS_PROP_PARENT_ID, -1, root, db);
        DataBase_AddNewStrKeyItem(CDS_PROP_TITLE, "ROOT", root, db);
        DataBase_AddNewInt32KeyItem(CDS_PROP_CLASS, kClassContainer, root, db);
        DataBase_AddNewInt32KeyItem(CDS_PROP_TYPE, 1, root, db);
        DataBase_AddNewInt32KeyItem(CDS_PROP_RESTRICTED, 1, root, db);
    }
    server->refreshCounter = kGeneration;
    return 0;
}

// ---- switches ----

int Server_EnanbleDiscovery(int flag)
{
    return flag ? UpnpEnableDiscovery() : UpnpDisableDiscovery();
}

// Like the discovery switch above, this acts on the whole stack and not on one server, and hands
// back the stack's own result.
int Server_ChangeWifi(int flag)
{
    return flag ? DLNA_WifiEnabled() : DLNA_WifiDisabled();
}

// Sets notify to 1 whichever way the flag goes, so a caller that wants it off has to call
// Server_setNotifyMessageforAccess afterwards. Without a table nothing happens.
void Server_AccessAllowanceAll(int flag, Server *server)
{
    AllowTable *table = allowTableOf(server);
    if (!table)
        return;
    ZLT_OS_MutexLock(table->mutex);
    table->allowAll = flag ? 1 : 0;
    table->notify = 1;
    ZLT_OS_MutexRelease(table->mutex);
}

// The value is copied under the mutex and returned after its release. A server without a table
// answers 0, the same as one that does not allow all.
int Server_IsAccessAllowanceAll(const Server *server)
{
    AllowTable *table = allowTableOf(server);
    if (!table)
        return 0;
    ZLT_OS_MutexLock(table->mutex);
    const int allowAll = table->allowAll;
    ZLT_OS_MutexRelease(table->mutex);
    return allowAll;
}

int Server_setNotifyMessageforAccess(int flag, Server *server)
{
    AllowTable *table = allowTableOf(server);
    if (!table)
        return ZLT_ERR_NULL_PARAM;
    ZLT_OS_MutexLock(table->mutex);
    table->notify = flag ? 1 : 0;
    ZLT_OS_MutexRelease(table->mutex);
    return ZLT_ERR_NONE;
}

// The callback record is copied into the root device, so the caller need not keep its own; null
// clears the one installed.
int Service_SetDeviceAllowCB(const DeviceAllowCallback *callback, Server *server)
{
    if (!server || !server->rootDevice)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    // Set before the device is registered: request threads only read it afterwards.
    if (callback)
        server->rootDevice->allowCallback = *callback;
    else
        server->rootDevice->allowCallback = DeviceAllowCallback{};
    return ZLT_ERR_NONE;
}

// Works on the table it is given, not on a server's, and returns -1 when the address or the agent
// is null.
int Server_SetAllowanceDevice(const char *ip, const char *agent, AllowTable *table, int32_t flag)
{
    if (!ip || !agent)
        return -1;
    return DLNA_SetAllowanceDeviceEx(ip, agent, table, flag);
}

int Server_ResolveWebAccess(void *cookie, DLNA_WebAccessContext *out)
{
    // Only the current engine registers with itself as cookie.
    auto *engine = static_cast<EngineInfo *>(cookie);
    // The cookie is compared with the current engine before any of its fields is read, so a cookie
    // left from an engine that is gone is turned down without being dereferenced. On -1 nothing is
    // written to out.
    if (!engine || engine != gZLTEngine || !engine->server || !engine->server->rootDevice || !out)
        return -1;
    Device *device = engine->server->rootDevice;
    out->table = device->allowTable;
    out->allowCallback = device->allowCallback.function;
    return 0;
}

// ---- icons ----

int Server_AddIcon(const char *iconPath, int32_t width, int32_t height, int32_t depth, int32_t fileSize,
                   Server *server)
{
    // Names the first condition that fails, in the order path, server, width, height, for the
    // message below; null means that all of them hold.
    const char *failed = !iconPath ? "_iconPath != NULL"
                         : !server ? "_server != NULL"
                         : !width  ? "_width != 0"
                         : !height ? "_height != 0"
                                   : nullptr;
    if (failed) {
        Debug_PrintError(ZLT_MODULE_DLNA_SERVER, "Assertion Fail [%s] - [%s,%d]\n", failed, __FILE__, __LINE__);
        ZLT_SetLastError(ZLT_ERR_MEMORY, ZLT_MODULE_DLNA_RENDERER, __FILE__, __LINE__);
        Debug_PrintErrorCode(ZLT_MODULE_DLNA_RENDERER, ZLT_ERR_MEMORY, __FILE__, __LINE__);
        return ZLT_ERR_NULL_PARAM;
    }
    char name[32];
    // The counter moves on even if a later step fails, so a name is not used twice: the first icon
    // is DMS_ICON_0, the next DMS_ICON_1. The longest int still fits in the 32 bytes.
    snprintf(name, sizeof(name), "DMS_ICON_%d", server->iconCounter++);
    const char *dot = strrchr(iconPath, '.');
    // A dot counts only in the last path component. For "/a/b.png" the extension is ".png"; for
    // "/a.b/icon" the last dot gives ".b/icon", which holds a slash, so the extension is empty.
    const char *extension = dot && !strchr(dot, '/') ? dot : "";
    char *served = Server_MakeVFSPath2("/DLNA", extension, name);
    if (!served)
        return ZLT_ERR_MEMORY;
    // The extension id does two jobs: it indexes the MIME type table for the description's icon
    // entry, and it goes with the file into the virtual file system.
    const int32_t extensionId = Server_GetExtentionID(extension);
    const int32_t mime = MimeType_DetermineMimeType(GLOBAL_MIME_TYPE_STR[extensionId]);
    const int rc = Device_AddIcon(static_cast<uint32_t>(mime), nullptr, served, iconPath, width, height, depth,
                                  server->rootDevice);
    if (rc != 0) {
        // An icon the description does not list is not served either.
        free(served);
        return rc;
    }
    // The served name leads to the icon's path on disk, unlike the service descriptions, which are
    // registered from memory.
    VFS_RegistFile(served, iconPath, fileSize, VFS_FILE_DISK, static_cast<uint32_t>(extensionId));
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "AddIcon _iconPath = [%s]\n AddIcon _fileUrl = [%s]\n", iconPath, served);
    free(served);
    return ZLT_ERR_NONE;
}

// ---- upload ----

int Service_SetUploadFilePath(const char *path, Server *server)
{
    if (!server)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    return UploadReceiver_SetUploadFilePath(path, server->uploadReceiver);
}

int Service_SetUploadFileName(const char *name, Server *server)
{
    if (!server)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    return UploadReceiver_SetUploadFileName(name, server->uploadReceiver);
}

// Reduces the receiver's result to 0 for success and 1 for any failure.
int Service_MakeUploadFileFullName(Server *server)
{
    if (!server)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    return UploadReceiver_MakeUploadFileFullName(server->uploadReceiver) == 0 ? 0 : 1;
}

// Installs the callback in two places, the receiver and SetDLNAServerCallback. A null record
// stores an empty one, so a null function is passed on and both are cleared.
int Service_SetDeviceUploadFinishCB(const void *callbackRecord, Server *server)
{
    if (!server || !server->uploadReceiver)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "SetDeviceUploadFinishCB Start");
    UploadReceiver *receiver = server->uploadReceiver;
    ZLT_OS_MutexLock(receiver->mutex);
    if (callbackRecord)
        receiver->uploadFinishCallback = *static_cast<const UploadFinishCB *>(callbackRecord);
    else
        receiver->uploadFinishCallback = UploadFinishCB{};
    // A copy is taken under the lock so that SetDLNAServerCallback can be called after its
    // release, with values that belong together.
    const UploadFinishCB installed = receiver->uploadFinishCallback;
    ZLT_OS_MutexRelease(receiver->mutex);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "SetDeviceUploadFinishCB SetDLNAServerCallback");
    SetDLNAServerCallback(installed.func, reinterpret_cast<void *>(installed.reserved));
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "SetDeviceUploadFinishCB End");
    return ZLT_ERR_NONE;
}

int Service_SetAnyContainerPath(const char *path, int32_t id, Server *server)
{
    if (!server)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    return UploadReceiver_SetAnyContainerPath(path, id, server->uploadReceiver);
}

int Service_UploadDestroyProcedure(Server *server)
{
    Service_RemoveTempUploadInfo(server);
    return ZLT_ERR_NONE;
}

// Cleans up in two separate steps under the receiver's mutex. With an upload pending, the upload
// address is taken away from the web server; the stored texts are freed only once pendingUploads
// has reached refreshCounter. With 3 pending and a counter of 10000, the address goes but the
// texts stay.
int Service_RemoveTempUploadInfo(Server *server)
{
    if (!server || !server->contentDirectory || !server->uploadReceiver)
        return nullServer(ZLT_MODULE_DLNA_SERVER);
    Service *cds = server->contentDirectory;
    ZLT_OS_MutexLock(server->uploadReceiver->mutex);
    // The index is kept beside the announcement, so the upload address goes also after a
    // DestroyObject released the announcement's text.
    const bool announced = cds->pendingResult && strlen(cds->pendingResult) > 10;
    // If there is no stored object id, this test has passed through announced, so pendingResult is
    // not null when it is parsed below.
    if (cds->pendingUploads > 0 && (announced || cds->pendingObjectId)) {
        IXML_Document *doc = nullptr;
        IXML_NodeList *items = nullptr;
        const char *id = cds->pendingObjectId;
        // The stored id is preferred; only without it is the announcement parsed and the id of its
        // first item used.
        if (!id && UpnpParseXml(cds->pendingResult, &doc) == IXML_SUCCESS) {
            items = ixmlDocument_getElementsByTagName(doc, "item");
            IXML_Node *item = items ? ixmlNodeList_item(items, 0) : nullptr;
            if (item)
                id = ixmlElement_getAttribute(reinterpret_cast<IXML_Element *>(item), "id");
        }
        // An id read from the announcement points into the parsed document, so the document may be
        // freed only after this call. The returned name belongs to this function; null means no
        // upload address was found for the id.
        char *name = id ? web_server_take_upload_file(id) : nullptr;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER,
                            name ? "upload Uri removed" : "remove importUri failed. already removed.");
        free(name);
        if (items)
            ixmlNodeList_free(items);
        if (doc)
            ixmlDocument_free(doc);
    } else {
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "DestroyObject is nothing to be done.");
    }
    // The sign is tested before the cast, because -1 as unsigned is 4294967295 and would pass the
    // comparison. At 10000 against 10000 the texts are freed and the count becomes -1, which keeps
    // later calls out of both steps.
    if (cds->pendingUploads >= 0 && static_cast<uint32_t>(cds->pendingUploads) >= server->refreshCounter) {
        cds->pendingUploads = -1;
        free(cds->pendingResult);
        cds->pendingResult = nullptr;
        free(cds->pendingObjectId);
        cds->pendingObjectId = nullptr;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "upload item metadata removed");
    }
    ZLT_OS_MutexRelease(server->uploadReceiver->mutex);
    return ZLT_ERR_NONE;
}

// ---- no caller in this system ----

namespace {

// Shared body of the setters below: it checks the server and its root device once, then applies
// the given device setter and returns its result.
int onRoot(Server *server, int (*setter)(const char *, Device *), const char *text)
{
    if (!server || !server->rootDevice)
        return ZLT_ERR_NULL_PARAM;
    return setter(text, server->rootDevice);
}

} // namespace

int Server_SetFriendlyName(const char *text, Server *server)
{
    return onRoot(server, Device_SetFriendlyName, text);
}

int Server_SetManufacturer(const char *text, Server *server)
{
    return onRoot(server, Device_SetManufacturer, text);
}

int Server_SetManufacturerURL(const char *text, Server *server)
{
    return onRoot(server, Device_SetManufacturerURL, text);
}

int Server_SetModelDescription(const char *text, Server *server)
{
    return onRoot(server, Device_SetModelDescription, text);
}

int Server_SetModelName(const char *text, Server *server)
{
    return onRoot(server, Device_SetModelName, text);
}

int Server_SetSerialNumber(const char *text, Server *server)
{
    return onRoot(server, Device_SetSerialNumber, text);
}

int Server_SetModelURL(const char *text, Server *server)
{
    return onRoot(server, Device_SetModelURL, text);
}

int Server_SetModelNumber(const char *text, Server *server)
{
    return onRoot(server, Device_SetModelNumber, text);
}

int Server_SetUDN(const char *text, Server *server)
{
    return onRoot(server, Device_SetUDN, text);
}

// Registers the device and announces it. A failure before the registration succeeds leaves
// isRunning at 0, so the call can be repeated.
int Server_Start(Server *server)
{
    if (!server || !server->rootDevice)
        return ZLT_ERR_NULL_PARAM;
    if (server->isRunning)
        return ZLT_ERR_SERVER_RUNNING;
    Device *device = server->rootDevice;
    // A description that already exists is reused, so it is built at the first start and kept for
    // later ones.
    if (!device->description && Device_PrepareDescription(device) != 0)
        return ZLT_ERR_NULL_PARAM;
    // The web server is switched on before the device is registered and announced, so that control
    // points can fetch the description as soon as they hear of it.
    if (UpnpEnableWebserver(1) != 0)
        return ZLT_ERR_UPNP_ACTION;
    UpnpDevice_Handle handle = -1;
    if (UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, device->description, strlen(device->description), 1,
                                Server_EventCB, server, &handle) != 0)
        return ZLT_ERR_UPNP_ACTION;
    // Stored before the advertisement, so the handle is in place when the first control points
    // respond. The 120 is the advertisement's lifetime in seconds.
    server->deviceHandle = handle;
    UpnpSendAdvertisement(handle, 120);
    server->isRunning = 1;
    // A restart finds the list from the previous start, so that one is freed before a new one is
    // made.
    free(server->searchCaps);
    server->searchCaps = Server_CreateSearchCapabilitiesList();
    return ZLT_ERR_NONE;
}

// The stack's callback for the registered device; the cookie is the server given at registration.
// It returns 0 for every event, so results of the handlers do not reach the stack this way.
int Server_EventCB(Upnp_EventType eventType, void *event, void *cookie)
{
    auto *server = static_cast<Server *>(cookie);
    switch (eventType) {
    case UPNP_CONTROL_ACTION_REQUEST:
        UpnpEvent_ActionRequest(static_cast<ActionRequestRecord *>(event), server);
        break;
    // Accepted and ignored; the empty case keeps it from being traced as unexpected.
    case UPNP_CONTROL_GET_VAR_REQUEST:
        break;
    case UPNP_EVENT_SUBSCRIPTION_REQUEST:
        UpnpEvent_SubsciptionRequest(static_cast<SubscriptionRequestRecord *>(event), server);
        break;
    // The change of SystemUpdateID is announced first, then the abandoned upload's address is
    // withdrawn.
    case UPNP_UPLOAD_ABANDONED:
        DMS_NotifySystemUpdateID(server);
        Service_RemoveTempUploadInfo(server);
        break;
    // Told on the request's thread; the counts are read on others, under the receiver's lock.
    case UPNP_UPLOAD_PROGRESS:
        // For the progress and done events the event pointer leads to a 64-bit byte count, which
        // is stored in the receiver's 32-bit field.
        if (server && server->uploadReceiver && event) {
            ZLT_OS_MutexLock(server->uploadReceiver->mutex);
            server->uploadReceiver->progress = static_cast<uint32_t>(*static_cast<uint64_t *>(event));
            ZLT_OS_MutexRelease(server->uploadReceiver->mutex);
        }
        break;
    case UPNP_UPLOAD_DONE:
        if (server && server->uploadReceiver && event) {
            ZLT_OS_MutexLock(server->uploadReceiver->mutex);
            server->uploadReceiver->completedSize = static_cast<uint32_t>(*static_cast<uint64_t *>(event));
            ZLT_OS_MutexRelease(server->uploadReceiver->mutex);
        }
        break;
    default:
        Debug_PrintTraceHigh(ZLT_MODULE_DLNA_SERVER, "Un expected event detected - %d\n", static_cast<int>(eventType));
        break;
    }
    return 0;
}
