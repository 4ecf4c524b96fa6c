// The control-point half of the stack over the veth pair: the client handle, M-SEARCH once and
// periodically (the stack clock moved by the test), the discovery records of NOTIFYs and search
// answers, and the queued actions, variable queries and subscriptions against a device of the
// same stack. A listener bound to port 1900 beside the stack, as the discovery library binds
// it, hears what the stack sends.

#include "FakeClock.h"
#include "support/Netns.h"
#include "support/SsdpPeer.h"
#include "support/StackEvents.h"

#include "upnp/api/UpnpCtrlpt.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/genlib/MiniServer.h"
#include "upnp/ssdp/SsdpCtrlpt.h"
#include "upnp/util/UpnpTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qm::test::StackEvent;
using qm::test::StackEvents;
using qm::test::SsdpDatagram;
using qm::test::sendSsdpFromServer;
using qm::test::ssdpListener;

namespace {

// Runs the client side of the stack against real sockets and checks three outputs: the return
// codes of its calls, the datagrams it sends and the events it reports. The fixture starts the
// stack and registers one client whose callback writes into events_. Tests then inject peer
// datagrams, move a FakeClock or queue calls, and wait on events_ for the outcome. Outgoing SSDP
// is read from a separate listener socket. Where something must not happen, the test lets a short
// real time pass before looking. Tests that need a device call registerDevice first, because it
// replaces the client handle.
const char kUdn[] = "uuid:7b8c9d0e-0000-1111-2222-333344445555";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kMediaServer[] = "urn:schemas-upnp-org:device:MediaServer:1";
// The UDN, device type and service type are spelled out again here and must stay equal to kUdn,
// kMediaServer and kCdsType, which the tests search for and compare with. The paths /cdscontrol
// and /cdsevent are likewise the ones the queued-call test appends to base().
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:7b8c9d0e-0000-1111-2222-333344445555</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/cdscontrol</controlURL><eventSubURL>/cdsevent</eventSubURL></service>"
    "</serviceList></device></root>";

// The device of the queued-call test answers Browse, one variable and every subscription.
int deviceCallback(Upnp_EventType type, void *event, void *)
{
    if (type == UPNP_CONTROL_ACTION_REQUEST) {
        auto *rec = static_cast<ActionRequestRecord *>(event);
        // The document starts out null and the helper creates it when it adds the first argument.
        // The raw "<DIDL-Lite/>" is handed over unescaped; the client side later expects it as
        // &lt;DIDL-Lite/&gt; inside Result.
        IXML_Document *doc = nullptr;
        UpnpAddToActionResponse(&doc, rec->ActionName, kCdsType, "Result", "<DIDL-Lite/>");
        rec->ActionResult = doc;
    } else if (type == UPNP_CONTROL_GET_VAR_REQUEST) {
        auto *rec = static_cast<StateVarRequestRecord *>(event);
        // A known name gets a heap copy, not a pointer to the literal. Any other name leaves the
        // value null, which the querying client sees as error 404 although this callback itself
        // returns 0.
        rec->CurrentVal = strcmp(rec->StateVarName, "SystemUpdateID") == 0 ? strdup("42") : nullptr;
    } else if (type == UPNP_EVENT_SUBSCRIPTION_REQUEST) {
        auto *rec = static_cast<SubscriptionRequestRecord *>(event);
        // The initial value 7 differs from the 42 that a query returns, so a test can tell an
        // event's value from a queried one.
        const char *names[] = {"SystemUpdateID"};
        const char *values[] = {"7"};
        // The device handle is the literal 1, so this works only while the device holds the first
        // handle; registerDevice arranges and asserts that.
        UpnpAcceptSubscription(1, rec->UDN, rec->ServiceId, names, values, 1, rec->Sid);
    }
    return 0;
}

std::string header(const std::string &message, const std::string &name)
{
    return qm::test::ssdpHeader(message, name);
}

// The datagrams of prefix: `expected` of them, waited for, and any that follow within quietMs.
std::vector<SsdpDatagram> collect(int fd, int quietMs, size_t expected, const std::string &prefix = "M-SEARCH")
{
    return qm::test::collectSsdp(fd, quietMs, prefix, expected);
}

// The caller's extra text carries whole header lines, each with its own CRLF. Leaving LOCATION or
// CACHE-CONTROL out of it is how the incomplete announcements are made.
std::string notify(const std::string &nts, const std::string &udn, const std::string &extra)
{
    return qm::test::ssdpNotify(nts, udn, kMediaServer, extra);
}

// Builds a complete answer whose max-age of 100 and LOCATION are the values
// SearchAnswersReachTheSearchesTheyMatch compares with. Any extra must end in CRLF, since the
// blank line that closes the headers follows it directly.
std::string answer(const std::string &st, const std::string &usn, const std::string &extra = {})
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\nLOCATION: http://10.77.0.3:1/d.xml\r\nST: " + st +
           "\r\nUSN: " + usn + "\r\n" + extra + "\r\n";
}

