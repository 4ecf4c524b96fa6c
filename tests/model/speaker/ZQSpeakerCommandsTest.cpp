// The speaker's own commands as the speaker receives them: each speaker object talks to a fake
// speaker of its own address, which decodes the requests on its side.

#include "fakes/FakeSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroupLink.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "model/SpeakerFixtures.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qm::test::FakeSpeaker;
using Params = std::vector<std::pair<std::string, std::string>>;

namespace {

// A group with fixed members, so tests can set up a membership without going through grouping
// commands. The main speaker may be null, which one test uses for a group that lacks one.
class TestGroup : public ZQSpeakerGroupLink
{
public:
    TestGroup(std::shared_ptr<ZQSpeaker> main, ZQSpeakerList subs) : m_main(std::move(main)), m_subs(std::move(subs)) {}
    std::shared_ptr<ZQSpeaker> mainSpeaker() const override { return m_main; }
    ZQSpeakerList subSpeakers() const override { return m_subs; }

private:
    std::shared_ptr<ZQSpeaker> m_main;
    ZQSpeakerList m_subs;
};

// Parameters are kept as a list of pairs, so comparisons include their order, and a name that
// repeats, such as subspkip, keeps each of its values.
struct Command
{
    std::string name;
    Params params;
};

// Each speaker created here has a fake of its own on a loopback address, and tests compare what
// those fakes decoded. Speakers and fakes are stored side by side in creation order.
class ZQSpeakerCommands : public ::testing::Test
{
protected:
    // Sockets are closed and the speakers leave the directory before the queues are drained, so
    // work still queued runs while the fixture's members exist.
    void TearDown() override
    {
        for (const auto &speaker : speakers) {
            speaker->closeSocket();
            directory.remove(speaker);
        }
        qm::test::drainQueues();
    }

    // A connected speaker with a fake of its own at 127.0.0.<host>.
    std::shared_ptr<ZQSpeaker> speakerAt(int host, const QString &name, int speakerType = 1)
    {
        const QString ip = QStringLiteral("127.0.0.%1").arg(host);
        // The fake lives on the heap, so this reference and those from earlier calls stay valid
        // when the vector grows.
        auto &fake = *fakes.emplace_back(std::make_unique<FakeSpeaker>());
        EXPECT_TRUE(fake.start(ip.toStdString()));
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(ip);
        // The host is padded to two decimal digits: host 2 gives an address ending in 02.
        info->setRealMacAddress(QStringLiteral("AA:00:00:00:00:%1").arg(host, 2, 10, QLatin1Char('0')));
        info->setSpeakerType(speakerType);
        auto speaker = ZQSpeaker::speakerWithInfo(info);
        speaker->setName(name);
        // The port is known only once the fake has started, and it has to be set before connect()
        // is called below.
        speaker->clientSocket()->setPort(fake.port());
        directory.add(speaker);
        EXPECT_TRUE(speaker->connect());
        speakers.push_back(speaker);
        return speaker;
    }

    // The index follows the order of the speakerAt() calls, not the host number: with hosts 1, 2
    // and 3 created in turn, index 1 is 127.0.0.2. An index without a fake throws.
    FakeSpeaker &fakeOf(size_t index) { return *fakes.at(index); }

    // The commands fake `index` received, once it has `count` of them.
    std::vector<Command> commandsOf(size_t index, size_t count)
    {
        // This waits for at least the given number. More may be there already and are returned
        // too, which is why callers check the size of the result.
        EXPECT_TRUE(fakeOf(index).waitForRequests(count));
        std::vector<Command> out;
        for (const auto &request : fakeOf(index).requests()) {
            EXPECT_TRUE(request.decoded);
            out.push_back({request.name, qm::test::commandParameters(request.text)});
        }
        return out;
    }

    qm::Defaults::TestScope defaults;
    qm::test::TestDirectory directory;
    // Declared before the speakers and so destroyed after them: a fake outlasts the fixture's own
    // hold on its speaker.
    std::vector<std::unique_ptr<FakeSpeaker>> fakes;
    ZQSpeakerList speakers;
};

const Params kMuteOff{{"mute", "off"}};
const Params kMuteOn{{"mute", "on"}};

// The pair that stands for one member in a group command, IP before MAC; it is repeated for each
// member.
Params memberParams(const char *ip, const char *mac)
{
    return {{"subspkip", ip}, {"subspkmacaddr", mac}};
}

} // namespace

