/*
 * Exercises the device model through its C-style functions: devices keep icons, services and
 * sub-devices in fixed-size tables, services keep state variables, and evented variables keep a
 * subscription list. Tests build objects with the create functions, attach them, then check return
 * codes and struct fields directly. An accepted service or state variable is left to its new owner
 * to free, while a refused one stays with the test. Sub-devices differ: the tests terminate them
 * separately even while they are attached. The last test goes the other way and builds a device
 * from a parsed XML element, checking how URLs are joined and what is cut.
 */
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Description.h"
#include "dms/device/DLNA_Device.h"
#include "dms/device/DLNA_XmlHelper.h"
#include "dms/device/UpnpService_Description.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "upnp/uuid/Uuid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ties one device to a scope, so it is released even when a failed ASSERT leaves the test early.
// Tests that use a holder must not terminate its device themselves.
struct DeviceHolder {
    explicit DeviceHolder(uint32_t type = DLNA_DEVICE_MEDIA_SERVER_1) : d(Device_CreateDevice(type)) {}
    ~DeviceHolder() { Device_TerminateDevice(d); }
    Device *d;
};

} // namespace

TEST(DeviceModel, TablesFullRefuseFurtherEntriesAndKeepTheRecord)
{
    DeviceHolder device;
    // Fills the icon table to its limit with identical entries; duplicates are accepted. The limit
    // is 10, as the count checked below shows.
    for (int i = 0; i < DEVICE_MAX_ICONS; ++i)
        ASSERT_EQ(Device_AddIcon(DLNA_MIME_PNG, nullptr, "/DLNA/i.png", nullptr, 48, 48, 24, device.d), 0);
    // The eleventh icon is refused with an error code, and the count stays at 10 instead of moving
    // past the table.
    EXPECT_EQ(Device_AddIcon(DLNA_MIME_PNG, nullptr, "/DLNA/i.png", nullptr, 48, 48, 24, device.d),
              ZLT_ERR_CANNOT_ADD_ITEM);
    EXPECT_EQ(device.d->iconCount, 10u);

    // The services are created inside the call and no pointer is kept, so after success the device
    // is the one that must release them.
    for (int i = 0; i < DEVICE_MAX_SERVICES; ++i)
        ASSERT_EQ(Device_AddService(Service_CreateService(DLNA_SERVICE_CONTENT_DIRECTORY_1), device.d), 0);
    // A refused service is not taken over by the device. The test keeps the pointer for that
    // reason and has to terminate it after the check.
    Service *extra = Service_CreateService(DLNA_SERVICE_CONNECTION_MANAGER_1);
    EXPECT_EQ(Device_AddService(extra, device.d), ZLT_ERR_CANNOT_ADD_ITEM);
    EXPECT_EQ(device.d->serviceCount, 10u);
    Service_TerminateService(extra);

    // A separate service that is not attached to the device, so it needs its own terminate call.
    // The ids 0 to 21 fill its 22 places.
    Service *service = Service_CreateService(DLNA_SERVICE_CONTENT_DIRECTORY_1);
    for (uint32_t i = 0; i < SERVICE_MAX_STATE_VARIABLES; ++i)
        ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(i, "V", 0, 1, 0, nullptr), service), 0);
    // Id 22 is one past the last valid index. This table reports an out-of-bound error, unlike the
    // device tables, and the rejected variable remains the test's to free.
    StateVariable *rejected = StateVariable_Create(22, "V23", 0, 1, 0, nullptr);
    EXPECT_EQ(Service_AddStateVariable(rejected, service), ZLT_ERR_OUT_OF_BOUND);
    EXPECT_EQ(service->stateVariableCount, 22u);
    StateVariable_Terminate(rejected);
    Service_TerminateService(service);

    // One more sub-device than the table holds: entries 0 to 9 are to be accepted and entry 10
    // refused.
    Device *subs[DEVICE_MAX_SUBDEVICES + 1];
    // Iterates by reference to the pointer, because a plain copy would leave the array elements
    // uninitialised.
    for (Device *&s : subs)
        s = Device_CreateDevice(DLNA_DEVICE_MEDIA_RENDERER_1);
    for (int i = 0; i < DEVICE_MAX_SUBDEVICES; ++i)
        ASSERT_EQ(Device_AddSubDevice(subs[i], device.d), 0);
    EXPECT_EQ(Device_AddSubDevice(subs[10], device.d), ZLT_ERR_CANNOT_ADD_ITEM);
    // Frees all eleven, the ten attached ones as well as the refused one. The parent itself goes
    // later, when the holder leaves scope.
    for (Device *s : subs)
        Device_TerminateDevice(s);

    // The calls run while this array is being initialised, and the loop below only compares their
    // results. The device's service table is still full here, so the null-parameter code for a
    // null service also shows that the argument is checked before the free space.
    const struct {
        int result;
        int expected;
    } nulls[] = {{Device_AddService(nullptr, device.d), ZLT_ERR_NULL_PARAM},
                 {Device_AddSubDevice(nullptr, device.d), ZLT_ERR_NULL_PARAM},
                 {Device_AddIcon(0, nullptr, "/x", nullptr, 1, 1, 1, nullptr), ZLT_ERR_NULL_PARAM},
                 {Service_AddStateVariable(nullptr, nullptr), ZLT_ERR_NULL_PARAM}};
    for (const auto &c : nulls)
        EXPECT_EQ(c.result, c.expected);
}

