/*
 * Feeds texts to the HTTP message parser with parser_append, whole or cut into pieces, and
 * compares what it stored. The main rule checked is that the places where the input is cut do not
 * change the result. The helpers initialise a parser, feed it until a status is final, copy its
 * fields into plain strings and then destroy the message; that order matters because the copying
 * reads the message's own buffers. Another group runs the same texts with the quick line readings
 * on and off, and the last tests call the lookup, matching, number and name functions directly.
 */
#include "upnp/http/HttpParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Snapshot of a parser that owns its strings, so it can still be compared after httpmsg_destroy
// has run on the message.
struct Parsed {
    parse_status_t status;
    int method;
    int error;
    int major, minor, statusCode;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // Compares every field, including the error code, the versions and the order of the headers. A
    // split parse must therefore agree with the whole one even in fields the tables do not check,
    // such as the error code of a successful request.
    bool operator==(const Parsed &) const = default;
};

// Has to be called before httpmsg_destroy, as it reads the URL, entity and header texts through
// pointers held by the message.
Parsed collect(HttpParser &p, parse_status_t status)
{
    Parsed r{status, p.msg.method, p.http_error_code, p.msg.major_version, p.msg.minor_version, p.msg.status_code,
             {}, {}, {}};
    // Without a URL buffer the path stays empty, so the uri fields are not read for a message that
    // has no URL stored.
    if (p.msg.urlbuf)
        r.path.assign(p.msg.uri.pathquery.buff, p.msg.uri.pathquery.size);
    // The body is copied only for a finished message. A parse that ends in PARSE_INCOMPLETE_ENTITY
    // shows an empty body here, even if part of it has arrived.
    if (status == PARSE_SUCCESS && p.msg.entity.buf)
        r.body.assign(p.msg.entity.buf, p.msg.entity.length);
    // Walks the list from its head, so the vector keeps the order of the parser's list and two
    // parses that store the same headers in a different order compare unequal.
    for (ListNode *n = ListHead(&p.msg.headers); n; n = ListNext(&p.msg.headers, n)) {
        auto *h = static_cast<HttpHeader *>(n->item);
        r.headers.emplace_back(std::string(h->name.buf, h->name.length),
                               std::string(h->value.buf, h->value.length));
    }
    return r;
}

// The method matters only for a response: the parser must know what was asked, because an answer
// to HEAD ends after its headers. For a request the argument is ignored.
void start(HttpParser &p, bool request, http_method_t requestMethod)
{
    if (request)
        parser_request_init(&p);
    else
        parser_response_init(&p, requestMethod);
}

// Feeds the text in pieces cut at the given positions.
Parsed parseSplit(const std::string &text, std::vector<size_t> cuts, bool request = true,
                  http_method_t requestMethod = HTTPMETHOD_GET)
{
    // The cuts are absolute offsets and must ascend and stay within the text, since cut - from is
    // unsigned and would wrap. With "abcde" and a cut at 2 the pieces are "ab" and "cde".
    HttpParser p;
    start(p, request, requestMethod);
    // The end of the text is the last cut, so an empty list feeds everything in one call and the
    // loop runs at least once.
    cuts.push_back(text.size());
    size_t from = 0;
    parse_status_t status = PARSE_INCOMPLETE;
    for (size_t cut : cuts) {
        status = parser_append(&p, text.data() + from, cut - from);
        from = cut;
        // Both incomplete statuses ask for more input; anything else is final. Later pieces are
        // then left unread, so bytes after a complete message may or may not have been given to
        // the parser, depending on the cut.
        if (status != PARSE_INCOMPLETE && status != PARSE_INCOMPLETE_ENTITY)
            break;
    }
    Parsed r = collect(p, status);
    httpmsg_destroy(&p.msg);
    return r;
}

Parsed parse(const std::string &text)
{
    return parseSplit(text, {});
}

std::string header(const Parsed &p, const std::string &name)
{
    for (auto &[n, v] : p.headers) {
        if (n == name)
            return v;
    }
    return "<none>";
}

// One row of the request table. Method and body are compared only when the expected status is
// PARSE_SUCCESS, and error only when it is not, so the 400 in successful rows and the 0 method in
// failing ones are not checked.
struct RequestCase {
    const char *name;
    std::string text;
    parse_status_t status;
    int method;
    int error; // the code to answer with when parsing failed
    std::string body;
};

