// The engine's identity record, its classification of actions and its device callback, and the
// media-server object built on a UPnP record that reads as already started (no network).

#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/UpnpService_Description.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/dlna/DLNA_Common.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/DMS_UploadReceiver.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/webserver/WebServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Setter = int (*)(const char *, DeviceInfo *);

// Exercises the engine and server calls directly on records built in memory and checks return
// codes, fields and lookups. The early tests use zeroed structs on the stack; the later ones share
// a fixture that creates a real server object and then follow its record tree, icons, access table
// and uploads. The current UPnP record, the current engine and the virtual file system are
// process-wide, so whoever sets one has to clear it before its memory goes away.
struct FieldCase {
    const char *name;
    Setter setter;
    // Position of the text inside DeviceInfo, which lets one loop read back whichever array a
    // setter wrote.
    size_t offset;
};

// The model description is left out because its setter appends a suffix and so breaks the plain
// "what goes in comes out" rule; it has a test of its own.
const FieldCase kFields[] = {
    {"friendlyName", Engine_SetFriendlyName, offsetof(DeviceInfo, friendlyName)},
    {"manufacturer", Engine_SetManufacturer, offsetof(DeviceInfo, manufacturer)},
    {"manufacturerURL", Engine_SetManufacturerURL, offsetof(DeviceInfo, manufacturerURL)},
    {"modelName", Engine_SetModelName, offsetof(DeviceInfo, modelName)},
    {"modelNumber", Engine_SetModelNumber, offsetof(DeviceInfo, modelNumber)},
    {"modelURL", Engine_SetModelURL, offsetof(DeviceInfo, modelURL)},
    {"serialNumber", Engine_SetSerialNumber, offsetof(DeviceInfo, serialNumber)},
    {"UDN", Engine_SetUDN, offsetof(DeviceInfo, UDN)},
};

// Reads from the offset up to the first zero byte, so the offset must be that of a terminated
// character array within the struct.
std::string field(const DeviceInfo &info, size_t offset)
{
    return reinterpret_cast<const char *>(&info) + offset;
}

} // namespace

TEST(EngineIdentity, SettersReplaceCutAndEmpty)
{
    const std::string longText(300, 'n');
    for (const FieldCase &c : kFields) {
        DeviceInfo info = {};
        EXPECT_EQ(c.setter("sixsix", &info), 0) << c.name;
        // The shorter text follows a longer one on purpose. If the setter copied two characters
        // without ending the string, the field would read "abxsix".
        EXPECT_EQ(c.setter("ab", &info), 0) << c.name;
        EXPECT_EQ(field(info, c.offset), "ab") << c.name;
        c.setter(longText.c_str(), &info);
        // Of the 300 characters 255 are kept, and the result must still end in a zero byte to be
        // readable as a string.
        EXPECT_EQ(field(info, c.offset), longText.substr(0, 255)) << c.name;
        // Null is accepted as "empty this field" and returns 0; it is not treated as a bad
        // argument.
        EXPECT_EQ(c.setter(nullptr, &info), 0) << c.name;
        EXPECT_EQ(field(info, c.offset), "") << c.name;
    }
}

TEST(EngineIdentity, ModelDescriptionCarriesItsSuffix)
{
    DeviceInfo info = {};
    EXPECT_EQ(Engine_SetModelDescription("Quillmesh", &info), 0);
    EXPECT_STREQ(info.modelDescription, "Quillmesh:iOS UPnP Media Server");
    EXPECT_EQ(Engine_SetModelDescription(nullptr, &info), 0);
    // With null the suffix is dropped too, so the field is truly empty and an engine start can
    // recognise the text as not given.
    EXPECT_STREQ(info.modelDescription, "");
    const std::string longText(250, 'd');
    Engine_SetModelDescription(longText.c_str(), &info);
    // The cut applies to the joined text: 250 characters plus the suffix of 22 make 272, so only
    // the first five characters of the suffix, ":iOS ", survive.
    EXPECT_EQ(std::string(info.modelDescription), (longText + ":iOS UPnP Media Server").substr(0, 255));
}

