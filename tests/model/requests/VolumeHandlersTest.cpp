// Volume and mute answers: other clients' queries and this client's own level echo are dropped, a
// refused own change is followed by the true level, home-theatre answers reach only the unit of
// the group with that address.

#include "HandlerFixtures.h"

#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/NotificationRecorder.h"

using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

class VolumeHandlers : public ::testing::Test
{
protected:
    // The speaker is created by its member initialiser, which runs before this body, so it can be
    // used here although it is declared further down. Level 12 is the value the tests expect to
    // find when an answer was ignored.
    VolumeHandlers() { speaker->volume()->setCurrentLevel(12); }
    // This runs before the fixture's members are destroyed, so queued work is finished while the
    // speaker still exists.
    void TearDown() override { qm::test::drainQueues(); }
    // The name by which a request identifier is recognised as this client's own; the tests use
    // "other-host" for anybody else.
    QString mine() const { return speaker->clientSocketMobileName(); }

    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

} // namespace

TEST_F(VolumeHandlers, VolumeLevelFilterTable)
{
    struct Case
    {
        const char *name;
        QString identifier;
        bool handled;
    };
    // The filter looks at the request and its sender together. A set by this client is dropped but
    // one by another client is news; for a get it is the other way round. An answer without an
    // identifier, or with one that cannot be parsed, is treated as a report and handled.
    const Case cases[] = {
        {"own SetVolume echo", requestId("SetVolume", mine()), false},
        {"other client's SetVolume", requestId("SetVolume", "other-host"), true},
        {"other client's GetVolume", requestId("GetVolume", "other-host"), false},
        {"own GetVolume", requestId("GetVolume", mine()), true},
        {"unsolicited report", QString(), true},
        {"not JSON", QStringLiteral("{oops"), true},
    };
    for (const Case &c : cases) {
        // Level and log are reset on each pass. Otherwise the 21 left by a handled row would make
        // a dropped row look handled.
        speaker->volume()->setCurrentLevel(12);
        speaker->clearSent();
        qm::test::NotificationRecorder recorder({kUICVolumeLevelNotification});
        runAnswer(uicAnswer("VolumeLevel", "ok", "<volume>21</volume>", c.identifier), speaker);
        EXPECT_EQ(speaker->volume()->currentLevel(), c.handled ? 21 : 12) << c.name;
        EXPECT_EQ(recorder.count(), c.handled ? 1 : 0) << c.name;
        // A handled level is followed by exactly one question about the mute state; a dropped one
        // must not cause any traffic.
        EXPECT_EQ(speaker->sentNames(), c.handled ? QStringList{"GetMute"} : QStringList{}) << c.name;
        if (c.handled) {
            EXPECT_EQ(recorder.records()[0].object, speaker.get()) << c.name;
            // The follow-up carries a request identifier like every request of the application.
            const QJsonObject id = QJsonDocument::fromJson(speaker->sent()[0].identifier.toUtf8()).object();
            EXPECT_EQ(id.value("requestName").toString(), QStringLiteral("GetMute")) << c.name;
        }
    }
}

TEST_F(VolumeHandlers, ARefusedOwnChangePostsTheErrorAndRereadsTheLevel)
{
    qm::test::NotificationRecorder recorder({kUICVolumeLevelErrorNotification, kUICVolumeLevelNotification});
    // The refused set is not filtered out as the successful echo is. It posts the error, leaves
    // the level at 12 and asks the speaker for the level that really applies.
    runAnswer(uicAnswer("VolumeLevel", "ng", "<errmessage>no</errmessage>", requestId("SetVolume", mine())), speaker);
    EXPECT_EQ(recorder.count(kUICVolumeLevelErrorNotification), 1);
    EXPECT_EQ(recorder.count(kUICVolumeLevelNotification), 0);
    EXPECT_EQ(speaker->sentNames(), QStringList{"GetVolume"});
    EXPECT_EQ(speaker->volume()->currentLevel(), 12);
    // A refusal of anything else only reports.
    speaker->clearSent();
    // A refused read does not lead to another read; otherwise a speaker that keeps refusing would
    // be asked again and again. The error count rises from 1 to 2 because the recorder covers both
    // answers.
    runAnswer(uicAnswer("VolumeLevel", "ng", "", requestId("GetVolume", mine())), speaker);
    EXPECT_EQ(recorder.count(kUICVolumeLevelErrorNotification), 2);
    EXPECT_TRUE(speaker->sentNames().isEmpty());
}

