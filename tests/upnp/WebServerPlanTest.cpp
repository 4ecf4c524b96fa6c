// The web server's request pieces that need no connection: Range rules, the DLNA header scan
// and its checks, contentFeatures validation, the extension list, the media key, and how the
// mini-server classifies requests.

#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/MiniServer.h"
#include "upnp/webserver/WebServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Everything is zero except playSpeed, where 2 is the value that stays when no PlaySpeed header
// arrives and that the plan check accepts.
ResponsePlan freshPlan()
{
    ResponsePlan plan = {};
    plan.playSpeed = 2;
    return plan;
}

// A parsed request with the given header lines (each ending in CR LF).
class ParsedRequest {
public:
    // Adds the request line before the headers and the blank line after them. An empty string
    // therefore gives a complete request without a HOST header, which the scan test relies on.
    explicit ParsedRequest(const std::string &headers)
    {
        parser_request_init(&parser_);
        const std::string text = "GET /DLNA/a.mp3 HTTP/1.1\r\n" + headers + "\r\n";
        // The whole request goes in with one append, so the status is final and a test can require
        // PARSE_SUCCESS at once.
        status_ = parser_append(&parser_, text.data(), text.size());
    }
    ~ParsedRequest() { httpmsg_destroy(&parser_.msg); }
    // The message belongs to this object and is destroyed with it, so the pointer must not outlive
    // the request.
    HttpMessage *msg() { return &parser_.msg; }
    parse_status_t status() const { return status_; }

private:
    HttpParser parser_;
    parse_status_t status_;
};

} // namespace

// A range is read from the header text and written into the plan as offset, size and a ready reply
// header. For "bytes=100-" of 4000 the last byte is 3999, so the size is 3999 - 100 + 1 = 3900. An
// end past the file is clipped, and only the first of several ranges is used.
TEST(WebServerRange, RulesForOneFileLength)
{
    struct Case {
        const char *value;
        int64_t length;
        // Zero means the range was taken. Text that does not read as a range gives 400; a range
        // that reads but selects no byte gives 416. The twenty-digit start is well formed and
        // simply beyond the end, so it counts as the latter.
        int status;
        // A refused range leaves offset 0 and the full file length as the size.
        int64_t offset, size;
        const char *header;
    } cases[] = {
        {"bytes=100-", 4000, 0, 100, 3900, "CONTENT-RANGE: bytes 100-3999/4000\r\n"},
        {"bytes=0-99", 4000, 0, 0, 100, "CONTENT-RANGE: bytes 0-99/4000\r\n"},
        {"bytes=0-99,200-299", 4000, 0, 0, 100, "CONTENT-RANGE: bytes 0-99/4000\r\n"},
        {"BYTES=10-20", 4000, 0, 10, 11, "CONTENT-RANGE: bytes 10-20/4000\r\n"},
        {"bytes=3990-99999", 4000, 0, 3990, 10, "CONTENT-RANGE: bytes 3990-3999/4000\r\n"},
        {"bytes=3999-", 4000, 0, 3999, 1, "CONTENT-RANGE: bytes 3999-3999/4000\r\n"},
        // A suffix range: the last N bytes, the whole file when it is shorter.
        {"bytes=-500", 4000, 0, 3500, 500, "CONTENT-RANGE: bytes 3500-3999/4000\r\n"},
        {"Bytes=-500", 4000, 0, 3500, 500, "CONTENT-RANGE: bytes 3500-3999/4000\r\n"},
        {"bytes=-5000", 4000, 0, 0, 4000, "CONTENT-RANGE: bytes 0-3999/4000\r\n"},
        {"bytes=-0", 4000, 416, 0, 4000, ""},
        {"bytes=-500", 0, 416, 0, 0, ""},
        {"bytes=-", 4000, 400, 0, 4000, ""},
        {"bytes=-5x", 4000, 400, 0, 4000, ""},
        {"items=0-1", 4000, 400, 0, 4000, ""},
        {"bytes 0-1", 4000, 400, 0, 4000, ""},
        {"bytes=5", 4000, 400, 0, 4000, ""},
        {"bytes=x-5", 4000, 400, 0, 4000, ""},
        // Last before first names no byte at all.
        {"bytes=20-10", 4000, 416, 0, 4000, ""},
        {"bytes=5-1", 4000, 416, 0, 4000, ""},
        {"bytes=5000-", 4000, 416, 0, 4000, ""},
        // The first byte at the end leaves nothing to send.
        {"bytes=4000-", 4000, 416, 0, 4000, ""},
        {"bytes=0-", 0, 416, 0, 0, ""},
        {"bytes =-5", 4000, 0, 3995, 5, "CONTENT-RANGE: bytes 3995-3999/4000\r\n"},
        {"bytes=99999999999999999999-", 4000, 416, 0, 4000, ""},
        // Malformed numbers are refused, never read as far as they happen to go.
        {"bytes=0x10-20", 4000, 400, 0, 4000, ""},
        {"bytes=+5-10", 4000, 400, 0, 4000, ""},
        {"bytes=5-+10", 4000, 400, 0, 4000, ""},
        {"bytes=5--10", 4000, 400, 0, 4000, ""},
        {"bytes=5-10x", 4000, 400, 0, 4000, ""},
        {"bytes=5x-", 4000, 400, 0, 4000, ""},
        {"bytes=5-10-20", 4000, 400, 0, 4000, ""},
        {"bytes= 5 - 10 ", 4000, 0, 5, 6, "CONTENT-RANGE: bytes 5-10/4000\r\n"},
        // 64-bit offsets and lengths (a 5 GiB file and its last megabyte).
        {"bytes=5367660544-", 5368709120, 0, 5367660544, 1048576,
         "CONTENT-RANGE: bytes 5367660544-5368709119/5368709120\r\n"},
        {"bytes=4294967296-4294967305", 5368709120, 0, 4294967296, 10,
         "CONTENT-RANGE: bytes 4294967296-4294967305/5368709120\r\n"},
    };
    for (const Case &c : cases) {
        // Each row needs its own plan, because the call leaves its result in it.
        ResponsePlan plan = freshPlan();
        EXPECT_EQ(web_server_apply_range(c.value, c.length, &plan), c.status) << c.value;
        EXPECT_EQ(plan.rangeOffset, c.offset) << c.value;
        EXPECT_EQ(plan.readSendSize, c.size) << c.value;
        EXPECT_STREQ(plan.rangeHeader, c.header) << c.value;
        if (c.status == 0) {
            EXPECT_EQ(plan.isRangeActive, 1);
            // The start is also kept as decimal text. Reading it with atoll keeps offsets above 4
            // GiB intact.
            EXPECT_EQ(atoll(plan.rangeStartText), c.offset) << c.value;
        }
    }
}

