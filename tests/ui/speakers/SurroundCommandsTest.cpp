// The surround set-up's command sequence over fake speakers, decoded on the fakes: the forming
// commands and their values for a pair, a soundbar and an AV input, channel volumes out of range,
// an unchanged group, a changed one waiting for its ungroup announcement (posted from another
// thread), and one forming per announcement.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSurroundSetup.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQSurroundSpeakersController.h"

#include <QStringList>

#include <memory>
#include <thread>

namespace qm::test {
namespace {

class SurroundCommandsTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        dialog.reset();
        SpeakerViewsTest::TearDown();
    }
    ZQSurroundSetup &open(const std::shared_ptr<ZQSpeaker> &main, int channels)
    {
        dialog = std::make_unique<ZQSurroundSetup>(manager);
        auto *chooser = dialog->surroundSpeakersController();
        chooser->setMainSpeaker(main);
        chooser->updateNestsByChannel(channels);
        chooser->updateMainSpeaker(main);
        dialog->setChannelNumber(channels);
        return *dialog;
    }
    void put(const std::shared_ptr<ZQSpeaker> &speaker, const char *position)
    {
        auto *chooser = dialog->surroundSpeakersController();
        chooser->addSpeaker(speaker, chooser->searchNestAtPositionName(QString::fromLatin1(position)));
    }
    QStringList values(const std::shared_ptr<ZQSpeaker> &speaker, const char *name, int index = 0)
    {
        const auto list = commands(fakeOf(speaker), name);
        return index < list.size() ? list.at(index).values : QStringList{QStringLiteral("<none>")};
    }
    // The listed entry of a surround group of `main` and `subs` at `channels`, selected.
    void selectSurroundGroup(const std::shared_ptr<ZQSpeaker> &main, const QList<std::shared_ptr<ZQSpeaker>> &subs,
                             const QStringList &channels)
    {
        auto group = groupOf(main, subs);
        makeSurround(group, channels);
        listGroup(group);
        for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList()))
            if (item->group() == group)
                select(item);
    }

    std::unique_ptr<ZQSurroundSetup> dialog;
};

TEST_F(SurroundCommandsTest, APairIsFormedMainThenSubThenSelect)
{
    const auto a = arrive(141), b = arrive(142);
    a->setChannelVolume(-6);
    b->setChannelVolume(9);
    open(a, 2);
    put(b, "fr");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultichGroupSub"));
    EXPECT_EQ(values(a, "SetMultichGroupMain"),
              (QStringList{a->name(), "1", "2", a->realMacAddress(), a->name(), "speaker", "fl", "-6", b->ipAddress(),
                           b->realMacAddress(), "fr"}));
    EXPECT_EQ(values(b, "SetMultichGroupSub"),
              (QStringList{a->name(), "1", "2", a->ipAddress(), a->realMacAddress(), "fr", "0", "speaker"}));
    EXPECT_EQ(b->channelVolume(), 0);
    const QStringList sent = commandNames(fakeOf(a));
    EXPECT_LT(sent.indexOf("SetMultichGroupMain"), sent.indexOf("SelectSpk"));
}

