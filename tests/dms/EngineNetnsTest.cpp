// The engine over the real stack, as the host drives it (create, identity, allow callback, icons,
// start; stop, terminate), with curl and xmllint as the peers. The stack refuses a loopback-only
// host, so these run in the namespace with the veth pair.

#include "support/Shell.h"
#include "MediaDbFixture.h"
#include "support/Netns.h"
#include "EngineTestSupport.h"

#include "dms/device/UpnpService_Description.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives an engine through its whole life and checks it from outside, by HTTP requests whose
// status, headers and bytes are compared with expected text. The fixture writes the icon files and
// picks a port; its helpers then create the engine, fill in its identity and start it, and they
// need that order because each works on what the one before left in engine_. Decisions about
// devices come back through a callback that appends to a mutex-guarded list, which the tests
// drain. Teardown stops and terminates whatever engine_ still points to, so a test that terminates
// its engine has to null the pointer.
struct Asked {
    std::string ip, agent;
    bool operator==(const Asked &) const = default;
};
std::mutex gEngineAskedMutex;
std::vector<Asked> gEngineAsked;

// Null pointers are recorded as empty strings, because building a std::string from null is
// undefined. The lock allows the callback to come in on another thread than the test's.
void engineDeviceAsks(int32_t, int32_t, const char *ip, const char *agent)
{
    std::lock_guard lock(gEngineAskedMutex);
    gEngineAsked.push_back({ip ? ip : "", agent ? agent : ""});
}

// Swapping with an empty vector hands over the reports and clears the list under one lock, so each
// call returns only what was asked since the call before.
std::vector<Asked> takeAsked()
{
    std::lock_guard lock(gEngineAskedMutex);
    std::vector<Asked> out;
    out.swap(gEngineAsked);
    return out;
}

// Holds the five characters that XML reserves. The engine is given this raw form, and its
// description must carry the entity form below, so an ampersand escaped twice or a quote left raw
// shows up as a mismatch.
const char kIdentityFriendlyName[] = "A&'\"<>";
const char kEscapedFriendlyName[] = "A&amp;&apos;&quot;&lt;&gt;";

struct IconFile {
    const char *name;
    int32_t size;
    const char *extension;
    const char *mime;
};
// The order is part of the expectations: the index of an entry becomes the number in its served
// address, so small.png at index 2 is fetched as /DLNA/DMS_ICON_2.png. The loops over the served
// icons use a literal 4 and have to change together with this table.
const IconFile kIcons[] = {{"small.jpg", 48, ".jpg", "image/jpeg"},
                           {"large.jpg", 120, ".jpg", "image/jpeg"},
                           {"small.png", 48, ".png", "image/png"},
                           {"large.png", 120, ".png", "image/png"}};

