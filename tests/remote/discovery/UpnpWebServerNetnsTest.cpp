// The control point's event server over real connections: the fixed answers a raw socket and curl
// get, requests handed to the GENA side in order, and the connection rules (a full table, one
// worker, idle and trickling peers, peers that keep sending while closed, a stop while accepting),
// with the server's pauses shortened. In the private namespace: the listener binds every address.
#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpHttpConnection.h"
#include "remote/discovery/UpnpHttpParser.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpThreadPool.h"
#include "remote/discovery/UpnpWebServer.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;
using Clock = std::chrono::steady_clock;

namespace {

const char kAnswer501[] = "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\nContent-Length: 0\r\nServer: VADIV/0.5\r\n\r\n";

std::string status(const char *code)
{
    return std::string("HTTP/1.1 ") + code + "\r\nConnection: close\r\nContent-Length: 0\r\nServer: VADIV/0.5\r\n\r\n";
}

// What reached the GENA side, in order; each is answered 200 and kept open.
struct Handed {
    std::string uri, body, sid, seq;
};
std::mutex g_handedMutex;
std::vector<Handed> g_handed;

int32_t recordNotify(int fd, HTTPHeader_t *rec)
{
    {
        std::lock_guard<std::mutex> lock(g_handedMutex);
        g_handed.push_back({rec->uri ? rec->uri : "", rec->sBody ? rec->sBody : "", rec->sid ? rec->sid : "",
                            rec->seq ? rec->seq : ""});
    }
    wsSendHTTPErrorResponse(fd, HTTP_OK);
    return 1;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sendText(int fd, const std::string &text)
{
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Reads until the server closes or `ms` pass; `closed` tells which.
std::string readAll(int fd, int ms = 30000, bool *closed = nullptr)
{
    std::string out;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    for (;;) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) != 1) {
            if (closed)
                *closed = false;
            return out;
        }
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed)
                *closed = true;
            return out;
        }
        out.append(buf, size_t(n));
    }
}

// Reads until `want` bytes arrived (or the server closed, or `ms` passed).
std::string readSome(int fd, size_t want, int ms = 30000)
{
    std::string out;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (out.size() < want) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) != 1)
            break;
        const ssize_t n = recv(fd, buf, std::min(sizeof buf, want - out.size()), 0);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

std::string roundTrip(int port, const std::string &request)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return "(no connection)";
    sendText(fd, request);
    std::string out = readAll(fd);
    close(fd);
    return out;
}

std::string notify(const std::string &uri, const std::string &seq, const std::string &body,
                   const std::string &version = "HTTP/1.1", const std::string &extra = "")
{
    return "NOTIFY " + uri + " " + version + "\r\nHOST: 127.0.0.1\r\nCONTENT-TYPE: text/xml\r\nNT: upnp:event\r\n"
           "NTS: upnp:propchange\r\nSID: uuid:s1\r\nSEQ: " + seq + "\r\n" + extra + "CONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class WebServerNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetTasks();
        ws_durations.claimRetryUsec = 20000;
        ws_durations.claimTries = 5;
        ws_durations.readWaitUsec = 100000;
        ws_durations.lingerWaitUsec = 100000;
        ws_durations.lingerTotalUsec = 400000;
        ws_durations.requestTotalUsec = 400000;
        tp_durations.handoffPasses = 300; // 3 s of 10 ms
        upnp_durations.waitSliceUsec = 50000;
        {
            std::lock_guard<std::mutex> lock(g_handedMutex);
            g_handed.clear();
        }
        int32_t d = 0, u = 0;
        port = 23310;
        ASSERT_EQ(wsInitWebServer(&d, &port, &u), 1);
        ASSERT_EQ(ws_bound_port.load(), port);
        ws_notify_handler = recordNotify;
        ASSERT_EQ(ts_task_create(UPNP_TASK_WS, ws_task, nullptr), 1);
        while (ts_task_count(UPNP_TASK_WS) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        stop();
        EXPECT_EQ(wsFinalWebServer(), 1);
        ws_notify_handler = cpProcessGenaNotifyPacket;
        resetTasks();
        ws_durations.claimRetryUsec = 200000;
        ws_durations.claimTries = 51;
        ws_durations.readWaitUsec = 1000000;
        ws_durations.lingerWaitUsec = 1000000;
        ws_durations.lingerTotalUsec = 3000000;
        ws_durations.requestTotalUsec = 10000000;
        tp_durations.handoffPasses = 1000;
        upnp_durations.waitSliceUsec = 200000;
    }
    static void resetTasks()
    {
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
    }
    // Stops the accept task and the connection jobs; how long that took.
    Clock::duration stop()
    {
        const auto start = Clock::now();
        ts_task_kill(UPNP_TASK_WS);
        EXPECT_EQ(ts_task_join(UPNP_TASK_WS, 3000000), 1);
        return Clock::now() - start;
    }
    std::vector<Handed> handed()
    {
        std::lock_guard<std::mutex> lock(g_handedMutex);
        return g_handed;
    }
    int32_t port = 0;
};

