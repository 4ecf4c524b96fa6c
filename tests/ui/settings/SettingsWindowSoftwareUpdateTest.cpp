// The software update page: the name cut by characters, the version alone at first and joined
// after an answer or a change of speaker, the automatic-update switch, and Update now, which
// starts every speaker and hands over to the upgrade window, all from the real main window.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <optional>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

const QString kTwentyOne = QStringLiteral("Living room speaker 1");  // 21 characters
const QString kTwentyTwo = QStringLiteral("Living room speaker 12"); // 22 characters
// An emoji (two UTF-16 units) as the 21st character, then one more.
const QString kEmojiAt21 = QStringLiteral("Kitchen speaker no 2\U0001F3B5x");

TEST(SoftwareUpdateName, IsCutAfterTwentyOneCharactersAsAReaderCountsThem)
{
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {kTwentyOne, kTwentyOne},
        {kTwentyTwo, kTwentyTwo.left(21) + QStringLiteral("...")},
        {kEmojiAt21, QStringLiteral("Kitchen speaker no 2\U0001F3B5...")},
        // 21 characters of which the last is an emoji: whole.
        {QStringLiteral("Kitchen speaker no 2\U0001F3B5"), QStringLiteral("Kitchen speaker no 2\U0001F3B5")},
        // A letter with a combining accent counts once.
        {QStringLiteral("Cafe\u0301 speaker number 1"), QStringLiteral("Cafe\u0301 speaker number 1")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZQSettingsWindowDevice::autoUpdateNameText(c.name), c.shown) << c.name.toStdString();
}

class SoftwareUpdateFromMenusTest : public SettingsMainWindowTest
{
protected:
    ZQSettingsWindowDevice *updateWindow() const
    {
        return dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsUpdateWindowDevice());
    }
    void clickRowOf(ZQSettingsWindowDevice &settings, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        const int row = int(settings.speakersList().indexOf(speaker));
        ASSERT_GE(row, 0);
        QTest::mouseClick(settings.rowView(row)->speakerListFakeButton(), Qt::LeftButton);
        pumpMainQueue();
    }
};