// Rows with a NUL byte pass an explicit length, 47 or 27, because a string built from the bare
// literal would stop at that byte; editing such a text means counting again. A plain POST succeeds
// with an empty body although "abcde" follows its headers, while the one with SOAPACTION collects
// exactly its 5 bytes and leaves "SURPLUS" out. In the chunked row the sizes 3 and 5 join to
// "abcdefgh", with the extension after the semicolon ignored.
const RequestCase kRequests[] = {
    {"SimpleGet", "GET /x\r\n", PARSE_SUCCESS, HTTPMETHOD_SIMPLEGET, 400, ""},
    {"HeadWithoutVersion", "HEAD /x\r\n", PARSE_FAILURE, 0, 400, ""},
    {"UnknownWithoutVersion", "BREW /x\r\n", PARSE_FAILURE, 0, 501, ""},
    {"UnknownMethod", "BREW /x HTTP/1.1\r\nHOST: a\r\n\r\n", PARSE_FAILURE, 0, 501, ""},
    {"Get", "\r\n  GET /a/b?c=d HTTP/1.1\r\nHOST: h:1\r\n\r\n", PARSE_SUCCESS, HTTPMETHOD_GET, 400, ""},
    {"RawHighByteInUri", "GET /a\xe9z HTTP/1.1\r\nHOST: h\r\n\r\n", PARSE_FAILURE, 0, 400, ""},
    {"PostWithoutSoapCompleteAfterHeaders", "POST /up HTTP/1.1\r\nCONTENT-LENGTH: 5\r\n\r\nabcde",
     PARSE_SUCCESS, HTTPMETHOD_POST, 400, ""},
    {"PostWithSoapReadsBody",
     "POST /ctl HTTP/1.1\r\nSOAPACTION: \"urn:x#Browse\"\r\nCONTENT-LENGTH: 5\r\n\r\nabcdeSURPLUS", PARSE_SUCCESS,
     SOAPMETHOD_POST, 400, "abcde"},
    {"NotifyWithoutLength", "NOTIFY * HTTP/1.1\r\nNT: x\r\n\r\n", PARSE_FAILURE, 0, 411, ""},
    {"EmptyContentLength", "M-POST /c HTTP/1.1\r\nCONTENT-LENGTH:\r\n\r\n", PARSE_FAILURE, 0, 400, ""},
    {"Chunked",
     "M-POST /c HTTP/1.1\r\nTRANSFER-ENCODING: Chunked\r\n\r\n3\r\nabc\r\n5;ext=1\r\ndefgh\r\n0\r\nX-Trailer: t\r\n\r\n",
     PARSE_SUCCESS, HTTPMETHOD_MPOST, 400, "abcdefgh"},
    {"BadChunkSize", "M-POST /c HTTP/1.1\r\nTRANSFER-ENCODING: chunked\r\n\r\nzz\r\n", PARSE_FAILURE, 0, 400, ""},
    {"HeaderLineWithoutColon", "GET / HTTP/1.1\r\nbroken line\r\n\r\n", PARSE_FAILURE, 0, 400, ""},
    // A control byte in the target would cut the path the handlers see.
    {"RawNulInUri", std::string("GET /description.xml\0junk HTTP/1.1\r\nHOST: h\r\n\r\n", 47), PARSE_FAILURE, 0,
     400, ""},
    {"RawNulInSimpleGet", std::string("GET /description.xml\0junk\r\n", 27), PARSE_FAILURE, 0, 400, ""},
    {"ControlByteInUri", "GET /a\x01b HTTP/1.1\r\nHOST: h\r\n\r\n", PARSE_FAILURE, 0, 400, ""},
    // Only HTTP/1.x is spoken.
    {"MajorVersion9", "GET / HTTP/9.9\r\nHOST: h\r\n\r\n", PARSE_FAILURE, 0, 505, ""},
    {"MajorVersion2", "GET / HTTP/2.0\r\nHOST: h\r\n\r\n", PARSE_FAILURE, 0, 505, ""},
    {"MajorVersion0", "GET / HTTP/0.9\r\nHOST: h\r\n\r\n", PARSE_FAILURE, 0, 505, ""},
    {"MinorVersion9", "GET / HTTP/1.9\r\nHOST: h\r\n\r\n", PARSE_SUCCESS, HTTPMETHOD_GET, 400, ""},
};

class HttpParserRequests : public testing::TestWithParam<RequestCase> {};

// The table is checked against the whole text first; that result then serves as the reference for
// every two-piece parse, so failing rows must also fail in the same way wherever they are cut.
TEST_P(HttpParserRequests, ParsesAsExpectedAndTheSameAtEverySplit)
{
    const RequestCase &c = GetParam();
    const Parsed whole = parse(c.text);
    EXPECT_EQ(whole.status, c.status);
    if (c.status == PARSE_SUCCESS) {
        EXPECT_EQ(whole.method, c.method);
        EXPECT_EQ(whole.body, c.body);
    } else {
        EXPECT_EQ(whole.error, c.error);
    }
    // Runs from 1 to size - 1, so neither piece is empty. For the 8 bytes of "GET /x\r\n" the last
    // cut is 7, which parts the CR from its LF.
    for (size_t cut = 1; cut < c.text.size(); ++cut)
        EXPECT_EQ(parseSplit(c.text, {cut}), whole) << "split at " << cut;
}

