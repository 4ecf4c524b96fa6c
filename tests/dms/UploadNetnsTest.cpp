// Uploads into the media server over the veth pair: a CreateObject announces the item, a POST to
// the address it hands out brings the bytes. The host never sets an upload folder, so the test
// does. curl and raw requests are the peers; cmp compares what reached the disk.

#include "EngineTestSupport.h"
#include "MediaDbFixture.h"
#include "support/Eventually.h"
#include "support/Netns.h"
#include "support/RawHttp.h"
#include "support/Shell.h"
#include "upnp/FakeClock.h"

#include "dms/debug/ZLT_OSGlue.h"
#include "dms/device/DLNA_Service.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/DMS_UploadReceiver.h"
#include "dms/server/UpnpEvent.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/util/UpnpTools.h"
#include "upnp/webserver/WebServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace {

// The allow table is filled with pairs of address and agent, so the CreateObject, the curl posts
// and the raw posts all send this same agent to match their entry.
const char kAgent[] = "Renderer/1.0";
const char kUdn[] = "9a0b1c2d-0000-1111-2222-333344445555";

std::string escapeXml(const std::string &text)
{
    // Needed at two levels: once for the title inside the DIDL-Lite, and again for the whole
    // DIDL-Lite inside the SOAP body. A title "a&b" therefore travels as "a&amp;amp;b".
    return UpnpXmlEscape(text.c_str());
}

// A music item as a control point announces it, with the size it will send.
std::string musicItem(const std::string &title, int64_t size)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
           "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>" +
           escapeXml(title) + "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
           "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"" +
           std::to_string(size) + "\"></res></item></DIDL-Lite>";
}

std::string between(const std::string &text, const std::string &open, const std::string &close)
{
    const size_t s = text.find(open);
    if (s == std::string::npos)
        return "<none>";
    // With no close marker e is npos, the length becomes huge and substr clamps it, so the rest of
    // the text is returned.
    const size_t e = text.find(close, s + open.size());
    return text.substr(s + open.size(), e - s - open.size());
}

std::string randomBytes(size_t n)
{
    // Seeding with the length makes a run repeatable: the same n gives the same bytes. Two bodies
    // that must differ need different sizes.
    std::mt19937 gen(static_cast<unsigned>(n));
    std::string out(n, '\0');
    for (char &c : out)
        c = static_cast<char>(gen());
    return out;
}

struct Announced {
    std::string objectId;
    std::string importUri;
    std::string path; // request path of the import address
};

