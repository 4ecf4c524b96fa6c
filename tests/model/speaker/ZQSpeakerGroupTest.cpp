// The speaker group: its derived names and counts, the status check, and the group volume that
// averages its members and spreads a new level over them.

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Records the fractions it is sent in place of sending them.
class VolumeRecordingSpeaker : public ZQSpeaker
{
public:
    void setVolumeLevel(double fraction) override { sent.push_back(fraction); }
    std::vector<double> sent;
};

std::shared_ptr<VolumeRecordingSpeaker> member(const QString &ip, int32_t level, bool follows = true, int32_t max = 30,
                                               const QString &name = QStringLiteral("M"))
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    auto speaker = std::make_shared<VolumeRecordingSpeaker>();
    speaker->initWithInfo(info);
    speaker->setName(name);
    auto volume = std::make_shared<ZQSpeakerVolume>(max);
    volume->setCurrentLevel(level);
    speaker->setVolume(volume);
    speaker->setIsSpeakerVolumeLinkedToGroupVolume(follows);
    return speaker;
}

class SpeakerGroup : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ZQSpeakerGroup::setMainLostWait(std::chrono::seconds(60));
        qm::test::drainQueues();
    }
    qm::Defaults::TestScope defaults;
};

} // namespace

TEST_F(SpeakerGroup, GroupVolumeAveragesOverEverySubSpeaker)
{
    struct Row
    {
        int32_t main;
        std::vector<std::pair<int32_t, bool>> subs; // level, follows
        int32_t current, max;
    } rows[] = {
        {10, {{20, true}, {0, true}}, 10, 30},
        {10, {{20, true}, {5, false}}, 10, 20}, // sums 30 and 60, each divided by 3
        {30, {}, 30, 30},                       // a group of one, at maximum
    };
    for (const auto &row : rows) {
        auto group = ZQSpeakerGroup::initWithMainSpeaker(member("127.0.0.2", row.main), 0);
        int n = 3;
        for (const auto &[level, follows] : row.subs)
            group->addSubSpeaker(member(QStringLiteral("127.0.0.%1").arg(n++), level, follows));
        const auto volume = group->volume();
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->currentLevel(), row.current);
        EXPECT_EQ(volume->maxLevel(), row.max);
    }
    // Not complete: the main speaker's own volume; no main: none.
    const auto main = member("127.0.0.2", 7);
    auto group = ZQSpeakerGroup::initWithMainSpeaker(main, 2);
    group->setStatus(ZQSpeakerGroup::BeingCreated);
    EXPECT_EQ(group->volume(), main->volume());
    EXPECT_EQ(ZQSpeakerGroup::initWithMainSpeakerMAC("AA:BB:CC:DD:EE:FF", 2)->volume(), nullptr);
}

TEST_F(SpeakerGroup, SettingTheGroupVolumeMovesFollowingMembersByTheirShare)
{
    struct Row
    {
        int32_t mainLevel, subLevel;
        bool bystander; // a third member at 9 of 30 that does not follow the group volume
        int32_t target;
        double expectedMain, expectedSub;
    } rows[] = {
        {0, 20, false, 20, 15.0 / 30, 25.0 / 30}, // group 10 of 30 raised to 20: R = 0.5
        {24, 16, false, 10, 12.0 / 30, 8.0 / 30}, // group 20 of 30 lowered to 10: scaled by 1/2
        {0, 20, false, 10, 0.0, 20.0 / 30},       // unchanged: every member gets its own level
        {30, 30, false, 40, 1.0, 1.0},            // a group at its maximum stays there, no division by zero
        {0, 0, false, 0, 0.0, 0.0},               // a silent group stays silent
        // The bystander counts in the divisor only: group 5 of 20 raised to 10 (R = 1/3) ...
        {0, 15, true, 10, 10.0 / 30, 20.0 / 30},
        // ... and 12 of 20 lowered to 6 (R = -1/2); the bystander is sent nothing either way.
        {24, 12, true, 6, 12.0 / 30, 6.0 / 30},
    };
    for (const auto &row : rows) {
        const auto main = member("127.0.0.2", row.mainLevel);
        const auto sub = member("127.0.0.3", row.subLevel);
        const auto bystander = member("127.0.0.4", 9, false);
        auto group = ZQSpeakerGroup::initWithMainSpeaker(main, row.bystander ? 3 : 2);
        group->setSubSpeakers(row.bystander ? QList<std::shared_ptr<ZQSpeaker>>{sub, bystander}
                                            : QList<std::shared_ptr<ZQSpeaker>>{sub});
        ZQSpeakerVolume target(30);
        target.setCurrentLevel(row.target);
        group->setVolume(target);
        const auto label = [&] {
            return std::to_string(row.mainLevel) + "/" + std::to_string(row.subLevel) + (row.bystander ? "+9" : "")
                   + " -> " + std::to_string(row.target);
        };
        ASSERT_EQ(main->sent.size(), 1u) << label();
        EXPECT_FLOAT_EQ(main->sent[0], row.expectedMain) << label();
        ASSERT_EQ(sub->sent.size(), 1u) << label();
        EXPECT_FLOAT_EQ(sub->sent[0], row.expectedSub) << label();
        EXPECT_TRUE(bystander->sent.empty()) << label();
        EXPECT_EQ(bystander->volume()->currentLevel(), 9) << label();
    }
}

