// A found speaker: listed once per address, connected off the job queue, sent the initial burst
// in table order; a speaker that cannot be reached leaves the list without a word.

#include "fakes/FakeSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

using qm::test::FakeSpeaker;

namespace {

// The fake speaker picks its own port, so the client socket is redirected to it before the speaker
// is handed to the registry.
std::shared_ptr<ZQSpeaker> foundAt(const QString &ip, uint16_t port, std::optional<int> type = 1)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    info->setSpeakerType(type);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    speaker->clientSocket()->setPort(port);
    return speaker;
}

// The registry under test is the fixture's last member, so it is destroyed first, after TearDown
// has let the queues run out.
class SpeakerArrival : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager{true};
};

} // namespace

TEST_F(SpeakerArrival, OneConnectPerAddressAndTheBurstInTableOrder)
{
    FakeSpeaker fake;
    ASSERT_TRUE(fake.start("127.0.0.2"));
    qm::test::NotificationRecorder recorder({kZQSpeakerDidConnect, kZQSpeakerListDidUpdate});
    manager.speakerDiscovered(foundAt("127.0.0.2", fake.port()));
    // A second object for the same address. It must be recognised by the address and dropped,
    // which the connection count of 1 confirms.
    manager.speakerDiscovered(foundAt("127.0.0.2", fake.port()));

    // Compared as an ordered list, not as a set: "GetCpInfo" and "GetMute" each occur twice, and
    // both places count.
    const std::vector<std::string> burst = {
        "GetMainInfo", "GetSpkName", "GetSpeakerBuyer", "GetVolume", "GetMute", "GetSpeakerWifiRegion",
        "GetCpList", "GetCpInfo", "GetCurrentRadioList", "GetMusicInfo", "GetRadioInfo", "GetAvSourceAll",
        "GetFunc", "GetEQMode", "GetCurrentEQMode", "Get7BandEQList", "GetCpInfo", "GetMute",
        "GetSoftwareVersion", "GetChVolMultich", "GetDmsList"};
    ASSERT_TRUE(fake.waitForRequests(burst.size()));
    std::vector<std::string> names;
    for (const auto &request : fake.requests())
        names.push_back(request.name);
    EXPECT_EQ(names, burst);
    EXPECT_EQ(fake.connectionCount(), 1);
    EXPECT_EQ(manager.speakersList().size(), 1);
    ASSERT_TRUE(recorder.waitForCount(kZQSpeakerDidConnect, 1));
    // Not shown before its main information says where it belongs.
    EXPECT_EQ(recorder.count(kZQSpeakerListDidUpdate), 0);
}

TEST_F(SpeakerArrival, AnUnreachableSpeakerLeavesTheListSilently)
{
    // Starting a fake and letting it go out of scope yields a port that was just free and on which
    // nobody listens now, so connecting fails.
    uint16_t closedPort = 0;
    {
        FakeSpeaker gone;
        ASSERT_TRUE(gone.start("127.0.0.3"));
        closedPort = gone.port();
    }
    qm::test::NotificationRecorder recorder({});
    manager.speakerDiscovered(foundAt("127.0.0.3", closedPort));
    // Connecting runs off the job queue, so waiting for the jobs once is not enough. The loop also
    // pumps the main queue until the failure has taken the speaker out.
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        manager.waitForJobs();
        return manager.speakersList().isEmpty();
    }));
    qm::test::drainQueues();
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(SpeakerArrival, AHubIsNotListedAsASpeaker)
{
    // Type 4 sends the device down the hub path, so no connection to port 1 is needed. It enters
    // neither the speakers list nor the bar.
    manager.speakerDiscovered(foundAt("127.0.0.4", 1, 4));
    manager.waitForJobs();
    EXPECT_TRUE(manager.speakersList().isEmpty());
    EXPECT_FALSE(manager.speakerItemsList().has_value());
}
