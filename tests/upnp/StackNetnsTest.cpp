// The stack refuses a host with only loopback up, so these run in the private namespace; the
// "NetnsVeth" suites get the veth pair qm0 10.77.0.2 / qm1 10.77.0.3 (scripts/netns-run --veth).

#include "FakeClock.h"
#include "support/Eventually.h"
#include "support/Netns.h"
#include "support/Shell.h"

#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/MiniServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The service URLs are paths without a host, so the stack has to complete them with its own
// address. The tests below rely on the UDN uuid:test-root and on /DLNA/cdscontrol and
// /DLNA/cdsevent.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:test-root</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/DLNA/cdsdescription.xml</SCPDURL>"
    "<controlURL>/DLNA/cdscontrol</controlURL><eventSubURL>/DLNA/cdsevent</eventSubURL></service>"
    "</serviceList></device></root>";

int deviceCallback(Upnp_EventType, void *, void *)
{
    return 0;
}

// Works only while the stack is running: after UpnpFinish the address is null, and a std::string
// cannot be built from that.
std::string baseUrl()
{
    return "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort());
}

// Raw socket to the stack's HTTP port.
int connectToStack()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(UpnpGetServerPort());
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &addr.sin_addr);
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns int.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    return fd;
}

// MSG_NOSIGNAL turns a write to a connection the server has already closed into an error the check
// reports; otherwise SIGPIPE would end the whole test program.
void sendAll(int fd, const std::string &text)
{
    EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Everything until the server closes (bounded by a few seconds).
std::string readReply(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        // The 5 seconds start anew with each wait, so a long reply that keeps coming is read to
        // its end. A timeout returns what has arrived so far.
        if (poll(&pfd, 1, 5000) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        // Zero is an orderly close and a negative value an error such as a reset; in both cases
        // the bytes already read are kept and returned.
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Uses one connection per request and reads until it is closed, so it suits requests after which
// the server closes. If the connection were left open, each call would last until the timeout in
// readReply.
std::string exchange(const std::string &request)
{
    const int fd = connectToStack();
    sendAll(fd, request);
    std::string reply = readReply(fd);
    close(fd);
    return reply;
}

// Starts the stack before each test and stops it afterwards. Tests that need another port or a
// clock in place before the start use plain TEST instead and call UpnpInit themselves.
class StackNetnsVeth : public testing::Test {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        // The port asked for is not the one that results, as StartPortRuleAndFinish shows, so the
        // tests take it from UpnpGetServerPort.
        ASSERT_EQ(UpnpInit(nullptr, 8080), 0);
    }
    void TearDown() override
    {
        UpnpFinish();
        // SurvivesManySlowAndOversizedRequests sets limits of its own; this call keeps them from
        // carrying over into the next test.
        MiniServer_SetLimits(nullptr);
    }
};

// Belongs to a suite without "NetnsVeth" in its name, so there is no veth pair and the host has no
// interface but loopback.
TEST(StackNetns, RefusesLoopbackOnlyHost)
{
    QM_REQUIRE_NETNS();
    EXPECT_EQ(UpnpInit(nullptr, 49200), UPNP_E_INIT_FAILED);
    // A start that failed must leave no trace: the port reads 0, and finishing is refused because
    // nothing is running.
    EXPECT_EQ(UpnpGetServerPort(), 0);
    EXPECT_EQ(UpnpFinish(), UPNP_E_FINISH);
}

// Walks through the whole life of the stack: which port a request leads to, what a second start
// does, what remains after the finish, and what happens when the port is taken.
TEST(StackLifeNetnsVeth, StartPortRuleAndFinish)
{
    QM_REQUIRE_NETNS();
    ASSERT_EQ(UpnpInit(nullptr, 8080), 0);
    // Asking for 8080 leads to 50308, as does asking for 0 further down, while 49200 is taken as
    // asked.
    EXPECT_EQ(UpnpGetServerPort(), 50308);
    // Copied into a string, since the address behind the pointer is gone once the stack has
    // finished.
    const std::string ip = UpnpGetServerIpAddress();
    EXPECT_TRUE(ip == "10.77.0.2" || ip == "10.77.0.3") << ip;
    EXPECT_NE(ip.substr(ip.rfind('.')), ".1") << "requesters ending in .1 are refused later";
    // A second start is refused while the first is running, and the check after it shows that the
    // running server keeps its port.
    EXPECT_EQ(UpnpInit(nullptr, 49200), UPNP_E_INIT);
    EXPECT_EQ(UpnpGetServerPort(), 50308);
    EXPECT_EQ(UpnpFinish(), 0);
    EXPECT_EQ(UpnpGetServerPort(), 0);
    // After the finish the address is null and not an empty string, so callers must check it
    // before use.
    EXPECT_EQ(UpnpGetServerIpAddress(), nullptr);
    EXPECT_EQ(UpnpAddVirtualDir("/DLNA"), UPNP_E_FINISH);

    ASSERT_EQ(UpnpInit(nullptr, 49200), 0);
    EXPECT_EQ(UpnpGetServerPort(), 49200);
    UpnpFinish();

    // The default port taken: no other port is tried.
    const int blocker = socket(AF_INET, SOCK_STREAM, 0);
    // The address stays zero, which is the wildcard, so the blocker holds the port on all local
    // addresses, whichever one the stack picks.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(50308);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    EXPECT_EQ(UpnpInit(nullptr, 0), UPNP_E_SOCKET_BIND);
    // A failed bind is undone completely, which is what lets the start after closing the blocker
    // succeed.
    EXPECT_EQ(UpnpGetServerPort(), 0);
    // No connection was ever made to the blocker, so the port is free again as soon as it is
    // closed.
    close(blocker);
    ASSERT_EQ(UpnpInit(nullptr, 0), 0);
    EXPECT_EQ(UpnpGetServerPort(), 50308);
    UpnpFinish();
}

TEST_F(StackNetnsVeth, StatusRepliesOverCurl)
{
    // With the web server off, a GET has no handler and gets a 500, which gives a plain status
    // reply to examine.
    ASSERT_EQ(UpnpEnableWebserver(0), 0);
    const std::string v11 = qm::test::runCommand("curl -s -i --max-time 5 " + baseUrl() + "/anything");
    EXPECT_EQ(v11.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << v11;
    EXPECT_NE(v11.find("\r\nConnection: close\r\n"), std::string::npos) << v11;
    EXPECT_NE(v11.find("\r\nServer: ZELTA_DLNA/3.4.0 DLNADOC/1.50 UPnP/1.0 ZELTA MW UPnP devices\r\n"),
              std::string::npos);
    // Compared with the end of the output because -i makes curl print the headers before the body.
    const std::string body = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    EXPECT_EQ(v11.substr(v11.size() - body.size()), body);

    // The status line repeats the client's version, and the Connection header is left out for 1.0,
    // where closing is the default.
    const std::string v10 = qm::test::runCommand("curl -s -i --http1.0 --max-time 5 " + baseUrl() + "/anything");
    EXPECT_EQ(v10.rfind("HTTP/1.0 500 Internal Server Error\r\n", 0), 0u) << v10;
    EXPECT_EQ(v10.find("Connection: close"), std::string::npos) << v10;
    EXPECT_EQ(v10.substr(v10.size() - body.size()), body);
}

// M-SEARCH over TCP has no handler; SUBSCRIBE and SOAP reach theirs but find no device (500) or
// refuse the request with a fault (status 500).
TEST_F(StackNetnsVeth, MethodsWithoutHandlerOrDeviceGet500)
{
    // The POST carries exactly the two bytes it declares, so its 500 comes from handling the
    // request and not from a body that is short.
    for (const char *request : {"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n\r\n",
                                "SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\nHOST: a\r\nNT: upnp:event\r\n\r\n",
                                "POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: a\r\nSOAPACTION: \"x#y\"\r\n"
                                "CONTENT-LENGTH: 2\r\n\r\nab"}) {
        const std::string reply = exchange(request);
        EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << request << reply;
    }
    // A method the parser does not know gets 501, unlike the known methods above that merely find
    // no handler or device.
    EXPECT_EQ(exchange("BREW /pot HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 501 ", 0), 0u);
}

TEST_F(StackNetnsVeth, DeclaredLengthOverTheLimitIsRefusedBeforeTheBody)
{
    struct Case {
        const char *lengths, *status;
    };
    // A length that is not a number is treated like one that is too large, so "ten" gets 413 just
    // as 300001 does. Repeated lengths get 400 even when they agree, and so does a list in a
    // single header.
    for (const Case &c : {Case{"CONTENT-LENGTH: 300001\r\n", "413 Request Entity Too Large"},
                          Case{"CONTENT-LENGTH: ten\r\n", "413 Request Entity Too Large"},
                          // Two lengths, the same or not, leave the body's end in doubt.
                          Case{"CONTENT-LENGTH: 10\r\nCONTENT-LENGTH: 10\r\n", "400 Bad Request"},
                          Case{"CONTENT-LENGTH: 2\r\nCONTENT-LENGTH: 200\r\n", "400 Bad Request"},
                          Case{"CONTENT-LENGTH: 2, 200\r\n", "400 Bad Request"}}) {
        const int fd = connectToStack();
        sendAll(fd, std::string("M-POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: a\r\n") + c.lengths + "\r\n");
        // No body is sent: the answer must come from the headers alone.
        const std::string reply = readReply(fd);
        close(fd);
        EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + c.status + "\r\n", 0), 0u) << c.lengths << reply;
    }
    // An endless chunked body stops at the cap as well.
    const int fd = connectToStack();
    // Chunked coding declares no total length, so the server can only notice the excess by
    // counting as the body arrives.
    sendAll(fd, "M-POST /c HTTP/1.1\r\nHOST: a\r\nTRANSFER-ENCODING: chunked\r\n\r\n");
    // Chunk sizes are written in hexadecimal: 10000 is 65536 bytes, the same number as the 0x10000
    // in the string.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    std::string reply;
    // Eight chunks make 524288 bytes, well beyond the 300001 refused above. The loop ends at the
    // first reply, and the final zero-size chunk is never sent.
    for (int i = 0; i < 8 && reply.empty(); ++i) {
        // The result is ignored on purpose of the loop: the server may answer and close while
        // chunks are still being sent, and then the send fails although all is well.
        send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        pollfd pfd = {fd, POLLIN, 0};
        // Waits briefly after each chunk, so an early refusal is read before more data is pushed
        // at a closing connection.
        if (poll(&pfd, 1, 200) == 1)
            reply = readReply(fd);
    }
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 413 ", 0), 0u) << reply.substr(0, 100);
}

TEST_F(StackNetnsVeth, RegistersAnInMemoryDescriptionAndServesIt)
{
    UpnpDevice_Handle h = -1;
    // The fourth argument is what fails here: a description in memory is refused with 0 and
    // accepted with 1. The length of 0 is no obstacle, as later registrations with 0 and 1
    // succeed.
    EXPECT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 0, deviceCallback, nullptr, &h),
              UPNP_E_INVALID_PARAM);
    // Slot 1 is the one the first device gets, as the handle checked below shows; slot 0 is not a
    // valid handle.
    EXPECT_EQ(HandleTable[1], nullptr) << "a failed registration leaves no handle";
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, strlen(kDescription), 1, deviceCallback,
                                      nullptr, &h),
              0);
    EXPECT_EQ(h, 1);
    HandleInfo *info = nullptr;
    ASSERT_EQ(GetHandleInfo(h, &info), HND_DEVICE);
    // A description from memory has no file name of its own and is served as /description.xml.
    EXPECT_EQ(std::string(info->DescURL), baseUrl() + "/description.xml");
    // The default lifetime, in place before any announcement has been sent.
    EXPECT_EQ(info->MaxAge, 1800);
    ASSERT_NE(info->ServiceTable.serviceList, nullptr);
    // The path in the description is completed with the server's base URL, yet the lookup after it
    // goes by the path alone, as it appears in a request line.
    EXPECT_STREQ(info->ServiceTable.serviceList->controlURL, (baseUrl() + "/DLNA/cdscontrol").c_str());
    EXPECT_NE(FindServiceControlURLPath(&info->ServiceTable, "/DLNA/cdscontrol"), nullptr);

    UpnpDevice_Handle second = -1;
    // The stack holds one root device at a time. The attempt fails even though its arguments are
    // those of a good registration.
    EXPECT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &second),
              UPNP_E_ALREADY_REGISTERED);

    const std::string reply = qm::test::runCommand("curl -s -i --max-time 5 " + baseUrl() + "/description.xml");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("Content-Type: text/xml\r\n"), std::string::npos);
    EXPECT_NE(reply.find("X-User-Agent: tarnivel\r\n"), std::string::npos);
    EXPECT_NE(reply.find("<UDN>uuid:test-root</UDN>"), std::string::npos) << reply;
    const std::string head = qm::test::runCommand("curl -s -I --max-time 5 " + baseUrl() + "/description.xml");
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    // A request line without a version is the old simple form: it has no headers, so the server
    // answers after this one line without waiting for a blank line.
    EXPECT_EQ(exchange("GET /description.xml\r\n").find("<UDN>uuid:test-root</UDN>") != std::string::npos, true);
    EXPECT_EQ(exchange("GET /description.xml HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 400 ", 0), 0u)
        << "a request without HOST";
    // Dot segments are resolved before the lookup: "/../" would climb above the root and gets 403,
    // while "/./" changes nothing and finds the document.
    EXPECT_EQ(exchange("GET /../description.xml HTTP/1.1\r\nHOST: a\r\n\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_EQ(exchange("GET /./description.xml HTTP/1.1\r\nHOST: a\r\n\r\n").rfind("HTTP/1.1 200 ", 0), 0u);

    ASSERT_EQ(UpnpUnRegisterRootDevice(h), 0);
    // The handle is dead after the first call, so a second one is reported as an error and does no
    // harm.
    EXPECT_EQ(UpnpUnRegisterRootDevice(h), UPNP_E_INVALID_HANDLE);
    // Nothing serves the path any more.
    EXPECT_EQ(qm::test::runCommand("curl -s -i --max-time 5 " + baseUrl() + "/description.xml").rfind("HTTP/1.1 404 ", 0), 0u);
    // Shows that unregistering gives up the single device place, which a new registration can
    // take.
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &h), 0);
    EXPECT_EQ(UpnpUnRegisterRootDevice(h), 0);
}

