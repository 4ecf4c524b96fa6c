// The event server's request parser fed as a connection would feed it: in one read, split at
// every byte, pipelined; and the status it gives to what it refuses.
#include "remote/discovery/UpnpHttpParser.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;

namespace {

// Owns copies of the parsed fields, since the record's pointers do not outlast ClearHTTPHeader.
struct Request {
    std::string uri, body, nt, nts, sid, seq, host;
    int version = 0;
    int connection = 0;
    int aux = 0;
    // Compares every field, which lets whole lists of requests be compared between differently
    // split inputs.
    bool operator==(const Request &) const = default;
};

// An error of 0 means that nothing was refused. Requests completed before a refusal stay in the
// list.
struct Outcome {
    std::vector<Request> requests;
    int32_t error = 0;
    int continues = 0;
};

// A header that was not sent is null in the record, so absent and empty look the same in a
// Request.
std::string text(const char *p)
{
    return p ? p : "";
}

// Keeps the unconsumed bytes between reads, as the connection handler does.
Outcome feed(const std::vector<std::string> &reads)
{
    Outcome out;
    // One record lives across the reads, because it carries the parse state of a request that is
    // only partly in.
    HTTPHeader_t rec{};
    std::string buf;
    for (const std::string &piece : reads) {
        buf += piece;
        // Goes round again only after a complete request with bytes left behind it, which is the
        // pipelined case. Every other result waits for the next read or ends the feed.
        for (;;) {
            // The parser works on a writable copy with a NUL behind the data; the length passed to
            // it does not count that NUL.
            std::vector<char> work(buf.begin(), buf.end());
            work.push_back('\0');
            int32_t consumed = 0;
            const int32_t r = ParseHTTPRequest(&rec, work.data(), &consumed, int32_t(buf.size()));
            // The parser may change bytes in place, so the buffer is taken back from the copy and
            // unconsumed bytes keep those changes.
            buf.assign(work.data(), buf.size());
            if (r == HTTP_PARSE_COMPLETE) {
                // The fields are copied before the record is cleared and before the work buffer
                // goes out of scope.
                out.requests.push_back(Request{text(rec.uri), text(rec.sBody), text(rec.nt), text(rec.nts),
                                               text(rec.sid), text(rec.seq), text(rec.host), rec.version,
                                               rec.connection, rec.auxCount});
                ClearHTTPHeader(&rec);
                // Drops this request only; what follows is the start of the next one.
                buf.erase(0, size_t(consumed));
                if (buf.empty())
                    break;
                continue;
            }
            // Here the parser used up part of the input, and the rest, such as half a line, has to
            // be offered again together with the next read. With HTTP_PARSE_STORED it has kept
            // everything itself, so the buffer is emptied.
            if (r == HTTP_PARSE_MORE) {
                buf.erase(0, size_t(consumed));
            } else if (r == HTTP_PARSE_STORED) {
                buf.clear();
            } else {
                out.error = r;
                // A refusal ends the connection's input: later reads are not parsed.
                ClearHTTPHeader(&rec);
                return out;
            }
            // Reached only when the request is still incomplete. It counts a read as calling for a
            // 100 Continue once the header is done and the body is not.
            if (rec.expectContinue && rec.state != HTTP_STATE_HEADER)
                ++out.continues;
            break;
        }
    }
    ClearHTTPHeader(&rec);
    return out;
}

// Mixes a folded CONTENT-TYPE line, a tab after a colon and two chunks. The sizes are hexadecimal:
// 5 bytes "<e:pr" and a = 10 bytes "opertyset>" join to "<e:propertyset>".
const std::string kChunked = "NOTIFY /gena/0/1 HTTP/1.1\r\n"
                             "HOST: 10.0.0.2:52396\r\n"
                             "CONTENT-TYPE: text/xml;\r\n  charset=\"utf-8\"\r\n"
                             "NT: upnp:event\r\n"
                             "NTS:\tupnp:propchange\r\n"
                             "SID: uuid:abc\r\n"
                             "SEQ: 3\r\n"
                             "Transfer-Encoding: chunked\r\n"
                             "\r\n"
                             "5\r\n<e:pr\r\n"
                             "a\r\nopertyset>\r\n"
                             "0\r\n\r\n";

TEST(HttpParser, AChunkedNotifyParsesTheSameInOneReadAndSplitAnywhere)
{
    const Outcome whole = feed({kChunked});
    ASSERT_EQ(whole.error, 0);
    ASSERT_EQ(whole.requests.size(), 1u);
    const Request &r = whole.requests[0];
    EXPECT_EQ(r.uri, "/gena/0/1");
    EXPECT_EQ(r.body, "<e:propertyset>");
    EXPECT_EQ(r.nt, "upnp:event");
    EXPECT_EQ(r.nts, "upnp:propchange");
    EXPECT_EQ(r.sid, "uuid:abc");
    EXPECT_EQ(r.seq, "3");
    // The version is major times ten plus minor, so HTTP/1.1 is 11 and HTTP/1.0 is 10.
    EXPECT_EQ(r.version, 11);
    // Both parts are nonempty at each split, and the splits also fall between CR and LF, inside a
    // header name and inside a chunk size.
    for (size_t i = 1; i < kChunked.size(); ++i) {
        const Outcome split = feed({kChunked.substr(0, i), kChunked.substr(i)});
        ASSERT_EQ(split.error, 0) << "split at " << i;
        ASSERT_EQ(split.requests, whole.requests) << "split at " << i;
    }
    std::vector<std::string> bytes;
    for (char c : kChunked)
        bytes.emplace_back(1, c);
    EXPECT_EQ(feed(bytes).requests, whole.requests);
}

TEST(HttpParser, PipelinedRequestsLeadingEmptyLinesAndAbsoluteUris)
{
    // The empty lines ahead of the request line must be skipped, and the absolute URI must be cut
    // down to its path.
    const std::string a = "\r\n\r\nNOTIFY http://10.0.0.2:52396/gena/1 HTTP/1.1\r\nSID: uuid:1\r\nSEQ: 0\r\n"
                          "Content-Length: 3\r\nConnection: keep-alive\r\n\r\nabc";
    // A URI with a host but no path has to come out as "/".
    const std::string b = "NOTIFY http://host HTTP/1.0\r\nSID: uuid:2\r\nCONTENT-LENGTH: 0\r\n"
                          "USER-AGENT: x\r\nX-Unknown: y\r\n12-soapaction: z\r\nBATCH-MODE: 1\r\n\r\n";
    // The second request parses only if the first one's consumed count ends exactly behind "abc".
    const Outcome o = feed({a + b});
    ASSERT_EQ(o.error, 0);
    ASSERT_EQ(o.requests.size(), 2u);
    EXPECT_EQ(o.requests[0].uri, "/gena/1");
    EXPECT_EQ(o.requests[0].body, "abc");
    EXPECT_EQ(o.requests[0].connection, HTTP_CONNECTION_KEEP_ALIVE);
    EXPECT_EQ(o.requests[1].uri, "/");
    EXPECT_EQ(o.requests[1].sid, "uuid:2");
    EXPECT_EQ(o.requests[1].version, 10);
    // Of the extra headers in the second request only one enters the auxiliary count; the unknown
    // one neither counts nor causes a refusal.
    EXPECT_EQ(o.requests[1].aux, 1);
}

TEST(HttpParser, ExpectContinueIsAnsweredOnceTheHeaderIsIn)
{
    const std::string head = "NOTIFY /gena/1 HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n";
    // The head leaves 4 body bytes open and "ab" leaves 2, so each of these reads counts; "cd"
    // completes the request and does not.
    const Outcome o = feed({head, "ab", "cd"});
    ASSERT_EQ(o.requests.size(), 1u);
    EXPECT_EQ(o.requests[0].body, "abcd");
    EXPECT_EQ(o.continues, 2); // after each read that left the body incomplete
    // Expect is refused from an HTTP/1.0 client even with the right value, and from HTTP/1.1 when
    // the value is not 100-continue.
    EXPECT_EQ(feed({"NOTIFY /g HTTP/1.0\r\nExpect: 100-continue\r\n\r\n"}).error, HTTP_EXPECTATION_FAILED);
    EXPECT_EQ(feed({"NOTIFY /g HTTP/1.1\r\nExpect: other\r\n\r\n"}).error, HTTP_EXPECTATION_FAILED);
}

TEST(HttpParser, RefusedRequestsGetTheirStatus)
{
    // Seven such headers are more than the record takes; the request is refused and the surplus is
    // not silently dropped.
    const std::string batch7 = [] {
        std::string s = "NOTIFY /g HTTP/1.1\r\n";
        for (int i = 0; i < 7; ++i)
            s += "BATCH-COMMAND: " + std::to_string(i) + "\r\n";
        return s + "\r\n";
    }();
    // The body really has the announced length, so its size alone is the cause of the refusal.
    const std::string big = "NOTIFY /g HTTP/1.1\r\nContent-Length: 20480\r\n\r\n" + std::string(20480, 'x');
    // Some neighbours get different codes: a length with letters or a minus sign is a bad request,
    // but one too big for a number is an entity too large. In the chunk of size 2 the 'X' stands
    // where the line end has to be. Chunk extensions are refused as well.
    const struct {
        std::string request;
        int32_t code;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", HTTP_NOT_IMPLEMENTED},
        {"SUBSCRIBE /g HTTP/1.1\r\n\r\n", HTTP_NOT_IMPLEMENTED},
        {"Host: x\r\nNOTIFY /g HTTP/1.1\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nContent-Length: 12ab\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", HTTP_ENTITY_TOO_LARGE},
        {"NOTIFY /g HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", HTTP_NOT_IMPLEMENTED},
        {"NOTIFY /g HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nabcde\r\n0\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", HTTP_BAD_REQUEST},
        {batch7, HTTP_INTERNAL_ERROR},
        {big, HTTP_ENTITY_TOO_LARGE},
        {"NOTIFY /g HTTP/0.9\r\n\r\n", HTTP_VERSION_NOT_SUPPORTED},
        {"NOTIFY /g\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTX/1.1\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nNOTIFY /h HTTP/1.1\r\n\r\n", HTTP_BAD_REQUEST},
        {"NOTIFY /g HTTP/1.1\r\nSID: " + std::string(1100, 'a') + "\r\n\r\n", HTTP_BAD_REQUEST},
    };
    // The failure message is cut to 60 characters because some of these requests are thousands of
    // bytes long.
    for (const auto &c : cases)
        EXPECT_EQ(feed({c.request}).error, c.code) << c.request.substr(0, 60);
}

TEST(HttpParser, StatusAnswersAreExact)
{
    int sv[2];
    // The answers are small enough to wait in the socket's buffer, so one thread can write them
    // all and read them afterwards.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(wsSendHTTPErrorResponse(sv[0], HTTP_NOT_IMPLEMENTED), 1);
    // A code without a text of its own is answered as 500.
    ASSERT_EQ(wsSendHTTPErrorResponse(sv[0], 99), 1);
    ASSERT_EQ(SendContinuation(sv[0]), 1);
    // Closing the writing end is what makes read return 0; otherwise the loop below would block.
    close(sv[0]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(sv[1], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    close(sv[1]);
    EXPECT_EQ(got, "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\nContent-Length: 0\r\nServer: VADIV/0.5\r\n\r\n"
                   "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Length: 0\r\nServer: "
                   "VADIV/0.5\r\n\r\n"
                   "HTTP/1.1 100 Continue\r\n\r\n");
}

} // namespace