class UploadNetnsVeth : public qm::test::MediaDbTest {
protected:
    // An assertion or skip in here keeps the test body from running, but gtest still calls
    // TearDown, so each step has to leave a state that TearDown can handle.
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        port_ = freeEnginePort();
        engine_ = startEngineForTests(port_, kUdn);
        ASSERT_NE(engine_, nullptr);
        folder_ = dir + "/uploads";
        std::filesystem::create_directories(folder_);
        // What the host never does: an upload folder.
        ASSERT_EQ(Service_SetAnyContainerPath(folder_.c_str(), 0, engine_->server), 0);
        // Allowed devices only: the requester is allowed, the server's own address too.
        Engine_AccessAllowanceAll(0);
        // Must follow the switch above, which leaves the table to decide. The server's own address
        // is listed too, so that a refusal of an upload from ip() comes from the ownership of the
        // item and not from the table.
        DLNA_SetAllowanceDeviceEx(peer().c_str(), kAgent, table(), 1);
        DLNA_SetAllowanceDeviceEx(ip().c_str(), kAgent, table(), 1);
        // The first field caps the body size and the second sets the read time-out. With both at 0
        // the large uploads pass; single tests install tighter values.
        const WebUploadLimits limits = {0, 0, 1};
        web_server_set_upload_limits(&limits);
    }
    void TearDown() override
    {
        web_server_set_upload_limits(nullptr);
        // engine_ is still null when SetUp was skipped or failed before the start. The engine is
        // stopped before the base class cleans up, because its threads may be using the database
        // and the folder until then.
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        MediaDbTest::TearDown();
    }

    // Fields of the server that its request and timer threads write under the receiver's lock.
    template <typename Read> auto underReceiverLock(Read read) const
    {
        // The value is copied out before the mutex is released, so read should return plain data.
        // A returned pointer would be followed without the lock; the test of pendingResult
        // therefore compares inside its lambda.
        ZLT_OS_Mutex *mutex = engine_->server->uploadReceiver->mutex;
        ZLT_OS_MutexLock(mutex);
        const auto value = read(*engine_->server);
        ZLT_OS_MutexRelease(mutex);
        return value;
    }
    int32_t pendingUploads() const
    {
        // The value is an index and not a count: 10001 while the first announced item waits for
        // its body, -1 once it has been forgotten.
        return underReceiverLock([](const Server &s) { return s.contentDirectory->pendingUploads; });
    }

    std::string ip() const { return UpnpGetServerIpAddress(); }
    std::string peer() const { return ip() == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2"; }
    AllowTable *table() const { return engine_->server->rootDevice->allowTable; }

    std::string exchange(const std::string &request, const std::string &from = {})
    {
        // An empty from stands for the allowed peer, the usual sender. The source address matters
        // because the server checks it against the table and against the announcer of the item.
        return qm::test::exchangeFrom(from.empty() ? peer() : from, ip(), port_, request);
    }

    // CreateObject as a control point sends it; the raw answer.
    std::string createObjectReply(const std::string &title, int64_t size, const std::string &from = {})
    {
        const std::string body =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:CreateObject "
            "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ContainerID>DLNA.ORG_AnyContainer"
            "</ContainerID><Elements>" +
            escapeXml(musicItem(title, size)) + "</Elements></u:CreateObject></s:Body></s:Envelope>";
        // CONTENT-LENGTH is taken from the finished body, after escaping, since escaping makes the
        // item longer than its DIDL-Lite text.
        return exchange("POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: " + ip() + ":" + std::to_string(port_) +
                            "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
                            "\"urn:schemas-upnp-org:service:ContentDirectory:1#CreateObject\"\r\nUSER-AGENT: " +
                            kAgent + "\r\nCONTENT-LENGTH: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                        from);
    }
    Announced createObject(const std::string &title, int64_t size, const std::string &from = {})
    {
        const std::string reply = createObjectReply(title, size, from);
        Announced a;
        a.objectId = between(reply, "<ObjectID>", "</ObjectID>");
        // The Result is escaped once inside the SOAP answer.
        a.importUri = between(between(reply, "<Result>", "</Result>"), "importUri=&quot;", "&quot;");
        const std::string base = engine_->upnpInfo->baseURL;
        // rfind with position 0 is a prefix test. Cutting the base URL off leaves the target for a
        // raw request line, such as "/?idx=10001".
        a.path = a.importUri.rfind(base, 0) == 0 ? a.importUri.substr(base.size()) : "<none>";
        EXPECT_EQ(a.importUri.rfind(base + "/?idx=", 0), 0u) << reply;
        return a;
    }

    // curl's POST of the file; the status it got.
    int curlPost(const std::string &uri, const std::string &file, const std::string &extra = {},
                 const std::string &from = {})
    {
        // --interface sets the source address, --data-binary sends the file unchanged, and -w
        // prints only the status because the body goes to /dev/null. The address is quoted for the
        // shell as it contains a question mark; extra is not, so it can carry several options.
        const std::string out = qm::test::runCommand(
            "curl -s -o /dev/null -w '%{http_code}' --max-time 10 --interface " + (from.empty() ? peer() : from) +
            " -A '" + kAgent + "' " + extra + " --data-binary @" + file + " '" + uri + "'");
        // curl prints 000 when no answer came, which turns into 0 and equals none of the expected
        // statuses.
        return atoi(out.c_str());
    }
    std::string source(const std::string &bytes, const char *name = "source.bin")
    {
        const std::string path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // curl opens it. A second call with the same name replaces the content.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::set<std::string> uploaded() const
    {
        // A set makes the comparison independent of the order in which the directory lists its
        // entries.
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder_))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string postHead(const Announced &a, size_t length, const std::string &extra = {}) const
    {
        // The last line break ends the head, so each header in extra has to bring its own. A
        // length greater than what is sent afterwards makes a broken body.
        return "POST " + a.path + " HTTP/1.1\r\nHOST: " + ip() + ":" + std::to_string(port_) + "\r\nUSER-AGENT: " +
               kAgent + "\r\nCONTENT-LENGTH: " + std::to_string(length) + "\r\n" + extra + "\r\n";
    }

    uint16_t port_ = 0;
    EngineInfo *engine_ = nullptr;
    std::string folder_;
    // Empty in most tests, which run on real time. As a member it is destroyed only after TearDown
    // has returned, and by then the engine is stopped.
    std::optional<FakeClock> clock_;
};

// What arrives until the head of an answer is complete (or timeoutMs pass).
std::string readHead(int fd, int timeoutMs)
{
    std::string in;
    char c;
    // Reads single bytes so that nothing behind the blank line is consumed; a second call on the
    // same socket can then read the final answer after an interim one. The time-out starts again
    // for each byte, and a closed or silent connection returns what has come so far.
    while (in.find("\r\n\r\n") == std::string::npos) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) != 1 || recv(fd, &c, 1, 0) != 1)
            break;
        in += c;
    }
    return in;
}

} // namespace

