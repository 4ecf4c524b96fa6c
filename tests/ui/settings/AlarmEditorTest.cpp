// The alarm editor over fake speakers, its commands decoded on the fakes' side: the opening values
// of a new and an edited alarm, the 12- and 24-hour entry, the days mask, the slot of a new alarm
// and of an edit, the checks, the speaker pop-up and the station chooser (a recording stand-in
// registered under the chooser's class name), and the save that never loses an alarm: the window
// closes only on its speaker's confirmation, and a refusal, a disconnection or no answer within
// the wait keep it open with the entries, writing an edit's old version back.

#include "AlarmWindowsFixtures.h"
#include "support/ui/ModalRunGuard.h"

#include "model/content/ZQAlarm.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQEditAlarmViewController.h"
#include "ui/settings/ZQSpeakerPopoverViewController.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <condition_variable>
#include <mutex>

namespace qm::test {
namespace {

// The chooser as the editor meets it: a window it runs modally itself, a delegate held by QPointer.
class RecordingStationsChooser : public ZQShellComponent, public ZQAlarmStationsRole
{
public:
    RecordingStationsChooser()
    {
        // The window becomes the component's view, which is what runStationsWindow runs modally
        // and what dismiss() closes.
        auto *window = new ZQWindow;
        window->resize(320, 240);
        setView(window);
    }
    void setDelegate(QObject *value) override { delegate = value; }
    // Blocks in a nested loop until dismiss() stops the run, so a test has to queue its confirm()
    // or dismiss() before it clicks the station button.
    void runStationsWindow() override { qm::ui::ModalRunner::instance().runModal(view()); }
    // OK with the station the speaker reported: the delegate is told, then the run ends.
    void confirm(const QString &title, const QString &description, const QString &thumbnail, const QString &station)
    {
        // The delegate is held as a plain QObject and its interface is found by a dynamic_cast. A
        // delegate that has been destroyed leaves the QPointer null, the cast then gives null, and
        // nobody is told.
        if (auto *told = dynamic_cast<ZQAlarmStationsControllerDelegate *>(delegate.data()))
            told->stationSelectedWithTitle(title, description, thumbnail, station);
        dismiss();
    }
    // Dismissed: it ends its own run and closes.
    void dismiss()
    {
        // The modal run is stopped before the window closes, so the nested loop in
        // runStationsWindow can return to the editor.
        qm::ui::ModalRunner::instance().stopModal();
        view()->close();
    }
    QPointer<QObject> delegate;
};

// Stands in for the alarm list: it deletes the old version of an edited alarm when told.
class ListStandIn : public QObject, public ZQEditAlarmViewControllerDelegate
{
public:
    void updateAlarm(const std::shared_ptr<ZQAlarm> &alarm) override
    {
        // The record is kept before it is removed, so a test can see which alarm the editor handed
        // over. remove() is what sends the DelAlarm command the tests read back through
        // deletions().
        updated.append(alarm);
        alarm->remove();
    }
    QList<std::shared_ptr<ZQAlarm>> updated;
};

// The speaker's confirmation of a write: the values it was sent.
std::string alarmInfoEcho(const FakeSpeaker::Request &request)
{
    const auto command = speakerReadCommand(request);
    // A request that can't be read or has fewer than nine values gives an empty string, which
    // answer() takes as a write left unanswered.
    if (!command || command->values.size() < 9)
        return {};
    return alarmInfoAnswer(command->values);
}

// The deletion's answer names the slot that went.
std::string delAlarmAnswer(const FakeSpeaker::Request &request)
{
    // The first value is passed over; after it comes one place per slot, with "-1" for a slot that
    // stays. "1,-1,1,-1" therefore answers with index 1, and "1,0,-1,-1" with index 0.
    const auto command = parseSentCommand(QString::fromStdString(request.text));
    std::string indexes;
    if (command)
        for (int i = 1; i < command->values.size(); ++i)
            if (command->values[i] != QLatin1String("-1"))
                indexes += "<index>" + command->values[i].toHtmlEscaped().toStdString() + "</index>";
    return speakerReply("DelAlarm", indexes);
}

// A failed AlarmInfo reply. Its message is what the editor is expected to show as a toast, word
// for word.
const std::string kRefusal = speakerReply("AlarmInfo", "<errmessage>Alarm slot is busy</errmessage>", "ng");

// Sets up a main window, a registry that makes recording choosers, and one editor at a time. A
// test lets a speaker arrive, says with answer() how its writes are answered, opens the editor
// with openNew() or openEdit(), and then reads the commands the fake received. Without answer()
// the writes stay unanswered, which the tests of the wait rely on.
class AlarmEditorTest : public SettingsWindowTest
{
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        // The chooser made is handed over to whoever asked for it; the fixture keeps a QPointer,
        // which turns null once the chooser is destroyed. That is how a test sees that the editor
        // dropped it, while the counter tells how many were made.
        registry.add(QString::fromLatin1(ZQAlarmClassNames::kAlarmStations), [this] {
            auto made = std::make_unique<RecordingStationsChooser>();
            chooser = made.get();
            ++choosersMade;
            return made;
        });
        host = make<ZQWindow>();
        host->resize(900, 600);
        // The editor dims this window while it is open, and toasts that must not go on the editor
        // itself appear here.
        ZQMiniPopupController::setApplicationMainWindow(host);
    }
    void TearDown() override
    {
        // The editor goes first, while the registry, the list and the main window it was given
        // still exist. The pump then runs what its end left on the main queue, and the static main
        // window is cleared so that it doesn't stay set for the next test.
        editor.reset();
        pumpMainQueue();
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        SettingsWindowTest::TearDown();
    }
    // The editor for a new alarm at `now`, shown and filled.
    ZQEditAlarmViewController &openNew(QTime now = QTime(14, 5))
    {
        // Opening another editor destroys the one before, so a reference returned earlier must not
        // be used after the next openNew() or openEdit().
        editor = std::make_unique<ZQEditAlarmViewController>(&registry);
        editor->setDelegate(&list);
        // The time is captured by value because the editor keeps the function after this call
        // returns. It is set before the default values, so the opening hour doesn't depend on the
        // real clock: the default 14:05 opens as 02, 05 and PM.
        editor->setNow([now] { return now; });
        editor->initWithDefaultValues();
        editor->setWindowTitleText(QStringLiteral("Add Alarm"));
        editor->showWindow();
        pumpMainQueue();
        return *editor;
    }
    ZQEditAlarmViewController &openEdit(const std::shared_ptr<ZQAlarm> &alarm)
    {
        editor = std::make_unique<ZQEditAlarmViewController>(&registry);
        editor->setDelegate(&list);
        editor->initWithAlarmToEdit(alarm);
        editor->setWindowTitleText(QStringLiteral("Edit Alarm"));
        editor->showWindow();
        pumpMainQueue();
        return *editor;
    }
    // The speaker's alarms, as its full list reports them.
    void reportAlarms(const std::shared_ptr<ZQSpeaker> &speaker, const std::vector<FakeAlarm> &alarms)
    {
        // The 7 passed here is the volume of the reported alarms, and it turns up again as the
        // fifth value of the writes that edits of them send. The wait below lets the speaker's
        // model take the list in before a test reads alarms().
        fakeOf(speaker).pushEvent(allAlarmsAnswer(alarms, 7));
        ASSERT_TRUE(pumpUntil([&] { return speaker->alarms().size() == qsizetype(alarms.size()); }));
        pumpMainQueue();
    }
    // Answers writes with `write` (empty: no answer) and deletions as done.
    void answer(const std::shared_ptr<ZQSpeaker> &speaker, std::function<std::string(const FakeSpeaker::Request &)> write)
    {
        // `write` is captured by copy, since the handler lives on in the fake after this helper
        // has returned. A deletion is confirmed whatever `write` does; a write is answered only
        // when `write` is set and returns some text.
        fakeOf(speaker).setAnswerHandler([write](const FakeSpeaker::Request &request) -> std::vector<std::string> {
            if (request.name == "DelAlarm")
                return {delAlarmAnswer(request)};
            if (request.name == "SetAlarmInfo" && write) {
                const std::string body = write(request);
                if (!body.empty())
                    return {body};
            }
            return {};
        });
    }
    static QStringList writes(const FakeSpeaker &fake) { return decodedValues(fake, "SetAlarmInfo"); }
    static QStringList deletions(const FakeSpeaker &fake) { return decodedValues(fake, "DelAlarm"); }
    QStringList editorToasts() const { return toastsOn(editor->window()->contentView()); }
    // False also when no editor has been made, so it can be used as a wait condition without a
    // check for null.
    bool isOpen() const { return editor && editor->window()->isVisible(); }
    void settle(const std::shared_ptr<ZQSpeaker> &speaker) { settleSends(speaker); }
    // The step is taken on the press and the release ends the repeat, so the pair makes exactly
    // one step as long as no repeat falls due between them.
    static void pressAndRelease(ZQTrackedButtonWithCustomClick *button)
    {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the registry and the list, declared before the
    // editor, outlive it. The editor holds pointers to both.
    ZQShellClassRegistry registry;
    QPointer<RecordingStationsChooser> chooser;
    int choosersMade = 0;
    ListStandIn list;
    ZQWindow *host = nullptr;
    std::unique_ptr<ZQEditAlarmViewController> editor;
};

TEST_F(AlarmEditorTest, ANewAlarmOpensAtNowAndIsWrittenOnlyOnItsSpeakersConfirmation)
{
    const auto speaker = arrive(2);
    // The level is set before the editor opens because a new alarm starts with its speaker's
    // volume; the 12 is found again on the slider and as the fifth value of the write.
    speaker->volume()->setCurrentLevel(12);
    select(speaker);
    answer(speaker, alarmInfoEcho);
    auto &e = openNew();
    EXPECT_EQ(e.windowTitle()->text(), QStringLiteral("Add Alarm"));
    EXPECT_EQ(e.speakerName()->text(), speaker->name());
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("02"));
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("05"));
    EXPECT_EQ(e.amPmLabel()->text(), qm::localized("COM_LFD_PM_UPPER"));
    EXPECT_FALSE(e.isTwentyFourHourMode()) << "the fields open in 12-hour form";
    EXPECT_EQ(e.week(), QStringLiteral("0x0"));
    EXPECT_EQ(e.volume(), 12);
    EXPECT_EQ(e.volumeSlider()->floatValue(), 12.0f);
    EXPECT_EQ(e.stationName()->text(), QStringLiteral("Station"));
    EXPECT_EQ(e.stationButton()->text(), QStringLiteral(">"));
    EXPECT_EQ(e.saveButton()->text(), qm::localized("COM_SID_SAVE"));
    EXPECT_TRUE(qm::ui::ModalRunner::instance().modalWindow() == nullptr) << "a modal session, no loop";