TEST_F(StackNetnsVeth, RegistersFromFileOrUrl)
{
    const std::string dir = testing::TempDir();
    const std::string upper = dir + "qm_desc.XML";
    const std::string txt = dir + "qm_desc.txt";
    // The stream is a temporary that closes at the end of this statement, so the file is fully
    // written before the stack reads it.
    std::ofstream(upper) << kDescription;
    std::ofstream(txt) << kDescription;
    UpnpDevice_Handle h = -1;
    // The file exists and holds a good description, so the refusal is due to its extension alone.
    // The extension is compared without regard to case, as .XML is accepted below.
    EXPECT_EQ(UpnpRegisterRootDevice2(UPNPREG_FILENAME_DESC, txt.c_str(), 0, 1, deviceCallback, nullptr, &h),
              UPNP_E_EXT_NOT_XML);
    EXPECT_EQ(UpnpRegisterRootDevice2(UPNPREG_FILENAME_DESC, (dir + "missing.xml").c_str(), 0, 1, deviceCallback,
                                      nullptr, &h),
              UPNP_E_FILE_NOT_FOUND);
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_FILENAME_DESC, upper.c_str(), 0, 1, deviceCallback, nullptr, &h), 0);
    HandleInfo *info = nullptr;
    ASSERT_EQ(GetHandleInfo(h, &info), HND_DEVICE);
    // Copied because info points into the stack's own record, and the URL is used in further
    // calls.
    const std::string url = info->DescURL;
    // A description from a file is served from the root under its file name, with the case kept
    // and the directory left out.
    EXPECT_EQ(url, baseUrl() + "/qm_desc.XML");

    // A second stack user registering by URL downloads it from the first's web server.
    IXML_Document *doc = nullptr;
    ASSERT_EQ(UpnpDownloadXmlDoc(url.c_str(), &doc), 0);
    ixmlDocument_free(doc);
    // A client resolves a host name it is given (the server never resolves one from a request).
    doc = nullptr;
    // The name leads to a loopback address, so this also shows that the server accepts connections
    // there and not just on the address it announces.
    ASSERT_EQ(UpnpDownloadXmlDoc(("http://localhost:" + std::to_string(UpnpGetServerPort()) + "/qm_desc.XML").c_str(),
                                 &doc),
              0);
    ixmlDocument_free(doc);
    // The server is reachable but has no such document; the download reports that as an invalid
    // URL.
    EXPECT_EQ(UpnpDownloadXmlDoc((baseUrl() + "/nothing.xml").c_str(), &doc), UPNP_E_INVALID_URL);
    ASSERT_EQ(UpnpUnRegisterRootDevice(h), 0);
    unlink(upper.c_str());
    unlink(txt.c_str());
}