TEST_F(WebServerNetns, RefusedRequestsGetTheirStatusAndAClose)
{
    EXPECT_EQ(roundTrip(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), kAnswer501);
    EXPECT_EQ(roundTrip(port, "HOST: x\r\nNOTIFY /gena/1 HTTP/1.1\r\n\r\n"), status("400 Bad Request"));
    EXPECT_EQ(roundTrip(port, notify("/gena/1", "0", "", "HTTP/1.1", "CONTENT-LENGTH: 12ab\r\n")),
              status("400 Bad Request"));
    EXPECT_EQ(roundTrip(port, "NOTIFY /gena/1 HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"),
              status("501 Not Implemented"));
    const std::string big(DLNA_MAX_REQUEST_RECV_SIZE, 'x');
    EXPECT_EQ(roundTrip(port, notify("/gena/1", "0", big)), status("413 Request Entity Too Large"));
    // A header line that never ends fills the buffer: nothing more could be read.
    EXPECT_EQ(roundTrip(port, "NOTIFY /gena/1 HTTP/1.1\r\nX-Long: " + std::string(DLNA_MAX_REQUEST_RECV_SIZE, 'y')),
              status("413 Request Entity Too Large"));
    // curl, as a client other than ours sees it.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(qm::test::runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time 5 " + url), "501");
    EXPECT_EQ(qm::test::runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time 5 -X NOTIFY -H 'Transfer-Encoding: "
                                   "gzip' " + url + "gena/1"),
              "501");
    EXPECT_TRUE(handed().empty());
}

TEST_F(WebServerNetns, NotifiesReachTheGenaSideInOrderOnOneConnection)
{
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    // Folded header, then a chunked body with a trailer-free end, then two pipelined in one send.
    sendText(fd, "NOTIFY /gena/7 HTTP/1.1\r\nCONTENT-TYPE: text/xml\r\nNT: upnp:event\r\nNTS:\r\n upnp:propchange\r\n"
                 "SID: uuid:s1\r\nSEQ: 0\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n3\r\n<b>\r\n0\r\n\r\n");
    EXPECT_EQ(readSome(fd, status("200 OK").size()), status("200 OK"));
    sendText(fd, notify("/gena/7", "1", "<c/>") + notify("/gena/7", "2", "<d/>"));
    EXPECT_EQ(readSome(fd, 2 * status("200 OK").size()), status("200 OK") + status("200 OK"));
    // Expect: 100-continue gets the interim answer before the body is sent.
    sendText(fd, "NOTIFY /gena/7 HTTP/1.1\r\nCONTENT-TYPE: text/xml\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\n"
                 "SID: uuid:s1\r\nSEQ: 3\r\nExpect: 100-continue\r\nCONTENT-LENGTH: 4\r\n\r\n");
    EXPECT_EQ(readSome(fd, 25), "HTTP/1.1 100 Continue\r\n\r\n");
    sendText(fd, "<e/>");
    EXPECT_EQ(readSome(fd, status("200 OK").size()), status("200 OK"));
    // HTTP/1.0 is answered and closed, keep-alive or not.
    sendText(fd, notify("/gena/7", "4", "<f/>", "HTTP/1.0", "Connection: keep-alive\r\n"));
    bool closed = false;
    EXPECT_EQ(readAll(fd, 30000, &closed), status("200 OK"));
    EXPECT_TRUE(closed);
    close(fd);
    const std::vector<Handed> got = handed();
    ASSERT_EQ(got.size(), 5u);
    const char *bodies[] = {"<a/><b>", "<c/>", "<d/>", "<e/>", "<f/>"};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].uri, "/gena/7");
        EXPECT_EQ(got[i].body, bodies[i]);
        EXPECT_EQ(got[i].seq, std::to_string(i));
    }
}

