// The alarm and sleep-timer answers through the application's registry, and the alarm commands
// through the real template filler.

#include "HandlerFixtures.h"

#include "model/content/ZQAlarm.h"

using qm::test::postedFor;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

class AlarmHandlers : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }

    // The alarm knows its speaker but is not yet in the speaker's list; the test puts it there. It
    // starts switched on, so a switch-off shows.
    std::shared_ptr<ZQAlarm> alarmAt(int64_t index)
    {
        auto alarm = std::make_shared<ZQAlarm>();
        alarm->setSpeaker(speaker);
        alarm->setIndex(index);
        alarm->setSet(true);
        return alarm;
    }
    QList<int64_t> indexes() const
    {
        QList<int64_t> out;
        for (const auto &alarm : speaker->alarms())
            out << alarm->index();
        return out;
    }

    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

// The second element has another name, two attributes and few fields. It is still read as an
// alarm, of slot 2 from its first attribute, not 5 from the second.
const QString kAllAlarms = QStringLiteral(
    "<totalindexcount>2</totalindexcount><alarmList>"
    "<alarm index=\"0\"><hour>07</hour><min>30</min><week>0x41</week><volume>12</volume><title>Morning</title>"
    "<description>News &amp; talk</description><thumbnail>http://x/t.png</thumbnail><stationurl>http://x/s?a=1&amp;b=2</stationurl>"
    "<set>on</set></alarm>"
    "<entry slot=\"2\" other=\"5\"><hour>21</hour><set>On</set></entry>"
    "</alarmList>");

} // namespace

TEST_F(AlarmHandlers, AllAlarmInfoReplacesTheListOrClearsIt)
{
    // Slot 1 is not in the answer, so its absence afterwards shows that the list was replaced, not
    // added to.
    speaker->setAlarms({alarmAt(1)});
    qm::test::NotificationRecorder recorder({kUICAllAllarmInfoNotification});
    runAnswer(uicAnswer("AllAlarmInfo", "ok", kAllAlarms), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{0, 2}));
    const auto first = speaker->alarms()[0];
    EXPECT_EQ(first->speaker(), speaker);
    EXPECT_EQ(first->hour(), QStringLiteral("07"));
    EXPECT_EQ(first->minutes(), QStringLiteral("30"));
    EXPECT_EQ(first->week(), QStringLiteral("0x41"));
    EXPECT_EQ(first->volume(), 12);
    EXPECT_EQ(first->title(), QStringLiteral("Morning"));
    EXPECT_EQ(first->descriptionString(), QStringLiteral("News & talk"));
    EXPECT_EQ(first->thumbnailUrl(), QStringLiteral("http://x/t.png"));
    EXPECT_EQ(first->stationUrl(), QStringLiteral("http://x/s?a=1&b=2"));
    EXPECT_TRUE(first->set());
    EXPECT_FALSE(speaker->alarms()[1]->set()); // "On" is not "on"
    EXPECT_EQ(speaker->alarms()[1]->hour(), QStringLiteral("21"));

    // A total of 0 and a missing total both clear the list, even with an alarm element in the
    // answer.
    for (const QString &total : {QStringLiteral("<totalindexcount>0</totalindexcount>"), QString()}) {
        speaker->setAlarms({alarmAt(1)});
        runAnswer(uicAnswer("AllAlarmInfo", "ok", total + "<alarmList><alarm index=\"1\"/></alarmList>"), speaker);
        EXPECT_TRUE(speaker->alarms().isEmpty());
    }
    // A positive total without alarms: an empty list. An element without attributes is slot 0.
    runAnswer(uicAnswer("AllAlarmInfo", "ok", "<totalindexcount>1</totalindexcount><alarmList><alarm/></alarmList>"), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{0}));
    runAnswer(uicAnswer("AllAlarmInfo", "ok", "<totalindexcount>1</totalindexcount>"), speaker);
    EXPECT_TRUE(speaker->alarms().isEmpty());
    // One for each accepted answer, 1 + 2 + 2, also for those that left the list empty. The
    // refused one below adds none and keeps the list.
    EXPECT_EQ(recorder.count(), 5);

    speaker->setAlarms({alarmAt(1)});
    runAnswer(uicAnswer("AllAlarmInfo", "ng", kAllAlarms), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{1}));
    EXPECT_EQ(recorder.count(), 5);
}

