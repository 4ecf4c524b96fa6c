// Stock UPnP software against the running media server on its own port 49200: a GSSDP search
// (what gssdp-discover does) and a speaker written on GUPnP and GUPnP-AV that browses, searches
// and downloads; xmllint reads every Result it got.

#include "EngineTestSupport.h"
#include "MediaDbFixture.h"
#include "support/Netns.h"
#include "support/Shell.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "upnp/api/UpnpApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const char kUdn[] = "5a6b7c8d-0000-1111-2222-333344445555";

class DlnaPeersNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
        for (const char *name : {"one.mp3", "two.mp3", "three.mp3"}) {
            const std::string path = makeFile(std::string("music/") + name, 3000 + strlen(name));
            records.push_back(song(path, name));
            records.back()->size = static_cast<int64_t>(3000 + strlen(name));
        }
        auto ptrs = pointers(records);
        ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size())), 0);
        ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size()), dir.c_str()),
                  0);
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_YEAR, ZLT_TB_MOOD})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);

        engine_ = startEngineForTests(49200, kUdn);
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(UpnpSendAdvertisement(engine_->deviceHandle, 1800), 0);
    }
    void TearDown() override
    {
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        MediaDbTest::TearDown();
    }

    // The interface that carries the server's address.
    std::string interface() const { return std::string(UpnpGetServerIpAddress()) == "10.77.0.2" ? "qm0" : "qm1"; }
    static std::string peer(const char *script) { return std::string("/usr/bin/python3 ") + QM_TEST_SOURCE_DIR "/peers/" + script; }

    EngineInfo *engine_ = nullptr;
};

} // namespace

TEST_F(DlnaPeersNetnsVeth, GssdpSearchListsTheDeviceAndItsServices)
{
    const std::string out = qm::test::runCommand(peer("gssdp_discover.py") + " " + interface() + " ssdp:all 3");
    const std::string udn = std::string("uuid:") + kUdn;
    const std::string location = "http://" + std::string(UpnpGetServerIpAddress()) + ":49200/description.xml";
    for (const std::string &usn :
         {udn + "::upnp:rootdevice", udn, udn + "::urn:schemas-upnp-org:device:MediaServer:1",
          udn + "::urn:schemas-upnp-org:service:ContentDirectory:1",
          udn + "::urn:schemas-upnp-org:service:ConnectionManager:1"})
        EXPECT_NE(out.find(usn + "\t" + location + "\n"), std::string::npos) << usn << "\n" << out;
}

TEST_F(DlnaPeersNetnsVeth, GupnpSpeakerBrowsesSearchesAndStreams)
{
    const std::string outDir = dir + "/peer";
    std::filesystem::create_directories(outDir);
    const std::string out = qm::test::runCommand(peer("gupnp_speaker.py") + " " + interface() + " uuid:" + kUdn + " " +
                                                 outDir + " 2>&1");
    EXPECT_NE(out.find("\"found\": true"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"error\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"root_containers\": 6"), std::string::npos) << out;
    EXPECT_NE(out.find("\"songs_total\": 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"by_class\": 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"by_title\": [\"two.mp3\"]"), std::string::npos) << out;
    EXPECT_EQ(qm::test::readWholeFile(outDir + "/song.bin"), qm::test::readWholeFile(dir + "/music/one.mp3"));
    int results = 0;
    for (const auto &entry : std::filesystem::directory_iterator(outDir)) {
        if (entry.path().extension() != ".xml")
            continue;
        ++results;
        EXPECT_EQ(qm::test::runCommand("xmllint --noout " + entry.path().string() + " 2>&1; echo rc=$?"), "rc=0\n")
            << entry.path();
    }
    EXPECT_EQ(results, 4);
}