    // The click only starts the write; the window closes when the echo comes back. The command
    // then reads slot 0, hour 14 from 02 PM, minute 05, no days, volume 12 and the title, three
    // empty station places, and at the end "on", 0 and ten seconds for the sound.
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(e.isWriting());
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    // No day, no station: the station's places are empty and the sound plays for 10 s.
    EXPECT_EQ(writes(fakeOf(speaker)), QStringList{"0,14,05,0x0,12,Station,,,,on,0,10.000000"});
    // A new alarm has no old version, so nothing is deleted and the list is not told.
    EXPECT_TRUE(deletions(fakeOf(speaker)).isEmpty());
    EXPECT_TRUE(list.updated.isEmpty());
}

TEST_F(AlarmEditorTest, TheHourFollowsTheEntryModeAndTheHalfOfTheDay)
{
    select(arrive(2));
    auto &e = openNew(QTime(19, 7));
    ZQCustomSlider *toggle = e.twentyFourHourSwitch();
    // Moves the switch to one of its ends and sends its action, as a user's click on it would.
    auto setMode = [&](bool twentyFour) {
        toggle->setFloatValue(float(twentyFour ? toggle->maxValue() : toggle->minValue()));
        toggle->sendAction();
    };
    ASSERT_EQ(e.hourField()->text(), QStringLiteral("07"));
    ASSERT_TRUE(e.isAfternoon());
    EXPECT_EQ(e.hourMin(), 1);
    EXPECT_EQ(e.hourMax(), 12);
    EXPECT_EQ(e.hourField()->textFieldDataType(), int(ZQTextFieldForwardEvent::AlarmHour));

    setMode(true);
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("19"));
    EXPECT_TRUE(e.amPmView()->isHidden());
    EXPECT_EQ(e.hourMax(), 23);
    EXPECT_EQ(e.hourField()->textFieldDataType(), int(ZQTextFieldForwardEvent::AlarmHour24));
    EXPECT_EQ(e.commandHour(), QStringLiteral("19"));
    // Typed 18 stays in 24-hour mode.
    e.hourField()->setText(QStringLiteral("18"));
    e.hourField()->textDidEndEditing();
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("18"));
    // 07 is left in the field on purpose: the editor opened in the afternoon, and the change back
    // to 12-hour form has to work the half of the day out from this hour again.
    e.hourField()->setText(QStringLiteral("07"));
    e.hourField()->textDidEndEditing();

    setMode(false);
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("07"));
    EXPECT_FALSE(e.isAfternoon()) << "07 on the 24-hour clock is morning";
    EXPECT_FALSE(e.amPmView()->isHidden());
    // The same 18 that stood in 24-hour mode is cut to the upper limit here. textDidEndEditing()
    // is called by hand because setText() from code ends no editing.
    e.hourField()->setText(QStringLiteral("18"));
    e.hourField()->textDidEndEditing();
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("12")) << "12-hour mode takes 1..12";

    // The command's hour from 12-hour fields.
    struct Case
    {
        const char *hour;
        bool afternoon;
        const char *command;
    };
    // Twelve is the special hour: 12 AM is 00 and 12 PM stays 12. Otherwise the afternoon adds
    // twelve, so 07 PM becomes 19, and the morning is sent as it stands.
    for (const Case &c : {Case{"12", false, "00"}, Case{"12", true, "12"}, Case{"07", true, "19"}, Case{"01", false, "01"}}) {
        e.hourField()->setText(QString::fromLatin1(c.hour));
        // The arrow turns the half over in both directions, so it is clicked only when the half
        // differs from the one wanted. The last case uses it to go from PM back to AM.
        if (e.isAfternoon() != c.afternoon)
            QTest::mouseClick(e.amPmUpButton(), Qt::LeftButton);
        EXPECT_EQ(e.amPmLabel()->text(), qm::localized(c.afternoon ? "COM_LFD_PM_UPPER" : "COM_LFD_AM_UPPER"));
        EXPECT_EQ(e.commandHour(), QString::fromLatin1(c.command)) << c.hour << c.afternoon;
    }

    // Steps: the half of the day turns only between 11 and 12.
    struct Step
    {
        const char *from;
        bool afternoon;
        bool up;
        const char *to;
        bool afterwards;
    };
    // Two steps cross between 11 and 12 and turn the half: 12 PM down gives 11 AM, and 11 AM up
    // gives 12 PM. The two between 12 and 01 leave it, so 01 PM down is 12 PM and 12 AM up is 01
    // AM.
    for (const Step &s : {Step{"01", true, false, "12", true}, Step{"12", true, false, "11", false},
                          Step{"11", false, true, "12", true}, Step{"12", false, true, "01", false}}) {
        e.hourField()->setText(QString::fromLatin1(s.from));
        // The half is set directly here, without the arrow, because only the hour buttons are
        // under test.
        if (e.isAfternoon() != s.afternoon)
            e.changeAMLabel();
        pressAndRelease(s.up ? e.hourUpButton() : e.hourDownButton());
        EXPECT_EQ(e.hourField()->text(), QString::fromLatin1(s.to)) << s.from;
        EXPECT_EQ(e.isAfternoon(), s.afterwards) << s.from << (s.up ? " up" : " down");
    }
    // In 24-hour mode the steps run 0..23 round.
    setMode(true);
    e.hourField()->setText(QStringLiteral("23"));
    pressAndRelease(e.hourUpButton());
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("00"));
    pressAndRelease(e.hourDownButton());
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("23"));
}

