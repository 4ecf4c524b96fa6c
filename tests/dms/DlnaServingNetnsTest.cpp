// Media serving over the real stack, with curl as the renderer: songs registered through the
// media database, files of the virtual file system, the description, and the access rules.
// The stack refuses a loopback-only host, so these run in the namespace with the veth pair.

#include "support/Shell.h"
#include "MediaDbFixture.h"
#include "support/Eventually.h"
#include "support/Netns.h"

#include "dms/dlna/DLNA_MimeType.h"
#include "dms/dlna/DLNA_WebServing.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/MiniServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:serving-root</UDN></device></root>";
const char kStreaming[] = "transferMode.dlna.org: Streaming";
const char kFixedFeatures[] =
    "contentFeatures.dlna.org: DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";

struct Asked {
    std::string ip, agent;
    bool operator==(const Asked &) const = default;
};
std::mutex gAskedMutex;
std::vector<Asked> gAsked;

void deviceAsks(int, int, const char *ip, const char *agent)
{
    std::lock_guard lock(gAskedMutex);
    gAsked.push_back({ip ? ip : "", agent ? agent : ""});
}

void clearRecords();

std::vector<Asked> asked()
{
    std::lock_guard lock(gAskedMutex);
    return gAsked;
}

struct Exported {
    int code;
    std::string path;
};
std::mutex gExportMutex;
std::vector<Exported> gExported;

void clearRecords()
{
    std::lock_guard askedLock(gAskedMutex);
    std::lock_guard exportLock(gExportMutex);
    gAsked.clear();
    gExported.clear();
}

int exportCallback(int code, void *data)
{
    std::lock_guard lock(gExportMutex);
    gExported.push_back({code, data ? static_cast<const char *>(data) : ""});
    return 0;
}

// The server object as the access rules see it.
struct TestServer {
    AllowTable *table = nullptr;
    std::atomic<DLNA_DeviceAllowFunction> callback{deviceAsks};
    // The flags as the host changes them: under the table's lock.
    void set(int32_t AllowTable::*flag, int32_t value)
    {
        ZLT_OS_MutexLock(table->mutex);
        table->*flag = value;
        ZLT_OS_MutexRelease(table->mutex);
    }
};

int resolveTestServer(void *cookie, DLNA_WebAccessContext *out)
{
    auto *server = static_cast<TestServer *>(cookie);
    if (!server)
        return 1;
    out->table = server->table;
    out->allowCallback = server->callback.load();
    return 0;
}

int deviceCallback(Upnp_EventType, void *, void *)
{
    return 0;
}

// One curl exchange: the header block and the body file.
struct Reply {
    std::string headers;
    std::string bodyPath;
    int status() const { return headers.size() > 12 ? atoi(headers.c_str() + 9) : 0; }
    bool has(const std::string &line) const { return headers.find("\r\n" + line + "\r\n") != std::string::npos; }
    std::string body() const { return qm::test::readWholeFile(bodyPath); }
    // The names of the header lines in the order sent.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        size_t pos = headers.find("\r\n");
        while (pos != std::string::npos && pos + 2 < headers.size() && headers.compare(pos, 4, "\r\n\r\n") != 0) {
            pos += 2;
            out.push_back(headers.substr(pos, headers.find(':', pos) - pos));
            pos = headers.find("\r\n", pos);
        }
        return out;
    }
};

long long rssPeakKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atoll(line.c_str() + 6);
    return 0;
}

// One raw exchange: everything the server sends until it closes.
std::string rawExchange(const std::string &ip, const std::string &request)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(UpnpGetServerPort());
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 5000) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

class DlnaServingNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        ASSERT_EQ(UpnpInit(nullptr, 49200), 0);
        server.table = DLNA_CreateAllowTable();
        server.set(&AllowTable::allowAll, 1);
        ASSERT_EQ(UpnpAddVirtualDir("/DLNA"), 0);
        VFS_SetWebHooks(nullptr);
        ASSERT_EQ(VFS_Init(nullptr), 1);
        ASSERT_EQ(UpnpAddCustomHTTPHeader(kStreaming), 0);
        ASSERT_EQ(UpnpAddCustomHTTPHeader(kFixedFeatures), 0);
        DLNA_SetWebAccessResolver(resolveTestServer);
        DLNA_InstallWebServing();
        Upnp_SetExportCallback(exportCallback);
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, 0, 1, deviceCallback, &server, &handle),
                  0);
        serverIp = UpnpGetServerIpAddress();
        // Requests from the other end of the veth pair come from a second address.
        otherIp = serverIp == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2";
        base = "http://" + serverIp + ":" + std::to_string(UpnpGetServerPort());
        clearRecords();
    }
    void TearDown() override
    {
        if (handle >= 0)
            UpnpUnRegisterRootDevice(handle);
        DLNA_RemoveWebServing();
        DLNA_SetWebAccessResolver(nullptr);
        Upnp_SetExportCallback(nullptr);
        VFS_Terminate();
        UpnpFinish();
        DLNA_TerminateAllowTable(server.table);
        MiniServer_SetLimits(nullptr);
        MediaDbTest::TearDown();
    }

    // A file of random bytes registered as a song; its served path.
    std::string addSong(const std::string &name, size_t size, std::string *localPath = nullptr)
    {
        const std::string path = dir + "/music/" + name;
        std::filesystem::create_directories(dir + "/music");
        std::string bytes(size, '\0');
        std::mt19937 random(static_cast<unsigned>(size));
        for (char &b : bytes)
            b = static_cast<char>(random());
        std::ofstream(path, std::ios::binary) << bytes;
        auto record = song(path, name);
        record->size = static_cast<int64_t>(size);
        ZLT_MediaInfo *records[] = {record.get()};
        EXPECT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 1), 0);
        EXPECT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, dir.c_str()), 0);
        if (localPath)
            *localPath = path;
        return "/DLNA/" + qm::test::md5Of(path) + ".mp3";
    }

    Reply curl(const std::string &args, const std::string &path, const std::string &host = "")
    {
        Reply reply;
        reply.bodyPath = dir + "/body" + std::to_string(++replies);
        const std::string url = host.empty() ? base + path : host + path;
        reply.headers = qm::test::runCommand("curl -s --max-time 20 --path-as-is -D - -o " + reply.bodyPath + " " + args + " '" +
                            url + "'");
        return reply;
    }

    // A client at another address than the server's own.
    Reply curlFromOther(const std::string &args, const std::string &path)
    {
        return curl("--interface " + otherIp + " " + args, path);
    }

    std::string protocolInfoOf(const std::string &servedPath)
    {
        return one("select protocolInfo from res_tb where resUrl = '" + servedPath + "'");
    }

    TestServer server;
    UpnpDevice_Handle handle = -1;
    std::string serverIp, otherIp, base;
    int replies = 0;
};

