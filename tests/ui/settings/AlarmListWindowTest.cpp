// The alarm list on the real main window (Clock > Alarm) over two fake speakers that keep their
// alarms: every speaker is read at each opening; times, days and the off look; a switch sends the
// opposite and its row follows the answer only; ticked alarms go after the confirmation (Cancel
// keeps the ticks); a shorter list removes rows. Add and Edit go through the real editor and station
// chooser, made by class name: a station browsed and picked reaches the speaker escaped, an edit
// deletes the old version first, and the speaker's confirmation closes the editor and makes the
// list read every speaker again.

#include "AlarmWindowsFixtures.h"
#include "../services/ServiceFixtures.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/services/ZQNoAnswerView.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>

namespace qm::test {
namespace {

// A TuneIn level as the speaker lists it for the station chooser.
std::string alarmStationsList(bool root, const QString &entries)
{
    // The item total is counted from the entries themselves, so the number told to the chooser
    // stays in step with the text: two entries with one "<menuitem" each give 2. `root` also
    // changes the title, from "Music" to "Browse".
    return serviceListAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"),
                             root ? QStringLiteral("Browse") : QStringLiteral("Music"), root, entries,
                             int(entries.count(QStringLiteral("<menuitem"))));
}

// The helpers shared by the tests below. Opening goes through the menu action, and the row views
// are reached by index, so a test first turns a speaker and slot into a row with rowOf().
class AlarmListWindowTest : public AlarmMainWindowTest
{
protected:
    // Clock > Alarm; waits until both speakers' alarms are rows.
    ZQAlarmViewController &openList(int rows)
    {
        // The pointer is cleared before the trigger, so a non-null value afterwards can only come
        // from this opening and not from an earlier one. The checks are EXPECT because gtest's
        // ASSERT macros need a function that returns void.
        QAction *item = controller->menuItem(QStringLiteral("showAlarmWindow"));
        EXPECT_TRUE(item && item->isEnabled());
        alarmList = nullptr;
        item->trigger();
        pumpMainQueue();
        EXPECT_NE(alarmList, nullptr);
        // The window is there before its rows: the alarms come with the speakers' answers. `rows`
        // is therefore the total over all speakers, and the wait ends only at exactly that count.
        EXPECT_TRUE(pumpUntil([&] { return alarmList && alarmList->alarms().count() == rows; }));
        pumpMainQueue();
        return *alarmList;
    }
    static ZQAlarmTableCellView *cell(ZQAlarmViewController &list, int row)
    {
        // The view is looked up on each call and not kept, so a test that pumps events between two
        // checks reads the view the list has for that row now.
        ZQAlarmTableCellView *found = list.cellView(row);
        EXPECT_NE(found, nullptr) << "row " << row;
        return found;
    }
    static void flip(ZQAlarmTableCellView *row)
    {
        // The state is read before the value moves: a switch that is on goes to its minimum, one
        // that is off to its maximum. Setting the value alone is not relied on to tell the list;
        // sendAction() stands for the user's release.
        ZQCustomSlider *toggle = row->onOffSwitch();
        const bool on = ZQSettingsToggle::isOn(toggle);
        toggle->setFloatValue(float(on ? toggle->minValue() : toggle->maxValue()));
        toggle->sendAction();
        pumpMainQueue();
    }
    // The brightest grey level inside `label` as drawn in the window.
    static int brightest(const QImage &image, QWidget *window, QLabel *label)
    {
        // The label's area is mapped to window coordinates because the image shows the whole
        // window. They are used directly as pixel positions, so the image must have one pixel per
        // window unit.
        const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
        // Smoothed glyph edges blend into the darker background, so the maximum comes closest to
        // the real text colour. QRect's bottom() and right() are still inside the area, hence the
        // `<=` in both loops.
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    }
};

// Two speakers with different alarms fill one list. The test checks the labels and day buttons row
// by row, then the drawn pixels, and last closes and reopens the window to see that nothing is
// reused.
TEST_F(AlarmListWindowTest, EachOpeningReadsEverySpeakerAndShowsTimesDaysAndTheOffLook)
{
    // The application's own table has the list and the clock window.
    EXPECT_NE(dynamic_cast<ZQAlarmViewController *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kAlarm)).get()),
              nullptr);
    // Each entry gives slot, hour, minutes, day mask and whether the alarm is on. The three alarms
    // cover an hour of 24, an alarm that is off with no days, and a time that is not a number.
    const auto kitchen = arriveWithAlarms(2, {{0, "24", "15", "0x41", true}, {1, "07", "05", "0x0", false}});
    const auto hall = arriveWithAlarms(3, {{0, "xx", "yy", "0x7F", true}});
    build();
    auto &list = openList(3);
    // One read per speaker for this opening. The numbers are totals since the speaker arrived,
    // which is why the second opening at the end waits for 2.
    EXPECT_EQ(commandsNamed(fakeOf(kitchen), "GetAlarmInfo"), 1);
    EXPECT_EQ(commandsNamed(fakeOf(hall), "GetAlarmInfo"), 1);
    EXPECT_TRUE(list.window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), list.window());
    EXPECT_EQ(list.window()->windowTitle(), qm::localized("COM_TV_SID_ALARM"));
    EXPECT_EQ(list.addButton()->text(), qm::localized("HTS_ADD_ALARM"));
    EXPECT_EQ(list.deleteButton()->text(), qm::localized("PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM"));
    EXPECT_FALSE(list.deleteButton()->isEnabled());
    EXPECT_FALSE(list.noAlarmsText()->isVisible());

    // Rows are found by speaker and slot, so the test does not depend on how the list sorts them.
    // A negative result means no such row, and the ASSERT stops the test before it is used as an
    // index.
    const int late = rowOf(list.alarms(), kitchen, 0);
    const int early = rowOf(list.alarms(), kitchen, 1);
    const int junk = rowOf(list.alarms(), hall, 0);
    ASSERT_TRUE(late >= 0 && early >= 0 && junk >= 0);
    // Hour 24 counts as midnight: "24" and "15" become 12:15 AM. "07" loses its leading zero,
    // while the minutes "05" keep theirs.
    EXPECT_EQ(cell(list, late)->timeLabel()->text(), QStringLiteral("12:15 AM"));
    EXPECT_EQ(cell(list, early)->timeLabel()->text(), QStringLiteral("7:05 AM"));
    // A time that cannot be read as numbers gets a fixed text. Its dot, where the other times have
    // a colon, tells this fallback from a converted time.
    EXPECT_EQ(cell(list, junk)->timeLabel()->text(), QStringLiteral("12.00 AM"));
    EXPECT_EQ(cell(list, late)->speakerLabel()->text(), kitchen->name());
    EXPECT_EQ(cell(list, junk)->speakerLabel()->text(), hall->name());

    // 0x41: Saturday (the chain's first) and the day on bit 6 (its last).
    QList<bool> days;
    // Button i stands for bit i of the mask. 0x41 is 64 + 1, so bits 6 and 0 are set and only the
    // last and the first button are checked.
    for (ZQDayAlarmButton *day : cell(list, late)->dayButtons())
        days << day->isChecked();
    EXPECT_EQ(days, (QList<bool>{true, false, false, false, false, false, true}));
    EXPECT_EQ(cell(list, late)->saturday()->objectName(), QStringLiteral("sat"));
    // Laid out as a week reads: Sunday first, Saturday last.
    {
        // dayButtons() follows the bits, not the screen, so a copy is sorted by x to get the order
        // a user sees. Saturday is first in the chain but must come last here.
        QList<ZQDayAlarmButton *> shown = cell(list, late)->dayButtons();
        std::sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        QStringList names;
        for (ZQDayAlarmButton *day : shown)
            names << day->objectName();
        EXPECT_EQ(names, (QStringList{"sun", "mon", "tue", "wed", "thu", "fri", "sat"}));
    }
    // 0x7F sets bits 0 to 6, so all seven buttons are checked. The unreadable time of this alarm
    // must not affect its days.
    for (ZQDayAlarmButton *day : cell(list, junk)->dayButtons())
        EXPECT_TRUE(day->isChecked());

    // On: enabled white texts and the switch on; off: disabled grey (196) texts, the switch off.
    EXPECT_TRUE(ZQSettingsToggle::isOn(cell(list, late)->onOffSwitch()));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, early)->onOffSwitch()));
    // Both the On and the Off caption are dimmed on a row that is off, not just the one that does
    // not apply.
    for (QLabel *label : {cell(list, early)->timeLabel(), cell(list, early)->speakerLabel(), cell(list, early)->offLabel(),
                          cell(list, early)->onLabel()}) {
        EXPECT_FALSE(label->isEnabled());
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(196, 196, 196));
    }
    EXPECT_TRUE(cell(list, late)->timeLabel()->isEnabled());
    EXPECT_EQ(cell(list, late)->timeLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(cell(list, early)->onLabel()->text(), qm::localized("OSD_ON"));
    EXPECT_EQ(cell(list, early)->offLabel()->text(), qm::localized("OSD_HP_MODE_OFF"));

    // Every day image of both looks resolves.
    for (const char *day : {"sun", "mon", "tue", "wed", "thu", "fri", "sat"})
        for (const bool set : {false, true})
            for (const bool on : {false, true}) {
                // Seven days, two selections and two alarm states make 28 names. A missing
                // resource gives a null image and would otherwise show only as an empty spot in
                // the row.
                const QString name = ZQAlarmTableCellView::dayImageName(QString::fromLatin1(day), set, on);
                EXPECT_FALSE(qm::ui::imageNamed(name).isNull()) << name.toStdString();
            }
    // The two flags are separate parts of the name: "selected" says the day is chosen, and the
    // final "off" says the alarm itself is off.
    EXPECT_EQ(ZQAlarmTableCellView::dayImageName(QStringLiteral("sun"), true, false),
              QStringLiteral("Settings_ic_week_sun_selected_off"));

    // What a person sees: the off alarm's time in grey, the on alarm's in white.
    const QImage image = renderImage(list.window());
    renderToPng(list.window(), QStringLiteral("alarm-list"));
    // qGray of (196, 196, 196) is 196. The range 180 to 200 leaves room for text smoothing, yet
    // still rules out white, which is 255 and is expected at 250 or more on the row that is on.
    const int offGrey = brightest(image, list.window(), cell(list, early)->timeLabel());
    EXPECT_GE(offGrey, 180);
    EXPECT_LE(offGrey, 200);
    EXPECT_GE(brightest(image, list.window(), cell(list, late)->timeLabel()), 250);

    // Closing drops the list; the next opening reads every speaker again.
    QPointer<ZQAlarmViewController> first(&list);
    // A QPointer becomes null when its object is destroyed, so the wait proves that the controller
    // is gone and not just hidden. `list` refers to that object and must not be used after this
    // point.
    list.window()->close();
    EXPECT_TRUE(pumpUntil([&] { return first.isNull(); }));
    openList(3);
    EXPECT_TRUE(waitCommands(fakeOf(kitchen), "GetAlarmInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", 2));
}

