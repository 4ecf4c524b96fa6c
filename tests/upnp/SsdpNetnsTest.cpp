// The device side of SSDP over the veth pair: alive and byebye passes as a listener sharing port
// 1900 hears them, and the answers to M-SEARCH requests sent from the other address.

#include "FakeClock.h"
#include "support/Netns.h"
#include "support/SsdpPeer.h"

#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/ssdp/SsdpDevice.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <functional>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Must stay equal to the UDN inside kDescription: the expected USN values are built from this
// constant, while the stack takes its own from the description.
const char kUdn[] = "uuid:5a6b7c8d-0000-1111-2222-333344445555";
// One root device with two services, which yields five announcements in a pass: the root device,
// the UDN, the device type and the two service types. Adding a service here changes the counts of
// 5, 10 and 20 used below.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:5a6b7c8d-0000-1111-2222-333344445555</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/cdscontrol</controlURL><eventSubURL>/cdsevent</eventSubURL></service><service>"
    "<serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId><SCPDURL>/cms.xml</SCPDURL>"
    "<controlURL>/cmscontrol</controlURL><eventSubURL>/cmsevent</eventSubURL></service>"
    "</serviceList></device></root>";

// Registration needs a callback, but these tests look at the network traffic and not at events.
int deviceCallback(Upnp_EventType, void *, void *)
{
    return 0;
}

using Datagram = qm::test::SsdpDatagram;

// A socket for searches. Its multicast leaves by the server's interface and reaches the server
// through the local loop (a datagram from the other veth address would be dropped as coming
// from a local address on the wrong interface).
int searcher()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Names the interface for multicast and is not bound to. The socket gets a free port from the
    // kernel at its first send, and the answers come back to that port.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &addr.sin_addr);
    const unsigned char ttl = 4;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    // Without this the kernel would choose the outgoing interface from its routing table, which
    // need not be the one the server listens on.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &addr.sin_addr, sizeof(addr.sin_addr));
    qm::test::stampArrivals(fd);
    return fd;
}

// `expected` datagrams, waited for, and whatever follows them until the socket stays quiet for
// quietMs.
std::vector<Datagram> collect(int fd, int quietMs, size_t expected)
{
    return qm::test::collectSsdp(fd, quietMs, "", expected);
}

std::string header(const std::string &message, const std::string &name)
{
    return qm::test::ssdpHeader(message, name);
}

// Returns the names in the order they were sent and with their case kept, so comparing the lists
// checks order, spelling and absence of extra headers at once.
std::vector<std::string> headerNames(const std::string &message)
{
    std::vector<std::string> names;
    // Skips the start line together with its line end, so the scan begins at the first header.
    size_t pos = message.find("\r\n") + 2;
    while (pos < message.size()) {
        const size_t end = message.find("\r\n", pos);
        // A line end right at pos is the blank line that closes the headers.
        if (end == pos || end == std::string::npos)
            break;
        names.push_back(message.substr(pos, message.find(':', pos) - pos));
        pos = end + 2;
    }
    return names;
}

// Starts the stack and registers one device for each test. The tests send through handle_ and
// compare what they receive with location_, which is built from the address the stack chose.
class SsdpNetnsVeth : public testing::Test {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        // The port asked for here is repeated in location_ below; the two have to change together.
        ASSERT_EQ(UpnpInit(nullptr, 49400), 0);
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, strlen(kDescription), 1, deviceCallback,
                                          nullptr, &handle_),
                  0);
        location_ = "http://" + std::string(UpnpGetServerIpAddress()) + ":49400/description.xml";
    }
    // Runs after a failed SetUp as well, as gtest does for a fatal failure there, so the stack is
    // shut down in that case too.
    void TearDown() override { UpnpFinish(); }

    std::optional<FakeClock> clock_; // destroyed after TearDown: the stack's threads read it

    // The NOTIFYs of one pass sent to the group, and how many went to the broadcast address.
    std::vector<Datagram> pass(const std::function<void()> &send, size_t *broadcasts)
    {
        // The listener is opened before the sending starts, because datagrams sent before it has
        // joined would be lost and the counts would fall short.
        const int fd = qm::test::ssdpListener(true);
        // The send pauses between its two copies, so it runs on its own thread while this one is
        // already collecting.
        std::thread sender(send);
        // Two copies of five, each to the group and to the broadcast address.
        std::vector<Datagram> all = collect(fd, 400, 20);
        // The thread uses the caller's send function by reference and must be finished before pass
        // returns; a joinable std::thread would also end the program when destroyed.
        sender.join();
        close(fd);
        std::vector<Datagram> group;
        *broadcasts = 0;
        for (const Datagram &d : all) {
            // The port is shared, so other SSDP traffic such as searches can turn up and is left
            // out of both counts.
            if (d.text.rfind("NOTIFY", 0) != 0)
                continue;
            // Both kinds reach the same socket with the same text, so the destination address
            // recorded on arrival is what tells them apart.
            if (d.destination == "239.255.255.250")
                group.push_back(d);
            else if (d.destination == "255.255.255.255")
                ++*broadcasts;
        }
        return group;
    }

    UpnpDevice_Handle handle_ = -1;
    std::string location_;
};

