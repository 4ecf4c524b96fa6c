// The all-speakers sleep timer over fake speakers that answer their timer state: the rows' status
// texts (whole minutes rounded down, "Off", nothing without an answer), the pop-over's opening
// values, its clamped start and pause, the switch turning a timer off, and the window made by the
// shell's class table.

#include "SettingsWindowFixtures.h"

#include "platform/Resources.h"
#include "support/ui/ModalRunGuard.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQSpeakerSleepTimerWindowController.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// Builds the speaker's answer with the time in seconds: "start" and 600 give a running timer with
// ten minutes left. The same text serves as the reply to GetSleepTimer and as an event the speaker
// sends unasked.
std::string sleepWindowAnswer(const std::string &option, int seconds)
{
    return speakerAnswer("SleepTime", "<sleepoption>" + option + "</sleepoption><sleeptime>" + std::to_string(seconds)
                                          + "</sleeptime>");
}

// Each test first brings in its speakers with their answers and then loads the window, so the
// window's first look at the timers finds the answers in place.
class SpeakerSleepTimerWindowTest : public SettingsWindowTest
{
protected:
    // The window controller is a member and would otherwise outlive the base class's TearDown. It
    // is destroyed first, while what the base fixture set up for it still exists.
    void TearDown() override
    {
        controller.reset();
        SettingsWindowTest::TearDown();
    }
    // An empty option leaves the fake speaker without an answer to GetSleepTimer. Such a speaker
    // keeps a null sleepOption, which the tests use as the sign for not answered yet.
    std::shared_ptr<ZQSpeaker> arriveWithTimer(int host, const std::string &option, int seconds)
    {
        auto speaker = arrive(host);
        if (!option.empty())
            fakeOf(speaker).setAnswer("GetSleepTimer", sleepWindowAnswer(option, seconds));
        return speaker;
    }
    // Shows the window with show() and not with showWindow(), which would hold the test in a modal
    // run until the window closes. The returned list belongs to the controller, so the reference
    // lasts only until the controller is replaced or reset.
    ZQSpeakerSleepTimerViewController &load()
    {
        controller = std::make_unique<ZQSpeakerSleepTimerWindowController>();
        controller->loadSleepWindow();
        controller->window()->show();
        return *controller->speakerSleepTimerViewController();
    }
    void push(const std::shared_ptr<ZQSpeaker> &speaker, const std::string &option, int seconds)
    {
        const QString expected = QString::fromStdString(option);
        fakeOf(speaker).pushEvent(sleepWindowAnswer(option, seconds));
        // Both values are compared, since an event may change only one of them: going from "start"
        // with 600 to "start" with 119 leaves the option as it was. The queue is pumped after
        // that, so the rows have been redrawn when this returns.
        EXPECT_TRUE(pumpUntil([&] { return speaker->sleepOption() == expected && speaker->sleepTime() == seconds; }));
        pumpMainQueue();
    }
    static QString status(ZQSpeakerSleepTimerViewController &list, int row)
    {
        ZQSpeakerSleepTimerCellView *cell = list.cellView(row);
        // A missing row gives its own text, because an empty string is the valid status of a
        // speaker that has not answered.
        return cell ? cell->speakerSleepTimerStatusLabel()->text() : QStringLiteral("<no row>");
    }
    // One "option,seconds" string for each SetSleepTimer the speaker received, in order.
    static QStringList sent(const FakeSpeaker &fake)
    {
        QStringList out;
        for (const auto &command : commands(fake, "SetSleepTimer"))
            out << command.values.join(QLatin1Char(','));
        return out;
    }
    static void clickRow(ZQSpeakerSleepTimerViewController &list, int row)
    {
        QListWidget *table = list.tableView();
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget around it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).center());
        pumpMainQueue();
    }
    std::unique_ptr<ZQSpeakerSleepTimerWindowController> controller;
};