TEST_F(DlnaServingNetnsVeth, StreamsASongWithTheDlnaLinesItAskedFor)
{
    std::string local;
    const std::string path = addSong("one.mp3", 4000, &local);
    const Reply r = curl("-H 'getcontentFeatures.dlna.org: 1' -H 'transferMode.dlna.org: Streaming'", path);
    EXPECT_EQ(r.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.headers;
    EXPECT_TRUE(r.has("Content-Length: 4000")) << r.headers;
    EXPECT_TRUE(r.has("Content-Type: audio/mpeg"));
    EXPECT_TRUE(r.has("transferMode.dlna.org: Streaming"));
    const std::string info = protocolInfoOf(path);
    ASSERT_NE(info.find("DLNA."), std::string::npos) << info;
    EXPECT_TRUE(r.has("contentFeatures.dlna.org: " + info.substr(info.find("DLNA.")))) << r.headers;
    EXPECT_TRUE(r.has("contentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;"
                      "DLNA.ORG_FLAGS=01700000000000000000000000000000"))
        << r.headers;
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Content-Length", "Content-Type", "Date", "Accept-Ranges",
                                                   "Last-Modified", "Server", "X-User-Agent", "transferMode.dlna.org",
                                                   "contentFeatures.dlna.org", "Connection"}))
        << r.headers;
    // seeking clients are told that ranges are served; the time is the file's
    EXPECT_TRUE(r.has("Accept-Ranges: bytes")) << r.headers;
    EXPECT_TRUE(r.has("Last-Modified: " + qm::test::runCommand("LC_ALL=C date -u -r '" + local +
                                                               "' '+%a, %d %b %Y %H:%M:%S GMT' | tr -d '\\n'")))
        << r.headers;
    EXPECT_TRUE(r.has("X-User-Agent: tarnivel"));
    EXPECT_TRUE(r.has("Connection: close"));
    EXPECT_FALSE(r.has(kFixedFeatures)) << "plain answers carry no custom header block";
    EXPECT_EQ(qm::test::runCommand("cmp " + local + " " + r.bodyPath + " && echo same"), "same\n");

    // Every DLNA line asked for, in the order of the plain block; the language is a constant.
    const Reply all = curl("-H 'Accept-Language: de' -H 'Expect: 100-continue' -H 'PlaySpeed.dlna.org: speed=1' "
                           "-H 'getcontentFeatures.dlna.org: 1' -H 'transferMode.dlna.org: Streaming'",
                           path);
    EXPECT_EQ(all.status(), 200) << all.headers;
    EXPECT_EQ(all.names(), (std::vector<std::string>{"Content-Length", "Content-Type", "Content-Language", "Date",
                                                     "Accept-Ranges", "Last-Modified", "Server", "X-User-Agent", "expect",
                                                     "transferMode.dlna.org", "contentFeatures.dlna.org",
                                                     "PlaySpeed.dlna.org", "Connection"}))
        << all.headers;
    EXPECT_TRUE(all.has("Content-Language: Utf-8")) << all.headers;

    // Not asked for: no DLNA lines.
    const Reply bare = curl("", path);
    EXPECT_EQ(bare.status(), 200);
    EXPECT_EQ(bare.headers.find("dlna.org"), std::string::npos) << bare.headers;
    EXPECT_EQ(bare.body(), qm::test::readWholeFile(local));

    // HEAD: the same header block, no body.
    const std::string head = rawExchange(serverIp, "HEAD " + path +
                                                    " HTTP/1.1\r\nHOST: a\r\ngetcontentFeatures.dlna.org: 1\r\n"
                                                    "transferMode.dlna.org: Streaming\r\n\r\n");
    auto withoutDate = [](std::string h) {
        const size_t at = h.find("\r\nDate: ");
        return at == std::string::npos ? h : h.erase(at, h.find("\r\n", at + 2) - at);
    };
    EXPECT_EQ(withoutDate(head), withoutDate(r.headers)) << "the whole answer is the header block";

    // A request line without version: the body alone.
    EXPECT_EQ(rawExchange(serverIp, "GET " + path + "\r\n"), qm::test::readWholeFile(local));
}

TEST_F(DlnaServingNetnsVeth, ChunkedWhenTheClientSendsTE)
{
    std::string local;
    const std::string path = addSong("chunked.mp3", 3 * 1024 * 1024 + 17, &local);
    const std::string file = qm::test::readWholeFile(local);
    const Reply r = curl("-H 'TE: trailers'", path);
    EXPECT_EQ(r.headers.rfind("HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: chunked\r\nContent-Type: audio/mpeg\r\n", 0), 0u)
        << r.headers;
    EXPECT_TRUE(r.has(kStreaming));
    EXPECT_EQ(r.headers.find("Content-Length"), std::string::npos);
    EXPECT_EQ(r.body(), file) << "curl joined the chunks";

    const Reply ranged = curl("-H 'TE: trailers' -r 1048576-", path);
    EXPECT_EQ(ranged.status(), 206) << ranged.headers;
    EXPECT_TRUE(ranged.has("TRANSFER-ENCODING: chunked"));
    EXPECT_TRUE(ranged.has("CONTENT-RANGE: bytes 1048576-3145744/3145745"));
    EXPECT_EQ(ranged.body(), file.substr(1048576));
}