TEST_F(AlarmHandlers, AlarmInfoAppendsAndOnOffSwitchesTheFirstOfItsSlot)
{
    qm::test::NotificationRecorder recorder({kUICAlarmInfoNotification, kUICAlarmOnOffNotification});
    const QString saved = QStringLiteral("<index>1</index><hour>06</hour><min>05</min><week>0x3E</week><alarm>on</alarm>");
    runAnswer(uicAnswer("AlarmInfo", "ok", saved), speaker);
    // The same slot saved twice gives two alarms: the answer appends without looking for one of
    // that slot.
    runAnswer(uicAnswer("AlarmInfo", "ok", saved), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{1, 1}));
    EXPECT_TRUE(speaker->alarms()[0]->set());
    EXPECT_EQ(speaker->alarms()[0]->minutes(), QStringLiteral("05"));

    // Both alarms are of slot 1 and on; only the first is switched.
    runAnswer(uicAnswer("AlarmOnOff", "ok", "<alarm>off</alarm><index>1</index>"), speaker);
    EXPECT_FALSE(speaker->alarms()[0]->set());
    EXPECT_TRUE(speaker->alarms()[1]->set());
    runAnswer(uicAnswer("AlarmOnOff", "ok", "<alarm>off</alarm><index>2</index>"), speaker); // no such slot
    runAnswer(uicAnswer("AlarmOnOff", "ng", "<alarm>off</alarm><index>1</index>"), speaker);
    EXPECT_TRUE(speaker->alarms()[1]->set());
    runAnswer(uicAnswer("AlarmInfo", "ng", saved), speaker);
    EXPECT_EQ(indexes().size(), 2);
    // An accepted switch is announced even when no alarm has its slot; the refused answers are
    // missing from both names.
    EXPECT_EQ(postedFor(recorder, speaker.get()),
              (QStringList{kUICAlarmInfoNotification, kUICAlarmInfoNotification, kUICAlarmOnOffNotification,
                           kUICAlarmOnOffNotification}));
}

TEST_F(AlarmHandlers, DelAlarmRemovesTheNamedSlotsOnly)
{
    qm::test::NotificationRecorder recorder({kUICDelAlarmNotification});
    // Slot 2 is there twice and both go, where a switch would touch only the first.
    speaker->setAlarms({alarmAt(0), alarmAt(1), alarmAt(2), alarmAt(2)});
    runAnswer(uicAnswer("DelAlarm", "ok", "<index>0</index><index>2</index>"), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{1}));
    // A sibling of another name is no slot: slot 0 would be taken otherwise.
    speaker->setAlarms({alarmAt(0), alarmAt(1)});
    runAnswer(uicAnswer("DelAlarm", "ok", "<totaldelnum>1</totaldelnum><other>x</other>"), speaker);
    runAnswer(uicAnswer("DelAlarm", "ok", "<index>2</index>"), speaker);
    runAnswer(uicAnswer("DelAlarm", "ng", "<index>0</index>"), speaker);
    EXPECT_EQ(indexes(), (QList<int64_t>{0, 1}));
    // Three accepted answers, although two of them removed nothing.
    EXPECT_EQ(recorder.count(), 3);
}

TEST_F(AlarmHandlers, RefusedWritesDeletionsAndSwitchesAreAnnouncedWithTheirMessage)
{
    struct Case
    {
        const char *method;
        QLatin1String notification;
    };
    // Each method has its own name for a refusal. The recorder in the loop listens to that name
    // alone, so the accepted answer at the end must not raise the count.
    const Case cases[] = {{"AlarmInfo", kUICAlarmInfoErrorNotification},
                          {"DelAlarm", kUICDelAlarmErrorNotification},
                          {"AlarmOnOff", kUICAlarmOnOffErrorNotification}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        qm::test::NotificationRecorder recorder({c.notification});
        speaker->setAlarms({alarmAt(1)});
        runAnswer(uicAnswer(c.method, "ng", "<index>1</index><errmessage>Slot &amp; busy</errmessage>"), speaker);
        ASSERT_EQ(postedFor(recorder, speaker.get()), QStringList{c.notification});
        // The escape in the answer is resolved before the message goes into the user info.
        EXPECT_EQ(recorder.records()[0].userInfo.value(kZQErrorMessageKey).toString(), QStringLiteral("Slot & busy"));
        EXPECT_EQ(indexes(), (QList<int64_t>{1})) << "a refusal changes nothing";
        runAnswer(uicAnswer(c.method, "ok", "<index>1</index>"), speaker);
        EXPECT_EQ(recorder.count(), 1) << "an accepted answer is no refusal";
    }
}

