// The groups manager: groups formed from the speakers' main information and group events, and the
// bar entries that follow them.

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip, const QString &mac)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    info->setRealMacAddress(mac);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    speaker->setName(QStringLiteral("Speaker ") + ip);
    return speaker;
}

// Three listed speakers and a groups manager driven by posted notifications. Members initialise in
// declaration order, so the groups manager already exists when the constructor body lists the
// speakers, and it is destroyed before the speakers manager it was given by reference.
class GroupsManager : public ::testing::Test
{
protected:
    GroupsManager()
    {
        for (const auto &s : {a, b, c})
            speakers.appendSpeaker(s);
    }
    // Runs before the members are destroyed, so work still queued finishes while the managers it
    // may touch are alive.
    void TearDown() override { qm::test::drainQueues(); }

    // The speaker travels as the notification's sender, in a shared pointer to void. The dynamic
    // cast yields the address of the most derived object and shares ownership, so the speaker
    // lives at least as long as the post.
    void post(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &info = {})
    {
        qm::NotificationCenter::defaultCenter().post(name, std::dynamic_pointer_cast<void>(speaker), info);
    }
    QStringList bar()
    {
        speakers.waitForJobs();
        const ZQSpeakerItemList items = speakers.speakerItemsList().value_or(ZQSpeakerItemList{});
        QStringList out;
        for (const auto &item : items)
            out << (item->group() ? QStringLiteral("G:") : QString()) + (item->speaker() ? item->speaker()->ipAddress() : QString());
        return out;
    }

    qm::Defaults::TestScope defaults;
    ZQSpeakersManager speakers;
    std::shared_ptr<ZQSpeaker> a = speakerAt("127.0.0.2", "AA:00:00:00:00:02"), b = speakerAt("127.0.0.3", "AA:00:00:00:00:03"),
                               c = speakerAt("127.0.0.4", "AA:00:00:00:00:04");
    ZQGroupsManager groups{speakers};
};

} // namespace

TEST_F(GroupsManager, UngroupedSpeakersBecomeSingleEntries)
{
    // Not a main and no main address: the report places the speaker in no group, so it gets an
    // entry of its own.
    for (const auto &s : {a, b, c})
        post(kUICMainInfoNotification, s, {{kZQResponseGroupSpeakerIsMain, false}, {kZQResponseGroupMainIPKey, ""}});
    EXPECT_EQ(bar(), (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    EXPECT_TRUE(groups.groupsList().isEmpty());
    // Something that is not a listed speaker is ignored.
    qm::NotificationCenter::defaultCenter().post(kUICMainInfoNotification, std::make_shared<int>(1), {});
    // The stray post carried an int as its sender, so the bar must still hold the same three
    // entries.
    EXPECT_EQ(bar().size(), 3);
}

TEST_F(GroupsManager, StartThenJoinsCompleteTheGroupAndUngroupDissolvesIt)
{
    for (const auto &s : {a, b, c})
        post(kUICMainInfoNotification, s, {});
    qm::test::NotificationRecorder recorder({kZQSpeakerGroupCreationDidEnd});
    post(kUICSpeakerGroupDidStart, a);
    const QVariantMap sub{{kZQResponseGroupMainIPKey, "127.0.0.2"}, {kZQResponseGroupMainMacAddrKey, "AA:00:00:00:00:02"},
                          {kZQResponseGroupSpeakersCount, 3}};
    // The main's own join has an empty main address, since it follows nobody. It must not open a
    // second group beside the one the start event made.
    post(kZQSpeakerDidJoinGroup, a, {{kZQResponseGroupMainIPKey, ""}, {kZQResponseGroupSpeakersCount, 3}});
    post(kZQSpeakerDidJoinGroup, b, sub);
    ASSERT_EQ(groups.groupsList().size(), 1);
    const auto group = groups.groupsList().first();
    // Main and one sub make two of the three announced, so the group is still incomplete.
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::BeingCreated));
    // The third member brings the group up to its announced count, which switches the status and
    // folds the three speakers into one bar entry.
    post(kZQSpeakerDidJoinGroup, c, sub);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::Complete));
    EXPECT_EQ(group->subSpeakers().size(), 2);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2"}));
    qm::test::pumpMainQueue();
    // One creation notice for the whole group, with the main as its object, however many joins
    // came before it.
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].object, a.get());

    // Sent by the main, an ungroup ends the whole group, and the subs get single entries again
    // without any event of their own.
    post(kUICSpeakerGroupDidUngroup, a);
    EXPECT_TRUE(groups.groupsList().isEmpty());
    EXPECT_EQ(bar(), (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
}

TEST_F(GroupsManager, ASubBeforeItsMainWaitsWithoutMain)
{
    ZQSpeakersManager elsewhere;
    ZQGroupsManager lonely(elsewhere);
    elsewhere.appendSpeaker(b);
    const auto group = lonely.addSpeaker(b, "127.0.0.2", "AA:00:00:00:00:02", 2);
    EXPECT_EQ(group->mainSpeaker(), nullptr);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::WithoutMain));
    elsewhere.waitForJobs();
    ASSERT_TRUE(elsewhere.speakerItemsList().has_value());
    // The waiting sub still accounts for one entry in the bar; the absent main adds none.
    EXPECT_EQ(elsewhere.speakerItemsList()->size(), 1);
}