// Without an end, "bytes=5-1" and "bytes=-500" pass here although the first is a 416 for a known
// length. "bytes=-0" asks for nothing whatever the length is, so it stays 416.
TEST(WebServerRange, LengthNotKnownTakesNoRange)
{
    // A negative length (a body sent to its end) gives no end to count a range from: any range
    // that reads is left unhonoured, whole body, no CONTENT-RANGE; a malformed one is refused.
    const int64_t lengths[] = {UPNP_FILE_LENGTH_UNKNOWN, -4, -1, INT64_MIN};
    // The huge positions would overflow if an end or a size were computed from them and the
    // negative length.
    struct Case {
        const char *value;
        int status;
    } cases[] = {
        {"bytes=9223372036854775807-", 0},
        {"bytes=9223372036854775806-9223372036854775807", 0},
        {"bytes=0-", 0},
        {"bytes=100-199", 0},
        {"bytes=5-1", 0},
        {"bytes=-500", 0},
        {"bytes=-9223372036854775807", 0},
        {"bytes=-0", 416},
        {"bytes=-", 400},
        {"bytes=5x-", 400},
        {"items=0-1", 400},
    };
    // Negative values other than the named constant must act the same, down to INT64_MIN, which
    // cannot even be negated in 64 bits.
    for (const int64_t length : lengths) {
        for (const Case &c : cases) {
            ResponsePlan plan = freshPlan();
            EXPECT_EQ(web_server_apply_range(c.value, length, &plan), c.status) << c.value << " of " << length;
            if (c.status != 0)
                continue;
            EXPECT_EQ(plan.isRangeActive, 0) << c.value << " of " << length;
            // The negative length passes through unchanged, so whoever reads the plan can still
            // tell that the size is unknown.
            EXPECT_EQ(plan.readSendSize, length) << c.value << " of " << length;
            EXPECT_EQ(plan.rangeOffset, 0) << c.value << " of " << length;
            EXPECT_STREQ(plan.rangeHeader, "") << c.value << " of " << length;
            EXPECT_STREQ(plan.rangeStartText, "") << c.value << " of " << length;
        }
    }
    // The far end of a known length still counts exactly.
    ResponsePlan plan = freshPlan();
    // The size is the length minus the start: 9223372036854775807 - 9223372036854775000 = 807.
    // Adding before subtracting could overflow here.
    EXPECT_EQ(web_server_apply_range("bytes=9223372036854775000-", INT64_MAX, &plan), 0);
    EXPECT_EQ(plan.rangeOffset, 9223372036854775000);
    EXPECT_EQ(plan.readSendSize, 807);
    plan = freshPlan();
    // The last byte of this file is INT64_MAX - 1, so a start at INT64_MAX selects nothing.
    EXPECT_EQ(web_server_apply_range("bytes=9223372036854775807-", INT64_MAX, &plan), 416);
    plan = freshPlan();
    // A suffix as long as the file is the whole file, from offset 0.
    EXPECT_EQ(web_server_apply_range("bytes=-9223372036854775807", INT64_MAX, &plan), 0);
    EXPECT_EQ(plan.rangeOffset, 0);
    EXPECT_EQ(plan.readSendSize, INT64_MAX);
}

