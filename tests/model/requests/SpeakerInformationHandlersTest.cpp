// The answers that describe the speaker itself: main information with its group and surround
// keys, name, regions, versions, adapter output, and the main-information retry.

#include "HandlerFixtures.h"

#include "model/ZQClientSocket.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/uic/ZQUICMainInfo.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"

using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// Each test gets its own speaker, but the table tests below send all their cases to that one
// speaker, so whatever a case does not reset carries over into the next.
class SpeakerInformationHandlers : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }
    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

} // namespace

// A party answer takes precedence over the group elements: the type is left alone, the mode
// becomes 0, and a named party main replaces the group keys in the user info.
TEST_F(SpeakerInformationHandlers, MainInfoSetsTheGroupFieldsAndTheUserInfo)
{
    struct Case
    {
        const char *name;
        QString response;
        int groupMode, groupType, acmMode;
        QVariantMap info;
    };
    const QString ok = kZQResponseDataStatusOk;
    // Traces: S with avsync gives mode 2, type 2 and acmMode 1; M with aasync gives 1, 1 and 0; N
    // gives zeros. The main's address is reported for a sub but not for the main itself, even
    // though the answer holds it. In the party case without a main, groupspknum is not passed on.
    // Counts stay text, as in "3".
    const Case cases[] = {
        {"party with a main", "<party>on</party><partymain>127.0.0.7</partymain><grouptype>M</grouptype>",
         0, 9, 0, {{kZQResponseDataStatusKey, ok}, {kZQResponsePartyMainIPKey, "127.0.0.7"}}},
        {"party without a main", "<party>on</party><groupspknum>3</groupspknum>",
         0, 9, 0, {{kZQResponseDataStatusKey, ok}, {kZQResponseGroupSpeakerIsMain, false}}},
        {"sub, avsync", "<grouptype>S</grouptype><groupmode>avsync</groupmode><groupmainip>127.0.0.3</groupmainip>"
                        "<groupmainmacaddr>AA:BB:CC:00:00:03</groupmainmacaddr><groupspknum>3</groupspknum>",
         2, 2, 1, {{kZQResponseDataStatusKey, ok}, {kZQResponseGroupSpeakerIsMain, false},
                   {kZQResponseGroupMainIPKey, "127.0.0.3"}, {kZQResponseGroupMainMacAddrKey, "AA:BB:CC:00:00:03"},
                   {kZQResponseGroupSpeakersCount, "3"}}},
        {"main, aasync", "<grouptype>M</grouptype><groupmode>aasync</groupmode><groupmainip>127.0.0.3</groupmainip>"
                         "<groupspknum>2</groupspknum>",
         1, 1, 0, {{kZQResponseDataStatusKey, ok}, {kZQResponseGroupSpeakerIsMain, true},
                   {kZQResponseGroupSpeakersCount, "2"}}},
        {"no group", "<grouptype>N</grouptype>", 0, 0, 0,
         {{kZQResponseDataStatusKey, ok}, {kZQResponseGroupSpeakerIsMain, false}}},
    };
    for (const Case &c : cases) {
        // Neither marker is a value an answer sets. A type still at 9 means the party answer did
        // not touch it, while no case expects 7, so the mode is rewritten every time. acmMode has
        // no marker, but the sub case leaves it at 1 and the next case must bring it back to 0.
        speaker->setGroupType(9);
        speaker->setGroupMode(7);
        qm::test::NotificationRecorder recorder({kUICMainInfoNotification});
        runAnswer(uicAnswer("MainInfo", "ok", c.response), speaker);
        // Fatal on purpose, because the lines below read the first record.
        ASSERT_EQ(recorder.count(), 1) << c.name;
        EXPECT_EQ(recorder.records()[0].object, speaker.get()) << c.name;
        EXPECT_EQ(recorder.records()[0].userInfo, c.info) << c.name;
        EXPECT_EQ(speaker->groupMode(), c.groupMode) << c.name;
        EXPECT_EQ(speaker->groupType(), c.groupType) << c.name;
        EXPECT_EQ(speaker->acmMode(), c.acmMode) << c.name;
    }
}