TEST(EngineModuleType, ByServiceIdAndRootDeviceType)
{
    struct Case {
        const char *serviceId;
        // Matters only for some services: ConnectionManager gives 1 under types 1 and 3, 2 under
        // type 4 and 0 under type 12, while ContentDirectory gives 1 under both 1 and 12.
        uint32_t deviceType;
        int expected;
    } cases[] = {
        {"urn:upnp-org:serviceId:ContentDirectory", 1, 1},
        {"urn:upnp-org:serviceId:ContentDirectory", 12, 1},
        {"urn:microsoft.com:serviceId:X_MS_MediaReceiverRegistrar", 1, 1},
        {"urn:upnp-org:serviceId:ConnectionManager", 1, 1},
        {"urn:upnp-org:serviceId:ConnectionManager", 3, 1},
        {"urn:upnp-org:serviceId:ConnectionManager", 4, 2},
        {"urn:upnp-org:serviceId:ConnectionManager", 12, 0},
        {"urn:upnp-org:serviceId:AVTransport", 1, 2},
        {"urn:upnp-org:serviceId:RenderingControl", 1, 2},
        {"urn:schemas-upnp-org:service:RADASync", 1, 17},
        {"urn:schemas-upnp-org:service:RATAConfig", 1, 17},
        {"urn:upnp-org:serviceId:contentdirectory", 1, 0},
        {"", 1, 0},
    };
    // The match is on the exact identifier: the lower-case "contentdirectory" and the empty string
    // both fall through to 0.
    for (const Case &c : cases) {
        EngineInfo engine = {};
        engine.deviceInfo.deviceType = c.deviceType;
        ActionRequestRecord request = {};
        snprintf(request.ServiceID, sizeof(request.ServiceID), "%s", c.serviceId);
        EXPECT_EQ(Engine_GetModuleType(&request, &engine), c.expected) << c.serviceId << " " << c.deviceType;
    }
    // Null arguments give 0, the same answer as an unknown service, and not the error code 6 used
    // by the life-cycle calls.
    EXPECT_EQ(Engine_GetModuleType(nullptr, nullptr), 0);
}

TEST(EngineEventCallback, EveryEventIsAnsweredZero)
{
    EngineInfo engine = {};
    engine.engineType = ENGINE_TYPE_DMS;
    ActionRequestRecord action = {};
    // AVTransport is classed as module type 2 in the table above, not as the 1 of
    // ContentDirectory. The engine has no server object either, and the callback must still answer
    // 0.
    snprintf(action.ServiceID, sizeof(action.ServiceID), "urn:upnp-org:serviceId:AVTransport");
    SubscriptionRequestRecord subscription = {};
    int upload = 5;
    EXPECT_EQ(Engine_EventCB(UPNP_CONTROL_ACTION_REQUEST, &action, &engine), 0);
    EXPECT_EQ(Engine_EventCB(UPNP_CONTROL_GET_VAR_REQUEST, nullptr, &engine), 0);
    EXPECT_EQ(Engine_EventCB(UPNP_EVENT_SUBSCRIPTION_REQUEST, &subscription, &engine), 0);
    for (Upnp_EventType type : {UPNP_UPLOAD_ABANDONED, UPNP_UPLOAD_PROGRESS, UPNP_UPLOAD_DONE})
        EXPECT_EQ(Engine_EventCB(type, &upload, &engine), 0);
    // The upload events were handed a pointer to this variable; the unchanged 5 shows that the
    // callback does not write through it.
    EXPECT_EQ(upload, 5);
}

