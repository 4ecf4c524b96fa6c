// The clock window on the real main window (Clock > Clock) over two alarm-keeping fake speakers:
// it runs modally under its own title with its table as the navigation stack's root, reads every
// speaker, shows the days in blue and grey on the dark look, switches by the speaker's answer,
// deletes ticked alarms at once, and adds an alarm through the alarm editor.

#include "AlarmWindowsFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/NavigationStack.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDayAlarmButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>

namespace qm::test {
namespace {

// Opens the clock window by triggering its menu action, which blocks until the window closes. The
// checks therefore run in a zero-delay timer callback queued before the trigger, and `checked`,
// set on the callback's last line, tells the test body that it got to the end. Inside, mouse
// clicks go to the real widgets, the commands they cause are read back from the fake speakers, and
// list changes are awaited because they follow the speaker's answer. A scope guard closes the
// window on any way out of the callback; without it a failed ASSERT would leave the trigger
// blocked.
class ClockWindowTest : public AlarmMainWindowTest
{
protected:
    // The day labels' colours along their chain from Saturday.
    static QList<QColor> dayColours(ZQAlarmCellView *cell)
    {
        // Each label points to the next and the last one to null, which ends the loop. Every link
        // must be a ZQDayAlarmLabel that is also a QLabel, since the casts are used unchecked.
        QList<QColor> out;
        for (QObject *link = cell->saturday(); link; link = qobject_cast<ZQDayAlarmLabel *>(link)->nextLabel())
            out << qobject_cast<QLabel *>(link)->palette().color(QPalette::WindowText);
        return out;
    }
};

TEST_F(ClockWindowTest, RunsFromTheMenuSwitchesByTheAnswerAndDeletesAtOnce)
{
    // Speakers and their alarms are set up before the window exists. Both alarms have the id 0, so
    // a row can be told only by speaker and id together, which is what rowOf() is given below.
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x41", true}});
    const auto hall = arriveWithAlarms(3, {{0, "18", "45", "0x0", false}});
    build();
    QAction *item = controller->menuItem(QStringLiteral("clock"));
    ASSERT_TRUE(item && item->isEnabled());

    bool checked = false;
    // Queued now, run by the modal loop that the trigger starts further down.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(clockWindow, nullptr);
        ZQClockWindowController &clock = *clockWindow;
        // Whatever happens, the run ends.
        const auto closeAtEnd = qScopeGuard([&] { clock.window()->close(); });
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), clock.window());
        EXPECT_EQ(clock.window()->windowTitle(), qm::localized("COM_TV_SID_CLOCK"));
        EXPECT_EQ(clock.window()->windowTitle(), QStringLiteral("Clock"));
        ZQTableViewController *table = clock.tableViewController();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(clock.navigationController()->rootView(), table->view());
        EXPECT_EQ(table->mainWindowController(), &clock);
        EXPECT_FALSE(table->deleteButton()->isEnabled());
        ASSERT_TRUE(pumpUntil([&] { return clock.alarms().count() == 2; }));
        pumpMainQueue();
        // Exactly one request for each speaker: an opening that read a speaker twice would fail
        // here.
        EXPECT_EQ(commandsNamed(fakeOf(kitchen), "GetAlarmInfo"), 1);
        EXPECT_EQ(commandsNamed(fakeOf(hall), "GetAlarmInfo"), 1);

        const int morning = rowOf(clock.alarms(), kitchen, 0);
        const int evening = rowOf(clock.alarms(), hall, 0);
        ZQAlarmCellView *first = table->cellView(morning);
        ZQAlarmCellView *second = table->cellView(evening);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->alarmTime()->text(), QStringLiteral("6:30 AM"));
        EXPECT_EQ(second->alarmTime()->text(), QStringLiteral("6:45 PM"));
        EXPECT_EQ(first->speakerName()->text(), kitchen->name());
        const QColor blue = ZQTableViewController::dayColor(true);
        const QColor grey = ZQTableViewController::dayColor(false);
        // The mask 0x41 has bits 0 and 6 set, which colours the two ends of the seven-label chain
        // blue. The other alarm's 0x0 leaves all seven grey.
        EXPECT_EQ(dayColours(first), (QList<QColor>{blue, grey, grey, grey, grey, grey, blue}));
        EXPECT_EQ(dayColours(second), QList<QColor>(7, grey));
        EXPECT_EQ(qobject_cast<QLabel *>(first->saturday())->text(), qm::localized("Sat"));
        EXPECT_TRUE(first->enableButton()->isChecked());
        EXPECT_FALSE(second->enableButton()->isChecked());
        EXPECT_FALSE(table->noAlarmsText()->isVisible());
        renderToPng(clock.window(), QStringLiteral("clock-window"));

        // The switch asks for the opposite; the record changes with the answer.
        storeOf(hall).holdSwitches(true);
        QTest::mouseClick(second->enableButton(), Qt::LeftButton);
        pumpMainQueue();
        ASSERT_TRUE(waitCommands(fakeOf(hall), "SetAlarmOnOff"));
        EXPECT_EQ(valuesSent(fakeOf(hall), "SetAlarmOnOff"), QStringList{"0,on"});
        const auto record = clock.alarms().alarm(evening);
        EXPECT_FALSE(record->set());
        // The held answer is now sent by hand, and only this changes the record.
        fakeOf(hall).pushEvent(FakeAlarmStore::onOffAnswer(0, true));
        ASSERT_TRUE(pumpUntil([&] { return record->set(); }));
        pumpMainQueue();
        // The cell is fetched anew, since the table may have rebuilt its rows after the change.
        EXPECT_TRUE(table->cellView(evening)->enableButton()->isChecked());

        // A ticked alarm goes at once, without a question.
        QTest::mouseClick(table->cellView(morning)->selectAlarm(), Qt::LeftButton);
        EXPECT_TRUE(table->deleteButton()->isEnabled());
        QTest::mouseClick(table->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCommands(fakeOf(kitchen), "DelAlarm"));
        EXPECT_EQ(valuesSent(fakeOf(kitchen), "DelAlarm"), QStringList{"1,0,-1,-1"});
        // Disabled right after the click, before the row is gone, as nothing is ticked any more.
        EXPECT_FALSE(table->deleteButton()->isEnabled());
        ASSERT_TRUE(pumpUntil([&] { return clock.alarms().count() == 1; }));
        // With the kitchen's alarm deleted, the hall's is the only one left and must be at row 0.
        EXPECT_EQ(rowOf(clock.alarms(), hall, 0), 0);
        checked = true;
    });
    // Returns only after the callback's scope guard has closed the window.
    item->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // The next opening makes a new window, which reads every speaker again.
    QPointer<ZQClockWindowController> previous(clockWindow);
    QTimer::singleShot(0, [&] {
        // An EXPECT, not an ASSERT: the callback has to go on and close the window, or the trigger
        // below would not return.
        EXPECT_NE(clockWindow, previous.data());
        if (clockWindow)
            clockWindow->window()->close();
    });
    item->trigger();
    // The count runs over the whole test: one request from the first opening and one from this.
    EXPECT_TRUE(waitCommands(fakeOf(kitchen), "GetAlarmInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", 2));
}