// A record survives only if the mode is avsync, the channel type is a surround one, the count is
// not 0 and the main's address is not all zeros. An empty count or address is not treated as zero,
// so it does not rule the record out.
TEST_F(SpeakerInformationHandlers, MainInfoKeepsASurroundRecordOnlyForAFullSurroundAnswer)
{
    struct Case
    {
        const char *name;
        QString channelType, syncMode, count, mainMac;
        bool surround;
    };
    const Case cases[] = {
        {"full", "FL", "avsync", "2", "AA:00:00:00:00:01", true},
        {"empty count and mac still count", "front", "avsync", "", "", true},
        {"count 0", "FL", "avsync", "0", "AA:00:00:00:00:01", false},
        {"all-zero mac, lower case", "FL", "avsync", "2", "00:00:00:00:00:00", false},
        {"aasync", "FL", "aasync", "2", "AA:00:00:00:00:01", false},
        {"not a surround channel", "sw", "avsync", "2", "AA:00:00:00:00:01", false},
        {"no channel", "", "avsync", "2", "AA:00:00:00:00:01", false},
    };
    for (const Case &c : cases) {
        // A record is in place before each case, so a null afterwards means the answer removed it,
        // not that none was ever made.
        speaker->setSurroundInfo(std::make_shared<ZQSurroundInfo>());
        // The four-string arg() replaces all markers in one pass. Its order follows the numbers in
        // the text, not the order of the fields in Case.
        runAnswer(uicAnswer("MainInfo", "ok",
                            QStringLiteral("<grouptype>N</grouptype><groupmode>%1</groupmode><groupspknum>%2</groupspknum>"
                                           "<groupmainmacaddr>%3</groupmainmacaddr><channeltype>%4</channeltype>"
                                           "<channelvolume>-4</channelvolume>")
                                .arg(c.syncMode, c.count, c.mainMac, c.channelType)),
                  speaker);
        const auto surround = speaker->surroundInfo();
        ASSERT_EQ(surround != nullptr, c.surround) << c.name;
        // The speaker takes the level in every case, including those where the surround record is
        // dropped.
        EXPECT_EQ(speaker->channelVolume(), -4) << c.name;
        if (surround) {
            // "front" must come back as "front" and not be turned into "FL".
            EXPECT_EQ(surround->channelType(), c.channelType) << c.name; // as received
            EXPECT_EQ(surround->channelVolume(), -4) << c.name;
        }
    }
}

// An answer without spkmacaddr keeps the address learned earlier and does not clear it.
TEST_F(SpeakerInformationHandlers, MainInfoStoresTheRealMacOnlyWhenGiven)
{
    runAnswer(uicAnswer("MainInfo", "ok", "<spkmacaddr>AA:BB:CC:DD:EE:01</spkmacaddr>"), speaker);
    EXPECT_EQ(speaker->realMacAddress(), QStringLiteral("AA:BB:CC:DD:EE:01"));
    runAnswer(uicAnswer("MainInfo", "ok", "<grouptype>N</grouptype>"), speaker);
    EXPECT_EQ(speaker->realMacAddress(), QStringLiteral("AA:BB:CC:DD:EE:01"));
}

// An answer is dropped only when its request id names both the method MainInfo and a client other
// than this one.
TEST_F(SpeakerInformationHandlers, AnotherClientsMainInfoQueryIsIgnored)
{
    qm::test::NotificationRecorder recorder({kUICMainInfoNotification});
    const QString mine = speaker->clientSocketMobileName();
    runAnswer(uicAnswer("MainInfo", "ok", "", qm::test::requestId("MainInfo", "other-host")), speaker);
    EXPECT_EQ(recorder.count(), 0);
    // Each of these misses one of the two conditions: our own client name, another method from the
    // other host, an id that cannot be parsed, and an empty id. All four are handled, hence the
    // count of 4.
    for (const QString &id : {qm::test::requestId("MainInfo", mine), qm::test::requestId("GetMainInfo", "other-host"),
                              QStringLiteral("not json"), QString()})
        runAnswer(uicAnswer("MainInfo", "ok", "", id), speaker);
    EXPECT_EQ(recorder.count(), 4);
}