// Pins the codes callers rely on: 6 for a null engine, 31 for stopping one that is not running and
// 32 for starting one that is.
TEST(EngineLifeCycle, CallsWithoutEngine)
{
    int32_t error = 0;
    EXPECT_EQ(Engine_StartEx(nullptr, nullptr, &error), 6);
    EXPECT_EQ(error, -1005);
    // The error pointer is optional, so the failure path must check it before writing.
    EXPECT_EQ(Engine_StartEx(nullptr, nullptr, nullptr), 6);
    EXPECT_EQ(Engine_Stop(nullptr), 6);
    EXPECT_EQ(Engine_Terminate(nullptr, 1), 6);
    EXPECT_EQ(Engine_ChangeFriendlyName("x", nullptr), 6);
    EXPECT_EQ(Engine_CreateSubDevice(nullptr, 1), 6);

    EngineInfo engine = {};
    EXPECT_EQ(Engine_Stop(&engine), 31);
    // The record lives on the stack and is used again below, so with 0 as second argument
    // terminate must leave its memory alone.
    EXPECT_EQ(Engine_Terminate(&engine, 0), 0);
    engine.isRunning = 1;
    // Preset to 7 to show that the "already running" answer does not touch the caller's error
    // value, unlike the null-engine case, which writes -1005.
    error = 7;
    EXPECT_EQ(Engine_StartEx(&engine, nullptr, &error), 32);
    EXPECT_EQ(error, 7);
}

TEST(UPnPRecord, BringUpRecordAndBaseUrl)
{
    UPnPInfo *info = DLNA_CreateUPnP("10.0.0.9", 49200);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->localAddress, "10.0.0.9");
    EXPECT_EQ(info->port, 49200);
    // Creating a record also makes it the current one, without a separate call to
    // DLNA_SetUPnPInfo.
    EXPECT_EQ(DLNA_GetUPnPInfo(), info);
    EXPECT_EQ(DLNA_InitUPnP(nullptr), 6);
    // The record has not been initialised yet, so stop and refresh both answer 16 and nothing is
    // taken down.
    EXPECT_EQ(DLNA_StopUPnP(info), 16);
    EXPECT_EQ(DLNA_RefreshAddress(info), 16);
    EXPECT_EQ(DLNA_ReSetUpnp(info), 15);
    EXPECT_EQ(DLNA_ReSetUpnp(nullptr), 6);
    // Set by hand to make the record look started. Initialising it again is then refused with 15,
    // and no network is touched.
    info->initialised = 1;
    EXPECT_EQ(DLNA_InitUPnP(info), 15);

    // The media database's resource addresses start with the record's base URL.
    snprintf(info->baseURL, sizeof(info->baseURL), "http://10.0.0.9:49200");
    EXPECT_STREQ(ZLT_getBaseURL(), "http://10.0.0.9:49200");
    // The current record is cleared before it is freed, or the global pointer would be left
    // dangling. Without a current record the base URL reads as an empty string, not null.
    DLNA_SetUPnPInfo(nullptr);
    EXPECT_STREQ(ZLT_getBaseURL(), "");
    // Clearing the current record does not release it, so the test frees it itself.
    free(info);

    UPnPInfo *none = DLNA_CreateUPnP(nullptr, 1);
    // A null address is kept as null, which the server fixture below relies on when it creates its
    // record without one.
    EXPECT_EQ(none->localAddress, nullptr);
    DLNA_SetUPnPInfo(nullptr);
    free(none);
}

TEST(UPnPRecord, InterpretsDottedAddresses)
{
    struct Case {
        const char *text;
        int rc;
        uint32_t value;
    } cases[] = {{"10.77.0.2", 0, 0x0a4d0002}, {"255.255.255.255", 0, 0xffffffff}, {"10.a.0.1", 7, 0},
                 {"10.0.0.1 ", 7, 0}};
    for (const Case &c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(DLNA_InterpretIPAddress(c.text, &value), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    uint32_t value = 0;
    EXPECT_EQ(DLNA_InterpretIPAddress(nullptr, &value), 6);
}

namespace {

// A server object on a record that reads as started: creation then touches no network.
class ServerObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_ = DLNA_CreateUPnP(nullptr, 49200);
        // Has to be set before Server_Create, which would otherwise see a record that is not
        // started yet.
        info_->initialised = 1;
        // The server passes this type on to its root device, where the first test reads it back.
        info_->deviceType = 1;
        // Creating the server publishes the service descriptions in the virtual file system, so
        // that has to exist first.
        VFS_Init(nullptr);
        server_ = Server_Create(info_, nullptr);
        ASSERT_NE(server_, nullptr);
    }
    void TearDown() override
    {
        // The parts are released one by one through server_, so the object itself is freed after
        // them. The UPnP record goes last, once it is no longer the current one.
        DataBase_Terminate(server_->mediaDB);
        Device_TerminateDevice(server_->rootDevice);
        UploadReceiver_Terminate(server_->uploadReceiver);
        free(server_->searchCaps);
        free(server_);
        VFS_Terminate();
        DLNA_SetUPnPInfo(nullptr);
        free(info_);
    }
    UPnPInfo *info_ = nullptr;
    Server *server_ = nullptr;
};

int32_t topLevelCount(DataBase *db)
{
    DataBaseValueDic *ids = DataBase_GetAttribute(CDS_PROP_ID, db);
    // Returns -1 when there is no index for the id attribute at all, which keeps that case apart
    // from an index with no entries.
    return ids ? DBDictionary_Count(ids->dictionary) : -1;
}

std::string subText(DataBaseItem *record, uint32_t attribute)
{
    for (DataBaseItemNode *n = record->subItems; n; n = n->next)
        if (n->item->key->attribute == attribute)
            return n->item->key->keyType == DB_KEY_STRING ? std::string(n->item->key->value.text)
                                                            : std::to_string(n->item->key->value.int32);
    return "<none>";
}

} // namespace

