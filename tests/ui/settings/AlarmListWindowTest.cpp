// The alarm list on the real main window (Clock > Alarm) over two fake speakers that keep their
// alarms: every speaker is read at each opening; times, days and the off look; a switch sends the
// opposite and its row follows the answer only; ticked alarms go after the confirmation (Cancel
// keeps the ticks); a shorter list removes rows; the editor opens by class name and its edit
// deletes the old version; a written alarm makes the list read every speaker again.

#include "AlarmWindowsFixtures.h"

#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

namespace qm::test {
namespace {

class AlarmListWindowTest : public AlarmMainWindowTest
{
protected:
    // Clock > Alarm; waits until both speakers' alarms are rows.
    ZQAlarmViewController &openList(int rows)
    {
        QAction *item = controller->menuItem(QStringLiteral("showAlarmWindow"));
        EXPECT_TRUE(item && item->isEnabled());
        alarmList = nullptr;
        item->trigger();
        pumpMainQueue();
        EXPECT_NE(alarmList, nullptr);
        EXPECT_TRUE(pumpUntil([&] { return alarmList && alarmList->alarms().count() == rows; }));
        pumpMainQueue();
        return *alarmList;
    }
    static ZQAlarmTableCellView *cell(ZQAlarmViewController &list, int row)
    {
        ZQAlarmTableCellView *found = list.cellView(row);
        EXPECT_NE(found, nullptr) << "row " << row;
        return found;
    }
    static void flip(ZQAlarmTableCellView *row)
    {
        ZQCustomSlider *toggle = row->onOffSwitch();
        const bool on = ZQSettingsToggle::isOn(toggle);
        toggle->setFloatValue(float(on ? toggle->minValue() : toggle->maxValue()));
        toggle->sendAction();
        pumpMainQueue();
    }
    // The brightest grey level inside `label` as drawn in the window.
    static int brightest(const QImage &image, QWidget *window, QLabel *label)
    {
        const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    }
};

TEST_F(AlarmListWindowTest, EachOpeningReadsEverySpeakerAndShowsTimesDaysAndTheOffLook)
{
    // The application's own table has the list and the clock window.
    EXPECT_NE(dynamic_cast<ZQAlarmViewController *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kAlarm)).get()),
              nullptr);
    const auto kitchen = arriveWithAlarms(2, {{0, "24", "15", "0x41", true}, {1, "07", "05", "0x0", false}});
    const auto hall = arriveWithAlarms(3, {{0, "xx", "yy", "0x7F", true}});
    build();
    auto &list = openList(3);
    EXPECT_EQ(commandsNamed(fakeOf(kitchen), "GetAlarmInfo"), 1);
    EXPECT_EQ(commandsNamed(fakeOf(hall), "GetAlarmInfo"), 1);
    EXPECT_TRUE(list.window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), list.window());
    EXPECT_EQ(list.window()->windowTitle(), qm::localized("COM_TV_SID_ALARM"));
    EXPECT_EQ(list.addButton()->text(), qm::localized("HTS_ADD_ALARM"));
    EXPECT_EQ(list.deleteButton()->text(), qm::localized("PC_APP_MENU_SETTINGS_CLOCK_DELETEALARM"));
    EXPECT_FALSE(list.deleteButton()->isEnabled());
    EXPECT_FALSE(list.noAlarmsText()->isVisible());

    const int late = rowOf(list.alarms(), kitchen, 0);
    const int early = rowOf(list.alarms(), kitchen, 1);
    const int junk = rowOf(list.alarms(), hall, 0);
    ASSERT_TRUE(late >= 0 && early >= 0 && junk >= 0);
    EXPECT_EQ(cell(list, late)->timeLabel()->text(), QStringLiteral("12:15 AM"));
    EXPECT_EQ(cell(list, early)->timeLabel()->text(), QStringLiteral("7:05 AM"));
    EXPECT_EQ(cell(list, junk)->timeLabel()->text(), QStringLiteral("12.00 AM"));
    EXPECT_EQ(cell(list, late)->speakerLabel()->text(), kitchen->name());
    EXPECT_EQ(cell(list, junk)->speakerLabel()->text(), hall->name());

    // 0x41: Saturday (the chain's first) and the day on bit 6 (its last).
    QList<bool> days;
    for (ZQDayAlarmButton *day : cell(list, late)->dayButtons())
        days << day->isChecked();
    EXPECT_EQ(days, (QList<bool>{true, false, false, false, false, false, true}));
    EXPECT_EQ(cell(list, late)->saturday()->objectName(), QStringLiteral("sat"));
    for (ZQDayAlarmButton *day : cell(list, junk)->dayButtons())
        EXPECT_TRUE(day->isChecked());

    // On: enabled white texts and the switch on; off: disabled grey (196) texts, the switch off.
    EXPECT_TRUE(ZQSettingsToggle::isOn(cell(list, late)->onOffSwitch()));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, early)->onOffSwitch()));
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
                const QString name = ZQAlarmTableCellView::dayImageName(QString::fromLatin1(day), set, on);
                EXPECT_FALSE(qm::ui::imageNamed(name).isNull()) << name.toStdString();
            }
    EXPECT_EQ(ZQAlarmTableCellView::dayImageName(QStringLiteral("sun"), true, false),
              QStringLiteral("Settings_ic_week_sun_selected_off"));

    // What a person sees: the off alarm's time in grey, the on alarm's in white.
    const QImage image = renderImage(list.window());
    renderToPng(list.window(), QStringLiteral("alarm-list"));
    const int offGrey = brightest(image, list.window(), cell(list, early)->timeLabel());
    EXPECT_GE(offGrey, 180);
    EXPECT_LE(offGrey, 200);
    EXPECT_GE(brightest(image, list.window(), cell(list, late)->timeLabel()), 250);

    // Closing drops the list; the next opening reads every speaker again.
    QPointer<ZQAlarmViewController> first(&list);
    list.window()->close();
    EXPECT_TRUE(pumpUntil([&] { return first.isNull(); }));
    openList(3);
    EXPECT_TRUE(waitCommands(fakeOf(kitchen), "GetAlarmInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", 2));
}

