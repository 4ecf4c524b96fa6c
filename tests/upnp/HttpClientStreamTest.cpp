/*
 * Drives the HTTP client calls against a real TCP peer on loopback and checks both directions:
 * what the client hands out and, byte for byte, what it sent. LoopServer takes one connection on
 * its own thread, records the request and lets a script write the answer, so a test opens a URL,
 * reads or posts, joins the server and then compares the recorded head. The expected Date line is
 * recomputed from the fake clock, which stands still during a test. Some tests build request heads
 * or choose a transfer type without a socket.
 */
#include "FakeClock.h"

#include "upnp/api/UpnpErrors.h"
#include "upnp/http/HttpClientStream.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/threadutil/UpnpClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <semaphore>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Timeout handed to the client calls; the waiting reader in CancelEndsAWaitingRead passes 60
// instead, so that the cancel and not the timeout ends its wait.
constexpr int kTimeout = 5;

// Loops because send() may take only part of the text. It gives up silently when the client has
// gone, so a test has to notice a short answer through the client's own result.
void sendAll(int fd, const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test process.
        const ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        off += static_cast<size_t>(n);
    }
}

// One-connection HTTP peer on 127.0.0.1: reads the request head (and a body of its
// Content-Length), then hands the connection to the test's script and closes it.
class LoopServer {
public:
    using Script = std::function<void(int fd)>;

    // Listens before the thread starts, so url() is usable as soon as the constructor returns and
    // an early connection waits in the backlog until accept().
    explicit LoopServer(Script script) : script_(std::move(script))
    {
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which lets the kernel pick a free one;
        // getsockname() below reads it back for host() and url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(listen(listenFd_, 1), 0);
        socklen_t len = sizeof(addr);
        getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last because serve() uses listenFd_ and writes head_ and body_, which are all
        // initialised by the time the constructor body runs.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopServer() { join(); }

    // Waits for serve() to finish and then closes the listener. Tests call it before head() and
    // body(), and the destructor calls it again, which does nothing then because the thread is no
    // longer joinable and listenFd_ is -1. A server needs a client to connect, as serve()
    // otherwise stays in accept().
    void join()
    {
        if (thread_.joinable())
            thread_.join();
        if (listenFd_ >= 0)
            close(listenFd_);
        listenFd_ = -1;
    }
    std::string url(const char *path) const { return "http://" + host() + path; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // Valid after join().
    const std::string &head() const { return head_; }
    const std::string &body() const { return body_; }

private:
    // Runs on thread_: it reads the request, then runs the script, then closes. The script
    // therefore starts only after a declared body has come in or the client has stopped sending.
    void serve()
    {
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string in;
        char buf[4096];
        size_t headEnd;
        // The head may arrive in several blocks, so the search is repeated over all the bytes so
        // far. If the client closes first, headEnd stays npos, head_ and body_ stay empty and the
        // script still runs.
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            in.append(buf, static_cast<size_t>(n));
        }
        if (headEnd != std::string::npos) {
            // The 4 keeps the closing blank line in head_, so tests can compare the complete head.
            // Bytes that came in the same block after it start the body.
            head_ = in.substr(0, headEnd + 4);
            body_ = in.substr(headEnd + 4);
            // The match is case-sensitive and 16 is the length of "Content-Length: ". From
            // "Content-Length: 11\r\n" stoul reads 11 and stops at the line end; without the
            // header nothing more is awaited.
            const size_t cl = head_.find("Content-Length: ");
            const size_t want = cl == std::string::npos ? 0 : std::stoul(head_.substr(cl + 16));
            while (body_.size() < want) {
                const ssize_t n = recv(fd, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                body_.append(buf, static_cast<size_t>(n));
            }
        }
        script_(fd);
        // This close is also the end of the body for answers that give no length, as in
        // BodyRunningUntilClose.
        close(fd);
    }

    Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string head_, body_;
};

// A script that sends one fixed text and returns, so that the connection closes right after it.
// The text is moved into the closure because the script runs later, on the server's thread.
LoopServer::Script answer(std::string text)
{
    return [text = std::move(text)](int fd) { sendAll(fd, text); };
}

// Formats the stack clock's present second. It matches the line in an already sent request only
// because the FakeClock does not move by itself, so a FakeClock must be alive and must not be
// advanced in between.
std::string dateLine()
{
    char date[100];
    http_FormatDate(date, sizeof(date), static_cast<time_t>(UpnpClock_WallSeconds()), "Date: ", "\r\n");
    return date;
}

// Expected in plain GET and in POST heads; GET heads with a transfer mode have "Connection:
// Keep-Alive" in this place instead.
std::string agentLine()
{
    return std::string("User-Agent: ") + AGENT_NAME + "\r\n";
}

// Holds the out parameters of one open GET and closes the handle on every way out of a test, a
// failed ASSERT included. Declared after the LoopServer, it is destroyed first, so the client side
// is closed before the server is joined.
struct Get {
    void *handle = nullptr;
    char *contentType = nullptr;
    int64_t length = 0;
    int status = 0;
    ~Get()
    {
        if (handle)
            http_CloseHttpGet(handle);
    }
    int open(const std::string &url) { return http_OpenHttpGet(url.c_str(), &handle, &contentType, &length, &status, kTimeout); }
    // Reads the rest of the body in pieces of at most piece bytes.
    int readAll(std::string *out, size_t piece)
    {
        // size goes in as the room in buf and comes back as the bytes delivered; 0 bytes with code
        // 0 is the end of the body. On an error the code is returned and out keeps what was read
        // before it.
        for (;;) {
            std::string buf(piece, '\0');
            size_t size = piece;
            const int rc = http_ReadHttpGet(handle, buf.data(), &size, kTimeout);
            if (rc != 0 || size == 0)
                return rc;
            out->append(buf.data(), size);
        }
    }
};

class HttpClientStream : public testing::Test {
protected:
    // Built before each test body, so the requests of the test already carry the fake date.
    FakeClock clock;
};

TEST_F(HttpClientStream, GetReadsBodyInPiecesWithProgress)
{
    // Holds back the last six bytes until the first progress check is done. It is declared before
    // the server so that it outlives the thread that waits on it.
    std::binary_semaphore more{0};
    LoopServer server([&](int fd) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Type: audio/mpeg\r\n\r\nabcd");
        more.acquire();
        sendAll(fd, "efghij");
    });
    Get get;
    ASSERT_EQ(get.open(server.url("/DLNA/song.mp3")), 0);
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.length, 10);
    ASSERT_NE(get.contentType, nullptr);
    EXPECT_STREQ(get.contentType, "audio/mpeg");

