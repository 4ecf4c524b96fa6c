// Stock UPnP software against the running media server on its own port 49200: a GSSDP search
// (what gssdp-discover does) and a speaker written on GUPnP and GUPnP-AV that browses, searches
// and downloads; xmllint reads every Result it got.

#include "EngineTestSupport.h"
#include "MediaDbFixture.h"
#include "support/Minidlna.h"
#include "support/Netns.h"
#include "support/RawHttp.h"
#include "support/Shell.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "upnp/api/UpnpApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// Held without the "uuid:" prefix, which the tests add where they compare or pass the full name.
const char kUdn[] = "5a6b7c8d-0000-1111-2222-333344445555";

// Runs the real engine on port 49200 over a database of three songs, so that outside programs can
// query it through the network.
class DlnaPeersNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
        for (const char *name : {"one.mp3", "two.mp3", "three.mp3"}) {
            // The size is 3000 plus the length of the name: 3007 for one.mp3, 3009 for three.mp3.
            // The record below gets the same number, so the announced size can be compared with
            // it.
            const std::string path = makeFile(std::string("music/") + name, 3000 + strlen(name));
            records.push_back(song(path, name));
            records.back()->size = static_cast<int64_t>(3000 + strlen(name));
        }
        // These are plain pointers into records, which must stay alive through the two calls
        // below.
        auto ptrs = pointers(records);
        ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size())), 0);
        ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size()), dir.c_str()),
                  0);
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_YEAR, ZLT_TB_MOOD})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);

        // The engine starts after the library is filled, so no peer can browse a half-built one.
        engine_ = startEngineForTests(49200, kUdn);
        ASSERT_NE(engine_, nullptr);
        // Announces the device with a lifetime of 1800 seconds. It needs the handle from the
        // started engine, hence the null check before it.
        ASSERT_EQ(UpnpSendAdvertisement(engine_->deviceHandle, 1800), 0);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there is no engine to stop.
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        // The database goes last, because the engine serves from it until it is terminated.
        MediaDbTest::TearDown();
    }

    // The interface that carries the server's address.
    std::string interface() const { return std::string(UpnpGetServerIpAddress()) == "10.77.0.2" ? "qm0" : "qm1"; }
    // Gives the start of a shell command; callers append the arguments, beginning with a space.
    // QM_TEST_SOURCE_DIR has to be a string literal for the joining to compile.
    static std::string peer(const char *script) { return std::string("/usr/bin/python3 ") + QM_TEST_SOURCE_DIR "/peers/" + script; }

    EngineInfo *engine_ = nullptr;
};

// The DIDL-Lite Result of a BrowseDirectChildren, entities decoded once (the Result is text
// inside the SOAP answer).
std::string browseResult(const std::string &from, const std::string &ip, uint16_t port, const std::string &control,
                         const std::string &id)
{
    // Asks for at most ten children from the first on, enough for the three songs. The id is
    // inserted as it stands, so it must need no XML escaping.
    const std::string body =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" +
        id + "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0"
             "</StartingIndex><RequestedCount>10</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body>"
             "</s:Envelope>";
    const std::string reply = qm::test::exchangeFrom(
        from, ip, port,
        "POST " + control + " HTTP/1.1\r\nHOST: " + ip + ":" + std::to_string(port) +
            "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
            "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nUSER-AGENT: Renderer/1.0\r\n"
            "CONTENT-LENGTH: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const size_t open = reply.find("<Result>");
    const size_t close = reply.find("</Result>");
    // An answer without a Result, such as a SOAP fault, gives an empty text, which the callers
    // notice by finding no item in it.
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // 8 is the length of "<Result>".
    std::string result = reply.substr(open + 8, close - open - 8);
    // The ampersand comes last so that text is decoded one level: "&amp;lt;" becomes "&lt;" and
    // stays so, where decoding it first would end in "<". The search goes on behind the inserted
    // character for the same reason: "&amp;amp;" becomes "&amp;".
    for (const auto &[entity, text] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t at = result.find(entity); at != std::string::npos; at = result.find(entity, at + text.size()))
            result.replace(at, entity.size(), text);
    return result;
}

// What a strict control point checks of the items of a DIDL-Lite text: each dc:date is an
// ISO 8601 date (YYYY-MM-DD, or with Thh:mm:ss), each res carries its size. The problems found.
std::vector<std::string> itemShapeProblems(const std::string &didl)
{
    // A text without dates or res elements yields no problems either, so callers first make sure
    // that it holds an item.
    std::vector<std::string> problems;
    static const std::regex date("<dc:date>([^<]*)</dc:date>");
    // The whole date must match, so "1999" alone is a problem. The form is checked, not the
    // calendar: month 13 would pass.
    static const std::regex iso("\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2}:\\d{2})?");
    for (std::sregex_iterator it(didl.begin(), didl.end(), date), end; it != end; ++it)
        if (!std::regex_match((*it)[1].str(), iso))
            problems.push_back("dc:date " + (*it)[1].str());
    static const std::regex res("<res([^>]*)>");
    // The leading space keeps a longer attribute name that merely ends in "size" from counting.
    static const std::regex size(" size=\"\\d+\"");
    for (std::sregex_iterator it(didl.begin(), didl.end(), res), end; it != end; ++it)
        if (!std::regex_search((*it)[1].str(), size))
            problems.push_back("res without size:" + (*it)[1].str());
    return problems;
}

} // namespace

