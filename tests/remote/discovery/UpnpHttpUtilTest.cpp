/*
 * Checks the small helpers that the UPnP code stands on: splitting URLs, reading hardware
 * addresses, escaping XML, scanning lines, judging whether an answer is complete, number and date
 * text, and whole files. Where a helper has many edge cases, a table of inputs is run through it.
 * Helpers that return text or bytes allocate them, and the caller has to free them. The last test
 * sends a real datagram and receives it on a socket of its own, so it runs in a network namespace.
 */
#include "remote/discovery/UpnpHttpUtil.h"

#include "support/Netns.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;

namespace {

// Frees a helper's result at the end of the scope; a null is fine there. It must not be copied,
// since both copies would free the same pointer.
struct Freed {
    char *p;
    ~Freed() { std::free(p); }
    // Null gets a text of its own, so a failed call shows up as a mismatch in a comparison and
    // does not crash it.
    std::string str() const { return p ? p : "<null>"; }
};

} // namespace

TEST(HttpUtil, ParseControlUrl)
{
    // A null addr or path means that the buffer is not checked. An empty path means that the call
    // must have cleared the buffer, which happens when the path itself is the part refused.
    struct Case {
        const char *url;
        int port;
        const char *addr;
        const char *path;
    };
    // Built by append: g++ 12 at -O2 and above misreads literal + std::string as an
    // out-of-bounds copy.
    const std::string longPath = std::string("http://192.168.1.20/").append(1024, 'p');
    // The long path is a slash and 1024 letters, 1025 characters and so one more than the longest
    // accepted one below. The long port is 257 digits.
    const std::string longPort = std::string("http://192.168.1.20:").append(257, '1');
    // Without a port the result is 80 and without a path it is "/". Leading zeros in the address
    // are dropped, so 001.020 is read as decimal 1 and 20. A CR or LF in the path fails the whole
    // URL.
    const Case cases[] = {
        {"http://192.168.1.20:8080", 8080, "192.168.1.20", "/"},
        {"http://192.168.1.20/desc.xml", 80, "192.168.1.20", "/desc.xml"},
        {"http://192.168.1.20:52235/dmr/SamsungMRDesc.xml", 52235, "192.168.1.20", "/dmr/SamsungMRDesc.xml"},
        {"192.168.001.020:9/x", 9, "192.168.1.20", "/x"},
        {"http://speaker.local/desc.xml", -1, nullptr, nullptr},
        {"http://192.168.1.256/desc.xml", -1, nullptr, nullptr},
        {"http://192.168.1/desc.xml", -1, nullptr, nullptr},
        {"http://1.2.3.4:99999/x", -1, nullptr, nullptr},
        {"a:/1.2", -1, nullptr, nullptr}, // six characters
        {longPath.c_str(), -1, nullptr, ""},
        {longPort.c_str(), -1, nullptr, nullptr},
        {"http://10.0.0.1/evt\r\nSID: x", -1, nullptr, ""},
        {"http://10.0.0.1:80/a\nb", -1, nullptr, ""},
    };
    for (const Case &c : cases) {
        // The filler text shows whether a buffer was written: an expected "" can come only from
        // the call.
        char addr[16] = "untouched";
        char path[UPNP_MAX_PATH + 1] = "untouched";
        EXPECT_EQ(ParseControlURL(c.url, addr, path), c.port) << c.url;
        if (c.addr) {
            EXPECT_STREQ(addr, c.addr) << c.url;
        }
        if (c.path) {
            EXPECT_STREQ(path, c.path) << c.url;
        }
    }
    char addr[16];
    EXPECT_EQ(ParseControlURL(nullptr, addr, nullptr), -1);
    EXPECT_EQ(ParseControlURL("http://10.0.0.1/a", addr, nullptr), 80) << "the path buffer is optional";
    // The longest path that fits.
    char path[UPNP_MAX_PATH + 1];
    // A slash and 1023 letters make 1024 characters.
    const std::string fits = std::string("http://10.0.0.1/").append(1023, 'p');
    EXPECT_EQ(ParseControlURL(fits.c_str(), addr, path), 80);
    EXPECT_EQ(std::strlen(path), 1024u);
}