TEST_F(ZQSpeakerCommands, VolumeSendsTheScaledLevelThenUnmutesTwice)
{
    struct Row
    {
        double fraction;
        int maximum;
        const char *level;
    };
    // The level is fraction times maximum, rounded to the nearest whole number: 0.25 of 30 is 7.5
    // and becomes 8, 0.75 of 50 is 37.5 and becomes 38.
    const Row rows[] = {{0.5, 30, "15"}, {0.25, 30, "8"}, {0.75, 50, "38"}, {0.3, 30, "9"}};
    const auto speaker = speakerAt(1, QStringLiteral("Living"));
    // The fake keeps all requests from the start, so the total grows by three per row, and only
    // the last three belong to the current one. In the second row the test waits for six and looks
    // at indexes 3 to 5.
    size_t expected = 0;
    for (const Row &row : rows) {
        // Set before the level, since the fraction is scaled by this maximum.
        speaker->volume()->setMaxLevel(row.maximum);
        speaker->setVolumeLevel(row.fraction);
        // The speaker object stores the same rounded level that it sends.
        EXPECT_EQ(speaker->volume()->currentLevel(), std::stoi(row.level));
        expected += 3;
        const auto commands = commandsOf(0, expected);
        // Guards the indexing from the end below.
        ASSERT_EQ(commands.size(), expected);
        EXPECT_EQ(commands[expected - 3].name, "SetVolume");
        EXPECT_EQ(commands[expected - 3].params, (Params{{"volume", row.level}})) << row.fraction;
        EXPECT_EQ(commands[expected - 2].name, "SetMute");
        EXPECT_EQ(commands[expected - 2].params, kMuteOff);
        EXPECT_EQ(commands[expected - 1].params, kMuteOff);
    }
}

TEST_F(ZQSpeakerCommands, MuteOutsideAGroupGoesTwiceToThisSpeakerOnly)
{
    const auto living = speakerAt(1, QStringLiteral("Living"));
    speakerAt(2, QStringLiteral("Kitchen"));
    living->setMuteStatus(true);
    const auto commands = commandsOf(0, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].params, kMuteOn);
    EXPECT_EQ(commands[1].params, kMuteOn);
    // Waiting for the first speaker says nothing about the second; draining first gives a wrongly
    // sent command time to arrive.
    qm::test::drainQueues();
    EXPECT_TRUE(fakeOf(1).requests().empty());
}

TEST_F(ZQSpeakerCommands, MuteInASurroundGroupReachesEveryMemberAndThisSpeakerOnceMore)
{
    // These three become fakes 0, 1 and 2, which the counts below refer to.
    const auto main = speakerAt(1, QStringLiteral("Living"));
    const auto left = speakerAt(2, QStringLiteral("Left"));
    const auto right = speakerAt(3, QStringLiteral("Right"));
    const auto group = std::make_shared<TestGroup>(main, ZQSpeakerList{left, right});
    for (const auto &member : {main, left, right})
        member->setGroup(group);
    // Only the speaker that gets the mute call carries surround information; with it, the call
    // goes out to the whole group.
    left->setSurroundInfo(std::make_shared<ZQSurroundInfo>());

    left->setMuteStatus(false);
    EXPECT_EQ(commandsOf(0, 1).size(), 1u);
    EXPECT_EQ(commandsOf(1, 2).size(), 2u); // once as a member, once at the end
    EXPECT_EQ(commandsOf(2, 1).size(), 1u);
    qm::test::drainQueues();
    // The earlier waits prove a minimum only. After draining, the exact count shows that the other
    // members were not muted twice.
    EXPECT_EQ(fakeOf(0).requests().size(), 1u);
    EXPECT_EQ(fakeOf(2).requests().size(), 1u);
}