TEST_F(DlnaPeersNetnsVeth, ItemsPassTheChecksThatMinidlnaItemsPass)
{
    const std::string ours = UpnpGetServerIpAddress();
    // The addresses are the two ends of the pair; whichever the server took, the request comes
    // from the other.
    const std::string other = ours == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2";
    const std::string songs = browseResult(other, ours, 49200, "/DLNA/cdscontrol", "songs");
    ASSERT_NE(songs.find("<item"), std::string::npos) << songs;
    EXPECT_EQ(itemShapeProblems(songs), std::vector<std::string>{}) << songs;
    // The song's year as its date, as minidlna writes it; the file's size.
    EXPECT_NE(songs.find("<dc:date>1999-01-01</dc:date>"), std::string::npos) << songs;
    // This fixes the order of the attributes too: size comes first and duration directly after it.
    EXPECT_NE(songs.find("<res size=\"3007\" duration="), std::string::npos) << songs; // one.mp3

    // The checks of our own items are done by now, so a skip loses just the comparison.
    if (!qm::test::Minidlna::installed())
        GTEST_SKIP() << "minidlna is not installed (scripts/setup installs it)";
    qm::test::Minidlna minidlna;
    std::string why;
    // The roles are swapped: minidlna gets the other interface and address, and is browsed from
    // ours.
    ASSERT_TRUE(minidlna.start(interface() == "qm0" ? "qm1" : "qm0", other, &why)) << why;
    const std::string theirs = browseResult(ours, other, qm::test::Minidlna::kPort, "/ctl/ContentDir", "1$4");
    ASSERT_NE(theirs.find("<item"), std::string::npos) << theirs;
    // Putting minidlna's items through the same checks shows that these ask no more than an
    // established server delivers.
    EXPECT_EQ(itemShapeProblems(theirs), std::vector<std::string>{}) << theirs;
}

TEST_F(DlnaPeersNetnsVeth, GssdpSearchListsTheDeviceAndItsServices)
{
    const std::string out = qm::test::runCommand(peer("gssdp_discover.py") + " " + interface() + " ssdp:all 3");
    const std::string udn = std::string("uuid:") + kUdn;
    const std::string location = "http://" + std::string(UpnpGetServerIpAddress()) + ":49200/description.xml";
    // A search for ssdp:all is answered for the root device, the bare UDN, the device type and
    // both services. The tab after the name keeps the bare UDN from matching inside a longer name,
    // which would go on with "::".
    for (const std::string &usn :
         {udn + "::upnp:rootdevice", udn, udn + "::urn:schemas-upnp-org:device:MediaServer:1",
          udn + "::urn:schemas-upnp-org:service:ContentDirectory:1",
          udn + "::urn:schemas-upnp-org:service:ConnectionManager:1"})
        EXPECT_NE(out.find(usn + "\t" + location + "\n"), std::string::npos) << usn << "\n" << out;
}

TEST_F(DlnaPeersNetnsVeth, GupnpSpeakerBrowsesSearchesAndStreams)
{
    const std::string outDir = dir + "/peer";
    // The speaker is given this directory for its results, so it is made beforehand.
    std::filesystem::create_directories(outDir);
    // Error output is merged in, so a failing script's message shows up in the assertion texts.
    const std::string out = qm::test::runCommand(peer("gupnp_speaker.py") + " " + interface() + " uuid:" + kUdn + " " +
                                                 outDir + " 2>&1");
    // The report is searched as plain text, so the spacing and quoting in these strings have to
    // match what the script prints.
    EXPECT_NE(out.find("\"found\": true"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"error\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"root_containers\": 6"), std::string::npos) << out;
    // The three songs registered in SetUp.
    EXPECT_NE(out.find("\"songs_total\": 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"by_class\": 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"by_title\": [\"two.mp3\"]"), std::string::npos) << out;
    EXPECT_NE(out.find("\"nothing_found\": 0"), std::string::npos) << out;
    EXPECT_NE(out.find("\"song_classes\": [\"object.item.audioItem.musicTrack\"]"), std::string::npos) << out;
    // The download is compared byte for byte with the file on disk.
    EXPECT_EQ(qm::test::readWholeFile(outDir + "/song.bin"), qm::test::readWholeFile(dir + "/music/one.mp3"));
    int results = 0;
    for (const auto &entry : std::filesystem::directory_iterator(outDir)) {
        // The downloaded song lies in the same directory and is passed over.
        if (entry.path().extension() != ".xml")
            continue;
        ++results;
        // xmllint with --noout prints nothing for well-formed input, so the output is exactly
        // "rc=0" when it succeeded without so much as a warning.
        EXPECT_EQ(qm::test::runCommand("xmllint --noout " + entry.path().string() + " 2>&1; echo rc=$?"), "rc=0\n")
            << entry.path();
    }
    // Without the count, a run that wrote no Result files would pass the loop unchecked.
    EXPECT_EQ(results, 5);
}
