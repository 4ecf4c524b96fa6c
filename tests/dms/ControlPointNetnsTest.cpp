// The control-point half against real peers over the veth pair: minidlna (started here with its
// own configuration) and this system's own media server on one stack with the control point,
// curl for the bytes a download must match, and descriptions served from tests/fakes.

#include "EngineTestSupport.h"
#include "MediaDbFixture.h"
#include "fakes/FakeDescriptionServer.h"
#include "support/Eventually.h"
#include "support/Minidlna.h"
#include "support/Netns.h"
#include "support/Shell.h"
#include "support/SsdpPeer.h"
#include "support/StackEvents.h"

#include "dms/server/DMS_ControlPoint.h"
#include "upnp/api/UpnpCtrlpt.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/util/UpnpTools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qm::test::FakeDescriptionServer;
using qm::test::Minidlna;
using qm::test::StackEvent;
using qm::test::StackEvents;

namespace {

// Written without the "uuid:" prefix; tests that compare it with a discovered id put the prefix in
// front first.
const char kOurUdn[] = "8e9f0a1b-0000-1111-2222-333344445555";
const char kMediaServer[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// The udn is held as a std::string, so a record stays usable after the callback that delivered it
// has returned.
struct DeviceCall {
    int32_t event;
    uint32_t type;
    std::string udn;
};

// What the control point reports to its device callback.
class DeviceCalls {
public:
    // Static, so it can be passed as a plain function pointer; self is the DeviceCalls object that
    // was registered with it. The record is added under the mutex because a test may be inside
    // wait() at that moment, and udn must not be null, since a std::string is built from it.
    static void callback(int32_t event, uint32_t type, const char *udn, void *self)
    {
        auto *calls = static_cast<DeviceCalls *>(self);
        std::lock_guard lock(calls->mutex_);
        calls->calls_.push_back({event, type, udn});
        calls->cv_.notify_all();
    }
    // The calls so far, once there are n (or after timeoutMs).
    std::vector<DeviceCall> wait(size_t n, int timeoutMs = 30000)
    {
        // A timeout is not reported: the caller gets whatever has arrived and must check the size
        // itself. The result is a copy taken under the lock, so later callbacks cannot change it.
        // With wait(0, 0) the condition holds at once, which makes it a snapshot of the calls so
        // far.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return calls_.size() >= n; });
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<DeviceCall> calls_;
};

// A description with a media server and an embedded renderer, whose icon URL is relative.
std::string embeddedDescription(const std::string &rootUdn, const std::string &urlBase)
{
    // Every service gets the same SCPD, control and event paths; only the type and id differ.
    auto service = [](const char *type, const char *id) {
        return std::string("<service><serviceType>") + type + "</serviceType><serviceId>" + id +
               "</serviceId><SCPDURL>/s.xml</SCPDURL><controlURL>/ctl</controlURL><eventSubURL>/evt</eventSubURL>"
               "</service>";
    };
    // The embedded renderer's UDN is the root's plus "-renderer", so a prefix match on the root
    // UDN finds both devices. The two icons differ in size, 48 and 120 pixels square, which gives
    // the choice of a fitting icon something to decide.
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><URLBase>" +
           urlBase + "</URLBase><device><deviceType>" + kMediaServer + "</deviceType><friendlyName>Fake Hall</friendlyName><UDN>" +
           rootUdn + "</UDN><iconList><icon><mimetype>image/png</mimetype><width>48</width><height>48</height>"
           "<depth>24</depth><url>icons/a.png</url></icon><icon><mimetype>image/png</mimetype><width>120</width>"
           "<height>120</height><depth>24</depth><url>icons/b.png</url></icon></iconList><serviceList>" +
           service(kCdsType, "urn:upnp-org:serviceId:ContentDirectory") +
           "</serviceList><deviceList><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
           "<friendlyName>Fake Hall Renderer</friendlyName><UDN>" +
           rootUdn + "-renderer</UDN><serviceList>" +
           service("urn:schemas-upnp-org:service:AVTransport:1", "urn:upnp-org:serviceId:AVTransport") +
           "</serviceList></device></deviceList></device></root>";
}

// Gives each test its own engine and a control point that is created but not started. A test that
// needs discovery calls ControlPoint_StartClient itself.
class ControlPointNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        // The engine comes first because the control point is built on its upnpInfo. The device
        // callback is set before any test can start the client, so no early report is missed.
        engine_ = startEngineForTests(freeEnginePort(), kOurUdn);
        ASSERT_NE(engine_, nullptr);
        cp_ = ControlPoint_Create(engine_->upnpInfo, 0);
        ASSERT_NE(cp_, nullptr);
        ASSERT_EQ(ControlPoint_SetDeviceCB(DeviceCalls::callback, &calls_, cp_), 0);
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped at a failed assertion, hence the null checks. The control
        // point goes before the engine whose upnpInfo it was created with, and calls_ outlives
        // both because it is a member of the fixture.
        if (cp_) {
            EXPECT_EQ(ControlPoint_Terminate(cp_), 0);
        }
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        MediaDbTest::TearDown();
    }

    std::string ip() const { return UpnpGetServerIpAddress(); }

    // minidlna on the stack's own interface and address; false (the test skips) when it is not
    // installed. It takes only SSDP arriving on its own interface, and accepts a subscription
    // only when its callback names the address the request came from.
    bool startMinidlna()
    {
        if (!Minidlna::installed())
            return false;
        std::string why;
        EXPECT_TRUE(minidlna_.start(ip() == "10.77.0.2" ? "qm0" : "qm1", ip(), &why)) << why;
        return true;
    }
    std::string file(const char *name) const { return dir + "/" + name; }

    EngineInfo *engine_ = nullptr;
    ControlPoint *cp_ = nullptr;
    DeviceCalls calls_;
    Minidlna minidlna_;
};

} // namespace