class CtrlptNetnsVeth : public testing::Test {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        ASSERT_EQ(UpnpInit(nullptr, 49420), 0);
        // The address of events_ is the handle's cookie, so the callback can find the recorder and
        // the NOTIFY test can check that the cookie comes back unchanged.
        ASSERT_EQ(UpnpRegisterClient(StackEvents::callback, &events_, &client_), 0);
    }
    // GoogleTest calls this even after a fatal failure in SetUp. It runs before events_ is
    // destroyed, so the stack is finished while the callback's target still exists.
    void TearDown() override { UpnpFinish(); }

    void registerDevice()
    {
        UpnpDevice_Handle device = -1;
        // The client gives up its handle first so that the device can take handle 1. The client is
        // then registered again and client_ may hold a new value, so a copy of the handle taken
        // before this call must not be used afterwards.
        ASSERT_EQ(UpnpUnRegisterClient(client_), 0);
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &device), 0);
        ASSERT_EQ(device, 1); // the device callback accepts subscriptions on handle 1
        ASSERT_EQ(UpnpRegisterClient(StackEvents::callback, &events_, &client_), 0);
    }
    // Address and port are asked from the running stack at each call, so this is meaningful only
    // between UpnpInit and UpnpFinish.
    std::string base() const
    {
        return "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort());
    }

    // Filled by the stack's callbacks while the test body waits on it through waitFor and ofType.
    StackEvents events_;
    UpnpClient_Handle client_ = -1;
};

} // namespace

// A plain TEST without the fixture, so UpnpInit has not been called and the API calls must answer
// UPNP_E_FINISH whatever their other arguments are.
TEST(CtrlptHandle, RefusedBeforeTheStackStarts)
{
    UpnpClient_Handle h = -1;
    EXPECT_EQ(UpnpRegisterClient(StackEvents::callback, nullptr, &h), UPNP_E_FINISH);
    EXPECT_EQ(UpnpSearchAsync(1, 5, kMediaServer, nullptr), UPNP_E_FINISH);
    EXPECT_EQ(UpnpUnSubscribeAsync(1, "uuid:x", StackEvents::callback, nullptr), UPNP_E_FINISH);
    // Building the packet needs no running stack, so the size check is reached here. The request
    // line "M-SEARCH * HTTP/1.1" with its CRLF already takes 21 bytes, more than the 16 offered.
    char buf[16];
    EXPECT_EQ(CreateClientRequestPacket(buf, sizeof(buf), 2, kMediaServer, AF_INET), UPNP_E_BUFFER_TOO_SMALL);
}

TEST_F(CtrlptNetnsVeth, OneClientHandleAtATime)
{
    UpnpClient_Handle second = -1;
    EXPECT_EQ(UpnpRegisterClient(StackEvents::callback, nullptr, &second), UPNP_E_ALREADY_REGISTERED);
    // A client is still registered at this point, so the answer shows that the null callback is
    // rejected before the check for an existing client.
    EXPECT_EQ(UpnpRegisterClient(nullptr, nullptr, &second), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpSearchAsync(client_ + 1, 5, kMediaServer, nullptr), UPNP_E_INVALID_HANDLE);
    EXPECT_EQ(UpnpSearchAsync(client_, 5, nullptr, nullptr), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpSearchAsync(client_, 5, "no kind", nullptr), UPNP_E_INVALID_PARAM) << "nothing was sent";
    EXPECT_EQ(UpnpUnRegisterClient(client_ + 1), UPNP_E_INVALID_HANDLE);
    ASSERT_EQ(UpnpUnRegisterClient(client_), 0);
    EXPECT_EQ(UpnpUnRegisterClient(client_), UPNP_E_INVALID_HANDLE);
    // Registering again shows that the slot is free after the unregister, and leaves client_
    // valid.
    EXPECT_EQ(UpnpRegisterClient(StackEvents::callback, &events_, &client_), 0);
}

