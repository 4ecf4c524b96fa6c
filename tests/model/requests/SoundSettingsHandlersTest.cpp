// The sound answers through the application's registry: the seven-band equaliser and its preset
// list, tone controls, refusals, the audio connection mode, channel levels and sound feedback.

#include "HandlerFixtures.h"

#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"

using qm::test::postedFor;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own speaker
// and an equaliser that no earlier test has written to. Within one test the model carries over
// from answer to answer, and several checks below depend on that.
class SoundSettingsHandlers : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so the speaker still exists while
    // the queues are drained.
    void TearDown() override { qm::test::drainQueues(); }
    ZQEqualizer &eq() { return *speaker->equalizer(); }
    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

// Builds the band elements with consecutive values: band i gets from + i - 1. bands(11, 5) gives
// 11, 12, 13, 14, no eqvalue5 at all, then 16 and 17. The default skip of 0 matches no band, so
// all seven are written. The first arg() fills both %1 markers and the second fills %2.
QString bands(int from = 1, int skip = 0)
{
    QString out;
    for (int i = 1; i <= 7; ++i)
        if (i != skip)
            out += QStringLiteral("<eqvalue%1>%2</eqvalue%1>").arg(i).arg(from + i - 1);
    return out;
}

// One vector lets a single comparison cover all seven bands, and a failure prints them together.
std::vector<int> bandsOf(const ZQEqualizer &e)
{
    return {e.eq1(), e.eq2(), e.eq3(), e.eq4(), e.eq5(), e.eq6(), e.eq7()};
}

} // namespace

