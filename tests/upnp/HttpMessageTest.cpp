/*
 * Checks how HTTP heads, dates, status answers and file bodies are put together, and how the
 * socket layer below sends them. The text tests go through make(), which turns a format of
 * one-letter codes into a string. The sending tests write into one end of a socket pair and read
 * the other, with a thread for bodies too large to wait in the socket. The fake clock fixes the
 * Date line, and temporary files supply bodies whose every byte is known.
 */
#include "FakeClock.h"

#include "upnp/api/UpnpErrors.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/webserver/WebServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returns the message text, or the code as "<rc n>" when http_MakeMessage fails, so callers check
// both outcomes with one comparison. The arguments follow the order of the letters in fmt. It also
// checks that a failed call leaves the buffer without memory, even if part of the text had been
// written.
std::string make(int major, int minor, const char *fmt, auto... args)
{
    membuffer buf;
    membuffer_init(&buf);
    const int rc = http_MakeMessage(&buf, major, minor, fmt, args...);
    std::string out = rc == 0 && buf.buf ? std::string(buf.buf, buf.length) : "<rc " + std::to_string(rc) + ">";
    EXPECT_TRUE(rc != 0 || buf.buf) << fmt;
    if (rc != 0) {
        EXPECT_EQ(buf.buf, nullptr) << "the buffer is destroyed on failure";
    }
    membuffer_destroy(&buf);
    return out;
}

class HttpMessage : public testing::Test {
protected:
    FakeClock clock; // 14 Nov 2023 22:13:20 GMT plus the fake clock's start
};

// Each letter adds one part, and c adds a bare line end.
TEST_F(HttpMessage, WebAnswerLetters)
{
    ResponsePlan plan = {};
    const time_t lastModified = 0;
    // The fake clock starts 1000000 ms, that is 16 min 40 s, after 22:13:20, hence 22:30:00.
    const std::string date = "Date: Tue, 14 Nov 2023 22:30:00 GMT\r\n";
    const std::string head = "Content-Length: 10\r\nContent-Type: audio/mpeg\r\n" + date +
                             "Last-Modified: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
                             "Server: ZELTA_DLNA/3.4.0 DLNADOC/1.50 UPnP/1.0 ZELTA MW UPnP devices\r\n"
                             "X-User-Agent: tarnivel\r\n";
    EXPECT_EQ(make(1, 1, "RNTLDstcSXc", 200, 10LL, "audio/mpeg", &plan, "Last-Modified: ", &lastModified, "tarnivel"),
              "HTTP/1.1 200 OK\r\n" + head);
    // A non-empty acceptLanguage makes L add a Content-Language line, whose text is Utf-8 and not
    // "de". C adds nothing for HTTP/1.0, so the last c leaves just the blank line.
    strcpy(plan.acceptLanguage, "de");
    EXPECT_EQ(make(1, 0, "RNTLDstcSXcCc", 200, 10LL, "audio/mpeg", &plan, "Last-Modified: ", &lastModified,
                   "tarnivel"),
              "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Type: audio/mpeg\r\nContent-Language: Utf-8\r\n" +
                  head.substr(head.find("Date")) + "\r\n");
    // T cuts the content type at the semicolon, so the charset is dropped.
    EXPECT_EQ(make(1, 1, "CekT", "text/html; charset=utf-8"),
              "Connection: close\r\nexpect: 100-continue\r\nConnection: Keep-Alive\r\nContent-Type: text/html\r\n");
    EXPECT_EQ(make(1, 1, "Q", HTTPMETHOD_GET, "/p", size_t{2}), "GET /p HTTP/1.1\r\n");
    // The number past 32 bits must come out whole, and Z adds nothing to the text.
    EXPECT_EQ(make(1, 1, "dshZ", 42, "-", 5000000000LL), "42-5000000000");
    // A writes nothing for an empty string and E nothing for a null, so only "x" and its line end
    // remain. For an empty string E does write a line end, as the next check shows.
    EXPECT_EQ(make(1, 1, "AEA", "", nullptr, "x"), "x\r\n");
    EXPECT_EQ(make(1, 1, "E", ""), "\r\n");
}