TEST_F(DlnaServingNetnsVeth, RangesAnswer206WithTheCustomBlock)
{
    std::string local;
    const std::string path = addSong("ranged.mp3", 4000, &local);
    const std::string file = qm::test::readWholeFile(local);
    const Reply r = curl("-r 100- -H 'getcontentFeatures.dlna.org: 1' -H 'transferMode.dlna.org: Interactive'", path);
    EXPECT_EQ(r.headers.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << r.headers;
    EXPECT_TRUE(r.has("CONTENT-RANGE: bytes 100-3999/4000")) << r.headers;
    EXPECT_TRUE(r.has("Content-Length: 3900"));
    EXPECT_TRUE(r.has(kStreaming));
    EXPECT_TRUE(r.has(kFixedFeatures));
    EXPECT_EQ(r.headers.find("Interactive"), std::string::npos) << "no DLNA lines of its own";
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Content-Length", "Content-Type", "CONTENT-RANGE", "Date",
                                                   "Accept-Ranges", "Last-Modified", "Server", "transferMode.dlna.org",
                                                   "contentFeatures.dlna.org", "X-User-Agent", "Connection"}))
        << r.headers;
    EXPECT_EQ(r.body(), file.substr(100));

    const Reply list = curl("-H 'Range: bytes=0-99,200-299'", path);
    EXPECT_EQ(list.status(), 206);
    EXPECT_TRUE(list.has("CONTENT-RANGE: bytes 0-99/4000"));
    EXPECT_EQ(list.body(), file.substr(0, 100));

    const Reply last = curl("-r 3999-5000", path);
    EXPECT_TRUE(last.has("CONTENT-RANGE: bytes 3999-3999/4000")) << last.headers;
    EXPECT_EQ(last.body(), file.substr(3999));
}

TEST_F(DlnaServingNetnsVeth, RefusedRequestsGetTheirStatus)
{
    std::string local;
    const std::string path = addSong("codes.mp3", 4000, &local);
    struct Case {
        std::string args;
        std::string path;
        int status;
        std::string line; // expected in the answer, when not empty
    } cases[] = {
        {"-H 'Range: bytes=-500'", path, 206, "CONTENT-RANGE: bytes 3500-3999/4000"},
        {"-H 'Range: bytes=-0'", path, 416, ""},
        {"-H 'Range: bytes=4000-'", path, 416, ""},
        {"-H 'Range: bytes=5000-'", path, 416, ""},
        {"-H 'Range: bytes=20-10'", path, 416, ""},
        {"-H 'Range: bytes=5-1'", path, 416, ""},
        {"-H 'PlaySpeed.dlna.org: speed=1'", path, 200, "PlaySpeed.dlna.org: speed=1"},
        {"-H 'PlaySpeed.dlna.org: speed=0'", path, 200, "PlaySpeed.dlna.org: speed=0"},
        {"-H 'PlaySpeed.dlna.org: speed=2'", path, 200, ""},
        {"-H 'PlaySpeed.dlna.org: speed=4'", path, 406, ""},
        {"-H 'PlaySpeed.dlna.org: speed=-1'", path, 406, ""},
        {"-H 'PlaySpeed.dlna.org: speed=INVALID'", path, 400, ""},
        {"-H 'PlaySpeed.dlna.org: 1'", path, 400, ""},
        {"-H 'TimeSeekRange.dlna.org: npt=10.0-'", path, 406, ""},
        {"-H 'getcontentFeatures.dlna.org: 2'", path, 400, ""},
        {"-H 'Host:'", path, 400, ""},
        {"--http1.0 -H 'Host:'", path, 400, ""},
        {"", "/DLNA/../../etc/passwd", 403, ""},
        {"", "/DLNA/./" + path.substr(6), 200, ""},
        {"", "/DLNA/00000000000000000000000000000000.mp3", 404, ""},
        {"", path.substr(0, path.size() - 4) + "X.mp3", 404, ""},
        // A path nothing serves.
        {"", "/", 404, ""},
        {"", "/nothing/here.xml", 404, ""},
        {"", "/description.xml%00junk", 400, ""},
        // The key is matched exactly: no prefix, no empty key.
        {"", "/DLNA/" + path.substr(6, 10) + ".mp3", 404, ""},
        {"", "/DLNA//x.mp3", 404, ""},
        {"-H 'User-Agent: PLAYSTATION 3'", path, 200, ""},
        // A NUL or control byte in the decoded path, and malformed range numbers.
        {"", path + "%00.txt", 400, ""},
        {"", "/DLNA/%01" + path.substr(6), 400, ""},
        {"", path + "%7F", 400, ""},
        {"-H 'Range: bytes=0x10-20'", path, 400, ""},
        {"-H 'Range: bytes=+10-20'", path, 400, ""},
        {"-H 'Range: bytes=10-20junk'", path, 400, ""},
    };
    for (const Case &c : cases) {
        const Reply r = curl(c.args, c.path);
        EXPECT_EQ(r.status(), c.status) << c.args << " " << c.path << "\n" << r.headers;
        if (!c.line.empty()) {
            EXPECT_TRUE(r.has(c.line)) << c.args << r.headers;
        }
        if (c.status == 200 && c.line.empty()) {
            EXPECT_EQ(r.headers.find("PlaySpeed"), std::string::npos) << c.args;
        }
    }
    EXPECT_EQ(curl("-H 'Range: bytes=-500'", path).body(), qm::test::readWholeFile(local).substr(3500));
    // An empty file: every range is refused.
    const std::string empty = addSong("empty.mp3", 0);
    EXPECT_EQ(curl("-r 0-", empty).status(), 416);
    EXPECT_EQ(curl("-H 'Range: bytes=-500'", empty).status(), 416);
    EXPECT_EQ(curl("", empty).status(), 200);

    // What curl does not send: a raw NUL in the target, another major version, two lengths.
    const struct {
        std::string request;
        const char *status;
    } raw[] = {
        {std::string("GET /description.xml\0junk HTTP/1.1\r\nHOST: a\r\n\r\n", 47), "400 Bad Request"},
        {"GET " + path + " HTTP/9.9\r\nHOST: a\r\n\r\n", "505 HTTP Version Not Supported"},
        {"POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: a\r\nSOAPACTION: \"x#y\"\r\nCONTENT-LENGTH: 2\r\n"
         "CONTENT-LENGTH: 20\r\n\r\nab",
         "400 Bad Request"},
    };
    for (const auto &r : raw) {
        const std::string answer = rawExchange(serverIp, r.request);
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + r.status + "\r\n", 0), 0u) << r.request << "\n" << answer;
    }
}