TEST_F(ClockWindowTest, AnEmptyClockIsDarkItsDeleteReadableAndAddAlarmOpensTheEditor)
{
    const auto kitchen = arriveWithAlarms(2, {});
    build();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(clockWindow, nullptr);
        ZQClockWindowController &clock = *clockWindow;
        const auto closeAtEnd = qScopeGuard([&] { clock.window()->close(); });
        ZQTableViewController *table = clock.tableViewController();
        // The alarm count is 0 before the speaker is read as well as after, so the test waits for
        // the request and then pumps its answer through.
        ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(kitchen), "GetAlarmInfo") == 1; }));
        pumpMainQueue();
        ASSERT_EQ(clock.alarms().count(), 0);
        // An empty list says so, as the alarm window's does.
        ASSERT_NE(table->noAlarmsText(), nullptr);
        EXPECT_TRUE(table->noAlarmsText()->isVisible());
        EXPECT_EQ(table->noAlarmsText()->text(), qm::localized("HTS_SID_NO_ALAMS_SET"));
        // The dark look, and a disabled Delete Alarm whose title still reads against it.
        const QImage shot = renderImage(clock.window());
        renderToPng(clock.window(), QStringLiteral("clock-window-empty"));
        // The list has no rows, so its centre shows the bare background.
        const QPoint inTable = table->tableView()->mapTo(clock.window(), table->tableView()->rect().center());
        EXPECT_LT(qGray(shot.pixel(inTable)), 80) << "the table is dark";
        QPushButton *remove = table->deleteButton();
        EXPECT_FALSE(remove->isEnabled());
        const QRect button(remove->mapTo(clock.window(), QPoint(0, 0)), remove->size());
        // Starting from the opposite extremes, the loops find the button's full range of grey.
        // Only the difference is tested: a lightest of 130 on a darkest of 50 passes with 80,
        // while a title as dark as its button does not.
        int lightest = 0, darkest = 255;
        for (int x = button.left(); x <= button.right(); ++x)
            for (int y = button.top(); y <= button.bottom(); ++y) {
                lightest = std::max(lightest, qGray(shot.pixel(x, y)));
                darkest = std::min(darkest, qGray(shot.pixel(x, y)));
            }
        EXPECT_GT(lightest - darkest, 60) << "the disabled title stands out from its button";
        // Add Alarm: the editor for a new alarm, titled so, over the clock.
        QPushButton *add = table->addButton();
        ASSERT_TRUE(add && add->isVisible() && add->isEnabled());
        EXPECT_EQ(add->text(), qm::localized("HTS_ADD_ALARM"));
        QTest::mouseClick(add, Qt::LeftButton);
        pumpMainQueue();
        ASSERT_EQ(editors.size(), 1u);
        ZQEditAlarmViewController *editor = editors.front();
        EXPECT_EQ(clock.editAlarmViewController(), editor);
        EXPECT_TRUE(editor->window()->isVisible());
        EXPECT_EQ(editor->window()->windowTitle(), qm::localized("HTS_ADD_ALARM"));
        // Clicked again while the editor is still open; the list of editors made must not grow.
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(editors.size(), 1u) << "one editor at a time";
        editor->window()->close();
        pumpMainQueue();
        // Closing the editor clears the clock's reference to it once the queue has run, which
        // leaves the clock without an open editor.
        EXPECT_EQ(clock.editAlarmViewController(), nullptr);
        checked = true;
    });
    controller->menuItem(QStringLiteral("clock"))->trigger();
    EXPECT_TRUE(checked);
    // Neither the editor nor the clock window may leave a modal run behind.
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

} // namespace
} // namespace qm::test