// 306 is accepted without a reason phrase, which leaves a space before the line end, while 418 and
// -1 fail the whole message. Null arguments to s and G fail it too.
TEST_F(HttpMessage, StatusLinesAndFailures)
{
    EXPECT_EQ(make(1, 1, "R", 306), "HTTP/1.1 306 \r\n");
    EXPECT_EQ(make(1, 1, "R", 203), "HTTP/1.1 203 Non-Authoratative Information\r\n");
    // The "x" is already in the buffer when R fails, so this covers the clean-up of a half-built
    // message.
    EXPECT_EQ(make(1, 1, "sR", "x", 418), "<rc -104>");
    EXPECT_EQ(make(1, 1, "R", -1), "<rc -104>");
    EXPECT_EQ(make(1, 1, "s", static_cast<const char *>(nullptr)), "<rc -104>");
    EXPECT_EQ(make(1, 1, "G", static_cast<const ResponsePlan *>(nullptr)), "<rc -104>");
    uri_type bad;
    const char ftp[] = "ftp://127.0.0.1/x";
    // The parser accepts the ftp URL, so the failure below comes from q.
    ASSERT_EQ(parse_uri(ftp, strlen(ftp), &bad), HTTP_SUCCESS);
    EXPECT_EQ(make(1, 1, "q", HTTPMETHOD_GET, &bad), "<rc -108>");
    uri_type good;
    const char http[] = "http://127.0.0.1:8080";
    ASSERT_EQ(parse_uri(http, strlen(http), &good), HTTP_SUCCESS);
    // A URL without a path is requested as "/", and q adds the HOST line with the port.
    EXPECT_EQ(make(1, 1, "q", HTTPMETHOD_GET, &good), "GET / HTTP/1.1\r\nHOST: 127.0.0.1:8080\r\n");
}

TEST_F(HttpMessage, DatesOfEveryWidth)
{
    struct Case {
        time_t t;
        const char *text;
    };
    // Covers the epoch, the leap day of 2000 and the step to a five-digit year, which makes the
    // text one character longer.
    const Case cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
        {1700000000, "Tue, 14 Nov 2023 22:13:20 GMT"}, {4102444799, "Thu, 31 Dec 2099 23:59:59 GMT"},
        {253402300799, "Fri, 31 Dec 9999 23:59:59 GMT"}, {253402300800, "Sat, 01 Jan 10000 00:00:00 GMT"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(http_FormatDate(out, sizeof(out), c.t, "<", ">"), 0) << c.text;
        EXPECT_EQ(std::string(out), std::string("<") + c.text + ">");
    }
    // The date takes 29 characters, so 30 bytes just hold it and its terminator; a prefix of one
    // character is already too much.
    char small[30];
    EXPECT_EQ(http_FormatDate(small, sizeof(small), 0, "", ""), 0);
    EXPECT_NE(http_FormatDate(small, sizeof(small), 0, "x", ""), 0) << "no room for the terminator";
}

TEST_F(HttpMessage, StatusBodyAndResponseVersion)
{
    // The length counts the generated page: 16 for the opening tags, 25 for "500 Internal Server
    // Error" and 19 for the closing tags make 60.
    EXPECT_EQ(make(1, 1, "B", 500),
              "Content-Length: 60\r\nContent-Type: text/html\r\n\r\n"
              "<html><body><h1>500 Internal Server Error</h1></body></html>");
    int major = 0, minor = 0;
    http_CalcResponseVersion(1, 0, &major, &minor);
    // Packs the version into one number, so 11 stands for 1.1. Requests of 1.5 and 2.0 are both
    // answered as 1.1, while 1.0 and 0.9 keep their version.
    EXPECT_EQ(major * 10 + minor, 10);
    http_CalcResponseVersion(1, 5, &major, &minor);
    EXPECT_EQ(major * 10 + minor, 11);
    http_CalcResponseVersion(2, 0, &major, &minor);
    EXPECT_EQ(major * 10 + minor, 11);
    http_CalcResponseVersion(0, 9, &major, &minor);
    EXPECT_EQ(major * 10 + minor, 9);
}

// Both ends of a connected stream pair.
struct Pair {
    int fds[2];
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~Pair()
    {
        close(fds[0]);
        close(fds[1]);
    }
    // Ends the sending side first, since read() would otherwise wait for more, so nothing can be
    // sent from fds[0] afterwards. It starts reading only after the message was sent, so the
    // message has to fit into the socket buffers; larger ones need a reader thread.
    std::string readAll()
    {
        shutdown(fds[0], SHUT_WR);
        std::string out;
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[1], buf, sizeof(buf))) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
};