TEST_F(DlnaServingNetnsVeth, SongWhoseFileIsGoneIs404AndReported)
{
    std::string local;
    const std::string path = addSong("gone.mp3", 4000, &local);
    ASSERT_EQ(unlink(local.c_str()), 0);
    const Reply r = curl("-H 'getcontentFeatures.dlna.org: 1'", path);
    EXPECT_EQ(r.headers.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << r.headers;
    EXPECT_TRUE(r.has("Content-Type: text/html"));
    {
        std::lock_guard lock(gExportMutex);
        ASSERT_EQ(gExported.size(), 1u);
        EXPECT_EQ(gExported[0].code, 17);
        EXPECT_EQ(gExported[0].path, path);
    }
    EXPECT_EQ(curl("-I", path).status(), 404);
}

// The rows of songs just served are kept for the next request: a song taken out of the library,
// or registered again with other bytes, is served as the database says now.
TEST_F(DlnaServingNetnsVeth, SongsTakenOutOrRegisteredAgainAreServedAsTheDatabaseSaysNow)
{
    std::string local;
    const std::string path = addSong("kept.mp3", 5000, &local);
    for (int i = 0; i < 2; ++i) {
        const Reply r = curl("", path);
        EXPECT_EQ(r.status(), 200) << r.headers;
        EXPECT_TRUE(r.has("Content-Length: 5000")) << r.headers;
    }
    ASSERT_EQ(ZLT_deleteAllRowInAllTables(ZLT_DB_MAIN), 0);
    EXPECT_EQ(curl("", path).status(), 404);
    EXPECT_EQ(curl("-I", path).status(), 404);

    ASSERT_EQ(addSong("kept.mp3", 7000), path);
    const Reply again = curl("", path);
    EXPECT_EQ(again.status(), 200) << again.headers;
    EXPECT_TRUE(again.has("Content-Length: 7000")) << again.headers;
    EXPECT_TRUE(again.body() == qm::test::readWholeFile(local));
}

TEST_F(DlnaServingNetnsVeth, FilesOfTheVirtualFileSystem)
{
    const std::string icon = dir + "/icon.png";
    const std::string pixels(1500, 'p');
    std::ofstream(icon, std::ios::binary) << pixels;
    ASSERT_EQ(VFS_RegistFile("/DLNA/DMS_ICON_1.png", icon.c_str(), 1500, VFS_FILE_DISK, DLNA_MIME_PNG), 0);
    const std::string scpd = "<?xml version=\"1.0\"?><scpd/>";
    ASSERT_EQ(VFS_RegistFile("/DLNA/cdsdescription.xml", scpd.c_str(), static_cast<int32_t>(scpd.size()),
                             VFS_FILE_MEMORY, DLNA_MIME_XML),
              0);

    const Reply r = curl("-H 'getcontentFeatures.dlna.org: 1'", "/DLNA/DMS_ICON_1.png");
    EXPECT_EQ(r.status(), 200) << r.headers;
    EXPECT_TRUE(r.has("Content-Type: image/png"));
    EXPECT_TRUE(r.has("Content-Length: 1500"));
    EXPECT_EQ(r.headers.find("contentFeatures"), std::string::npos) << "no media row, no line";
    EXPECT_EQ(r.body(), pixels);
    const Reply part = curl("-r 1000-", "/DLNA/DMS_ICON_1.png");
    EXPECT_EQ(part.status(), 206);
    EXPECT_EQ(part.body(), pixels.substr(1000));

    const Reply doc = curl("", "/DLNA/cdsdescription.xml?x=1");
    EXPECT_EQ(doc.status(), 200) << doc.headers;
    EXPECT_TRUE(doc.has("Content-Type: text/xml"));
    EXPECT_EQ(doc.body(), scpd);
    EXPECT_EQ(curl("", "/DLNA/DMS_ICON_9.png").status(), 404);

    UpnpDenyAccessVFS();
    EXPECT_EQ(curl("", "/DLNA/DMS_ICON_1.png").status(), 405);
    UpnpAllowAccessVFS();
}

TEST_F(DlnaServingNetnsVeth, FileBrowseDirectoriesServeOnlyTheirOwnFiles)
{
    std::filesystem::create_directories(dir + "/up/f3");
    std::ofstream(dir + "/up/f3/inner") << "inner";
    std::ofstream(dir + "/up/f4") << "four";
    std::ofstream(dir + "/secret") << "secret";
    ASSERT_EQ(UpnpAddVirtualDirWithFileBrowse("/?idx=4", (dir + "/up/f").c_str()), 0);
    ASSERT_EQ(UpnpAddVirtualDirWithFileBrowse("/?idx=3", (dir + "/up/f").c_str()), 0);
    ASSERT_EQ(UpnpAddVirtualDirWithFileBrowse("/?idx=5", (dir + "/up/f").c_str()), 0);
    const Reply r = curl("", "/?idx=4");
    EXPECT_EQ(r.status(), 200) << r.headers;
    EXPECT_TRUE(r.has("Content-Type: application/octet-stream"));
    EXPECT_EQ(r.body(), "four");
    EXPECT_EQ(curl("", "/?idx=3/inner").status(), 403);
    EXPECT_EQ(curl("", "/?idx=3/../../secret").status(), 403);
    EXPECT_EQ(curl("", "/?idx=5").status(), 404);
    EXPECT_EQ(curl("", "/?idx=3").status(), 404) << "a directory without index.html";
    std::ofstream(dir + "/up/f3/index.html") << "<html/>";
    const Reply index = curl("", "/?idx=3");
    EXPECT_EQ(index.status(), 200);
    EXPECT_TRUE(index.has("Content-Type: text/html"));
    EXPECT_EQ(index.body(), "<html/>");
}

TEST_F(DlnaServingNetnsVeth, DescriptionGateAndTheBlockList)
{
    const std::string path = addSong("access.mp3", 2000);
    const std::string agent = "-A 'Renderer/1.0'";
    server.set(&AllowTable::allowAll, 0);

    // Unknown with access for all off: 401, and the host hears of it.
    Reply r = curlFromOther(agent, "/description.xml");
    EXPECT_EQ(r.headers.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << r.headers;
    EXPECT_EQ(asked(), (std::vector<Asked>{{otherIp, "Renderer/1.0"}}));
    EXPECT_EQ(curlFromOther(agent, path).status(), 200) << "media is not gated for unknown devices";
    EXPECT_EQ(curlFromOther(agent + " -I", "/description.xml").status(), 200) << "HEAD passes no gate";

    // Allowed by the host: served.
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(otherIp.c_str(), "Renderer/1.0", server.table, 1), 0);
    r = curlFromOther(agent, "/description.xml");
    EXPECT_EQ(r.status(), 200);
    EXPECT_NE(r.body().find("<UDN>uuid:serving-root</UDN>"), std::string::npos);
    // Not while the database is being synchronised.
    SetSyncState(1);
    EXPECT_EQ(curlFromOther(agent, "/description.xml").status(), 401);
    SetSyncState(0);

    // Blocked: refused for the description and for media, also with access for all on, also
    // under another agent name; known-but-refused devices are not reported again.
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(otherIp.c_str(), "Renderer/1.0", server.table, 0), 0);
    clearRecords();
    for (int allowAll : {0, 1}) {
        server.set(&AllowTable::allowAll, allowAll);
        for (const std::string &who : {std::string("-A 'Renderer/1.0'"), std::string("-A 'Renamed/2.0'")}) {
            EXPECT_EQ(curlFromOther(who, "/description.xml").status(), 401) << allowAll << who;
            EXPECT_EQ(curlFromOther(who, path).status(), 403) << allowAll << who;
            EXPECT_EQ(curlFromOther(who + " -r 10-", path).status(), 403) << allowAll << who;
            EXPECT_EQ(curlFromOther(who + " -I", "/description.xml").status(), 403) << allowAll << who;
        }
    }
    EXPECT_TRUE(asked().empty()) << "a blocked device is not reported under any name";

    // Access for all admits unknown devices, telling the host of each.
    clearRecords();
    const std::string loopback = "http://127.0.0.1:" + std::to_string(UpnpGetServerPort());
    r = curl("-A 'Other/1'", "/description.xml", loopback);
    EXPECT_EQ(r.status(), 200) << r.headers;
    EXPECT_EQ(asked(), (std::vector<Asked>{{"127.0.0.1", "Other/1"}}));
    server.set(&AllowTable::notify, 0);
    EXPECT_EQ(curl("-A 'Other/1'", "/description.xml", loopback).status(), 200);
    EXPECT_EQ(asked().size(), 1u) << "notify off: nobody is told";
    EXPECT_EQ(curl("-A 'Other/1'", path, loopback).status(), 200);

    // Without a device-allow callback nobody gets the description.
    server.callback = nullptr;
    EXPECT_EQ(curl("", "/description.xml", loopback).status(), 401);
    EXPECT_EQ(curl("", path, loopback).status(), 200);
}