    char buf[16];
    size_t size = 4;
    ASSERT_EQ(http_ReadHttpGet(get.handle, buf, &size, kTimeout), 0);
    EXPECT_EQ(std::string(buf, size), "abcd");
    // Only "abcd" of the body has left the server here, so the count must be exactly 4 of 10.
    int64_t got = 0, total = 0;
    ASSERT_EQ(http_HttpGetProgress(get.handle, &got, &total), 0);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(total, 10);

    more.release();
    std::string rest;
    // Pieces of at most 3 bytes need at least two reads for the six left, plus the empty one that
    // marks the end.
    ASSERT_EQ(get.readAll(&rest, 3), 0);
    EXPECT_EQ(rest, "efghij");
    ASSERT_EQ(http_HttpGetProgress(get.handle, &got, &total), 0);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(total, 10);
    EXPECT_EQ(http_HttpGetProgress(nullptr, &got, &total), UPNP_E_INVALID_PARAM);

    // The server thread writes head_, so it has to be finished before the head is compared.
    server.join();
    EXPECT_EQ(server.head(), "GET /DLNA/song.mp3 HTTP/1.1\r\nHOST: " + server.host() + "\r\n" + dateLine() +
                                 "Connection: close\r\n" + agentLine() + "\r\n");
}

// The interim 100 answer must be skipped, so status is that of the 200 behind it. The first chunk
// is sent in two parts, "hel" and "lo", which lets a read meet an unfinished chunk.
TEST_F(HttpClientStream, ChunkedAnswerAfterInterimWithTransferMode)
{
    LoopServer server([](int fd) {
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
        sendAll(fd, "lo\r\n6\r\n world\r\n");
        sendAll(fd, "0\r\n\r\n");
    });
    Get get;
    const std::string url = server.url("/a.jpg");
    // These flags select the background mode, which shows up as the transferMode.dlna.org line in
    // the head checked below.
    ASSERT_EQ(http_OpenHttpGet2(url.c_str(), "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_FLAGS=01700000000000000000000000000000",
                                &get.handle, &get.contentType, &get.length, &get.status, kTimeout),
              0);
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.length, UPNP_USING_CHUNKED);
    EXPECT_EQ(get.contentType, nullptr);
    std::string body;
    ASSERT_EQ(get.readAll(&body, 4), 0);
    EXPECT_EQ(body, "hello world");
    int64_t got = 0, total = 0;
    ASSERT_EQ(http_HttpGetProgress(get.handle, &got, &total), 0);
    // Progress counts data without chunk framing: 5 + 6 = 11. The total stays UPNP_USING_CHUNKED
    // even after the end, since no length was announced.
    EXPECT_EQ(got, 11);
    EXPECT_EQ(total, UPNP_USING_CHUNKED);

    server.join();
    EXPECT_EQ(server.head(), "GET /a.jpg HTTP/1.1\r\ntransferMode.dlna.org: Background\r\nHOST: " + server.host() +
                                 "\r\n" + dateLine() + "Connection: close\r\nConnection: Keep-Alive\r\n\r\n");
}