// Group type S is reported here as a plain "is grouped" flag, together with the main's addresses
// and the count as text.
TEST_F(SpeakerInformationHandlers, HtsMainInfoReportsTheUnitAndChangesNothing)
{
    qm::test::NotificationRecorder recorder({kUICHtsMainInfoNotification});
    // MainInfo sets the mode to 0 when the answer has no groupmode, so a mode still at 5 shows
    // that this answer does not go through the same storing.
    speaker->setGroupMode(5);
    runAnswer(uicAnswer("HtsMainInfo", "ok",
                        "<htsmacaddr>AA:00:00:00:00:05</htsmacaddr><grouptype>S</grouptype><groupmainip>127.0.0.3</groupmainip>"
                        "<groupmainmacaddr>AA:00:00:00:00:03</groupmainmacaddr><groupspknum>2</groupspknum>"),
              speaker);
    ASSERT_EQ(recorder.count(), 1);
    const QVariantMap expected{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
                               {kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"},
                               {kZQResponseGroupSpeakerIsGrouped, true},
                               {kZQResponseGroupMainIPKey, "127.0.0.3"},
                               {kZQResponseGroupMainMacAddrKey, "AA:00:00:00:00:03"},
                               {kZQResponseGroupSpeakersCount, "2"}};
    EXPECT_EQ(recorder.records()[0].userInfo, expected);
    EXPECT_EQ(speaker->groupMode(), 5);
}

TEST_F(SpeakerInformationHandlers, NameAnswersSetTheNameOrReportTheError)
{
    qm::test::NotificationRecorder recorder({kUICSpkNameNotification, kUICSpkNameErrorNotification});
    runAnswer(uicAnswer("SpkName", "ok", "<spkname>Tom &amp; Jerry</spkname>"), speaker);
    EXPECT_EQ(speaker->name(), QStringLiteral("Tom & Jerry")); // unescaped once
    // The wire text is escaped twice. One pass leaves "&amp;" in the name; a second pass would
    // turn it into a bare "&".
    runAnswer(uicAnswer("SpkName", "ok", "<spkname>Study &amp;amp; Den</spkname>"), speaker);
    EXPECT_EQ(speaker->name(), QStringLiteral("Study &amp; Den")); // once, not twice
    runAnswer(uicAnswer("SpkName", "ng", "<errmessage>busy &amp; tired</errmessage>"), speaker);
    // Another client's GetSpkName answer is ignored: Hall is not stored, and four answers leave
    // three records.
    runAnswer(uicAnswer("SpkName", "ok", "<spkname>Hall</spkname>", qm::test::requestId("GetSpkName", "other-host")),
              speaker);
    ASSERT_EQ(recorder.count(), 3);
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kUICSpkNameNotification));
    EXPECT_EQ(records[0].userInfo, (QVariantMap{{"data", "Tom & Jerry"}, {"ip", "127.0.0.9"}}));
    EXPECT_EQ(records[1].userInfo.value("data"), QStringLiteral("Study &amp; Den"));
    EXPECT_EQ(records[2].name, QString(kUICSpkNameErrorNotification));
    // The message is unescaped too, and the fixed text in front of it begins with a line break and
    // a space.
    EXPECT_EQ(records[2].userInfo.value("error").toString(), QStringLiteral("\n Playstatus error: busy & tired"));
    EXPECT_EQ(speaker->name(), QStringLiteral("Study &amp; Den"));
}

