// Descriptions read into device-list entries through the whole addition (fake download), so the
// checks run in the order the list takes them.
#include "remote/discovery/ControlPointFixture.h"
#include "remote/discovery/DiscoveryFixtures.h"

#include <functional>

using namespace qm::discovery;
using qm::test::ControlPointTest;
using qm::test::FakeDownloads;

namespace {

// The default URLs cover three forms: controlURL starts with a slash, eventSubURL is relative and
// SCPDURL is absolute. UrlsAreMadeAbsolute depends on this mix.
std::string service(const std::string &type = "urn:schemas-upnp-org:service:ContentDirectory:1",
                    const std::string &id = "urn:upnp-org:serviceId:ContentDirectory",
                    const std::string &urls = "<controlURL>/ctl/cd</controlURL><eventSubURL>evt/cd</eventSubURL>"
                                              "<SCPDURL>http://192.0.2.50/cds.xml</SCPDURL>")
{
    return "<service><serviceType>" + type + "</serviceType><serviceId>" + id + "</serviceId>" + urls + "</service>";
}

// The defaults make a description that is accepted, so a test changes just the part it is about.
// Values go into the text unescaped: a test can break the markup, but has to write entities
// itself.
struct Desc {
    std::string rootAttrs = " xmlns=\"urn:schemas-upnp-org:device-1-0\"";
    std::string version = "<specVersion><major>1</major><minor>0</minor></specVersion>";
    // Like rootAttrs, version, extra and services, a piece of markup and not a bare value; left
    // empty, the element is missing altogether.
    std::string urlBase;
    std::string deviceType = "urn:schemas-upnp-org:device:MediaServer:1";
    std::string friendlyName = "Living Room";
    std::string manufacturer = "Acme";
    std::string udn = "uuid:d1";
    std::string extra;
    std::string services = service();
    std::string text() const
    {
        // An empty friendlyName or manufacturer gives an empty element, not a missing one. extra
        // lands between UDN and serviceList, as children of the root device.
        return "<?xml version=\"1.0\"?>\n<root" + rootAttrs + ">" + version + urlBase + "<device><deviceType>" +
               deviceType + "</deviceType><friendlyName>" + friendlyName + "</friendlyName><manufacturer>" +
               manufacturer + "</manufacturer><modelName>Box 2</modelName><UDN>" + udn + "</UDN>" + extra +
               "<serviceList>" + services + "</serviceList></device></root>";
    }
};

// The directory /a lets the tests tell a URL joined to the base from one joined to the host and
// port alone.
const char *kLocation = "http://192.0.2.9:8200/a/desc.xml";

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Description : ControlPointTest {
    void SetUp() override
    {
        ControlPointTest::SetUp();
        // The rest of the addition is the real code; only the download is replaced, by the text
        // add() sets for the location.
        cp_download_description = FakeDownloads::download;
        registerCp(nullptr);
    }
    // The entry the description made, or null when the addition failed.
    const Device_tag_t *add(const std::string &text, const char *usn = "uuid:d1::upnp:rootdevice",
                            const char *location = kLocation)
    {
        // Set before cpAddDevice, which fetches the text for this location within the call.
        FakeDownloads::set(location, text);
        cp_callback_info_t info{};
        if (cpAddDevice(0, usn, location, 1800, 0, &info) != 1)
            return nullptr;
        // Takes the first valid entry, which is the new one only if the list was empty before.
        // Tests that add several times therefore reset the list in between. The result points into
        // the list itself.
        for (const Device_tag_t &e : CpDeviceList)
            if (e.Valid)
                return &e;
        return nullptr;
    }
};

} // namespace