TEST(UploadNames, TitlesNameAFileInTheFolderAndNothingElse)
{
    // Two dots in a row become one underscore, as does each slash, backslash or tab, and a leading
    // single dot is dropped. So "../../x" turns into four underscores and x, "..." into "_.", and
    // "." is left empty and falls back to "upload".
    struct Case {
        const char *title;
        const char *name;
    } cases[] = {
        {"Song", "Song"},          {"../../x", "____x"},   {"a/b", "a_b"},   {"a\\b", "a_b"},
        {".hidden", "hidden"},     {"...", "_."},      {"..", "_"},   {".", "upload"},     {"", "upload"},   {"tab\there", "tab_here"},
        {"..a..b", "_a_b"},        {"Über Café", "Über Café"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanUploadTitle(c.title), c.name) << c.title;
    // Long titles are cut on a character boundary.
    const std::string longTitle = std::string(199, 'a') + "é" + "tail";
    // In UTF-8 the é takes the 200th and 201st byte. A cut after 200 bytes would leave half a
    // character, so the whole é goes and 199 bytes remain.
    EXPECT_EQ(CleanUploadTitle(longTitle.c_str()), std::string(199, 'a'));

    char pattern[] = "/tmp/qm_upload_names_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/Song.mp3") << "x";
    // The name comes back in heap memory that the caller frees. It is checked against the files in
    // the folder, so the existing Song.mp3 leads to "Song(1).mp3".
    char *name = GetValidFileName("Song", folder.c_str(), ".mp3");
    EXPECT_STREQ(name, "Song(1).mp3") << "an existing file is never the target";
    free(name);
    name = GetValidFileName("../Song", folder.c_str(), ".mp3");
    EXPECT_STREQ(name, "__Song.mp3");
    free(name);
    std::filesystem::remove_all(folder);
}

TEST_F(UploadNetnsVeth, AnnouncedItemArrivesByteForByteOnce)
{
    const std::string bytes = randomBytes(300000);
    const Announced a = createObject("First Song", static_cast<int64_t>(bytes.size()));
    // Each test starts its own engine, so the first announced item gets index 10001, and the
    // import address carries the same number.
    EXPECT_EQ(a.objectId, "10001");
    EXPECT_EQ(a.path, "/?idx=10001");
    const std::string file = source(bytes);
    EXPECT_EQ(curlPost(a.importUri, file), 200);
    ASSERT_EQ(uploaded(), (std::set<std::string>{"First Song.mp3"}));
    EXPECT_EQ(qm::test::runCommand("cmp '" + file + "' '" + folder_ + "/First Song.mp3' && echo same"), "same\n");
    // The sender and the bytes are unchanged, so the spent index is what differs from the first
    // post. The count below shows that no second file such as "First Song(1).mp3" was made.
    EXPECT_EQ(curlPost(a.importUri, file), 500) << "the index is used up";
    EXPECT_EQ(uploaded().size(), 1u);
    EXPECT_EQ(underReceiverLock([](const Server &s) { return s.uploadReceiver->completedSize; }), bytes.size())
        << "the server heard the end";
}

