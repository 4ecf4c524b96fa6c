// The sleep timer page over fake speakers that answer and push their timer state: the minutes
// shown (rounded up, the under-a-minute rules), OK starting and pausing with the clamped minutes,
// the switch turning a timer off, the group and soundbar checks, the held up button stopping
// at 90, and the line that says what the timer does and how a wait for the speaker ended.

#include "SettingsWindowFixtures.h"

#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// The answer to a query and a pushed event share this text, so both reach the speaker in the same
// form. The time is in seconds, while the page shows minutes.
std::string sleepTimerAnswer(const std::string &option, int seconds)
{
    return speakerAnswer("SleepTime", "<sleepoption>" + option + "</sleepoption><sleeptime>" + std::to_string(seconds)
                                          + "</sleeptime>");
}

// The speaker's own report drives the page: a click sends a command, and the timer counts as
// running or paused only after a matching push. Tests therefore open the page, click, wait for the
// command and then push the new state where they need it.
class SettingsWindowSleepTimerTest : public SettingsWindowTest
{
protected:
    // A listed fake that answers the timer query with `option` and `seconds`.
    std::shared_ptr<ZQSpeaker> arriveWithTimer(int host, const std::string &option, int seconds)
    {
        // The answer is set after the speaker arrives but before the page opens, because the
        // window's query is what reads it.
        auto speaker = arrive(host);
        fakeOf(speaker).setAnswer("GetSleepTimer", sleepTimerAnswer(option, seconds));
        return speaker;
    }
    // The page open on `speaker`, its answer to the window's query arrived.
    SettingsFrameProbe &openOn(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        // Selected before the window opens, so the page starts on this speaker.
        select(speaker);
        auto &frame = open();
        frame.settingsWindow()->show();
        frame.showSleepTimer();
        // The option is null until the first answer has been read, which makes it the sign that
        // the answer is in. The pump after it lets the page redraw from the new state.
        EXPECT_TRUE(pumpUntil([&] { return !speaker->sleepOption().isNull(); }));
        pumpMainQueue();
        return frame;
    }
    // The fake tells its new state as the speakers do after a command.
    void push(const std::shared_ptr<ZQSpeaker> &speaker, const std::string &option, int seconds)
    {
        const QString expected = QString::fromStdString(option);
        fakeOf(speaker).pushEvent(sleepTimerAnswer(option, seconds));
        // Waits for option and time together, so a state that is only half new does not pass. The
        // pushed state should differ from the one the speaker holds, or the wait ends at once,
        // before the event has been read.
        EXPECT_TRUE(pumpUntil([&] { return speaker->sleepOption() == expected && speaker->sleepTime() == seconds; }));
        pumpMainQueue();
    }
    // One entry for each command in the order sent, option and seconds joined by a comma, as in
    // "start,5400". Comparing the whole list therefore also shows that nothing extra was sent.
    static QStringList sent(const FakeSpeaker &fake)
    {
        QStringList out;
        for (const auto &command : commands(fake, "SetSleepTimer"))
            out << command.values.join(QLatin1Char(','));
        return out;
    }
};