// The host opens the media database before it creates the engine; the engine's stop closes it.
class EngineNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        // Comes before any other setup, so that nothing has been created yet when the namespace
        // requirement is not met.
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        dir_ = dir;
        for (const IconFile &icon : kIcons) {
            // The file name is part of the content, so an icon served under the wrong number
            // differs in its body. The blocked-device test also searches replies for the words
            // "icon bytes".
            std::ofstream(dir_ + "/" + icon.name, std::ios::binary) << "icon bytes of " << icon.name;
        }
        port_ = freeEnginePort();
        // Port 0 means that no port was found. A fatal failure here keeps the test body from
        // running.
        ASSERT_NE(port_, 0);
        // The list of reports is global to the process, so anything left by an earlier test is
        // thrown away here.
        takeAsked();
    }
    void TearDown() override
    {
        // The result of the stop is ignored on purpose: an engine that was created but never
        // started answers 31 and still has to be terminated. Stop comes first because terminate
        // ends the engine's life.
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        MediaDbTest::TearDown();
    }

    EngineInfo *create(int32_t *error = nullptr, uint32_t type = ENGINE_TYPE_DMS)
    {
        int32_t ignored = 0;
        // engine_ is overwritten even when creation fails. It is then null, and teardown has
        // nothing to stop. The local variable takes the error code when the caller does not ask
        // for it.
        engine_ = Engine_CreateEx(nullptr, port_, type, nullptr, error ? error : &ignored);
        return engine_;
    }

    // The host's identity, allow callback and icons.
    void identify()
    {
        // The texts go straight into the record inside the engine, so create() must have succeeded
        // before this runs.
        DeviceInfo *info = &engine_->deviceInfo;
        Engine_SetFriendlyName(kIdentityFriendlyName, info);
        Engine_SetManufacturer("Velmora", info);
        Engine_SetManufacturerURL("http://www.example.com", info);
        Engine_SetModelDescription("Quillmesh", info);
        Engine_SetModelName("Quillmesh Media Server", info);
        Engine_SetModelNumber("3.4", info);
        Engine_SetModelURL("http://www.example.com/qm", info);
        Engine_SetSerialNumber("QM-0001", info);
        Engine_SetUDN("5a6b7c8d-0000-1111-2222-333344445555", info);
        const DeviceAllowCallback callback = {engineDeviceAsks, 0};
        // The second argument is the access-for-all switch. With 0 a test starts with unknown
        // renderers refused, and those that want open access call Engine_AccessAllowanceAll(1)
        // themselves.
        Engine_SetAllowCB(&callback, 0);
        for (const IconFile &icon : kIcons) {
            const std::string path = dir_ + "/" + icon.name;
            // One size serves as width and height, with a depth of 24, and the byte count is taken
            // from the file itself. A failed assertion leaves only this helper; callers notice it
            // through ASSERT_NO_FATAL_FAILURE around createAndStart().
            ASSERT_EQ(Server_AddIcon(path.c_str(), icon.size, icon.size, 24,
                                     static_cast<int32_t>(qm::test::readWholeFile(path).size()), engine_->server),
                      0);
        }
    }

    // Start, then what the host's start does after it.
    int start(int32_t *error = nullptr)
    {
        const int rc = Engine_StartEx(engine_, nullptr, error);
        // The server is touched only after a successful start. The return code goes back
        // unchanged, so failure tests can call this helper too.
        if (rc == 0) {
            Server_EnanbleDiscovery(1);
            // Server_Stop answers 31 while this flag is zero, so it must be set for a later stop
            // of the server to count as one.
            engine_->server->isRunning = 1;
            engine_->server->searchCaps = Server_CreateSearchCapabilitiesList();
        }
        return rc;
    }

    // The assertions in here return from the helper, not from the test. Tests therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE, or they would go on with an engine that is null or not
    // started.
    void createAndStart()
    {
        ASSERT_NE(create(), nullptr);
        identify();
        ASSERT_EQ(start(), 0);
    }

    // Asks the stack for the address it is bound to, so it is meant for use while the stack is up.
    // The stop test copies the address beforehand for that reason.
    std::string ip() const { return UpnpGetServerIpAddress(); }
    std::string otherIp() const { return ip() == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2"; }
    // The path must begin with a slash, since none is put between the port and the path.
    std::string url(const std::string &path) const { return "http://" + ip() + ":" + std::to_string(port_) + path; }

    HttpReply get(const std::string &path, const std::string &agent = "QmRenderer/1.0",
                  const std::string &from = {}) const
    {
        const std::string headers = dir_ + "/headers", body = dir_ + "/body";
        // The old header and body files are removed first, so a request that fails cannot be
        // mistaken for the reply before it. The agent stands in single quotes in the shell command
        // and must not contain one. A given source address is passed to curl's --interface, which
        // makes the request come from that address.
        qm::test::runCommand("rm -f " + headers + " " + body + "; curl -s --max-time 10 -A '" + agent + "' " +
                   (from.empty() ? "" : "--interface " + from + " ") + "-D " + headers + " -o " + body + " " +
                   url(path));
        return {qm::test::readWholeFile(headers), qm::test::readWholeFile(body)};
    }

    // The friendly name is inserted as it stands, so callers pass it already escaped. The other
    // texts mirror identify(), apart from two additions the engine makes: the suffix after
    // "Quillmesh:" in the model description and the "uuid:" before the UDN.
    std::string expectedDescription(const std::string &friendlyName) const
    {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
            "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
            "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMS-1.50</dlna:X_DLNADOC>"
            "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">M-DMS-1.50</dlna:X_DLNADOC>"
            "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>" +
            friendlyName +
            "</friendlyName><manufacturer>Velmora</manufacturer>"
            "<manufacturerURL>http://www.example.com</manufacturerURL>"
            "<modelDescription>Quillmesh:iOS UPnP Media Server</modelDescription>"
            "<modelName>Quillmesh Media Server</modelName><modelNumber>3.4</modelNumber>"
            "<modelURL>http://www.example.com/qm</modelURL><serialNumber>QM-0001</serialNumber><UPC/>"
            "<UDN>uuid:5a6b7c8d-0000-1111-2222-333344445555</UDN><iconList>";
        // Rebuilds the icon list from the table, for example index 1 gives image/jpeg, 120 by 120
        // and /DLNA/DMS_ICON_1.jpg. An icon registered out of order breaks the comparison.
        for (size_t i = 0; i < 4; ++i)
            text += std::string("<icon><mimetype>") + kIcons[i].mime + "</mimetype><width>" +
                    std::to_string(kIcons[i].size) + "</width><height>" + std::to_string(kIcons[i].size) +
                    "</height><depth>24</depth><url>/DLNA/DMS_ICON_" + std::to_string(i) + kIcons[i].extension +
                    "</url></icon>";
        text += "</iconList><serviceList>"
                "<service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
                "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>"
                "<SCPDURL>/DLNA/cdsdescription.xml</SCPDURL><controlURL>/DLNA/cdscontrol</controlURL>"
                "<eventSubURL>/DLNA/cdsevent</eventSubURL></service>"
                "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
                "<serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId>"
                "<SCPDURL>/DLNA/cmsdescription.xml</SCPDURL><controlURL>/DLNA/cmscontrol</controlURL>"
                "<eventSubURL>/DLNA/cmsevent</eventSubURL></service>"
                "</serviceList></device></root>";
        return text;
    }

    // What the stack serves for a description text: the document printed by ixml.
    static std::string printed(const std::string &description)
    {
        IXML_Document *doc = nullptr;
        // The marker cannot equal a served document, so a description that does not parse appears
        // as a plain mismatch in the calling test.
        if (ixmlParseBufferEx(description.c_str(), &doc) != IXML_SUCCESS)
            return "<unparsable>";
        DOMString text = ixmlPrintDocument(doc);
        // The text is copied before both ixml objects are released, as the string and the document
        // each have their own release call. A null print result becomes an empty string.
        std::string out = text ? text : "";
        ixmlFreeDOMString(text);
        ixmlDocument_free(doc);
        return out;
    }

    // Valid only for an engine with a server object; engine types such as 2 and 17 leave server
    // null.
    AllowTable *table() const { return engine_->server->rootDevice->allowTable; }

    std::string dir_;
    // Chosen once per test, so an engine created again in the same test comes up on the same port
    // and the expected addresses stay right.
    uint16_t port_ = 0;
    // Non-null means that teardown still has an engine to stop and terminate.
    EngineInfo *engine_ = nullptr;
};

} // namespace