TEST_F(ServerObject, FreshServerHoldsTheRootContainerAndTwoServices)
{
    EXPECT_EQ(server_->deviceHandle, -1);
    // Numbering starts here: the first object registered afterwards receives 10001.
    EXPECT_EQ(server_->refreshCounter, 10000u);
    EXPECT_EQ(server_->isRunning, 0);
    EXPECT_EQ(server_->searchCaps, nullptr);
    EXPECT_EQ(server_->rootDevice->deviceInfo.deviceType, 1u);

    ASSERT_EQ(topLevelCount(server_->mediaDB), 1);
    DBDicIter *iter = DataBase_FindInt32KeyItem(CDS_PROP_ID, 0, server_->mediaDB);
    ASSERT_NE(iter, nullptr);
    ASSERT_TRUE(iter->ops->hasNext(iter));
    DataBaseItem *root = iter->ops->next(iter);
    // The iterator has to be terminated by its user, while the record it returned belongs to the
    // database and is still read below.
    iter->ops->terminate(iter);
    EXPECT_EQ(subText(root, CDS_PROP_TITLE), "ROOT");
    // The root has id 0 and no parent, which is stored as -1.
    EXPECT_EQ(subText(root, CDS_PROP_PARENT_ID), "-1");
    EXPECT_EQ(subText(root, CDS_PROP_CLASS), "19");
    EXPECT_EQ(subText(root, CDS_PROP_TYPE), "1");
    EXPECT_EQ(subText(root, CDS_PROP_RESTRICTED), "1");

    Device *device = server_->rootDevice;
    ASSERT_EQ(device->serviceCount, 2u);
    EXPECT_EQ(device->services[0], server_->contentDirectory);
    EXPECT_EQ(device->services[1], server_->connectionManager);
    struct Expected {
        Service *service;
        uint32_t type;
        const char *scpdUrl, *control, *event, *scpd;
        // The order counts as well: each variable's id must equal its position in this list.
        std::vector<std::pair<std::string, std::string>> variables;
    } expected[] = {
        {server_->contentDirectory, 1, "/DLNA/cdsdescription.xml", "/DLNA/cdscontrol", "/DLNA/cdsevent",
         UpnpService_ContentDirectoryDescription, {{"SystemUpdateID", "0"}}},
        {server_->connectionManager, 4, "/DLNA/cmsdescription.xml", "/DLNA/cmscontrol", "/DLNA/cmsevent",
         UpnpService_ConnectionManagerDescription,
         {{"CurrentConnectionIDs", "0"}, {"SourceProtocolInfo", DMS_SOURCE_PROTOCOL_INFO}, {"SinkProtocolInfo", ""}}},
    };
    for (const Expected &e : expected) {
        EXPECT_EQ(e.service->serviceType, e.type);
        EXPECT_STREQ(e.service->SCPDURL, e.scpdUrl);
        EXPECT_STREQ(e.service->controlURL, e.control);
        EXPECT_STREQ(e.service->eventSubURL, e.event);
        EXPECT_EQ(e.service->scpd, e.scpd);
        ASSERT_EQ(e.service->stateVariableCount, e.variables.size());
        ASSERT_NE(e.service->variableList, nullptr);
        // A fatal check, because the loop below indexes the names and values by the expected size.
        ASSERT_EQ(e.service->variableList->count, static_cast<int32_t>(e.variables.size()));
        for (size_t i = 0; i < e.variables.size(); ++i) {
            EXPECT_EQ(e.service->stateVariables[i]->id, i);
            EXPECT_EQ(e.service->stateVariables[i]->evented, 1u);
            EXPECT_EQ(e.service->variableList->names[i], e.variables[i].first);
            // A value stored as null counts as empty text here, as may happen for the empty
            // SinkProtocolInfo.
            EXPECT_EQ(e.service->variableList->values[i] ? e.service->variableList->values[i] : "",
                      e.variables[i].second);
        }
        // The published description is the SCPD text, served as text/xml.
        VirtualFileInfo file = {};
        ASSERT_EQ(VFS_GetInfo(e.scpdUrl, &file), 0) << e.scpdUrl;
        EXPECT_EQ(file.fileLength, static_cast<int64_t>(strlen(e.scpd)));
        EXPECT_STREQ(file.contentType, "text/xml");
        // The lookup hands out a content type that the caller owns, so it is freed for each
        // service.
        free(file.contentType);
    }
    EXPECT_EQ(server_->contentDirectory->pendingUploads, 0);
    EXPECT_EQ(server_->contentDirectory->pendingResult, nullptr);

    AllowTable *table = device->allowTable;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 0);
    EXPECT_EQ(table->allowAll, 0);
    // A new table knows no devices, refuses unknown ones and has reporting switched on.
    EXPECT_EQ(table->notify, 1);
}