TEST_F(VolumeHandlers, MuteFlagIsClearedOnlyByOff)
{
    qm::test::NotificationRecorder recorder({kUICMuteStatusNotification});
    // The order matters: each "off" clears the flag so that the next answer has something to
    // change. "ON" in capitals mutes, and so does the last answer, which has no mute element at
    // all, since anything but "off" counts as muted.
    for (const auto &[response, muted] : {std::pair{"<mute>on</mute>", true}, {"<mute>off</mute>", false},
                                          {"<mute>ON</mute>", true}, {"<mute>off</mute>", false}, {"", true}}) {
        runAnswer(uicAnswer("MuteStatus", "ok", response), speaker);
        EXPECT_EQ(speaker->isMute(), muted) << response;
    }
    // Another client's query is dropped; this client's own change echo is not.
    runAnswer(uicAnswer("MuteStatus", "ok", "<mute>off</mute>", requestId("GetMute", "other-host")), speaker);
    // The flag is still set from the last pass of the loop, so the dropped "off" shows by leaving
    // it so.
    EXPECT_TRUE(speaker->isMute());
    runAnswer(uicAnswer("MuteStatus", "ok", "<mute>off</mute>", requestId("SetMute", mine())), speaker);
    EXPECT_FALSE(speaker->isMute());
    // Five posts come from the loop and one from this client's own change; the other client's
    // query adds none.
    EXPECT_EQ(recorder.count(), 6);
    // Unlike a level answer, a mute answer asks for nothing further.
    EXPECT_TRUE(speaker->sentNames().isEmpty());
}

namespace {

// A main speaker in a group with a home-theatre unit (type 5) and a plain speaker.
class HtsVolumeHandlers : public VolumeHandlers
{
protected:
    HtsVolumeHandlers()
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp("127.0.0.5");
        info->setSpeakerType(5);
        info->setRealMacAddress("AA:00:00:00:00:05");
        // The cast gives a unit only if the information above made the factory build the
        // home-theatre class, so the speaker type has to be set before this call.
        unit = std::dynamic_pointer_cast<ZQHTSSpeaker>(ZQSpeaker::speakerWithInfo(info));
        speakers.appendSpeaker(speaker);
        auto group = groups.addSpeaker(speaker, "", "", 2);
        group->addSubSpeaker(unit);
        // Different from the main speaker's 12 and from the 33 in the answers, so a level written
        // to the wrong speaker, or not written, can be recognised.
        unit->volume()->setCurrentLevel(7);
    }

    // The order of these members matters: the defaults scope is built before the managers and
    // destroyed after them, and the groups manager needs the speakers manager to exist first.
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager speakers;
    ZQGroupsManager groups{speakers};
    std::shared_ptr<ZQHTSSpeaker> unit;
};

} // namespace

TEST_F(HtsVolumeHandlers, TheMatchingUnitGetsTheLevelAndIsAskedForItsMute)
{
    qm::test::NotificationRecorder recorder({kUICHtsVolumeLevelNotification});
    // The answer arrives at the main speaker, and the address inside it picks the unit whose level
    // is set.
    runAnswer(uicAnswer("HtsVolumeLevel", "ok", "<volume>33</volume><htsmacaddr>AA:00:00:00:00:05</htsmacaddr>"), speaker);
    EXPECT_EQ(unit->volume()->currentLevel(), 33);
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].userInfo.value(kZQResponseHTSKey).value<std::shared_ptr<ZQHTSSpeaker>>(), unit);
    // The follow-up question also goes out through the main speaker, not the unit, so it must name
    // the unit by its address.
    ASSERT_EQ(speaker->sent().size(), 1);
    EXPECT_EQ(speaker->sent()[0].name, QStringLiteral("GetHtsMute"));
    EXPECT_EQ(speaker->sent()[0].values, QStringList{"AA:00:00:00:00:05"});
}

TEST_F(HtsVolumeHandlers, AnAddressOfNoUnitChangesNothing)
{
    qm::test::NotificationRecorder recorder({kUICHtsVolumeLevelNotification, kUICHtsMuteStatusNotification});
    // The address differs from the unit's only in the case of its first two letters, which is
    // enough to miss it: the comparison is exact. The mute answer after it has a different last
    // pair.
    runAnswer(uicAnswer("HtsVolumeLevel", "ok", "<volume>33</volume><htsmacaddr>aa:00:00:00:00:05</htsmacaddr>"), speaker);
    runAnswer(uicAnswer("HtsMuteStatus", "ok", "<mute>on</mute><htsmacaddr>AA:00:00:00:00:09</htsmacaddr>"), speaker);
    EXPECT_EQ(unit->volume()->currentLevel(), 7);
    EXPECT_FALSE(unit->isMute());
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_TRUE(speaker->sentNames().isEmpty());
}

TEST_F(HtsVolumeHandlers, ARefusedUnitChangeRereadsTheUnitsLevel)
{
    // As with the main volume, a refused own change leads to a new read, here with the unit's
    // address so that the right level comes back.
    runAnswer(uicAnswer("HtsVolumeLevel", "ng", "<htsmacaddr>AA:00:00:00:00:05</htsmacaddr>",
                        requestId("SetHtsVolume", mine())),
              speaker);
    ASSERT_EQ(speaker->sent().size(), 1);
    EXPECT_EQ(speaker->sent()[0].name, QStringLiteral("GetHtsVolume"));
    EXPECT_EQ(speaker->sent()[0].values, QStringList{"AA:00:00:00:00:05"});
    // The counterpart to the unmatched address in the previous test: with the exact address the
    // mute state does reach the unit.
    runAnswer(uicAnswer("HtsMuteStatus", "ok", "<mute>on</mute><htsmacaddr>AA:00:00:00:00:05</htsmacaddr>"), speaker);
    EXPECT_TRUE(unit->isMute());
}