// The row's name becomes part of the test's name, so each must be unique and made of letters and
// digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Table, HttpParserRequests, testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

// Goes further than a single split: the parser has to resume after every byte, through a folded
// header, chunk sizes, chunk data and the trailer.
TEST(HttpParser, ByteByByteEqualsOneRead)
{
    const std::string text =
        "M-POST /c HTTP/1.1\r\nHOST: a\r\nX-Long: one\r\n two\r\nTRANSFER-ENCODING: chunked\r\n\r\n"
        "3\r\nabc\r\n5\r\ndefgh\r\n0\r\nX-Trailer: t\r\n\r\n";
    std::vector<size_t> cuts;
    for (size_t i = 1; i < text.size(); ++i)
        cuts.push_back(i);
    const Parsed whole = parse(text);
    ASSERT_EQ(whole.status, PARSE_SUCCESS);
    EXPECT_EQ(parseSplit(text, cuts), whole);
    // A folded value is stored as it was sent, with its line break and leading blank, so users see
    // "\r\n " inside the value. The trailer after the last chunk lands in the same list as the
    // leading headers.
    EXPECT_EQ(header(whole, "X-Long"), "one\r\n two");
    EXPECT_EQ(header(whole, "X-Trailer"), "t");
}

// Header values of every form a line can take, whole and at every split.
TEST(HttpParser, HeaderValuesOfEveryForm)
{
    struct Case {
        std::string line; // after the request line
        parse_status_t status;
        std::string value; // of header "V"
    };
    // Blanks around a value are dropped, but those inside it stay. A control byte is refused
    // within quotes and accepted outside them. An open quote runs on over line ends, so the
    // unclosed row swallows the blank line and keeps waiting. An empty value is stored as a single
    // NUL of length 1, not as an empty string.
    const Case cases[] = {
        {"V: plain text\r\n", PARSE_SUCCESS, "plain text"},
        {"V:\t tabs and trailing \t \r\n", PARSE_SUCCESS, "tabs and trailing"},
        {"V: \"quoted \\\" escape\" after\r\n", PARSE_SUCCESS, "\"quoted \\\" escape\" after"},
        {"V: \"spans\r\n a line\"\r\n", PARSE_SUCCESS, "\"spans\r\n a line\""},
        {"V: \"ctrl \x01 inside\"\r\n", PARSE_FAILURE, ""},
        {"V: ctrl \x01 outside\r\n", PARSE_SUCCESS, "ctrl \x01 outside"},
        {"V: lone \r cr\r\n", PARSE_SUCCESS, "lone \r cr"},
        {"V: high \xe9\xff bytes\r\n", PARSE_SUCCESS, "high \xe9\xff bytes"},
        {"V: one\r\n\ttwo\r\n three\r\n", PARSE_SUCCESS, "one\r\n\ttwo\r\n three"},
        {"V: a\nB: b\n", PARSE_SUCCESS, "a"},
        {"V: seps ()<>@,;:\\/[]?={} end\r\n", PARSE_SUCCESS, "seps ()<>@,;:\\/[]?={} end"},
        {"V: \"unclosed\r\n\r\n", PARSE_INCOMPLETE, ""},
        {"V:\r\n", PARSE_SUCCESS, std::string(1, '\0')},
        {"V\r\n", PARSE_FAILURE, ""},
    };
    for (const Case &c : cases) {
        // Each row brings its own line end, and the extra CRLF here is the blank line that closes
        // the headers.
        const std::string text = "GET / HTTP/1.1\r\n" + c.line + "\r\n";
        const Parsed whole = parse(text);
        EXPECT_EQ(whole.status, c.status) << c.line;
        if (c.status == PARSE_SUCCESS) {
            EXPECT_EQ(header(whole, "V"), c.value) << c.line;
        }
        for (size_t cut = 1; cut < text.size(); ++cut)
            EXPECT_EQ(parseSplit(text, {cut}), whole) << c.line << " split at " << cut;
    }
}

// What the parser shows after each piece it was given: where it waits, how far it read, what it
// has stored, and in the end every field that its users read.
struct Trace {
    // One entry per parser_append call, so comparing two traces also shows a parser that reaches
    // the same end but waits or stores a header at a different byte.
    std::vector<std::string> steps;
    Parsed final;
    std::vector<int> ids;
    std::string url;
};