// Headers are handled in two steps. The scan records what it finds and itself refuses only a bad
// range in these rows; the check then judges the recorded values. An unsupported speed thus scans
// with status 0 and is refused afterwards.
TEST(WebServerScan, DlnaHeadersAndTheirChecks)
{
    struct Case {
        const char *headers;
        int scanStatus;
        // Counts only where the scan returned 0. A missing or blank HOST is a 400, and a
        // TimeSeekRange header is a 406 whatever its value.
        int checkStatus;
        // Speeds 0, 1 and 2 are stored as they are. A number outside them becomes -2 and leads to
        // 406; text that is no speed, or lacks "speed=", becomes -1 and leads to 400.
        int playSpeed;
        // The spelling of the request header matters: with "getcontentFeatures" a value of 2 is
        // refused, while with "getContentFeatures" it passes and only the name is recorded. A
        // contentFeatures list is cut at its first invalid item, so "X=1" also drops the valid
        // DLNA.ORG_CI after it.
        const char *contentFeatures;
    } cases[] = {
        {"HOST: a\r\n", 0, 0, 2, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=1\r\n", 0, 0, 1, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=0\r\n", 0, 0, 0, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=2\r\n", 0, 0, 2, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=4\r\n", 0, 406, -2, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=-1\r\n", 0, 406, -2, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: speed=INVALID\r\n", 0, 400, -1, ""},
        {"HOST: a\r\nPlaySpeed.dlna.org: 1\r\n", 0, 400, -1, ""},
        {"HOST: a\r\nTimeSeekRange.dlna.org: npt=0-\r\n", 0, 406, 2, ""},
        {"HOST: a\r\nTimeSeekRange.dlna.org: anything\r\n", 0, 406, 2, ""},
        {"HOST: a\r\ngetcontentFeatures.dlna.org: 1\r\n", 0, 0, 2, "getcontentFeatures.dlna.org: 1"},
        {"HOST: a\r\ngetcontentFeatures.dlna.org: 2\r\n", 0, 400, 2, "getcontentFeatures.dlna.org: 2"},
        {"HOST: a\r\ngetContentFeatures.dlna.org: 2\r\n", 0, 0, 2, "getContentFeatures.dlna.org"},
        {"HOST: a\r\ncontentFeatures.dlna.org: DLNA.ORG_OP=01;X=1;DLNA.ORG_CI=0\r\n", 0, 0, 2,
         "contentFeatures.dlna.org: DLNA.ORG_OP=01"},
        {"HOST: a\r\ncontentFeatures.dlna.org: 2\r\n", 0, 0, 2, ""},
        {"", 0, 400, 2, ""},
        {"HOST:  \r\n", 0, 400, 2, ""},
        {"HOST: a\r\nRANGE: bytes=-500\r\n", 0, 0, 2, ""},
        {"HOST: a\r\nRANGE: bytes=5-1\r\n", 416, 0, 2, ""},
        {"HOST: a\r\nRANGE: bytes=5000-\r\n", 416, 0, 2, ""},
    };
    for (const Case &c : cases) {
        ParsedRequest req(c.headers);
        // A request that failed to parse would make the scan results meaningless, so the test
        // stops here.
        ASSERT_EQ(req.status(), PARSE_SUCCESS) << c.headers;
        ResponsePlan plan = freshPlan();
        // The file length of 4000 is what turns "bytes=5000-" into a 416.
        const int scan = web_server_scan_headers(req.msg(), 4000, &plan);
        EXPECT_EQ(scan, c.scanStatus) << c.headers;
        // After a refused scan the plan is not checked, though the fields recorded up to then are
        // still compared below.
        if (scan == 0) {
            EXPECT_EQ(web_server_check_plan(&plan, 0), c.checkStatus) << c.headers;
        }
        EXPECT_EQ(plan.playSpeed, c.playSpeed) << c.headers;
        EXPECT_STREQ(plan.contentFeatures, c.contentFeatures) << c.headers;
    }
}

