/*
 * Builds device descriptions with Engine_WriteDescription and compares them character by character
 * with documents assembled here from separate copies of the templates. ServerDevice owns the
 * device and its identity; build writes the document into the device and text reads it back. The
 * main documents are also given to xmllint, which must be installed, and /tmp must be writable.
 * The remaining tests cover escaping and cutting of the friendly name, refused input, tracing,
 * optional lists and the limit of the work buffer.
 */
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Description.h"
#include "dms/device/DLNA_Device.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "fakes/FakeMediaHost.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The fixed pieces of the device description, written out here on their own.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
    "<major>1</major><minor>0</minor></specVersion><device><dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:"
    "device-1-0\">DMS-1.50</dlna:X_DLNADOC><dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">"
    "M-DMS-1.50</dlna:X_DLNADOC><deviceType>%s</deviceType><friendlyName>%s</friendlyName><manufacturer>%s"
    "</manufacturer><manufacturerURL>%s</manufacturerURL><modelDescription>%s</modelDescription><modelName>%s"
    "</modelName><modelNumber>%s</modelNumber><modelURL>%s</modelURL><serialNumber>%s</serialNumber><UPC/>"
    "<UDN>uuid:%s</UDN>";
// The values go in as type, width, height, depth and URL.
const char kIcon[] = "<icon><mimetype>%s</mimetype><width>%d</width><height>%d</height><depth>%d</depth>"
                     "<url>%s</url></icon>";
const char kService[] = "<service><serviceType>%s</serviceType><serviceId>%s</serviceId><SCPDURL>%s</SCPDURL>"
                        "<controlURL>%s</controlURL><eventSubURL>%s</eventSubURL></service>";

// Fills a template as printf does. The compiler cannot check the arguments against a template
// passed as a parameter, so their number and types must match by hand. A result over 8191
// characters would be cut.
template <typename... A> std::string format(const char *f, A... args)
{
    char buffer[8192];
    snprintf(buffer, sizeof buffer, f, args...);
    return buffer;
}

// Sets every text field of the identity, since the description is refused while one is empty. The
// UDN goes in without "uuid:", because the header template adds that prefix.
void fillIdentity(DeviceInfo *info, const char *friendlyName)
{
    info->deviceType = DLNA_DEVICE_MEDIA_SERVER_1;
    Device_CopyText(info->friendlyName, DEVICE_TEXT_SIZE, friendlyName);
    Device_CopyText(info->manufacturer, DEVICE_TEXT_SIZE, "Velmora");
    Device_CopyText(info->manufacturerURL, DEVICE_TEXT_SIZE, "http://www.velmora.example/");
    Device_CopyText(info->modelDescription, DEVICE_TEXT_SIZE, "Quillmesh:iOS UPnP Media Server");
    Device_CopyText(info->modelName, DEVICE_TEXT_SIZE, "Quillmesh DMS");
    Device_CopyText(info->modelNumber, DEVICE_TEXT_SIZE, "3.4");
    Device_CopyText(info->modelURL, DEVICE_TEXT_SIZE, "http://www.velmora.example/dms");
    Device_CopyText(info->serialNumber, DEVICE_TEXT_SIZE, "0001");
    Device_CopyText(info->UDN, DEVICE_TEXT_SIZE, "6a1f3c0e-1d2b-4c5d-8e9f-00a1b2c3d4e5");
}

// Creates a service whose three URLs derive from the prefix: "cds" gives "/DLNA/cdscontrol". The
// caller either hands it to a device or ends it with Service_TerminateService.
Service *makeService(uint32_t type, const char *prefix)
{
    Service *s = Service_CreateService(type);
    snprintf(s->SCPDURL, sizeof s->SCPDURL, "/DLNA/%sdescription.xml", prefix);
    snprintf(s->controlURL, sizeof s->controlURL, "/DLNA/%scontrol", prefix);
    snprintf(s->eventSubURL, sizeof s->eventSubURL, "/DLNA/%sevent", prefix);
    return s;
}