TEST_F(SpeakerSleepTimerWindowTest, RowsShowEachSpeakersAnsweredState)
{
    const auto running = arriveWithTimer(2, "start", 600);
    const auto off = arriveWithTimer(3, "off", 0);
    const auto silent = arriveWithTimer(4, "", 0);
    auto &list = load();
    EXPECT_EQ(controller->window()->windowTitle(), qm::localized("COM_SID_SLEEP_TIMER"));
    ASSERT_TRUE(pumpUntil([&] { return !running->sleepOption().isNull() && !off->sleepOption().isNull(); }));
    // The silent speaker must have been asked before its empty status means anything; otherwise
    // the row might be empty only because the request had not gone out.
    EXPECT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(silent), "GetSleepTimer") == 1; }));
    pumpMainQueue();
    ASSERT_EQ(list.speakers().size(), 3);
    EXPECT_EQ(list.speakers().indexOf(running), 0);
    const QString minutes = qm::localized("COM_TV_SID_MIN");
    // 600 seconds are ten whole minutes.
    EXPECT_EQ(status(list, 0), QStringLiteral("10 ") + minutes);
    EXPECT_EQ(status(list, 1), qm::localized("OSD_HP_MODE_OFF"));
    EXPECT_EQ(status(list, 2), QString()) << "no answer, nothing shown";
    EXPECT_EQ(list.cellView(0)->textField()->text(), running->name());

    // Rounded down; a paused timer shows its minutes too.
    push(running, "start", 119);
    EXPECT_EQ(status(list, 0), QStringLiteral("1 ") + minutes);
    push(running, "pause", 59);
    EXPECT_EQ(status(list, 0), QStringLiteral("0 ") + minutes);
    renderToPng(controller->window(), QStringLiteral("sleep-timer-list"));
}

TEST_F(SpeakerSleepTimerWindowTest, PopoverOpensWithTheRowsStateAndSendsClampedMinutes)
{
    const auto running = arriveWithTimer(2, "start", 600);
    const auto off = arriveWithTimer(3, "off", 0);
    auto &list = load();
    ASSERT_TRUE(pumpUntil([&] { return !running->sleepOption().isNull() && !off->sleepOption().isNull(); }));
    pumpMainQueue();
    // The same content controller serves each row, so what it shows has to be set anew for the
    // speaker each time the pop-over opens.
    ZQSpeakerSleepTimerContentViewController *content = list.contentViewController();

    clickRow(list, 0);
    ASSERT_TRUE(list.popover()->isShown());
    EXPECT_EQ(content->speaker(), running);
    EXPECT_EQ(content->speakerSleepTimerLabel()->text(), QStringLiteral("10"));
    EXPECT_TRUE(ZQSettingsToggle::isOn(content->slider()));
    // The button names what a click will do, not the present state: a running timer offers the
    // pause, and the timer that is off further down offers the start.
    EXPECT_EQ(content->buttonStart()->text(), qm::localized("Paused"));
    EXPECT_TRUE(list.tableView()->selectedItems().isEmpty()) << "the row is deselected";
    renderToPng(list.popover(), QStringLiteral("sleep-timer-popover"));
    // Running: the button pauses with the field's minutes and closes the pop-over.
    content->speakerSleepTimerLabel()->setText(QStringLiteral("500"));
    QTest::mouseClick(content->buttonStart(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(running), "SetSleepTimer"));
    EXPECT_FALSE(list.popover()->isShown());

    clickRow(list, 1);
    ASSERT_TRUE(list.popover()->isShown());
    EXPECT_EQ(content->speaker(), off);
    // The speaker answered off with 0 seconds, yet the field opens with 15, the minutes offered
    // for a timer that is not set.
    EXPECT_EQ(content->speakerSleepTimerLabel()->text(), QStringLiteral("15"));
    EXPECT_FALSE(ZQSettingsToggle::isOn(content->slider()));
    EXPECT_FALSE(content->buttonStart()->isEnabled());
    EXPECT_EQ(content->buttonStart()->text(), qm::localized("Started"));
    // Switched on, the controls open; up and down step one minute.
    content->slider()->setFloatValue(float(content->slider()->maxValue()));
    content->slider()->sendAction();
    EXPECT_TRUE(content->buttonStart()->isEnabled());
    QTest::mouseClick(content->upButton(), Qt::LeftButton);
    EXPECT_EQ(content->speakerSleepTimerLabel()->text(), QStringLiteral("16"));
    // Below the lowest allowed time, as the counterpart to the 500 above.
    content->speakerSleepTimerLabel()->setText(QStringLiteral("0"));
    QTest::mouseClick(content->buttonStart(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(off), "SetSleepTimer"));

    // 500 minutes were cut to 90, and 90 times 60 gives 5400 seconds. The 0 was raised to one
    // minute, which gives 60. Both lists are compared after both sends, so a command that went to
    // the wrong speaker would show up here.
    EXPECT_EQ(sent(fakeOf(running)), QStringList{"pause,5400"});
    EXPECT_EQ(sent(fakeOf(off)), QStringList{"start,60"});

    // Minutes shown when opening: rounded down, two digits.
    EXPECT_EQ(ZQSpeakerSleepTimerViewController::popoverMinutesText(QStringLiteral("start"), 300), QStringLiteral("05"));
    EXPECT_EQ(ZQSpeakerSleepTimerViewController::popoverMinutesText(QStringLiteral("pause"), 61), QStringLiteral("01"));
    // The 600 seconds are ignored because the timer is off; otherwise the text would be "10".
    EXPECT_EQ(ZQSpeakerSleepTimerViewController::popoverMinutesText(QStringLiteral("off"), 600), QStringLiteral("15"));
    EXPECT_EQ(ZQSpeakerSleepTimerViewController::popoverMinutesText(QString(), 0), QStringLiteral("15")) << "no answer: as off";
}