// Three switches in turn: one whose answer the test gives itself, one the speaker refuses and one
// it accepts. After each, the request, the alarm's record and the shown switch are compared
// separately.
TEST_F(AlarmListWindowTest, ASwitchSendsTheOppositeAndItsRowFollowsTheAnswerOnly)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", false}});
    build();
    auto &list = openList(2);
    // With switches held, the fake speaker does not answer by itself. Otherwise its answer could
    // arrive before the checks of the pending state below.
    storeOf(kitchen).holdSwitches(true);
    const int on = rowOf(list.alarms(), kitchen, 0);
    // The record is kept so that its change can be watched directly, apart from what the row
    // shows.
    const auto record = list.alarms().alarm(on);

    flip(cell(list, on));
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "SetAlarmOnOff"));
    // The value is the slot and the wanted state: slot 0 was on, so "off" is asked for.
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff"), QStringList{"0,off"});
    // The record waits for the answer; the row shows the request.
    EXPECT_TRUE(record->set());
    EXPECT_TRUE(list.alarms().isSwitchPending(on));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, on)->onOffSwitch()));

    // The held answer is delivered by hand. Only now may the record change; the switch already
    // shows off, so what changes in the row is that its texts are dimmed.
    fakeOf(kitchen).pushEvent(FakeAlarmStore::onOffAnswer(0, false));
    ASSERT_TRUE(pumpUntil([&] { return !record->set(); }));
    pumpMainQueue();
    EXPECT_FALSE(list.alarms().isSwitchPending(on));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, on)->onOffSwitch()));
    EXPECT_FALSE(cell(list, on)->timeLabel()->isEnabled());

    // A refusal puts the row back and says why.
    storeOf(kitchen).holdSwitches(false);
    // Holding must end and refusing must begin before the next flip, because that flip is the
    // request to be refused.
    storeOf(kitchen).refuseSwitches(true);
    const int off = rowOf(list.alarms(), kitchen, 1);
    flip(cell(list, off));
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "SetAlarmOnOff", 2));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff").last(), QStringLiteral("1,on"));
    // The wait is for the pending mark, not for the record: the record is off before the request
    // and off after the refusal, so it cannot show that the answer has come.
    ASSERT_TRUE(pumpUntil([&] { return !list.alarms().isSwitchPending(off); }));
    pumpMainQueue();
    EXPECT_FALSE(list.alarms().alarm(off)->set());
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, off)->onOffSwitch()));
    EXPECT_EQ(toastTextsOn(list.window()->contentView()), QStringList{"Alarm busy"});

    // Accepted: the row follows the speaker's answer.
    storeOf(kitchen).refuseSwitches(false);
    // Here the record itself is the right signal, since it turns on only when the speaker accepts.
    flip(cell(list, off));
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().alarm(off)->set(); }));
    pumpMainQueue();
    EXPECT_TRUE(ZQSettingsToggle::isOn(cell(list, off)->onOffSwitch()));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff").last(), QStringLiteral("1,on"));
}