// Pins the numeric type ids at their edges and the mapping between ids and URN texts in both
// directions. Id 0 stands for no type, so it doubles as the result of a failed look-up.
TEST(DeviceModel, CreationRangesAndTypeLookups)
{
    // Type 13 is still found in the cases below, so 14 is the first value above the accepted
    // device range.
    EXPECT_EQ(Device_CreateDevice(14), nullptr);
    // Service types are refused at both ends: 0 is the no-type value, and 23 follows 22, the
    // highest id looked up below.
    EXPECT_EQ(Service_CreateService(0), nullptr);
    EXPECT_EQ(Service_CreateService(23), nullptr);
    // Each text goes through both look-ups, so a device URN must give 0 as a service and the
    // reverse. The final case differs from the first only in letter case and must find nothing,
    // which makes the match case-sensitive.
    const struct {
        const char *text;
        uint32_t device, service;
    } cases[] = {{"urn:schemas-upnp-org:device:MediaServer:1", 1, 0},
                 {"urn:schemas-upnp-org:device:WifiAudioRenderer:1", 13, 0},
                 {"urn:schemas-upnp-org:service:ContentDirectory:1", 0, 1},
                 {"urn:schemas-upnp-org:service:ConnectionManager:1", 0, 4},
                 {"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1", 0, 14},
                 {"urn:schemas-upnp-org:service:Layer3Forwarding:1", 0, 22},
                 {"Not Def", 0, 0},
                 {"urn:schemas-upnp-org:device:mediaserver:1", 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(Device_GetTypeFromStr(c.text), c.device) << c.text;
        EXPECT_EQ(Service_GetTypeFromStr(c.text), c.service) << c.text;
    }
    EXPECT_EQ(Service_GetTypeFromStr(nullptr), 0u);
    // The service id text carries no version suffix, unlike the type URNs above. An id outside the
    // table yields the placeholder text instead of null, so callers can print it directly.
    EXPECT_STREQ(Service_GetIdText(3), "urn:upnp-org:serviceId:ContentDirectory");
    EXPECT_STREQ(Service_GetIdText(23), "Not Def");
    EXPECT_STREQ(Device_GetTypeText(12), "urn:schemas-upnp-org:device:WifiAudioServer:1");
}

// Runs the same sequence over eight text setters: cut an overlong value, replace a long value by a
// shorter one, empty the field with null, and refuse a null device.
TEST(DeviceModel, IdentitySettersCutReplaceAndEmpty)
{
    DeviceHolder device;
    const std::string longText(300, 'x');
    // This array and the one below are parallel: entry i of both must concern the same field, or a
    // setter would be checked against another setter's buffer.
    int (*const setters[])(const char *, Device *) = {Device_SetManufacturer, Device_SetManufacturerURL,
                                                      Device_SetModelName,    Device_SetModelNumber,
                                                      Device_SetModelURL,     Device_SetSerialNumber,
                                                      Device_SetUDN,          Device_SetFriendlyName};
    // Pointers into the device's own buffers, taken once. They stay valid through the loop because
    // the setters write in place.
    const char *const fields[] = {device.d->deviceInfo.manufacturer, device.d->deviceInfo.manufacturerURL,
                                  device.d->deviceInfo.modelName,    device.d->deviceInfo.modelNumber,
                                  device.d->deviceInfo.modelURL,     device.d->deviceInfo.serialNumber,
                                  device.d->deviceInfo.UDN,          device.d->deviceInfo.friendlyName};
    for (size_t i = 0; i < std::size(setters); ++i) {
        EXPECT_EQ(setters[i](longText.c_str(), device.d), 0);
        // Of 300 characters 255 are kept. An overlong value is shortened and still reported as
        // success, so a caller cannot tell from the result that text was lost.
        EXPECT_EQ(std::string(fields[i]), longText.substr(0, 255)) << i;
        // Writing six characters and then two shows that the shorter text ends properly and
        // nothing of the longer one remains visible.
        EXPECT_EQ(setters[i]("abcdef", device.d), 0);
        EXPECT_EQ(setters[i]("ab", device.d), 0);
        EXPECT_STREQ(fields[i], "ab");
        // A null text is a valid way to clear the field and returns 0; a null device is the error.
        EXPECT_EQ(setters[i](nullptr, device.d), 0);
        EXPECT_STREQ(fields[i], "");
        EXPECT_EQ(setters[i]("x", nullptr), ZLT_ERR_NULL_PARAM);
    }
    // The device's own friendly name is stored escaped, whole entities only.
    EXPECT_EQ(Device_SetFriendlyName("R&B's", device.d), 0);
    // Escaping lengthens the text: the ampersand takes five characters and the apostrophe six, so
    // five characters of input become fourteen.
    EXPECT_STREQ(device.d->deviceInfo.friendlyName, "R&amp;B&apos;s");
    // A hundred ampersands would need 500 characters once escaped. Exactly 51 entities of five
    // characters make 255, so the cut falls on an entity border here.
    EXPECT_EQ(Device_SetFriendlyName(std::string(100, '&').c_str(), device.d), 0);
    EXPECT_EQ(strlen(device.d->deviceInfo.friendlyName), 255u); // 51 whole "&amp;"

    // The setter does not store the text as given: it appends a colon and a phrase chosen by the
    // device type. The renderer below gets a different phrase for the same input.
    EXPECT_EQ(Device_SetModelDescription("Quillmesh", device.d), 0);
    EXPECT_STREQ(device.d->deviceInfo.modelDescription, "Quillmesh:UPnP Media Server");
    DeviceHolder renderer(DLNA_DEVICE_MEDIA_RENDERER_1);
    EXPECT_EQ(Device_SetModelDescription("Quillmesh", renderer.d), 0);
    EXPECT_STREQ(renderer.d->deviceInfo.modelDescription, "Quillmesh:UPnP Media Renderer");
}

// Checks that a prepared description contains the friendly name as it was stored, then the two
// description calls that only report an error code, and finally the UUID generator.
TEST(DeviceModel, OwnDescriptionWritesTheStoredName)
{
    DeviceHolder device;
    DeviceInfo *i = &device.d->deviceInfo;
    Device_SetFriendlyName("Den & Hall", device.d);
    // Gives the other identity fields a short value by writing straight into the buffers,
    // bypassing the setters. The friendly name is left out because it has just been set.
    for (char *field : {i->manufacturer, i->manufacturerURL, i->modelDescription, i->modelName, i->modelNumber,
                        i->modelURL, i->serialNumber, i->UDN})
        strcpy(field, "v");
    ASSERT_EQ(Device_PrepareDescription(device.d), 0);
    // The name was escaped when it was set, so it must be copied as it is. Escaping again while
    // writing would turn the ampersand of the entity into another entity, and this search would
    // fail.
    EXPECT_NE(std::string(device.d->description).find("<friendlyName>Den &amp; Hall</friendlyName>"),
              std::string::npos);
    EXPECT_EQ(Device_WriteDescription(device.d, nullptr, 0), ZLT_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(Device_CalcDescriptionLength(device.d), ZLT_ERR_NOT_IMPLEMENTED);
    // The buffers are zeroed first. A UUID in text form is 32 hexadecimal digits and four hyphens,
    // 36 characters, so the buffer also needs room for the terminator.
    char first[UUID_TEXT_SIZE] = {}, second[UUID_TEXT_SIZE] = {};
    ASSERT_EQ(Device_GenerateUUID(first), 0);
    ASSERT_EQ(Device_GenerateUUID(second), 0);
    EXPECT_EQ(strlen(first), 36u);
    // Two calls in direct succession must differ, so the result cannot depend on a value that
    // stays the same between them.
    EXPECT_STRNE(first, second);
    EXPECT_EQ(Device_GenerateUUID(nullptr), ZLT_ERR_NULL_PARAM);
}

// Follows the slots of the sub-device table through add, remove and add again. Slots are emptied
// in place and not closed up, so code that walks the table has to expect null entries before the
// end.
TEST(DeviceModel, SubDeviceSlotsAreReusedAndRemovedByType)
{
    DeviceHolder root;
    Device *renderer = Device_CreateDevice(DLNA_DEVICE_MEDIA_RENDERER_1);
    Device *server = Device_CreateDevice(DLNA_DEVICE_MEDIA_SERVER_1);
    Device *other = Device_CreateDevice(DLNA_DEVICE_MEDIA_SERVER_1);
    ASSERT_EQ(Device_AddSubDevice(renderer, root.d), 0);
    ASSERT_EQ(Device_AddSubDevice(server, root.d), 0);
    EXPECT_EQ(Device_RemoveSubDevice(root.d, DLNA_DEVICE_MEDIA_RENDERER_1), 0); // frees renderer
    // The removed renderer leaves a gap at index 0; the server is not moved down to fill it.
    EXPECT_EQ(root.d->subDevices[0], nullptr);
    // The new device goes into the first empty slot, not behind the last used one. The count
    // therefore returns to 2 with slots 0 and 1 in use.
    ASSERT_EQ(Device_AddSubDevice(other, root.d), 0);
    EXPECT_EQ(root.d->subDevices[0], other);
    EXPECT_EQ(root.d->subDeviceCount, 2u);
    EXPECT_EQ(Device_RemoveSubDevice(nullptr, 1), ZLT_ERR_NULL_PARAM);
    // Both are still attached but are terminated by the test itself. The renderer is missing here
    // because removing it already freed it, and a second call would free it twice.
    Device_TerminateDevice(server);
    Device_TerminateDevice(other);
}

// Covers the two ways to find a variable: by id, directly in the service, and by name, through a
// snapshot list that has to be made and stored in the service first.
TEST(DeviceModel, StateVariablesSnapshotsAndCaseSensitiveLookUp)
{
    Service *service = Service_CreateService(DLNA_SERVICE_CONNECTION_MANAGER_1);
    // The arguments are id, name, evented flag, value kind, number and text. Kind 1 takes its
    // value from the number and kind 2 from the text; ids follow the order of adding, starting at
    // 0.
    ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(0, "SystemUpdateID", 1, 1, -7, nullptr), service), 0);
    ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(1, "SourceProtocolInfo", 1, 2, 0, "http-get:*"), service), 0);
    ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(2, "SinkProtocolInfo", 0, 2, 0, nullptr), service), 0);
    ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(3, nullptr, 0, 1, 5, nullptr), service), 0);
    // Only a variable created with the evented flag gets a subscription list, so code must test
    // the pointer before using it on others.
    EXPECT_NE(service->stateVariables[0]->subscriptions, nullptr);
    EXPECT_EQ(service->stateVariables[2]->subscriptions, nullptr);

    StateVariableList *list = Service_CreateStateVariableList(service);
    ASSERT_NE(list, nullptr);
    // The look-up by name works on this list, so it must be set before the calls below.
    // Terminating the service later releases the list too, and the test does not free it
    // separately.
    service->variableList = list; // owned by the service from here
    ASSERT_EQ(list->count, 4);
    // The snapshot holds text only: the number -7 becomes a string, a missing name becomes an
    // empty string, but a missing text value stays null. Readers of the values must therefore
    // allow for null.
    const struct {
        const char *name, *value;
    } expected[] = {{"SystemUpdateID", "-7"}, {"SourceProtocolInfo", "http-get:*"}, {"SinkProtocolInfo", nullptr},
                    {"", "5"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(list->names[i], expected[i].name);
        if (expected[i].value)
            EXPECT_STREQ(list->values[i], expected[i].value);
        else
            EXPECT_EQ(list->values[i], nullptr);
    }
    // The result is the service's own variable, not a copy, hence the pointer comparison. It must
    // not be freed by the caller.
    EXPECT_EQ(Service_FindStateVariableByName("SystemUpdateID", service), service->stateVariables[0]);
    EXPECT_EQ(Service_FindStateVariableByName("systemupdateid", service), nullptr);
    EXPECT_EQ(Service_FindStateVariableByName("SinkProtocolInfo", nullptr), nullptr);
    EXPECT_EQ(Service_FindStateVariable(2, service), service->stateVariables[2]);
    EXPECT_EQ(Service_FindStateVariable(9, service), nullptr);

    // A variable added after the snapshot is not looked at until a new one is made.
    ASSERT_EQ(Service_AddStateVariable(StateVariable_Create(4, "Late", 0, 1, 0, nullptr), service), 0);
    EXPECT_EQ(Service_FindStateVariableByName("Late", service), nullptr);
    EXPECT_EQ(Service_CreateStateVariableList(nullptr), nullptr);
    Service_TerminateService(service);
}