// The type depends on the flags and the media together: 00800000 is interactive for an image but
// plain for audio, while 01200000 is streaming for audio but plain for an image. A null string,
// missing flags, "0" and an empty value all fall back to plain.
TEST(HttpClientStreamRules, TransferTypeFromProtocolInfo)
{
    const struct {
        const char *protocolInfo;
        int type;
    } cases[] = {
        {nullptr, HTTP_GET_PLAIN},
        {"http-get:*:audio/mpeg:*", HTTP_GET_PLAIN},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=01700000000000000000000000000000", HTTP_GET_BACKGROUND},
        {"http-get:*:image/jpeg:DLNA.ORG_FLAGS=00800000000000000000000000000000", HTTP_GET_INTERACTIVE},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=00800000000000000000000000000000", HTTP_GET_PLAIN},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=01200000000000000000000000000000", HTTP_GET_STREAMING},
        {"http-get:*:image/jpeg:DLNA.ORG_FLAGS=01200000000000000000000000000000", HTTP_GET_PLAIN},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=0", HTTP_GET_PLAIN},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=", HTTP_GET_PLAIN},
        {"http-get:*:video/mp4:DLNA.ORG_FLAGS=0FC00000000000000000000000000000", HTTP_GET_BACKGROUND},
    };
    // The null case needs a label of its own because a null char pointer must not be streamed into
    // the message.
    for (const auto &c : cases)
        EXPECT_EQ(http_TransferTypeOfProtocolInfo(c.protocolInfo), c.type) << (c.protocolInfo ? c.protocolInfo : "null");
}