TEST_F(ControlPointNetnsVeth, StackCallsAgainstMinidlna)
{
    if (!startMinidlna())
        GTEST_SKIP() << "minidlna is not installed (scripts/setup installs it)";
    StackEvents events;
    UpnpClient_Handle client = -1;
    // Registers a client directly with the stack. That works here because the fixture's control
    // point has not been started, and a stack takes only one client.
    ASSERT_EQ(UpnpRegisterClient(StackEvents::callback, &events, &client), 0);

    // Both servers answer a search as event 6 records with their location and expiry.
    ASSERT_EQ(UpnpSearchAsync(client, 2, kMediaServer, nullptr), 0);
    const std::string ours = std::string("uuid:") + kOurUdn;
    // Ids are collected in a set because a server may answer one search several times; the wait
    // ends once both servers have been seen, in whichever order they reply.
    const auto found = events.waitFor([&](const std::vector<StackEvent> &all) {
        std::set<std::string> ids;
        for (const StackEvent &e : all)
            if (e.type == UPNP_DISCOVERY_SEARCH_RESULT)
                ids.insert(e.discovery.DeviceId);
        return ids.count(minidlna_.udn()) && ids.count(ours);
    });
    bool sawMinidlna = false, sawOurs = false;
    // Checks every search result from either server, not just the first, so one reply with a wrong
    // location is enough to fail. Replies from other devices are ignored.
    for (const StackEvent &e : found) {
        if (e.type != UPNP_DISCOVERY_SEARCH_RESULT)
            continue;
        if (e.discovery.DeviceId == minidlna_.udn()) {
            sawMinidlna = true;
            EXPECT_EQ(std::string(e.discovery.Location), minidlna_.location());
            // 1810 = 2 * 900 + 10, which corresponds to a notify interval of 900 s.
            EXPECT_EQ(e.discovery.Expires, 1810) << "minidlna: twice its notify interval and 10 s";
        } else if (e.discovery.DeviceId == ours) {
            sawOurs = true;
            EXPECT_EQ(std::string(e.discovery.Location), engine_->upnpInfo->baseURL + std::string("/description.xml"));
            EXPECT_GT(e.discovery.Expires, 0);
        }
    }
    EXPECT_TRUE(sawMinidlna);
    EXPECT_TRUE(sawOurs);

    // Browse, synchronous and queued.
    const std::string control = minidlna_.base() + "/ctl/ContentDir";
    // The 6 counts the name and value pairs that follow. They are variable arguments, so the count
    // has to be changed together with the list.
    IXML_Document *browse = UpnpMakeAction("Browse", kCdsType, 6, "ObjectID", "0", "BrowseFlag", "BrowseDirectChildren",
                                           "Filter", "*", "StartingIndex", "0", "RequestedCount", "10",
                                           "SortCriteria", "");
    ASSERT_NE(browse, nullptr);
    IXML_Document *response = nullptr;
    ASSERT_EQ(UpnpSendAction(client, control.c_str(), kCdsType, nullptr, browse, &response), 0);
    DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(response));
    // Copied into a std::string so that both the printed text and the response document can be
    // freed before the checks, where a failure would still print it.
    const std::string printed = text;
    ixmlFreeDOMString(text);
    ixmlDocument_free(response);
    EXPECT_NE(printed.find("BrowseResponse"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<NumberReturned>"), std::string::npos) << printed;
    EXPECT_NE(printed.find("DIDL-Lite"), std::string::npos) << printed;
    // Differs from the accepted call below only in passing a device UDN, so it is that argument
    // which must be refused.
    EXPECT_EQ(UpnpSendActionAsync(client, control.c_str(), kCdsType, minidlna_.udn().c_str(), browse,
                                  StackEvents::callback, nullptr),
              UPNP_E_INVALID_PARAM);
    ASSERT_EQ(UpnpSendActionAsync(client, control.c_str(), kCdsType, nullptr, browse, StackEvents::callback, nullptr), 0);
    // Freed before the queued result is waited for, so the asynchronous call has to succeed
    // without the caller keeping the request alive.
    ixmlDocument_free(browse);
    const auto results = events.ofType(UPNP_CONTROL_ACTION_RESULT, 1);
    // Exactly one result: the refused call above must not have produced one of its own.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].errCode, 0);
    EXPECT_NE(results[0].text.find("BrowseResponse"), std::string::npos);

    // Eventing: a SID and the granted time-out, renewal and cancelling, with both servers. The
    // initial event comes from ours: Debian's minidlna is built without sending events.
    for (const std::string &eventUrl : {minidlna_.base() + "/evt/ContentDir",
                                        std::string(engine_->upnpInfo->baseURL) + "/DLNA/cdsevent"}) {
        // Carries the requested time-out in and the granted one out; both servers are expected to
        // grant the full 300 s.
        int timeout = 300;
        // Room for "uuid:" and a 36-character UUID with its terminator, 42 bytes in all.
        char sid[44] = "";
        ASSERT_EQ(UpnpSubscribe(client, eventUrl.c_str(), &timeout, sid), 0) << eventUrl;
        EXPECT_EQ(std::string(sid).rfind("uuid:", 0), 0u) << eventUrl;
        EXPECT_EQ(timeout, 300) << eventUrl;
        if (eventUrl.find("/DLNA/") != std::string::npos) {
            const auto initial = events.ofType(UPNP_EVENT_NOTIFICATION, 1);
            ASSERT_EQ(initial.size(), 1u);
            // Event keys count from 0 for each subscription, so 0 identifies the initial event
            // with the full state.
            EXPECT_EQ(initial[0].eventKey, 0);
            // The recorded text starts with the SID and a space, which ties the event to the
            // subscription just made.
            EXPECT_EQ(initial[0].text.rfind(std::string(sid) + " ", 0), 0u) << "the local SID";
            EXPECT_NE(initial[0].text.find("<SystemUpdateID>"), std::string::npos) << initial[0].text;
        }
        timeout = 600;
        EXPECT_EQ(UpnpRenewSubscription(client, &timeout, sid), 0) << eventUrl;
        EXPECT_EQ(UpnpUnSubscribe(client, sid), 0) << eventUrl;
        // Cancelling a second time must fail, which shows that the first call really dropped the
        // SID.
        EXPECT_EQ(UpnpUnSubscribe(client, sid), UPNP_E_INVALID_SID) << eventUrl;
    }
    // Done before events goes out of scope, since the registration holds its address as the
    // callback cookie.
    EXPECT_EQ(UpnpUnRegisterClient(client), 0);
}

TEST_F(ControlPointNetnsVeth, FindsMinidlnaAndOurOwnServerAndFetchesAnIcon)
{
    if (!startMinidlna())
        GTEST_SKIP() << "minidlna is not installed (scripts/setup installs it)";
    ASSERT_EQ(ControlPoint_StartClient(cp_), 0);
    EXPECT_EQ(ControlPoint_StartClient(cp_), 17) << "one client per stack";
    const std::string ours = std::string("uuid:") + kOurUdn;
    std::map<std::string, DeviceCall> byUdn;
    // Each round waits up to 1 s for one more call than there are known devices, so the search
    // ends after at most about a minute. Keying by UDN folds repeated reports of a device into its
    // latest one.
    for (int round = 0; round < 60 && byUdn.size() < 2; ++round)
        for (const DeviceCall &c : calls_.wait(byUdn.size() + 1, 1000))
            byUdn[c.udn] = c;
    ASSERT_TRUE(byUdn.count(minidlna_.udn()));
    ASSERT_TRUE(byUdn.count(ours));
    for (const auto &[udn, call] : byUdn) {
        EXPECT_EQ(call.event, CP_DEVICE_ADDED) << udn;
        EXPECT_EQ(call.type, 1u) << udn;
    }
    // The caller releases what these getters return: device info with Device_ClearDeviceInfo, the
    // address and icon strings with free.
    DeviceInfo *info = ControlPoint_GetDeviceInfo(minidlna_.udn().c_str(), cp_);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->friendlyName, "Peer Library");
    Device_ClearDeviceInfo(info);
    char *base = ControlPoint_GetDeviceIpAddress(minidlna_.udn().c_str(), cp_);
    ASSERT_NE(base, nullptr);
    // Despite the getter's name the result is a whole base URL with a trailing slash, not a bare
    // address.
    EXPECT_EQ(std::string(base), minidlna_.base() + "/");
    free(base);

    // minidlna's largest icon, byte for byte as curl fetches it.
    char *icon = ControlPoint_GetFitIconUrl(minidlna_.udn().c_str(), cp_);
    ASSERT_NE(icon, nullptr);
    int64_t size = 0;
    ASSERT_EQ(ControlPoint_GetIcon(icon, file("icon").c_str(), &size, cp_), 0);
    // A second, independent fetch of the same URL. It must come before the free below, and an
    // empty answer is rejected separately, because two empty bodies would otherwise compare equal.
    const std::string expected = qm::test::runCommand("curl -s --max-time 5 '" + std::string(icon) + "'");
    free(icon);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(size, static_cast<int64_t>(expected.size()));
    // Compared inside EXPECT_TRUE, so a mismatch does not dump the image bytes into the test
    // output.
    EXPECT_TRUE(qm::test::readWholeFile(file("icon")) == expected);
    EXPECT_EQ(ControlPoint_StopClient(cp_), 0);
    EXPECT_EQ(ControlPoint_GetDeviceInfo(ours.c_str(), cp_), nullptr) << "the lists went with the stop";
}