TEST_F(StackNetnsVeth, HandleAndDiscoveryEdges)
{
    // No device is registered yet, so 0, 200 and 1 are all refused. The byebye reports it with a
    // plain -1, unlike its neighbours.
    EXPECT_EQ(UpnpSendSSDPAlive(0), UPNP_E_INVALID_HANDLE);
    EXPECT_EQ(UpnpSendSSDPAlive(200), UPNP_E_INVALID_HANDLE);
    EXPECT_EQ(UpnpSendSSDPByeBye(0), -1);
    EXPECT_EQ(UpnpSendAdvertisement(1, 1800), UPNP_E_INVALID_HANDLE);
    EXPECT_EQ(UpnpDisableDiscovery(), 1);
    // Discovery is turned on again here, before the announcements near the end of this test.
    EXPECT_EQ(UpnpEnableDiscovery(), 0);
    EXPECT_STREQ(UpnpGetErrorMessage(-112), "Unknown error code");
    EXPECT_STREQ(UpnpGetErrorMessage(-911), "UPNP_E_INTERNAL_ERROR");
    UpnpDevice_Handle h = -1;
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &h), 0);
    // A count of 0 with null lists is refused before anything is sent; the next call shows that
    // the device and service are right.
    EXPECT_EQ(UpnpNotify(h, "uuid:test-root", "urn:upnp-org:serviceId:ContentDirectory", nullptr, nullptr, 0),
              UPNP_E_INVALID_PARAM);
    const char *names[] = {"SystemUpdateID"};
    const char *values[] = {"1"};
    // Succeeds without any subscriber: there is just nobody to send the change to.
    EXPECT_EQ(UpnpNotify(h, "uuid:test-root", "urn:upnp-org:serviceId:ContentDirectory", names, values, 1), 0);
    EXPECT_EQ(UpnpNotify(h, "uuid:test-root", "urn:nothing", names, values, 1), UPNP_E_INVALID_SERVICE);
    // The handle is good and the number is what is wrong, but the error code is still the one for
    // handles.
    EXPECT_EQ(UpnpSetMaxSubscriptions(h, -2), UPNP_E_INVALID_HANDLE);
    EXPECT_EQ(UpnpSetMaxSubscriptions(h, 5), 0);
    EXPECT_EQ(UpnpSendSSDPAlive(h), 0);
    EXPECT_EQ(UpnpSendSSDPByeBye(h), 0);
    EXPECT_EQ(UpnpUnRegisterRootDevice(h), 0);
}