TEST_F(ServerObject, IconsAreNumberedInOrderAndRefusedWithoutSize)
{
    // Zero width, zero height, a null path and a null server are each refused with 6. The two
    // counters checked after them show that a refused icon uses up no number.
    EXPECT_EQ(Server_AddIcon("/icons/a.jpg", 0, 48, 24, 10, server_), 6);
    EXPECT_EQ(Server_AddIcon("/icons/a.jpg", 48, 0, 24, 10, server_), 6);
    EXPECT_EQ(Server_AddIcon(nullptr, 48, 48, 24, 10, server_), 6);
    EXPECT_EQ(Server_AddIcon("/icons/a.jpg", 48, 48, 24, 10, nullptr), 6);
    EXPECT_EQ(server_->rootDevice->iconCount, 0u);
    EXPECT_EQ(server_->iconCounter, 0);

    struct Icon {
        const char *path;
        int32_t size;
        // The number runs on across file types, so the first PNG follows the two JPEGs as number
        // 2. The extension is taken from the local path.
        const char *served;
        const char *mime;
    } icons[] = {{"/icons/s.jpg", 48, "/DLNA/DMS_ICON_0.jpg", "image/jpeg"},
                 {"/icons/l.jpg", 120, "/DLNA/DMS_ICON_1.jpg", "image/jpeg"},
                 {"/icons/s.png", 48, "/DLNA/DMS_ICON_2.png", "image/png"},
                 {"/icons/l.png", 120, "/DLNA/DMS_ICON_3.png", "image/png"}};
    for (const Icon &icon : icons)
        ASSERT_EQ(Server_AddIcon(icon.path, icon.size, icon.size, 24, 1000, server_), 0) << icon.path;
    Device *device = server_->rootDevice;
    ASSERT_EQ(device->iconCount, 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(device->icons[i].url, icons[i].served);
        EXPECT_STREQ(device->icons[i].localPath, icons[i].path);
        // The icon stores an index into the MIME table, not the text itself.
        EXPECT_STREQ(GLOBAL_MIME_TYPE_STR[device->icons[i].mimeType], icons[i].mime);
        EXPECT_EQ(device->icons[i].width, icons[i].size);
        EXPECT_EQ(device->icons[i].depth, 24);
        // The path lookup is bracketed by a start and an end call, and the returned pointer is
        // compared before the operation ends.
        VFS_StartOperation();
        EXPECT_STREQ(VFS_GetLocalPath(icons[i].served), icons[i].path);
        VFS_EndOperation();
    }
}