TEST_F(ControlPointNetnsVeth, DescriptionsFromAdvertisements)
{
    const std::string root = "uuid:fa1e0000-0000-1111-2222-333344445555";
    FakeDescriptionServer server({{FakeDescriptionServer::okAnswer(embeddedDescription(root, "http://127.0.0.1:9/base/"))}});
    ASSERT_EQ(ControlPoint_StartClient(cp_), 0);
    // Announces the root device only; the embedded renderer can become known only through the
    // description at LOCATION.
    const std::string alive = qm::test::ssdpNotify(
        "ssdp:alive", root, kMediaServer, "CACHE-CONTROL: max-age=1800\r\nLOCATION: " + server.location("/d.xml") + "\r\n");
    qm::test::sendSsdpFromServer(alive);
    // The root and the embedded device, each once.
    std::vector<DeviceCall> fake;
    // Polls for up to 300 * 200 ms, about a minute. Every snapshot holds all calls since the
    // start, so the list is rebuilt each round, and the prefix filter drops other servers that the
    // running client finds.
    for (int round = 0; round < 300 && fake.size() < 2; ++round) {
        fake.clear();
        for (const DeviceCall &c : calls_.wait(0, 0))
            if (c.udn.rfind(root, 0) == 0)
                fake.push_back(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(fake.size(), 2u);
    // The order matters: the root is reported first, as type 1 for the media server, then the
    // embedded renderer as type 4.
    EXPECT_EQ(fake[0].event, CP_DEVICE_ADDED);
    EXPECT_EQ(fake[0].type, 1u);
    EXPECT_EQ(fake[0].udn, root);
    EXPECT_EQ(fake[1].type, 4u);
    EXPECT_EQ(fake[1].udn, root + "-renderer");
    // Relative URLs resolve against URLBase.
    IconList *icons = ControlPoint_GetDeviceIconList(root.c_str(), cp_);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->count, 2u);
    EXPECT_STREQ(icons->icons[0].url, "http://127.0.0.1:9/base/icons/a.png");
    ControlPoint_FreeIconList(icons);
    char *fit = ControlPoint_GetFitIconUrl(root.c_str(), cp_);
    // The second icon, 120 by 120, is chosen over the first at 48 by 48.
    EXPECT_STREQ(fit, "http://127.0.0.1:9/base/icons/b.png");
    free(fit);

    // An alive for an id being processed asks for nothing.
    qm::test::sendSsdpFromServer(alive);
    // Nothing signals that an advertisement was ignored, so the test allows time for a fetch that
    // must not come. The one connection is the description request from the first alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.connections(), 1);

    // Two byebyes: one removal.
    const std::string byebye = qm::test::ssdpNotify("ssdp:byebye", root, kMediaServer, "");
    // Marks where the additions end, so that only calls after the byebyes are counted as removals.
    const size_t before = calls_.wait(0, 0).size();
    qm::test::sendSsdpFromServer(byebye);
    qm::test::sendSsdpFromServer(byebye);
    // The removal, waited for; then a moment for a second one.
    calls_.wait(before + 1, 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<DeviceCall> removals;
    const auto all = calls_.wait(0, 0);
    for (size_t i = before; i < all.size(); ++i)
        removals.push_back(all[i]);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].event, CP_DEVICE_REMOVED);
    EXPECT_EQ(removals[0].udn, root);
    DeviceInfo *renderer = ControlPoint_GetDeviceInfo((root + "-renderer").c_str(), cp_);
    EXPECT_NE(renderer, nullptr) << "the embedded device stays until it leaves itself";
    Device_ClearDeviceInfo(renderer);
}