TEST(HttpClientStreamRules, ProxyAndRangeRequests)
{
    // This suite has no fixture, so the clock that dateLine() relies on is set up here.
    FakeClock clock;
    membuffer request;
    uri_type url;
    // Through a proxy the request line carries the absolute URL, while HOST still names the target
    // server and not the proxy.
    ASSERT_EQ(MakeGetMessage("http://127.0.0.5:8080/x?y=1", "http://127.0.0.1:3128/", &request, &url, HTTP_GET_STREAMING), 0);
    EXPECT_EQ(std::string(request.buf, request.length),
              "GET http://127.0.0.5:8080/x?y=1 HTTP/1.1\r\ntransferMode.dlna.org: Streaming\r\nHOST: 127.0.0.5:8080\r\n" +
                  dateLine() + "Connection: close\r\nConnection: Keep-Alive\r\n\r\n");
    membuffer_destroy(&request);
    EXPECT_EQ(MakeGetMessage("ftp://127.0.0.1/x", nullptr, &request, &url, 0), UPNP_E_INVALID_URL);
    EXPECT_EQ(MakeGetMessage("http://127.0.0.1/x", nullptr, &request, &url, 4), UPNP_E_INVALID_PARAM);

    void *handle = nullptr;
    char *type = nullptr;
    int64_t length = 0;
    int status = 0;
    // The range runs backwards, from 10 to 9, and is refused with a code other than the
    // UPNP_E_SOCKET_CONNECT of a failed connection, so no server is needed.
    EXPECT_EQ(http_OpenHttpGetEx("http://127.0.0.1:1/x", &handle, &type, &length, &status, 10, 9, kTimeout),
              UPNP_E_INTERNAL_ERROR);
    // Both ends of a range count: bytes 1 to 2 are two bytes, hence the length of 2.
    LoopServer server(answer("HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nbc"));
    const std::string u = server.url("/r");
    ASSERT_EQ(http_OpenHttpGetEx(u.c_str(), &handle, &type, &length, &status, 1, 2, kTimeout), 0);
    EXPECT_EQ(status, 206);
    char buf[4];
    size_t size = 1;
    ASSERT_EQ(http_ReadHttpGet_Ex(handle, buf, &size, kTimeout), 0);
    size = 4;
    ASSERT_EQ(http_ReadHttpGet_Ex(handle, buf + 1, &size, kTimeout), 0);
    EXPECT_EQ(std::string(buf, 2), "bc");
    // size was overwritten with the bytes delivered: one of the two body bytes was taken by the
    // first read, so one was left.
    EXPECT_EQ(size, 1u);
    // Closed by hand because this handle is not held by a Get.
    http_CloseHttpGet(handle);
    server.join();
    EXPECT_EQ(server.head(), "GET /r HTTP/1.1\r\nHOST: " + server.host() + "\r\nRange: bytes=1-2\r\n" + dateLine() +
                                 "Connection: close\r\n" + agentLine() + "\r\n");
}

// The two pieces, 6 and 5 bytes, add up to the 11 declared on opening. The server answers only
// once it has all 11, and closing the post is what collects the answer's status.
TEST_F(HttpClientStream, PostSendsHeadAndBodyPieces)
{
    LoopServer server(answer("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"));
    const std::string url = server.url("/upload/7");
    void *handle = nullptr;
    // Only the fourth field of the protocolInfo goes out, as contentFeatures.dlna.org, directly
    // after the extra header.
    ASSERT_EQ(http_OpenHttpPost(url.c_str(), &handle, "text/xml", 11, kTimeout, "X-Extra: 1",
                                "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", 0),
              0);
    for (const char *piece : {"hello ", "world"}) {
        size_t size = strlen(piece);
        ASSERT_EQ(http_WriteHttpPost(handle, piece, &size, kTimeout), 0);
        EXPECT_EQ(size, strlen(piece));
    }
    int status = 0;
    EXPECT_EQ(http_CloseHttpPost(handle, &status, kTimeout), 0);
    EXPECT_EQ(status, 201);
    server.join();
    EXPECT_EQ(server.head(), "POST /upload/7 HTTP/1.1\r\nX-Extra: 1\r\ncontentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01\r\n"
                             "HOST: " + server.host() + "\r\n" + dateLine() + "Connection: close\r\n" + agentLine() +
                                 "Content-Type: text/xml\r\nContent-Length: 11\r\n\r\n");
    EXPECT_EQ(server.body(), "hello world");
}