// The server's device: four icons in the host's order, ContentDirectory then ConnectionManager.
struct ServerDevice {
    ServerDevice(const char *friendlyName = "Living room PC")
    {
        device = Device_CreateDevice(DLNA_DEVICE_MEDIA_SERVER_1);
        fillIdentity(&identity, friendlyName);
        const struct {
            uint32_t mime;
            int size;
            const char *url;
        } icons[] = {{DLNA_MIME_JPEG, 48, "/DLNA/DMS_ICON_0.jpg"},
                     {DLNA_MIME_JPEG, 120, "/DLNA/DMS_ICON_1.jpg"},
                     {DLNA_MIME_PNG, 48, "/DLNA/DMS_ICON_2.png"},
                     {DLNA_MIME_PNG, 120, "/DLNA/DMS_ICON_3.png"}};
        // EXPECT is needed here because ASSERT returns from the function, which a constructor does
        // not allow.
        for (const auto &i : icons)
            EXPECT_EQ(Device_AddIcon(i.mime, nullptr, i.url, "/tmp/icon", i.size, i.size, 24, device), 0);
        EXPECT_EQ(Device_AddService(makeService(DLNA_SERVICE_CONTENT_DIRECTORY_1, "cds"), device), 0);
        // Services are written in the order they were added, and a later test relies on
        // ConnectionManager being services[1].
        EXPECT_EQ(Device_AddService(makeService(DLNA_SERVICE_CONNECTION_MANAGER_1, "cms"), device), 0);
    }
    ~ServerDevice() { Device_TerminateDevice(device); }
    int build() { return Engine_WriteDescription(&identity, device, 1); }
    // The description is null until a build succeeds; that reads as an empty text here.
    std::string text() const { return device->description ? device->description : ""; }

    DeviceInfo identity{};
    Device *device;
};

// Assembles the document expected for ServerDevice, with the same order of icons and services. The
// friendly name is passed already escaped, because the identity holds the raw name; the other
// fields go in unchanged.
std::string expectedDocument(const DeviceInfo &i, const char *escapedName)
{
    std::string d = format(kHeader, "urn:schemas-upnp-org:device:MediaServer:1", escapedName, i.manufacturer,
                           i.manufacturerURL, i.modelDescription, i.modelName, i.modelNumber, i.modelURL,
                           i.serialNumber, i.UDN);
    d += "<iconList>";
    d += format(kIcon, "image/jpeg", 48, 48, 24, "/DLNA/DMS_ICON_0.jpg");
    d += format(kIcon, "image/jpeg", 120, 120, 24, "/DLNA/DMS_ICON_1.jpg");
    d += format(kIcon, "image/png", 48, 48, 24, "/DLNA/DMS_ICON_2.png");
    d += format(kIcon, "image/png", 120, 120, 24, "/DLNA/DMS_ICON_3.png");
    d += "</iconList><serviceList>";
    d += format(kService, "urn:schemas-upnp-org:service:ContentDirectory:1", "urn:upnp-org:serviceId:ContentDirectory",
                "/DLNA/cdsdescription.xml", "/DLNA/cdscontrol", "/DLNA/cdsevent");
    d += format(kService, "urn:schemas-upnp-org:service:ConnectionManager:1",
                "urn:upnp-org:serviceId:ConnectionManager", "/DLNA/cmsdescription.xml", "/DLNA/cmscontrol",
                "/DLNA/cmsevent");
    d += "</serviceList></device></root>";
    return d;
}

// xmllint's verdict on a document.
bool xmllintAccepts(const std::string &document)
{
    // mkstemp writes the final name into this array, so it cannot be a pointer to a literal.
    char path[] = "/tmp/qm_description_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    // A short write counts as a failure, so that xmllint never judges half a document.
    const bool written = write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size());
    close(fd);
    // Only the exit status matters, so output and error messages are dropped. If xmllint is not
    // installed the status is nonzero too, and the document counts as rejected.
    const std::string command = std::string("xmllint --noout ") + path + " 2>/dev/null";
    const bool ok = written && system(command.c_str()) == 0;
    // The file has to stay until xmllint has finished with it.
    unlink(path);
    return ok;
}

// Returns the escaped name as a std::string and frees the library's buffer; null becomes "<null>",
// so it cannot be confused with an empty name.
std::string escaped(const char *name)
{
    char *e = Engine_MakeFriendlyNameForDescription(name);
    std::string s = e ? e : "<null>";
    free(e);
    return s;
}

} // namespace