// Timer jobs run on pool threads: their effects are waited for.
using qm::test::eventually;

// Reads the id of the device's pending announcement timer. It gives -2 when there is no such
// device, which keeps that apart from the -1 of a device with no timer pending.
int advertEvent(UpnpDevice_Handle h)
{
    // The timer jobs change the id on pool threads, so it is read under the handle lock. No return
    // may come between the lock and the unlock.
    HandleLock();
    HandleInfo *info = nullptr;
    const int id = GetHandleInfo(h, &info) == HND_DEVICE ? info->AdvertEventId : -2;
    HandleUnlock();
    return id;
}

TEST(StackAdvertNetnsVeth, ReadvertisementChainLivesInTheHandle)
{
    QM_REQUIRE_NETNS();
    // Stands before the start, so the stack's timers use the fake time from the beginning, and
    // outlives UpnpFinish at the end, after which no stack thread reads it.
    FakeClock clock;
    ASSERT_EQ(UpnpInit(nullptr, 49200), 0);
    UpnpDevice_Handle h = -1;
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &h), 0);
    // A lifetime of 0 stands for the default, which the check on MaxAge below finds to be 1800.
    ASSERT_EQ(UpnpSendAdvertisement(h, 0), 0);
    HandleInfo *info = nullptr;
    ASSERT_EQ(GetHandleInfo(h, &info), HND_DEVICE);
    EXPECT_EQ(info->MaxAge, 1800);
    const int first = advertEvent(h);
    EXPECT_GT(first, 0);
    clock.advanceSeconds(869);
    // Gives a pass that was wrongly due a chance to run. Without the pause the check could succeed
    // just because the pool thread had not got to it yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(advertEvent(h), first) << "the next pass follows 870 s later";
    clock.advanceSeconds(1);
    // Each pass schedules its successor under a higher id, so a larger number proves that the pass
    // ran and the chain goes on. It happens on a pool thread, hence the waiting.
    EXPECT_TRUE(eventually([&] { return advertEvent(h) > first; }));

    // A short max age still waits one second between passes.
    ASSERT_EQ(UpnpSendAdvertisement(h, 40), 0);
    const int shortChain = advertEvent(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The clock has not moved, so no pass may have run: a lifetime too short for the usual lead
    // must not turn into a loop without pause.
    EXPECT_EQ(advertEvent(h), shortChain);
    clock.advanceSeconds(1);
    EXPECT_TRUE(eventually([&] { return advertEvent(h) > shortChain; }));

    // Unregistering ends the chain; a new device on the same handle number starts none.
    ASSERT_EQ(UpnpUnRegisterRootDevice(h), 0);
    // The new device gets the same handle number, so a timer left from the old one would find a
    // valid device here and announce it.
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &h), 0);
    // Far beyond both the 870 s and the 1 s interval, so any timer left over would have fired.
    clock.advanceSeconds(2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No timer was ever set for the new device: registering alone starts no chain, that takes
    // UpnpSendAdvertisement.
    EXPECT_EQ(advertEvent(h), -1);
    UpnpFinish();
}

