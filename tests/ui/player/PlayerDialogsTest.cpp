// The dialogs the default player opens by class name: the create-group and surround set-up
// dialogs (what each button title opens, the refresh on speaker-list changes) and the equaliser
// window in its modal session; recording dialogs stand in for the later classes.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "ui/platform/ModalRunner.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"

#include <QAbstractButton>

namespace {

// What the recording dialogs were asked, in order, across all of them.
QStringList g_calls;
// Counts constructions of both recording types below, so a test can tell a dialog that was kept
// from one that was made again.
int g_made = 0;

// Registered under both the group and the surround name. The name passed in prefixes its entries,
// which is how one shared list shows the order of calls between two dialogs.
class RecordingDialog : public ZQShellComponent, public ZQSpeakerDialogRole
{
public:
    explicit RecordingDialog(QString name) : m_name(std::move(name)) { ++g_made; }
    void setSpeakerInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info) override
    {
        // Records whether a device info came, not which one, so the expected lists need no speaker
        // data.
        g_calls << m_name + (info ? QStringLiteral(":info") : QStringLiteral(":no-info"));
    }
    void setButtonOrigin(const QPoint &) override { g_calls << m_name + QStringLiteral(":origin"); }
    void update() override { g_calls << m_name + QStringLiteral(":update"); }
    void showWindow() override { g_calls << m_name + QStringLiteral(":show"); }
    void editWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override
    {
        // A null group gets an entry of its own rather than being dropped, since Edit on an
        // ungrouped speaker still reaches this call.
        g_calls << m_name + (group ? QStringLiteral(":edit") : QStringLiteral(":edit-none"));
    }
    void closePopOver() override { g_calls << m_name + QStringLiteral(":close"); }
    void updategrouppopup() override { g_calls << m_name + QStringLiteral(":refresh"); }

private:
    QString m_name;
};

// The settings window: a real top-level window whose equaliser page is recorded.
class RecordingSettingsWindow : public ZQShellComponent, public ZQSettingsWindowDeviceRole
{
public:
    RecordingSettingsWindow()
    {
        ++g_made;
        auto *window = new QWidget;
        window->resize(300, 200);
        setView(window);
    }
    void showEditNameDeviceSettings() override {}
    // The window starts hidden and is shown here, so its visibility in the test proves that this
    // page was asked for. The other pages do nothing and record nothing.
    void showEqualizerDeviceSettings() override
    {
        g_calls << QStringLiteral("settings:equalizer");
        view()->show();
    }
    void showFrontLEDDeviceSettings() override {}
    void showSoundfeedbackSettings() override {}
    void showSoftwareUpdateDeviceSettings() override {}
    void showCountinuosPlayStatusSettings() override {}
    void showHubWirelessBandSettings() override {}
    void showNetworkStatuSettings() override {}
    void showTethraSettings() override {}
    void showSoundNetworkStatusStandby() override {}
    void showTermsAndCondition() override {}
    void showSupportDeviceID() override {}
    void showSleepTimer() override {}
};

// Sets up one selected Wi-Fi speaker and a registry holding the recording classes. The player
// itself is requested in show, so a test decides when that happens.
class PlayerDialogsTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // The recordings are globals and outlive a test, so what the previous one left has to go
        // first.
        g_calls.clear();
        g_made = 0;
        // Before the application's classes: the first registration of a name wins.
        classes.add(QString::fromLatin1(ZQShellClassNames::kCreateGroupController),
                    [] { return std::make_unique<RecordingDialog>(QStringLiteral("group")); });
        classes.add(QString::fromLatin1(ZQShellClassNames::kSurroundSetup),
                    [] { return std::make_unique<RecordingDialog>(QStringLiteral("surround")); });
        classes.add(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice),
                    [] { return std::make_unique<RecordingSettingsWindow>(); });
        registerShellClasses(classes);
        speaker = arrive(2);
        select(speaker);
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
        window = make<QWidget>();
        window->resize(1200, 200);
        players = std::make_unique<ZQPlayersManager>(&classes);
    }
    void TearDown() override
    {
        // The manager goes first, while the registry, the speaker and what the base fixture set up
        // are still there.
        players.reset();
        PlayerSpeakersTest::TearDown();
    }
    // Takes the manager as an argument so that a test can bring one over its own registry. The
    // tests clear the record after this call, so that nothing from making and showing the player
    // counts.
    ZQDefaultPlayerViewController *show(ZQPlayersManager &manager)
    {
        auto *player = dynamic_cast<ZQDefaultPlayerViewController *>(manager.playerForSource(nullptr));
        processEvents();
        player->view()->setParent(window);
        player->view()->setGeometry(0, 100, 1200, 96);
        window->show();
        qm::test::pumpMainQueue();
        return player;
    }

    ZQShellClassRegistry classes;
    // Given the address of the registry above, so it is declared after it and would be destroyed
    // before it even without TearDown.
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQSpeaker> speaker;
    QWidget *window = nullptr;
};