// Checks the two orderings of subscription records, including null keys and null records, and then
// removal from a variable's subscription list.
TEST(DeviceModel, SubscriptionComparatorsAndListRemoval)
{
    // The records order oppositely by device and by SID, so a comparator reading the wrong field
    // would return the wrong sign. The casts are needed because the fields are not const; the
    // literals must only be read.
    SubscriptionInfo a{const_cast<char *>("dev-a"), const_cast<char *>("sid-2")};
    SubscriptionInfo b{const_cast<char *>("dev-b"), const_cast<char *>("sid-1")};
    SubscriptionInfo none{nullptr, nullptr};
    // A null key sorts before a text key, and two null keys are equal, so records with unset
    // fields still have a consistent place in the order.
    const struct {
        int (*compare)(const void *, const void *);
        const void *x, *y;
        int sign;
    } cases[] = {
        {SubscriptionInfo_ComparatorByDevice, &a, &a, 0},  {SubscriptionInfo_ComparatorByDevice, &a, &b, -1},
        {SubscriptionInfo_ComparatorBySID, &a, &b, 1},     {SubscriptionInfo_ComparatorByDevice, &none, &a, -1},
        {SubscriptionInfo_ComparatorBySID, &a, &none, 1},  {SubscriptionInfo_ComparatorBySID, &none, &none, 0},
    };
    for (const auto &c : cases) {
        const int r = c.compare(c.x, c.y);
        // Reduces the result to -1, 0 or 1, since string comparison promises only a sign. For
        // example, a result of -5 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // A null record, as opposed to a null key inside a record, gives INT_MIN whichever side it is
    // on.
    EXPECT_EQ(SubscriptionInfo_ComparatorByDevice(nullptr, &a), INT_MIN);
    EXPECT_EQ(SubscriptionInfo_ComparatorBySID(&a, nullptr), INT_MIN);

    StateVariable *evented = StateVariable_Create(0, "E", 1, 2, 0, "v");
    // The record and its strings come from the C allocator and are handed to the list. The test
    // does not free them after the removal below.
    SubscriptionInfo *record = static_cast<SubscriptionInfo *>(calloc(1, sizeof(SubscriptionInfo)));
    record->device = strdup("dev-a");
    record->sid = strdup("uuid:1");
    LinearList *subs = StateVariable_GetSubList(evented);
    ASSERT_NE(subs, nullptr);
    ASSERT_EQ(subs->ops->add(record, subs), 0);
    // An unknown SID is reported and removes nothing, so the matching call that follows still
    // finds the record and brings the count to 0.
    EXPECT_EQ(StateVariable_RemoveSubscriptionBySID("uuid:2", evented), ZLT_ERR_NOT_EXIST);
    EXPECT_EQ(StateVariable_RemoveSubscriptionBySID("uuid:1", evented), 0);
    EXPECT_EQ(subs->ops->count(subs), 0);
    // Created without the evented flag, so there is no list to search. That is reported as an
    // invalid data type and kept apart from a subscription that is not found.
    StateVariable *plain = StateVariable_Create(1, "P", 0, 1, 0, nullptr);
    EXPECT_EQ(StateVariable_RemoveSubscriptionByDevice("dev-a", plain), ZLT_ERR_INVALID_DATA_TYPE);
    EXPECT_EQ(StateVariable_RemoveSubscriptionByDevice("dev-a", nullptr), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(StateVariable_AddSubscription(&a, evented), ZLT_ERR_NOT_IMPLEMENTED);
    // The null check comes before the not-implemented answer, so the two calls return different
    // codes.
    EXPECT_EQ(StateVariable_AddSubscription(nullptr, evented), ZLT_ERR_NULL_PARAM);
    StateVariable_Terminate(evented);
    StateVariable_Terminate(plain);
}

// Parses a description document, turns its device element into a device, and checks type look-up,
// text decoding, URL joining and the service limit. It then copies parts of the result and tries
// elements that must be refused.
TEST(DeviceModel, DeviceReadFromADescriptionElement)
{
    // Builds twelve services, two more than a device holds. Even indexes are ContentDirectory and
    // odd ones ConnectionManager, so the order can be checked. The three URLs differ in form on
    // purpose: a path from the root, a relative name and a complete URL.
    const std::string services = [] {
        std::string s;
        for (int i = 0; i < 12; ++i)
            s += "<service><serviceType>urn:schemas-upnp-org:service:" +
                 std::string(i % 2 ? "ConnectionManager:1" : "ContentDirectory:1") +
                 "</serviceType><serviceId>x</serviceId><SCPDURL>/s" + std::to_string(i) +
                 ".xml</SCPDURL><controlURL>ctl</controlURL><eventSubURL>http://10.0.0.9/ev</eventSubURL></service>";
        return s;
    }();
    const std::string description =
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\"><device>"
        "<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType><friendlyName>Den &amp; Hall"
        "</friendlyName><manufacturer>Velmora</manufacturer><modelName>R1</modelName><UPC>123</UPC>"
        "<dlna:X_DLNACAP>playcontainer-0-1</dlna:X_DLNACAP><UDN>uuid:abcd-1234</UDN><iconList><icon>"
        "<mimetype>image/png</mimetype><width>48</width><height>48</height><depth>24</depth><url>/icons/a.png</url>"
        "</icon></iconList><serviceList>" +
        services + "</serviceList></device></root>";
    IXML_Document *doc = ixmlParseBuffer(description.c_str());
    ASSERT_NE(doc, nullptr);
    IXML_NodeList *devices = ixmlDocument_getElementsByTagName(doc, "device");
    IXML_Element *element = reinterpret_cast<IXML_Element *>(ixmlNodeList_item(devices, 0));
    // Frees only the list; the element belongs to the document and stays usable until that is
    // freed.
    ixmlNodeList_free(devices);

    Device *device = Device_CreateDeviceFromXml("http://127.0.0.1:49152/desc/description.xml", element);
    ASSERT_NE(device, nullptr);
    const DeviceInfo &info = device->deviceInfo;
    EXPECT_EQ(info.deviceType, 4u);
    EXPECT_STREQ(info.UDN, "uuid:abcd-1234");
    // The USN is not in the XML: it is composed of the UDN, two colons and the device type text.
    EXPECT_STREQ(info.USN, "uuid:abcd-1234::urn:schemas-upnp-org:device:MediaRenderer:1");
    EXPECT_STREQ(info.location, "http://127.0.0.1:49152/desc/description.xml");
    // Here the name is stored decoded, while the setter for a device's own name stores it escaped.
    // Code that writes this field into XML must know which kind of device it has.
    EXPECT_STREQ(info.friendlyName, "Den & Hall");
    EXPECT_STREQ(info.UPC, "123");
    EXPECT_STREQ(info.dlnaCap, "playcontainer-0-1");
    // An element absent from the XML leaves an empty string, not a failure.
    EXPECT_STREQ(info.manufacturerURL, "");
    ASSERT_EQ(device->iconCount, 1u);
    EXPECT_EQ(device->icons[0].mimeType, static_cast<uint32_t>(DLNA_MIME_PNG));
    EXPECT_EQ(device->icons[0].width, 48);
    EXPECT_EQ(device->icons[0].depth, 24);
    // A path with a leading slash replaces the whole path of the base URL; host and port are kept.
    EXPECT_STREQ(device->icons[0].url, "http://127.0.0.1:49152/icons/a.png");
    ASSERT_EQ(device->serviceCount, 10u); // the eleventh and twelfth are dropped
    const Service *first = device->services[0];
    EXPECT_EQ(first->serviceType, 1u);
    EXPECT_EQ(device->services[1]->serviceType, 4u);
    EXPECT_STREQ(first->SCPDURL, "http://127.0.0.1:49152/s0.xml");
    // The stack keeps the base's last segment when it joins a relative path.
    EXPECT_STREQ(first->controlURL, "http://127.0.0.1:49152/desc/description.xml/ctl");
    // A complete URL is taken over unchanged and not joined to the base.
    EXPECT_STREQ(first->eventSubURL, "http://10.0.0.9/ev");
    // The service's copy of the UDN drops the uuid: prefix that the device's own field keeps, so
    // the two cannot be compared directly.
    EXPECT_STREQ(first->UDN, "abcd-1234");

    DeviceInfo *copy = Device_DuplicateDeviceInfo(device);
    ASSERT_NE(copy, nullptr);
    // The copy must match byte for byte over the whole struct, which includes whatever lies behind
    // the terminators in the text buffers.
    EXPECT_EQ(memcmp(copy, &device->deviceInfo, sizeof(DeviceInfo)), 0);
    Device_ClearDeviceInfo(copy);
    IconList *icons = IconList_CreateIconList(device->icons, device->iconCount);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->count, 1u);
    EXPECT_STREQ(icons->icons[0].url, device->icons[0].url);
    IconList_TerminateIConList(icons);
    Device_TerminateDevice(device);

    // Not a device element, or a type outside the table.
    IXML_NodeList *roots = ixmlDocument_getElementsByTagName(doc, "root");
    // The root element contains a valid device, yet it is refused: the element passed in must be
    // the device itself, and its descendants do not count.
    EXPECT_EQ(Device_CreateDeviceFromXml("http://127.0.0.1/", reinterpret_cast<IXML_Element *>(ixmlNodeList_item(roots, 0))),
              nullptr);
    ixmlNodeList_free(roots);
    ixmlDocument_free(doc);
    // Here the element name is right but the type text is unknown, so creation fails on the type
    // alone.
    IXML_Document *unknown = ixmlParseBuffer("<device><deviceType>urn:x:device:Toaster:1</deviceType></device>");
    EXPECT_EQ(Device_CreateDeviceFromXml("http://127.0.0.1/",
                                         reinterpret_cast<IXML_Element *>(ixmlNode_getFirstChild(
                                             reinterpret_cast<IXML_Node *>(unknown)))),
              nullptr);
    ixmlDocument_free(unknown);
}