TEST_F(ServerObject, AccessAllowanceAndAllowCallback)
{
    AllowTable *table = server_->rootDevice->allowTable;
    // Cleared first, so that the 1 found afterwards must come from the call: setting access for
    // all also switches reporting on.
    table->notify = 0;
    Server_AccessAllowanceAll(5, server_);
    // Any non-zero value counts as on, so the 5 passed in is stored as 1.
    EXPECT_EQ(table->allowAll, 1);
    EXPECT_EQ(table->notify, 1);
    EXPECT_EQ(Server_IsAccessAllowanceAll(server_), 1);
    Server_AccessAllowanceAll(0, server_);
    EXPECT_EQ(Server_IsAccessAllowanceAll(server_), 0);
    EXPECT_EQ(Server_IsAccessAllowanceAll(nullptr), 0);
    // A null server is ignored; the call has no result to report it with.
    Server_AccessAllowanceAll(1, nullptr);

    // Static because the callback must be a lambda without captures to turn into a plain function
    // pointer. It stays at 0 to the end: setting a callback and resolving access do not call it.
    static int calls = 0;
    const DeviceAllowCallback callback = {[](int32_t, int32_t, const char *, const char *) { ++calls; }, 0};
    EXPECT_EQ(Service_SetDeviceAllowCB(&callback, server_), 0);
    EXPECT_EQ(server_->rootDevice->allowCallback.function, callback.function);
    EXPECT_EQ(Service_SetDeviceAllowCB(nullptr, server_), 0);
    EXPECT_EQ(server_->rootDevice->allowCallback.function, nullptr);
    // Clears any older error, so the 6 read below must come from the call with the null server.
    ZLT_ClearLastError();
    EXPECT_EQ(Service_SetDeviceAllowCB(&callback, nullptr), 6);
    EXPECT_EQ(ZLT_GetLastError().code, 6);

    // The web server reaches this table only through the current engine that registered.
    EngineInfo engine = {};
    engine.server = server_;
    DLNA_WebAccessContext context = {};
    // Fails at this point: the callback was cleared above and this engine is not the current one.
    // Both are changed before the second attempt, which then fills in the table and the callback.
    EXPECT_NE(Server_ResolveWebAccess(&engine, &context), 0);
    Service_SetDeviceAllowCB(&callback, server_);
    Engine_SetEngineInfo(&engine);
    ASSERT_EQ(Server_ResolveWebAccess(&engine, &context), 0);
    EXPECT_EQ(context.table, table);
    EXPECT_EQ(context.allowCallback, callback.function);
    // The engine forwarders act on the current engine's server.
    Engine_SetAllowCB(nullptr, 1);
    EXPECT_EQ(Engine_IsAccessAllowanceAll(), 1);
    EXPECT_EQ(server_->rootDevice->allowCallback.function, nullptr);
    Engine_AccessAllowanceAll(0);
    EXPECT_EQ(Engine_IsAccessAllowanceAll(), 0);
    // The current engine is a local variable, so the global pointer is reset before the test
    // returns. Without a current engine the query answers 0.
    Engine_SetEngineInfo(nullptr);
    EXPECT_EQ(Engine_IsAccessAllowanceAll(), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(ServerObject, UploadFullNameHasExactlyOneSlash)
{
    // None, one or three trailing slashes must lead to the same full name. Running the three cases
    // on one server also shows that each setting replaces the one before.
    for (const char *directory : {"/tmp/up", "/tmp/up/", "/tmp/up///"}) {
        ASSERT_EQ(Service_SetUploadFilePath(directory, server_), 0);
        ASSERT_EQ(Service_SetUploadFileName("song.mp3", server_), 0);
        ASSERT_EQ(Service_MakeUploadFileFullName(server_), 0);
        EXPECT_STREQ(server_->uploadReceiver->fileInfo->fullName, "/tmp/up/song.mp3") << directory;
    }
    EXPECT_EQ(Service_SetUploadFilePath("/x", nullptr), 6);
    EXPECT_EQ(Service_MakeUploadFileFullName(nullptr), 6);
    EXPECT_EQ(UploadReceiver_SetUploadFileName(nullptr, server_->uploadReceiver), 6);
    EXPECT_EQ(UploadReceiver_Terminate(nullptr), 6);

    EXPECT_EQ(Service_SetAnyContainerPath("/tmp/any", 7, server_), 0);
    EXPECT_STREQ(server_->uploadReceiver->anyContainerPath, "/tmp/any");
    EXPECT_EQ(server_->uploadReceiver->anyContainerId, 7);
    // A null path clears the pair as a whole: the id becomes 0 even though 7 is passed with it.
    EXPECT_EQ(Service_SetAnyContainerPath(nullptr, 7, server_), 0);
    EXPECT_EQ(server_->uploadReceiver->anyContainerPath, nullptr);
    EXPECT_EQ(server_->uploadReceiver->anyContainerId, 0);
}

TEST_F(ServerObject, PendingUploadIsClearedOnceItsNumberIsReached)
{
    Service *cds = server_->contentDirectory;
    // Both texts are heap copies, because the server code takes them over and drops them when the
    // upload is cleared.
    cds->pendingResult = strdup("<DIDL-Lite><item id=\"10001\"></item></DIDL-Lite>");
    cds->pendingObjectId = strdup("10001");
    // The same number as the object id in the queue entry below; it is what the refresh counter is
    // compared with.
    cds->pendingUploads = 10001;
    const WebUploadEntry entry = {"/tmp/up/song.mp3", nullptr, "10001", nullptr, 0};
    web_server_queue_upload(&entry);
    // The counter has moved four past the upload's number, as if further objects had been
    // registered in the meantime.
    server_->refreshCounter = 10005;
    EXPECT_EQ(Service_RemoveTempUploadInfo(server_), 0);
    // The queued name went; the announcement stays while later objects were numbered.
    EXPECT_EQ(web_server_take_upload_file("10001"), nullptr);
    EXPECT_EQ(cds->pendingUploads, 10001);
    ASSERT_NE(cds->pendingResult, nullptr);
    // Now the counter equals the upload's number, and the announcement is cleared as well. The
    // number becomes -1, which differs from the 0 of a fresh server.
    server_->refreshCounter = 10001;
    EXPECT_EQ(Service_UploadDestroyProcedure(server_), 0);
    EXPECT_EQ(cds->pendingUploads, -1);
    EXPECT_EQ(cds->pendingResult, nullptr);
    EXPECT_EQ(cds->pendingObjectId, nullptr);
}

TEST_F(ServerObject, StopAndSwitchesWithoutRunningDevice)
{
    EXPECT_EQ(Server_Stop(nullptr), 6);
    // The fixture's server was never started, so a stop is refused with 31.
    EXPECT_EQ(Server_Stop(server_), 31);
    // The engine already finished the stack: the device is gone, which is no failure.
    server_->isRunning = 1;
    EXPECT_EQ(Server_Stop(server_), 0);
    EXPECT_EQ(server_->isRunning, 0);
    // Returns a handle on success, so failure is -1 and the reason has to be read from the last
    // error.
    EXPECT_EQ(Server_RegisterRoot(nullptr), -1);
    EXPECT_EQ(ZLT_GetLastError().code, 6);
}

TEST_F(ServerObject, InMemoryRegistrationNumbersObjectsAndCountsChildren)
{
    const int32_t folder = Server_RegisterContainerSharedDirectory("Music", 0, 1, 1, server_);
    // The counter starts at 10000 and is raised before use. Containers and items share it, which
    // is why the album gets 10002 and the song 10003.
    EXPECT_EQ(folder, 10001);
    const int32_t album = Server_RegisterContainer("Album", folder, 20, 1, 0, server_);
    EXPECT_EQ(album, 10002);
    ServerAudioData *audio = Server_MakeAudioData(1234, 60000, 128, "Artist", "Genre", "Album", "2012-03-04");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->date.year, 2012);
    DataBaseItem *song = Server_RegisterItem(SERVER_DATA_AUDIO, audio, "Song", album, 3, 1, 0, server_);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->key->value.int32, 10003);
    EXPECT_EQ(subText(song, CDS_PROP_ARTIST), "Artist");
    EXPECT_EQ(subText(song, CDS_PROP_DATE), "2012-03-04");
    EXPECT_EQ(Server_AddResourceToItem(SERVER_DATA_AUDIO, audio, song, "/music/song.mp3", server_), 0);
    // The audio data belongs to the caller and is released only after its last use, which was
    // adding the resource.
    Server_DestroyAudioData(audio);
    EXPECT_EQ(Server_GetRefreshTimes(server_), 1u);

    DBDicIter *iter = DataBase_FindInt32KeyItem(CDS_PROP_ID, folder, server_->mediaDB);
    ASSERT_TRUE(iter->ops->hasNext(iter));
    DataBaseItem *folderRecord = iter->ops->next(iter);
    iter->ops->terminate(iter);
    // Attribute 20 holds the number of direct children: the album counts, the song inside the
    // album does not.
    EXPECT_EQ(subText(folderRecord, 20), "1");
    EXPECT_EQ(subText(folderRecord, CDS_PROP_CLASS), "31");
    EXPECT_EQ(subText(folderRecord, 3), "file:/10001");

    // A parent that is not there is made bare; no child is counted for it.
    EXPECT_EQ(Server_RegisterContainer("Lost", 777, 20, 1, 0, server_), 10004);
    EXPECT_EQ(Server_RegisterContainer("x", 0, 20, 1, 0, nullptr), -1);
    // Dates: the fifth and eighth characters decide.
    ServerImageData *image = Server_MakeImageData(10, 1, 1, "20120304");
    // A date is read only with dashes in fifth and eighth place, as in "2012-03-04". Here those
    // characters are 0 and 4, so a fixed date with year 2010 and hour 1 is used instead of 2012.
    EXPECT_EQ(image->date.year, 2010);
    EXPECT_EQ(image->date.hour, 1);
    Server_DestroyImageData(image);
    // A first argument of 0 is refused with null, so callers have to check the result before using
    // it.
    EXPECT_EQ(Server_MakeImageData(0, 1, 1, nullptr), nullptr);
    ServerVideoData *video = Server_MakeVidioDataTimeBase(10, 1, 1, 1, nullptr);
    // A null date is accepted, but gives hour 0 and not the hour 1 of a malformed one.
    EXPECT_EQ(video->date.hour, 0);
    Server_DestroyVideoData(video);
}