TEST_F(AlarmEditorTest, HoldingMinuteUpRepeatsOnTheClockWithoutTouchingTheHour)
{
    select(arrive(2));
    auto &e = openNew(QTime(9, 58));
    // Made before the press, so that the repeat runs on this clock and one advance of kRepeatMs
    // gives one step. The press itself takes 58 to 59 at once; two repeats go on to 00 and 01
    // while the hour stays 09.
    FakeClock clock;
    QTest::mousePress(e.minuteUpButton(), Qt::LeftButton);
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("59"));
    for (const char *expected : {"00", "01"}) {
        clock.advance(std::chrono::milliseconds(ZQTrackedButtonWithCustomClick::kRepeatMs));
        pumpMainQueue();
        EXPECT_EQ(e.minuteField()->text(), QString::fromLatin1(expected));
    }
    QTest::mouseRelease(e.minuteUpButton(), Qt::LeftButton);
    // Three whole intervals pass after the release; a repeat still running would have moved the
    // field from 01 to 04.
    clock.advance(std::chrono::milliseconds(ZQTrackedButtonWithCustomClick::kRepeatMs * 3));
    pumpMainQueue();
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("01")) << "released, it stops";
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("09"));
    EXPECT_FALSE(e.isAfternoon());
    // Two steps down lead from 01 over 00 to 59, again without borrowing from the hour. Typed
    // values are treated differently from steps: they are cut to the limit and don't wrap.
    pressAndRelease(e.minuteDownButton());
    pressAndRelease(e.minuteDownButton());
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("59"));
    // Typed minutes above 59 end as 59.
    e.minuteField()->setText(QStringLiteral("75"));
    e.minuteField()->textDidEndEditing();
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("59"));
}

TEST_F(AlarmEditorTest, DaysAreReadAlongTheChainFromSaturday)
{
    const auto speaker = arrive(2);
    // 0x41 has bits 0 and 6 set. A day's bit is its place in the chain that starts at Saturday, so
    // these are Saturday and Friday.
    reportAlarms(speaker, {{0, "06", "30", "0x41"}});
    auto &e = openEdit(speaker->alarms().first());
    QStringList checked;
    for (ZQDayAlarmButton *day : e.dayButtons())
        if (day->isChecked())
            checked << day->objectName();
    EXPECT_EQ(checked, (QStringList{"fri", "sat"})) << "0x41: Saturday and the day on bit 6";
    // The chain: Saturday, then Sunday to Friday.
    QStringList chain;
    // Follows the links until one has no next button, which is Friday. The place in this chain,
    // not the one in dayButtons(), gives the bit: Saturday 0, Sunday 1, up to Friday 6.
    for (QObject *link = e.saturdayButton(); link; link = qobject_cast<ZQDayAlarmButton *>(link)->nextButton())
        chain << link->objectName();
    EXPECT_EQ(chain, (QStringList{"sat", "sun", "mon", "tue", "wed", "thu", "fri"}));

    // dayButtons() runs from Sunday to Saturday. Clearing the last one takes bit 0 from 0x41 and
    // leaves 0x40; setting the first adds bit 1 and gives 0x42; clearing Sunday and then Friday,
    // at index 5, leaves nothing.
    QTest::mouseClick(e.dayButtons().last(), Qt::LeftButton);
    EXPECT_EQ(e.week(), QStringLiteral("0x40"));
    QTest::mouseClick(e.dayButtons().first(), Qt::LeftButton);
    EXPECT_EQ(e.week(), QStringLiteral("0x42"));
    QTest::mouseClick(e.dayButtons().first(), Qt::LeftButton);
    QTest::mouseClick(e.dayButtons().at(5), Qt::LeftButton);
    EXPECT_EQ(e.week(), QStringLiteral("0x0"));
}