TEST_F(HttpMessage, StatusResponseKeepsTheRequestVersion)
{
    for (int minor : {0, 1}) {
        Pair pair;
        SocketInfo info;
        sock_init(&info, pair.fds[0]);
        ASSERT_EQ(http_SendStatusResponse(&info, 404, 1, minor), 0);
        const std::string out = pair.readAll();
        EXPECT_EQ(out.rfind(minor ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.0 404 Not Found\r\n", 0), 0u) << out;
        // The Connection: close line is expected for 1.1 only.
        EXPECT_EQ(out.find("Connection: close") != std::string::npos, minor == 1) << out;
        EXPECT_NE(out.find("<h1>404 Not Found</h1>"), std::string::npos);
    }
}

class TempFile {
public:
    explicit TempFile(size_t size)
    {
        // An array and not a pointer to a literal, because mkstemp() writes the real name over the
        // X characters; the path is therefore copied after the call.
        char name[] = "/tmp/qm_httpmsgXXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        // The letters repeat every 26 bytes, which does not divide a mebibyte: the first piece
        // starts with 'a' and the second with 'w', so swapped or repeated pieces show up in a
        // comparison.
        for (size_t i = 0; i < size; ++i)
            content_.push_back(static_cast<char>('a' + i % 26));
        EXPECT_EQ(write(fd, content_.data(), size), static_cast<ssize_t>(size));
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    const char *path() const { return path_.c_str(); }
    const std::string &content() const { return content_; }

private:
    std::string path_;
    std::string content_;
};

// Removes chunk framing: the sizes seen and the data.
std::vector<size_t> dechunk(const std::string &in, std::string *data, bool *terminated)
{
    std::vector<size_t> sizes;
    size_t pos = 0;
    *terminated = false;
    while (pos < in.size()) {
        const size_t eol = in.find("\r\n", pos);
        if (eol == std::string::npos)
            break;
        // Chunk sizes are hex: "100000" is 1048576.
        const size_t n = std::stoul(in.substr(pos, eol - pos), nullptr, 16);
        pos = eol + 2;
        // A zero size ends the body. It counts as terminated only if one blank line follows and
        // nothing comes after it.
        if (n == 0) {
            *terminated = in.compare(pos, 2, "\r\n") == 0 && pos + 2 == in.size();
            break;
        }
        sizes.push_back(n);
        data->append(in, pos, n);
        // The 2 steps over the line end behind the chunk's data.
        pos += n + 2;
    }
    return sizes;
}

// 3000000 bytes make two full pieces of 1048576 and a rest of 902848.
TEST_F(HttpMessage, ChunkedFileGoesOutInPiecesOfOneMebibyte)
{
    const size_t size = 3000000;
    TempFile file(size);
    Pair pair;
    ResponsePlan plan = {};
    plan.isChunkActive = 1;
    plan.readSendSize = static_cast<int64_t>(size);
    std::string out;
    // The body is larger than the socket can be counted on to hold, so it must be drained while it
    // is being sent; otherwise the sender would be stuck until its timeout.
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(pair.fds[1], buf, sizeof(buf))) > 0)
            out.append(buf, static_cast<size_t>(n));
    });
    SocketInfo info;
    sock_init(&info, pair.fds[0]);
    int timeout = 5;
    EXPECT_EQ(http_SendMessage(&info, &timeout, "Ibf", &plan, "HEAD\r\n", size_t{6}, file.path()), 0);
    // Gives the reader its end of stream; without it the join below would not return.
    shutdown(pair.fds[0], SHUT_WR);
    reader.join();
    ASSERT_EQ(out.rfind("HEAD\r\n", 0), 0u);
    std::string data;
    bool terminated = false;
    const auto sizes = dechunk(out.substr(6), &data, &terminated);
    EXPECT_EQ(sizes, (std::vector<size_t>{1048576, 1048576, 902848}));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(data, file.content());
    EXPECT_NE(out.find("100000\r\n"), std::string::npos);
}

TEST_F(HttpMessage, RangedAndShortFiles)
{
    TempFile file(4000);
    {
        Pair pair;
        ResponsePlan plan = {};
        plan.isRangeActive = 1;
        plan.readSendSize = 100;
        // The start is text with its line end, as it stands in a header. Start 3900 and size 100
        // reach exactly the end of the 4000 byte file.
        strcpy(plan.rangeStartText, "3900\r\n");
        SocketInfo info;
        sock_init(&info, pair.fds[0]);
        int timeout = 5;
        EXPECT_EQ(http_SendMessage(&info, &timeout, "If", &plan, file.path()), 0);
        EXPECT_EQ(pair.readAll(), file.content().substr(3900));
    }
    {
        // The file ends before the length promised: plain bodies fail, chunked ones end cleanly.
        Pair pair;
        ResponsePlan plan = {};
        plan.readSendSize = 5000;
        SocketInfo info;
        sock_init(&info, pair.fds[0]);
        int timeout = 5;
        EXPECT_EQ(http_SendMessage(&info, &timeout, "If", &plan, file.path()), UPNP_E_FILE_READ_ERROR);
        plan.isChunkActive = 1;
        plan.readSendSize = UPNP_FILE_LENGTH_UNKNOWN;
        EXPECT_EQ(http_SendMessage(&info, &timeout, "If", &plan, file.path()), 0);
        const std::string out = pair.readAll();
        // Bytes of the failed plain send may come first in the same stream, so only the closing
        // zero chunk is checked.
        EXPECT_EQ(out.substr(out.size() - 5), "0\r\n\r\n");
        // The sending side is already shut down here, yet the result is the file error, so the
        // missing file is noticed before anything is written.
        EXPECT_EQ(http_SendMessage(&info, &timeout, "If", &plan, "/nonexistent/file"), UPNP_E_FILE_READ_ERROR);
    }
}