TEST_F(SpeakerSleepTimerWindowTest, SwitchOffTurnsOffOnlyARunningOrPausedTimer)
{
    const auto paused = arriveWithTimer(2, "pause", 300);
    const auto off = arriveWithTimer(3, "off", 0);
    auto &list = load();
    ASSERT_TRUE(pumpUntil([&] { return !paused->sleepOption().isNull() && !off->sleepOption().isNull(); }));
    pumpMainQueue();
    ZQSpeakerSleepTimerContentViewController *content = list.contentViewController();
    ZQCustomSlider *toggle = content->slider();

    clickRow(list, 0);
    // The lowest value is off. The paused timer is still set, so this has to send "off,0", and the
    // start button closes because it works only with the switch on.
    toggle->setFloatValue(float(toggle->minValue()));
    toggle->sendAction();
    ASSERT_TRUE(waitCommands(fakeOf(paused), "SetSleepTimer"));
    EXPECT_EQ(sent(fakeOf(paused)), QStringList{"off,0"});
    EXPECT_TRUE(list.popover()->isShown()) << "the pop-over stays open";
    EXPECT_FALSE(content->buttonStart()->isEnabled());

    // The pop-over is still open for the first row when the second is clicked, so it has to move
    // on to the other speaker.
    clickRow(list, 1);
    toggle->setFloatValue(float(toggle->maxValue()));
    toggle->sendAction();
    toggle->setFloatValue(float(toggle->minValue()));
    toggle->sendAction();
    // A command that must not be sent cannot be waited for. A later request is sent as a marker
    // instead: once it has arrived, a SetSleepTimer sent before it would have had its turn. Two
    // are expected because opening the window had already led to one.
    off->performActionWithTemplateAndParams(QStringLiteral("UICGetSleepTimer"));
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(off), "GetSleepTimer") >= 2; }));
    EXPECT_TRUE(sent(fakeOf(off)).isEmpty());
}

TEST_F(SpeakerSleepTimerWindowTest, TheShellMakesItAndClosingEndsItsRun)
{
    arriveWithTimer(2, "off", 0);
    auto component = createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kSleepTimer));
    ASSERT_TRUE(component);
    // A borrowed pointer to the object that component owns, which has to live until the end of the
    // test.
    auto *timer = dynamic_cast<ZQSpeakerSleepTimerWindowController *>(component.get());
    ASSERT_TRUE(timer);
    bool sawList = false;
    // showWindow returns only after the window has closed, so the look at the open window is
    // queued beforehand and runs inside the modal run. Closing the window there ends that run.
    QTimer::singleShot(0, [&] {
        sawList = timer->speakerSleepTimerViewController() && timer->window()->isVisible()
                  && qm::ui::ModalRunner::instance().modalWindow() == timer->window();
        timer->window()->close();
    });
    timer->showWindow();
    EXPECT_TRUE(sawList);
    // A depth of 0 shows that the run was taken off again and does not go on blocking other
    // windows.
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

// Both sleep timers from the Clock menu of the real main window, for a speaker that has not told
// its timer yet: shown as off, and a timer is started once the switch is on.
class SleepTimersFromMenusTest : public SettingsMainWindowTest
{
protected:
    void SetUp() override
    {
        SettingsMainWindowTest::SetUp();
        // The shell creates the window by its class name when the menu item is used. The factory
        // keeps a plain pointer on the way, which is how a test reaches a window it did not make
        // itself.
        classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSleepTimer), [this] {
            auto timer = std::make_unique<ZQSpeakerSleepTimerWindowController>();
            made = timer.get();
            return timer;
        });
    }
    static QStringList sent(const FakeSpeaker &fake)
    {
        QStringList out;
        for (const auto &command : decodedCommands(fake, "SetSleepTimer"))
            out << command.values.join(QLatin1Char(','));
        return out;
    }
    // Null until the menu has opened the window. The shell takes ownership, so this pointer must
    // not be used once that object is gone.
    ZQSpeakerSleepTimerWindowController *made = nullptr;
};