// Checks the description twice: the text held by the device must match byte for byte, while the
// served body must match that text after a pass through the ixml parser and printer.
TEST_F(EngineNetnsVeth, ServesTheExactDescriptionOnceAllowed)
{
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    EXPECT_EQ(engine_->upnpInfo->port, port_);
    EXPECT_EQ(std::string(engine_->upnpInfo->baseURL), "http://" + ip() + ":" + std::to_string(port_));
    EXPECT_GT(engine_->deviceHandle, 0);
    EXPECT_EQ(engine_->server->deviceHandle, engine_->deviceHandle);
    const std::string expected = expectedDescription(kEscapedFriendlyName);
    ASSERT_NE(engine_->device->description, nullptr);
    EXPECT_EQ(engine_->device->description, expected);

    // Access for all is off: an unknown renderer is refused and reported.
    HttpReply reply = get("/description.xml");
    EXPECT_EQ(reply.status(), 401) << reply.headers;
    // curl runs on the same host, so without a chosen source the request arrives from the server's
    // own address. Exactly one report is expected for the one refused request.
    EXPECT_EQ(takeAsked(), (std::vector<Asked>{{ip(), "QmRenderer/1.0"}}));

    // The last argument is the verdict, 1 to allow and 0 to block. Once the device is known, the
    // next request succeeds and is no longer reported.
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(ip().c_str(), "QmRenderer/1.0", table(), 1), 0);
    reply = get("/description.xml");
    ASSERT_EQ(reply.status(), 200) << reply.headers;
    EXPECT_EQ(reply.header("Content-Type"), "text/xml") << reply.headers;
    EXPECT_EQ(reply.body, printed(expected));
    EXPECT_TRUE(takeAsked().empty());
    std::ofstream(dir_ + "/served.xml", std::ios::binary) << reply.body;
    // The exit code is echoed into the output and stderr is merged in, so the comparison fails on
    // a parse error and equally on a mere warning.
    EXPECT_EQ(qm::test::runCommand("xmllint --noout " + dir_ + "/served.xml 2>&1; echo rc=$?"), "rc=0\n");
}