TEST_F(AlarmEditorTest, RendersInBothModesWithTheDaysAndTheHalfOfTheDayGroup)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{1, "19", "45", "0x41"}});
    auto &e = openEdit(speaker->alarms().first());
    ASSERT_EQ(e.hourField()->text(), QStringLiteral("07"));
    // The point is given in the widget's own coordinates and mapped to the window, whose rendered
    // image is read at that place.
    auto probe = [&](const QImage &image, QWidget *widget, QPoint at) {
        return image.pixelColor(widget->mapTo(e.window(), at));
    };
    const QColor blue = qm::ui::rgb255(0x28, 0x9d, 0xfd);
    const QColor background = qm::ui::darkListColor();

    const QImage twelve = renderImage(e.window());
    renderToPng(e.window(), QStringLiteral("alarm-editor-12-hour"));
    // A set day is filled blue, an unset one shows the background; the AM/PM arrow is drawn.
    ZQDayAlarmButton *friday = e.dayButtons().at(5);
    ZQDayAlarmButton *monday = e.dayButtons().at(1);
    EXPECT_EQ(probe(twelve, friday, QPoint(18, 7)), blue);
    EXPECT_EQ(probe(twelve, monday, QPoint(18, 7)), background);
    const QPoint arrow(e.amPmUpButton()->width() / 2, e.amPmUpButton()->height() / 2 + 2);
    // Worked out once while the AM/PM group is visible and used again after the switch, so both
    // images are compared at the same point of the window.
    const QPoint arrowInWindow = e.amPmUpButton()->mapTo(e.window(), arrow);
    EXPECT_EQ(twelve.pixelColor(arrowInWindow), QColor(0xe6, 0xe6, 0xe6));

    e.twentyFourHourSwitch()->setFloatValue(float(e.twentyFourHourSwitch()->maxValue()));
    e.twentyFourHourSwitch()->sendAction();
    ASSERT_EQ(e.hourField()->text(), QStringLiteral("19"));
    const QImage twentyFour = renderImage(e.window());
    renderToPng(e.window(), QStringLiteral("alarm-editor-24-hour"));
    EXPECT_EQ(twentyFour.pixelColor(arrowInWindow), background) << "no AM/PM group in 24-hour mode";
    EXPECT_EQ(probe(twentyFour, friday, QPoint(18, 7)), blue);
}