// Four answers share one response text but differ in what they store: the two mode answers take
// the preset name, while the two value answers leave it alone although it is present.
TEST_F(SoundSettingsHandlers, PresetAnswersStoreIndexNameAndBandsAndPostOnce)
{
    struct Case
    {
        const char *method;
        QLatin1String notification;
        bool storesName;
    };
    const Case cases[] = {
        {"7bandEQMode", kUIC7bandEQModeNotification, true},
        {"CurrentEQMode", kUICCurrentEQModeNotification, true},
        {"7bandEQValue", kUIC7bandEQValueNotification, false},
        {"Reset7bandEQValue", kUICReset7bandEQValueNotification, false},
    };
    for (const Case &c : cases) {
        // A marker that differs from the answer's Jazz. It is set again for each case, because an
        // earlier case may have stored Jazz already.
        eq().setPresetName(QStringLiteral("Before"));
        // Created inside the loop, so the count of 1 below applies to this case alone.
        qm::test::NotificationRecorder recorder({c.notification});
        runAnswer(uicAnswer(c.method, "ok", "<presetindex>2</presetindex><presetname>Jazz</presetname>" + bands()),
                  speaker);
        EXPECT_EQ(eq().presetIndex(), 2) << c.method;
        EXPECT_EQ(eq().presetName(), c.storesName ? QStringLiteral("Jazz") : QStringLiteral("Before")) << c.method;
        EXPECT_EQ(bandsOf(eq()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << c.method;
        ASSERT_EQ(recorder.count(), 1) << c.method;
        EXPECT_EQ(recorder.records()[0].object, speaker.get());
        EXPECT_TRUE(recorder.records()[0].userInfo.isEmpty()) << c.method;
    }
    // A missing band is 0.
    runAnswer(uicAnswer("7bandEQValue", "ok", "<presetindex>3</presetindex>" + bands(11, 5)), speaker);
    // Band 5 held 5 after the loop, so the 0 shows that a missing element overwrites the old value
    // instead of keeping it.
    EXPECT_EQ(bandsOf(eq()), (std::vector<int>{11, 12, 13, 14, 0, 16, 17}));
}

// The entries and the two counts are independent: the answer claims 5 and 4, yet only three
// entries are kept. The counts are not corrected to match.
TEST_F(SoundSettingsHandlers, PresetListKeepsEntriesInOrderAndTheCountsAsSent)
{
    qm::test::NotificationRecorder recorder({kUIC7BandEQListNotification});
    runAnswer(uicAnswer("7BandEQList", "ok",
                        "<listcount>5</listcount><presetlistcount>4</presetlistcount><presetlist>"
                        "<preset><presetindex>0</presetindex><presetname>Normal</presetname></preset>"
                        "<preset><presetindex>7</presetindex><presetname></presetname></preset>"
                        "<preset><presetname>Mine</presetname></preset></presetlist>"
                        "<presetlist><preset><presetindex>9</presetindex><presetname>Second list</presetname></preset>"
                        "</presetlist>"),
              speaker);
    // Keys are positions in the list, not preset indexes: the entry with index 7 sits under key 1.
    // Each value is the name followed by the index as text, and an empty name or absent index
    // stays an empty string. The second presetlist contributes nothing.
    const ZQEqualizerPresetList expected{{0, {"Normal", "0"}}, {1, {"", "7"}}, {2, {"Mine", ""}}};
    EXPECT_EQ(eq().eqListDict(), expected);
    EXPECT_EQ(eq().eqListTotalCount(), 5);
    EXPECT_EQ(eq().eqListPresetCount(), 4);
    EXPECT_EQ(recorder.count(), 1);

    // No list: empty, counts still taken.
    runAnswer(uicAnswer("7BandEQList", "ok", "<listcount>2</listcount>"), speaker);
    // The three entries from the first answer are gone, so an answer without a list clears the old
    // one. The absent presetlistcount likewise becomes 0 and does not stay at 4.
    EXPECT_TRUE(eq().eqListDict().isEmpty());
    EXPECT_EQ(eq().eqListTotalCount(), 2);
    EXPECT_EQ(eq().eqListPresetCount(), 0);
}

TEST_F(SoundSettingsHandlers, ToneControlsAndDrc)
{
    runAnswer(uicAnswer("EQBass", "ok", "<eqbass>-3</eqbass>"), speaker);
    runAnswer(uicAnswer("EQTreble", "ok", "<eqtreble>4</eqtreble>"), speaker);
    runAnswer(uicAnswer("EQBalance", "ok", "<eqbalance>-9</eqbalance>"), speaker);
    EXPECT_EQ(eq().bass(), -3);
    EXPECT_EQ(eq().treble(), 4);
    EXPECT_EQ(eq().balance(), -9); // not clamped
    // Only the exact text "on" switches it on; "On" counts as off.
    for (const auto &[text, on] : std::vector<std::pair<QString, bool>>{{"on", true}, {"On", false}, {"off", false}}) {
        // Starting from the opposite value means the check passes only if the answer really wrote
        // the setting.
        eq().setDrc(!on);
        runAnswer(uicAnswer("EQDrc", "ok", "<eqdrc>" + text + "</eqdrc>"), speaker);
        EXPECT_EQ(eq().drc(), on) << text.toStdString();
    }
    // EQMode carries all four settings in one answer and posts once for them together. The loop
    // above ended with DRC off, so the true below comes from this answer.
    qm::test::NotificationRecorder recorder({kUICEQModeNotification});
    runAnswer(uicAnswer("EQMode", "ok", "<eqbass>1</eqbass><eqtreble>2</eqtreble><eqbalance>3</eqbalance><eqdrc>on</eqdrc>"),
              speaker);
    EXPECT_EQ(std::vector<int>({eq().bass(), eq().treble(), eq().balance()}), std::vector<int>({1, 2, 3}));
    EXPECT_TRUE(eq().drc());
    EXPECT_EQ(recorder.count(), 1);
}

// Every refused answer still carries values unlike the defaults, such as index 9 or bands from 20
// up, so storing any of them by mistake would show in the checks.
TEST_F(SoundSettingsHandlers, RefusalsLeaveTheModelAndPostMarkedFailed)
{
    struct Case
    {
        const char *method;
        QString notification; // empty: nothing posted
        QString response;
    };
    const Case cases[] = {
        {"7bandEQMode", kUIC7bandEQModeNotification, "<presetindex>9</presetindex>" + bands(20)},
        {"CurrentEQMode", kUICCurrentEQModeNotification, "<presetindex>9</presetindex>"},
        {"7bandEQValue", kUIC7bandEQValueNotification, bands(20)},
        {"Reset7bandEQValue", kUICReset7bandEQValueNotification, bands(20)},
        {"7BandEQList", kUIC7BandEQListNotification, "<listcount>9</listcount>"},
        {"AddCustomEQMode", kUICAddCustomEQModeNotification, "<presetname>X</presetname>"},
        {"EQBass", kUICEQBassNotification, "<eqbass>9</eqbass>"},
        {"EQTreble", kUICEQTrebleNotification, "<eqtreble>9</eqtreble>"},
        {"EQBalance", kUICEQBalanceNotification, "<eqbalance>9</eqbalance>"},
        {"EQDrc", kUICEQDrcNotification, "<eqdrc>on</eqdrc>"},
        {"EQMode", kUICEQModeNotification, "<eqbass>9</eqbass><eqdrc>on</eqdrc>"},
        {"Cancel7bandEQMode", "UICCancel7bandEQModeNotification", ""},
        {"DelCustomEQMode", "", ""},
    };
    for (const Case &c : cases) {
        // No names are given, so the recorder is not tied to the expected notification and an
        // extra posting for the speaker would break the list comparison below.
        qm::test::NotificationRecorder recorder({});
        runAnswer(uicAnswer(c.method, "ng", c.response + "<errmessage>busy &amp; cold</errmessage>"), speaker);
        EXPECT_EQ(eq().presetIndex(), 0) << c.method;
        EXPECT_EQ(bandsOf(eq()), std::vector<int>(7, 0)) << c.method;
        EXPECT_EQ(eq().bass(), 0) << c.method;
        EXPECT_FALSE(eq().drc()) << c.method;
        EXPECT_EQ(eq().presetName(), QString()) << c.method;
        // The total is optional and stays without a value until a list answer is accepted, which
        // keeps "never received" apart from a count of 0.
        EXPECT_FALSE(eq().eqListTotalCount().has_value()) << c.method;
        const auto posted = postedFor(recorder, speaker.get());
        // A refused DelCustomEQMode posts nothing, so there is no record whose contents could be
        // checked.
        if (c.notification.isEmpty()) {
            EXPECT_TRUE(posted.isEmpty()) << c.method;
            continue;
        }
        ASSERT_EQ(posted, QStringList{c.notification}) << c.method;
        // The whole map is compared, so the refusal carries the status and the unescaped message
        // and no other key.
        const QVariantMap expected{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)},
                                   {kZQErrorMessageKey, QStringLiteral("busy & cold")}};
        EXPECT_EQ(recorder.records()[0].userInfo, expected) << c.method;
    }
}