// No renderer is allowed here and access for all stays off, yet these requests get 200. Unlike
// /description.xml, these addresses are open to a device that is simply unknown; a blocked one is
// another matter, as the next test shows.
TEST_F(EngineNetnsVeth, ServesBothServiceDescriptionsAndTheIcons)
{
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    struct Document {
        const char *path;
        const char *text;
    } documents[] = {{"/DLNA/cdsdescription.xml", UpnpService_ContentDirectoryDescription},
                     {"/DLNA/cmsdescription.xml", UpnpService_ConnectionManagerDescription}};
    for (const Document &d : documents) {
        const HttpReply reply = get(d.path);
        EXPECT_EQ(reply.status(), 200) << d.path << reply.headers;
        EXPECT_EQ(reply.header("Content-Type"), "text/xml") << d.path << reply.headers;
        // Compared with the source text directly and not through printed(), because the service
        // descriptions are expected to go out unchanged.
        EXPECT_EQ(reply.body, d.text) << d.path;
        std::ofstream(dir_ + "/scpd.xml", std::ios::binary) << reply.body;
        EXPECT_EQ(qm::test::runCommand("xmllint --noout " + dir_ + "/scpd.xml 2>&1; echo rc=$?"), "rc=0\n") << d.path;
    }
    for (size_t i = 0; i < 4; ++i) {
        const std::string path = "/DLNA/DMS_ICON_" + std::to_string(i) + kIcons[i].extension;
        const HttpReply reply = get(path);
        EXPECT_EQ(reply.status(), 200) << path << reply.headers;
        EXPECT_EQ(reply.header("Content-Type"), kIcons[i].mime) << path << reply.headers;
        EXPECT_EQ(reply.body, qm::test::readWholeFile(dir_ + "/" + kIcons[i].name)) << path;
    }
}

TEST_F(EngineNetnsVeth, BlockedDeviceIsRefusedAlsoWithAccessForAll)
{
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    Engine_AccessAllowanceAll(1);
    ASSERT_EQ(Engine_IsAccessAllowanceAll(), 1);
    // Unknown devices come in while access for all is on (and are reported).
    HttpReply reply = get("/description.xml", "Stranger/2.0", otherIp());
    EXPECT_EQ(reply.status(), 200) << reply.headers;
    EXPECT_EQ(takeAsked(), (std::vector<Asked>{{otherIp(), "Stranger/2.0"}}));

    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(ip().c_str(), "QmRenderer/1.0", table(), 0), 0);
    // The block was entered for one agent, but the second name must be refused as well: a device
    // does not get round its block by changing the agent while its address stays the same.
    for (const char *agent : {"QmRenderer/1.0", "RenamedRenderer/1.0"}) {
        reply = get("/description.xml", agent);
        EXPECT_EQ(reply.status(), 401) << agent << reply.headers;
        reply = get("/DLNA/DMS_ICON_0.jpg", agent);
        // The exact status of a refused icon is left open. What counts is that it is not 200 and
        // that no icon content leaks into the body.
        EXPECT_NE(reply.status(), 200) << agent << reply.headers;
        EXPECT_EQ(reply.body.find("icon bytes"), std::string::npos) << agent;
    }
    // The block on one address must leave the other address with its access.
    reply = get("/description.xml", "Stranger/2.0", otherIp());
    EXPECT_EQ(reply.status(), 200) << reply.headers;
}