TEST_F(DlnaServingNetnsVeth, SixtyFourRangedDownloadsOfTwentyMegabytes)
{
    std::string local;
    const size_t size = 20 * 1024 * 1024;
    const std::string path = addSong("big.mp3", size, &local);
    const long long before = rssPeakKiB();
    // Each client asks for its own range and pipes the body through md5sum; the clients come
    // from 16 addresses, four each, within the per-client cap.
    const std::string loopback = "http://127.0.0.1:" + std::to_string(UpnpGetServerPort());
    std::string script = "cd " + dir + " && for i in $(seq 0 63); do s=$((i * 300007)); e=$((" +
                         std::to_string(size - 1) + " - i * 1009)); (curl -s --max-time 120 --interface " +
                         "127.0.0.$((i % 16 + 2)) -r $s-$e '" + loopback + path +
                         "' | md5sum > got$i; tail -c +$((s + 1)) " + local +
                         " 2>/dev/null | head -c $((e - s + 1)) | md5sum > want$i) & done; wait; "
                         "for i in $(seq 0 63); do cmp -s got$i want$i && echo ok; done | wc -l";
    EXPECT_EQ(qm::test::runCommand(script), "64\n");
    const long long grown = rssPeakKiB() - before;
    // Bodies go out with sendfile: no send holds a buffer of its own; the file is never held whole.
    EXPECT_LT(grown, 200 * 1024) << "peak RSS grew by " << grown << " KiB";
}

// A connection to the server from the given source address (any when empty).
int connectFrom(const std::string &from, const std::string &ip, unsigned short port, bool smallWindow = false)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (smallWindow) {
        const int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    }
    if (!from.empty()) {
        sockaddr_in src = {};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &src.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof(src)), 0) << from;
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    return fd;
}

// A client that asks for a file and never reads (a paused renderer).
int stalledRequest(const std::string &ip, unsigned short port, const std::string &path, const std::string &from = "")
{
    const int fd = connectFrom(from, ip, port, true);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHOST: " + ip + "\r\n\r\n";
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    return fd;
}

// Everything the server sends until it closes.
size_t drain(int fd)
{
    size_t total = 0;
    char buf[65536];
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 10000) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