TEST_F(AlarmListWindowTest, ASwitchSendsTheOppositeAndItsRowFollowsTheAnswerOnly)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", false}});
    build();
    auto &list = openList(2);
    storeOf(kitchen).holdSwitches(true);
    const int on = rowOf(list.alarms(), kitchen, 0);
    const auto record = list.alarms().alarm(on);

    flip(cell(list, on));
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "SetAlarmOnOff"));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff"), QStringList{"0,off"});
    // The record waits for the answer; the row shows the request.
    EXPECT_TRUE(record->set());
    EXPECT_TRUE(list.alarms().isSwitchPending(on));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, on)->onOffSwitch()));

    fakeOf(kitchen).pushEvent(FakeAlarmStore::onOffAnswer(0, false));
    ASSERT_TRUE(pumpUntil([&] { return !record->set(); }));
    pumpMainQueue();
    EXPECT_FALSE(list.alarms().isSwitchPending(on));
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, on)->onOffSwitch()));
    EXPECT_FALSE(cell(list, on)->timeLabel()->isEnabled());

    // A refusal puts the row back and says why.
    storeOf(kitchen).holdSwitches(false);
    storeOf(kitchen).refuseSwitches(true);
    const int off = rowOf(list.alarms(), kitchen, 1);
    flip(cell(list, off));
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "SetAlarmOnOff", 2));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff").last(), QStringLiteral("1,on"));
    ASSERT_TRUE(pumpUntil([&] { return !list.alarms().isSwitchPending(off); }));
    pumpMainQueue();
    EXPECT_FALSE(list.alarms().alarm(off)->set());
    EXPECT_FALSE(ZQSettingsToggle::isOn(cell(list, off)->onOffSwitch()));
    EXPECT_EQ(toastTextsOn(list.window()->contentView()), QStringList{"Alarm busy"});

    // Accepted: the row follows the speaker's answer.
    storeOf(kitchen).refuseSwitches(false);
    flip(cell(list, off));
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().alarm(off)->set(); }));
    pumpMainQueue();
    EXPECT_TRUE(ZQSettingsToggle::isOn(cell(list, off)->onOffSwitch()));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "SetAlarmOnOff").last(), QStringLiteral("1,on"));
}

TEST_F(AlarmListWindowTest, TickedAlarmsGoAfterTheConfirmationAndAShorterListRemovesRows)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", true}});
    const auto hall = arriveWithAlarms(3, {{0, "09", "15", "0x2", true}});
    build();
    auto &list = openList(3);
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
    EXPECT_FALSE(list.deleteButton()->isEnabled());
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "DelAlarm"));
    ASSERT_TRUE(waitCommands(fakeOf(hall), "DelAlarm"));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "DelAlarm"), QStringList{"1,-1,1,-1"});
    EXPECT_EQ(valuesSent(fakeOf(hall), "DelAlarm"), QStringList{"1,0,-1,-1"});
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().count() == 1; }));
    EXPECT_EQ(rowOf(list.alarms(), kitchen, 0), 0);
    EXPECT_TRUE(list.alarms().ticked().isEmpty());

    // The speaker reports fewer alarms: their rows go; with none left the no-alarms text shows.
    storeOf(kitchen).setAlarms({});
    fakeOf(kitchen).pushEvent(storeOf(kitchen).allAlarmInfo());
    ASSERT_TRUE(pumpUntil([&] { return list.alarms().isEmpty(); }));
    pumpMainQueue();
    EXPECT_EQ(list.tableView()->count(), 0);
    EXPECT_TRUE(list.noAlarmsText()->isVisible());
    EXPECT_EQ(list.noAlarmsText()->text(), qm::localized("HTS_SID_NO_ALAMS_SET"));
}