// The test follows the ticks through both outcomes of the confirmation, then lets a speaker report
// an empty list without a user's action. One ticked alarm on each speaker makes sure the deletions
// are split by speaker.
TEST_F(AlarmListWindowTest, TickedAlarmsGoAfterTheConfirmationAndAShorterListRemovesRows)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", true}});
    const auto hall = arriveWithAlarms(3, {{0, "09", "15", "0x2", true}});
    build();
    auto &list = openList(3);
    // The row is worked out at each click, so the helper stays right when rows have moved.
    const auto tick = [&](const std::shared_ptr<ZQSpeaker> &speaker, int slot) {
        cell(list, rowOf(list.alarms(), speaker, slot))->selectButton()->click();
    };
    // Ticking twice unticks.
    tick(kitchen, 0);
    EXPECT_TRUE(list.deleteButton()->isEnabled());
    tick(kitchen, 0);
    EXPECT_FALSE(list.deleteButton()->isEnabled());
    tick(kitchen, 1);
    tick(hall, 0);
    EXPECT_TRUE(list.deleteButton()->isEnabled());
    EXPECT_TRUE(cell(list, rowOf(list.alarms(), hall, 0))->selectButton()->isChecked());

    // Cancel keeps the ticks and sends nothing.
    QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_NE(list.miniPopup(), nullptr);
    EXPECT_TRUE(list.miniPopup()->mainWindow()->isVisible());
    EXPECT_EQ(list.popupOkButton()->text(), qm::localized("COM_TV_SID_OK"));
    EXPECT_EQ(list.popupCancelButton()->text(), qm::localized("COM_SID_CANCEL"));
    EXPECT_EQ(list.miniPopup()->miniPopupTitle()->text(), qm::localized("COM_TV_SID_ALARM"));
    QTest::mouseClick(list.popupCancelButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(list.miniPopup(), nullptr);
    EXPECT_EQ(list.alarms().ticked().size(), 2);
    EXPECT_TRUE(list.deleteButton()->isEnabled());
    // That nothing was sent can be claimed only once both speakers have settled; a count taken at
    // once could miss a command still on its way.
    settle(kitchen);
    settle(hall);
    EXPECT_EQ(commandsNamed(fakeOf(kitchen), "DelAlarm") + commandsNamed(fakeOf(hall), "DelAlarm"), 0);

    // OK: one deletion per ticked alarm, with its slot's values; the rows go with the answers.
    QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_NE(list.miniPopup(), nullptr);
    QTest::mouseClick(list.popupOkButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(list.miniPopup(), nullptr);
    // The button goes off as soon as OK is pressed, before the speakers answer, so the same alarms
    // cannot be sent for deletion twice.
    EXPECT_FALSE(list.deleteButton()->isEnabled());
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "DelAlarm"));
    ASSERT_TRUE(waitCommands(fakeOf(hall), "DelAlarm"));
    // After the leading 1 come three places, one per slot from 0 to 2, with -1 where nothing is
    // deleted. Slot 1 gives "-1,1,-1" and slot 0 gives "0,-1,-1".
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "DelAlarm"), QStringList{"1,-1,1,-1"});
    EXPECT_EQ(valuesSent(fakeOf(hall), "DelAlarm"), QStringList{"1,0,-1,-1"});
    // Three rows less the two deleted leave kitchen's slot 0, which moves up to row 0.
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().count() == 1; }));
    EXPECT_EQ(rowOf(list.alarms(), kitchen, 0), 0);
    EXPECT_TRUE(list.alarms().ticked().isEmpty());

    // The speaker reports fewer alarms: their rows go; with none left the no-alarms text shows.
    storeOf(kitchen).setAlarms({});
    // The event's text is made from the store, so the alarms must be emptied first. Hall lost its
    // only alarm above, so this one event leaves the whole list empty.
    fakeOf(kitchen).pushEvent(storeOf(kitchen).allAlarmInfo());
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().isEmpty(); }));
    pumpMainQueue();
    EXPECT_EQ(list.tableView()->count(), 0);
    EXPECT_TRUE(list.noAlarmsText()->isVisible());
    EXPECT_EQ(list.noAlarmsText()->text(), qm::localized("HTS_SID_NO_ALAMS_SET"));
}