TEST_F(Description, DocumentChecks)
{
    struct Case {
        const char *what;
        std::function<void(Desc &)> change;
        bool accepted;
    };
    // Limits come in pairs, the last accepted value and the first refused one: 64 and 65
    // characters, 10 and 11 services. The lengths count only the part between the colons, not the
    // whole URN. The major version 0000000001 has the value 1 and is still refused, for its
    // length.
    const Case cases[] = {
        {"stock description", [](Desc &) {}, true},
        {"root without xmlns", [](Desc &d) { d.rootAttrs = ""; }, true},
        {"service namespace", [](Desc &d) { d.rootAttrs = " xmlns=\"urn:schemas-upnp-org:service-1-0\""; }, false},
        {"device namespace of another revision", [](Desc &d) { d.rootAttrs = " xmlns=\"urn:schemas-upnp-org:device-1-1\""; },
         true},
        {"version 2.0", [](Desc &d) { d.version = "<specVersion><major>2</major><minor>0</minor></specVersion>"; }, false},
        {"version 1.1", [](Desc &d) { d.version = "<specVersion><major>1</major><minor>1</minor></specVersion>"; }, true},
        {"no minor version", [](Desc &d) { d.version = "<specVersion><major>1</major></specVersion>"; }, false},
        {"major version of ten characters",
         [](Desc &d) { d.version = "<specVersion><major>0000000001</major><minor>0</minor></specVersion>"; }, false},
        {"not XML at all", [](Desc &d) { d.rootAttrs = " <<"; }, false},
        {"device type of 64 characters", [](Desc &d) { d.deviceType = "urn:x:device:" + std::string(64, 'D') + ":1"; },
         true},
        {"device type of 65 characters", [](Desc &d) { d.deviceType = "urn:x:device:" + std::string(65, 'D') + ":1"; },
         false},
        {"device type without :device:", [](Desc &d) { d.deviceType = "urn:x:service:Foo:1"; }, false},
        {"UDN without uuid:", [](Desc &d) { d.udn = "d1"; }, false},
        {"no friendly name", [](Desc &d) { d.friendlyName = ""; }, false},
        {"no manufacturer", [](Desc &d) { d.manufacturer = ""; }, false},
        {"10 services", [](Desc &d) { d.services = repeat(service(), 10); }, true},
        {"11 services", [](Desc &d) { d.services = repeat(service(), 11); }, false},
        {"no service", [](Desc &d) { d.services = ""; }, false},
        {"service type with #", [](Desc &d) { d.services = service("urn:schemas-upnp-org:service:Content#Dir:1"); },
         false},
        {"service type without :service:", [](Desc &d) { d.services = service("urn:x:ContentDirectory:1"); }, false},
        {"service id part of 64", [](Desc &d) { d.services = service("urn:x:service:S:1", "urn:x:serviceId:" + std::string(64, 'i')); },
         true},
        {"service id part of 65",
         [](Desc &d) { d.services = service("urn:x:service:S:1", "urn:x:serviceId:" + std::string(65, 'i')); }, false},
        {"service without SCPD URL",
         [](Desc &d) { d.services = service("urn:x:service:S:1", "urn:x:serviceId:S", "<controlURL>/c</controlURL>"); },
         false},
        {"second icon without url",
         [](Desc &d) {
             // The first icon is complete, so this shows that one icon without a url refuses the
             // whole description.
             d.extra = "<iconList><icon><url>/a.png</url></icon><icon><mimetype>image/png</mimetype></icon></iconList>";
         },
         false},
    };
    for (const Case &c : cases) {
        Desc d;
        c.change(d);
        const Device_tag_t *e = add(d.text());
        EXPECT_EQ(e != nullptr, c.accepted) << c.what;
        // Empties the list for the next case, as each uses the same UDN and add() returns the
        // first valid entry. e must not be read past this point.
        cpDescFinalize();
        cpDescInitialize();
    }
}