Trace trace(const std::string &text, bool quick, bool byteByByte, bool request, http_method_t requestMethod)
{
    // The switch takes no parser and so is not tied to the one below. It is set before the first
    // byte is read and put back to true at the end, since the other tests do not set it
    // themselves.
    parser_set_quick_lines(quick);
    HttpParser p;
    start(p, request, requestMethod);
    Trace t;
    parse_status_t status = PARSE_INCOMPLETE;
    const size_t step = byteByByte ? 1 : text.size();
    for (size_t from = 0; from < text.size(); from += step) {
        status = parser_append(&p, text.data() + from, std::min(step, text.size() - from));
        // Position and scanner cursor are recorded with the status, because two readings may both
        // answer "incomplete" while having got to different places.
        t.steps.push_back(std::to_string(status) + " at " + std::to_string(p.position) + "/" +
                          std::to_string(p.scanner.cursor) + " with " + std::to_string(ListSize(&p.msg.headers)) +
                          " headers, error " + std::to_string(p.http_error_code) + ", version " +
                          std::to_string(p.msg.major_version) + "." + std::to_string(p.msg.minor_version));
        if (status != PARSE_INCOMPLETE && status != PARSE_INCOMPLETE_ENTITY)
            break;
    }
    t.final = collect(p, status);
    // These checks use EXPECT rather than ASSERT: a fatal one would have to return from the
    // function, which gtest allows only in void functions, and the cleanup and switch reset below
    // would be skipped.
    for (ListNode *n = ListHead(&p.msg.headers); n; n = ListNext(&p.msg.headers, n)) {
        auto *h = static_cast<HttpHeader *>(n->item);
        t.ids.push_back(h->name_id);
        // Users read both texts as C strings too.
        EXPECT_EQ(h->name_buf.buf[h->name_buf.length], '\0');
        EXPECT_EQ(h->value.buf[h->value.length], '\0');
        EXPECT_EQ(std::string(h->name_buf.buf, h->name_buf.length), std::string(h->name.buf, h->name.length));
    }
    // Scheme and host may have a null pointer, as when the target is only a path, and a
    // std::string must not be built from null; the empty literal stands in with the size the
    // parser gave.
    if (p.msg.urlbuf)
        t.url = std::string(p.msg.urlbuf) + " | " + std::string(p.msg.uri.scheme.buff ? p.msg.uri.scheme.buff : "", p.msg.uri.scheme.size) +
                " | " + std::string(p.msg.uri.hostport.text.buff ? p.msg.uri.hostport.text.buff : "", p.msg.uri.hostport.text.size) +
                " | " + std::to_string(p.msg.uri.type) + std::to_string(p.msg.uri.path_type);
    httpmsg_destroy(&p.msg);
    parser_set_quick_lines(true);
    return t;
}