// What arrived on a connection within a short while.
std::string readWithin(int fd)
{
    std::string out;
    char buf[4096];
    pollfd pfd = {fd, POLLIN, 0};
    while (poll(&pfd, 1, 500) == 1) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

using qm::test::eventually;

MiniServerStats stats()
{
    MiniServerStats out;
    MiniServer_GetStats(&out);
    return out;
}

TEST_F(DlnaServingNetnsVeth, PausedStreamsYieldTheirThreadsAndGetTheirBytesWhenTheyResume)
{
    const size_t size = 8 * 1024 * 1024;
    const std::string path = addSong("paused.mp3", size);
    // A stream share of three threads: the pool's 64, less the loop's and 60 reserved.
    const MiniServerLimits limits = {0, 0, 0, 60};
    MiniServer_SetLimits(&limits);
    const unsigned short port = UpnpGetServerPort();
    const MiniServerStats before = stats();
    // One renderer pausing three streams keeps them on their threads while nobody else needs one.
    const int first = stalledRequest(serverIp, port, path);
    ASSERT_TRUE(eventually([] { return stats().stalled == 1; }));
    const int second = stalledRequest(serverIp, port, path);
    const int third = stalledRequest(serverIp, port, path);
    ASSERT_TRUE(eventually([] { return stats().stalled == 3; }));
    EXPECT_EQ(stats().parked, 0);
    // Another client's request finds the share full of paused streams: the one paused longest
    // yields its thread at once, and the request is served in its place.
    const Reply r = curl("--max-time 20 --interface 127.0.0.2", path, "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(r.status(), 200) << r.headers;
    EXPECT_EQ(r.body().size(), size);
    EXPECT_EQ(stats().parked, 1);
    EXPECT_EQ(stats().stalled, 2);
    // Six more paused streams from other addresses, twice the share: each is served as far as
    // its peer reads and parks, and a request after them is still served at once.
    std::vector<int> more;
    for (int i = 0; i < 6; ++i)
        more.push_back(stalledRequest("127.0.0.1", port, path, "127.0.0." + std::to_string(40 + i)));
    // Nine paused streams: three on the share's threads, six parked.
    ASSERT_TRUE(eventually([] { return stats().parked == 6 && stats().stalled == 3 && stats().waiting == 0; }))
        << stats().parked << " " << stats().stalled << " " << stats().waiting;
    const Reply again = curl("--max-time 20 --interface 127.0.0.3 -r 0-999", path, "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(again.status(), 206) << again.headers;
    EXPECT_EQ(again.body().size(), 1000u);
    // Every paused renderer that reads again gets the whole song: nothing was ended.
    EXPECT_GT(drain(first), size);
    EXPECT_GT(drain(second), size);
    EXPECT_GT(drain(third), size);
    for (int fd : more)
        EXPECT_GT(drain(fd), size);
    EXPECT_EQ(stats().endedStalled, before.endedStalled);
    EXPECT_TRUE(eventually([] {
        const MiniServerStats now = stats();
        return now.stalled == 0 && now.streams == 0 && now.parked == 0;
    }));
}

// The body of an answer read to its close: chunked coding decoded; empty when the framing is
// broken.
std::string dechunked(const std::string &answer)
{
    const size_t head = answer.find("\r\n\r\n");
    if (head == std::string::npos)
        return {};
    std::string body;
    size_t at = head + 4;
    for (;;) {
        const size_t line = answer.find("\r\n", at);
        if (line == std::string::npos)
            return {};
        const size_t size = std::stoul(answer.substr(at, line - at), nullptr, 16);
        at = line + 2;
        if (size == 0)
            return answer.compare(at, std::string::npos, "\r\n") == 0 ? body : std::string();
        if (answer.size() < at + size + 2 || answer.compare(at + size, 2, "\r\n") != 0)
            return {};
        body.append(answer, at, size);
        at += size + 2;
    }
}

TEST_F(DlnaServingNetnsVeth, ParkedStreamsResumeExactlyWhereTheyStopped)
{
    std::string local;
    const std::string path = addSong("parked.mp3", 6 * 1024 * 1024 + 321, &local);
    const std::string file = qm::test::readWholeFile(local);
    // A share of one thread: every other stream request makes the paused ones park.
    const MiniServerLimits limits = {0, 0, 0, 62};
    MiniServer_SetLimits(&limits);
    const unsigned short port = UpnpGetServerPort();
    struct Case {
        std::string extra;
        std::string expected;
        bool chunked;
    };
    const Case cases[] = {
        {"", file, false},
        {"TE: trailers\r\n", file, true},
        {"Range: bytes=1000001-\r\n", file.substr(1000001), false},
        {"TE: trailers\r\nRange: bytes=12345-5000000\r\n", file.substr(12345, 5000000 - 12345 + 1), true},
    };
    std::vector<int> paused;
    for (const Case &c : cases) {
        const int fd = connectFrom("", serverIp, port, true);
        const std::string request = "GET " + path + " HTTP/1.1\r\nHOST: " + serverIp + "\r\n" + c.extra + "\r\n";
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        paused.push_back(fd);
        // the one before it yielded its thread to this one
        const int before = static_cast<int>(paused.size()) - 1;
        ASSERT_TRUE(eventually([&] {
            const MiniServerStats now = stats();
            return now.stalled == 1 && now.waiting == 0 && now.parked == before;
        })) << stats().stalled << " " << stats().waiting << " " << stats().parked;
    }
    EXPECT_EQ(stats().parked, 3);
    for (size_t i = 0; i < paused.size(); ++i) {
        std::string answer;
        char buf[65536];
        for (;;) {
            pollfd pfd = {paused[i], POLLIN, 0};
            if (poll(&pfd, 1, 10000) != 1)
                break;
            const ssize_t n = recv(paused[i], buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
        }
        close(paused[i]);
        const size_t head = answer.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos) << i;
        const std::string body = cases[i].chunked ? dechunked(answer) : answer.substr(head + 4);
        EXPECT_EQ(body.size(), cases[i].expected.size()) << i;
        EXPECT_TRUE(body == cases[i].expected) << i;
    }
    EXPECT_TRUE(eventually([] { return stats().parked == 0 && stats().streams == 0; }));
}

TEST_F(DlnaServingNetnsVeth, FiveGigabyteSongIsAnnouncedWholeAndServedToItsLastByte)
{
    // Sparse: only the last megabyte and a little more take disk space.
    const int64_t size = 5LL * 1024 * 1024 * 1024 + 123;
    const std::string local = dir + "/music/five.mp3";
    std::filesystem::create_directories(dir + "/music");
    const int fd = open(local.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    const size_t tailSize = 1024 * 1024 + 123;
    std::string tail(tailSize, '\0');
    std::mt19937 random(5);
    for (char &b : tail)
        b = static_cast<char>(random());
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size - static_cast<int64_t>(tailSize)),
              static_cast<ssize_t>(tail.size()));
    close(fd);
    auto record = song(local, "Five");
    record->size = size;
    ZLT_MediaInfo *records[] = {record.get()};
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 1), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, dir.c_str()), 0);
    const std::string path = "/DLNA/" + qm::test::md5Of(local) + ".mp3";

    const Reply head = curl("-I", path);
    EXPECT_EQ(head.status(), 200) << head.headers;
    EXPECT_TRUE(head.has("Content-Length: " + std::to_string(size))) << head.headers;

    const int64_t last = size - 1024 * 1024;
    const Reply r = curl("-r " + std::to_string(last) + "-", path);
    EXPECT_EQ(r.status(), 206) << r.headers;
    EXPECT_TRUE(r.has("CONTENT-RANGE: bytes " + std::to_string(last) + "-" + std::to_string(size - 1) + "/" +
                      std::to_string(size)))
        << r.headers;
    EXPECT_TRUE(r.has("Content-Length: 1048576")) << r.headers;
    EXPECT_EQ(r.body(), tail.substr(tailSize - 1024 * 1024));
    // Past 4 GiB is no longer out of range.
    const Reply beyond = curl("-r 4294967296-4294967305", path);
    EXPECT_EQ(beyond.status(), 206) << beyond.headers;
    EXPECT_EQ(beyond.body(), std::string(10, '\0'));
}

