// A lost speaker: out of the bar at once, out of the list after the alive wait unless some
// speaker answered meanwhile; a lost main speaker leaves its group waiting for a main.

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

namespace {

// Only the address is set. The tests compare speakers by pointer, so each call makes a separate
// one even for an address already used.
std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    return ZQSpeaker::speakerWithInfo(info);
}

class SpeakerLoss : public ::testing::Test
{
protected:
    // Each speaker is registered twice: appendSpeaker puts it in speakersList(),
    // addItemWithSpeaker gives it a bar entry. A loss takes the two away at different times, so
    // the tests need both.
    SpeakerLoss()
    {
        manager.setAliveCheckWait(std::chrono::milliseconds(30));
        for (const auto &s : {a, b, c}) {
            manager.appendSpeaker(s);
            manager.addItemWithSpeaker(s);
        }
        // The jobs run first because they leave their announcements to the main queue. Pumped
        // before them, or not at all, the set-up's list updates would land in the recorders the
        // tests make later.
        manager.waitForJobs();
        qm::test::pumpMainQueue();
    }
    void TearDown() override { qm::test::drainQueues(); }
    // Waits for the jobs but does not turn the main queue, so a test can count the bar's entries
    // before an alive check has started. A list that does not exist yet counts as 0.
    int entries()
    {
        manager.waitForJobs();
        return int(manager.speakerItemsList().value_or(ZQSpeakerItemList{}).size());
    }

    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager;
    std::shared_ptr<ZQSpeaker> a = speakerAt("127.0.0.2"), b = speakerAt("127.0.0.3"), c = speakerAt("127.0.0.4");
};

} // namespace

TEST_F(SpeakerLoss, ASilentSpeakerLeavesAfterTheWait)
{
    manager.setSelectedSpeakerListItem(manager.speakerItemsList()->at(1));
    qm::test::pumpMainQueue();
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect, kZQSpeakerListDidUpdate});
    manager.removeItemWithSpeaker(b);
    EXPECT_EQ(entries(), 2);
    // The main queue has not turned since the removal, so the check has not even begun: the entry
    // leaves the bar silently.
    EXPECT_EQ(recorder.count(), 0);
    ASSERT_TRUE(recorder.waitForCount(2));
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kZQSpeakerDidDisconnect));
    EXPECT_EQ(records[0].object, b.get());
    EXPECT_EQ(records[1].name, QString(kZQSpeakerListDidUpdate));
    EXPECT_EQ(manager.speakersList(), (QList<std::shared_ptr<ZQSpeaker>>{a, c}));
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), a); // the first entry of the bar
}

TEST_F(SpeakerLoss, AnyAliveAnswerKeepsEveryWaitingSpeaker)
{
    // The wait ends when the test moves the clock: the answer always comes within it.
    qm::test::FakeClock clock;
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect, kZQSpeakerListDidUpdate});
    manager.removeItemWithSpeaker(a);
    manager.removeItemWithSpeaker(b);
    EXPECT_EQ(entries(), 1);
    // Both checks start in this turn of the main queue, so that the answer posted next falls
    // within their wait.
    qm::test::pumpMainQueue();
    // The answer comes from c, which was not lost, and still counts for a and b.
    qm::NotificationCenter::defaultCenter().post(kUICsoftwareVersionNotification, std::dynamic_pointer_cast<void>(c));
    qm::test::pumpMainQueue();
    clock.advance(std::chrono::milliseconds(30));
    qm::test::drainQueues();
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_EQ(manager.speakersList().size(), 3);
}

TEST_F(SpeakerLoss, ALostMainLeavesItsGroupWithoutMain)
{
    // The second argument is the group's size, the main speaker included. With a and b in the
    // group the bar holds two entries, the group's and c's.
    auto group = ZQSpeakerGroup::initWithMainSpeaker(a, 2);
    group->addSubSpeaker(b);
    manager.addItemWithGroup(group);
    EXPECT_EQ(entries(), 2);
    manager.removeItemWithSpeaker(a);
    EXPECT_EQ(entries(), 2); // the group entry stays with its sub speaker
    EXPECT_EQ(group->mainSpeaker(), nullptr);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::WithoutMain));
    manager.removeItemWithSpeaker(b);
    EXPECT_EQ(entries(), 1); // an empty group leaves the bar
}