TEST_F(AlarmListWindowTest, TheEditorOpensByClassNameAndAWrittenAlarmReadsEverySpeakerAgain)
{
    const auto kitchen = arriveWithAlarms(2, {{0, "06", "30", "0x7F", true}, {1, "08", "00", "0x1", true}});
    const auto hall = arriveWithAlarms(3, {});
    build();
    auto &list = openList(2);
    cell(list, rowOf(list.alarms(), kitchen, 1))->selectButton()->click();

    // Add: every speaker is read again, and a new editor gets the new alarm's values.
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_EQ(editors.size(), 1u);
    RecordingAlarmEditor *adding = editors.back();
    EXPECT_TRUE(adding->defaults);
    EXPECT_EQ(adding->title, qm::localized("HTS_ADD_ALARM"));
    EXPECT_EQ(adding->delegate, &list);
    EXPECT_EQ(adding->shows, 1);
    EXPECT_EQ(list.editAlarmViewController(), adding);
    EXPECT_TRUE(waitCommands(fakeOf(kitchen), "GetAlarmInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", 2));
    // Its window closing drops it.
    QPointer<QObject> gone(adding);
    adding->view()->close();
    EXPECT_TRUE(pumpUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(list.editAlarmViewController(), nullptr);

    // A click on a row edits its alarm.
    pumpUntil([&] { return list.alarms().count() == 2; });
    const int row = rowOf(list.alarms(), kitchen, 0);
    ZQAlarmTableCellView *edited = cell(list, row);
    QTest::mouseClick(edited->timeLabel(), Qt::LeftButton);
    pumpMainQueue();
    ASSERT_EQ(editors.size(), 2u);
    RecordingAlarmEditor *editing = editors.back();
    EXPECT_FALSE(editing->defaults);
    EXPECT_EQ(editing->alarm, list.alarms().alarm(row));
    EXPECT_EQ(editing->title, qm::localized("HTS_EDIT_ALRAM"));

    // Before the edit is written its old version goes; the other ticks stay.
    auto *told = dynamic_cast<ZQEditAlarmViewControllerDelegate *>(editing->delegate.data());
    ASSERT_NE(told, nullptr);
    told->updateAlarm(editing->alarm);
    ASSERT_TRUE(waitCommands(fakeOf(kitchen), "DelAlarm"));
    EXPECT_EQ(valuesSent(fakeOf(kitchen), "DelAlarm"), QStringList{"1,0,-1,-1"});
    EXPECT_EQ(list.alarms().ticked().size(), 1);
    EXPECT_TRUE(list.deleteButton()->isEnabled());

    // The speaker confirms a written alarm: the rows go and every speaker is read again.
    const int kitchenReads = commandsNamed(fakeOf(kitchen), "GetAlarmInfo");
    const int hallReads = commandsNamed(fakeOf(hall), "GetAlarmInfo");
    fakeOf(kitchen).pushEvent(speakerReply("AlarmInfo", "<index>0</index><hour>07</hour><min>00</min><week>0x7F</week>"
                                                        "<volume>10</volume><title>Station</title><alarm>on</alarm>"));
    EXPECT_TRUE(waitCommands(fakeOf(kitchen), "GetAlarmInfo", kitchenReads + 1));
    EXPECT_TRUE(waitCommands(fakeOf(hall), "GetAlarmInfo", hallReads + 1));
    EXPECT_TRUE(pumpUntil([&] { return list.alarms().count() == 1; })) << "the fake deleted slot 0";
    editing->view()->close();
    pumpMainQueue();
}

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
    ASSERT_FALSE(alarm->speaker());
    ASSERT_EQ(rows.count(), 1);
    EXPECT_FALSE(rows.requestSwitch(0));
    EXPECT_FALSE(rows.isSwitchPending(0));
    auto *row = make<ZQAlarmTableCellView>();
    row->showAlarm(*alarm, rows.shownState(0), false);
    EXPECT_EQ(row->speakerLabel()->text(), QString());
    EXPECT_EQ(row->timeLabel()->text(), QStringLiteral("1:40 PM"));
    EXPECT_TRUE(row->dayButtons().at(1)->isChecked());
    EXPECT_FALSE(rows.requestSwitch(5)) << "rows are range-checked";
}

} // namespace
} // namespace qm::test