TEST_F(DlnaServingNetnsVeth, HalfOpenTricklingAndPausedClientsLeaveOthersServed)
{
    // A library of 10,000 songs (their files need not exist) and two that are served.
    std::vector<std::unique_ptr<ZLT_MediaInfo>> library;
    for (int i = 0; i < 10000; ++i)
        library.push_back(song(dir + "/library/" + std::to_string(i) + ".mp3", "Song " + std::to_string(i)));
    for (size_t at = 0; at < library.size(); at += 500) {
        std::vector<ZLT_MediaInfo *> batch;
        for (size_t i = at; i < at + 500; ++i)
            batch.push_back(library[i].get());
        ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, batch.data(), 500), 0);
        ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, batch.data(), 500, dir.c_str()), 0);
    }
    ASSERT_EQ(one("select count(*) from res_tb"), "10000");
    std::string local;
    const std::string song = addSong("wanted.mp3", 100000, &local);
    const std::string paused = addSong("long.mp3", 8 * 1024 * 1024);

    // Long enough that no slot frees while the clients connect and the other client is served,
    // on a loaded machine too.
    const int deadlineMs = 12000, idleMs = 10000;
    const MiniServerLimits limits = {deadlineMs, idleMs, 16, 4};
    MiniServer_SetLimits(&limits);
    const unsigned short port = UpnpGetServerPort();
    const int share = 64 - 1 - 4;
    const MiniServerStats before = stats();

    // 200 half-open connections from one address: 16 are taken, the rest refused (16 of them
    // after a moment's wait for a slot, the others at once).
    std::vector<int> halfOpen;
    for (int i = 0; i < 200; ++i)
        halfOpen.push_back(connectFrom("127.0.0.20", "127.0.0.1", port));
    // 63 from another address that trickle their request head, a line now and then. Each one's
    // times count from just before its connect, so from before the server took it.
    std::vector<int> trickling;
    std::vector<std::chrono::steady_clock::time_point> trickleStart;
    for (int i = 0; i < 63; ++i) {
        trickleStart.push_back(std::chrono::steady_clock::now());
        trickling.push_back(connectFrom("127.0.0.21", "127.0.0.1", port));
    }
    std::atomic<bool> stop{false};
    // Milliseconds after its connect at which each was closed, -1 while open, and whether an
    // answer came: only a refusal has one, a head past its deadline is closed without. The main
    // thread reads them while the trickler writes.
    std::vector<std::atomic<int64_t>> closedAfter(trickling.size());
    std::vector<std::atomic<bool>> answered(trickling.size());
    for (auto &ms : closedAfter)
        ms = -1;
    for (auto &a : answered)
        a = false;
    std::thread trickler([&] {
        for (int round = 0; !stop; ++round) {
            for (size_t i = 0; i < trickling.size(); ++i) {
                if (closedAfter[i] >= 0)
                    continue;
                const std::string line = round == 0 ? "GET /description.xml HTTP/1.1\r\n" : "X-Slow: 1\r\n";
                char byte;
                const ssize_t got = recv(trickling[i], &byte, 1, MSG_DONTWAIT);
                if (got == 1)
                    answered[i] = true;
                if (got == 0 || send(trickling[i], line.data(), line.size(), MSG_NOSIGNAL) < 0)
                    closedAfter[i] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - trickleStart[i])
                                         .count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // 64 paused full-file streams from 16 addresses, four each.
    std::vector<int> streams;
    for (int i = 0; i < 64; ++i)
        streams.push_back(stalledRequest("127.0.0.1", port, paused, "127.0.0." + std::to_string(130 + i % 16)));
    // The share fills with paused streams; those beyond it are served in the place of paused
    // ones, which park without a thread.
    ASSERT_TRUE(eventually([&] {
        const MiniServerStats now = stats();
        return now.streams == share && now.waiting == 0 && now.stalled == share && now.parked == 64 - share;
    })) << stats().streams << " " << stats().waiting << " " << stats().stalled << " " << stats().parked;
    EXPECT_EQ(stats().endedStalled - before.endedStalled, 0);

    // A well-behaved client from another address: each answer long before a slow client's slot
    // would free.
    const std::string max = "--max-time 5 ";
    const Reply description = curlFromOther(max, "/description.xml");
    EXPECT_EQ(description.status(), 200) << description.headers;
    EXPECT_NE(description.body().find("<UDN>uuid:serving-root</UDN>"), std::string::npos);
    const Reply head = curlFromOther(max + "-I", song);
    EXPECT_EQ(head.status(), 200) << head.headers;
    EXPECT_TRUE(head.has("Content-Length: 100000"));
    const Reply ranged = curlFromOther(max + "-r 1000-1999", song);
    EXPECT_EQ(ranged.status(), 206) << ranged.headers;
    EXPECT_EQ(ranged.body(), qm::test::readWholeFile(local).substr(1000, 1000));

    // The trickling heads are closed at the deadline, not before the idle time-out.
    EXPECT_TRUE(eventually([&] {
        return std::all_of(closedAfter.begin(), closedAfter.end(), [](const auto &ms) { return ms >= 0; });
    }));
    stop = true;
    trickler.join();
    int refusedTricklers = 0;
    for (size_t i = 0; i < closedAfter.size(); ++i) {
        const int64_t ms = closedAfter[i];
        if (answered[i]) {
            ++refusedTricklers; // refused for the cap
            continue;
        }
        EXPECT_GE(ms, idleMs) << "not closed before the idle time-out";
        EXPECT_LT(ms, deadlineMs + 3000) << "closed at the head deadline";
    }
    EXPECT_EQ(refusedTricklers, 63 - 16);
    // Refused connections got 503; the last ones at once.
    EXPECT_EQ(readWithin(halfOpen.back()).rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
    EXPECT_EQ(stats().refused - before.refused, (200 - 16) + (63 - 16));
    // The ranged GET took the thread of one more paused stream, which parked; none was ended.
    EXPECT_EQ(stats().endedStalled - before.endedStalled, 0);
    EXPECT_EQ(stats().stalled, share - 1);
    EXPECT_EQ(stats().parked, 64 - share + 1);
    for (int fd : halfOpen)
        close(fd);
    for (int fd : trickling)
        close(fd);
    // Every paused renderer that reads again gets the rest of its song.
    size_t whole = 0;
    for (int fd : streams)
        whole += drain(fd) > 8 * 1024 * 1024 ? 1 : 0;
    EXPECT_EQ(whole, streams.size());
}

// The system's first name server, from the resolver's configuration.
std::string nameServer()
{
    std::ifstream in("/etc/resolv.conf");
    std::string word;
    while (in >> word)
        if (word == "nameserver" && in >> word)
            return word;
    return {};
}

// A request head over a connection of its own, left open; the connection.
int sendHead(const std::string &from, const std::string &ip, unsigned short port, const std::string &request)
{
    const int fd = connectFrom(from, ip, port);
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    return fd;
}

TEST_F(DlnaServingNetnsVeth, RequestTargetsNamingAHostNeverWaitForTheResolver)
{
    // A name server that never answers: its address on lo in this namespace, and a socket on it
    // that takes the questions and keeps silent (a look-up would wait 10 s here).
    const std::string ns = nameServer();
    ASSERT_FALSE(ns.empty()) << "no name server in /etc/resolv.conf";
    qm::test::runCommand("ip addr add " + ns + "/32 dev lo 2>&1");
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in nsAddr = {};
    nsAddr.sin_family = AF_INET;
    nsAddr.sin_port = htons(53);
    inet_pton(AF_INET, ns.c_str(), &nsAddr.sin_addr);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&nsAddr), sizeof(nsAddr)), 0) << ns;

    const unsigned short port = UpnpGetServerPort();
    const struct {
        std::string target;
        const char *status;
    } cases[] = {
        {"//example.invalid/x", "400 Bad Request"},
        {"http://example.invalid/x", "400 Bad Request"},
        {"http://example.invalid:49200/description.xml", "400 Bad Request"},
        {"//etc/passwd", "400 Bad Request"},
        // This server's own address in the absolute form is served.
        {"http://" + serverIp + ":" + std::to_string(port) + "/description.xml", "200 OK"},
    };
    std::vector<int> named;
    for (const auto &c : cases)
        named.push_back(sendHead(otherIp, serverIp, port, "GET " + c.target + " HTTP/1.1\r\nHOST: a\r\n\r\n"));
    // Meanwhile another client is served at once: the best of three exchanges, each of which a
    // look-up on the loop would hold for the 5 s an exchange waits for its answer.
    std::chrono::steady_clock::duration best = std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = rawExchange(serverIp, "GET /description.xml HTTP/1.1\r\nHOST: a\r\n\r\n");
        best = std::min(best, std::chrono::steady_clock::now() - start);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    }
    EXPECT_LT(best, std::chrono::seconds(1));
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string reply = readWithin(named[i]);
        EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + cases[i].status + "\r\n", 0), 0u) << cases[i].target << reply;
        close(named[i]);
    }
    // Nobody asked the name server anything.
    char question[512];
    EXPECT_LT(recv(silent, question, sizeof(question), MSG_DONTWAIT), 0);
    close(silent);
}