TEST(WebServerScan, RecordsTheOtherHeaders)
{
    // USER-AGENT is sent twice on purpose, with other headers between the two, to show that the
    // joined value reaches the plan.
    ParsedRequest req("HOST: 10.77.0.2:49200\r\nUSER-AGENT: Renderer/1.0\r\nACCEPT-LANGUAGE: de\r\n"
                      "TE: trailers, chunked\r\nTRANSFER-ENCODING: chunked\r\nEXPECT: 100-continue\r\n"
                      "transferMode.dlna.org: Streaming\r\nCONTENT-LENGTH: 0\r\n"
                      "USER-AGENT: second\r\n");
    ASSERT_EQ(req.status(), PARSE_SUCCESS);
    ResponsePlan plan = freshPlan();
    ASSERT_EQ(web_server_scan_headers(req.msg(), 1234, &plan), 0);
    EXPECT_STREQ(plan.host, "10.77.0.2:49200");
    EXPECT_STREQ(plan.userAgent, "Renderer/1.0, second") << "repeated headers are joined by the parser";
    EXPECT_STREQ(plan.acceptLanguage, "de");
    // The request carries both TE and TRANSFER-ENCODING, so these three flags are tested together
    // and not header by header.
    EXPECT_EQ(plan.isChunkActive, 1);
    EXPECT_EQ(plan.isTrailers, 1);
    EXPECT_EQ(plan.requestChunked, 1);
    EXPECT_STREQ(plan.expectValue, "100-continue");
    EXPECT_STREQ(plan.transferMode, "Streaming");
    // With no RANGE header, the size to send is the file length passed to the scan.
    EXPECT_EQ(plan.readSendSize, 1234);
    EXPECT_EQ(plan.isRangeActive, 0);

    // Values longer than their field are cut, not overrun.
    ParsedRequest longOnes("HOST: " + std::string(300, 'h') + "\r\ntransferMode.dlna.org: " +
                           std::string(300, 't') + "\r\nUSER-AGENT: " + std::string(1000, 'u') + "\r\n");
    ResponsePlan cut = freshPlan();
    ASSERT_EQ(web_server_scan_headers(longOnes.msg(), 10, &cut), 0);
    // Each field keeps one place for its terminator, so 300 characters are cut to 39 here, and the
    // two fields below stop at 19 and 259.
    EXPECT_EQ(std::string(cut.host), std::string(39, 'h'));
    EXPECT_EQ(std::string(cut.transferMode), std::string(19, 't'));
    EXPECT_EQ(std::string(cut.userAgent), std::string(259, 'u'));
}

// Items are split at semicolons and kept up to the first invalid one; valid items after it are
// lost too. Names are case-sensitive, so "dlna.org_ci=0" ends the run. A trailing semicolon is
// dropped.
TEST(WebServerContentFeatures, KeepsTheLeadingRunOfValidItems)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=017", "contentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=017"},
        {"DLNA.ORG_PS=1;DLNA.ORG_CI=0;", "contentFeatures.dlna.org: DLNA.ORG_PS=1;DLNA.ORG_CI=0"},
        {"DLNA.ORG_OP=01;dlna.org_ci=0;DLNA.ORG_CI=0", "contentFeatures.dlna.org: DLNA.ORG_OP=01"},
        {"X=1;DLNA.ORG_OP=01", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        ResponsePlan plan = freshPlan();
        // The field is both input and output: it goes in as the bare value and comes back as a
        // header line with its name, or empty when no item is kept.
        snprintf(plan.contentFeatures, sizeof(plan.contentFeatures), "%s", c.in);
        // The call returns 0 even when nothing valid was found, so the text is the only sign of
        // that.
        EXPECT_EQ(ValidateContentFeaturesItem(&plan), 0);
        EXPECT_STREQ(plan.contentFeatures, c.out) << c.in;
    }
}