// One long path, because each part needs the one before it: the chosen station goes into the new
// alarm, the new alarm makes three rows, and the edit must leave the other two alone.
TEST_F(AlarmListWindowTest, AddAndEditGoThroughTheEditorAndTheStationChooserToTheSpeaker)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", true}});
    // Hall has no alarms and adds no rows. It is there to show that later reads go to every
    // speaker and not just to the one being edited.
    const auto hall = arriveWithAlarms(3, {});
    FakeSpeaker &fake = fakeOf(kitchen);
    // Two levels are prepared: entries of kind "0" are containers that open a further list, and
    // those of kind "2" are stations that can be picked.
    fake.setAnswer("BrowseMainTuneIn", alarmStationsList(true, menuEntry("0", "Music", "c-music")
                                                                   + menuEntry("0", "Talk", "c-talk")));
    fake.setAnswer("GetSelectRadioListTuneIn",
                   alarmStationsList(false, menuEntry("2", "Jazz FM", "s-jazz")
                                                + menuEntry("2", "Rock &amp; Roll", "s-rock", "<description>Hits</description>")));
    // The texts hold &, =, ? and / on purpose, since these must be escaped in the request. The
    // "&amp;" here is only XML's own escaping; the station's name is "Rock & Roll".
    fake.setAnswer("GetStationData",
                   cpmAnswerText(QStringLiteral("StationData"),
                                 QStringLiteral("<title>Rock &amp; Roll</title><description>Hits=all?</description>"
                                                "<thumbnail>http://img.example/r.png</thumbnail>"
                                                "<stationurl>http://radio.example/s?id=7&amp;fmt=mp3</stationurl>")));
    build();
    // The selected speaker is the one a new alarm is proposed for, which the editor's speaker name
    // confirms below.
    select(kitchen);
    auto &list = openList(2);
    cell(list, rowOf(list.alarms(), kitchen, 1))->selectButton()->click();

    // Add: every speaker is read again, and the editor comes from the table with a new alarm.
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_EQ(editors.size(), 1u);
    ZQEditAlarmViewController *adding = editors.back();
    ASSERT_NE(adding, nullptr);
    EXPECT_EQ(list.editAlarmViewController(), adding);
    EXPECT_TRUE(adding->window()->isVisible());
    EXPECT_EQ(adding->windowTitle()->text(), qm::localized("HTS_ADD_ALARM"));
    // No alarm to save marks the editor as adding. When editing, it holds the record of the
    // clicked row, and that decides whether an old version is deleted.
    EXPECT_EQ(adding->alarmToSave(), nullptr);
    EXPECT_EQ(adding->speakerName()->text(), kitchen->name());
    EXPECT_EQ(adding->stationName()->text(), QStringLiteral("Station"));
    // One read came from opening the list and one from pressing Add, so the total is 2 for each
    // speaker.
    EXPECT_TRUE(waitCommands(fake, "GetAlarmInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", 2));
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().count() == 2; }));

    // Station: the chooser runs over the editor until its OK has handed the station over.
    QPointer<ZQAlarmStationsController> chooser;
    const auto pickStation = [&] {
        chooser = dynamic_cast<ZQAlarmStationsController *>(adding->stationsPopup());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), chooser->window());
        EXPECT_EQ(chooser->delegate(), adding);
        ASSERT_TRUE(waitCommands(fake, "BrowseMainTuneIn"));
        EXPECT_EQ(valuesSent(fake, "BrowseMainTuneIn"), QStringList{"0,0,0"});
        // Browsing leaves what the speaker plays alone: no switch to TuneIn.
        EXPECT_EQ(commandNames(fake).filter(QRegularExpression("^(SetSelectRadio|BrowseMainTuneIn)$")),
                  (QStringList{"BrowseMainTuneIn"}));
        ZQAlarmStationStackedViewController *stack = chooser->stationStack();
        // The chooser opens empty. Its first page is made only when the speaker's list arrives, so
        // topPage() is null until then.
        ASSERT_TRUE(pumpUntil([&] { return stack->topPage() != nullptr; }));
        pumpMainQueue();
        EXPECT_FALSE(chooser->okButton()->isEnabled());
        // A double click opens the container; its page comes with its list.
        ZQCustomMenuTableView *table = stack->topPage()->contentTableView();
        // The mouse events go to the viewport, which is what receives them in a scrolling view,
        // and all of them hit the same point so that they count as one double click.
        const QPoint music = table->rectOfRow(0).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, music);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, music);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, music);
        ASSERT_TRUE(waitCommands(fake, "GetSelectRadioListTuneIn"));
        EXPECT_EQ(valuesSent(fake, "GetSelectRadioListTuneIn"), QStringList{"c-music,0,40"});
        ASSERT_TRUE(pumpUntil([&] { return stack->viewControllers().size() == 2; }));
        pumpMainQueue();
        // The table must be fetched again: the container's list is on a second page, and the old
        // pointer still leads to the first.
        table = stack->topPage()->contentTableView();
        EXPECT_EQ(table->numberOfRows(), 3) << "the back row and two stations";
        // A click on the station asks for its details; they enable OK.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(2).center());
        ASSERT_TRUE(waitCommands(fake, "GetStationData"));
        EXPECT_EQ(valuesSent(fake, "GetStationData"), QStringList{"s-rock"});
        ASSERT_TRUE(pumpUntil([&] { return chooser->okButton()->isEnabled(); }));
        renderToPng(chooser->window(), QStringLiteral("alarm-editor-station-chooser"));
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
    };
    // Driven from a timer, not a posted call: inside a posted call's delivery the event loop of
    // GLib delivers no further posted events, and the chooser's answers come as such.
    QTimer driver;
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        pickStation();
        // A failed step above leaves the chooser open: its run must still end.
        if (chooser && chooser->window()->isVisible())
            chooser->closeWindow();
    });
    // The timer must be started before the click below. That click runs the chooser's own event
    // loop and returns only when the chooser closes, so the steps inside can run only from that
    // loop.
    driver.start(0);
    QTest::mouseClick(adding->stationButton(), Qt::LeftButton);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0) << "the chooser ended its own run";
    EXPECT_EQ(adding->stationsPopup(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return chooser.isNull(); })) << "the editor dropped it";
    EXPECT_TRUE(adding->window()->isVisible());
    // The name appears decoded, with a plain "&", although it travelled as XML and will be escaped
    // in another way for the request.
    EXPECT_EQ(adding->stationName()->text(), QStringLiteral("Rock & Roll"));
    renderToPng(adding->window(), QStringLiteral("alarm-editor-with-station"));

    // Save: a new slot on the speaker, the station's texts escaped as they reach it.
    const QString hour = adding->commandHour();
    const QString minutes = adding->commandMinutes();
    const QString volume = QString::number(adding->volume());
    // The counts are taken just before saving, so that one more than these means a read caused by
    // the save.
    const int kitchenReads = commandsNamed(fake, "GetAlarmInfo");
    const int hallReads = commandsNamed(fakeOf(hall), "GetAlarmInfo");
    QTest::mouseClick(adding->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fake, "SetAlarmInfo"));
    const QStringList written = valuesSent(fake, "SetAlarmInfo");
    ASSERT_EQ(written.size(), 1);
    // Slots 0 and 1 are taken, so the new alarm goes to slot 2. The mask 0x0 means that no day was
    // chosen.
    EXPECT_TRUE(written[0].startsWith(QStringLiteral("2,%1,%2,0x0,%3,").arg(hour, minutes, volume))) << written[0].toStdString();
    EXPECT_TRUE(written[0].endsWith(QStringLiteral(",off,-1,0.000000"))) << written[0].toStdString();
    QString path;
    // The request's raw path is searched for here, because the escaping has to be checked in the
    // form in which it is sent.
    for (const auto &request : fake.requests())
        if (request.name == "SetAlarmInfo")
            path = QString::fromStdString(request.path);
    // The expected pieces are written with ordinary spaces and converted before the search: the
    // space between `name` and `val` is "%20" in the path too. In the values "/" becomes %2F, "="
    // %3D, "?" %3F and "&" %26, while the colon stays.
    for (const char *value : {"name=\"title\" val=\"Rock%20%26%20Roll\"", "name=\"description\" val=\"Hits%3Dall%3F\"",
                              "name=\"thumbnail\" val=\"http:%2F%2Fimg.example%2Fr.png\"",
                              "name=\"stationurl\" val=\"http:%2F%2Fradio.example%2Fs%3Fid%3D7%26fmt%3Dmp3\""})
        EXPECT_TRUE(path.contains(QString::fromLatin1(value).replace(QLatin1Char(' '), QStringLiteral("%20")))) << value;
    EXPECT_EQ(commandsNamed(fake, "DelAlarm"), 0) << "a new alarm deletes nothing";

    // The speaker's AlarmInfo closes the editor, which the list drops, and every speaker is read again.
    ASSERT_TRUE(pumpUntil([&] { return editors.back().isNull(); }));
    EXPECT_EQ(list.editAlarmViewController(), nullptr);
    EXPECT_TRUE(waitCommands(fake, "GetAlarmInfo", kitchenReads + 1));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", hallReads + 1));
    // The two old alarms and the new one make three rows, read back from the speaker's store.
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().count() == 3; }));
    pumpMainQueue();
    EXPECT_GE(rowOf(list.alarms(), kitchen, 2), 0);

    // Edit: a click on a row opens the editor with its alarm; Save deletes the old version first.
    cell(list, rowOf(list.alarms(), kitchen, 1))->selectButton()->click();
    // The same alarm was ticked before Add. A click toggles, so one tick now shows that the
    // earlier one had been cleared; otherwise this click would have left none.
    ASSERT_EQ(list.alarms().ticked().size(), 1);
    // The speaker keeps back its confirmation, which gives the test time to look at the editor
    // while it is waiting.
    storeOf(kitchen).holdWrites(true);
    const int row = rowOf(list.alarms(), kitchen, 0);
    // The click lands on the time label and not on the tick button: the row's texts open the
    // editor, while the button only ticks.
    QTest::mouseClick(cell(list, row)->timeLabel(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_EQ(editors.size(), 2u);
    ZQEditAlarmViewController *editing = editors.back();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->alarmToSave(), list.alarms().alarm(row));
    EXPECT_EQ(editing->windowTitle()->text(), qm::localized("HTS_EDIT_ALRAM"));
    EXPECT_EQ(editing->hourField()->text(), QStringLiteral("06"));
    // One press and release moves the minutes by one step, from 30 to 31.
    QTest::mousePress(editing->minuteUpButton(), Qt::LeftButton);
    QTest::mouseRelease(editing->minuteUpButton(), Qt::LeftButton);
    QTest::mouseClick(editing->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fake, "SetAlarmInfo", 2));
    // Once the store holds an answer, the speaker has handled the write, so the command order
    // below is complete.
    ASSERT_TRUE(pumpUntil([&] { return !storeOf(kitchen).heldWriteAnswer().empty(); }));
    // The first SetAlarmInfo is the one from Add. The edit itself is the pair after it, deletion
    // and then writing; in the other order the deletion would remove the new version, as both use
    // slot 0.
    EXPECT_EQ(commandNames(fake).filter(QRegularExpression("^(DelAlarm|SetAlarmInfo)$")),
              (QStringList{"SetAlarmInfo", "DelAlarm", "SetAlarmInfo"}));
    EXPECT_EQ(valuesSent(fake, "DelAlarm"), QStringList{"1,0,-1,-1"});
    // The slot, the hour, the days and the station text are unchanged, and only the minutes differ
    // from the old alarm.
    EXPECT_TRUE(valuesSent(fake, "SetAlarmInfo").last().startsWith(QStringLiteral("0,06,31,0x7F,10,Station,")));
    // Until the speaker confirms, the editor waits and the other ticks stay.
    pumpMainQueue();
    EXPECT_TRUE(editing->isWriting());
    EXPECT_TRUE(editing->window()->isVisible());
    EXPECT_EQ(list.alarms().ticked().size(), 1);
    EXPECT_TRUE(list.deleteButton()->isEnabled());
    const int readsBefore = commandsNamed(fake, "GetAlarmInfo");
    // The kept confirmation is delivered now, after the read count was taken, so that the read it
    // causes is counted as a new one.
    fake.pushEvent(storeOf(kitchen).heldWriteAnswer());
    ASSERT_TRUE(pumpUntil([&] { return editors.back().isNull(); }));
    EXPECT_TRUE(waitCommands(fake, "GetAlarmInfo", readsBefore + 1));
    // The count alone is not enough. The edited alarm was deleted and written again, so the wait
    // also asks for slot 0 before its row is used.
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().count() == 3 && rowOf(list.alarms(), kitchen, 0) >= 0; }));
    pumpMainQueue();
    EXPECT_EQ(cell(list, rowOf(list.alarms(), kitchen, 0))->timeLabel()->text(), QStringLiteral("6:31 AM"));
}