TEST_F(DlnaServingNetnsVeth, ClientsWithinTheirCapAreNeverRefused)
{
    // 16 clients of one address (its whole cap) asking one after the other, as fast as they can:
    // half read each answer until the server closes, half stop at its length and go on.
    const std::string song = addSong("tiny.mp3", 64);
    const unsigned short port = UpnpGetServerPort();
    const MiniServerStats before = stats();
    constexpr int kClients = 16, kRequests = 5000;
    std::atomic<int> ok{0}, refused{0}, other{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const bool toTheEnd = c % 2 == 0;
            const std::string request = "GET " + (c % 4 < 2 ? song : std::string("/description.xml")) +
                                        " HTTP/1.1\r\nHOST: a\r\n\r\n";
            for (int i = 0; i < kRequests; ++i) {
                const int fd = connectFrom(otherIp, serverIp, port);
                // Closed with a reset: 80,000 connections of one address would otherwise run out
                // of ports waiting in TIME_WAIT.
                const linger reset = {1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::string in;
                char buf[4096];
                size_t want = std::string::npos;
                while (in.size() < want) {
                    pollfd pfd = {fd, POLLIN, 0};
                    if (poll(&pfd, 1, 10000) != 1)
                        break;
                    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
                    if (n <= 0)
                        break;
                    in.append(buf, static_cast<size_t>(n));
                    const size_t end = in.find("\r\n\r\n");
                    const size_t length = in.find("Content-Length: ");
                    if (!toTheEnd && end != std::string::npos && length != std::string::npos && length < end)
                        want = end + 4 + std::stoul(in.substr(length + 16));
                }
                close(fd);
                if (in.rfind("HTTP/1.1 200 ", 0) == 0)
                    ++ok;
                else if (in.rfind("HTTP/1.1 503 ", 0) == 0)
                    ++refused;
                else
                    ++other;
            }
        });
    }
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(ok.load(), kClients * kRequests);
    EXPECT_EQ(stats().refused - before.refused, 0);
}

} // namespace