// Writes one small file per extension and asks for its type. Matching distinguishes whole
// extensions: "mp" and "mp3x" are unknown although they resemble "mp3", and unknown ones fall back
// to application/octet-stream.
TEST(WebServerFiles, ExtensionListGivesEveryContentType)
{
    // The seventy extensions grouped by their type.
    const std::pair<const char *, std::vector<const char *>> groups[] = {
        {"audio/aiff", {"aif", "aifc", "aiff"}},
        {"audio/basic", {"au", "snd", "ulw"}},
        {"audio/midi", {"kar", "mid", "midi", "smf"}},
        {"audio/mid", {"rmi"}},
        {"audio/mpeg", {"mp3", "MP3"}},
        {"audio/mpegurl", {"m3u"}},
        {"audio/scpls", {"pls"}},
        {"audio/wav", {"wav"}},
        {"audio/x-ms-wax", {"wax"}},
        {"audio/x-ms-wma", {"wma"}},
        {"audio/x-pn-realaudio", {"ram", "rmm"}},
        {"video/x-ms-asf", {"asf", "asx"}},
        {"video/msvideo", {"avi"}},
        {"video/quicktime", {"mov", "qt"}},
        {"video/x-mpeg2", {"mp2v", "mpv2"}},
        {"video/mp4", {"mp4"}},
        {"video/mpeg", {"mpe", "mpeg", "mpg", "mpv"}},
        {"video/x-ms-wm", {"wm"}},
        {"video/x-ms-wmv", {"wmv"}},
        {"video/x-ms-wvx", {"wvx"}},
        {"image/bmp", {"bmp", "dib"}},
        {"image/gif", {"gif"}},
        {"image/pjpeg", {"jfif"}},
        {"image/jpeg", {"jpe", "jpeg", "jpg", "pjp", "pjpeg"}},
        {"image/png", {"png"}},
        {"image/tiff", {"tif", "tiff"}},
        {"image/x-xbitmap", {"xbm"}},
        {"application/x-director", {"dcr", "dir", "dxr"}},
        {"application/java-archive", {"jar"}},
        {"application/x-javascript", {"js"}},
        {"application/pdf", {"pdf"}},
        {"application/rtf", {"rtf"}},
        {"application/futuresplash", {"spl"}},
        {"application/streamingmedia", {"ssm"}},
        {"application/x-shockwave-flash", {"swf"}},
        {"application/tar", {"tar"}},
        {"application/x-tcl", {"tcl"}},
        {"application/x-compress", {"z", "Z"}},
        {"application/zip", {"zip"}},
        {"text/hta", {"hta"}},
        {"text/html", {"htm", "html", "plg", "shtml"}},
        {"text/plain", {"text", "txt"}},
        {"text/xml", {"xml", "xsl"}},
        {"application/octet-stream", {"xyz", "mp", "", "mp3x"}},
    };
    // The template is an array because mkdtemp replaces the X characters in place with the name it
    // created.
    char pattern[] = "/tmp/qm_webfiles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // Gives each file a distinct name, such as f0.aif and f1.aifc, and serves as the total checked
    // at the end.
    int listed = 0;
    for (const auto &[type, extensions] : groups) {
        for (const char *ext : extensions) {
            // An empty extension adds no dot either, which makes the case of a name without any
            // extension.
            const std::string path = dir + "/f" + std::to_string(listed++) + (*ext ? "." : "") + ext;
            // The temporary stream closes at the end of this statement, so the five bytes are
            // written out before the length is read.
            std::ofstream(path) << "12345";
            VirtualFileInfo info = {};
            ASSERT_EQ(get_file_info(path.c_str(), &info), 0) << path;
            EXPECT_STREQ(info.contentType, type) << ext;
            EXPECT_EQ(info.fileLength, 5);
            EXPECT_EQ(info.isReadable, 1);
            EXPECT_EQ(info.isDirectory, 0);
            EXPECT_EQ(info.featuresValue, nullptr);
            // The type string is allocated for the caller, who must free it after each successful
            // call.
            free(info.contentType);
        }
    }
    EXPECT_EQ(listed, 70 + 2 + 4) << "every row once, two upper-case spellings, four unlisted";

    VirtualFileInfo info = {};
    // A directory is a valid result and also brings a type string to free.
    ASSERT_EQ(get_file_info(dir.c_str(), &info), 0);
    EXPECT_EQ(info.isDirectory, 1);
    free(info.contentType);
    // Both calls fail, so no free follows them. The second path exists, but it is a device.
    EXPECT_EQ(get_file_info((dir + "/missing.mp3").c_str(), &info), -1);
    EXPECT_EQ(get_file_info("/dev/null", &info), -1) << "neither a file nor a directory";
    std::filesystem::remove_all(dir);
}