TEST_F(SettingsWindowSleepTimerTest, ShowsTheAnsweredStateWithMinutesRoundedUp)
{
    const auto speaker = arriveWithTimer(2, "start", 300);
    auto &frame = openOn(speaker);
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("COM_SID_SLEEP_TIMER"));
    EXPECT_EQ(commandsNamed(fakeOf(speaker), "GetSleepTimer"), 1);
    ZQTextFieldForwardEvent *field = frame.speakerSleepTimerLabel();
    // 300 seconds are five minutes, written with two digits.
    EXPECT_EQ(field->text(), QStringLiteral("05"));
    EXPECT_TRUE(frame.slider()->isChecked());
    EXPECT_EQ(frame.sleepStartButton()->text(), qm::localized("COM_SID_CANCEL"));
    EXPECT_TRUE(frame.sleepStartButton()->isEnabled());
    // A running timer locks its minutes: the step buttons and the field stay closed until it is
    // paused, and the main button offers to cancel.
    EXPECT_FALSE(frame.incrementSleepTimer()->isEnabled());
    EXPECT_FALSE(frame.decrementSleepTimer()->isEnabled());
    EXPECT_FALSE(field->canEditTextField());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-sleep-timer-running"));

    struct Case
    {
        std::string option;
        int seconds;
        QString before;
        QString shown;
    };
    // The old text shows whether the page wrote to the field. 61 s rounds up to 2 minutes and a
    // running 30 s to 1. A paused 30 s leaves the 07 that was there, while a paused 600 s writes
    // 10. A running timer at 0 still shows 01, and off goes back to 05.
    const Case cases[] = {
        {"start", 61, "05", "02"},  {"start", 30, "07", "01"}, {"pause", 30, "07", "07"},
        {"pause", 600, "07", "10"}, {"start", 0, "07", "01"},  {"off", 0, "07", "05"},
    };
    for (const Case &c : cases) {
        // Put there before the push, so a field left alone can be told from one that was written
        // again.
        field->setText(c.before);
        push(speaker, c.option, c.seconds);
        EXPECT_EQ(field->text(), c.shown) << c.option << " " << c.seconds;
    }
    // Off: the switch off, the controls disabled, the button titled OK.
    EXPECT_FALSE(frame.slider()->isChecked());
    EXPECT_FALSE(frame.sleepStartButton()->isEnabled());
    EXPECT_FALSE(frame.incrementSleepTimer()->isEnabled());
    EXPECT_EQ(frame.sleepStartButton()->text(), qm::localized("COM_TV_SID_OK"));
    // The word for the present state is black and the other one grey, so the pair changes over
    // with the switch.
    EXPECT_EQ(frame.sleepOffLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(frame.sleepOnLabel()->palette().color(QPalette::WindowText), ZQSettingsWindowDevice::sleepGreyColor());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-sleep-timer-off"));

    // Paused with time left: OK, the steps and the field open again.
    push(speaker, "pause", 600);
    EXPECT_EQ(frame.sleepStartButton()->text(), qm::localized("COM_TV_SID_OK"));
    EXPECT_TRUE(frame.incrementSleepTimer()->isEnabled());
    EXPECT_TRUE(frame.decrementSleepTimer()->isEnabled());
    EXPECT_TRUE(field->canEditTextField());
}

TEST_F(SettingsWindowSleepTimerTest, OkStartsWithClampedMinutesAndPausesARunningTimer)
{
    const auto speaker = arriveWithTimer(2, "off", 0);
    auto &frame = openOn(speaker);
    EXPECT_FALSE(frame.sleepStartButton()->isEnabled());

    // The switch on enables the controls and sends nothing.
    QTest::mouseClick(frame.slider(), Qt::LeftButton);
    EXPECT_TRUE(frame.slider()->isChecked());
    EXPECT_TRUE(frame.sleepStartButton()->isEnabled());
    // Set straight into the field, so that the limits applied by OK are what is tested. 150 comes
    // down to 90 minutes and goes out as 5400 seconds; 0 below is raised to 1 and goes out as 60.
    frame.speakerSleepTimerLabel()->setText(QStringLiteral("150"));
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer"));
    EXPECT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("90"));
    frame.speakerSleepTimerLabel()->setText(QStringLiteral("0"));
    // No push came after the first OK, so the timer does not count as running yet and this click
    // starts it again instead of pausing it.
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer", 2));
    EXPECT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("01"));

    // Only this report makes the timer run, and with it the next click becomes a pause that
    // carries the ten minutes left as 600 seconds.
    push(speaker, "start", 600);
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer", 3));
    EXPECT_EQ(sent(fakeOf(speaker)), (QStringList{"start,5400", "start,60", "pause,600"}));
    // The pause has been sent but not confirmed, so the field stays closed as for a running timer.
    EXPECT_FALSE(frame.speakerSleepTimerLabel()->canEditTextField());
}