TEST(HttpUtil, HardwareAddressText)
{
    struct Case {
        const char *text;
        std::vector<uint8_t> bytes; // empty: fails
    };
    const std::vector<uint8_t> six = {0x00, 0x1a, 0xBC, 0xde, 0xF0, 0x99};
    // Colons, dashes, blanks or nothing may separate the bytes, in either case of letters. Fewer
    // than six bytes are accepted, as "0a:0b" shows. No digits, an odd number of them, a letter
    // beyond f or a seventh byte fail.
    const Case cases[] = {
        {"00:1A:bc:DE:f0:99", six},
        {"001abcdef099", six},
        {"00-1a-bc-de-f0-99", six},
        {" 00 1a bc de f0 99 ", six},
        {"0a:0b", {0x0a, 0x0b}},
        {"0", {}},
        {"", {}},
        {"::", {}},
        {"0g:11", {}},
        {"00:11:22:33:44:55:66", {}},
        {"00:11:22:33:44:5", {}},
    };
    for (const Case &c : cases) {
        // Null beforehand, so the failure cases can check that nothing was handed out.
        uint8_t *bytes = nullptr;
        int count = -1;
        const int rc = UPnP_MacStrToHexs(c.text, &bytes, &count);
        if (c.bytes.empty()) {
            EXPECT_EQ(rc, -1) << c.text;
            EXPECT_EQ(bytes, nullptr) << c.text;
            continue;
        }
        ASSERT_EQ(rc, 1) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), c.bytes) << c.text;
        // Only a successful call allocates, so the failure path above has nothing to free.
        std::free(bytes);
    }
}

TEST(HttpUtil, EscapeAndUnescapeXml)
{
    struct Case {
        const char *plain;
        const char *escaped;
    };
    const Case cases[] = {
        {"a & b", "a &amp; b"},
        {"<x y='1' z=\"2\">", "&lt;x y=&apos;1&apos; z=&quot;2&quot;&gt;"},
        {"plain", "plain"},
        {"", ""},
    };
    // Each pair is tested in both directions, so unescaping must undo escaping exactly.
    for (const Case &c : cases) {
        Freed e{upnpEscapeXml(c.plain)};
        EXPECT_EQ(e.str(), c.escaped);
        Freed u{upnpUnescapeXml(c.escaped)};
        EXPECT_EQ(u.str(), c.plain);
    }
    // Unescaping is strict: a bare ampersand, an unknown name, a numeric reference or a missing
    // semicolon gives null and no partly converted text.
    for (const char *bad : {"a & b", "&nbsp;", "&#38;", "tail &", "&amp"}) {
        Freed u{upnpUnescapeXml(bad)};
        EXPECT_EQ(u.p, nullptr) << bad;
    }
    EXPECT_EQ(upnpEscapeXml(nullptr), nullptr);
    EXPECT_EQ(upnpUnescapeXml(nullptr), nullptr);
}