TEST_F(AlarmEditorTest, AFourthAlarmIsRefusedAndAnEditKeepsItsSlot)
{
    const auto full = arrive(2);
    const auto single = arrive(3);
    // One speaker has its three slots taken, the other only slot 2. The first shows the limit, the
    // second which slot a new alarm gets beside an existing one.
    reportAlarms(full, {{0, "06", "00"}, {1, "07", "00"}, {2, "08", "00"}});
    reportAlarms(single, {{2, "09", "15"}});
    answer(full, alarmInfoEcho);
    answer(single, alarmInfoEcho);

    select(full);
    auto &fresh = openNew();
    QTest::mouseClick(fresh.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(editorToasts().contains(qm::localized("HTS_SID_UNABLE_ADD_ALARM_SPEAKER_SET_UP_THREE_TIMES")));
    EXPECT_FALSE(fresh.isWriting());
    EXPECT_TRUE(isOpen());

    // An edit of one of its three: the old version goes first, the new one takes its slot.
    auto &edit = openEdit(full->alarms().at(1));
    EXPECT_EQ(edit.hourField()->text(), QStringLiteral("07"));
    EXPECT_FALSE(edit.isAfternoon());
    // One step makes 07:00 into 07:01, so the write can be told from the old version. The deletion
    // names slot 1 in its second slot place, and the write goes into that same slot although the
    // speaker was full when the editor opened.
    pressAndRelease(edit.minuteUpButton());
    QTest::mouseClick(edit.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    ASSERT_EQ(list.updated.size(), 1);
    EXPECT_EQ(deletions(fakeOf(full)), QStringList{"1,-1,1,-1"});
    EXPECT_EQ(writes(fakeOf(full)), QStringList{"1,07,01,0x0,7,Station,,,,on,0,10.000000"});

    // A new alarm beside one in slot 2 takes slot 1; an edit of that one stays in slot 2.
    select(single);
    auto &beside = openNew(QTime(6, 0));
    QTest::mouseClick(beside.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    // The new alarm also has to reach the speaker's list before the next editor opens, so this is
    // waited for apart from the window's closing.
    ASSERT_TRUE(pumpUntil([&] { return single->alarms().size() == 2; }));
    auto &kept = openEdit(single->alarms().first());
    // Nothing was changed in this edit, yet saving still writes the whole record, in slot 2 and
    // with its own volume of 7.
    QTest::mouseClick(kept.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    EXPECT_EQ(writes(fakeOf(single)),
              (QStringList{"1,06,00,0x0,0,Station,,,,on,0,10.000000", "2,09,15,0x0,7,Station,,,,on,0,10.000000"}));
}

TEST_F(AlarmEditorTest, TheChecksRefuseInTheirOrderAndAGoneSpeakersAlarmCannotBeSaved)
{
    const auto main = arrive(2);
    const auto sub = arrive(3);
    const auto soundbar = arrive(4);
    answer(soundbar, alarmInfoEcho);

    // A member of the group selected in the speaker bar.
    select(ZQMixedSpeakerListItem::initWithGroup(groupOf(main, {sub})));
    // Both the main speaker and the other member are refused, so it is being in the group that
    // counts and not the role in it.
    for (const auto &member : {main, sub}) {
        auto alarm = std::make_shared<ZQAlarm>();
        alarm->setSpeaker(member);
        alarm->setHour(QStringLiteral("06"));
        alarm->setMinutes(QStringLiteral("00"));
        alarm->setWeek(QStringLiteral("0x0"));
        alarm->setTitle(QStringLiteral("Station"));
        auto &e = openEdit(alarm);
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        EXPECT_TRUE(editorToasts().contains(
            qm::localized("Alarm is not currently available for this speaker. To check this Alarm, you must first remove this "
                          "speaker from its group.")));
        // The check comes before the old version is given up: the list has not been told, so no
        // alarm is lost by a refused save.
        EXPECT_TRUE(list.updated.isEmpty());
    }

    // A gone speaker: no name; refused with or without a station.
    auto gone = std::make_shared<ZQAlarm>();
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QStringLiteral("127.0.0.9"));
        // Nothing else keeps this speaker, so it is destroyed when the statement ends. The alarm
        // doesn't hold it alive, and the assertion below on speaker() makes sure it is really
        // gone.
        gone->setSpeaker(ZQSpeaker::speakerWithInfo(info));
    }
    gone->setIndex(0);
    gone->setHour(QStringLiteral("05"));
    gone->setMinutes(QStringLiteral("00"));
    gone->setWeek(QStringLiteral("0x1"));
    gone->setTitle(QStringLiteral("Morning"));
    gone->setStationUrl(QStringLiteral("http://radio.example/s?id=1"));
    ASSERT_FALSE(gone->speaker());
    // A usable speaker is selected on purpose: the editor must not take it in place of the one
    // that is gone, which the empty speaker name shows.
    select(soundbar);
    for (bool withStation : {true, false}) {
        if (!withStation)
            gone->setStationUrl(QString());
        auto &e = openEdit(gone);
        EXPECT_EQ(e.speakerName()->text(), QString());
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        EXPECT_TRUE(editorToasts().contains(qm::localized("HTS_SID_NOT_FINISHED_SET_ALARM_PROVIDE_INFORMATION"))) << withStation;
        EXPECT_TRUE(isOpen());
        EXPECT_FALSE(e.isWriting());
    }
    EXPECT_TRUE(list.updated.isEmpty()) << "nothing deleted for a gone speaker";

    // A soundbar that is off is warned of on the main window, and the alarm is written.
    auto source = std::make_shared<ZQWifiSpeakerSource>();
    // The source says it is a soundbar and no power state is set on it, which the editor takes as
    // off. Unlike the checks above this one only warns, so the window still closes after the
    // write.
    source->setZQSoundBar(true);
    soundbar->setConnectionSource(source);
    auto &e = openNew();
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(toastsOn(host->contentView()).contains(qm::localized("Alarm is not available when the soundbar is turned off.")));
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    EXPECT_EQ(writes(fakeOf(soundbar)).size(), 1);
    for (const auto &member : {main, sub})
        EXPECT_TRUE(writes(fakeOf(member)).isEmpty());
}

TEST_F(AlarmEditorTest, NoSpeakerAtAllIsRefused)
{
    // The alarm never had a speaker, and none has arrived or been selected either, which gives
    // another message than a speaker that has gone.
    auto alarm = std::make_shared<ZQAlarm>();
    alarm->setHour(QStringLiteral("05"));
    alarm->setMinutes(QStringLiteral("00"));
    auto &e = openEdit(alarm);
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    EXPECT_EQ(editorToasts(), QStringList{qm::localized("HTS_SID_NO_SPEAKER_AVAILABLE")});
}

TEST_F(AlarmEditorTest, TheSpeakerPopupListsEverySpeakerAndChangesOnlyTheSpeaker)
{
    const auto first = arrive(2);
    const auto second = arrive(3);
    select(first);
    auto &e = openNew();
    const QString station = e.stationName()->text();
    QStringList names;
    QList<QColor> colours;
    QList<bool> drawnBlue;
    bool ranOnTop = false;
    const ModalRunGuard guard;
    // The click further down runs the pop-up modally and returns only when that run ends. What has
    // to happen meanwhile is queued beforehand and executed by the nested loop.
    QTimer::singleShot(0, [&] {
        ZQMiniPopupController *popup = e.miniPopup();
        ranOnTop = popup && qm::ui::ModalRunner::instance().modalWindow() == popup->mainWindow()
                   && popup->miniPopupTitle()->text() == qm::localized("PC_APP_AMAZON_SELECT_SPEAKER");
        // An ASSERT in a lambda leaves only the lambda, so the results are collected in variables
        // of the test and checked after the click returns.
        ASSERT_TRUE(popup);
        for (int row = 0; row < e.speakerTableView()->count(); ++row) {
            ZQSpeakerPopoverCell *cell = ZQSpeakerPopoverCell::cellAt(e.speakerTableView(), row);
            names << cell->textField()->text();
            colours << cell->textField()->palette().color(QPalette::WindowText);
        }
        renderToPng(popup->mainWindow(), QStringLiteral("alarm-editor-speaker-popup"));
        // The look is the rule here: the editor's speaker is drawn blue, the other is not.
        const QImage shown = renderImage(popup->mainWindow());
        for (int row = 0; row < e.speakerTableView()->count(); ++row) {
            QLabel *text = ZQSpeakerPopoverCell::cellAt(e.speakerTableView(), row)->textField();
            const QRect area(text->mapTo(popup->mainWindow(), QPoint(0, 0)), text->size());
            bool blue = false;
            // Searches the label's area of the rendered window for one pixel of the exact accent
            // colour and stops at the first. The palette alone wouldn't prove that the text is
            // drawn in it.
            for (int y = area.top(); y <= area.bottom() && !blue; ++y)
                for (int x = area.left(); x <= area.right() && !blue; ++x)
                    blue = shown.pixelColor(x, y) == qm::ui::accentBlueColor();
            drawnBlue << blue;
        }
        QListWidget *table = e.speakerTableView();
        // Clicking row 1 picks the second speaker and also ends the modal run; without some such
        // end the outer click would not come back.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1)).center());
    });
    QTest::mouseClick(e.speakerButton(), Qt::LeftButton);
    EXPECT_TRUE(ranOnTop);
    EXPECT_EQ(names, (QStringList{first->name(), second->name()}));
    ASSERT_EQ(colours.size(), 2);
    EXPECT_EQ(colours[0], qm::ui::accentBlueColor()) << "the editor's speaker";
    EXPECT_EQ(colours[1], QColor(255, 255, 255, 153));
    EXPECT_EQ(drawnBlue, (QList<bool>{true, false}));
    EXPECT_EQ(e.speaker(), second);
    EXPECT_EQ(e.speakerName()->text(), second->name());
    EXPECT_EQ(e.stationName()->text(), station);
    EXPECT_FALSE(e.miniPopup());
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    pumpMainQueue();
    // Only direct children are counted. The pop-up's end must take away its own dimming and leave
    // that of the editor, hence exactly one.
    EXPECT_EQ(host->contentView()->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "the editor still stands over the main window";

    // Cancel keeps the speaker.
    QTimer::singleShot(0, [&] { QTest::mouseClick(e.speakerSelectionCancelButton(), Qt::LeftButton); });
    // Cancel was queued just above for the same reason as the inspection before: this click blocks
    // until the pop-up's run is over.
    QTest::mouseClick(e.speakerButton(), Qt::LeftButton);
    EXPECT_EQ(e.speaker(), second);
    EXPECT_FALSE(e.miniPopup());
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

TEST_F(AlarmEditorTest, TheChosenStationIsShownAsItIsAndSentEscaped)
{
    const auto speaker = arrive(2);
    select(speaker);
    // The answer names only the slot and repeats none of the texts, and it still counts as a
    // confirmation.
    answer(speaker, [](const FakeSpeaker::Request &) { return speakerReply("AlarmInfo", "<index>0</index>"); });
    auto &e = openNew();

    // Dismissed: nothing changes, the chooser ends its own run and goes.
    const ModalRunGuard guard;
    // Queued before the click, since the chooser runs its own modal loop inside it. The lambda
    // also checks that this loop belongs to the chooser's window and that the editor made itself
    // the delegate.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(chooser);
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), chooser->view());
        EXPECT_EQ(chooser->delegate, &e);
        chooser->dismiss();
    });
    QTest::mouseClick(e.stationButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(choosersMade, 1);
    // The QPointer is null after the pump, so the chooser has been destroyed and the next click
    // makes a fresh one.
    EXPECT_FALSE(chooser) << "dropped";
    EXPECT_EQ(e.stationName()->text(), QStringLiteral("Station"));

    QTimer::singleShot(0, [&] {
        chooser->confirm(QStringLiteral("Rock & Roll"), QStringLiteral("Hits=all?"), QStringLiteral("http://img.example/p.png"),
                         QStringLiteral("http://radio.example/s?id=7&fmt=mp3"));
    });
    QTest::mouseClick(e.stationButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(chooser);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // The label shows the title as it was chosen, while titleString() holds the form meant for the
    // command, with the space as %20 and the ampersand as %26.
    EXPECT_EQ(e.stationName()->text(), QStringLiteral("Rock & Roll"));
    EXPECT_EQ(e.titleString(), QStringLiteral("Rock%20%26%20Roll"));

    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
    // As it reached the speaker, before the speaker unescapes it (the link escapes " " and "/" itself).
    QStringList received;
    for (const auto &request : fakeOf(speaker).requests())
        if (request.name == "SetAlarmInfo")
            received << QString::fromStdString(request.path);
    ASSERT_EQ(received.size(), 1);
    // With a station the last three values differ from an alarm without one: "off", -1 and no
    // duration instead of "on", 0 and ten seconds. The blanks between name and val in these
    // patterns are replaced by %20 because the path is compared in the form in which it was sent.
    for (const char *value : {"name=\"title\" val=\"Rock%20%26%20Roll\"", "name=\"description\" val=\"Hits%3Dall%3F\"",
                              "name=\"thumbnail\" val=\"http:%2F%2Fimg.example%2Fp.png\"",
                              "name=\"stationurl\" val=\"http:%2F%2Fradio.example%2Fs%3Fid%3D7%26fmt%3Dmp3\"",
                              "name=\"set\" val=\"off\"", "name=\"soundenable\" val=\"-1\"", "name=\"duration\" val=\"0.000000\""})
        EXPECT_TRUE(received[0].contains(QString::fromLatin1(value).replace(QLatin1Char(' '), QStringLiteral("%20")))) << value;
}

TEST_F(AlarmEditorTest, AnEditOpensWithTheRecordsValuesTheQueryCharactersEscaped)
{
    const auto speaker = arrive(2);
    auto alarm = std::make_shared<ZQAlarm>();
    alarm->setSpeaker(speaker);
    alarm->setIndex(1);
    // Hour 00 is shown as 12 in the morning and has to come back from commandHour() as 00, so an
    // edit without changes keeps its time.
    alarm->setHour(QStringLiteral("00"));
    alarm->setMinutes(QStringLiteral("30"));
    alarm->setWeek(QStringLiteral("0x7F"));
    alarm->setVolume(7);
    alarm->setTitle(QStringLiteral("Jazz"));
    alarm->setDescriptionString(QStringLiteral("Smooth=yes"));
    alarm->setStationUrl(QStringLiteral("http://radio.example/j?x=1&y=2"));
    auto &e = openEdit(alarm);
    EXPECT_EQ(e.alarmToSave(), alarm);
    EXPECT_EQ(e.speaker(), speaker);
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("12"));
    EXPECT_EQ(e.minuteField()->text(), QStringLiteral("30"));
    EXPECT_FALSE(e.isAfternoon());
    EXPECT_EQ(e.volume(), 7);
    EXPECT_EQ(e.week(), QStringLiteral("0x7F"));
    EXPECT_EQ(e.titleString(), QStringLiteral("Jazz"));
    EXPECT_EQ(e.descriptionString(), QStringLiteral("Smooth%3Dyes"));
    // Only the characters that mean something in a query are escaped here: "?", "=" and "&". The
    // colon and the slashes stay as they are at this stage.
    EXPECT_EQ(e.stationUrl(), QStringLiteral("http://radio.example/j%3Fx%3D1%26y%3D2"));
    EXPECT_EQ(e.commandHour(), QStringLiteral("00"));
}

TEST_F(AlarmEditorTest, ARefusedEditKeepsTheEntriesAndWritesTheOldVersionBack)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{0, "06", "30", "0x2"}});
    answer(speaker, [](const FakeSpeaker::Request &) { return kRefusal; });
    auto &e = openEdit(speaker->alarms().first());
    pressAndRelease(e.hourUpButton());
    // Index 1 is Monday, which is bit 2, so 0x2 becomes 0x6. Together with the hour going from 06
    // to 07 this makes the new version differ from the old one in two places.
    QTest::mouseClick(e.dayButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(e.isWriting());
    EXPECT_FALSE(e.saveButton()->isEnabled()) << "disabled under the overlay";
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(e.window()->contentView()));

    ASSERT_TRUE(pumpUntil([&] { return !e.isWriting(); }));
    // The old version is written back after isWriting() has already turned false, so the sends
    // have to settle before the writes are counted.
    settle(speaker);
    EXPECT_TRUE(isOpen());
    // The fake refuses the write-back as well, but the toast appears once: only the outcome of the
    // user's own save is reported.
    EXPECT_EQ(editorToasts(), QStringList{QStringLiteral("Alarm slot is busy")});
    EXPECT_TRUE(e.saveButton()->isEnabled());
    EXPECT_EQ(e.hourField()->text(), QStringLiteral("07"));
    EXPECT_EQ(e.week(), QStringLiteral("0x6"));
    EXPECT_EQ(deletions(fakeOf(speaker)), QStringList{"1,0,-1,-1"});
    // The new version, then the old one back in its slot.
    EXPECT_EQ(writes(fakeOf(speaker)),
              (QStringList{"0,07,30,0x6,7,Station,,,,on,0,10.000000", "0,06,30,0x2,7,Station,,,,on,0,10.000000"}));
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