TEST_F(SettingsWindowSleepTimerTest, ALineSaysWhatTheTimerDoesAndHowLongItHasLeft)
{
    // In place before the page opens, so the wait for the speaker's answer can be run out without
    // real waiting.
    FakeClock clock;
    const auto speaker = arriveWithTimer(2, "off", 0);
    auto &frame = openOn(speaker);
    QLabel *status = frame.sleepTimerStatus();
    // A line that holds the right words but is hidden does not count. The words may be part of a
    // longer text, which the running line needs because of its time of day.
    auto says = [&](const QString &words) { return status->isVisible() && status->text().contains(words); };
    // Off: OK is disabled, looks it, and the line says what to do.
    EXPECT_FALSE(frame.sleepStartButton()->isEnabled());
    EXPECT_TRUE(says(qm::localized("The timer is off. Turn the switch on to set it."))) << status->text().toStdString();
    // Kept as a picture, to be compared with the enabled button: being disabled has to be visible,
    // not only true.
    const QImage disabledLook = frame.sleepStartButton()->grab().toImage();
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-sleep-timer-off"));

    QTest::mouseClick(frame.slider(), Qt::LeftButton);
    ASSERT_TRUE(frame.sleepStartButton()->isEnabled());
    EXPECT_NE(frame.sleepStartButton()->grab().toImage(), disabledLook) << "a disabled OK looks like an enabled one";
    EXPECT_TRUE(says(qm::localized("Choose the minutes, then click OK to start the timer.")));

    // OK: the page waits for the speaker's answer and says so; the answer shows the time left.
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer"));
    EXPECT_TRUE(says(qm::localized("Asking the speaker…")));
    push(speaker, "start", 300);
    EXPECT_EQ(frame.sleepStartButton()->text(), qm::localized("COM_SID_CANCEL"));
    // The words up to the turn-off time, which is the clock's.
    const QString running = qm::localized("Running: %1 left; the speaker turns off at %2. Cancel pauses the timer.")
                                .arg(qm::localized("%1 min").arg(5), QStringLiteral("\x01"))
                                .section(QChar(1), 0, 0);
    EXPECT_TRUE(says(running)) << status->text().toStdString();
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-sleep-timer-running"));
    // The wait of the first OK has ended with its answer: its watchdog says nothing later.
    clock.advance(ZQSettingsWindowDevice::kSleepAnswerWait);
    pumpMainQueue();
    EXPECT_FALSE(says(qm::localized("The speaker did not answer. Click OK to try again.")));

    // Cancel pauses; no answer comes, and the wait ends with words.
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    // The second command overall, as the first was the start; waiting for only one would be
    // satisfied at once.
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer", 2));
    EXPECT_TRUE(says(qm::localized("Asking the speaker…")));
    // This time nothing was pushed, so the same step runs the wait out.
    clock.advance(ZQSettingsWindowDevice::kSleepAnswerWait);
    pumpMainQueue();
    EXPECT_TRUE(says(qm::localized("The speaker did not answer. Click OK to try again.")));

    // A report that comes after the wait has ended still replaces its words. 200 seconds are a
    // little over three minutes and round up to 4.
    push(speaker, "pause", 200);
    EXPECT_TRUE(says(qm::localized("Paused with %1 left. OK starts it again.").arg(qm::localized("%1 min").arg(4))))
        << status->text().toStdString();
    // Below a minute the line says so in words; rounding up would claim a whole minute.
    push(speaker, "pause", 30);
    EXPECT_TRUE(says(qm::localized("Paused with %1 left. OK starts it again.").arg(qm::localized("under a minute"))))
        << status->text().toStdString();
}