TEST_F(ControlPointNetnsVeth, DownloadsByTheirStatusAndLength)
{
    // At 20000 bytes this is far above the 2048-byte cap set below, yet the download must succeed:
    // the cap applies to bodies that come without a length.
    const std::string icon(20000, '\x89');
    // Chunks of 5 and 3 bytes, so the file must hold the 8 bytes "abcdefgh" with none of the chunk
    // framing.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: chunked\r\n\r\n5\r\nabcde\r\n3\r\nfgh\r\n0\r\n\r\n";
    // Expected codes: 0 for a complete body, 43 for a status other than 200, redirects included,
    // 14 for a body that ends early (9 of 100 bytes here) and 8 for one without a length that
    // passes the cap (3000 against 2048, while 1000 fits). A failed download must leave no file.
    struct Case {
        const char *name;
        std::string answer;
        int rc;
        std::string body; // what the file holds afterwards; "<none>": no file
    } cases[] = {
        {"200 with length", FakeDescriptionServer::okAnswer(icon), 0, icon},
        {"chunked", chunked, 0, "abcdefgh"},
        {"400", "HTTP/1.1 400 Bad Request\r\nContent-Length: 2\r\n\r\nno", 43, "<none>"},
        {"401", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 43, "<none>"},
        {"302", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 43, "<none>"},
        {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 14, "<none>"},
        {"no length, over the cap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(3000, 'z'), 8, "<none>"},
        {"no length, within the cap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(1000, 'y'), 0, std::string(1000, 'y')},
    };
    // The setter takes no control point, so the cap is not tied to cp_. It is set to 0 after the
    // table to keep 2048 from carrying over into later downloads.
    ControlPoint_SetDownloadCap(2048);
    for (const Case &c : cases) {
        FakeDescriptionServer server({{c.answer}});
        const std::string path = file("download");
        // Removes what an earlier successful case left behind; otherwise the file from "chunked"
        // would still be there when "400" checks that none exists.
        std::filesystem::remove(path);
        // No body can have this length, so a successful download has to set it.
        int64_t size = -1;
        EXPECT_EQ(ControlPoint_HttpGet(server.location("/f").c_str(), path.c_str(), &size, cp_), c.rc) << c.name;
        if (c.body == "<none>") {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        } else {
            EXPECT_TRUE(qm::test::readWholeFile(path) == c.body) << c.name;
            EXPECT_EQ(size, static_cast<int64_t>(c.body.size())) << c.name;
        }
    }
    ControlPoint_SetDownloadCap(0);
    int64_t size = 0;
    // Relies on nothing listening on port 9: a refused connection gives 14, the same code as a
    // body cut short.
    EXPECT_EQ(ControlPoint_HttpGet("http://127.0.0.1:9/none", file("x").c_str(), &size, cp_), 14);
    EXPECT_EQ(ControlPoint_HttpGet(nullptr, file("x").c_str(), &size, cp_), 6);
    // This answer is a good one, so the 9 below can come only from the target directory that does
    // not exist.
    FakeDescriptionServer server({{FakeDescriptionServer::okAnswer("x")}});
    EXPECT_EQ(ControlPoint_HttpGet(server.location("/f").c_str(), "/nonexistent/dir/x", &size, cp_), 9);
}

TEST_F(ControlPointNetnsVeth, StopWaitsForARunningDownloadThatSeesItBetweenReads)
{
    // A peer that trickles a long body: one 64 KiB piece every 50 ms.
    const int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind picks a free one; getsockname reads it back for the URL.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(bind(listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    listen(listenFd, 1);
    getsockname(listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    std::atomic<bool> stopPeer{false};
    // Serves one connection and ends when stopPeer is set or a send fails. MSG_NOSIGNAL matters
    // because the downloader hangs up in mid-body: without it, writing to the closed socket would
    // raise SIGPIPE and end the whole test process.
    std::thread peer([&] {
        const int c = accept(listenFd, nullptr, nullptr);
        char request[2048];
        recv(c, request, sizeof(request), 0);
        // 104857600 bytes are 1600 pieces of 65536; at 50 ms each that is 80 s, far beyond the 10
        // s limit checked below.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n";
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string piece(65536, 'p');
        while (!stopPeer && send(c, piece.data(), piece.size(), MSG_NOSIGNAL) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(c);
    });
    ASSERT_EQ(ControlPoint_StartClient(cp_), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/big";
    const std::string path = file("big");
    std::atomic<int> rc{-1};
    std::thread download([&] {
        int64_t size = 0;
        rc = ControlPoint_HttpGet(url.c_str(), path.c_str(), &size, cp_);
    });
    // Stopping only once bytes have reached the file makes sure the stop meets a download in the
    // middle of its body, not one still connecting.
    EXPECT_TRUE(qm::test::eventually([&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ControlPoint_StopClient(cp_), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // The download is joined while the peer is still sending. Were the peer stopped first, the
    // transfer could end as a body cut short, code 14, and no longer show that the stop ended it
    // with 42.
    download.join();
    stopPeer = true;
    peer.join();
    close(listenFd);
    // The whole body would take 80 s.
    EXPECT_LT(took, std::chrono::seconds(10)) << "the download ends at its next read";
    EXPECT_EQ(rc.load(), 42);
    EXPECT_FALSE(std::filesystem::exists(path)) << "an unfinished download leaves no file";
    int64_t size = 0;
    // A return of 1 means the action was accepted, and it has to be paired with
    // ControlPoint_CompleteUpnpAction.
    EXPECT_EQ(ControlPoint_StartUpnpAction(cp_), 1) << "a stopped control point takes actions again";
    ControlPoint_CompleteUpnpAction(cp_);
    // The missing URL is answered with 6 as usual, not with the 42 of a stopped download, so the
    // earlier stop no longer has an effect.
    EXPECT_EQ(ControlPoint_HttpGet(nullptr, path.c_str(), &size, cp_), 6);
}