TEST(DeviceDescription, FilledIdentityGivesTheExactDocumentThatXmllintAccepts)
{
    ServerDevice server;
    ASSERT_EQ(server.build(), 0);
    EXPECT_EQ(server.text(), expectedDocument(server.identity, "Living room PC"));
    EXPECT_TRUE(xmllintAccepts(server.text()));
    // The document is expected on a single line.
    EXPECT_EQ(server.text().find('\n'), std::string::npos);
    // Compares the template in the program with the copy above, so a change on one side is noticed
    // directly.
    EXPECT_STREQ(GLOBAL_DEVICE_DESCRIPTION_HEADER, kHeader);
}

TEST(DeviceDescription, FriendlyNameSpecialsAreEscapedOnceEach)
{
    ServerDevice server("A&'\"<>");
    ASSERT_EQ(server.build(), 0);
    EXPECT_EQ(server.text(), expectedDocument(server.identity, "A&amp;&apos;&quot;&lt;&gt;"));
    EXPECT_TRUE(xmllintAccepts(server.text()));
    // The identity keeps the raw name; only the document carries entities.
    EXPECT_STREQ(server.identity.friendlyName, "A&'\"<>");
}

TEST(DeviceDescription, EscapingReplacesEachSpecialByItsEntity)
{
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"plain", "plain"},
        {"A&'\"<>", "A&amp;&apos;&quot;&lt;&gt;"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&amp;", "&amp;amp;"}, // the input's ampersand is escaped, once
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escaped(c.name), c.expected) << c.name;
    // Null stays null, while an empty name gives an empty text.
    EXPECT_EQ(Engine_MakeFriendlyNameForDescription(nullptr), nullptr);
}

TEST(DeviceDescription, LongEscapedNamesAreCutOnEntityAndCharacterBoundaries)
{
    // An apostrophe becomes six characters, so 255 of them would need 1530. With a limit of 511,
    // 85 whole entities fit (510), and the one character left over stays unused.
    const std::string apostrophes(255, '\'');
    std::string entities;
    for (int i = 0; i < 85; ++i)
        entities += "&apos;";
    // 200 letters and 55 ampersands fit whole (475 characters).
    const std::string letters = std::string(200, 'a') + std::string(55, '&');
    std::string lettersEscaped = std::string(200, 'a');
    for (int i = 0; i < 55; ++i)
        lettersEscaped += "&amp;";
    // 505 characters of entities leave 6: room for two three-byte characters, not a third.
    std::string utf8 = std::string(101, '&') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
    std::string utf8Escaped;
    for (int i = 0; i < 101; ++i)
        utf8Escaped += "&amp;";
    // Two three-byte characters bring the text to 505 + 6 = 511, so the limit itself may be
    // reached.
    utf8Escaped += "\xE2\x82\xAC\xE2\x82\xAC";
    // 100 "&lt;" (400) then 30 "&quot;" would need 580: 18 quotes fit (508), the 19th would cross 511.
    const std::string mixed = std::string(100, '<') + std::string(30, '"');
    std::string mixedEscaped;
    for (int i = 0; i < 100; ++i)
        mixedEscaped += "&lt;";
    for (int i = 0; i < 18; ++i)
        mixedEscaped += "&quot;";

    const struct {
        std::string name, expected;
    } cases[] = {{apostrophes, entities}, {letters, lettersEscaped}, {utf8, utf8Escaped}, {mixed, mixedEscaped}};
    for (const auto &c : cases) {
        const std::string e = escaped(c.name.c_str());
        EXPECT_EQ(e, c.expected) << c.name;
        EXPECT_LE(e.size(), 511u);
        // The cut name is also put through a full build: an entity or a UTF-8 character cut in
        // half would make the document malformed, and xmllint would reject it.
        ServerDevice server(c.name.c_str());
        ASSERT_EQ(server.build(), 0);
        EXPECT_TRUE(xmllintAccepts(server.text())) << c.name;
    }
}