TEST_F(SoundSettingsHandlers, CustomPresetAnswersAndCancel)
{
    qm::test::NotificationRecorder recorder({});
    // A marker for the bands. The answer below has no band elements, and unlike 7bandEQValue,
    // where a missing band becomes 0, AddCustomEQMode must leave them as they were.
    eq().setEq3(5);
    runAnswer(uicAnswer("AddCustomEQMode", "ok", "<presetindex>8</presetindex><presetname>Mine</presetname>"), speaker);
    EXPECT_EQ(eq().presetIndex(), 8);
    EXPECT_EQ(eq().presetName(), QStringLiteral("Mine"));
    EXPECT_EQ(eq().eq3(), 5); // bands unchanged
    runAnswer(uicAnswer("DelCustomEQMode", "ok", ""), speaker);
    runAnswer(uicAnswer("Cancel7bandEQMode", "ok", ""), speaker); // posts nothing
    // Delete and cancel mirror each other: delete posts on success and stays silent when refused,
    // while cancel is silent here and posts only when refused.
    EXPECT_EQ(postedFor(recorder, speaker.get()),
              (QStringList{kUICAddCustomEQModeNotification, kUICDelCustomEQModeNotification}));
}

TEST_F(SoundSettingsHandlers, AcmModePicksTheSourceWithThatAddress)
{
    std::vector<std::shared_ptr<ZQAVSpeakerSource>> sources;
    QList<std::shared_ptr<ZQAVSpeakerSource>> list;
    // One source has no address, so that an empty address in an answer has something it could
    // wrongly match.
    for (const char *mac : {"", "AA:00:00:00:00:02", "AA:00:00:00:00:03"}) {
        auto source = std::make_shared<ZQAVSpeakerSource>();
        source->setDeviceMACAddr(QString::fromLatin1(mac));
        sources.push_back(source);
        list << source;
    }
    speaker->setAVSources(list);
    speaker->remoteDeviceInfo()->setSpeakerType(2);
    speaker->remoteDeviceInfo()->setMxSpeakerType(3);
    // Kept for comparison, so the test need not assume what the source is before any answer has
    // matched.
    const auto before = speaker->connectionSource();
    qm::test::NotificationRecorder recorder({kUICAcmModeNotification});

    // No match (letter case counts), and an empty address matches no source without one.
    for (const char *mac : {"aa:00:00:00:00:02", "", "AA:00:00:00:00:09"})
        runAnswer(uicAnswer("AcmMode", "ok", QStringLiteral("<audiosourcemacaddr>%1</audiosourcemacaddr>").arg(mac)),
                  speaker);
    runAnswer(uicAnswer("AcmMode", "ok", ""), speaker);
    // Four answers have run by now: wrong letter case, empty address, unknown address and no
    // address element. None changes the source or posts.
    EXPECT_EQ(speaker->connectionSource(), before);
    EXPECT_EQ(recorder.count(), 0);

    runAnswer(uicAnswer("AcmMode", "ok", "<audiosourcemacaddr>AA:00:00:00:00:02</audiosourcemacaddr>"), speaker);
    EXPECT_EQ(speaker->connectionSource(), sources[1]);
    EXPECT_TRUE(sources[1]->isQuorvin());
    EXPECT_TRUE(sources[1]->isSoundBar());
    EXPECT_EQ(recorder.count(), 1);

    // The address belongs to the third source, so only the refusal keeps the second one selected.
    runAnswer(uicAnswer("AcmMode", "ng", "<audiosourcemacaddr>AA:00:00:00:00:03</audiosourcemacaddr>"), speaker);
    EXPECT_EQ(speaker->connectionSource(), sources[1]);
}