TEST_F(WebServerNetns, AFullTableAnswers503AndAnIdleConnectionCloses)
{
    std::vector<int32_t> claimed;
    for (int i = 0; i < DLNA_MAX_CONNECTION; ++i)
        claimed.push_back(GetNewConnection());
    EXPECT_EQ(claimed.back(), DLNA_MAX_CONNECTION - 1);
    EXPECT_EQ(GetNewConnection(), DLNA_MAX_CONNECTION);
    // The 65th waits out the claim retries, then gets 503.
    const auto start = Clock::now();
    EXPECT_EQ(roundTrip(port, notify("/gena/1", "0", "")), status("503 Service Unavailable"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(80));
    for (int32_t id : claimed)
        wsConn[id].sock = -1;

    // Five empty reads of 100 ms close a connection that sends nothing.
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const auto opened = Clock::now();
    bool closed = false;
    EXPECT_EQ(readAll(fd, 30000, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_GE(Clock::now() - opened, std::chrono::milliseconds(400));
    // A connection left open would hold the read for its whole 30 s.
    EXPECT_LT(Clock::now() - opened, std::chrono::milliseconds(10000));
    close(fd);
}

TEST_F(WebServerNetns, TheOneWorkerTakesTheNextConnectionOnlyWhenFree)
{
    // A kept-alive connection holds the worker; the next waits in the hand-off.
    const int first = connectTo(port);
    ASSERT_GE(first, 0);
    sendText(first, notify("/gena/1", "0", "<a/>"));
    EXPECT_EQ(readSome(first, status("200 OK").size()), status("200 OK"));
    const auto start = Clock::now();
    EXPECT_EQ(roundTrip(port, "GET / HTTP/1.1\r\n\r\n"), kAnswer501); // served once the first went idle
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    close(first);

    // With a hand-off shorter than the first connection's idle time, the second gets 503.
    tp_durations.handoffPasses = 10;
    const int again = connectTo(port);
    ASSERT_GE(again, 0);
    sendText(again, notify("/gena/1", "1", "<b/>"));
    EXPECT_EQ(readSome(again, status("200 OK").size()), status("200 OK"));
    EXPECT_EQ(roundTrip(port, "GET / HTTP/1.1\r\n\r\n"), status("503 Service Unavailable"));
    close(again);
}

TEST_F(WebServerNetns, PeersThatKeepSendingOrTrickleAreCutAtTheirBounds)
{
    // Refused, then it keeps sending: the drain stops at its time bound and the worker is free again.
    const int flood = connectTo(port);
    ASSERT_GE(flood, 0);
    sendText(flood, "GET / HTTP/1.1\r\n\r\n");
    std::atomic<bool> go{true};
    std::thread sender([&] {
        const std::string junk(1024, 'j');
        while (go && send(flood, junk.data(), junk.size(), MSG_NOSIGNAL) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const auto start = Clock::now();
    bool closed = false;
    EXPECT_EQ(readAll(flood, 30000, &closed), kAnswer501);
    EXPECT_TRUE(closed);
    // The bound is 400 ms; without it the drain lasts as long as the sender.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
    go = false;
    sender.join();
    close(flood);
    EXPECT_EQ(roundTrip(port, "GET / HTTP/1.1\r\n\r\n"), kAnswer501);

    // A byte every 30 ms never idles the connection, but the request's own bound ends it.
    const int trickle = connectTo(port);
    ASSERT_GE(trickle, 0);
    const std::string request = notify("/gena/1", "0", std::string(200, 'b'));
    const auto began = Clock::now();
    bool cut = false;
    for (char c : request) {
        if (send(trickle, &c, 1, MSG_NOSIGNAL) != 1) {
            cut = true;
            break;
        }
        pollfd p{trickle, POLLIN, 0};
        if (poll(&p, 1, 30) == 1) {
            char b;
            if (recv(trickle, &b, 1, 0) <= 0) {
                cut = true;
                break;
            }
        }
    }
    EXPECT_TRUE(cut);
    // The bound is 400 ms; the whole request would take 12 s.
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(6000));
    close(trickle);
    EXPECT_TRUE(handed().empty());
    EXPECT_EQ(roundTrip(port, "GET / HTTP/1.1\r\n\r\n"), kAnswer501);
}

TEST_F(WebServerNetns, AStopWhileAcceptingEndsWithinASlice)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A slice is 50 ms; an accept that did not look up between slices would never end.
    EXPECT_LT(stop(), std::chrono::milliseconds(3000));
}

} // namespace