TEST_F(AlarmEditorTest, TheWrittenBackVersionCarriesItsTextsEscapedAsTheEditsDo)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{0, "06", "30", "0x2"}});
    const auto alarm = speaker->alarms().first();
    // The texts are put on the record unescaped, so both the edit and the written-back version
    // have to escape them on their own way out.
    alarm->setTitle(QStringLiteral("Rock & Roll"));
    alarm->setDescriptionString(QStringLiteral("Smooth=yes"));
    alarm->setStationUrl(QStringLiteral("http://radio.example/j?x=1&y=2&n=a%20b"));
    answer(speaker, [](const FakeSpeaker::Request &) { return kRefusal; });
    auto &e = openEdit(alarm);
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !e.isWriting(); }));
    settle(speaker);
    // On the wire, as sent: no query character of a text stands bare in the request's query.
    std::vector<std::string> sent;
    for (const auto &request : fakeOf(speaker).requests())
        if (request.name == "SetAlarmInfo")
            sent.push_back(request.path);
    ASSERT_EQ(sent.size(), 2u) << "the edit, then the old version written back";
    for (const std::string &path : sent) {
        EXPECT_NE(path.find("val=\"Smooth%3Dyes\""), std::string::npos) << path;
        EXPECT_NE(path.find("j%3Fx%3D1%26y%3D2"), std::string::npos) << path;
        // the title too, and a "%" of the address as itself
        EXPECT_NE(path.find("Rock%20%26%20Roll"), std::string::npos) << path;
        // The address holds "a%20b" literally. Its percent sign is sent as %25, which gives
        // "a%2520b", so that one unescaping by the receiver restores the address exactly.
        EXPECT_NE(path.find("n%3Da%2520b"), std::string::npos) << path;
    }
}