TEST_F(SettingsWindowSleepTimerTest, SwitchOffTurnsOffARunningTimerOnly)
{
    const auto speaker = arriveWithTimer(2, "start", 120);
    auto &frame = openOn(speaker);
    // The timer is running, so turning the switch off has to reach the speaker, as "off,0". OK is
    // disabled without waiting for the speaker to confirm.
    QTest::mouseClick(frame.slider(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetSleepTimer"));
    EXPECT_EQ(sent(fakeOf(speaker)), QStringList{"off,0"});
    EXPECT_FALSE(frame.sleepStartButton()->isEnabled());

    // The speaker confirms, so the switch now starts from a timer that really is off.
    push(speaker, "off", 0);
    QTest::mouseClick(frame.slider(), Qt::LeftButton); // on: nothing sent
    QTest::mouseClick(frame.slider(), Qt::LeftButton); // off while off: nothing sent
    // A later command proves the fake has read everything sent before it.
    speaker->performActionWithTemplateAndParams(QStringLiteral("UICGetSleepTimer"));
    // Two queries: the one sent when the page opened and the one just above.
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(speaker), "GetSleepTimer") >= 2; }));
    EXPECT_EQ(sent(fakeOf(speaker)), QStringList{"off,0"});
}

TEST_F(SettingsWindowSleepTimerTest, GroupMemberIsRefusedAndAnOffSoundbarWarnedButStarted)
{
    const auto main = arriveWithTimer(2, "off", 0);
    // Paused with time left, so OK is enabled as soon as this speaker is picked, and the refusal
    // comes from the group check and not from a disabled button.
    const auto sub = arriveWithTimer(3, "pause", 300);
    const auto soundbar = arriveWithTimer(4, "off", 0);
    auto source = std::make_shared<ZQWifiSpeakerSource>();
    // What makes the speaker a soundbar is its connection source, so the source has to be set
    // before the timer is started.
    source->setZQSoundBar(true);
    soundbar->setConnectionSource(source);
    // The group is selected as one item, which is why the steps of openOn are written out here.
    select(ZQMixedSpeakerListItem::initWithGroup(groupOf(main, {sub})));
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showSleepTimer();
    // Waits for the two speakers picked below, neither of which was picked at opening; the page
    // must know their states before the clicks.
    ASSERT_TRUE(pumpUntil([&] { return !sub->sleepOption().isNull() && !soundbar->sleepOption().isNull(); }));
    pumpMainQueue();
    ASSERT_EQ(frame.speakersList().size(), 3) << "a group hides none of its members";

    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(sub)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    // Stops here if the pick failed, since the refusal below would then be tested on another
    // speaker.
    ASSERT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*sub));
    EXPECT_TRUE(frame.sleepStartButton()->isEnabled());
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    EXPECT_TRUE(toastsOn(frame.settingsWindow()->contentView())
                    .contains(qm::localized("HTS_SID_SLEEP_TIMER_NOT_CURRENTLY_AVAILABLE_SPEAKER_CHECK")));

    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(soundbar)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    // This timer is off, so the switch has to go on first to enable OK.
    QTest::mouseClick(frame.slider(), Qt::LeftButton);
    QTest::mouseClick(frame.sleepStartButton(), Qt::LeftButton);
    EXPECT_TRUE(toastsOn(frame.settingsWindow()->contentView()).contains(qm::localized("HTS_SID_SLEEP_TIMER_NOT_AVAIL_WHEN_OFF")));
    ASSERT_TRUE(waitCommands(fakeOf(soundbar), "SetSleepTimer"));
    // The warning does not hold the command back. 300 seconds are the five minutes the page shows
    // for a timer that is off.
    EXPECT_EQ(sent(fakeOf(soundbar)), QStringList{"start,300"});
    EXPECT_TRUE(sent(fakeOf(sub)).isEmpty()) << "the refused member gets nothing";
}