// Works on the rows and a single row view without the main window, so that the speaker's lifetime
// is entirely in the test's hands.
TEST_F(AlarmListWindowTest, AGoneSpeakersAlarmShowsNoNameAndCannotBeSwitched)
{
    auto alarm = std::make_shared<ZQAlarm>();
    alarm->setIndex(1);
    alarm->setHour(QStringLiteral("13"));
    alarm->setMinutes(QStringLiteral("40"));
    alarm->setWeek(QStringLiteral("0x2"));
    alarm->setSet(true);
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QStringLiteral("127.0.0.9"));
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    alarm->setSpeaker(speaker);
    ZQAlarmRows rows;
    rows.merge(speaker, {alarm});
    // The speaker goes; the record's reference is empty.
    speaker.reset();
    pumpMainQueue();
    // This holds only if neither the record nor the rows own the speaker. The row itself stays,
    // since the count is still 1.
    ASSERT_FALSE(alarm->speaker());
    ASSERT_EQ(rows.count(), 1);
    // With no speaker to send to, the request is turned down and leaves no pending mark, which no
    // answer could ever clear.
    EXPECT_FALSE(rows.requestSwitch(0));
    EXPECT_FALSE(rows.isSwitchPending(0));
    auto *row = make<ZQAlarmTableCellView>();
    row->showAlarm(*alarm, rows.shownState(0), false);
    EXPECT_EQ(row->speakerLabel()->text(), QString());
    // 13 less 12 gives 1 in the afternoon, and 0x2 is bit 1, so the button at index 1 is checked.
    // Only the name is lost with the speaker.
    EXPECT_EQ(row->timeLabel()->text(), QStringLiteral("1:40 PM"));
    EXPECT_TRUE(row->dayButtons().at(1)->isChecked());
    EXPECT_FALSE(rows.requestSwitch(5)) << "rows are range-checked";
}