TEST_F(AlarmHandlers, SleepTimerAndItsEvent)
{
    qm::test::NotificationRecorder recorder({kUICSleepTimeNotification, kUICSleepTimeEventNotification,
                                             kMusicItemDidChangeNotification});
    runAnswer(uicAnswer("SleepTime", "ok", "<sleepoption>start</sleepoption><sleeptime>1800</sleeptime>"), speaker);
    EXPECT_EQ(speaker->sleepOption(), QStringLiteral("start"));
    EXPECT_EQ(speaker->sleepTime(), 1800.0);
    runAnswer(uicAnswer("SleepTime", "ng", "<sleepoption>off</sleepoption><sleeptime>5</sleeptime>"), speaker);
    EXPECT_EQ(speaker->sleepOption(), QStringLiteral("start"));

    const auto playing = std::make_shared<ZQMusicItem>();
    // The item is put in to see which event takes it out: a time of 600 leaves it and the option
    // alone, while 0 removes the item and turns the option to off.
    speaker->mixedMusicItem()->setMusicItem(playing);
    runAnswer(uicAnswer("SleepTimeEvent", "ok", "<sleeptime>600</sleeptime>"), speaker);
    EXPECT_EQ(speaker->sleepTime(), 600.0);
    EXPECT_EQ(speaker->sleepOption(), QStringLiteral("start"));
    EXPECT_EQ(speaker->mixedMusicItem()->musicItem(), playing);
    EXPECT_EQ(postedFor(recorder, speaker.get()),
              (QStringList{kUICSleepTimeNotification, kUICSleepTimeEventNotification}));

    recorder.clear();
    runAnswer(uicAnswer("SleepTimeEvent", "ok", "<sleeptime>0</sleeptime>"), speaker);
    EXPECT_EQ(speaker->sleepTime(), 0.0);
    EXPECT_EQ(speaker->sleepOption(), QStringLiteral("off"));
    EXPECT_EQ(speaker->mixedMusicItem()->musicItem(), nullptr);
    // The music item's change is announced before the event itself, so a listener to both hears of
    // the item first.
    EXPECT_EQ(postedFor(recorder, speaker.get()),
              (QStringList{kMusicItemDidChangeNotification, kUICSleepTimeEventNotification}));
}

TEST_F(AlarmHandlers, CommandsCarryTheirValuesThroughTheTemplates)
{
    auto alarm = alarmAt(2);
    alarm->setHour(QStringLiteral("07"));
    alarm->setMinutes(QStringLiteral("05"));
    // Friday and Saturday together give 0x41, the week text in the first command below.
    alarm->setWeek(ZQAlarm::weekStringFromDays(ZQAlarmSaturday | ZQAlarmFriday));
    alarm->setVolume(15);
    alarm->setTitle(QStringLiteral("Rock & \"Roll\""));
    // Saved before the station address is set. That address changes more than its own value in the
    // second save: the three values after it turn from on, 0, 10.000000 to off, -1, 0.000000.
    alarm->save();
    alarm->setStationUrl(QStringLiteral("http://radio/s?a=1&b=2"));
    alarm->save();
    // The alarm was made switched on, so toggling sends off.
    alarm->toggle();
    // Builds values and sends nothing: the five names checked below hold one DelAlarm, from
    // remove().
    ZQAlarm::delAlarmValues(1);
    alarm->remove();
    ZQAlarm::getAlarmInfo(speaker);

    const auto sent = speaker->sent();
    // Stops the test on a mismatch, because the entries of sent are read by index after it.
    ASSERT_EQ(speaker->sentNames(), (QStringList{"SetAlarmInfo", "SetAlarmInfo", "SetAlarmOnOff", "DelAlarm", "GetAlarmInfo"}));
    EXPECT_EQ(sent[0].values, (QStringList{"2", "07", "05", "0x41", "15", "Rock & \"Roll\"", "", "", "", "on", "0",
                                           "10.000000"}));
    EXPECT_EQ(sent[1].values.mid(8), (QStringList{"http://radio/s?a=1&b=2", "off", "-1", "0.000000"}));
    EXPECT_EQ(sent[2].values, (QStringList{"2", "off"}));
    EXPECT_EQ(sent[3].values, (QStringList{"1", "-1", "-1", "2"}));
    EXPECT_TRUE(sent[4].values.isEmpty());

    struct Slot
    {
        int64_t slot;
        QStringList values;
    };
    // After a leading 1 there is one place for each slot from 0 to 2: the slot's own place holds
    // its number, the others -1. Slot 1 thus gives 1, -1, 1, -1.
    for (const Slot &s : {Slot{0, {"1", "0", "-1", "-1"}}, Slot{1, {"1", "-1", "1", "-1"}}, Slot{2, {"1", "-1", "-1", "2"}}}) {
        QStringList values;
        for (const TemplateValue &v : ZQAlarm::delAlarmValues(s.slot))
            values << v.inserted();
        EXPECT_EQ(values, s.values) << s.slot;
    }
}