// Each case pairs an answer with the code and the status that closing the post gives. A status
// line that was understood is reported even when the call fails; one that was not gives 0. The
// 300001 byte answer is refused for its declared length, since the server sends none of that body.
TEST_F(HttpClientStream, PostAnswerSkipsInterimAndKeepsTheLimit)
{
    const struct {
        const char *answer;
        int rc;
        int status;
    } cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 300001\r\n\r\n", UPNP_E_OUTOF_BOUNDS, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nok", UPNP_E_BAD_HTTPMSG, 200},
        {"nonsense\r\n\r\n", UPNP_E_BAD_RESPONSE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        LoopServer server(answer(c.answer));
        const std::string url = server.url("/p");
        void *handle = nullptr;
        // With UPNP_USING_CHUNKED the last argument becomes the Content-Length, as
        // PostHeadsOfTheLengthModes shows. That 5 is what makes serve() wait for "abcde".
        ASSERT_EQ(http_OpenHttpPost(url.c_str(), &handle, "audio/mpeg", UPNP_USING_CHUNKED, kTimeout, nullptr, nullptr, 5), 0);
        size_t size = 5;
        ASSERT_EQ(http_WriteHttpPost(handle, "abcde", &size, kTimeout), 0);
        // A start value that no case expects, so a call that left status untouched would be
        // noticed.
        int status = -1;
        EXPECT_EQ(http_CloseHttpPost(handle, &status, kTimeout), c.rc);
        EXPECT_EQ(status, c.status);
        server.join();
        EXPECT_EQ(server.body(), "abcde");
    }
}

// UPNP_UNTIL_CLOSE sends no Content-Length, UPNP_USING_CHUNKED sends the one from the last
// argument plus an expect line, and -5 is refused. The extra header "X: 1", given without a
// protocolInfo, is absent from the head; in PostSendsHeadAndBodyPieces, which passes both, it is
// sent.
TEST_F(HttpClientStream, PostHeadsOfTheLengthModes)
{
    membuffer request;
    uri_type url;
    ASSERT_EQ(MakePostMessage("http://127.0.0.1:9/p", &request, &url, UPNP_UNTIL_CLOSE, "audio/mpeg", "X: 1", nullptr, 0), 0);
    EXPECT_EQ(std::string(request.buf, request.length), "POST /p HTTP/1.1\r\nHOST: 127.0.0.1:9\r\n" + dateLine() +
                                                          "Connection: close\r\n" + agentLine() +
                                                          "Content-Type: audio/mpeg\r\n\r\n");
    membuffer_destroy(&request);
    ASSERT_EQ(MakePostMessage("http://127.0.0.1:9/p", &request, &url, UPNP_USING_CHUNKED, "audio/mpeg", nullptr, nullptr, 42), 0);
    EXPECT_EQ(std::string(request.buf, request.length), "POST /p HTTP/1.1\r\nexpect: 100-continue\r\nHOST: 127.0.0.1:9\r\n" +
                                                          dateLine() + "Connection: close\r\n" + agentLine() +
                                                          "Content-Type: audio/mpeg\r\nContent-Length: 42\r\n\r\n");
    membuffer_destroy(&request);
    EXPECT_EQ(MakePostMessage("http://127.0.0.1:9/p", &request, &url, -5, "audio/mpeg", nullptr, nullptr, 0),
              UPNP_E_INVALID_PARAM);
}

TEST_F(HttpClientStream, CancelEndsAWaitingRead)
{
    // Keeps the server from closing the connection, which would end the waiting read with another
    // error than the cancel.
    std::binary_semaphore done{0};
    LoopServer server([&](int fd) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
        done.acquire();
    });
    Get get;
    ASSERT_EQ(get.open(server.url("/s")), 0);
    char buf[100];
    size_t size = 10;
    // Takes the only ten bytes the server sends, so the next read has nothing to return and must
    // wait.
    ASSERT_EQ(http_ReadHttpGet(get.handle, buf, &size, kTimeout), 0);
    int rc = 0;
    std::thread reader([&] {
        size_t want = sizeof(buf);
        rc = http_ReadHttpGet(get.handle, buf, &want, 60); // waits for bytes that never come
    });
    // May run before or after the reader has entered its call. Both orders give UPNP_E_CANCELED
    // because a cancel sticks to the handle, as the further read below confirms.
    EXPECT_EQ(http_CancelHttpGet(get.handle), 0);
    // The reader writes rc, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(rc, UPNP_E_CANCELED);
    size = 1;
    EXPECT_EQ(http_ReadHttpGet(get.handle, buf, &size, kTimeout), UPNP_E_CANCELED);
    // Without this the script would wait for ever and the server's destructor would hang in
    // join().
    done.release();
}