TEST_F(SleepTimersFromMenusTest, AllSpeakersSleepTimerShowsAnUnansweredSpeakerOffInsideItsWindowAndStartsIt)
{
    const auto silent = arrive(2);
    build();
    QAction *item = controller->menuItem(QStringLiteral("showSpeakersSleepTimer"));
    ASSERT_TRUE(item && item->isEnabled());
    bool checked = false;
    const ModalRunGuard guard;
    // The trigger below does not return while the window is open, so the steps are queued before
    // it. An ASSERT that fails leaves only this block, and checked, set after the last
    // expectation, tells the test whether the block got that far.
    qm::mainQueue().async([&] {
        ASSERT_TRUE(made && made->speakerSleepTimerViewController());
        QWidget *window = made->window();
        ZQSpeakerSleepTimerViewController &list = *made->speakerSleepTimerViewController();
        ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(silent), "GetSleepTimer") >= 1; }));
        QListWidget *table = list.tableView();
        ASSERT_EQ(table->count(), 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0)).center());
        processEvents();
        ZQSpeakerSleepTimerContentViewController *content = list.contentViewController();
        ASSERT_TRUE(list.popover()->isShown());
        // Whole inside its window, beside the row.
        EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(list.popover()->geometry()));
        // No answer yet: off, the minutes an off timer starts with, a button that says what it does.
        EXPECT_FALSE(ZQSettingsToggle::isOn(content->slider()));
        EXPECT_EQ(content->speakerSleepTimerLabel()->text(), QStringLiteral("15"));
        EXPECT_EQ(content->buttonStart()->text(), qm::localized("Started"));
        EXPECT_FALSE(content->buttonStart()->text().isEmpty());
        EXPECT_FALSE(content->buttonStart()->isEnabled());
        renderToPng(list.popover(), QStringLiteral("sleep-timer-popover-unanswered"));
        // A click on the switch turns it on; Start starts the speaker's timer.
        ZQCustomSlider *toggle = content->slider();
        // A real click on the knob, where the tests above set the value directly, so the mouse
        // handling of the slider is covered too.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->knobRect().center().toPoint());
        EXPECT_TRUE(ZQSettingsToggle::isOn(toggle));
        EXPECT_TRUE(content->buttonStart()->isEnabled());
        QTest::mouseClick(content->buttonStart(), Qt::LeftButton);
        EXPECT_TRUE(pumpUntil([&] { return !sent(fakeOf(silent)).isEmpty(); }));
        // The 15 minutes on show were not touched, and 15 times 60 gives 900 seconds.
        EXPECT_EQ(sent(fakeOf(silent)), QStringList{"start,900"});
        checked = true;
        // Ends the modal run, which lets the trigger below return.
        window->close();
    });
    item->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

TEST_F(SleepTimersFromMenusTest, TheSleepTimerPagesOkIsOffWithTheSwitchAndStartsAnUnansweredSpeaker)
{
    const auto silent = arrive(2);
    build();
    // This page belongs to the settings window, which does not hold the caller, so the steps can
    // simply follow the trigger.
    controller->menuItem(QStringLiteral("sleepTimer"))->trigger();
    pumpMainQueue();
    auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
    ASSERT_TRUE(settings);
    // The request must have gone out before the off state can be taken as that of a speaker that
    // was asked and gave no answer.
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(silent), "GetSleepTimer") >= 1; }));
    pumpMainQueue();
    EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kSleepTimer);
    EXPECT_FALSE(settings->slider()->isChecked());
    EXPECT_FALSE(settings->sleepStartButton()->isEnabled()) << "no OK that does nothing while the switch is off";
    QTest::mouseClick(settings->slider(), Qt::LeftButton);
    EXPECT_TRUE(settings->slider()->isChecked());
    ASSERT_TRUE(settings->sleepStartButton()->isEnabled());
    QTest::mouseClick(settings->sleepStartButton(), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return !sent(fakeOf(silent)).isEmpty(); }));
    // 300 seconds are five minutes: with nothing entered, this page starts a shorter timer than
    // the 900 seconds of the window for all speakers.
    EXPECT_EQ(sent(fakeOf(silent)), QStringList{"start,300"});
    settings->settingsWindow()->close();
    pumpMainQueue();
}

} // namespace
} // namespace qm::test