// The same sequence is run for two waits, the first list and a container's list: ask, let the time
// run out, see the message, retry, and get the answer.
TEST_F(AlarmListWindowTest, AStationListTheSpeakerDoesNotAnswerSaysSoAndRetryAsksAgain)
{
    using namespace std::chrono_literals;
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}});
    FakeSpeaker &fake = fakeOf(kitchen);
    fake.setAnswer("BrowseMainTuneIn", "");
    fake.setAnswer("GetSelectRadioListTuneIn", "");
    build();
    select(kitchen);
    auto &list = openList(1);
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_EQ(editors.size(), 1u);
    ZQEditAlarmViewController *adding = editors.back();
    ASSERT_NE(adding, nullptr);
    // From here on the test moves the time itself, so the long waits for the watchdog pass without
    // real delay.
    FakeClock clock;

    QPointer<ZQAlarmStationsController> chooser;
    const auto noAnswerOn = [](QWidget *page) { return ZQNoAnswerView::shownOnView(page); };
    const auto pickStation = [&] {
        chooser = dynamic_cast<ZQAlarmStationsController *>(adding->stationsPopup());
        ASSERT_NE(chooser, nullptr);
        ZQAlarmStationStackedViewController *stack = chooser->stationStack();
        // One wait and its expected outcome. `open` is a function because its step may run only
        // when its turn comes: the container can be clicked only after the first list has arrived.
        struct Wait
        {
            const char *what;
            std::string command;
            QString values;
            // Opens the wait; the page it covers.
            std::function<QWidget *()> open;
            std::string answer;
            int pagesAfter;
        };
        // For the first list no page exists yet, so the message is expected on the stack's own
        // view; for the container it is on the page that was clicked. `pagesAfter` is the depth
        // once the answer is in: 1, then 2.
        const std::vector<Wait> waits = {
            {"the first list", "BrowseMainTuneIn", QStringLiteral("0,0,0"), [&] { return stack->view(); },
             alarmStationsList(true, menuEntry("0", "Music", "c-music") + menuEntry("0", "Talk", "c-talk")), 1},
            {"a container's list", "GetSelectRadioListTuneIn", QStringLiteral("c-music,0,40"),
             [&] {
                 ZQCustomMenuTableView *table = stack->topPage()->contentTableView();
                 const QPoint music = table->rectOfRow(0).center();
                 QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, music);
                 QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, music);
                 QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, music);
                 return stack->topPage()->view();
             },
             alarmStationsList(false, menuEntry("2", "Jazz FM", "s-jazz")), 2},
        };
        // The order of the entries matters, as the second wait starts from the page that the first
        // one leaves behind.
        for (const Wait &w : waits) {
            SCOPED_TRACE(w.what);
            QWidget *page = w.open();
            ASSERT_TRUE(waitCommands(fake, w.command));
            ASSERT_EQ(valuesSent(fake, w.command), QStringList{w.values});
            // While the speaker may still answer, nothing is shown; the message must come from the
            // elapsed time and not from the request itself.
            EXPECT_EQ(noAnswerOn(page), nullptr);
            // The watchdog ends the wait: the page says why it stays as it was.
            clock.advance(46s);
            ASSERT_TRUE(pumpUntil([&] { return noAnswerOn(page) != nullptr; }));
            ZQNoAnswerView *message = noAnswerOn(page);
            EXPECT_TRUE(message->isVisible());
            // The message covers the whole page, so the rows under it cannot be clicked while it
            // is shown.
            EXPECT_EQ(message->geometry(), page->rect());
            EXPECT_EQ(message->messageLabel()->text(), QStringLiteral("No answer from the speaker"));
            // An unanswered request adds no page: the depth is still 0 for the first list and 1
            // for the container's.
            EXPECT_EQ(int(stack->viewControllers().size()), w.pagesAfter - 1);
            renderToPng(chooser->window(), QStringLiteral("alarm-station-chooser-no-answer-%1").arg(w.command.c_str()));
            // Retry asks the same again; answered now, the list comes and the message goes.
            fake.setAnswer(w.command, w.answer);
            // The usable answer was set before this click, because the retry is sent at once and
            // must find it.
            QTest::mouseClick(message->retryButton(), Qt::LeftButton);
            // Each wait has its own command, so its count starts at zero: one from opening and one
            // from the retry make 2, both with the same values.
            ASSERT_TRUE(waitCommands(fake, w.command, 2));
            EXPECT_EQ(valuesSent(fake, w.command), (QStringList{w.values, w.values}));
            ASSERT_TRUE(pumpUntil([&] { return int(stack->viewControllers().size()) == w.pagesAfter; }));
            EXPECT_EQ(noAnswerOn(page), nullptr);
            EXPECT_EQ(noAnswerOn(stack->topPage()->view()), nullptr);
            // The time passes the limit once more after the answer. A watchdog still running from
            // the retry would bring the message back here.
            clock.advance(46s);
            pumpMainQueue();
            EXPECT_EQ(noAnswerOn(stack->topPage()->view()), nullptr) << "the answer stopped the watchdog";
        }
    };
    QTimer driver;
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        pickStation();
        if (chooser && chooser->window()->isVisible())
            chooser->closeWindow();
    });
    // As in the test above, the steps are queued first, since the click on the station button does
    // not return before the chooser has closed.
    driver.start(0);
    QTest::mouseClick(adding->stationButton(), Qt::LeftButton);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    EXPECT_TRUE(pumpUntil([&] { return chooser.isNull(); }));
}

} // namespace
} // namespace qm::test