TEST_F(EngineNetnsVeth, StopClosesThePortAndANewEngineStartsAgain)
{
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    Engine_AccessAllowanceAll(1);
    ASSERT_EQ(get("/description.xml").status(), 200);
    // Copied before the stop, because the stack that knows the address is finished by then.
    const std::string address = ip();
    ASSERT_NE(ZLT_GetCurDB(ZLT_DB_MAIN), nullptr);

    EXPECT_EQ(Engine_Stop(engine_), 0);
    EXPECT_EQ(ZLT_GetCurDB(ZLT_DB_MAIN), nullptr) << "the stop closes the media database";
    EXPECT_EQ(engine_->isRunning, 0);
    EXPECT_EQ(engine_->deviceHandle, 0);
    // curl prints 000 as the code when it got no HTTP response at all, which is what a closed port
    // gives. get() is not used, since it asks the stack for its address.
    EXPECT_EQ(qm::test::runCommand("curl -s --max-time 5 -o /dev/null -w '%{http_code}' http://" + address + ":" +
                         std::to_string(port_) + "/description.xml"),
              "000");
    // A second stop is answered with 31, for not running, and the engine must still be there to
    // answer. Only the terminate after it ends the engine.
    EXPECT_EQ(Engine_Stop(engine_), 31);
    EXPECT_EQ(Engine_Terminate(engine_, 1), 0);
    // Keeps teardown from stopping and terminating the same engine again.
    engine_ = nullptr;
    EXPECT_EQ(gZLTEngine, nullptr);
    EXPECT_EQ(DLNA_GetUPnPInfo(), nullptr);

    // The new engine uses the same port, so this also shows that the first one let go of it.
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    Engine_AccessAllowanceAll(1);
    const HttpReply reply = get("/description.xml");
    EXPECT_EQ(reply.status(), 200) << reply.headers;
    EXPECT_EQ(reply.body, printed(expectedDescription(kEscapedFriendlyName)));
}

TEST_F(EngineNetnsVeth, RenameRegistersTheNewDescription)
{
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    Engine_AccessAllowanceAll(1);
    // The name is passed raw and escaped by the engine: "<Music>" has to appear as "&lt;Music&gt;"
    // in the served document.
    EXPECT_EQ(Engine_ChangeFriendlyName("Kitchen <Music>", engine_), 0);
    // The handle is kept in two places, and both must name the same registration after the rename.
    EXPECT_EQ(engine_->server->deviceHandle, engine_->deviceHandle);
    const HttpReply reply = get("/description.xml");
    EXPECT_EQ(reply.status(), 200) << reply.headers;
    EXPECT_EQ(reply.body, printed(expectedDescription("Kitchen &lt;Music&gt;")));
}

TEST_F(EngineNetnsVeth, CreationFailures)
{
    struct Case {
        const char *name;
        // Sets up and removes the obstacle around one creation attempt, so the same port can be
        // used again right after it.
        std::function<void()> before, after;
    };
    int blocker = -1;
    const Case cases[] = {
        {"port taken",
         [&] {
             // The zeroed address means all interfaces, so the listening socket occupies the port
             // whichever address the stack would choose. The descriptor is captured by reference,
             // because the second lambda closes what the first one opened.
             blocker = socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in addr = {};
             addr.sin_family = AF_INET;
             addr.sin_port = htons(port_);
             ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
             ASSERT_EQ(listen(blocker, 1), 0);
         },
         [&] { close(blocker); }},
        {"stack already running", [&] { ASSERT_EQ(UpnpInit(nullptr, port_), 0); }, [] { UpnpFinish(); }},
    };
    for (const Case &c : cases) {
        c.before();
        int32_t error = 0;
        // A failed creation must return null, report -1002 and leave both global pointers empty;
        // otherwise the retry below would meet remains of this attempt.
        EXPECT_EQ(create(&error), nullptr) << c.name;
        EXPECT_EQ(error, -1002) << c.name;
        EXPECT_EQ(gZLTEngine, nullptr) << c.name;
        EXPECT_EQ(DLNA_GetUPnPInfo(), nullptr) << c.name;
        c.after();
        // Nothing of the failed creation stays behind: the next one works.
        error = 0;
        ASSERT_NE(create(&error), nullptr) << c.name;
        EXPECT_EQ(error, 0) << c.name;
        // An engine that was created but never started can be terminated directly, without a stop.
        EXPECT_EQ(Engine_Terminate(engine_, 1), 0);
        engine_ = nullptr;
    }

    // A type without server object: an engine without device, whose start fails at the description.
    for (uint32_t type : {2u, 17u}) {
        ASSERT_NE(create(nullptr, type), nullptr) << type;
        EXPECT_EQ(engine_->server, nullptr);
        EXPECT_EQ(engine_->device, nullptr);
        int32_t error = 0;
        EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 6) << type;
        EXPECT_EQ(error, -1005) << type;
        EXPECT_EQ(Engine_Terminate(engine_, 1), 0);
        engine_ = nullptr;
    }
}