// An error status is no failure of the call: opening returns 0 and the body is read like that of a
// 200 answer.
TEST_F(HttpClientStream, ErrorStatusIsHandedOutWithItsBody)
{
    LoopServer server(answer("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/html\r\n\r\nnot found"));
    Get get;
    ASSERT_EQ(get.open(server.url("/missing")), 0);
    EXPECT_EQ(get.status, 404);
    EXPECT_EQ(get.length, 9);
    std::string body;
    EXPECT_EQ(get.readAll(&body, 64), 0);
    EXPECT_EQ(body, "not found");
}

// With neither a length nor chunks, the peer's close is the regular end, so reading returns 0.
// With a declared length the same close is an error, as in the next test.
TEST_F(HttpClientStream, BodyRunningUntilClose)
{
    LoopServer server(answer("HTTP/1.0 200 OK\r\n\r\nall of it"));
    Get get;
    ASSERT_EQ(get.open(server.url("/")), 0);
    EXPECT_EQ(get.length, UPNP_UNTIL_CLOSE);
    std::string body;
    EXPECT_EQ(get.readAll(&body, 4), 0);
    EXPECT_EQ(body, "all of it");
}

// A body cut short gives UPNP_E_BAD_HTTPMSG; answers that cannot be understood, or that end before
// their headers do, give UPNP_E_BAD_RESPONSE. In the mid-chunk case the size 10 is hex, so 16
// bytes are promised and 3 come.
TEST_F(HttpClientStream, PeerClosingOrGarbage)
{
    const std::string bigHeader = "HTTP/1.1 200 OK\r\nX-Big: " + std::string(70000, 'x') + "\r\n\r\n";
    // The code of opening and reading the whole body: a fault in the body may already show
    // while the headers are read, when it came in the same block.
    const struct {
        const char *name;
        std::string answer;
        int rc;
    } cases[] = {
        {"closes mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", UPNP_E_BAD_HTTPMSG},
        {"closes mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", UPNP_E_BAD_HTTPMSG},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", UPNP_E_BAD_RESPONSE},
        {"closes in the headers", "HTTP/1.1 200 OK\r\nContent-Le", UPNP_E_BAD_RESPONSE},
        {"says nothing", "", UPNP_E_BAD_RESPONSE},
        {"garbage", "\x01\x02garbage\r\n\r\n", UPNP_E_BAD_RESPONSE},
        {"unreadable length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", UPNP_E_BAD_RESPONSE},
        {"headers too large", bigHeader, UPNP_E_BAD_RESPONSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopServer server(answer(c.answer));
        Get get;
        int rc = get.open(server.url("/x"));
        if (rc == 0) {
            std::string body;
            rc = get.readAll(&body, 64);
        } else {
            // A failed open leaves no handle behind, so Get's destructor has nothing to close.
            EXPECT_EQ(get.handle, nullptr);
        }
        EXPECT_EQ(rc, c.rc);
    }
}

TEST_F(HttpClientStream, RefusedConnection)
{
    // A bound socket that never listens: connections to its port are refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding holds the port until the close at the end, so no other process can start listening
    // on it during the attempts.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    Get get;
    EXPECT_EQ(get.open(url), UPNP_E_SOCKET_CONNECT);
    EXPECT_EQ(get.handle, nullptr);
    void *post = nullptr;
    EXPECT_EQ(http_OpenHttpPost(url.c_str(), &post, "text/xml", 1, kTimeout, nullptr, nullptr, 0), UPNP_E_SOCKET_CONNECT);
    EXPECT_EQ(post, nullptr);
    // The same Get can be used again because the failed open left its handle null. This URL has no
    // host and is refused as invalid rather than as a failed connection.
    EXPECT_EQ(get.open("http:///nohost"), UPNP_E_INVALID_URL);
    close(fd);
}

} // namespace