TEST(ServerNumbers, FormulasAndClassKinds)
{
    // The sum comes to 20013; it is written out so the parts of the formula stay visible.
    EXPECT_EQ(Server_GetRegisterSourceId(10000, 10005), 10000u + 10005u + 10u - 2u);
    struct Case {
        int32_t classType;
        // The values sit on the edges of the ranges: 3 and 6 give 1, 8 and 11 give 2, 13 and 14
        // give 3, and the neighbours 2, 7, 12 and 15 give 0.
        int kind;
    } cases[] = {{2, 0}, {3, 1}, {6, 1}, {7, 0}, {8, 2}, {11, 2}, {12, 0}, {13, 3}, {14, 3}, {15, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(DMS_DetermineClassType(c.classType), c.kind) << c.classType;
    char *url = Server_MakeUrl("http://h:1", nullptr, ".mp3", 12);
    // The null middle part leaves its place empty between two slashes, hence the double slash. The
    // path made below has no such part and keeps one.
    EXPECT_STREQ(url, "http://h:1//12.mp3");
    free(url);
    char *path = Server_MakeVFSPath("/DLNA", ".mp3", 12);
    EXPECT_STREQ(path, "/DLNA/12.mp3");
    free(path);
    // The extension alone decides the whole text, both the MIME type and the profile name. As with
    // the two strings above, the caller frees the result.
    char *info = Server_MakeProtolInfo(".mp3");
    EXPECT_STREQ(info,
                 "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    free(info);
}