TEST_F(Description, UrlsAreMadeAbsolute)
{
    struct Case {
        const char *what;
        const char *location;
        std::string urlBase;
        std::string base;     // what relative values are joined to
        std::string rootPart; // what values beginning with "/" follow
    };
    const Case cases[] = {
        {"base from a location with a path", kLocation, "", "http://192.0.2.9:8200/a", "http://192.0.2.9:8200"},
        {"location of scheme, host and port", "http://192.0.2.9:8200", "", "http://192.0.2.9:8200",
         "http://192.0.2.9:8200"},
        {"location ending in a slash", "http://192.0.2.9:8200/", "", "http://192.0.2.9:8200", "http://192.0.2.9:8200"},
        {"URLBase wins, without its trailing slash", kLocation, "<URLBase>http://192.0.2.7:99/b/</URLBase>",
         "http://192.0.2.7:99/b", "http://192.0.2.7:99"},
    };
    for (const Case &c : cases) {
        Desc d;
        d.urlBase = c.urlBase;
        // One icon for each form of URL: relative, starting with a slash, and absolute with the
        // scheme in capitals. Only the first has a mimetype and sizes.
        d.extra = "<presentationURL>/index.html</presentationURL><iconList>"
                  "<icon><mimetype>image/png</mimetype><width>48</width><height>32</height><depth>24</depth>"
                  "<url>icon.png</url></icon><icon><url>/icon2.png</url></icon>"
                  "<icon><url>HTTP://192.0.2.60/i.png</url></icon></iconList>";
        const Device_tag_t *e = add(d.text(), "uuid:d1::upnp:rootdevice", c.location);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_STREQ(e->location, c.location) << c.what;
        EXPECT_EQ(e->presURL, c.base + "/index.html") << c.what;
        ASSERT_EQ(e->iconCount, 3) << c.what;
        EXPECT_EQ(e->icons[0].url, c.base + "/icon.png") << c.what;
        EXPECT_STREQ(e->icons[0].mimetype, "image/png") << c.what;
        EXPECT_EQ(e->icons[0].width, 48);
        EXPECT_EQ(e->icons[0].height, 32);
        EXPECT_EQ(e->icons[0].depth, 24);
        EXPECT_EQ(e->icons[1].url, c.rootPart + "/icon2.png") << c.what;
        EXPECT_EQ(e->icons[1].mimetype, nullptr) << "no mimetype stays absent";
        EXPECT_STREQ(e->icons[2].url, "HTTP://192.0.2.60/i.png") << "an absolute URL is kept";
        ASSERT_EQ(e->numservice, 1);
        // The service URLs come from the defaults of service(); the control URL follows the root
        // part, the event URL the base.
        EXPECT_EQ(e->services[0].controlURL, c.rootPart + "/ctl/cd") << c.what;
        EXPECT_EQ(e->services[0].eventSubURL, c.base + "/evt/cd") << c.what;
        EXPECT_STREQ(e->services[0].SCPDURL, "http://192.0.2.50/cds.xml");
        cpDescFinalize();
        cpDescInitialize();
    }
    // Presentation URLs: the last one of the document, absolute or joined; an embedded device keeps its own.
    Desc d;
    d.extra = "<presentationURL>first.html</presentationURL>";
    // text() wraps services in one serviceList, so this closes that list early, puts in an
    // embedded device and, at the end, opens an empty list for the closing tag that text() still
    // adds.
    d.services += "</serviceList><deviceList><device><deviceType>urn:x:device:Sub:1</deviceType>"
                  "<friendlyName>Sub</friendlyName><manufacturer>Acme</manufacturer><modelName>S</modelName>"
                  "<UDN>uuid:d2</UDN><presentationURL>sub.html</presentationURL><serviceList>" +
                  service();
    d.services += "</serviceList></device></deviceList><serviceList>";
    const Device_tag_t *root = add(d.text(), "uuid:d1::upnp:rootdevice");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->presURL, "http://192.0.2.9:8200/a/sub.html") << "the root device takes the document's last one";
}