// Pairs of NT and USN in the order they are sent. The USN is the UDN, then "::" and the target,
// except for the UDN's own entry, where it is the UDN alone.
const std::vector<std::pair<std::string, std::string>> kExpectedSet = {
    {"upnp:rootdevice", std::string(kUdn) + "::upnp:rootdevice"},
    {kUdn, kUdn},
    {"urn:schemas-upnp-org:device:MediaServer:1", std::string(kUdn) + "::urn:schemas-upnp-org:device:MediaServer:1"},
    {"urn:schemas-upnp-org:service:ContentDirectory:1",
     std::string(kUdn) + "::urn:schemas-upnp-org:service:ContentDirectory:1"},
    {"urn:schemas-upnp-org:service:ConnectionManager:1",
     std::string(kUdn) + "::urn:schemas-upnp-org:service:ConnectionManager:1"},
};

} // namespace

TEST_F(SsdpNetnsVeth, AliveByeByeAndMacPasses)
{
    // One kind of pass: how to send it, the NTS value it must carry and the exact header names in
    // order.
    struct Case {
        const char *name;
        std::function<void()> send;
        const char *nts;
        std::vector<std::string> headers;
    };
    // The order counts, since headerNames is compared with this list as a whole. The other two
    // lists are derived from it.
    const std::vector<std::string> alive = {"HOST", "CACHE-CONTROL", "LOCATION", "OPT",
                                            "01-NLS", "NT", "NTS", "Server", "X-User-Agent", "USN"};
    std::vector<std::string> byebye = alive;
    // Index 1 is CACHE-CONTROL: a byebye ends the announcement and so carries no lifetime. Moving
    // that entry in the list above would remove the wrong header.
    byebye.erase(byebye.begin() + 1);
    std::vector<std::string> mac = alive;
    mac.push_back("X-DENIED_MAC");
    const Case cases[] = {
        {"alive", [&] { UpnpSendSSDPAlive(handle_); }, "ssdp:alive", alive},
        {"byebye", [&] { UpnpSendSSDPByeBye(handle_); }, "ssdp:byebye", byebye},
        {"alive with mac", [&] { UpnpSendSSDPAliveMac(handle_, "AA-BB-CC-DD-EE-FF"); }, "ssdp:alive", mac},
    };
    for (const Case &c : cases) {
        size_t broadcasts = 0;
        const std::vector<Datagram> got = pass(c.send, &broadcasts);
        // Two copies of five. This must stop the test on failure, because the loop and the gap
        // below index into got on the strength of it.
        ASSERT_EQ(got.size(), 10u) << c.name;
        EXPECT_EQ(broadcasts, 10u) << c.name << ": every NOTIFY also goes to 255.255.255.255";
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string &m = got[i].text;
            EXPECT_EQ(m.rfind("NOTIFY * HTTP/1.1\r\n", 0), 0u) << c.name << m;
            EXPECT_EQ(headerNames(m), c.headers) << c.name << m;
            // The five targets repeat in the same order for the second copy: message 7 is checked
            // against entry 2, the device type.
            EXPECT_EQ(header(m, "NT"), kExpectedSet[i % 5].first) << c.name;
            EXPECT_EQ(header(m, "USN"), kExpectedSet[i % 5].second) << c.name;
            EXPECT_EQ(header(m, "NTS"), c.nts) << c.name;
            EXPECT_EQ(header(m, "HOST"), "239.255.255.250:1900") << c.name;
            EXPECT_EQ(header(m, "LOCATION"), location_) << c.name;
            EXPECT_EQ(header(m, "X-User-Agent"), "tarnivel") << c.name;
            EXPECT_EQ(header(m, "OPT"), "\"http://schemas.upnp.org/upnp/1/0/\"; ns=01") << c.name;
            // The lists have 10, 9 and 11 names, so this holds for the pass with the MAC alone.
            if (c.headers.size() > 10) {
                EXPECT_EQ(header(m, "X-DENIED_MAC"), "AA-BB-CC-DD-EE-FF") << c.name;
            }
            // Tells the byebye apart by its list: there HOST is followed by LOCATION.
            if (c.headers[1] == "CACHE-CONTROL") {
                EXPECT_EQ(header(m, "CACHE-CONTROL"), "max-age=1800") << c.name;
            }
            // The message ends with the blank line after its headers, with no body behind it.
            EXPECT_EQ(m.substr(m.size() - 4), "\r\n\r\n") << c.name;
        }
        // The second copy follows the first after the 100 ms pause (not back to back). The
        // kernel stamped them as they were sent; the sender's delays can only lengthen it.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(got[5].at - got[4].at).count();
        // Measured from message 4, the last of the first copy, to message 5, the first of the
        // second, so the spacing within a copy does not enter into it.
        EXPECT_GE(gap, 100) << c.name;
        EXPECT_LT(gap, 3000) << c.name;
    }
}