TEST_F(PlayerDialogsTest, GroupAndSurroundTitlesOpenTheirDialogsInOrder)
{
    auto *player = show(*players);
    ASSERT_TRUE(player);
    g_calls.clear();
    // The title key decides what the button opens, so setting it by hand takes the place of really
    // grouping the speaker.
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), QStringLiteral("COM_SID_GROUP"));
    player->groupBtnAction();
    EXPECT_EQ(g_calls, (QStringList{"group:info", "group:origin", "group:update", "group:show"}));

    // Edit: the selected speaker's group (none here), then shown; the surround pop-over closes first.
    ZQDefaultPlayerViewController::setButtonTitle(player->surroundBtn(), QStringLiteral("HTS_OSD_SURROUND"));
    // Leaves the surround pop-over open so that the next press has something to close; its own
    // opening entries are then cleared away.
    player->surroundBtnAction();
    g_calls.clear();
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), QStringLiteral("COM_SID_EDIT"));
    player->groupBtnAction();
    EXPECT_EQ(g_calls, (QStringList{"surround:close", "group:edit-none", "group:update", "group:show"}));

    // Setup opens the surround set-up; shown, its host loads and shows the pop-over.
    g_calls.clear();
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), QStringLiteral("COM_STR_SETUP"));
    player->groupBtnAction();
    // The close comes first even though the surround dialog is also the one being opened.
    EXPECT_EQ(g_calls, (QStringList{"surround:close", "surround:info", "surround:origin", "surround:update", "surround:show"}));
}

TEST_F(PlayerDialogsTest, ASpeakerListChangeRefreshesTheGroupPopupMadeOnFirstUse)
{
    auto *player = show(*players);
    ASSERT_TRUE(player);
    g_calls.clear();
    // Zeroed once the player is up, so that the count covers what the notification causes and
    // nothing earlier.
    g_made = 0;
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate);
    qm::test::pumpMainQueue();
    // Filtered, so other calls on the new dialog do not matter; a refresh from the surround dialog
    // would still fail this.
    EXPECT_EQ(g_calls.filter(QStringLiteral(":refresh")), QStringList{"group:refresh"});
    EXPECT_EQ(g_made, 1);
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate);
    qm::test::pumpMainQueue();
    // The record is not cleared between the posts, so two means one refresh for each.
    EXPECT_EQ(g_calls.filter(QStringLiteral(":refresh")).size(), 2);
    EXPECT_EQ(g_made, 1) << "the dialog is kept";
}

TEST_F(PlayerDialogsTest, EqualiserRunsInAModalSessionUntilItsWindowCloses)
{
    auto *player = show(*players);
    ASSERT_TRUE(player);
    g_calls.clear();
    g_made = 0;
    player->Equalizer();
    ASSERT_TRUE(player->settingsWindowDevice());
    // Kept to prove below that a second press reuses this very window.
    QWidget *settings = player->settingsWindowDevice()->view();
    EXPECT_EQ(g_calls, QStringList{"settings:equalizer"});
    EXPECT_TRUE(player->equalizerSessionOpen());
    EXPECT_EQ(settings->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(player->equalizerBtn()->property("titleKey").toString(), QStringLiteral("COM_SID_EQUALIZER"));
    EXPECT_EQ(player->equalizerBtn()->text(), QStringLiteral("Equalizer"));

    // Pressed again while open: the same window, still one session.
    player->Equalizer();
    EXPECT_EQ(g_made, 1);
    EXPECT_EQ(player->settingsWindowDevice()->view(), settings);

    // Closing it ends the session and drops the window; the next press makes a fresh one.
    settings->close();
    // Checked before the queue is pumped: the session has to end within close() itself, not in
    // work queued by it.
    EXPECT_FALSE(player->equalizerSessionOpen());
    EXPECT_FALSE(player->settingsWindowDevice());
    qm::test::pumpMainQueue();
    player->Equalizer();
    // One window from the first press, none from the second and one from this.
    EXPECT_EQ(g_made, 2);
    EXPECT_TRUE(player->equalizerSessionOpen());
    player->settingsWindowDevice()->view()->close();
    EXPECT_FALSE(player->equalizerSessionOpen());
    qm::test::pumpMainQueue();

    // A modal run waiting on the window returns when it closes.
    player->Equalizer();
    QWidget *running = player->settingsWindowDevice()->view();
    // Queued beforehand because runModal does not return until the window closes; the run has to
    // serve the main queue for this to be reached.
    qm::mainQueue().async([running] { running->close(); });
    qm::ui::ModalRunner::instance().runModal(running);
    EXPECT_FALSE(player->equalizerSessionOpen());
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    qm::test::pumpMainQueue();
}

TEST_F(PlayerDialogsTest, UnregisteredDialogsOpenNothing)
{
    // Declared before the manager that is given its address, so that it outlives it.
    ZQShellClassRegistry bare;
    // The dialogs make nothing; the players are the application's.
    for (const char *name : {ZQShellClassNames::kCreateGroupController, ZQShellClassNames::kSurroundSetup,
                             ZQShellClassNames::kSettingsWindowDevice})
        bare.add(QString::fromLatin1(name), [] { return std::unique_ptr<ZQShellComponent>(); });
    // Comes after the null factories, which hold their names against the application's own
    // classes.
    registerShellClasses(bare);
    ZQPlayersManager manager(&bare);
    // The fixture's manager has to go, or it could answer the same notification with recording
    // dialogs from its own registry.
    players.reset();
    auto *player = show(manager);
    ASSERT_TRUE(player);
    g_calls.clear();
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), QStringLiteral("COM_SID_GROUP"));
    player->groupBtnAction();
    ZQDefaultPlayerViewController::setButtonTitle(player->surroundBtn(), QStringLiteral("HTS_OSD_SURROUND"));
    player->surroundBtnAction();
    player->Equalizer();
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate);
    qm::test::pumpMainQueue();
    EXPECT_TRUE(g_calls.isEmpty());
    EXPECT_FALSE(player->settingsWindowDevice());
    EXPECT_FALSE(player->equalizerSessionOpen());
}

} // namespace