TEST(HttpUtil, LineScanners)
{
    char line[UPNP_LINE_MAX];
    // The result is the offset of the line feed, not the start of the next line: 15 characters and
    // the CR give 16, and "bare" gives 4. The CR is left out of the copied line.
    EXPECT_EQ(UPnP_ExtractLine("HTTP/1.1 200 OK\r\nNext", line), 16);
    EXPECT_STREQ(line, "HTTP/1.1 200 OK");
    EXPECT_EQ(UPnP_ExtractLine("bare\nx", line), 4);
    EXPECT_STREQ(line, "bare");
    EXPECT_EQ(UPnP_ExtractLine("no line feed", line), 0);
    EXPECT_EQ(UPnP_ExtractLine("", line), 0);
    EXPECT_EQ(UPnP_ExtractLine(nullptr, line), 0);
    // 1023 characters still fit with their NUL. One more gives 0, the same result as no line feed,
    // and the line is not cut to fit.
    std::string longest(1023, 'a');
    longest += '\n';
    EXPECT_EQ(UPnP_ExtractLine(longest.c_str(), line), 1023);
    std::string tooLong(1024, 'a');
    tooLong += '\n';
    EXPECT_EQ(UPnP_ExtractLine(tooLong.c_str(), line), 0);

    // A writable array, since the scanner overwrites line ends with NULs. The text holds all three
    // kinds of line end: CR LF, a lone LF and a lone CR.
    char packet[] = "NOTIFY * HTTP/1.1\r\n \tHOST: x\nNT: y\rEND";
    // Measured before the first call; afterwards strlen would stop at the first NUL.
    const int end = int(std::strlen(packet));
    // The first line has 17 characters, its CR LF fills 17 and 18, and the blank and tab fill 19
    // and 20, so HOST starts at 21.
    const int second = UPnP_get_nextline_index(packet, end, 0);
    ASSERT_GT(second, 0);
    EXPECT_STREQ(packet, "NOTIFY * HTTP/1.1") << "the line end became NULs";
    const int third = UPnP_get_nextline_index(packet, end, second);
    ASSERT_GT(third, 0);
    const int fourth = UPnP_get_nextline_index(packet, end, third);
    ASSERT_GT(fourth, 0);
    // Each line is ended only by the call that finds the next one, so these comparisons have to
    // follow all three calls.
    EXPECT_STREQ(packet + second, "HOST: x") << "blanks and tabs at the start are skipped";
    EXPECT_STREQ(packet + third, "NT: y");
    EXPECT_STREQ(packet + fourth, "END");
    EXPECT_EQ(UPnP_get_nextline_index(packet, end, fourth), -1) << "the buffer ends before a line end";
}

TEST(HttpUtil, ContentLengthCompletion)
{
    struct Case {
        std::string answer;
        int complete;
    };
    // More bytes than announced still count as complete, and neither the header's case nor a
    // missing blank matters. A length of 0, no length, or one too big for a number is never
    // reported as complete.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 1},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:3\r\n\r\nabcd", 1},
        {"HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nab", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\n\r\nabc", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc", 0},
    };
    // Both sides are reduced to zero or nonzero, so the exact true value does not matter.
    for (const Case &c : cases)
        EXPECT_EQ(bReceivedAllWithContentLength(c.answer.c_str(), int(c.answer.size())) != 0, c.complete != 0)
            << c.answer;
    // The received length bounds the scan: bytes behind it do not count.
    const std::string a = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    EXPECT_EQ(bReceivedAllWithContentLength(a.c_str(), int(a.size()) - 1), 0);
}