TEST_F(CtrlptNetnsVeth, SearchesGoOutTwice100MsApartWithTheirMx)
{
    struct Case {
        const char *name;
        int mx;
        bool viaApi; // UpnpSearchAsync, else SearchByTarget
        const char *expected;
    } cases[] = {
        {"MX 0 is raised to 2", 0, false, "2"},   {"MX 120 is cut to 80", 120, false, "80"},
        {"MX 10 as given", 10, false, "10"},      {"the API's MX 0 is 5", 0, true, "5"},
    };
    const int fd = ssdpListener();
    for (const Case &c : cases) {
        // The MX is part of the target to tell the cases apart. The first and last rows both give
        // Case0, so the datagrams of one case must be read off the socket before the next begins.
        const std::string target = std::string("urn:schemas-upnp-org:device:Case") + std::to_string(c.mx) + ":1";
        int rc = -1;
        // Sent while the listener reads, so each copy is stamped as it arrives.
        std::thread search([&] {
            // The two entry points report success differently: UpnpSearchAsync returns 0,
            // SearchByTarget returns 1. They also treat MX 0 differently, 5 for the first and 2
            // for the second.
            rc = c.viaApi ? UpnpSearchAsync(client_, c.mx, target.c_str(), nullptr)
                          : SearchByTarget(c.mx, const_cast<char *>(target.c_str()), nullptr);
        });
        const std::vector<SsdpDatagram> heard = collect(fd, 300, 2);
        // The join comes before rc is read, since the thread writes it without any other
        // synchronisation.
        search.join();
        EXPECT_EQ(rc, c.viaApi ? 0 : 1) << c.name;
        std::vector<SsdpDatagram> sent;
        for (const SsdpDatagram &d : heard)
            if (header(d.text, "ST") == target)
                sent.push_back(d);
        ASSERT_EQ(sent.size(), 2u) << c.name;
        EXPECT_EQ(sent[0].text, sent[1].text) << c.name;
        EXPECT_EQ(sent[0].text, "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " +
                                    std::string(c.expected) + "\r\nST: " + target + "\r\n\r\n")
            << c.name;
        // Stamped by the kernel as they arrive: the pause between them, which the sender's delays
        // can only lengthen, less what the first copy's stamp lagged its send (seen at 4 ms on a
        // loaded machine): a pause, where copies sent back to back arrive within a millisecond.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(sent[1].at - sent[0].at).count();
        EXPECT_GE(gap, 80) << c.name;
        EXPECT_LT(gap, 3000) << c.name;
    }
    close(fd);
}

TEST_F(CtrlptNetnsVeth, PendingSearchExpiresAfterItsMx)
{
    // Installed before the search so that the search's deadline is reckoned on the clock the test
    // moves.
    FakeClock clock;
    int cookie = 0;
    ASSERT_EQ(SearchByTarget(0, const_cast<char *>(kMediaServer), &cookie), 1);
    // MX 0 is raised to 2, so the deadline lies at 2000 ms: 1999 must leave the search pending and
    // one more millisecond must end it.
    clock.advanceMs(1999);
    // Real time for a callback that fires too early to arrive; the check after it has a timeout of
    // 0 and does not wait itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(events_.ofType(UPNP_DISCOVERY_SEARCH_DONE, 1, 0).empty());
    clock.advanceMs(1);
    const auto done = events_.ofType(UPNP_DISCOVERY_SEARCH_DONE, 1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].cookie, &cookie);
    // An expired search matches no answer any more.
    uint16_t port = 0;
    ASSERT_EQ(get_port(gSsdpReqSocket4, &port), 0);
    // The answer is complete and names the searched target, so only the expiry can explain that no
    // result is reported. It goes by unicast to the port of the search socket, where answers to an
    // M-SEARCH arrive.
    sendSsdpFromServer(answer(kMediaServer, std::string(kUdn) + "::" + kMediaServer), UpnpGetServerIpAddress(), port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(events_.ofType(UPNP_DISCOVERY_SEARCH_RESULT, 1, 0).empty());
}