TEST_F(StackNetnsVeth, VirtualDirectoriesAndCustomHeaders)
{
    // A missing leading slash is added, so both calls name the same directory. The second succeeds
    // without a new entry, as the null next pointer shows.
    EXPECT_EQ(UpnpAddVirtualDir("DLNA"), 0);
    EXPECT_EQ(UpnpAddVirtualDir("/DLNA"), 0);
    ASSERT_NE(pVirtualDirList, nullptr);
    EXPECT_STREQ(pVirtualDirList->dirName, "/DLNA");
    EXPECT_EQ(pVirtualDirList->next, nullptr);
    EXPECT_EQ(UpnpAddVirtualDirWithFileBrowse("/1", "/srv/music"), 0);
    // A directory matches up to the end of the path, a slash or a question mark: "/1/a.mp3" and
    // "/1?x" belong to "/1", but "/10/a.mp3" does not. "/DLNA" matches its path and gives null
    // because it has no real path.
    struct {
        const char *path;
        const char *realPath;
    } table[] = {{"/1/a.mp3", "/srv/music"}, {"/1", "/srv/music"}, {"/1?x", "/srv/music"},
                 {"/10/a.mp3", nullptr},     {"/DLNA/a.mp3", nullptr}};
    for (auto &row : table) {
        const char *got = UpnpGetVirtualDirRealPath(row.path);
        EXPECT_STREQ(got, row.realPath) << row.path;
    }
    // Adding a known directory again replaces its real path, here with none. The entry itself
    // stays, which is why it can still be removed below.
    EXPECT_EQ(UpnpAddVirtualDirWithFileBrowse("/1", nullptr), 0);
    EXPECT_EQ(UpnpGetVirtualDirRealPath("/1/a.mp3"), nullptr);
    EXPECT_EQ(UpnpAddVirtualDir(std::string(255, 'a').c_str()), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpAddVirtualDir(""), UPNP_E_INVALID_PARAM);
    // Removing takes the name as stored: the slash that adding supplies is not supplied here.
    EXPECT_EQ(UpnpRemoveVirtualDir("DLNA"), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpRemoveVirtualDir("/1"), 0);
    EXPECT_EQ(UpnpVirtualDir_set_ReadCallback(nullptr), UPNP_E_INVALID_PARAM);
    // A lambda without captures converts to the plain function pointer wanted here. It is set so
    // the check below can see that it has been cleared.
    EXPECT_EQ(UpnpVirtualDir_set_GetInfoCallback([](const char *, VirtualFileInfo *) { return 0; }), 0);
    ASSERT_EQ(UpnpEnableWebserver(0), 0);
    ASSERT_EQ(UpnpEnableWebserver(1), 0);
    // Switching the web server off and on again loses the directories and callbacks, so a user of
    // the stack has to set them up anew.
    EXPECT_EQ(pVirtualDirList, nullptr);
    EXPECT_EQ(virtualDirCallback.get_info, nullptr);
    EXPECT_EQ(UpnpEnableWebserver(2), UPNP_E_INVALID_PARAM);

    const char *streaming = "transferMode.dlna.org: Streaming";
    EXPECT_EQ(UpnpAddCustomHTTPHeader(streaming), 0);
    // Adding the same header twice succeeds but stores it once, as the buffer shows.
    EXPECT_EQ(UpnpAddCustomHTTPHeader(streaming), 0);
    EXPECT_EQ(std::string(gUserHTTPHeaders.buf), streaming);
    EXPECT_EQ(UpnpAddCustomHTTPHeader("contentFeatures.dlna.org: DLNA.ORG_OP=01"), 0);
    // The headers are joined by a line end with none after the last one; the code that writes the
    // block has to add it.
    EXPECT_EQ(std::string(gUserHTTPHeaders.buf),
              std::string(streaming) + "\r\ncontentFeatures.dlna.org: DLNA.ORG_OP=01");
    // The limit is 255 characters: 256 are refused, and 255 are accepted by the next call and then
    // removed again.
    EXPECT_EQ(UpnpAddCustomHTTPHeader(std::string(256, 'h').c_str()), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpAddCustomHTTPHeader(std::string(255, 'h').c_str()), 0);
    EXPECT_EQ(UpnpRemoveCustomHTTPHeader(std::string(255, 'h').c_str()), 0);
    EXPECT_EQ(UpnpRemoveCustomHTTPHeader(streaming), 0);
    // Removing the first header takes its line end along, so the block does not begin with an
    // empty line, which would end the headers of a reply early.
    EXPECT_EQ(std::string(gUserHTTPHeaders.buf), "contentFeatures.dlna.org: DLNA.ORG_OP=01");
    // The block goes into status replies.
    const std::string reply = exchange("GET /nothing HTTP/1.1\r\nHOST: a\r\n\r\n");
    EXPECT_NE(reply.find("Content-Type: text/html\r\ncontentFeatures.dlna.org: DLNA.ORG_OP=01\r\n\r\n<html>"),
              std::string::npos)
        << reply;
}