TEST_F(ZQSpeakerCommands, GroupCreationSendsTheMainSubAndSelectCommands)
{
    // Has to exist before the grouping call, or the notification would be missed.
    qm::test::NotificationRecorder recorder({QString(kZQSpeakerGroupCreationWillBegin)});
    const auto living = speakerAt(1, QStringLiteral("Living"));
    const auto kitchen = speakerAt(2, QStringLiteral("Kitchen"));
    const auto bath = speakerAt(3, QStringLiteral("Bath"));

    living->groupWithSpeakers({kitchen, bath});

    const auto main = commandsOf(0, 2);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].name, "SetMultispkGroupMain");
    // The group name joins the speaker names with " + ", main speaker first. The number of
    // speakers includes the main one: 1 + 2 = 3.
    Params expected{{"name", "Living + Kitchen + Bath"}, {"index", "1"}, {"spknum", "3"},
                    {"audiosourcemacaddr", "AA:00:00:00:00:01"}, {"audiosourcename", "Living"},
                    {"audiosourcetype", "speaker"}};
    // Member pairs follow in the order in which the speakers were passed, because the comparison
    // includes the order.
    for (const auto &p : memberParams("127.0.0.2", "AA:00:00:00:00:02"))
        expected.push_back(p);
    for (const auto &p : memberParams("127.0.0.3", "AA:00:00:00:00:03"))
        expected.push_back(p);
    EXPECT_EQ(main[0].params, expected);
    EXPECT_EQ(main[1].name, "SelectSpk");

    // Fakes 1 and 2 belong to the two sub speakers. Each gets the shared name and count, but the
    // main speaker's address in place of the member list.
    for (size_t sub : {1u, 2u}) {
        const auto commands = commandsOf(sub, 1);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].name, "SetMultispkGroupSub");
        EXPECT_EQ(commands[0].params, (Params{{"name", "Living + Kitchen + Bath"}, {"index", "1"}, {"spknum", "3"},
                                              {"mainspkip", "127.0.0.1"}, {"mainspkmacaddr", "AA:00:00:00:00:01"}}));
    }

    ASSERT_EQ(recorder.count(), 1);
    const auto record = recorder.records().front();
    // The notification comes from the main speaker's object itself, compared by address.
    EXPECT_EQ(record.object, static_cast<const void *>(living.get()));
    const auto subs = record.userInfo.value(kZQSpeakerGroupSubSpeakersKey).value<ZQSpeakerList>();
    // The list in the notification leaves out the main speaker and keeps the order of the call.
    EXPECT_EQ(subs, (ZQSpeakerList{kitchen, bath}));
}

TEST_F(ZQSpeakerCommands, GroupCreationWithAHomeTheatreUnitCountsItAndJoinsIt)
{
    // The name contains markup characters, so the test also shows that the group name reaches the
    // speaker unchanged.
    const auto living = speakerAt(1, QStringLiteral("Living & <Co>"));
    const auto kitchen = speakerAt(2, QStringLiteral("Kitchen"));
    const auto bath = speakerAt(3, QStringLiteral("Bath"));
    auto av = std::make_shared<ZQAVSpeakerSource>();
    av->setDeviceType(4);
    av->setDeviceMACAddr(QStringLiteral("AA:00:00:00:00:0B"));
    av->setDeviceIP(QStringLiteral("127.0.0.11"));
    av->setDeviceName(QStringLiteral("Theatre"));
    // Setting the source list gives the speaker an object for the home theatre unit, which is then
    // found by its MAC.
    living->setAVSources({av});
    const auto hts = std::dynamic_pointer_cast<ZQHTSSpeaker>(living->htsSpeakerWithMac(QStringLiteral("AA:00:00:00:00:0B")));
    // Without the unit the grouping call below would run as an ordinary one and the later checks
    // would mislead.
    ASSERT_TRUE(hts);

    living->groupWithSpeakers({kitchen, bath}, hts);
    EXPECT_EQ(living->htsToGroupWith(), hts);

    const std::string name = "Living & <Co> + Kitchen + Bath";
    const auto main = commandsOf(0, 3);
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[0].name, "SetMultispkGroupMain");
    // Six general parameters plus an IP and a MAC for each of three members: 6 + 3 * 2 = 12.
    ASSERT_EQ(main[0].params.size(), 12u);
    EXPECT_EQ(main[0].params[0].second, name);
    // Counts the main speaker, the two sub speakers and the unit.
    EXPECT_EQ(main[0].params[2].second, "4");
    // The unit comes last in the member list, after the ordinary sub speakers.
    EXPECT_EQ((Params{main[0].params.end() - 2, main[0].params.end()}), memberParams("127.0.0.11", "AA:00:00:00:00:0B"));
    // The unit's own joining command also goes to the main speaker, which is told by MAC which
    // unit is meant. It comes before the selection command.
    EXPECT_EQ(main[1].name, "SetHtsMultispkGroup");
    EXPECT_EQ(main[1].params, (Params{{"htsmacaddr", "AA:00:00:00:00:0B"}, {"name", name}, {"index", "1"}, {"type", "sub"},
                                      {"spknum", "4"}, {"mainspkip", "127.0.0.1"},
                                      {"mainspkmacaddr", "AA:00:00:00:00:01"}}));
    EXPECT_EQ(main[2].name, "SelectSpk");
    for (size_t sub : {1u, 2u}) {
        const auto commands = commandsOf(sub, 1);
        ASSERT_EQ(commands.size(), 1u);
        // The sub speakers must be told the same total, including the unit.
        EXPECT_EQ(commands[0].params[2].second, "4");
    }
}