TEST_F(AlarmEditorTest, ASilentSpeakerKeepsTheEditorOpenUntilTheWaitEnds)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{2, "21", "00"}});
    auto &e = openEdit(speaker->alarms().first());
    // Created before the save so that the wait for the answer is measured on it. No answer handler
    // is set in this test, so nothing but the clock can end the writing.
    FakeClock clock;
    pressAndRelease(e.minuteUpButton());
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    // The command has to reach the fake before the clock is moved; otherwise the wait could end
    // with nothing sent.
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo"));
    pumpMainQueue();
    EXPECT_TRUE(e.isWriting());
    EXPECT_FALSE(e.saveButton()->isEnabled());
    // Both ways of closing are tried while the write is running, the window's own and the
    // editor's, and neither may take effect.
    e.window()->close();
    e.closeWindow();
    EXPECT_TRUE(isOpen()) << "the window waits for the outcome";

    // One millisecond before the limit the editor is still writing, and the last one ends it. The
    // two advances therefore pin the wait to kDefaultWriteWait exactly.
    clock.advance(ZQEditAlarmViewController::kDefaultWriteWait - std::chrono::milliseconds(1));
    pumpMainQueue();
    EXPECT_TRUE(e.isWriting());
    clock.advance(std::chrono::milliseconds(1));
    pumpMainQueue();
    EXPECT_FALSE(e.isWriting());
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(editorToasts(), QStringList{qm::localized("The speaker did not answer. The alarm was not saved.")});
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(e.window()->contentView()));
    // The editor remembers that this write may still be answered.
    // AnAnswerAfterTheWaitDecidesWhetherTheOldVersionGoesBack shows what then follows from such an
    // answer.
    EXPECT_TRUE(e.hasLateWrite());
    settle(speaker);
    EXPECT_EQ(writes(fakeOf(speaker)), QStringList{"2,21,01,0x0,7,Station,,,,on,0,10.000000"})
        << "the write may still land: the old version is not written over it";

    // Once idle, Cancel closes it and ends its session.
    e.closeWindow();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(e.window()->windowModality(), Qt::NonModal);
}

TEST_F(AlarmEditorTest, AnAnswerAfterTheWaitDecidesWhetherTheOldVersionGoesBack)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{2, "21", "00"}});
    const QString edited = QStringLiteral("2,21,01,0x0,7,Station,,,,on,0,10.000000");
    const QString old = QStringLiteral("2,21,00,0x0,7,Station,,,,on,0,10.000000");
    FakeClock clock;
    // Saves and lets the whole wait run out. The fake's record of writes grows through all three
    // blocks below, so each passes the number already there: 0, then 1, then 3, since the second
    // block sends an edit and a write-back.
    auto saveUnanswered = [&](ZQEditAlarmViewController &e, int writesBefore) {
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo", writesBefore + 1));
        pumpMainQueue();
        clock.advance(ZQEditAlarmViewController::kDefaultWriteWait);
        pumpMainQueue();
        ASSERT_FALSE(e.isWriting());
        ASSERT_TRUE(e.hasLateWrite());
    };

    // Taken late: the new version stands and the editor's work is done.
    {
        auto &e = openEdit(speaker->alarms().first());
        pressAndRelease(e.minuteUpButton());
        saveUnanswered(e, 0);
        EXPECT_EQ(editorToasts(), QStringList{qm::localized("The speaker did not answer. The alarm was not saved.")});
        // The confirmation comes as an event long after the wait, with the values that were sent.
        // It closes the editor, so the message about the late success goes to the main window.
        fakeOf(speaker).pushEvent(alarmInfoAnswer(edited.split(QLatin1Char(','))));
        ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
        EXPECT_FALSE(e.hasLateWrite());
        EXPECT_TRUE(toastsOn(ZQMiniPopupController::mainContentView())
                        .contains(qm::localized("The speaker answered late: the alarm was saved.")));
        settle(speaker);
        EXPECT_EQ(writes(fakeOf(speaker)), QStringList{edited}) << "nothing written over the late one";
    }

    // Refused late: the old version goes back to its slot.
    {
        reportAlarms(speaker, {{2, "21", "00"}});
        auto &e = openEdit(speaker->alarms().first());
        pressAndRelease(e.minuteUpButton());
        saveUnanswered(e, 1);
        // Until now the old version was held back because the write could still have landed. The
        // refusal settles that, and the old version follows as the third write while the editor
        // stays open.
        fakeOf(speaker).pushEvent(kRefusal);
        ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo", 3));
        EXPECT_EQ(writes(fakeOf(speaker)), (QStringList{edited, edited, old}));
        EXPECT_FALSE(e.hasLateWrite());
        EXPECT_TRUE(isOpen());
    }

    // Saved again meanwhile: the late answer is not taken for the new write's.
    {
        reportAlarms(speaker, {{2, "21", "00"}});
        auto &e = openEdit(speaker->alarms().first());
        pressAndRelease(e.minuteUpButton());
        saveUnanswered(e, 3);
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo", 5));
        pumpMainQueue();
        ASSERT_TRUE(e.isWriting());
        EXPECT_FALSE(e.hasLateWrite());
        // Both writes carry the same values, so the content of an answer can't tell which write it
        // belongs to. The first answer is set against the first write, and the second save goes on
        // waiting until another one comes.
        fakeOf(speaker).pushEvent(alarmInfoAnswer(edited.split(QLatin1Char(','))));
        settle(speaker);
        EXPECT_TRUE(e.isWriting()) << "the first write's answer is not the second's";
        fakeOf(speaker).pushEvent(alarmInfoAnswer(edited.split(QLatin1Char(','))));
        ASSERT_TRUE(pumpUntil([&] { return !isOpen(); }));
        settle(speaker);
        EXPECT_EQ(writes(fakeOf(speaker)).size(), 5) << "no old version written over either";
    }
}