// The quick readings of the usual request and header lines against the generic matcher, on heads
// that each come close to where a quick reading must hand over: same results, and the same waits
// and progress after every byte.
TEST(HttpParser, QuickLinesReadLikeTheGenericMatcher)
{
    const std::string soap = "POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: 10.0.0.1:9000\r\n"
                             "CONTENT-TYPE: text/xml; charset=\"utf-8\"\r\n"
                             "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
                             "CONNECTION: close\r\nCONTENT-LENGTH: 4\r\n\r\nbody";
    const std::string get = "GET /x HTTP/1.1\r\n";
    // Built with a length because appending the literal "\0" to a string would add nothing.
    const std::string nul("\0", 1);
    struct Case {
        std::string text;
        bool request = true;
    };
    // Header rows mostly start from the plain GET line so that only the header differs. Where a
    // hex escape is followed by a letter that is also a hex digit, as in "\xe9" "b", the literal
    // is split, or the escape would take in the letter.
    const Case cases[] = {
        {soap},
        {get + "HOST: h\r\n\r\n"},
        // request lines
        {"GET /x http/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/1.10\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/1.1 \r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/ 1 . 1\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/1.x\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/x.1\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/1.1\nHOST: h\n\n"},
        {"GET /x HTTP/1.1\r\r\nHOST: h\r\n\r\n"},
        {"GET  /x HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /x  HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET\t/x\tHTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /a\"b c\" HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /a\"b HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP-1.1\r\nHOST: h\r\n\r\n"},
        {"GET /x HTTP/11.1\r\nHOST: h\r\n\r\n"},
        {"GET /a\xe9 HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /a\x7f HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET /x\r\n"},
        {"GET /x \r\n"},
        {"\r\n\r\n GET /x HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"get /x HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"BREW /x HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET http://h:80/a/../b?q#f HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET http://h:99999/ HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET //[::1 HTTP/1.1\r\nHOST: h\r\n\r\n"},
        {"GET * HTTP/2.0\r\nHOST: h\r\n\r\n"},
        {"GET * HTTP/0.9\r\nHOST: h\r\n\r\n"},
        {"M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ssdp:all\r\n\r\n"},
        {"SUBSCRIBE /e HTTP/1.1\r\nCALLBACK: <http://a/>\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n\r\n"},
        // header lines
        {get + "HOST : h\r\n\r\n"},
        {get + "HOST:h\r\n\r\n"},
        {get + "HOST:\t \th \t\r\n\r\n"},
        {get + "HOST:\r\n\r\n"},
        {get + "HOST:   \r\n\r\n"},
        {get + "HOST:\r\n h\r\n\r\n"},
        {get + "HOST: \xe9h\r\n\r\n"},
        {get + "HOST: h\xe9\xff h\r\n\r\n"},
        {get + "HOST: \"q \\\" \\\x01 e\" t\r\n\r\n"},
        {get + "HOST: \"spans\r\n a\nline\"\r\n\r\n"},
        {get + "HOST: \"ctrl \x02\"\r\n\r\n"},
        {get + "HOST: \"a\\\"\r\nUSN: b\r\n\r\n"},
        {get + "HOST: \"a\\" + nul + "\" b\r\n\r\n"},
        {get + "HOST: \"open\r\n\r\n"},
        {get + "HOST: a \r b\r\n\r\n"},
        {get + "HOST: a\r\r\n\r\n"},
        {get + "HOST: a\nUSN: b\n\n"},
        {get + "HOST: a\r\n b\r\n\tc\r\nUSN: d\r\n\r\n"},
        {get + "HOST: a\r\n\xe9" "b\r\n\r\n"},
        {get + "HOST: a\r\n\"q\"\r\n\r\n"},
        {get + "HOST: a\r\n\"\x01\"\r\n\r\n"},
        {get + "HOST: a\r\n:b\r\n\r\n"},
        {get + "HOST: a\r\n" + nul + "b\r\n\r\n"},
        {get + "HOST: a\r\n\x01b\r\n\r\n"},
        {get + "HOST: a\r\n\r\r\n"},
        {get + "HOST: a" + nul + "b\r\n\r\n"},
        {get + "HOST: a\x01\x7f b\r\n\r\n"},
        {get + "HOST: seps ()<>@,;:\\/[]?={} end\r\n\r\n"},
        {get + "Host: a\r\nhost: b\r\nHOST:\r\nX-Y: 1\r\nx-y: 2\r\n\r\n"},
        {get + "contentFeatures.DLNA.ORG: DLNA.ORG_PN=MP3\r\ngetcontentFeatures.dlna.org: 1\r\n\r\n"},
        {get + "CONTENT-LENGTH: 1\r\nCONTENT-LENGTH: 1\r\n\r\n"},
        {get + "X(Y): a\r\n\r\n"},
        {get + "X\xe9: a\r\n\r\n"},
        {get + ": a\r\n\r\n"},
        {get + " HOST: a\r\n\r\n"},
        {get + "HOST a\r\n\r\n"},
        {get + "HOST: a\r\n\r\nsurplus"},
        {"M-POST /c HTTP/1.1\r\nTRANSFER-ENCODING: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: t\r\n u\r\nY: \"v\"\r\n\r\n"},
        {"M-POST /c HTTP/1.1\r\nTRANSFER-ENCODING: chunked\r\n\r\n1\r\na\r\n0\r\nA: 1\r\nBB: 2\r\nC: 3\r\n\r\n"},
        // answers read the same header lines
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 2\r\nEXT:\r\nSERVER: a b\r\n\r\nok", false},
        {"HTTP/1.1 200 OK\r\nX: \"a\r\n\"\r\n b\r\nCONTENT-LENGTH: 0\r\n\r\n", false},
    };
    // Each text is traced four times: generic and quick, each fed whole and byte by byte. The
    // generic trace is the reference, so no expected results are written in the table; a new row
    // needs only its text and, for an answer, false.
    for (const Case &c : cases) {
        for (bool byteByByte : {false, true}) {
            const Trace generic = trace(c.text, false, byteByByte, c.request, HTTPMETHOD_GET);
            const Trace quick = trace(c.text, true, byteByByte, c.request, HTTPMETHOD_GET);
            // PrintToString escapes control bytes and NULs, which would otherwise garble the
            // failure message.
            const std::string what = testing::PrintToString(c.text) + (byteByByte ? " byte by byte" : " whole");
            EXPECT_EQ(quick.steps, generic.steps) << what;
            // Headers are part of the final comparison below as well; checking them first prints
            // the differing names and values, where the EXPECT_TRUE at the end only tells that
            // something differs.
            EXPECT_EQ(quick.final.headers, generic.final.headers) << what;
            EXPECT_EQ(quick.ids, generic.ids) << what;
            EXPECT_EQ(quick.url, generic.url) << what;
            EXPECT_TRUE(quick.final == generic.final) << what;
        }
    }
}