TEST_F(ZQSpeakerCommands, HomeTheatreUnitSpeaksThroughItsGroupsMainSpeaker)
{
    const auto living = speakerAt(1, QStringLiteral("Living"));
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    // No fake listens at this address and the unit is never connected, so any command seen must
    // have gone through the main speaker.
    info->setIp(QStringLiteral("127.0.0.11"));
    info->setRealMacAddress(QStringLiteral("AA:00:00:00:00:0B"));
    info->setSpeakerType(kZQSpeakerTypeAVDevice);
    const auto hts = ZQSpeaker::speakerWithInfo(info);
    const auto group = std::make_shared<TestGroup>(living, ZQSpeakerList{});
    // The group is the unit's only link to the main speaker; without it there is nowhere to send.
    hts->setGroup(group);

    hts->setVolumeLevel(0.5);
    hts->setMuteStatus(true);
    hts->ungroup();
    const auto commands = commandsOf(0, 3);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "SetHtsVolume");
    // Half gives 25, so a unit of this type is scaled to a maximum of 50, not 30.
    EXPECT_EQ(commands[0].params, (Params{{"htsmacaddr", "AA:00:00:00:00:0B"}, {"volume", "25"}}));
    EXPECT_EQ(hts->volume()->currentLevel(), 25);
    EXPECT_EQ(commands[1].name, "SetHtsMute"); // once, and no unmute after the volume
    EXPECT_EQ(commands[1].params, (Params{{"htsmacaddr", "AA:00:00:00:00:0B"}, {"mute", "on"}}));
    EXPECT_EQ(commands[2].name, "SetHtsUngroup");
    qm::test::drainQueues();
    // Confirms after draining that no second mute or late unmute followed, unlike with an ordinary
    // speaker.
    EXPECT_EQ(fakeOf(0).requests().size(), 3u);
}

TEST_F(ZQSpeakerCommands, HomeTheatreUnitWithoutAMainSpeakerSendsNothingAndUngroupsAtOnce)
{
    qm::test::NotificationRecorder recorder({QString(kUICHtsUngroupNotification)});
    const auto living = speakerAt(1, QStringLiteral("Living"));
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setRealMacAddress(QStringLiteral("AA:00:00:00:00:0B"));
    info->setSpeakerType(kZQSpeakerTypeAVDevice);
    const auto hts = ZQSpeaker::speakerWithInfo(info);
    // A main speaker is missing although another member exists; the unit must not fall back to
    // that member.
    const auto group = std::make_shared<TestGroup>(nullptr, ZQSpeakerList{living});
    hts->setGroup(group);

    hts->setVolumeLevel(0.5);
    hts->setMuteStatus(true);
    hts->ungroup();
    qm::test::drainQueues();
    EXPECT_TRUE(fakeOf(0).requests().empty());
    // The level is stored locally even though nothing could be sent.
    EXPECT_EQ(hts->volume()->currentLevel(), 25);
    // With no speaker to answer the request, the unit itself posts the ungroup notification,
    // exactly once.
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records().front().object, static_cast<const void *>(hts.get()));
}