TEST_F(SurroundCommandsTest, ASoundbarSendsFrontAndAnAvInputItsDevice)
{
    const auto a = arrive(141), b = arrive(142), c = arrive(143);
    a->remoteDeviceInfo()->setSpeakerType(2);
    open(a, 3);
    put(c, "rr");
    put(b, "rl");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    const QStringList main = values(a, "SetMultichGroupMain");
    ASSERT_EQ(main.size(), 14);
    EXPECT_EQ(main.mid(2, 1), QStringList{"3"});
    EXPECT_EQ(main.at(6), QStringLiteral("front"));
    EXPECT_EQ(main.at(10), QStringLiteral("rl"));
    EXPECT_EQ(main.at(13), QStringLiteral("rr"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultichGroupSub"));
    ASSERT_TRUE(waitCommands(fakeOf(c), "SetMultichGroupSub"));

    a->remoteDeviceInfo()->setSpeakerType(1);
    a->setSurroundInfo(nullptr);
    auto tv = avDevice(1, QStringLiteral("Television"), QStringLiteral("10.0.0.8"), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    tv->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    a->setConnectionSource(tv);
    open(a, 2);
    put(b, "fr");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk", 2));
    EXPECT_EQ(values(a, "SetMultichGroupMain", 1).mid(3, 3), (QStringList{"aa:bb:cc:dd:ee:ff", "Television", "tv"}));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultichGroupSub", 2));
    EXPECT_EQ(values(b, "SetMultichGroupSub", 1).last(), QStringLiteral("tv"));
}

TEST_F(SurroundCommandsTest, AnExistingGroupIsUngroupedFirstOnlyWhenItChanged)
{
    const auto a = arrive(141), b = arrive(142), c = arrive(143);
    selectSurroundGroup(a, {b}, {"fl", "fr"});
    // Unchanged: nothing at all.
    open(a, 2);
    put(b, "fr");
    dialog->startSurroundAction();
    EXPECT_FALSE(dialog->isWaitingForUngroup());

    // The member moved to another slot: ungroup first, form after the announcement.
    open(a, 3);
    put(b, "c");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetUngroup"));
    EXPECT_TRUE(dialog->isWaitingForUngroup());
    // A second Done replaces the wait; one announcement forms once.
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetUngroup", 2));
    processEvents();
    EXPECT_EQ(commandsNamed(fakeOf(a), "SetMultichGroupMain"), 0);
    std::thread([&] { qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, a); }).join();
    pumpMainQueue();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    EXPECT_EQ(values(a, "SetMultichGroupMain").at(2), QStringLiteral("2"));
    EXPECT_EQ(values(a, "SetMultichGroupMain").last(), QStringLiteral("c"));
    std::thread([&] { qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, a); }).join();
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(commandsNamed(fakeOf(a), "SetMultichGroupMain"), 1);
    EXPECT_FALSE(dialog->isWaitingForUngroup());

    // Another member in the same slot counts as changed; the wait goes with the dialog. (The
    // announcement dissolved the group in the model: the main speaker is made a surround one again.)
    auto surround = std::make_shared<ZQSurroundInfo>();
    surround->setChannelType(QStringLiteral("fl"));
    a->setSurroundInfo(surround);
    open(a, 2);
    put(c, "fr");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetUngroup", 3));
    dialog.reset();
    std::thread([&] { qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, a); }).join();
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(commandsNamed(fakeOf(a), "SetMultichGroupMain"), 1);
    EXPECT_EQ(commandsNamed(fakeOf(a), "SetUngroup"), 3);
}

TEST_F(SurroundCommandsTest, TheFormingAfterAnUngroupSendsTheArrangementPlacedAtDone)
{
    const auto a = arrive(141), b = arrive(142), c = arrive(143);
    selectSurroundGroup(a, {b}, {"fl", "fr"});
    // B moved to the centre, C added at front right: ungroup first.
    open(a, 3);
    put(b, "c");
    put(c, "fr");
    dialog->startSurroundAction();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetUngroup"));
    // Before the announcement the placement page is opened again and laid out anew: its slots
    // now hold other speakers than those the user confirmed.
    auto *chooser = dialog->surroundSpeakersController();
    chooser->updateNestsByChannel(2);
    chooser->speakerSwipe(QStringLiteral("fl"), QStringLiteral("fr"));
    ASSERT_FALSE(chooser->nestCenter()->speaker());
    std::thread([&] { qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, a); }).join();
    pumpMainQueue();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    EXPECT_EQ(values(a, "SetMultichGroupMain"),
              (QStringList{a->name(), "1", "3", a->realMacAddress(), a->name(), "speaker", "fl", "0", b->ipAddress(),
                           b->realMacAddress(), "c", c->ipAddress(), c->realMacAddress(), "fr"}));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultichGroupSub"));
    ASSERT_TRUE(waitCommands(fakeOf(c), "SetMultichGroupSub"));
    EXPECT_EQ(values(b, "SetMultichGroupSub").at(5), QStringLiteral("c"));
    EXPECT_EQ(values(c, "SetMultichGroupSub").at(5), QStringLiteral("fr"));
}

TEST_F(SurroundCommandsTest, EnteringTheTestPageAndOpeningAskTheSpeakers)
{
    const auto a = arrive(141), b = arrive(142), c = arrive(143);
    open(a, 4);
    put(b, "fr");
    put(c, "rl");
    dialog->sendInitialRequests();
    dialog->sendEQRequests();
    ASSERT_TRUE(waitCommands(fakeOf(a), "GetChVolMultich"));
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetEqualizeVolMultich"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetEqualizeVolMultich"));
    ASSERT_TRUE(waitCommands(fakeOf(c), "SetEqualizeVolMultich"));
    // Dragged back onto the strip: a sub returns, the main speaker stays.
    dialog->addedToScrollViewPanel(QStringLiteral("rl"));
    dialog->addedToScrollViewPanel(QStringLiteral("fl"));
    auto *chooser = dialog->surroundSpeakersController();
    EXPECT_FALSE(chooser->nestRl()->speaker());
    EXPECT_EQ(chooser->nestFl()->speaker(), a);
}

} // namespace
} // namespace qm::test