TEST_F(HttpMessage, SocketLayerRules)
{
    Pair pair;
    SocketInfo info;
    sock_init(&info, pair.fds[0]);
    char buf[4];
    // Nothing has been sent to this end, so a negative timeout must report a timeout instead of
    // waiting without limit.
    int negative = -1;
    EXPECT_EQ(sock_read(&info, buf, sizeof(buf), &negative), UPNP_E_TIMEDOUT);
    GLOBAL_WIFI_IS_DISABLED = 1;
    int timeout = 1;
    EXPECT_EQ(sock_write(&info, "abc", 3, &timeout), UPNP_E_SOCKET_ERROR);
    EXPECT_EQ(sock_read(&info, buf, sizeof(buf), &timeout), UPNP_E_SOCKET_ERROR);
    // The flag is global and makes both reads and writes fail, so it has to be reset for the write
    // below and for later tests.
    GLOBAL_WIFI_IS_DISABLED = 0;
    // A peer that went away makes the write fail instead of raising SIGPIPE.
    close(pair.fds[1]);
    pair.fds[1] = -1;
    EXPECT_LT(sock_write(&info, "abc", 3, &timeout), 0);
    // Pair's destructor closes both entries, so the closed end is replaced with a valid
    // descriptor.
    pair.fds[1] = dup(pair.fds[0]);
}

TEST_F(HttpMessage, AnAnswerInPiecesArrivesWholeAndEndedThroughAFullBuffer)
{
    // More pieces than one write takes, an empty one, one past the write's byte limit, and a
    // peer that reads slowly through a small buffer: every write but the last is partial.
    Pair pair;
    // A small send buffer makes the writer run into a full socket again and again, so it must
    // resume in the middle of a piece.
    const int small = 4096;
    setsockopt(pair.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    std::vector<std::string> texts;
    // Lengths run from 1 to 971 in steps of 97, each with its own letter, so a lost or misplaced
    // piece changes the result.
    for (int i = 0; i < 11; ++i)
        texts.push_back(std::string(static_cast<size_t>(i * 97 + 1), static_cast<char>('a' + i)));
    texts.push_back("");
    texts.push_back(std::string(SOCK_MAX_PIECE + 12345, 'z'));
    texts.push_back("end");
    std::vector<SockPiece> pieces;
    std::string expected;
    for (const std::string &t : texts) {
        // A piece only points into its string, so texts must stay unchanged until the write is
        // done; that is why it is filled completely first.
        pieces.push_back({t.data(), t.size()});
        expected += t;
    }
    std::string received;
    std::thread reader([&] {
        char buf[1500];
        ssize_t n;
        while ((n = read(pair.fds[1], buf, sizeof(buf))) > 0)
            received.append(buf, static_cast<size_t>(n));
    });
    SocketInfo info;
    sock_init(&info, pair.fds[0]);
    int timeout = 5;
    // The result is the total over all pieces, not that of the last partial write.
    EXPECT_EQ(sock_write_last_pieces(&info, pieces.data(), pieces.size(), &timeout),
              static_cast<int>(expected.size()));
    EXPECT_TRUE(info.writesEnded); // the reader sees the end once the bytes are read
    if (!info.writesEnded)
        shutdown(pair.fds[0], SHUT_WR); // else the reader would wait for ever
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    // Compared as a bool so that a mismatch does not print both long strings.
    EXPECT_TRUE(received == expected) << "the pieces arrived out of order or changed";
}

// Leading blanks and a sign are accepted and reading stops at the first other character, which
// lets header text with its line end be passed as it is. An empty string gives 0.
TEST(HttpAtoi64, ReadsLeadingNumber)
{
    EXPECT_EQ(_atoi64("  -42xyz"), -42);
    EXPECT_EQ(_atoi64("100\r\n"), 100);
    EXPECT_EQ(_atoi64(""), 0);
    EXPECT_EQ(_atoi64("9223372036854775807"), INT64_MAX);
}

} // namespace