TEST_F(Description, NamesAreCutToTheirLimits)
{
    const std::string three = "\xE6\x97\xA5"; // a three-byte character
    const std::string four = "\xF0\x9F\x8E\xB5";
    struct Case {
        const char *what;
        std::string name;
        std::string kept;
    };
    // The limit is 63 bytes, not characters: 21 three-byte characters fill it exactly, and of the
    // two-byte ones 31 fit, making 62. In a text over the limit a four-byte character ends what is
    // kept: 19 + 4 + 47 is 70 bytes, and only the 19 in front of it stay.
    const Case cases[] = {
        {"70 one-byte characters", std::string(70, 'a'), std::string(63, 'a')},
        {"63 one-byte characters", std::string(63, 'a'), std::string(63, 'a')},
        {"40 three-byte characters", repeat(three, 40), repeat(three, 21)},
        {"a four-byte 20th character", std::string(19, 'b') + four + std::string(47, 'c'), std::string(19, 'b')},
        {"two-byte characters across the limit", repeat("\xC3\xA9", 40), repeat("\xC3\xA9", 31)},
        {"entities count once unescaped", repeat("&amp;", 30), std::string(30, '&')},
        {"256 one-byte characters", std::string(256, 'a'), std::string(63, 'a')},
        {"257 one-byte characters", std::string(257, 'a'), std::string(63, 'a')},
        {"4000 one-byte characters", std::string(4000, 'a'), std::string(63, 'a')},
        {"300 three-byte characters", repeat(three, 300), repeat(three, 21)},
        {"300 escaped characters", repeat("&lt;", 300), std::string(63, '<')},
    };
    for (const Case &c : cases) {
        Desc d;
        d.friendlyName = c.name;
        // The maker's name goes through the same cut in every case, at 63 of its 70 bytes.
        d.manufacturer = std::string(70, 'm');
        const Device_tag_t *e = add(d.text());
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->friendlyName, c.kept) << c.what;
        EXPECT_EQ(std::string(e->manufacturer), std::string(63, 'm'));
        EXPECT_STREQ(e->modelName, "Box 2");
        cpDescFinalize();
        cpDescInitialize();
    }
    // The cut alone: shorter texts stay whole whatever they hold; a cut never splits a character.
    char shortText[] = "ab\xF0\x9F\x8E\xB5";
    // The result is the number of bytes kept. At 2 + 4 = 6 the text is within the limit, so the
    // four-byte character stays.
    EXPECT_EQ(upnp_TruncateUTF8String(shortText, 63), 6u);
    char stray[] = "abc\x80xyz";
    // The text is over the limit of 4, and the stray continuation byte at index 3 ends the kept
    // part before the limit does.
    EXPECT_EQ(upnp_TruncateUTF8String(stray, 4), 3u);
    char split[] = "ab\xE6\x97";
    EXPECT_EQ(upnp_TruncateUTF8String(split, 3), 2u) << "a character cut off by the text's end is not kept";
}

