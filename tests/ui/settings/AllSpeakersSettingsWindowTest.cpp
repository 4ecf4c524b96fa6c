// The all-speakers settings window: Software Auto Update from the real main window's menu over
// five fake speakers (its queries in order, the versions, a switch's command, a redraw on an
// answer, one window), and the other types made directly (the speakers each lists, the rows
// without a switch, the audio-adapter output's values).

#include "SettingsWindowFixtures.h"

#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QListWidget>

namespace qm::test {
namespace {

// Only these six names take part in the order checks, so whatever else a speaker is asked cannot
// disturb them. A query missing from this list is dropped before the comparison, even if the
// window sent it.
const QStringList kAllSpeakersQueries = {"GetLed", "GetAudioUI", "GetAutoUpdate", "GetSoftwareVersion", "GetTethraOutput",
                                         "GetNetworkStandByMode"};

// Keeps the order of sending and any repeats, so a query sent twice shows up twice. `from` is an
// earlier request count: with 7 requests before the window opened, reading starts at index 7. If
// nothing came since, the list is empty.
QStringList queriesFrom(const FakeSpeaker &fake, size_t from)
{
    QStringList out;
    const auto requests = fake.requests();
    for (size_t i = from; i < requests.size(); ++i)
        if (kAllSpeakersQueries.contains(QString::fromStdString(requests[i].name)))
            out << QString::fromStdString(requests[i].name);
    return out;
}

// Setting the value and sending the action are separate steps, and both are needed to stand in for
// a user's switch. The fatal check only leaves this helper, so the calling test runs on after a
// missing slider.
void flip(QWidget *row, bool on)
{
    ZQCustomSlider *slider = row->findChild<ZQCustomSlider *>(QStringLiteral("slider"));
    ASSERT_TRUE(slider);
    slider->setFloatValue(on ? 1 : 0);
    slider->sendAction();
}

class AllSpeakersFromMenuTest : public SettingsMainWindowTest
{
};

TEST_F(AllSpeakersFromMenuTest, AutoUpdateAsksEverySpeakerShowsVersionsAndSendsItsSwitch)
{
    // The type decides which queries a speaker gets: type 1 only the four plain ones, type 3 also
    // GetTethraOutput, type 2 also GetNetworkStandByMode. The place in this array is also the
    // expected row.
    const int types[] = {1, 3, 2, 2, 1};
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    for (int i = 0; i < 5; ++i) {
        speakers << arrive(2 + i);
        speakers.last()->remoteDeviceInfo()->setSpeakerType(types[i]);
        // Each speaker answers a different version, 1.0 to 1.4, so a row that shows another
        // speaker's answer fails the check.
        fakeOf(speakers.last()).setAnswer("GetSoftwareVersion",
                                          speakerReply("SoftwareVersion", "<version>1." + std::to_string(i) + "</version>"));
    }
    build();
    // Counted after the main window is built and before the menu is triggered, which leaves out
    // queries already sent by then.
    std::vector<size_t> before;
    for (const auto &speaker : speakers)
        before.push_back(fakeOf(speaker).requests().size());

    QAction *menu = item("softwareAutoUpdate");
    ASSERT_TRUE(menu->isEnabled());
    menu->trigger();
    pumpMainQueue();
    auto *window = typedWindow<ZQSettingsWindowController>();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowType(), 4);
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Software Auto Update"));
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), window->window());

    const QStringList plain = {"GetLed", "GetAudioUI", "GetAutoUpdate", "GetSoftwareVersion"};
    const QStringList expected[] = {plain, plain + QStringList{"GetTethraOutput"}, plain + QStringList{"GetNetworkStandByMode"},
                                    plain + QStringList{"GetNetworkStandByMode"}, plain};
    for (int i = 0; i < 5; ++i) {
        // Waiting for at least the expected number lets a surplus query reach the exact comparison
        // below instead of running into the timeout. The order is checked within each speaker
        // only, as the speakers answer independently.
        ASSERT_TRUE(pumpUntil([&] { return queriesFrom(fakeOf(speakers[i]), before[i]).size() >= expected[i].size(); }));
        EXPECT_EQ(queriesFrom(fakeOf(speakers[i]), before[i]), expected[i]) << i;
    }

    // Every speaker with its version, once the answers are in: each speaker answers on its own
    // connection, so the last row's may come before another's.
    ASSERT_EQ(window->tableView()->count(), 5);
    ASSERT_TRUE(pumpUntil([&] {
        for (int i = 0; i < 5; ++i) {
            // The row is fetched anew on each pass, so a row replaced by a redraw does no harm,
            // and one of another class counts as not ready yet.
            auto *row = qobject_cast<ZQSettingsSoftwareVersionCellView *>(window->rowView(i));
            if (!row || row->softwareVersion()->text() != QStringLiteral("1.%1").arg(i))
                return false;
        }
        return true;
    }));
    for (int i = 0; i < 5; ++i) {
        auto *row = qobject_cast<ZQSettingsSoftwareVersionCellView *>(window->rowView(i));
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->speakerName()->text(), speakers[i]->name());
        EXPECT_EQ(row->softwareVersion()->text(), QStringLiteral("1.%1").arg(i));
        EXPECT_TRUE(row->slider()->isVisible());
        EXPECT_FALSE(row->isToggleOn());
    }
    renderToPng(window->window(), QStringLiteral("all-speakers-auto-update"));

    // A switch sends the type's command to its own speaker.
    flip(window->rowView(1), true);
    // The first command must have arrived before the switch goes back, and the count of 2 below
    // includes it. Together the two make "on", "off".
    ASSERT_TRUE(waitCommands(fakeOf(speakers[1]), "SetAutoUpdate"));
    flip(window->rowView(1), false);
    ASSERT_TRUE(waitCommands(fakeOf(speakers[1]), "SetAutoUpdate", 2));
    EXPECT_EQ(valuesSent(fakeOf(speakers[1]), "SetAutoUpdate"), (QStringList{"on", "off"}));
    EXPECT_TRUE(decodedCommands(fakeOf(speakers[0]), "SetAutoUpdate").isEmpty());

    // An answer redraws while the window stays active.
    fakeOf(speakers[3]).pushEvent(speakerReply("AutoUpdate", "<autoupdate>on</autoupdate>"));
    // No switch was flipped on this row, so only the pushed answer can turn it on.
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ZQSettingsSoftwareVersionCellView *>(window->rowView(3))->isToggleOn(); }));

    // Opened again while open: still one window.
    menu->trigger();
    pumpMainQueue();
    EXPECT_EQ(controller->windowControllersArray().size(), 1);
    window->window()->close();
    pumpMainQueue();
    // The controller must have let go of the window and ended its modal session once the queue has
    // run after closing.
    EXPECT_TRUE(controller->windowControllersArray().isEmpty());
    EXPECT_EQ(controller->modalSession(), 0u);
}