TEST(HttpUtil, SmallConversions)
{
    EXPECT_EQ(UPnP_itoa_len(0), 1);
    EXPECT_EQ(UPnP_itoa_len(52396), 5);
    // The minus sign counts as a character.
    EXPECT_EQ(UPnP_itoa_len(-40), 3);
    // Ten digits and the sign. The value is written as a subtraction because 2147483648 does not
    // fit an int.
    EXPECT_EQ(UPnP_itoa_len(-2147483647 - 1), 11);
    EXPECT_EQ(UPnP_HexChar2DecInt('7'), 7);
    EXPECT_EQ(UPnP_HexChar2DecInt('b'), 11);
    EXPECT_EQ(UPnP_HexChar2DecInt('F'), 15);
    // A character that is no hex digit gives 0, just like '0', so a caller has to check the digits
    // itself.
    EXPECT_EQ(UPnP_HexChar2DecInt('g'), 0);
    EXPECT_EQ(UPnP_Power(2, 10), 1024);
    EXPECT_EQ(UPnP_Power(5, 0), 1);
    // A negative exponent is treated like 0 and does not give a fraction.
    EXPECT_EQ(UPnP_Power(5, -2), 1);
    Freed dup{UPnP_strdup("text")};
    EXPECT_EQ(dup.str(), "text");
    EXPECT_EQ(UPnP_strdup(nullptr), nullptr);
    Freed date{UPnP_DateTime()};
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    const std::string d = date.str();
    // The text has a fixed width, and the checks below depend on it: the weekday is at 0, the day
    // at 5, the month at 8, the year at 12 and the zone at 25.
    ASSERT_EQ(d.size(), 29u) << d;
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(d.substr(0, 3)), std::string::npos) << d;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(d.substr(8, 3)), std::string::npos) << d;
    int day = 0, year = 0, h = 0, m = 0, sec = 0;
    EXPECT_EQ(std::sscanf(d.c_str() + 5, "%2d", &day), 1) << d;
    EXPECT_EQ(std::sscanf(d.c_str() + 12, "%4d %2d:%2d:%2d", &year, &h, &m, &sec), 4) << d;
    EXPECT_EQ(d.substr(3, 2), ", ") << d;
    EXPECT_EQ(d.substr(25), " GMT") << d;
}

TEST(HttpUtil, WholeFiles)
{
    // An array and not a literal, because mkdtemp writes the chosen name over the X characters.
    char dir[] = "/tmp/qm-xmldoc-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/doc.xml";
    const std::string doc = "<?xml version=\"1.0\"?><root/>";
    EXPECT_EQ(UPnPWriteXmlDoc(path.c_str(), doc.data(), doc.size()), 1);
    char *text = nullptr;
    ASSERT_EQ(UPnPReadXmlDoc(path.c_str(), &text), 1);
    EXPECT_EQ(std::string(text), doc);
    std::free(text);
    // Reading stops below the download limit.
    const std::string big(UPNP_XML_DOC_MAX + 10, 'x');
    EXPECT_EQ(UPnPWriteXmlDoc(path.c_str(), big.data(), big.size()), 1);
    ASSERT_EQ(UPnPReadXmlDoc(path.c_str(), &text), 1);
    // A file that is too long is cut and still counts as a success, whereas the download refuses
    // an answer that reaches the limit.
    EXPECT_EQ(std::strlen(text), size_t(UPNP_XML_DOC_MAX - 1));
    std::free(text);
    // Writing nothing succeeds and also empties the big file from before.
    EXPECT_EQ(UPnPWriteXmlDoc(path.c_str(), "", 0), 1);
    EXPECT_EQ(UPnPReadXmlDoc(path.c_str(), &text), -1) << "an empty file";
    EXPECT_EQ(UPnPReadXmlDoc((std::string(dir) + "/missing").c_str(), &text), -1);
    EXPECT_EQ(UPnPWriteXmlDoc((std::string(dir) + "/no/such/dir").c_str(), "x", 1), -1);
    // rmdir removes only an empty directory, so the file has to go first.
    unlink(path.c_str());
    rmdir(dir);
}

TEST(HttpUtilNetns, HardwareAddressDatagramGoesToTheBroadcastAddress)
{
    QM_REQUIRE_NETNS();
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(32767);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
    EXPECT_EQ(SendWOLMessage("00:1a:BC:de:F0:99"), 1);
    // Waits up to one second, so a datagram that never comes fails the test and does not block
    // RECV for good.
    ASSERT_GT(FDWait(rx, 1000000), 0);
    // Larger than the 6 bytes expected, so a longer datagram shows up as a wrong count.
    uint8_t got[16];
    ASSERT_EQ(RECV(rx, got, sizeof got, 0), 6);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{0x00, 0x1a, 0xbc, 0xde, 0xf0, 0x99}));
    EXPECT_EQ(SendWOLMessage("not hex"), -1);
    EXPECT_EQ(SendWOLMessage(nullptr), -1);
    close(rx);
}