TEST_F(SpeakerLoss, GroupEntriesStayWhileTheyHaveAMember)
{
    struct Case
    {
        const char *name;
        bool withSub;
        bool loseMain;
        int entriesAfter; // c's single entry included
        int joinedAfter;
    } cases[] = {
        {"last sub lost: the main is left", true, false, 2, 1},
        {"main lost with a sub: the sub is left", true, true, 2, 1},
        {"main lost without subs: the entry leaves", false, true, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The manager is shared by the cases, so each starts by emptying both of its lists. a and
        // b then get no entry of their own: the bar holds the group and c, two entries, until the
        // loss.
        manager.clearSpeakerList();
        for (const auto &s : {a, b, c})
            manager.appendSpeaker(s);
        manager.addItemWithSpeaker(c);
        auto group = ZQSpeakerGroup::initWithMainSpeaker(a, k.withSub ? 2 : 1);
        if (k.withSub)
            group->addSubSpeaker(b);
        manager.addItemWithGroup(group);
        ASSERT_EQ(entries(), 2);
        manager.removeItemWithSpeaker(k.loseMain ? a : b);
        EXPECT_EQ(entries(), k.entriesAfter);
        EXPECT_EQ(group->joinedSpeakersCount(), k.joinedAfter);
        EXPECT_EQ(group->mainSpeaker() == nullptr, k.loseMain);
    }
}

TEST_F(SpeakerLoss, ClearingWhileACheckIsPendingStillEndsTheCheck)
{
    // The check ends when the test moves the clock, so the clearing always comes first.
    qm::test::FakeClock clock;
    manager.setAliveCheckWait(std::chrono::milliseconds(200));
    manager.removeItemWithSpeaker(b);
    EXPECT_EQ(entries(), 2);
    qm::test::pumpMainQueue(); // the check is pending
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect, kZQSpeakerListDidUpdate});
    manager.clearSpeakerList();
    manager.waitForJobs();
    EXPECT_TRUE(manager.speakersList().isEmpty());
    clock.advance(std::chrono::milliseconds(200));
    // The clearing's own update, then the check's end: the lost speaker's two notifications.
    ASSERT_TRUE(recorder.waitForCount(3));
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kZQSpeakerListDidUpdate));
    // The clearing's update has no object. The disconnect after it still names b, although b had
    // already left the list.
    EXPECT_EQ(records[0].object, nullptr);
    EXPECT_EQ(records[1].name, QString(kZQSpeakerDidDisconnect));
    EXPECT_EQ(records[1].object, b.get());
    EXPECT_EQ(records[2].name, QString(kZQSpeakerListDidUpdate));
    EXPECT_TRUE(manager.speakersList().isEmpty());
    EXPECT_TRUE(manager.speakerItemsList()->isEmpty());
}

TEST_F(SpeakerLoss, EachLostSpeakerLeavesTenSecondsAfterItsOwnLoss)
{
    using namespace std::chrono_literals;
    // a is lost at 0 s and b at 5 s on the test's clock, so with a wait of 10 s they leave at 10 s
    // and 15 s. One shared check would take both at once or restart a's wait at b's loss.
    qm::test::FakeClock clock;
    manager.setAliveCheckWait(10s);
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect});
    const auto lose = [&](const std::shared_ptr<ZQSpeaker> &speaker) {
        manager.removeItemWithSpeaker(speaker);
        manager.waitForJobs();
        qm::test::pumpMainQueue(); // its check starts
    };
    const auto advance = [&](std::chrono::milliseconds by) {
        clock.advance(by);
        qm::test::pumpMainQueue();
        qm::test::pumpMainQueue(); // the end of a check posts from a further main-queue turn
    };
    lose(a);
    advance(5s);
    lose(b);
    EXPECT_EQ(entries(), 1);
    // 5 s and 4.999 s make 9.999 s, one millisecond before a is due, and the next step lands on 10
    // s exactly.
    advance(4999ms);
    EXPECT_EQ(recorder.count(), 0);
    advance(1ms);
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].object, a.get());
    EXPECT_EQ(manager.speakersList(), (QList<std::shared_ptr<ZQSpeaker>>{b, c}));
    // Now at 14.999 s, b has waited 9.999 s: a's leaving neither took b along nor restarted its
    // wait.
    advance(4999ms);
    EXPECT_EQ(recorder.count(), 1);
    advance(1ms);
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[1].object, b.get());
    EXPECT_EQ(manager.speakersList(), QList<std::shared_ptr<ZQSpeaker>>{c});
}