TEST_F(AlarmEditorTest, ANewAlarmsRefusalAndItsSpeakersDisconnectionAreReportedAlike)
{
    const auto refusing = arrive(2);
    const auto leaving = arrive(3);
    answer(refusing, [](const FakeSpeaker::Request &) { return kRefusal; });
    select(refusing);
    auto &e = openNew();
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !e.isWriting(); }));
    settle(refusing);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(editorToasts(), QStringList{QStringLiteral("Alarm slot is busy")});
    // The editor opened for a new alarm, so its refusal leaves the one write and no old version to
    // restore.
    EXPECT_EQ(writes(fakeOf(refusing)).size(), 1) << "nothing to write back";

    select(leaving);
    auto &other = openNew();
    // Shortened so that the removal below is settled within the test's waiting time and not after
    // the usual one.
    manager.setAliveCheckWait(std::chrono::milliseconds(20));
    QTest::mouseClick(other.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(leaving), "SetAlarmInfo"));
    pumpMainQueue();
    ASSERT_TRUE(other.isWriting());
    // The speaker is removed while its write is still unanswered. That alone has to end the
    // writing, and with a message of its own.
    manager.removeItemWithSpeaker(leaving);
    ASSERT_TRUE(pumpUntil([&] { return !other.isWriting(); }));
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(editorToasts(), QStringList{qm::localized("The speaker was disconnected before it saved the alarm.")});
}

TEST_F(AlarmEditorTest, AWriteBacksAnswerIsNotTakenForTheNextWrite)
{
    const auto speaker = arrive(2);
    reportAlarms(speaker, {{0, "06", "30"}});
    // The first write is refused; the write-back's answer is held until the test lets it go; the
    // next write is refused again.
    std::mutex lock;
    std::condition_variable released;
    bool letGo = false;
    int writesSeen = 0;
    answer(speaker, [&](const FakeSpeaker::Request &request) -> std::string {
        std::unique_lock guard(lock);
        // The writes alternate between a save and the write-back of the old version: 1 is refused,
        // 2 is the write-back held here, 3 is the second save and is refused, and 4 is its
        // write-back, refused too.
        const int n = ++writesSeen;
        if (n == 2) {
            // Waiting gives the lock up, so the test can take it to set letGo. The condition also
            // covers a notification that came before the wait began, and the five seconds keep a
            // failed test from hanging.
            released.wait_for(guard, std::chrono::seconds(5), [&] { return letGo; });
            return alarmInfoEcho(request);
        }
        return kRefusal;
    });
    auto &e = openEdit(speaker->alarms().first());
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !e.isWriting(); }));
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo", 2));
    // Saved again while the write-back's answer is still owed.
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_TRUE(e.isWriting());
    {
        // The inner block frees the lock before notify_all(), so the woken handler doesn't have to
        // wait for it again.
        std::lock_guard guard(lock);
        letGo = true;
    }
    released.notify_all();
    // Two answers arrive now, the confirmation of the write-back and then the refusal of the
    // second save. If the first were taken for the save, the window would close with the alarm not
    // stored.
    ASSERT_TRUE(pumpUntil([&] { return !e.isWriting(); }));
    EXPECT_TRUE(isOpen()) << "the write-back's confirmation is not this write's";
    EXPECT_EQ(editorToasts().count(QStringLiteral("Alarm slot is busy")), 2);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetAlarmInfo", 4));
    // One deletion for each save; writing the old version back deletes nothing.
    EXPECT_EQ(deletions(fakeOf(speaker)).size(), 2);
}

TEST_F(AlarmEditorTest, TheShellMakesTheEditorByNameAndTheImagesResolve)
{
    // Uses the shared registry and not the fixture's own, so it shows that the editor is
    // registered there under its name and offers the role by which the caller uses it.
    auto component = createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    ASSERT_TRUE(component);
    EXPECT_TRUE(dynamic_cast<ZQEditAlarmRole *>(component.get()));
    EXPECT_EQ(component->className(), QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    // Four clock images and four variants for each of seven days, 32 names in all. A missing image
    // would come back as a null one, so each is checked by name.
    QStringList images = {"clock_up_d", "clock_up_s", "clock_down_d", "clock_down_s"};
    for (const char *day : {"sun", "mon", "tue", "wed", "thu", "fri", "sat"})
        for (const char *suffix : {"", "_selected", "_off", "_selected_off"})
            images << QStringLiteral("Settings_ic_week_%1%2").arg(QLatin1String(day), QLatin1String(suffix));
    for (const QString &image : images)
        EXPECT_FALSE(qm::ui::imageNamed(image).isNull()) << image.toStdString();
}

// ---- the speaker pop-over

class SpeakerPopoverDelegate : public QObject, public ZQSpeakerPopoverDelegate
{
public:
    void speakerSelected(const std::shared_ptr<ZQSpeaker> &speaker) override { chosen.append(speaker); }
    QList<std::shared_ptr<ZQSpeaker>> chosen;
};

TEST_F(AlarmEditorTest, ThePopoverListsTheSpeakersAndTellsOnlyAnAdoptingDelegate)
{
    const auto first = arrive(2);
    // The pop-over's content is made while one speaker is known; the second arrives afterwards and
    // has to appear in the list without its being made again.
    ZQSpeakerPopoverViewController content;
    auto *popover = new qm::ui::ArrowlessPopover(content.view(), host);
    content.setPopoverVieController(popover);
    ASSERT_EQ(content.tableView()->count(), 1);
    const auto second = arrive(3);
    ASSERT_TRUE(pumpUntil([&] { return content.tableView()->count() == 2; })) << "a speaker found meanwhile is listed";

    SpeakerPopoverDelegate told;
    content.setSpeakerPopoverDelegate(&told);
    popover->showAtPoint(QPoint(10, 10), host);
    // The row is the speaker's place in the list, so 1 is the second one. The selection tells the
    // delegate, closes the pop-over and clears the table's selection.
    content.tableViewSelectionDidChange(1);
    EXPECT_EQ(told.chosen, QList<std::shared_ptr<ZQSpeaker>>{second});
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(content.tableView()->selectedItems().isEmpty());

    // A plain QObject without the delegate interface. The pop-over still closes, and the earlier
    // delegate, no longer set, is not told.
    QObject silent;
    content.setSpeakerPopoverDelegate(&silent);
    popover->showAtPoint(QPoint(10, 10), host);
    content.tableViewSelectionDidChange(0);
    EXPECT_FALSE(popover->isShown()) << "closes though nobody is told";
    // Row 5 lies beyond the two speakers and is passed over; the count of one below covers this
    // call and the one before.
    content.tableViewSelectionDidChange(5);
    EXPECT_EQ(told.chosen.size(), 1);
    EXPECT_EQ(ZQSpeakerPopoverCell::cellAt(content.tableView(), 0)->textField()->text(), first->name());
}

} // namespace
} // namespace qm::test