// The level is stored on the speaker either way; the surround record decides whether a
// notification follows and receives the same level.
TEST_F(SoundSettingsHandlers, ChannelLevelPostsOnlyForASurroundSpeaker)
{
    qm::test::NotificationRecorder recorder({"UICChVolMultichNotification", kUICTesttoneChVolMultichNotification});
    runAnswer(uicAnswer("ChVolMultich", "ok", "<channelvolume>-6</channelvolume>"), speaker);
    EXPECT_EQ(speaker->channelVolume(), -6);
    EXPECT_EQ(recorder.count(), 0);

    // From here on the speaker counts as surround. The -6 before it was stored without a posting.
    speaker->setSurroundInfo(std::make_shared<ZQSurroundInfo>());
    runAnswer(uicAnswer("ChVolMultich", "ok", "<channelvolume>3</channelvolume>"), speaker);
    EXPECT_EQ(speaker->channelVolume(), 3);
    EXPECT_EQ(speaker->surroundInfo()->channelVolume(), 3);
    runAnswer(uicAnswer("ChVolMultich", "ng", "<channelvolume>9</channelvolume>"), speaker);
    EXPECT_EQ(speaker->channelVolume(), 3);
    runAnswer(uicAnswer("TesttoneChVolMultich", "ok", ""), speaker);
    // Two postings from four answers: the level 3 and the test tone. Neither the -6 sent without a
    // surround record nor the refused 9 adds one.
    EXPECT_EQ(postedFor(recorder, speaker.get()),
              (QStringList{"UICChVolMultichNotification", kUICTesttoneChVolMultichNotification}));
}

TEST_F(SoundSettingsHandlers, SoundFeedbackSwitch)
{
    qm::test::NotificationRecorder recorder({kUICSoundFeedbackNotification});
    runAnswer(uicAnswer("AudioUI", "ok", "<audioui>on</audioui>"), speaker);
    EXPECT_TRUE(speaker->soundFeedback());
    // Feedback is on at this point, so the refused "off" would be visible if it were applied.
    runAnswer(uicAnswer("AudioUI", "ng", "<audioui>off</audioui>"), speaker);
    EXPECT_TRUE(speaker->soundFeedback());
    // The comparison is exact, so "ON" is an accepted answer that switches feedback off. It also
    // accounts for the second of the two postings; the refusal posts none.
    runAnswer(uicAnswer("AudioUI", "ok", "<audioui>ON</audioui>"), speaker);
    EXPECT_FALSE(speaker->soundFeedback());
    EXPECT_EQ(recorder.count(), 2);
}