TEST_F(CtrlptNetnsVeth, NotifiesBecomeDiscoveryRecords)
{
    struct Case {
        const char *udn;
        std::string message;
        int event; // -1: dropped
        int expires;
    };
    const std::string loc = "LOCATION: http://10.77.0.3:8200/rootDesc.xml\r\n";
    const Case cases[] = {
        {"uuid:a1", notify("ssdp:alive", "uuid:a1", "CACHE-CONTROL: max-age=1800\r\n" + loc + "SERVER: Peer/1\r\n"),
         UPNP_DISCOVERY_ADVERTISEMENT_ALIVE, 1800},
        {"uuid:a2", notify("ssdp:alive", "uuid:a2", loc), -1, 0},                                   // no CACHE-CONTROL
        {"uuid:a3", notify("ssdp:alive", "uuid:a3", "CACHE-CONTROL: max-age=1800\r\n"), -1, 0},     // no LOCATION
        {"uuid:a4", notify("ssdp:alive", "uuid:a4", "CACHE-CONTROL: no-cache\r\n" + loc), -1, 0},   // no max-age
        {"uuid:a5", notify("ssdp:alive", "uuid:a5", "CACHE-CONTROL: max-age=0\r\n" + loc), -1, 0},  // already gone
        {"uuid:b1", notify("ssdp:byebye", "uuid:b1", ""), UPNP_DISCOVERY_ADVERTISEMENT_GONE, -1},
        {"uuid:b2", notify("ssdp:update", "uuid:b2", loc), -1, 0},
    };
    // All seven messages are sent before any check, each with its own UDN, so every record can be
    // traced to its row whatever order the records arrive in.
    for (const Case &c : cases)
        sendSsdpFromServer(c.message);
    // Two rows, uuid:a1 and uuid:b1, yield records. Once both are there, a further 300 ms gives
    // wrongly accepted messages time to show up, and the last waitFor, whose condition is true at
    // once, just takes a snapshot.
    auto all = events_.waitFor([](const std::vector<StackEvent> &e) { return e.size() >= 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    all = events_.waitFor([](const std::vector<StackEvent> &) { return true; }, 0);
    for (const Case &c : cases) {
        int seen = 0;
        for (const StackEvent &e : all) {
            if (strcmp(e.discovery.DeviceId, c.udn) != 0)
                continue;
            ++seen;
            EXPECT_EQ(e.type, c.event) << c.udn;
            EXPECT_EQ(e.discovery.Expires, c.expires) << c.udn;
            EXPECT_STREQ(e.discovery.DeviceType, kMediaServer) << c.udn;
            EXPECT_EQ(e.cookie, &events_) << "the handle's cookie";
        }
        // Counting per UDN catches a duplicate record as well as a missing one, and any record at
        // all for a dropped row.
        EXPECT_EQ(seen, c.event == -1 ? 0 : 1) << c.udn;
    }
    for (const StackEvent &e : all) {
        if (e.type == UPNP_DISCOVERY_ADVERTISEMENT_ALIVE) {
            EXPECT_STREQ(e.discovery.Location, "http://10.77.0.3:8200/rootDesc.xml");
            EXPECT_STREQ(e.discovery.Os, "Peer/1");
            char from[INET_ADDRSTRLEN];
            // DestAddr is expected to hold the address the stack reports as its own.
            inet_ntop(AF_INET, &e.discovery.DestAddr.sin_addr, from, sizeof(from));
            EXPECT_STREQ(from, UpnpGetServerIpAddress());
        }
    }
}

TEST_F(CtrlptNetnsVeth, SearchAnswersReachTheSearchesTheyMatch)
{
    struct Pending {
        const char *target;
        int cookie;
    } pending[] = {{"ssdp:all", 1},
                   {"upnp:rootdevice", 2},
                   {kMediaServer, 3},
                   {"urn:schemas-upnp-org:service:ContentDirectory:1", 4},
                   {"uuid:c1", 5}};
    // Iterates by reference because the stack keeps the address of each cookie; the cookie of a
    // loop copy would be gone when the answers come. MX 80 is the longest the stack grants and
    // keeps all five searches pending through the whole table.
    for (Pending &p : pending)
        ASSERT_EQ(SearchByTarget(80, const_cast<char *>(p.target), &p.cookie), 1);
    uint16_t port = 0;
    ASSERT_EQ(get_port(gSsdpReqSocket4, &port), 0);
    struct Answer {
        std::string text;
        std::vector<int> cookies; // the searches that hear it
    };
    // The ssdp:all search hears each valid answer, the others only an equal ST. The uuid:c1
    // search, for example, does not hear the rootdevice answer although its USN begins with
    // uuid:c1.
    const Answer answers[] = {
        {answer("upnp:rootdevice", "uuid:c1::upnp:rootdevice"), {1, 2}},
        {answer(kMediaServer, std::string("uuid:c1::") + kMediaServer), {1, 3}},
        {answer("urn:schemas-upnp-org:device:MediaRenderer:1", "uuid:c1::urn:schemas-upnp-org:device:MediaRenderer:1"),
         {1}},
        {answer("urn:schemas-upnp-org:service:ContentDirectory:1",
                "uuid:c1::urn:schemas-upnp-org:service:ContentDirectory:1"),
         {1, 4}},
        {answer("uuid:c1", "uuid:c1"), {1, 5}},
        // Answers a control point must not take: no LOCATION, no max-age, an ST of no kind.
        {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nST: ssdp:all\r\nUSN: uuid:c1\r\n\r\n", {}},
        {"HTTP/1.1 200 OK\r\nLOCATION: http://x/\r\nST: ssdp:all\r\nUSN: uuid:c1\r\n\r\n", {}},
        {answer("nothing", "uuid:c1"), {}},
    };
    size_t expected = 0;
    for (const Answer &a : answers) {
        events_.clear();
        sendSsdpFromServer(a.text, UpnpGetServerIpAddress(), port);
        // The searches that hear it, waited for; then a moment for one too many.
        events_.ofType(UPNP_DISCOVERY_SEARCH_RESULT, a.cookies.size());
        // Asks for one result more than expected, so a correct run uses up the full 300 ms. For
        // the refused answers this is the wait that proves silence, since the call before it asks
        // for none.
        const auto results = events_.ofType(UPNP_DISCOVERY_SEARCH_RESULT, a.cookies.size() + 1, 300);
        std::vector<int> heard;
        for (const StackEvent &e : results) {
            heard.push_back(*static_cast<int *>(e.cookie));
            EXPECT_EQ(e.discovery.Expires, 100);
            EXPECT_STREQ(e.discovery.Location, "http://10.77.0.3:1/d.xml");
            EXPECT_STREQ(e.discovery.DeviceId, "uuid:c1");
        }
        // The order in which matching searches are called is not part of the check, so the cookies
        // are sorted before the comparison.
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, a.cookies) << a.text;
        expected += a.cookies.size();
    }
    // Guards against a table that holds nothing but refusals; the rows above add up to 9.
    EXPECT_GT(expected, 0u);
}

TEST_F(CtrlptNetnsVeth, PeriodicSearchFollowsMxPlusTwoSeconds)
{
    FakeClock clock;
    const char *targets[] = {kMediaServer, "urn:schemas-upnp-org:device:MediaRenderer:1"};
    const int fd = ssdpListener();
    // MX 3 plus the 2 extra seconds gives an interval of 5 s; the last number is the count of
    // targets.
    ASSERT_EQ(UpnpSearchPeriodic(client_, 3, 2, 2, targets, nullptr), 0);
    // Returns the ST values in order of arrival, so comparing with round checks the count and the
    // sequence together.
    auto searches = [&](size_t expected) {
        std::vector<std::string> sts;
        for (const SsdpDatagram &d : collect(fd, 400, expected)) {
            EXPECT_EQ(header(d.text, "MX"), "3");
            sts.push_back(header(d.text, "ST"));
        }
        return sts;
    };
    // Both copies of a target go out before the next target starts, so two targets make four
    // datagrams.
    const std::vector<std::string> round = {kMediaServer, kMediaServer, targets[1], targets[1]};
    clock.advanceMs(4999);
    EXPECT_TRUE(searches(0).empty()) << "nothing before the first interval";
    clock.advanceMs(1);
    EXPECT_EQ(searches(round.size()), round);
    clock.advanceSeconds(5);
    EXPECT_EQ(searches(round.size()), round);
    // A new periodic search replaces the running one.
    ASSERT_EQ(UpnpSearchPeriodic(client_, 3, 2, 1, targets, nullptr), 0);
    clock.advanceSeconds(5);
    // Had the earlier search kept running, this interval would also carry its four datagrams, with
    // the MediaRenderer target among them.
    EXPECT_EQ(searches(2), (std::vector<std::string>{kMediaServer, kMediaServer}));
    UpnpCancleSearchPeriodic();
    // The second cancel finds no periodic search left and must do no harm.
    UpnpCancleSearchPeriodic();
    // Ten seconds cover two intervals, so a timer that survived the cancel would have fired.
    clock.advanceSeconds(10);
    EXPECT_TRUE(searches(0).empty());
    close(fd);
}

TEST_F(CtrlptNetnsVeth, SharesPort1900WithTheDeviceSideAndAnotherListener)
{
    registerDevice();
    const int fd = ssdpListener();
    // An alive that the other listener hears reaches the control point too.
    sendSsdpFromServer(notify("ssdp:alive", "uuid:d1", "CACHE-CONTROL: max-age=60\r\nLOCATION: http://x/d.xml\r\n"));
    // The registered device is not advertised in this test, so the peer's alive is the only NOTIFY
    // expected on the port.
    EXPECT_EQ(collect(fd, 300, 1, "NOTIFY").size(), 1u);
    EXPECT_EQ(events_.ofType(UPNP_DISCOVERY_ADVERTISEMENT_ALIVE, 1).size(), 1u);
    // The device side answers the control point's own search.
    ASSERT_EQ(UpnpSearchAsync(client_, 2, kMediaServer, nullptr), 0);
    const auto found = events_.ofType(UPNP_DISCOVERY_SEARCH_RESULT, 1);
    // Asks for at least one result rather than exactly one, because the search goes out twice and
    // each copy can be answered.
    ASSERT_FALSE(found.empty());
    EXPECT_STREQ(found[0].discovery.DeviceId, kUdn);
    // The description was registered from a buffer, so the stack serves it under its own address
    // as /description.xml.
    EXPECT_EQ(std::string(found[0].discovery.Location), base() + "/description.xml");
    EXPECT_EQ(found[0].discovery.Expires, 1800);
    close(fd);
}

TEST_F(CtrlptNetnsVeth, QueuedCallsAnswerThroughTheirCallbacks)
{
    registerDevice();
    const std::string control = base() + "/cdscontrol";
    const std::string eventUrl = base() + "/cdsevent";
    IXML_Document *browse = UpnpMakeAction("Browse", kCdsType, 1, "ObjectID", "0");
    ASSERT_NE(browse, nullptr);
    int cookie = 0;
    // The calls run while the table is being built, in the order written, and the loop below only
    // compares the stored return codes. The device holds handle 1, which makes the unsubscribe row
    // a valid handle of the wrong kind.
    struct Refusal {
        const char *name;
        int rc;
        int expected;
    } refusals[] = {
        {"action with a device UDN",
         UpnpSendActionAsync(client_, control.c_str(), kCdsType, kUdn, browse, StackEvents::callback, &cookie),
         UPNP_E_INVALID_PARAM},
        {"action without callback", UpnpSendActionAsync(client_, control.c_str(), kCdsType, nullptr, browse, nullptr, &cookie),
         UPNP_E_INVALID_PARAM},
        {"unsubscribe without SID", UpnpUnSubscribeAsync(client_, nullptr, StackEvents::callback, &cookie),
         UPNP_E_INVALID_PARAM},
        {"unsubscribe on a device handle", UpnpUnSubscribeAsync(1, "uuid:x", StackEvents::callback, &cookie),
         UPNP_E_INVALID_HANDLE},
        {"subscribe for 0 s", UpnpSubscribeAsync(client_, eventUrl.c_str(), 0, StackEvents::callback, &cookie),
         UPNP_E_INVALID_PARAM},
        {"query without name", UpnpGetServiceVarStatusAsync(client_, control.c_str(), nullptr, StackEvents::callback, &cookie),
         UPNP_E_INVALID_PARAM},
    };
    for (const Refusal &r : refusals)
        EXPECT_EQ(r.rc, r.expected) << r.name;
    // A refused call must report through its return code alone. This gives a job that was queued
    // by mistake time to reach the callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(events_.waitFor([](const std::vector<StackEvent> &) { return true; }, 0).empty()) << "nothing queued";

    ASSERT_EQ(UpnpSendActionAsync(client_, control.c_str(), kCdsType, nullptr, browse, StackEvents::callback, &cookie), 0);
    ixmlDocument_free(browse); // the job works on its own copy
    const auto actions = events_.ofType(UPNP_CONTROL_ACTION_RESULT, 1);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].errCode, 0);
    EXPECT_EQ(actions[0].cookie, &cookie);
    EXPECT_NE(actions[0].text.find("<Result>&lt;DIDL-Lite/&gt;</Result>"), std::string::npos) << actions[0].text;

    ASSERT_EQ(UpnpGetServiceVarStatusAsync(client_, control.c_str(), "SystemUpdateID", StackEvents::callback, &cookie), 0);
    ASSERT_EQ(UpnpGetServiceVarStatusAsync(client_, control.c_str(), "Nothing", StackEvents::callback, &cookie), 0);
    const auto vars = events_.ofType(UPNP_CONTROL_GET_VAR_RESULT, 2);
    ASSERT_EQ(vars.size(), 2u);
    // The two queries may finish in either order, so the sums are compared: 0 + 404 for the codes,
    // and "42" joined with an empty text for the values.
    EXPECT_EQ(vars[0].errCode + vars[1].errCode, 404) << "one unknown variable";
    EXPECT_EQ(vars[0].text + vars[1].text, "42");

    ASSERT_EQ(UpnpSubscribeAsync(client_, eventUrl.c_str(), 60, StackEvents::callback, &cookie), 0);
    const auto subscribed = events_.ofType(UPNP_EVENT_SUBSCRIBE_RESULT, 1);
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].subscription.ErrCode, 0);
    EXPECT_EQ(subscribed[0].subscription.TimeOut, 60);
    EXPECT_EQ(std::string(subscribed[0].subscription.PublisherUrl), eventUrl);
    // Copied into a string because the renewal and both unsubscribes below need it.
    const std::string sid = subscribed[0].subscription.Sid;
    const auto initial = events_.ofType(UPNP_EVENT_NOTIFICATION, 1);
    ASSERT_EQ(initial.size(), 1u);
    // The first event of a subscription carries key 0. The recorded text starts with the SID and a
    // space, which rfind from position 0 tests as a prefix.
    EXPECT_EQ(initial[0].eventKey, 0);
    EXPECT_EQ(initial[0].text.rfind(sid + " ", 0), 0u);
    EXPECT_NE(initial[0].text.find("<SystemUpdateID>7</SystemUpdateID>"), std::string::npos);

    // Asks for 90 s where the subscription had 60, so the reported timeout can only come from the
    // renewal.
    ASSERT_EQ(UpnpRenewSubscriptionAsync(client_, 90, sid.c_str(), StackEvents::callback, &cookie), 0);
    const auto renewed = events_.ofType(UPNP_EVENT_RENEW_RESULT, 1);
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_EQ(renewed[0].subscription.ErrCode, 0);
    EXPECT_EQ(renewed[0].subscription.TimeOut, 90);
    ASSERT_EQ(UpnpUnSubscribeAsync(client_, sid.c_str(), StackEvents::callback, &cookie), 0);
    // Queueing succeeds both times, and the failure of the second shows up only in its callback.
    // The first removes the SID, so whichever result arrives first, the two codes add up to 0 +
    // UPNP_E_INVALID_SID.
    ASSERT_EQ(UpnpUnSubscribeAsync(client_, sid.c_str(), StackEvents::callback, &cookie), 0);
    const auto gone = events_.ofType(UPNP_EVENT_UNSUBSCRIBE_RESULT, 2);
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0].subscription.ErrCode + gone[1].subscription.ErrCode, UPNP_E_INVALID_SID) << "only one went out";
}