// The reported name "Group 0" is replaced by the speaker's own name, while another name such as
// "Evening" is kept as it came.
TEST_F(GroupsManager, GroupZeroShowsTheSpeakersOwnName)
{
    post(kUICGroupNameNotification, a, {{kZQResponseGroupNameKey, "Group 0"}});
    EXPECT_EQ(a->groupName(), a->name());
    post(kUICGroupNameNotification, b, {{kZQResponseGroupNameKey, "Evening"}});
    EXPECT_EQ(b->groupName(), "Evening");
}

TEST_F(GroupsManager, AnUngroupFromASubRemovesOnlyIt)
{
    post(kUICSpeakerGroupDidStart, a);
    const QVariantMap sub{{kZQResponseGroupMainIPKey, "127.0.0.2"}, {kZQResponseGroupSpeakersCount, 3}};
    post(kZQSpeakerDidJoinGroup, b, sub);
    post(kZQSpeakerDidJoinGroup, c, sub);
    // The sender decides the effect: from a sub, the event takes out that sub alone. The group
    // keeps its main and the other sub although 3 speakers were announced.
    post(kUICSpeakerGroupDidUngroup, c);
    ASSERT_EQ(groups.groupsList().size(), 1);
    EXPECT_EQ(groups.groupsList().first()->subSpeakers(), (QList<std::shared_ptr<ZQSpeaker>>{b}));
    // The removed sub comes back as a single entry behind the group's.
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2", "127.0.0.4"}));
}

namespace {

// Gives `main` an AV source for a home-theatre unit at `ip` with hardware address `mac`.
void giveHomeTheatre(const std::shared_ptr<ZQSpeaker> &main, const QString &ip, const QString &mac)
{
    auto source = std::make_shared<ZQAVSpeakerSource>();
    source->setDeviceType(4);
    source->setDeviceIP(ip);
    source->setDeviceMACAddr(mac);
    source->setDeviceName(QStringLiteral("Soundbar"));
    main->setAVSources({source});
}

} // namespace