TEST_F(ZQSpeakerCommands, AVSyncEscapesTheDeviceNameOnce)
{
    const auto speaker = speakerAt(1, QStringLiteral("Living"));
    auto av = std::make_shared<ZQAVSpeakerSource>();
    av->setDeviceType(1);
    av->setDeviceMACAddr(QStringLiteral("AA:00:00:00:00:0C"));
    av->setDeviceName(QStringLiteral("A&B=C"));
    speaker->setAVSource(av);
    // This name already looks escaped. Its percent sign must itself be escaped, or the speaker
    // would read "%3D" back as "=".
    av->setDeviceName(QStringLiteral("x%3D?<"));
    speaker->setAVSource(av);
    // A null source is a valid call and still sends a command, one that names no device.
    speaker->setAVSource(nullptr);

    // On the wire the name is percent-escaped once; the speaker reads it back as it was.
    const auto commands = commandsOf(0, 3);
    ASSERT_EQ(commands.size(), 3u);
    const auto requests = fakeOf(0).requests();
    // The raw path is checked because the decoded form could not tell single from double escaping:
    // "&" becomes %26 and "=" becomes %3D. In the second name "%3D" becomes %253D.
    EXPECT_NE(requests[0].path.find("val=\"A%26B%3DC\""), std::string::npos) << requests[0].path;
    EXPECT_NE(requests[1].path.find("val=\"x%253D%3F%3C\""), std::string::npos) << requests[1].path;
    EXPECT_EQ(commands[0].params, (Params{{"acmmode", "avsync"}, {"macaddr", "AA:00:00:00:00:0C"},
                                          {"devicename", "A&B=C"}, {"devicetype", "tv"}}));
    EXPECT_EQ(commands[1].params[2].second, "x%3D?<");
    EXPECT_EQ(commands[2].params, (Params{{"acmmode", "avsync"}, {"macaddr", "00:00:00:00:00:00"},
                                          {"devicename", ""}, {"devicetype", "none"}}));
}

TEST_F(ZQSpeakerCommands, TimersQueriesAndUpdate)
{
    const auto speaker = speakerAt(1, QStringLiteral("Living"));
    // The fraction is cut off, not rounded: 59.9 is sent as 59.
    speaker->startSleepTimer(59.9);
    speaker->getDMSList();
    speaker->getStationData(QStringLiteral("st&1"));
    speaker->update();
    speaker->ungroup();

    // Five calls give six commands, because update() sends two: it switches automatic updates on
    // and then starts a timer of 2400.
    const auto commands = commandsOf(0, 6);
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].params, (Params{{"option", "start"}, {"sleeptime", "59"}}));
    EXPECT_EQ(commands[1].params, (Params{{"liststartindex", "0"}, {"listcount", "30"}}));
    // The ampersand in the identifier is part of the value and must not split the parameter.
    EXPECT_EQ(commands[2].params, (Params{{"contentid", "st&1"}}));
    EXPECT_EQ(commands[3].name, "SetAutoUpdate");
    EXPECT_EQ(commands[3].params, (Params{{"status", "on"}}));
    EXPECT_EQ(commands[4].params, (Params{{"option", "start"}, {"sleeptime", "2400"}}));
    // Ungrouping is sent even though this speaker was never put into a group.
    EXPECT_EQ(commands[5].name, "SetUngroup");
}

TEST_F(ZQSpeakerCommands, MissingTemplateIsLoggedAndSendsNothing)
{
    const auto speaker = speakerAt(1, QStringLiteral("Living"));
    // Capturing has to begin before the call and end right after it, so that the log text holds
    // this command's message.
    testing::internal::CaptureStderr();
    speaker->performActionWithTemplateAndParams(QStringLiteral("UICNoSuchCommand"));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(log.contains(QStringLiteral("Not exist template file with name: UICNoSuchCommand"))) << log.toStdString();
    qm::test::drainQueues();
    // An unknown template gives a log line only; nothing reaches the speaker, not even an empty
    // command.
    EXPECT_TRUE(fakeOf(0).requests().empty());
}

TEST_F(ZQSpeakerCommands, VariadicRoadLogsTheCommandWithItsSecretsMasked)
{
    const auto speaker = speakerAt(1, QStringLiteral("Living"));
    testing::internal::CaptureStderr();
    // The values fill the template in order, with the password last.
    speaker->performActionWithTemplateAndParams(kCPMSetSignIn, {QStringLiteral("Deezer"), QStringLiteral("me"),
                                                                QStringLiteral("pa55word")});
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(log.contains(QStringLiteral("performActionWithTemplateAndParams:\nCPM?cmd=<name>SetSignIn</name>")))
        << log.toStdString();
    // The command's name may be logged, but the password must not appear anywhere in the captured
    // text.
    EXPECT_FALSE(log.contains(QStringLiteral("pa55word"))) << log.toStdString();
    const auto commands = commandsOf(0, 1);
    ASSERT_EQ(commands.size(), 1u);
    // Masking applies to the log alone: the speaker still receives the real password.
    EXPECT_EQ(commands[0].params.back().second, "pa55word");
}