// Global because the callback is a plain function pointer and its lambda can capture nothing.
std::vector<Upnp_EventType> gUploadEvents;

TEST_F(StackNetnsVeth, UploadEvents)
{
    gUploadEvents.clear();
    // There is no upload being watched yet, so the progress report is refused.
    EXPECT_EQ(UpnpUploadCurrentSizeUpdate(1000, 1000), -1);
    UpnpDevice_Handle h = -1;
    ASSERT_EQ(UpnpRegisterRootDevice2(
                  UPNPREG_BUF_DESC, kDescription, 0, 1,
                  [](Upnp_EventType t, void *, void *) {
                      gUploadEvents.push_back(t);
                      return 0;
                  },
                  nullptr, &h),
              0);
    ASSERT_EQ(UpnpUploadAutoDestroy(h), 0);
    // One watch at a time: a second is refused until the first is cancelled, as the calls after
    // the event check show.
    EXPECT_EQ(UpnpUploadAutoDestroy(h), -1);
    // Sizes of 0 and 0 count as progress although they are equal; 500 of 1000 is progress and 1000
    // of 1000 is the end. That gives the three events compared below.
    EXPECT_EQ(UpnpUploadCurrentSizeUpdate(0, 0), 0);
    EXPECT_EQ(UpnpUploadCurrentSizeUpdate(500, 1000), 0);
    EXPECT_EQ(UpnpUploadCurrentSizeUpdate(1000, 1000), 0);
    // Compared at once and without waiting, so the callback must have run by the time each update
    // call returns.
    EXPECT_EQ(gUploadEvents,
              (std::vector<Upnp_EventType>{UPNP_UPLOAD_PROGRESS, UPNP_UPLOAD_PROGRESS, UPNP_UPLOAD_DONE}));
    UpnpCancelUploadAutoDestroy();
    EXPECT_EQ(UpnpUploadAutoDestroy(h), 0);
    UpnpCancelUploadAutoDestroy();
    EXPECT_EQ(UpnpSetWebServerFileNameQueue("", "7"), UPNP_E_INVALID_PARAM);
    EXPECT_EQ(UpnpSetWebServerFileNameQueue("/up/a.mp3", "7"), 0);
    EXPECT_EQ(UpnpUnRegisterRootDevice(h), 0);
}