TEST_F(SettingsWindowSleepTimerTest, HeldStepButtonsStopAtTheirLimits)
{
    // A whole number of minutes, so the page shows exactly 88 and two steps lead to the limit.
    const auto speaker = arriveWithTimer(2, "pause", 88 * 60);
    auto &frame = openOn(speaker);
    ZQTrackedButtonWithCustomClick *up = frame.incrementSleepTimer();
    ZQTrackedButtonWithCustomClick *down = frame.decrementSleepTimer();
    ASSERT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("88"));
    ASSERT_TRUE(up->isEnabled());
    // The button is pressed and not released, so going from 88 to 90 takes its own repeat. No fake
    // clock is in place here, and the wait runs in real time.
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return !up->isEnabled(); }));
    EXPECT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("90"));
    // Checked before the release, so it is the limit that ended the repeat and not the pointer
    // letting go.
    EXPECT_FALSE(up->isRepeating()) << "the repeat stops at the limit";
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseRelease(up, Qt::LeftButton);

    // Puts the minutes one step above the lower limit and then brings the buttons in line with
    // them. One click gives 01, where down closes and up is open again.
    frame.commitSleepTime(2);
    frame.updateSleepTimerButtons();
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("01"));
    EXPECT_FALSE(down->isEnabled());
    EXPECT_FALSE(down->isRepeating());
    EXPECT_TRUE(up->isEnabled());

    // Typing above the limit ends at 90 with the up button disabled.
    frame.speakerSleepTimerLabel()->setText(QStringLiteral("95"));
    // Ending the edit is what brings 95 down to 90; it is called here as the field would call it
    // when the typing is over.
    frame.speakerSleepTimerLabel()->textDidEndEditing();
    EXPECT_EQ(frame.speakerSleepTimerLabel()->text(), QStringLiteral("90"));
    EXPECT_FALSE(up->isEnabled());
    // Stepping and typing change only the page; the speaker hears of the minutes when OK is
    // clicked.
    EXPECT_TRUE(commands(fakeOf(speaker), "SetSleepTimer").isEmpty());
}

// The pages' image switch (the timer's, the LED's...) and the rows' drawn toggle are one design:
// the same track colours on either side of the knob and the same knob.
TEST(SettingsSwitchLook, TheImageSwitchWearsTheToggleRowsTrackAndKnob)
{
    const QImage off = qm::ui::imageNamed(ZQSettingsWindowDevice::kSwitchOffImage);
    const QImage on = qm::ui::imageNamed(ZQSettingsWindowDevice::kSwitchOnImage);
    const QImage unfilled = qm::ui::imageNamed(QStringLiteral("toggle_nor_01_m"));
    const QImage filled = qm::ui::imageNamed(QStringLiteral("toggle_sel_01_m"));
    const QImage knob = qm::ui::imageNamed(QStringLiteral("bar_control_02_nor"));
    // Comes before the pixels are read, since an image that failed to load has none.
    ASSERT_FALSE(off.isNull() || on.isNull() || unfilled.isNull() || filled.isNull() || knob.isNull());
    // With equal sizes the one middle line worked out below serves both images.
    ASSERT_EQ(off.size(), on.size());
    const int middle = off.height() / 2;
    const QRgb knobCentre = knob.pixel(knob.width() / 2, knob.height() / 2);
    const QRgb knobRim = knob.pixel(knob.width() / 2, knob.height() / 2 - knob.height() / 3);
    struct Case
    {
        const char *name;
        // A reference to one of the images above, which outlive the table, so nothing is copied.
        const QImage &image;
        int knobX, trackX;
        QRgb track;
    };
    // Off has its knob in the left half and bare track in the right, and on is the mirror of it.
    // In an image 40 wide, off is read at 10 for the knob and 30 for the track, and on at 30 and
    // 10.
    const Case cases[] = {
        {"off", off, off.width() / 4, off.width() * 3 / 4, unfilled.pixel(3, 3)},
        {"on", on, on.width() * 3 / 4, on.width() / 4, filled.pixel(3, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Colours are compared by name, as #rrggbb, so a failure prints readable values.
        // Transparency is left out of the comparison.
        EXPECT_EQ(QColor(c.image.pixel(c.trackX, middle)).name(), QColor(c.track).name()) << "the track";
        EXPECT_EQ(QColor(c.image.pixel(c.knobX, middle)).name(), QColor(knobCentre).name()) << "the knob's centre";
        // The offset comes from the knob image and is used unscaled on the switch, so the switch
        // has to carry its knob at that image's own size.
        EXPECT_EQ(QColor(c.image.pixel(c.knobX, middle - knob.height() / 3)).name(), QColor(knobRim).name())
            << "the knob's face";
    }
}

} // namespace
} // namespace qm::test