class AllSpeakersTypesTest : public SettingsWindowTest
{
};

TEST_F(AllSpeakersTypesTest, EachTypeListsItsSpeakersAndSendsItsValues)
{
    EXPECT_EQ(ZQSettingsWindowController::titleForType(2), QStringLiteral("Front LED"));
    EXPECT_EQ(ZQSettingsWindowController::titleForType(3), QStringLiteral("Sound Feedback"));
    EXPECT_EQ(ZQSettingsWindowController::titleForType(8), QStringLiteral("Tethra Output"));
    EXPECT_EQ(ZQSettingsWindowController::titleForType(9), QStringLiteral("Soundbar Network Standby"));

    // Type 2 stands at indexes 1 and 3, so the standby window's rows 0 and 1 belong to speakers 1
    // and 3. Row number and speaker index differ here, unlike in the menu test.
    const int types[] = {1, 2, 1, 2, 1};
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    for (int i = 0; i < 5; ++i) {
        speakers << arrive(2 + i);
        speakers.last()->remoteDeviceInfo()->setSpeakerType(types[i]);
    }
    // Set before the window opens, so that row 1 starts switched on while row 0 starts off.
    speakers[3]->setNetworkStandByMode(true);

    // Two soundbars among five: two rows, each with its stored value.
    ZQSettingsWindowController standby;
    standby.showSettingsWindowWithType(9);
    EXPECT_EQ(standby.window()->windowTitle(), QStringLiteral("Soundbar Network Standby"));
    ASSERT_EQ(standby.tableView()->count(), 2);
    ASSERT_EQ(standby.listedSpeakers().size(), 2);
    EXPECT_TRUE(standby.listedSpeakers()[0]->isEqualToSpeaker(*speakers[1]));
    EXPECT_FALSE(qobject_cast<ZQSettingsCellView *>(standby.rowView(0))->isToggleOn());
    EXPECT_TRUE(qobject_cast<ZQSettingsCellView *>(standby.rowView(1))->isToggleOn());
    // Row 0 is speaker 1, so a command addressed by row number would reach speaker 0 and the wait
    // would fail.
    flip(standby.rowView(0), true);
    ASSERT_TRUE(waitCommands(fakeOf(speakers[1]), "SetNetworkStandByMode"));
    EXPECT_EQ(decodedCommands(fakeOf(speakers[1]), "SetNetworkStandByMode").first().values, QStringList{"on"});
    standby.window()->close();

    // No speaker of type 3: no row.
    ZQSettingsWindowController tethra;
    tethra.showSettingsWindowWithType(8);
    EXPECT_EQ(tethra.tableView()->count(), 0);
    // The speaker changes type while the window is open, and reloadData() must build the list
    // again to give it a row.
    speakers[2]->remoteDeviceInfo()->setSpeakerType(3);
    speakers[2]->setTethraOutput(1);
    tethra.reloadData();
    ASSERT_EQ(tethra.tableView()->count(), 1);
    auto *adapter = qobject_cast<ZQSettingsTethraCellView *>(tethra.rowView(0));
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->isToggleOn()) << "variable";
    // The stored output 1 already shows as on, so the first flip goes to off and sends "fixed";
    // the second sends "variable".
    flip(adapter, false);
    ASSERT_TRUE(waitCommands(fakeOf(speakers[2]), "SetTethraOutput"));
    flip(adapter, true);
    ASSERT_TRUE(waitCommands(fakeOf(speakers[2]), "SetTethraOutput", 2));
    QStringList values;
    for (const auto &command : decodedCommands(fakeOf(speakers[2]), "SetTethraOutput"))
        values << command.values;
    EXPECT_EQ(values, (QStringList{"fixed", "variable"}));
    tethra.window()->close();

    // Front LED: every speaker, the soundbars' rows without switch and captions, also redrawn.
    ZQSettingsWindowController led;
    led.showSettingsWindowWithType(2);
    ASSERT_EQ(led.tableView()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        auto *row = qobject_cast<ZQSettingsCellView *>(led.rowView(i));
        ASSERT_TRUE(row);
        // `types` still says 1 for speaker 2, which became type 3 above. The expectation holds all
        // the same, as only type 2 loses its switch.
        EXPECT_EQ(row->slider()->isVisible(), types[i] != 2) << i;
        EXPECT_EQ(row->onLabel()->isVisible(), types[i] != 2) << i;
        EXPECT_EQ(row->onLabel()->text(), qm::localized("OSD_ON"));
    }
    renderToPng(led.window(), QStringLiteral("all-speakers-front-led"));
    // No longer a type 2 speaker, so the redraw brought by the LED answer must both turn the row
    // on and show the slider it lacked.
    speakers[1]->remoteDeviceInfo()->setSpeakerType(1);
    fakeOf(speakers[1]).pushEvent(speakerReply("LedStatus", "<led>on</led>"));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ZQSettingsCellView *>(led.rowView(1))->isToggleOn(); }));
    EXPECT_TRUE(led.rowView(1)->findChild<ZQCustomSlider *>(QStringLiteral("slider"))->isVisible());
    led.window()->close();
    pumpMainQueue();
}

TEST(SoftwareVersionWindow, IsAStyledWindowOfItsOwn)
{
    ZQSoftwareVersion version;
    ASSERT_TRUE(version.window());
    // The view and the window are one and the same object here, not a view placed inside a window.
    EXPECT_EQ(version.view(), version.window());
    EXPECT_EQ(version.window()->titleBarHeight(), 35);
}

} // namespace
} // namespace qm::test