TEST_F(UploadNetnsVeth, ExpectGetsTheInterimAnswerBeforeTheBody)
{
    const std::string bytes = randomBytes(5000);
    const Announced a = createObject("Expecting", static_cast<int64_t>(bytes.size()));
    // A raw socket is used because curl would deal with the interim answer itself and report only
    // the last status.
    const int fd = qm::test::connectFrom(peer(), ip(), port_);
    ASSERT_GE(fd, 0);
    const std::string head = postHead(a, bytes.size(), "EXPECT: 100-continue\r\n");
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The body is held back until this has arrived. A server that waited for the body first would
    // send nothing, and the wait would end after three seconds with an empty string.
    const std::string interim = readHead(fd, 3000);
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << interim;
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const std::string final = readHead(fd, 5000);
    close(fd);
    EXPECT_EQ(final.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << final;
    // The answer's lines, in their order.
    EXPECT_NE(final.find("Content-Type: text/html\r\nServer: "), std::string::npos) << final;
    EXPECT_NE(final.find("X-User-Agent: tarnivel\r\nexpect: 100-continue\r\nConnection: close\r\n\r\n"),
              std::string::npos)
        << final;
    // Comparing inside EXPECT_TRUE keeps 5000 binary bytes out of the log when the check fails.
    EXPECT_TRUE(qm::test::readWholeFile(folder_ + "/Expecting.mp3") == bytes);
}

TEST_F(UploadNetnsVeth, ChunkedBodyIsWrittenWithoutItsFraming)
{
    const std::string bytes = randomBytes(70000);
    const Announced a = createObject("Chunks", static_cast<int64_t>(bytes.size()));
    // With this header curl sends chunks in place of a Content-Length, so the server learns the
    // size only from the framing.
    EXPECT_EQ(curlPost(a.importUri, source(bytes), "-H 'Transfer-Encoding: chunked'"), 200);
    EXPECT_TRUE(qm::test::readWholeFile(folder_ + "/Chunks.mp3") == bytes);

    // One long chunk, sent by hand: it is written as it comes.
    const Announced b = createObject("Long Chunk", 0);
    // The item was announced with size 0, and 600000 bytes are still accepted: an announced 0 sets
    // no bound.
    const std::string big = randomBytes(600000);
    char size[32];
    // A chunk starts with its length in hex, here 927c0 for 600000. The line break after the data
    // closes the chunk, and the chunk of size 0 ends the body.
    snprintf(size, sizeof(size), "%zx\r\n", big.size());
    const std::string request = "POST " + b.path + " HTTP/1.1\r\nHOST: " + ip() + "\r\nTRANSFER-ENCODING: chunked\r\n"
                                "USER-AGENT: " + std::string(kAgent) + "\r\n\r\n" + size + big + "\r\n0\r\n\r\n";
    EXPECT_EQ(exchange(request).rfind("HTTP/1.1 200 ", 0), 0u);
    EXPECT_TRUE(qm::test::readWholeFile(folder_ + "/Long Chunk.mp3") == big);
}

TEST_F(UploadNetnsVeth, RefusedUploadsWriteNothing)
{
    const std::string bytes = randomBytes(2000);
    const std::string file = source(bytes);

    // Another address than the one that announced the item.
    const Announced a = createObject("Mine", static_cast<int64_t>(bytes.size()));
    // The 403 must not use up the index, because the owner's post two lines on relies on it.
    EXPECT_EQ(curlPost(a.importUri, file, "", ip()), 403);
    EXPECT_TRUE(uploaded().empty());
    EXPECT_EQ(curlPost(a.importUri, file), 200) << "the owner still may";
    // Removed so that the later checks for an empty folder speak only of the refused uploads.
    std::filesystem::remove(folder_ + "/Mine.mp3");

    // A device blocked after it announced the item; an unknown one while access is not for all.
    const Announced b = createObject("Blocked", static_cast<int64_t>(bytes.size()));
    DLNA_SetAllowanceDeviceEx(peer().c_str(), kAgent, table(), 0);
    EXPECT_EQ(curlPost(b.importUri, file), 403);
    // The device is allowed again before its entry is removed, so the next 403 stands for an
    // unknown device and not for a blocked one.
    DLNA_SetAllowanceDeviceEx(peer().c_str(), kAgent, table(), 1);
    DLNA_RemoveAllownaceDeviceEx(peer().c_str(), kAgent, table());
    EXPECT_EQ(curlPost(b.importUri, file), 403);
    EXPECT_TRUE(uploaded().empty());
    // The entry has to be back for the rest of the test; otherwise a 403 would hide the 413
    // expected next.
    DLNA_SetAllowanceDeviceEx(peer().c_str(), kAgent, table(), 1);

    // More than announced, by length or in chunks: 413 and no file.
    const Announced c = createObject("Small", 100);
    EXPECT_EQ(curlPost(c.importUri, file), 413);
    const Announced d = createObject("Small chunks", 100);
    // No length is sent ahead here, so the excess over 100 bytes shows only while the body is
    // arriving. Whatever was written by then has to be gone at the check below.
    EXPECT_EQ(curlPost(d.importUri, file, "-H 'Transfer-Encoding: chunked'"), 413);
    // Over the server's cap, announced or not.
    WebUploadLimits limits = {1000, 0, 1};
    web_server_set_upload_limits(&limits);
    const Announced e = createObject("Capped", 0);
    EXPECT_EQ(curlPost(e.importUri, file, "-H 'Transfer-Encoding: chunked'"), 413);
    limits = {0, 0, 1};
    web_server_set_upload_limits(&limits);
    EXPECT_TRUE(uploaded().empty());

    // A published file of the server takes no upload and stays as it is.
    const std::string icon = randomBytes(1500);
    const std::string iconFile = source(icon, "icon.png");
    ASSERT_EQ(VFS_RegistFile("/DLNA/DMS_ICON_5.png", iconFile.c_str(), 1500, VFS_FILE_DISK, DLNA_MIME_PNG), 0);
    const std::string base = engine_->upnpInfo->baseURL;
    EXPECT_EQ(curlPost(base + "/DLNA/DMS_ICON_5.png", file), 500);
    EXPECT_TRUE(qm::test::readWholeFile(iconFile) == icon);
    // Paths that no upload directory serves.
    EXPECT_EQ(curlPost(base + "/?idx=1234567", file), 404) << "an index longer than six characters";
    // An index that was never given out is a 404, while one that was announced and then used up is
    // a 500.
    EXPECT_EQ(curlPost(base + "/?idx=99", file), 404) << "an index nobody announced";
}

TEST_F(UploadNetnsVeth, PathTitlesStayInsideTheFolder)
{
    const std::string bytes = randomBytes(100);
    const std::string file = source(bytes);
    std::set<std::string> names;
    for (const char *title : {"../../x", "a/b", ".hidden"}) {
        // The three titles clean up to different names, so three files are expected and none gets
        // a number added.
        const Announced a = createObject(title, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(curlPost(a.importUri, file), 200) << title;
    }
    for (const std::string &name : uploaded()) {
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name[0], '.') << name;
        EXPECT_TRUE(qm::test::readWholeFile(folder_ + "/" + name) == bytes) << name;
    }
    EXPECT_EQ(uploaded().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.mp3"));
    // Taken literally, "../../x" leads from the uploads folder to the parent of dir; the line
    // above covers a climb of one level.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "x.mp3"));
}

TEST_F(UploadNetnsVeth, BrokenBodiesAreNeverAnswered200)
{
    const std::string bytes = randomBytes(5000);
    // The peer closes half-way.
    const Announced a = createObject("Half", static_cast<int64_t>(bytes.size()));
    const int fd = qm::test::connectFrom(peer(), ip(), port_);
    ASSERT_GE(fd, 0);
    const std::string head = postHead(a, bytes.size());
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    send(fd, bytes.data(), 1000, MSG_NOSIGNAL);
    // Only the sending half is closed. The server sees the end after 1000 of 5000 bytes, while
    // this side can still read the 400.
    shutdown(fd, SHUT_WR);
    const std::string closed = readHead(fd, 5000);
    close(fd);
    EXPECT_EQ(closed.rfind("HTTP/1.1 400 ", 0), 0u) << closed;

    // The connection fails half-way (here: it stays silent past the read time-out).
    const WebUploadLimits limits = {0, 1, 1};
    web_server_set_upload_limits(&limits);
    const Announced b = createObject("Stalled", static_cast<int64_t>(bytes.size()));
    const int fd2 = qm::test::connectFrom(peer(), ip(), port_);
    ASSERT_GE(fd2, 0);
    const std::string head2 = postHead(b, bytes.size());
    send(fd2, head2.data(), head2.size(), MSG_NOSIGNAL);
    send(fd2, bytes.data(), 1000, MSG_NOSIGNAL);
    const std::string failed = readHead(fd2, 5000);
    close(fd2);
    EXPECT_EQ(failed.rfind("HTTP/1.1 500 ", 0), 0u) << failed;
    // Neither index can be posted again.
    EXPECT_EQ(curlPost(a.importUri, source(bytes)), 500);
}

TEST_F(UploadNetnsVeth, AbandonedUploadIsForgottenAfter35Seconds)
{
    // Kept until the engine has stopped: its threads read the clock up to then.
    FakeClock &clock = clock_.emplace();
    const std::string bytes = randomBytes(100);
    // Announced after the fake clock is in place, so that the waiting time is counted on that
    // clock from its start.
    const Announced a = createObject("Late", static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(pendingUploads(), 10001);
    clock.advanceSeconds(34);
    // Real time for the engine's threads to act on the moved clock. Without the pause the check
    // could pass before they had looked at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pendingUploads(), 10001) << "still waiting";
    clock.advanceSeconds(1);
    // The item is dropped on a thread of the server, so the change shows up a little after the
    // clock has reached 35 seconds. The check after it reports the actual value if it never does.
    qm::test::eventually([&] { return pendingUploads() == -1; });
    EXPECT_EQ(pendingUploads(), -1);
    EXPECT_TRUE(underReceiverLock([](const Server &s) { return s.contentDirectory->pendingResult == nullptr; }));
    EXPECT_EQ(curlPost(a.importUri, source(bytes)), 500);
    EXPECT_TRUE(uploaded().empty());
}