TEST_F(Description, CapabilitiesServicesAndRemoteUi)
{
    Desc d;
    d.manufacturer = "velmora corp";
    // audio-upload is left out of the list, so its flag has to stay 0 while the others are set.
    // The dlna, vlm and rui prefixes are not declared on the root, and the elements still have to
    // be found.
    d.extra = "<dlna:X_DLNACAP>av-upload,image-upload,printProfiles-A4,create-child-container</dlna:X_DLNACAP>"
              "<vlm:ProductCap>plain</vlm:ProductCap><vlm:X_ProductCap>" + std::string(140, 'p') +
              "</vlm:X_ProductCap><rui:uiServerInfo><rui:uiListURL>http://192.0.2.9/ui?a=1&amp;b=2</rui:uiListURL>"
              "<rui:savedUIListURL/></rui:uiServerInfo>";
    // Three children of the list: a service with a version, an element that is no service, and a
    // service whose type lacks the version number.
    d.services = service("urn:schemas-upnp-org:service:LowPowerDevice:1", "urn:upnp-org:serviceId:LPD",
                         "<SCPDURL>lpd.xml</SCPDURL>") +
                 "<other/>" + service("urn:schemas-upnp-org:service:AVTransport", "urn:upnp-org:serviceId:AVT");
    const Device_tag_t *e = add(d.text());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bVelmoraDevice, 1) << "the maker's name in lower case";
    EXPECT_EQ(e->bAudioUpload, 0);
    EXPECT_EQ(e->bAVUpload, 1);
    EXPECT_EQ(e->bImageUpload, 1);
    EXPECT_EQ(e->bCreateChildContainer, 1);
    EXPECT_STREQ(e->printProfiles, "A4");
    EXPECT_EQ(std::string(e->productCap), std::string(127, 'p')) << "the X_ form wins, cut to 127";
    ASSERT_NE(e->uiListURL, nullptr);
    EXPECT_STREQ(e->uiListURL, "http://192.0.2.9/ui?a=1&b=2");
    ASSERT_NE(e->savedUIListURL, nullptr);
    // An empty element gives an empty string, while the one that is not in the document at all
    // stays null; the two have to remain distinguishable.
    EXPECT_STREQ(e->savedUIListURL, "");
    EXPECT_EQ(e->saveStateStorageURL, nullptr);
    EXPECT_EQ(e->bLowPowerDevice, 1);
    ASSERT_EQ(e->numservice, 3) << "every child of the list has a record";
    EXPECT_STREQ(e->services[0].serviceType, "urn:schemas-upnp-org:service:LowPowerDevice");
    EXPECT_EQ(e->services[0].version, 1);
    EXPECT_STREQ(e->services[0].SCPDURL, "http://192.0.2.9:8200/a/lpd.xml");
    EXPECT_STREQ(e->services[0].controlURL, "") << "no control URL stays empty";
    EXPECT_STREQ(e->services[1].ServiceId, "") << "a child that is not a service leaves its record cleared";
    // The type is split at its last colon whatever follows. With no version in the text,
    // AVTransport itself is taken for the version part, which reads as 0.
    EXPECT_STREQ(e->services[2].serviceType, "urn:schemas-upnp-org:service") << "up to the last colon";
    EXPECT_EQ(e->services[2].version, 0);
    EXPECT_STREQ(e->services[2].ServiceId, "urn:upnp-org:serviceId:AVT");
}

TEST_F(Description, SavedMiniDlnaDescription)
{
    std::string answer = qm::test::discoveryFixture("minidlna-rootDesc.http");
    // The saved answer begins with its HTTP headers, and the download hook delivers only a body.
    // If the marker were missing, substr would throw for a position beyond the end.
    const std::string doc = answer.substr(answer.find("<?xml"));
    const char *location = "http://192.0.2.3:8200/rootDesc.xml";
    // The USN names a device type here instead of upnp:rootdevice; the entry's UDN is still the
    // bare uuid in front of "::".
    const Device_tag_t *e = add(doc, "uuid:4d696e69-444c-164e-9d41-7684d15a7e15::urn:schemas-upnp-org:device:MediaServer:1",
                                location);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->friendlyName, "Test Library");
    EXPECT_STREQ(e->UDN, "uuid:4d696e69-444c-164e-9d41-7684d15a7e15");
    EXPECT_STREQ(e->presURL, "http://192.0.2.3:8200/") << "\"/\" follows the base";
    // The model name has a shorter limit than the 63 bytes of the friendly name and the maker's
    // name.
    EXPECT_STREQ(e->modelName, "Windows Media Connect compatibl") << "31 characters";
    ASSERT_EQ(e->numservice, 3);
    EXPECT_STREQ(e->services[0].controlURL, "http://192.0.2.3:8200/ctl/ContentDir");
    // The type is stored without its version, cut at the last colon as for any other service,
    // although it comes from another domain.
    EXPECT_STREQ(e->services[2].serviceType, "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar");
    EXPECT_EQ(e->iconCount, 4);
    EXPECT_STREQ(e->icons[3].url, "http://192.0.2.3:8200/icons/lrg.jpg");
}