TEST_F(GroupsManager, AHomeTheatreUnitJoinsAndLeavesItsMainsGroup)
{
    giveHomeTheatre(a, "127.0.0.5", "AA:00:00:00:00:05");
    // A main's report with a count of 2 creates the group before any sub is known, leaving one
    // place for the unit.
    post(kUICMainInfoNotification, a, {{kZQResponseGroupSpeakerIsMain, true}, {kZQResponseGroupSpeakersCount, 2}});
    ASSERT_EQ(groups.groupsList().size(), 1);
    const auto group = groups.groupsList().first();
    // Not grouped: nothing joins.
    post(kUICHtsMainInfoNotification, a, {{kZQResponseGroupSpeakerIsGrouped, false}, {kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}});
    EXPECT_TRUE(group->subSpeakers().isEmpty());
    post(kUICHtsMainInfoNotification, a, {{kZQResponseGroupSpeakerIsGrouped, true}, {kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}});
    ASSERT_EQ(group->subSpeakers().size(), 1);
    // The unit is no listed speaker. It is an object of the home-theatre subclass, made from the
    // main's AV source.
    const auto unit = std::dynamic_pointer_cast<ZQHTSSpeaker>(group->subSpeakers().first());
    ASSERT_TRUE(unit);
    // The notification gave just the hardware address. The IP comes from the source with that
    // address, so the source must be set before the report.
    EXPECT_EQ(unit->ipAddress(), QStringLiteral("127.0.0.5"));
    // The unit refers back to its group weakly, so the two do not keep each other alive.
    EXPECT_EQ(unit->group().lock(), group);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::Complete));
    // A second report finds the unit already in the group.
    post(kUICHtsMultispkGroupNotification, a, {{kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}, {kZQResponseGroupMainIPKey, "127.0.0.2"}});
    EXPECT_EQ(group->subSpeakers().size(), 1);

    // The answer's own post names the main unit: ignored. The unit's own ungroup removes it.
    unit->setSurroundInfo(std::make_shared<ZQSurroundInfo>());
    post(kUICHtsUngroupNotification, a, {{kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}});
    EXPECT_EQ(group->subSpeakers().size(), 1);
    // Here the unit itself is the sender, which is what tells its own ungroup from the one posted
    // for the main above.
    qm::NotificationCenter::defaultCenter().post(kUICHtsUngroupNotification, std::dynamic_pointer_cast<void>(unit));
    EXPECT_TRUE(group->subSpeakers().isEmpty());
    EXPECT_EQ(unit->surroundInfo(), nullptr);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2"})); // a unit gets no entry of its own
}

TEST_F(GroupsManager, ClearingEmptiesEverythingAndSelectsNothing)
{
    for (const auto &s : {a, b})
        post(kUICMainInfoNotification, s, {});
    // Starting a group on the third speaker gives the clearing both single entries and a group to
    // remove.
    post(kUICSpeakerGroupDidStart, c);
    speakers.waitForJobs();
    speakers.setSelectedSpeakerListItem(speakers.speakerItemsList()->first());
    // Delivers the notices of the set-up before the recorder exists, so that it sees just those of
    // the clearing.
    qm::test::pumpMainQueue();
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange, kZQSpeakerListDidUpdate});
    speakers.clearSpeakerList();
    speakers.waitForJobs();
    ASSERT_TRUE(recorder.waitForCount(3));
    EXPECT_TRUE(groups.groupsList().isEmpty());
    EXPECT_TRUE(speakers.speakersList().isEmpty());
    // The list is present but empty, unlike the list of a registry that has not built one yet.
    EXPECT_TRUE(speakers.speakerItemsList()->isEmpty());
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kZQSelectedSpeakerWillChange));
    // The notice before the change carries no speaker, as nothing will be selected; the one after
    // it carries the speaker that was selected until then.
    EXPECT_EQ(records[0].object, nullptr);
    EXPECT_EQ(records[1].name, QString(kZQSelectedSpeakerDidChange));
    EXPECT_EQ(records[1].object, a.get());
    // The list update comes last, so a listener to it already finds the selection gone.
    EXPECT_EQ(records.back().name, QString(kZQSpeakerListDidUpdate));
    EXPECT_EQ(speakers.selectedZQSpeaker(), nullptr);
}