// Seven header lines become five entries: the three spellings of HOST share one, which keeps the
// first spelling and joins the values with ", ". The last, empty one still adds its separator,
// giving "a, b, ".
TEST(HttpParser, HeadersAreFoundByIdOrNameAndRepeatsJoin)
{
    HttpParser p;
    parser_request_init(&p);
    const std::string text = "GET / HTTP/1.1\r\nX-One: 1\r\nHOST: a\r\nx-two: 2\r\nhost: b\r\nHost:\r\n"
                             "MX: 3\r\nGet-X-SOAPACTION: \"s\"\r\n\r\n";
    ASSERT_EQ(parser_append(&p, text.data(), text.size()), PARSE_SUCCESS);
    struct Case {
        int id;
        const char *name; // of the header found, null for none
        std::string value;
    };
    // HDR_UNKNOWN finds the first header without a known id, here X-One and not x-two. Known ids
    // that were not sent, and the numbers 63 and 1000, must all give null.
    const Case cases[] = {
        {HDR_HOST, "HOST", "a, b, "},
        {HDR_MX, "MX", "3"},
        {HDR_UNKNOWN, "X-One", "1"},
        {HDR_MAN, nullptr, ""},
        {HDR_CONTENT_LENGTH, nullptr, ""},
        {63, nullptr, ""},
        {1000, nullptr, ""},
    };
    for (const Case &c : cases) {
        memptr value{nullptr, 0};
        HttpHeader *h = httpmsg_find_hdr(&p.msg, c.id, &value);
        if (!c.name) {
            EXPECT_EQ(h, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(std::string(h->name.buf, h->name.length), c.name);
        EXPECT_EQ(std::string(value.buf, value.length), c.value);
        // Joining must keep the terminator after the new end, since values are also read as C
        // strings.
        EXPECT_EQ(value.buf[value.length], '\0');
    }
    // Looking up by id cannot reach x-two, as X-One comes first under HDR_UNKNOWN. The search by
    // name ignores case in both directions: "X-TWO" finds "x-two" and "get-x-soapaction" finds
    // "Get-X-SOAPACTION".
    HttpHeader *two = httpmsg_find_hdr_str(&p.msg, "X-TWO");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two->value.buf, two->value.length), "2");
    ASSERT_NE(httpmsg_find_hdr_str(&p.msg, "get-x-soapaction"), nullptr);
    EXPECT_EQ(httpmsg_find_hdr_str(&p.msg, "X-THREE"), nullptr);
    EXPECT_EQ(ListSize(&p.msg.headers), 5);
    httpmsg_destroy(&p.msg);

    // A message never initialised has no headers to find.
    ::HttpMessage zeroed = {};
    EXPECT_EQ(httpmsg_find_hdr(&zeroed, HDR_HOST, nullptr), nullptr);
    EXPECT_EQ(httpmsg_find_hdr(&zeroed, HDR_UNKNOWN, nullptr), nullptr);
}