TEST(DeviceDescription, RefusesWhileAnyIdentityFieldIsEmpty)
{
    // These are the text fields that fillIdentity sets. The device type is missing because it is a
    // number, not a text that can be empty.
    const size_t offsets[] = {offsetof(DeviceInfo, friendlyName),     offsetof(DeviceInfo, manufacturer),
                              offsetof(DeviceInfo, manufacturerURL),  offsetof(DeviceInfo, modelDescription),
                              offsetof(DeviceInfo, modelName),        offsetof(DeviceInfo, modelNumber),
                              offsetof(DeviceInfo, modelURL),         offsetof(DeviceInfo, serialNumber),
                              offsetof(DeviceInfo, UDN)};
    for (size_t offset : offsets) {
        ServerDevice server;
        // A zero in the first byte makes the field at this offset an empty string and leaves the
        // other fields filled.
        reinterpret_cast<char *>(&server.identity)[offset] = '\0';
        EXPECT_EQ(server.build(), ZLT_ERR_NULL_PARAM) << offset;
        // A refused build must not leave a partial document behind.
        EXPECT_EQ(server.device->description, nullptr);
    }
    ServerDevice server;
    EXPECT_EQ(Engine_WriteDescription(nullptr, server.device, 1), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(Engine_WriteDescription(&server.identity, nullptr, 1), ZLT_ERR_NULL_PARAM);
}

TEST(DeviceDescription, TheDocumentGoesToTheLowTraceOnceAndNotToStandardOutput)
{
    using qm::fakes::FakeMediaHost;
    // The count at the end relies on a log that starts empty.
    FakeMediaHost::reset();
    ZLT_OS_SetDebugOut(FakeMediaHost::NSLOG);
    // The module's debug output and its low trace are two switches, and both are turned on for the
    // engine.
    ZLT_DebugModule(ZLT_MODULE_ENGINE, 1);
    ZLT_DebugModuleTraceLow(ZLT_MODULE_ENGINE, 1);
    ServerDevice server;
    // Capturing begins after the device is set up, so only what the build prints is collected.
    testing::internal::CaptureStdout();
    const int result = server.build();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The debug settings outlast this test, so they are put back before the first ASSERT, which
    // could otherwise leave early with tracing still on.
    ZLT_DebugModuleTraceLow(ZLT_MODULE_ENGINE, 0);
    ZLT_DebugModule(ZLT_MODULE_ENGINE, 0);
    ZLT_OS_SetDebugOut(nullptr);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(printed, "");
    // A line counts only if it is marked [LOW] and holds the whole document, so a document split
    // over several lines would give 0 and a repeated one 2.
    int traced = 0;
    for (const std::string &line : FakeMediaHost::logLines())
        if (line.find("[LOW]") != std::string::npos && line.find("Description : " + server.text()) != std::string::npos)
            ++traced;
    EXPECT_EQ(traced, 1);
}

TEST(DeviceDescription, OptionalListsAndOutOfTableIndices)
{
    Device *bare = Device_CreateDevice(DLNA_DEVICE_MEDIA_SERVER_1);
    DeviceInfo identity{};
    fillIdentity(&identity, "Bare");
    // Index 14 has no device type text, so the fallback "Not Def" is written. The MIME fallback
    // further down is spelled "not def".
    identity.deviceType = 14;
    ASSERT_EQ(Engine_WriteDescription(&identity, bare, 1), 0);
    const std::string text = bare->description;
    EXPECT_NE(text.find("<deviceType>Not Def</deviceType>"), std::string::npos);
    // A list without entries is left out entirely, not written as an empty element.
    for (const char *absent : {"<iconList>", "<serviceList>", "<deviceList>"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The two closing tags are 9 + 7 = 16 characters long.
    EXPECT_EQ(text.substr(text.size() - 16), "</device></root>");

    // The icon is accepted with a type index beyond the table; the fallback text appears only when
    // the description is written. Writing again on the same device replaces the earlier document.
    EXPECT_EQ(Device_AddIcon(221, nullptr, "/DLNA/x", nullptr, 1, 1, 8, bare), 0);
    ASSERT_EQ(Engine_WriteDescription(&identity, bare, 1), 0);
    EXPECT_NE(std::string(bare->description).find("<mimetype>not def</mimetype>"), std::string::npos);
    Device_TerminateDevice(bare);
}

TEST(DeviceDescription, FailedServiceElementKeepsThePreviousDocument)
{
    ServerDevice server;
    ASSERT_EQ(server.build(), 0);
    const std::string before = server.text();
    // Emptying the control URL of the second service makes its element fail after the header, the
    // icons and the first service have already been produced.
    server.device->services[1]->controlURL[0] = '\0';
    // The build reports a general error here, whereas Service_PrepareDescription itself answers an
    // empty URL with ZLT_ERR_NULL_PARAM.
    EXPECT_EQ(server.build(), ZLT_ERR_GENERIC);
    EXPECT_EQ(server.text(), before);
}

TEST(DeviceDescription, DocumentOverTheWorkBufferFailsWithOne)
{
    // Ten sub-devices with ten services of long URLs each need far more than 19,999 characters.
    ServerDevice server;
    // The pointers are kept here as well, because some sub-devices are unlinked from the root
    // further down and must still be freed.
    Device *subs[DEVICE_MAX_SUBDEVICES];
    // Each path has 251 characters. Two of them in each of 100 services make 50,200 characters
    // before any markup.
    const std::string longPath = "/" + std::string(250, 'p');
    // The loop variable is a reference so that each new device is stored in the array.
    for (Device *&sub : subs) {
        sub = Device_CreateDevice(DLNA_DEVICE_MEDIA_RENDERER_1);
        for (int s = 0; s < DEVICE_MAX_SERVICES; ++s) {
            Service *service = makeService(DLNA_SERVICE_CONTENT_DIRECTORY_1, "x");
            Device_CopyText(service->SCPDURL, SERVICE_URL_SIZE, longPath.c_str());
            Device_CopyText(service->controlURL, SERVICE_URL_SIZE, longPath.c_str());
            Device_AddService(service, sub);
        }
        ASSERT_EQ(Device_AddSubDevice(sub, server.device), 0);
    }
    EXPECT_EQ(server.build(), ZLT_ERR_GENERIC);
    EXPECT_EQ(server.device->description, nullptr);

    // Two sub-devices fit: each is listed with the root's UDN and its own type.
    for (int i = 2; i < DEVICE_MAX_SUBDEVICES; ++i)
        server.device->subDevices[i] = nullptr;
    // The two remaining sub-devices bring about 10,000 characters of long URLs, which leaves room
    // for the markup. This also shows that an earlier failed build does not block a later one.
    ASSERT_EQ(server.build(), 0);
    const std::string text = server.text();
    EXPECT_NE(text.find("<deviceList><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"),
              std::string::npos);
    EXPECT_NE(text.find("<UDN>uuid:6a1f3c0e-1d2b-4c5d-8e9f-00a1b2c3d4e5</UDN><UPC>UPNPD</UPC>"), std::string::npos);
    // The sub-devices were never given an identity; the build copies the root's UDN into their own
    // records, not just into the text.
    EXPECT_STREQ(subs[0]->deviceInfo.UDN, server.identity.UDN);
    EXPECT_TRUE(xmllintAccepts(text));
    // The unlinked sub-devices can no longer be reached through the root, so the test ends each
    // one through its own array.
    for (Device *sub : subs)
        Device_TerminateDevice(sub);
}

TEST(DeviceDescription, ServiceElementNeedsRoomAndAllThreeUrls)
{
    // This service is never added to a device, so the test has to end it itself.
    Service *s = makeService(DLNA_SERVICE_CONNECTION_MANAGER_1, "cms");
    char buffer[1024];
    ASSERT_EQ(Service_PrepareDescription(buffer, sizeof buffer, s), 0);
    EXPECT_EQ(std::string(buffer), format(kService, "urn:schemas-upnp-org:service:ConnectionManager:1",
                                          "urn:upnp-org:serviceId:ConnectionManager", "/DLNA/cmsdescription.xml",
                                          "/DLNA/cmscontrol", "/DLNA/cmsevent"));
    // A buffer that is too small gives an error of its own, not a shortened element.
    EXPECT_EQ(Service_PrepareDescription(buffer, 100, s), ZLT_ERR_BUFFER_SPACE);
    EXPECT_EQ(Service_PrepareDescription(nullptr, sizeof buffer, s), ZLT_ERR_NULL_PARAM);
    // This comes last because it changes the service. The buffer is large enough again, so the
    // refusal is due to the empty URL alone.
    s->eventSubURL[0] = '\0';
    EXPECT_EQ(Service_PrepareDescription(buffer, sizeof buffer, s), ZLT_ERR_NULL_PARAM);
    Service_TerminateService(s);
}