TEST_F(EngineNetnsVeth, StartFailuresAreReportedToTheCaller)
{
    ASSERT_NE(create(), nullptr);
    identify();
    // Each of the nine identity texts is required; a refused start leaves nothing registered.
    using Setter = int (*)(const char *, DeviceInfo *);
    const Setter setters[] = {Engine_SetFriendlyName,     Engine_SetManufacturer, Engine_SetManufacturerURL,
                              Engine_SetModelDescription, Engine_SetModelName,    Engine_SetModelNumber,
                              Engine_SetModelURL,         Engine_SetSerialNumber, Engine_SetUDN};
    for (size_t i = 0; i < std::size(setters); ++i) {
        // The whole record is copied and put back after each round, so every start lacks exactly
        // one text and a refusal can be put down to that one.
        const DeviceInfo saved = engine_->deviceInfo;
        setters[i](nullptr, &engine_->deviceInfo);
        int32_t error = 0;
        EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 6) << i;
        EXPECT_EQ(error, -1005) << i;
        EXPECT_EQ(engine_->isRunning, 0) << i;
        engine_->deviceInfo = saved;
    }
    {
        const DeviceInfo saved = engine_->deviceInfo;
        // Empties the stored text without going through the setter, which shows that the start
        // judges the content of the record itself.
        engine_->deviceInfo.modelDescription[0] = '\0';
        int32_t error = 0;
        EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 6);
        EXPECT_EQ(error, -1005);
        engine_->deviceInfo = saved;
    }

    // Another root device already registered: registration fails and the text is released.
    const char other[] = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
                         "<major>1</major><minor>0</minor></specVersion><device><deviceType>"
                         "urn:schemas-upnp-org:device:MediaServer:1</deviceType><UDN>uuid:other</UDN></device></root>";
    UpnpDevice_Handle handle = -1;
    // The length leaves out the terminating zero. The stand-alone device takes the stack's
    // registration, so the engine gets as far as registering and fails there.
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, other, sizeof(other) - 1, 1,
                                      [](Upnp_EventType, void *, void *) { return 0; }, nullptr, &handle),
              0);
    int32_t error = 0;
    // The return code 14 is shared by several steps; the error value tells them apart, with -1007
    // for the registration here and -1006 for the web server at the end of the test.
    EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 14);
    EXPECT_EQ(error, -1007);
    EXPECT_EQ(engine_->device->description, nullptr);
    EXPECT_EQ(engine_->deviceHandle, 0);
    // Has to go before the next start, which registers the engine's own device.
    ASSERT_EQ(UpnpUnRegisterRootDevice(handle), 0);

    error = 0;
    // The same engine starts after all the refusals above, so a failed start must not use it up.
    ASSERT_EQ(start(&error), 0);
    EXPECT_EQ(error, 0);
    // Preset to 5 to show that a start refused because the engine is running returns 32 and leaves
    // the caller's error value alone.
    error = 5;
    EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 32);
    EXPECT_EQ(error, 5);

    // Once stopped the stack is finished: the web server cannot come back on.
    ASSERT_EQ(Engine_Stop(engine_), 0);
    error = 0;
    EXPECT_EQ(Engine_StartEx(engine_, nullptr, &error), 14);
    EXPECT_EQ(error, -1006);
}

TEST_F(EngineNetnsVeth, StreamsARegisteredSongThroughTheEngine)
{
    const std::string local = makeFile("music/one.mp3", 5000);
    auto record = song(local, "one.mp3");
    // Matches the 5000 bytes of the file made above, which is also the Content-Length expected in
    // the reply.
    record->size = 5000;
    ZLT_MediaInfo *records[] = {record.get()};
    // The database is filled and the record published before an engine exists, in line with the
    // host's order.
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 1), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, dir.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(createAndStart());
    // The resource addresses handed out start with the running engine's base URL.
    EXPECT_EQ(std::string(ZLT_getBaseURL()), "http://" + ip() + ":" + std::to_string(port_));

    // The song is reached by a name made with md5Of(local) plus its extension, not by "one.mp3".
    // No renderer was allowed beforehand, so the media file is open to an unknown device.
    const std::string path = "/DLNA/" + qm::test::md5Of(local) + ".mp3";
    const HttpReply reply = get(path);
    EXPECT_EQ(reply.status(), 200) << reply.headers;
    EXPECT_EQ(reply.header("Content-Length"), "5000") << reply.headers;
    EXPECT_EQ(reply.header("Content-Type"), "audio/mpeg") << reply.headers;
    EXPECT_EQ(reply.body, qm::test::readWholeFile(local));
}