// The check is looser than its name: text/html counts too, and so does text/xmlfoo, as only the
// beginning has to match. Case and blanks around the slash do not matter. For application/x-dtcp1
// the CONTENTFORMAT parameter decides, while application/xml is answered with 0.
TEST(HttpParser, XmlContentTypes)
{
    const struct {
        const char *line; // none when empty
        int xml;
    } cases[] = {
        {"CONTENT-TYPE: text/xml; charset=\"utf-8\"", 1},
        {"Content-Type: TEXT/XML", 1},
        {"CONTENT-TYPE: Text\t/ Xml", 1},
        {"CONTENT-TYPE: text/xmlfoo", 1},
        {"CONTENT-TYPE: text/html", 1},
        {"CONTENT-TYPE: application/x-dtcp1; CONTENTFORMAT=text/XML", 1},
        {"CONTENT-TYPE: application/x-dtcp1; CONTENTFORMAT=audio/mpeg", 0},
        {"CONTENT-TYPE: text/xm", 0},
        {"CONTENT-TYPE: textxml", 0},
        {"CONTENT-TYPE: text/plain", 0},
        {"CONTENT-TYPE: application/xml", 0},
        {"CONTENT-TYPE:", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        HttpParser p;
        parser_request_init(&p);
        // An empty row adds just the blank line after the request line, which makes a request with
        // no headers at all. The others need one CRLF to end their line and a second to end the
        // headers.
        const std::string text = std::string("GET / HTTP/1.1\r\n") + c.line + (*c.line ? "\r\n\r\n" : "\r\n");
        ASSERT_EQ(parser_append(&p, text.data(), text.size()), PARSE_SUCCESS) << c.line;
        EXPECT_EQ(has_xml_content_type(&p.msg), c.xml) << c.line;
        httpmsg_destroy(&p.msg);
    }
}

TEST(HttpParser, RequestLineAndHeaderDetails)
{
    const Parsed p = parse("GET /a/b?c=d HTTP/1.0\r\nHOST: h\r\nEmpty:\r\n\r\n");
    ASSERT_EQ(p.status, PARSE_SUCCESS);
    EXPECT_EQ(p.path, "/a/b?c=d");
    EXPECT_EQ(p.major, 1);
    EXPECT_EQ(p.minor, 0);
    EXPECT_EQ(header(p, "HOST"), "h");
    // The expected string has length 1, so a stored value of length 0 would fail here.
    EXPECT_EQ(header(p, "Empty"), std::string(1, '\0'));
}

// Even two equal lengths are refused, as is a list in one header, for requests and answers alike.
TEST(HttpParser, RepeatedOrListedContentLengthIsRefused)
{
    for (const char *lengths : {"CONTENT-LENGTH: 10\r\nCONTENT-LENGTH: 10\r\n", "CONTENT-LENGTH: 2\r\nCONTENT-LENGTH: 10\r\n",
                                "CONTENT-LENGTH: 2, 10\r\n"}) {
        // Exactly 10 bytes, the length named in each variant, so a refusal comes from the header
        // lines and not from a body that is too short.
        const std::string body = "0123456789";
        const Parsed request = parse(std::string("M-POST /c HTTP/1.1\r\n") + lengths + "\r\n" + body);
        EXPECT_EQ(request.status, PARSE_FAILURE) << lengths;
        EXPECT_EQ(request.error, 400) << lengths;
        // An upload reads its body itself: its length is checked at the headers all the same.
        EXPECT_EQ(parse(std::string("POST /up HTTP/1.1\r\n") + lengths + "\r\n" + body).status, PARSE_FAILURE);
        EXPECT_EQ(parseSplit(std::string("HTTP/1.1 200 OK\r\n") + lengths + "\r\n" + body, {}, false).status,
                  PARSE_FAILURE)
            << lengths;
    }
    // The counterpart: the same body with a single length is accepted, which shows that the
    // repetition or the list caused the failures above.
    const Parsed one = parse("M-POST /c HTTP/1.1\r\nCONTENT-LENGTH: 10\r\n\r\n0123456789");
    EXPECT_EQ(one.status, PARSE_SUCCESS);
    EXPECT_EQ(one.body, "0123456789");
}

TEST(HttpParser, DlnaHeaderNamesAreKnownInAnyCase)
{
    for (const char *name : {"contentFeatures.dlna.org", "CONTENTFEATURES.DLNA.ORG", "ContentFeatures.DLNA.org"})
        EXPECT_EQ(httpheader_str2int(name, strlen(name)), HDR_DLNA_CONTENTFEATURES) << name;
    // The whole name must match: 27 is the full length including the leading "get", and a known
    // name at the end of a longer one is not enough.
    EXPECT_EQ(httpheader_str2int("getcontentFeatures.dlna.org", 27), HDR_UNKNOWN);
    EXPECT_EQ(httpheader_str2int("USN", 3), HDR_USN);
    EXPECT_EQ(httpheader_str2int("ACCEPT", 6), HDR_ACCEPT);
    EXPECT_EQ(httpheader_str2int("TE", 2), HDR_TE);
}

TEST(HttpParser, Responses)
{
    // A HEAD answer has no body, whatever its length says.
    Parsed head = parseSplit("HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 99\r\n\r\n", {}, false, HTTPMETHOD_HEAD);
    EXPECT_EQ(head.status, PARSE_SUCCESS);
    EXPECT_EQ(head.statusCode, 200);

    // The request method is left at its default, GET, so the length is honoured and the 3 bytes
    // are read as the body.
    Parsed get = parseSplit("HTTP/1.1 404 Not Found\r\nCONTENT-LENGTH: 3\r\n\r\nabc", {}, false);
    EXPECT_EQ(get.status, PARSE_SUCCESS);
    EXPECT_EQ(get.statusCode, 404);
    EXPECT_EQ(get.body, "abc");

    // Without length or chunks the body runs until the peer closes.
    Parsed open = parseSplit("HTTP/1.0 200 OK\r\n\r\nsome", {}, false);
    // This status is as far as the parser can get by itself, because the end of the connection is
    // not part of the bytes it is given.
    EXPECT_EQ(open.status, PARSE_INCOMPLETE_ENTITY);

    // 154 starts over with a fresh status line.
    Parsed again = parseSplit("HTTP/1.1 154 X\r\nA: 1\r\n\r\nHTTP/1.1 200 OK\r\nCONTENT-LENGTH: 2\r\n\r\nok", {},
                              false);
    EXPECT_EQ(again.status, PARSE_SUCCESS);
    EXPECT_EQ(again.statusCode, 200);
    EXPECT_EQ(again.body, "ok");
    // The header of the 154 answer must be gone, otherwise it would be taken for one of the 200
    // answer that follows.
    EXPECT_EQ(header(again, "A"), "<none>");

    // A status line that ends right after the code, with no blank and reason text, is refused.
    EXPECT_EQ(parseSplit("HTTP/1.1 200\r\n\r\n", {}, false).status, PARSE_FAILURE);
}

// The arguments after the pattern are filled in the order of its conversions: %s stops at the
// blank and takes "Value-One", %q keeps the quotes and the backslash, %d reads 12 and %x reads ff
// as 255.
TEST(HttpParser, MatchingLanguage)
{
    char text[] = "  Value-One ; \"q\\\"s\" 12 ff";
    memptr a, q;
    int n = 0;
    size_t x = 0;
    EXPECT_EQ(matchstr(text, strlen(text), " %s ; %q %d %x%0", &a, &q, &n, &x), PARSE_OK);
    EXPECT_EQ(std::string(a.buf, a.length), "Value-One");
    EXPECT_EQ(std::string(q.buf, q.length), "\"q\\\"s\"");
    EXPECT_EQ(n, 12);
    EXPECT_EQ(x, 0xffu);
    char ct[] = "Text / XML; charset=utf-8";
    // %i holds beyond the literal next to it, since "xml" matches "XML" as well, and %w takes the
    // blanks around the slash. The match succeeds with "; charset=utf-8" left over, so a pattern
    // need not cover the whole text. Without %i it fails on the capital T.
    EXPECT_EQ(matchstr(ct, strlen(ct), "%itext%w/%wxml"), PARSE_OK);
    EXPECT_EQ(matchstr(ct, strlen(ct), "text%w/%wxml"), PARSE_NO_MATCH);
}

// The whole value must be a number in the given base: "12a" fails in base 10 but is 298 in base
// 16. Failure is reported as -1, also for 99999999999, which does not fit a 32-bit int.
TEST(HttpParser, RawValueHelpers)
{
    char v1[] = "123";
    memptr m{v1, 3};
    EXPECT_EQ(raw_to_int(&m, 10), 123);
    char v2[] = "12a";
    m = {v2, 3};
    EXPECT_EQ(raw_to_int(&m, 10), -1);
    EXPECT_EQ(raw_to_int(&m, 16), 0x12a);
    char v3[] = "99999999999";
    m = {v3, strlen(v3)};
    EXPECT_EQ(raw_to_int(&m, 10), -1);
    char v4[] = "gzip, CHUNKED";
    m = {v4, strlen(v4)};
    // The result is an offset, not a flag: "gzip, " takes six characters, so the match starts at
    // 6. Case is ignored.
    EXPECT_EQ(raw_find_str(&m, "chunked"), 6);
}

// Callers have to tell two cases apart: 306 is a known code with an empty text, while 418, 99 and
// 600 give null. The 203 text is compared letter for letter, so a changed spelling in the table
// fails here.
TEST(HttpParser, StatusTexts)
{
    EXPECT_STREQ(http_get_code_text(203), "Non-Authoratative Information");
    EXPECT_STREQ(http_get_code_text(306), "");
    EXPECT_STREQ(http_get_code_text(404), "Not Found");
    EXPECT_STREQ(http_get_code_text(505), "HTTP Version Not Supported");
    EXPECT_EQ(http_get_code_text(418), nullptr);
    EXPECT_EQ(http_get_code_text(99), nullptr);
    EXPECT_EQ(http_get_code_text(600), nullptr);
    EXPECT_STREQ(method_to_str(HTTPMETHOD_MSEARCH), "M-SEARCH");
    // SOAPMETHOD_POST is the parser's own distinction for a POST that carries SOAPACTION; as text
    // it has to be the plain method name again.
    EXPECT_STREQ(method_to_str(SOAPMETHOD_POST), "POST");
}

} // namespace