TEST_F(SoftwareUpdateFromMenusTest, ThePageShowsNameVersionAndSwitchAndUpdateNowHandsOver)
{
    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto c = arrive(4);
    a->setName(kTwentyTwo);
    b->setName(kTwentyOne);
    c->setName(kEmojiAt21);
    a->setSoftwareVersion(QStringLiteral("1.2"));
    a->setMicomVersion(QStringLiteral("0.5"));
    b->setSoftwareVersion(QStringLiteral("2.0"));
    c->setSoftwareVersion(QStringLiteral("3.1"));
    b->setAutoUpdate(true);
    select(a);
    build();

    QAction *menu = item("softwareUpdate");
    ASSERT_TRUE(menu->isEnabled());
    menu->trigger();
    pumpMainQueue();
    ZQSettingsWindowDevice *settings = updateWindow();
    ASSERT_TRUE(settings);
    EXPECT_EQ(controller->settingsWindowDevice(), nullptr) << "a window of its own";
    EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kSoftwareUpdate);
    EXPECT_EQ(controller->modalSessionWindow(), settings->settingsWindow());
    EXPECT_EQ(settings->windowTitle()->text(), qm::localized("COM_SOFTWARE_UPDATE"));
    EXPECT_EQ(settings->updateNowButton()->text(), qm::localized("COM_UPDATE_NOW"));
    EXPECT_EQ(settings->updateAutoLabel()->text(), qm::localized("COM_AUTO_UPDATE"));
    EXPECT_TRUE(settings->speakerManualUpdateView()->isVisible());
    EXPECT_EQ(settings->delegate(), controller.get());

    // The selected speaker: 21 characters and "...", its version alone although a sub version is known.
    EXPECT_EQ(settings->autoUpdateSpeakerName()->text(), kTwentyTwo.left(21) + QStringLiteral("..."));
    EXPECT_EQ(settings->autoUpdateSpeakerVersion()->text(), QStringLiteral("1.2"));
    EXPECT_FALSE(settings->speakerAutoUpdate()->isChecked());
    renderToPng(settings->settingsWindow(), QStringLiteral("settings-window-software-update"));

    // A version answer of any speaker joins the selected one's versions.
    fakeOf(c).pushEvent(speakerReply("SubSoftwareVersion", "<Subversion1>0.9</Subversion1>"));
    ASSERT_TRUE(pumpUntil([&] { return settings->autoUpdateSpeakerVersion()->text() == QLatin1String("1.2/0.5"); }));

    // Another speaker: its name whole, its switch, its version (no sub version: alone).
    clickRowOf(*settings, b);
    EXPECT_EQ(settings->autoUpdateSpeakerName()->text(), kTwentyOne);
    EXPECT_EQ(settings->autoUpdateSpeakerVersion()->text(), QStringLiteral("2.0"));
    EXPECT_TRUE(settings->speakerAutoUpdate()->isChecked());
    clickRowOf(*settings, c);
    EXPECT_EQ(settings->autoUpdateSpeakerName()->text(), QStringLiteral("Kitchen speaker no 2\U0001F3B5..."));
    EXPECT_EQ(settings->autoUpdateSpeakerVersion()->text(), QStringLiteral("3.1/0.9"));
    clickRowOf(*settings, a);
    EXPECT_EQ(settings->autoUpdateSpeakerVersion()->text(), QStringLiteral("1.2/0.5"));

    // The switch sends at once; the answer of another speaker changes nothing, its own does.
    QTest::mouseClick(settings->speakerAutoUpdate(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetAutoUpdate"));
    QTest::mouseClick(settings->speakerAutoUpdate(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetAutoUpdate", 2));
    EXPECT_EQ(valuesSent(fakeOf(a), "SetAutoUpdate"), (QStringList{"on", "off"}));
    EXPECT_FALSE(settings->speakerAutoUpdate()->isChecked());
    fakeOf(b).pushEvent(speakerReply("AutoUpdate", "<autoupdate>on</autoupdate>"));
    fakeOf(a).pushEvent(speakerReply("AutoUpdate", "<autoupdate>on</autoupdate>"));
    ASSERT_TRUE(pumpUntil([&] { return settings->speakerAutoUpdate()->isChecked(); }));

    // Update now: "start" to the three, whichever is selected; the upgrade window takes the session.
    std::optional<FakeClock> clock(std::in_place);
    QTest::mouseClick(settings->updateNowButton(), Qt::LeftButton);
    for (const auto &speaker : {a, b, c}) {
        ASSERT_TRUE(waitCommands(fakeOf(speaker), "SetManualSpeakerUpgrade")) << speaker->name().toStdString();
        EXPECT_EQ(valuesSent(fakeOf(speaker), "SetManualSpeakerUpgrade"), QStringList{"start"});
    }
    pumpMainQueue();
    EXPECT_EQ(controller->settingsUpdateWindowDevice(), nullptr);
    auto *upgrade = dynamic_cast<ZQManualSpeakerUpdate *>(controller->updateCheck());
    ASSERT_TRUE(upgrade);
    EXPECT_TRUE(upgrade->window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), upgrade->window());
    EXPECT_EQ(upgrade->phase(), ZQManualSpeakerUpdate::Phase::Checking);
    EXPECT_EQ(upgrade->window()->palette().color(QPalette::Window), QColor(Qt::white));
    pumpMainQueue();
    EXPECT_FALSE(window->contentView()->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        << "the main window stays dimmed";

    // Nothing to install: the pop-up's OK closes the window and Software Update is back 0.5 s later.
    for (const auto &speaker : {a, b, c})
        fakeOf(speaker).pushEvent(speakerReply("ManualSpeakerUpgrade",
                                               "<event>start</event><currentversion>1.2</currentversion>"
                                               "<destinationversion>1.2</destinationversion><percentstatus>0</percentstatus>"));
    ASSERT_TRUE(pumpUntil([&] { return upgrade->miniPopup() != nullptr; }));
    EXPECT_EQ(upgrade->miniUpperViewText()->text(), qm::localized("COM_THERE_ARE_NO_NEW_UPDATES_FOR_YOU_AT_THE_MOMENT"));
    QTest::mouseClick(upgrade->updateStopOkButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(controller->updateCheck(), nullptr);
    clock->advance(499ms);
    pumpMainQueue();
    EXPECT_EQ(controller->settingsUpdateWindowDevice(), nullptr);
    clock->advance(1ms);
    pumpMainQueue();
    ASSERT_TRUE(updateWindow());
    EXPECT_EQ(updateWindow()->currentPage(), ZQSettingsPages::kSoftwareUpdate);
    EXPECT_TRUE(updateWindow()->settingsWindow()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), updateWindow()->settingsWindow());
    updateWindow()->settingsWindow()->close();
    pumpMainQueue();
    clock.reset();
}

} // namespace
} // namespace qm::test