TEST(WebServerFiles, MediaKeyAndCaseFreeSearch)
{
    // The key is the text after "/DLNA/" up to the next slash or dot, so "/DLNA/abc/def.mp3" gives
    // "abc". The prefix is case-sensitive and must be a whole segment; otherwise there is no key.
    struct Case {
        const char *path;
        const char *key;
    } cases[] = {
        {"/DLNA/0a1b2c.mp3", "0a1b2c"},
        {"/DLNA/DMS_ICON_1.png", "DMS_ICON_1"},
        {"/DLNA/abc/def.mp3", "abc"},
        {"/DLNA/abc", "abc"},
        {"/DLNA//x.mp3", ""},
        {"/dlna/abc.mp3", nullptr},
        {"/DLNAX/abc.mp3", nullptr},
    };
    for (const Case &c : cases) {
        char *key = web_server_media_key(c.path);
        // EXPECT_STREQ treats two null pointers as equal but null and "" as different. That
        // separates a path outside /DLNA/ from one whose key is empty.
        EXPECT_STREQ(key, c.key) << c.path;
        // The key is a heap string owned by the caller; null is fine for free.
        free(key);
    }
    const char *text = "Range: Bytes=0-";
    // "Range: " is seven characters long. The match must point into the original text, not into a
    // case-folded copy.
    EXPECT_EQ(StrStr(text, "bytes"), text + 7);
    EXPECT_EQ(StrStr(text, "BYTES=0"), text + 7);
    // Most of the needle matches, but "0" stands where "-" is wanted, so a partial match must not
    // count.
    EXPECT_EQ(StrStr(text, "bytes=-"), nullptr);
    EXPECT_EQ(StrStr(nullptr, "x"), nullptr);
}

// Media and icon GETs are streams, while a GET for a description document is control. Only the
// path decides, so "description.xml" in the query leaves an mp3 request a stream. HEAD on the same
// mp3 is control, since its reply carries no body.
TEST(MiniServerClassify, ControlRequestsByMethodAndPath)
{
    struct Case {
        const char *request;
        MiniServerRequestClass klass;
    } cases[] = {
        {"GET /description.xml HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"GET /DLNA/cdsdescription.xml HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"GET /DLNA/cmsdescription.xml?x=1 HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"GET /description.xml\r\n", MSERV_CLASS_CONTROL},
        {"HEAD /DLNA/0123456789ABCDEF0123456789ABCDEF.mp3 HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"M-POST /DLNA/cdscontrol HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"POST /DLNA/cdscontrol HTTP/1.1\r\nSOAPACTION: \"x#Browse\"\r\n", MSERV_CLASS_CONTROL},
        {"SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"UNSUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\n", MSERV_CLASS_CONTROL},
        {"GET /DLNA/0123456789ABCDEF0123456789ABCDEF.mp3 HTTP/1.1\r\n", MSERV_CLASS_STREAM},
        {"GET /DLNA/DMS_ICON_1.png HTTP/1.1\r\n", MSERV_CLASS_STREAM},
        {"GET /DLNA/0123456789ABCDEF0123456789ABCDEF.mp3?description.xml HTTP/1.1\r\n", MSERV_CLASS_STREAM},
        {"GET /DLNA/0123456789ABCDEF0123456789ABCDEF.mp3\r\n", MSERV_CLASS_STREAM},
        {"POST /?idx=10001 HTTP/1.1\r\n", MSERV_CLASS_STREAM}, // an upload holds its thread for its body
    };
    for (const Case &c : cases) {
        HttpParser parser;
        parser_request_init(&parser);
        // A request line without a version is complete by itself, so nothing is added. The others
        // need their headers and the blank line, and CONTENT-LENGTH 0 lets a POST finish without a
        // body.
        const std::string text = std::string(c.request) + (strstr(c.request, "HTTP/") ? "HOST: a\r\nCONTENT-LENGTH: 0\r\n\r\n" : "");
        // Classification is tested on fully parsed messages only, so a row the parser rejects
        // stops the test.
        ASSERT_EQ(parser_append(&parser, text.data(), text.size()), PARSE_SUCCESS) << c.request;
        EXPECT_EQ(miniserver_classify(&parser.msg), c.klass) << c.request;
        // Each pass sets up its own parser, so the message must be released before the next row.
        httpmsg_destroy(&parser.msg);
    }
}