TEST_F(SpeakerInformationHandlers, RegionsVersionsAndOutputAreStored)
{
    qm::test::NotificationRecorder recorder(
        {kUICsoftwareVersionNotification, kUICMicomVersionNotification, kUICTethraOutputNotification});
    runAnswer(uicAnswer("SpeakerBuyer", "ng", "<buyer>EU</buyer>"), speaker); // whatever the result
    runAnswer(uicAnswer("SpeakerWifiRegion", "ok", "<wifi>KR</wifi>"), speaker);
    runAnswer(uicAnswer("SoftwareVersion", "ok", "<version>1.2.3</version>"), speaker);
    runAnswer(uicAnswer("SubSoftwareVersion", "ok", "<Subversion1>0.9</Subversion1>"), speaker);
    EXPECT_EQ(speaker->speakerBuyer(), QStringLiteral("EU"));
    EXPECT_EQ(speaker->wifiRegion(), QStringLiteral("KR"));
    EXPECT_EQ(speaker->softwareVersion(), QStringLiteral("1.2.3"));
    EXPECT_EQ(speaker->micomVersion(), QStringLiteral("0.9"));
    // Only "fixed" gives 0; other text, even empty, gives 1. The first entry sets the element type
    // of the list, which lets the later ones be bare braces.
    for (const auto &[text, value] : {std::pair{"fixed", 0}, {"variable", 1}, {"", 1}}) {
        runAnswer(uicAnswer("TethraOutput", "ok", QStringLiteral("<tethraoutput>%1</tethraoutput>").arg(text)), speaker);
        EXPECT_EQ(speaker->tethraOutput(), value) << text;
    }
    // Unlike the buyer region, a refused version is neither stored nor posted, so its notification
    // count below stays at 1.
    runAnswer(uicAnswer("SoftwareVersion", "ng", "<version>9</version>"), speaker);
    EXPECT_EQ(speaker->softwareVersion(), QStringLiteral("1.2.3"));
    EXPECT_EQ(recorder.count(kUICsoftwareVersionNotification), 1);
    EXPECT_EQ(recorder.count(kUICMicomVersionNotification), 1);
    EXPECT_EQ(recorder.count(kUICTethraOutputNotification), 3);
}

namespace {

// Adds a manager and a fake clock, so the delayed retry can be tested without waiting.
class MainInfoRetry : public ::testing::Test
{
protected:
    // The constructor body runs after all members are initialised, so the speaker exists here
    // although it is declared last.
    MainInfoRetry() { manager.appendSpeaker(speaker); }
    void TearDown() override { qm::test::drainQueues(); }
    // The refusals, then the retry delay passed on the fake clock and its retries run.
    void refuse(int times)
    {
        for (int i = 0; i < times; ++i)
            runAnswer(uicAnswer("MainInfo", "ng", ""), speaker);
        // The clock moves only after all refusals are in, so their retries fall due together.
        // Draining the queues then runs them, before the caller looks at what was sent.
        clock.advance(ZQUICMainInfo::retryDelay());
        qm::test::drainQueues();
    }

    // Members are built in this order and destroyed in reverse, so the clock and the defaults
    // scope are in place before the manager and speaker and outlast both.
    qm::test::FakeClock clock;
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager{true};
    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.3");
};

} // namespace

TEST_F(MainInfoRetry, EveryRefusalAsksOnceMoreWithoutALimit)
{
    refuse(1);
    EXPECT_EQ(speaker->sentNames(), QStringList{"GetMainInfo"});
    refuse(8);
    // One request from the first call and eight from this one. Refusals waiting at the same time
    // are not merged into a single retry.
    EXPECT_EQ(speaker->sentNames().size(), 9);
}

TEST_F(MainInfoRetry, ASpeakerThatLeftOrLostItsConnectionIsNotAskedAgain)
{
    speaker->connected = false;
    refuse(1);
    EXPECT_TRUE(speaker->sentNames().isEmpty());
    // The connection is restored first, so that in the second half only the removal from the
    // manager can hold the retry back.
    speaker->connected = true;
    // The fixture still holds the speaker, so the object stays alive; what stops the retry is that
    // the manager no longer lists it.
    manager.removeSpeaker(*speaker);
    refuse(1);
    EXPECT_TRUE(speaker->sentNames().isEmpty());
}