TEST_F(SsdpNetnsVeth, AnswersSearchesByTheRules)
{
    // One search and the ST values of its answers. An empty list means the request must get no
    // answer.
    struct Case {
        const char *name;
        std::string request;
        std::vector<std::string> sts; // expected ST of each answer, in order
    };
    // Builds the request; an empty man or mx leaves that header out altogether, which is how the
    // case without MX is made.
    auto search = [](const std::string &man, const std::string &mx, const std::string &st,
                     const std::string &host = "239.255.255.250:1900") {
        std::string r = "M-SEARCH * HTTP/1.1\r\nHOST: " + host + "\r\n";
        if (!man.empty())
            r += "MAN: " + man + "\r\n";
        if (!mx.empty())
            r += "MX: " + mx + "\r\n";
        return r + "ST: " + st + "\r\n\r\n";
    };
    const std::string q = "\"ssdp:discover\"";
    std::string udnOtherCase = kUdn;
    // Starts after "uuid:", so the prefix keeps its case: uuid:5a6b7c8d becomes uuid:5A6B7C8D.
    // Digits and hyphens are unchanged by toupper.
    for (size_t i = 5; i < udnOtherCase.size(); ++i)
        udnOtherCase[i] = static_cast<char>(toupper(udnOtherCase[i]));
    // The order in which a search for ssdp:all is answered, the same as in an announcement pass.
    const std::vector<std::string> all = {"upnp:rootdevice", kUdn, "urn:schemas-upnp-org:device:MediaServer:1",
                                          "urn:schemas-upnp-org:service:ContentDirectory:1",
                                          "urn:schemas-upnp-org:service:ConnectionManager:1"};
    // Types match by version: the device is MediaServer:1, so a search for version 2 gets nothing,
    // while a search for ContentDirectory:0 is answered by version 1 and the answer repeats the 0
    // asked for. A UDN is matched without regard to case and answered in the device's own
    // spelling.
    const Case cases[] = {
        {"MAN unquoted", search("ssdp:discover", "1", "ssdp:all"), {}},
        {"no MX", search(q, "", "ssdp:all"), {}},
        {"MX of letters", search(q, "ab", "ssdp:all"), {}},
        {"negative MX", search(q, "-1", "ssdp:all"), {}},
        {"all", search(q, "1", "ssdp:all"), all},
        {"root device", search(q, "1", "upnp:rootdevice"), {"upnp:rootdevice"}},
        {"UDN in other case", search(q, "1", udnOtherCase), {kUdn}},
        {"device type", search(q, "1", "urn:schemas-upnp-org:device:MediaServer:1"),
         {"urn:schemas-upnp-org:device:MediaServer:1"}},
        {"newer device type", search(q, "1", "urn:schemas-upnp-org:device:MediaServer:2"), {}},
        {"older service type", search(q, "1", "urn:schemas-upnp-org:service:ContentDirectory:0"),
         {"urn:schemas-upnp-org:service:ContentDirectory:0"}},
        {"HOST without port", search(q, "1", "ssdp:all", "239.255.255.250"), {}},
        {"target of no kind", search(q, "1", "nothing"), {}},
    };
    // The stack's clock stands still, so an answer put off by its MX would never come: those
    // that come were sent at once.
    clock_.emplace();
    // One socket serves all the cases, so each must be collected until quiet; an answer left over
    // would be counted for the next case.
    const int fd = searcher();
    sockaddr_in group = {};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    for (const Case &c : cases) {
        ASSERT_GT(sendto(fd, c.request.data(), c.request.size(), 0, reinterpret_cast<sockaddr *>(&group),
                         sizeof(group)),
                  0);
        // With no answer expected there is nothing to wait for first, so the quiet time alone
        // decides and is made longer, to catch an answer that comes late but should not come.
        const std::vector<Datagram> answers = collect(fd, c.sts.empty() ? 700 : 400, c.sts.size());
        std::vector<std::string> sts;
        for (const Datagram &d : answers) {
            sts.push_back(header(d.text, "ST"));
            EXPECT_EQ(d.text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << d.text;
            EXPECT_EQ(headerNames(d.text),
                      (std::vector<std::string>{"CACHE-CONTROL", "Date", "EXT", "LOCATION", "OPT", "01-NLS", "Server",
                                                "X-User-Agent", "ST", "USN"}))
                << c.name << d.text;
            EXPECT_EQ(header(d.text, "LOCATION"), location_) << c.name;
            const std::string st = header(d.text, "ST");
            // Mirrors the rule of kExpectedSet: a UDN answer has the bare UDN as its USN, the
            // others append "::" and the ST, including ContentDirectory:0 as it was asked for.
            EXPECT_EQ(header(d.text, "USN"), st == kUdn ? std::string(kUdn) : std::string(kUdn) + "::" + st) << c.name;
        }
        EXPECT_EQ(sts, c.sts) << c.name; // MX 1 is answered at once: the clock stood still
    }
    close(fd);
}

// Needs no running stack or network: it checks the parsing of targets, the building of packets and
// the sorting of IPv6 addresses directly.
TEST(SsdpTargets, ParsesSearchTargetsAndUsns)
{
    struct Case {
        const char *text;
        int kind;
        const char *udn, *deviceType, *serviceType;
    };
    // The last part decides the kind for "::upnp:rootdevice", but a UDN followed by a service type
    // stays SSDP_DEVICEUDN and still fills in the service type. A urn of neither device nor
    // service is an error, like plain text.
    const Case cases[] = {
        {"ssdp:all", SSDP_ALL, "", "", ""},
        {"upnp:rootdevice", SSDP_ROOTDEVICE, "", "", ""},
        {"uuid:abc", SSDP_DEVICEUDN, "uuid:abc", "", ""},
        {"uuid:abc::upnp:rootdevice", SSDP_ROOTDEVICE, "uuid:abc", "", ""},
        {"urn:schemas-upnp-org:device:MediaServer:1", SSDP_DEVICETYPE, "", "urn:schemas-upnp-org:device:MediaServer:1",
         ""},
        {"uuid:abc::urn:schemas-upnp-org:service:ContentDirectory:1", SSDP_DEVICEUDN, "uuid:abc", "",
         "urn:schemas-upnp-org:service:ContentDirectory:1"},
        {"urn:x:other:1", SSDP_SERROR, "", "", ""},
        {"nothing", SSDP_SERROR, "", "", ""},
    };
    for (const Case &c : cases) {
        SsdpTargetInfo info;
        const int rc = ssdp_request_type(c.text, &info);
        EXPECT_EQ(info.RequestType, c.kind) << c.text;
        // The return value and ErrCode report the same failure in two ways: -1 and SSDP_E_NO_KIND
        // for an unknown target, 0 in both otherwise.
        EXPECT_EQ(rc, c.kind == SSDP_SERROR ? -1 : 0) << c.text;
        EXPECT_EQ(info.ErrCode, c.kind == SSDP_SERROR ? SSDP_E_NO_KIND : 0) << c.text;
        EXPECT_STREQ(info.UDN, c.udn) << c.text;
        EXPECT_STREQ(info.DeviceType, c.deviceType) << c.text;
        EXPECT_STREQ(info.ServiceType, c.serviceType) << c.text;
    }
    char *packet = nullptr;
    // The last argument is the MAC text. An advertisement with it null is reported with the
    // out-of-memory code and leaves packet null, so there is nothing to free.
    EXPECT_EQ(CreateServicePacketMac(MSGTYPE_ADVERTISEMENT, "a", "b", "c", 1, &packet, AF_INET, nullptr),
              UPNP_E_OUTOF_MEMORY)
        << "an alive without its MAC text is not built";
    EXPECT_EQ(packet, nullptr);
    // A shutdown message has no MAC header, so the same null is accepted here.
    ASSERT_EQ(CreateServicePacketMac(MSGTYPE_SHUTDOWN, "a", "b", "c", 1, &packet, AF_INET, nullptr), 0);
    EXPECT_EQ(std::string(packet).find("X-DENIED_MAC"), std::string::npos);
    // The packet was allocated for the caller, who releases it with free.
    free(packet);
    // A link-local IPv6 address (fe80::) gives 0, as does an IPv4 one; the address from 2001:db8::
    // gives 1.
    EXPECT_EQ(isUrlV6UlaGua("http://[fe80::1]:80/"), 0);
    EXPECT_EQ(isUrlV6UlaGua("http://[2001:db8::1]:80/"), 1);
    EXPECT_EQ(isUrlV6UlaGua("http://10.0.0.1/"), 0);
}