// The registry takes the main speaker away and gives it back on its own queue while a view moves
// the group volume on the main thread: each operation works on one reading of the members.
TEST_F(SpeakerGroup, GroupVolumeWhileTheMainSpeakerIsLostAndFoundAgain)
{
    // Each loss schedules its own give-up check: far beyond the test.
    ZQSpeakerGroup::setMainLostWait(std::chrono::hours(24));
    ZQSpeakersManager registry;
    const auto main = member("127.0.0.2", 10);
    auto group = ZQSpeakerGroup::initWithMainSpeaker(main, 3);
    group->setSubSpeakers({member("127.0.0.3", 20), member("127.0.0.4", 5, false)});
    std::atomic<bool> done{false};
    std::atomic<int> flips{0};
    registry.dispatchSerial([&] {
        while (!done.load()) {
            // As the loss job does, then as the groups manager does when the main comes back.
            {
                std::lock_guard guard(group->lock());
                group->setMainSpeaker(nullptr);
                group->setMainMacAddress(QStringLiteral("AA:00:00:00:00:02"));
                group->setStatus(ZQSpeakerGroup::WithoutMain);
            }
            group->setMainSpeaker(main);
            group->setStatus(ZQSpeakerGroup::Complete);
            flips.fetch_add(1);
        }
    });
    ZQSpeakerVolume target(30);
    for (int round = 0; round < 100000; ++round) {
        target.setCurrentLevel(round % 31);
        group->setVolume(target);
        if (const auto volume = group->volume()) {
            EXPECT_LE(volume->currentLevel(), volume->maxLevel());
        }
        (void)group->groupName();
        (void)group->joinedSpeakersCount();
    }
    done.store(true);
    registry.waitForJobs();
    EXPECT_GT(flips.load(), 0);
    EXPECT_FALSE(main->sent.empty());
}

TEST_F(SpeakerGroup, NamesAndCounts)
{
    const auto main = member("127.0.0.2", 0, true, 30, "Den");
    auto group = ZQSpeakerGroup::initWithMainSpeaker(main, 2);
    group->addSubSpeaker(member("127.0.0.3", 0, true, 30, ""));
    EXPECT_EQ(group->groupName(), "Den + ");
    EXPECT_EQ(group->joinedSpeakersCount(), 2);
    group->setMainSpeaker(nullptr);
    group->addSubSpeaker(member("127.0.0.4", 0, true, 30, "Hall"));
    EXPECT_EQ(group->joinedSpeakersCount(), 2);
    EXPECT_EQ(group->groupName(), "Hall");
    EXPECT_TRUE(group->containsSpeaker(member("127.0.0.4", 0, true, 30, "Other")));
    EXPECT_FALSE(group->containsSpeaker(member("127.0.0.9", 0, true, 30, "Hall")));
    EXPECT_TRUE(ZQSpeakerGroup::initWithMainSpeakerMAC(QString(), 1)->groupName().isNull());
}

TEST_F(SpeakerGroup, WithoutMainForTooLongPostsTheChange)
{
    ZQSpeakerGroup::setMainLostWait(std::chrono::milliseconds(20));
    qm::test::NotificationRecorder recorder({kZQSpeakerGroupStateDidChange});
    auto group = ZQSpeakerGroup::initWithMainSpeakerMAC("AA:BB:CC:DD:EE:FF", 2);
    group->setStatus(ZQSpeakerGroup::WithoutMain);
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::StillWithoutMain));

    // A main found in time cancels the move (the wait ends when the test moves the clock).
    qm::test::FakeClock clock;
    auto found = ZQSpeakerGroup::initWithMainSpeakerMAC("AA:BB:CC:DD:EE:FE", 2);
    ZQSpeakerGroup::setMainLostWait(std::chrono::milliseconds(50));
    found->setStatus(ZQSpeakerGroup::WithoutMain);
    found->setStatus(ZQSpeakerGroup::Complete);
    clock.advance(std::chrono::milliseconds(50));
    qm::test::drainQueues();
    EXPECT_EQ(found->status(), uint32_t(ZQSpeakerGroup::Complete));
    EXPECT_EQ(recorder.count(), 1);
}

TEST_F(SpeakerGroup, EveryEntryWithoutMainSchedulesItsOwnSixtySecondCheck)
{
    using namespace std::chrono_literals;
    qm::test::FakeClock clock;
    ZQSpeakerGroup::setMainLostWait(60s);
    qm::test::NotificationRecorder recorder({kZQSpeakerGroupStateDidChange});
    auto group = ZQSpeakerGroup::initWithMainSpeakerMAC("AA:BB:CC:DD:EE:FF", 2);
    // Checks of groups from earlier tests may come due as well: count this group's only.
    const auto changes = [&] {
        int n = 0;
        for (const auto &record : recorder.records())
            n += record.object == group.get() ? 1 : 0;
        return n;
    };
    const auto advance = [&](std::chrono::milliseconds by) {
        clock.advance(by);
        qm::test::drainQueues();
    };
    group->setStatus(ZQSpeakerGroup::WithoutMain);
    advance(30s);
    group->setStatus(ZQSpeakerGroup::Complete);
    group->setStatus(ZQSpeakerGroup::WithoutMain);
    advance(29999ms);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::WithoutMain));
    advance(1ms); // 60 s after the first entry: its check finds the group without main again
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::StillWithoutMain));
    EXPECT_EQ(changes(), 1);
    advance(30s); // the second check finds status 4 and leaves it
    EXPECT_EQ(changes(), 1);
}