TEST_F(StackNetnsVeth, SurvivesManySlowAndOversizedRequests)
{
    UpnpDevice_Handle h = -1;
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, nullptr, &h), 0);
    // Every connection here comes from one address: the per-client cap is not what is tested.
    MiniServerLimits limits = {};
    // The 40 slow and 24 large connections are all open at the same time from one address, so the
    // limit has to be above 64.
    limits.maxConnectionsPerClient = 1000;
    MiniServer_SetLimits(&limits);
    std::vector<int> slow, big;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(connectToStack());
        // The header line is left open and no blank line follows, so the server has to keep
        // waiting for the rest of the request.
        sendAll(slow.back(), "GET /description.xml HTTP/1.1\r\nHOST: a\r\nX-Slow: "); // never finished
    }
    for (int i = 0; i < 24; ++i) {
        big.push_back(connectToStack());
        // One header of 70000 bytes that never ends: the server has to refuse it by its size,
        // since it cannot wait for the blank line.
        sendAll(big.back(), "M-POST /c HTTP/1.1\r\nHOST: a\r\nX-Big: " + std::string(70000, 'x'));
    }
    for (int fd : big) {
        // The replies are read while the slow connections are still open, so these refusals also
        // have to get through beside them.
        EXPECT_EQ(readReply(fd).rfind("HTTP/1.1 413 ", 0), 0u);
        close(fd);
    }
    // Others are still answered while the slow ones hang.
    const std::string reply = exchange("GET /description.xml HTTP/1.1\r\nHOST: a\r\n\r\n");
    EXPECT_NE(reply.find("<UDN>uuid:test-root</UDN>"), std::string::npos) << reply.substr(0, 200);
    for (int fd : slow)
        close(fd);
    // Every request job ends once its peer has gone: only the mini-server loop stays busy.
    EXPECT_TRUE(eventually([] {
        ThreadPoolStats stats;
        ThreadPoolGetStats(&gMiniServerThreadPool, &stats);
        // The persistent threads are the ones that stay busy for good, so they are subtracted. The
        // queue must be empty too, or jobs still waiting for a thread would be overlooked.
        return stats.busyThreads - stats.persistentThreads == 0 && stats.currentJobsMQ == 0;
    }));
    EXPECT_EQ(UpnpUnRegisterRootDevice(h), 0);
}

} // namespace
