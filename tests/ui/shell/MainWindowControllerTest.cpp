// The main window controller over a registry of fake speakers, with recording panes and a
// recording players manager: its table of observers, how the panes follow the selected speaker or
// group, the player pane, the queue column, and the network and no-speaker screens.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "platform/WifiInterface.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQHardwareConnectionScreen.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QThread>

#include <thread>

using namespace std::chrono_literals;

namespace {

class MainWindowControllerTest : public qm::test::MainWindowTestBase
{
protected:
    // The view must be a direct child of the pane. isVisibleTo asks whether it would show if the
    // pane did, so a view placed in a hidden column still counts as shown. A null view gives
    // false.
    static bool shownIn(QWidget *view, QWidget *pane)
    {
        return view && view->parentWidget() == pane && view->isVisibleTo(pane);
    }
    QWidget *viewOf(ZQShellComponent *component) const { return component ? component->view() : nullptr; }
    // Gives the speaker an item of `service` and tells the window its item changed.
    void play(const std::shared_ptr<ZQSpeaker> &speaker, const QString &service)
    {
        // A fresh item each time, so a service name from an earlier call cannot carry over.
        auto item = std::make_shared<ZQMusicItem>();
        // Only a null string leaves the item without a service name; an empty but non-null string
        // would still be set.
        if (!service.isNull())
            item->setCpname(service);
        // The item goes in before the post, so that handlers find the new item on the speaker.
        speaker->mixedMusicItem()->setMusicItem(item);
        post(kMusicItemDidChangeNotification, speaker);
    }
    void setInput(const std::shared_ptr<ZQSpeaker> &speaker, const char *mode, int status = kZQSourceNotConnected)
    {
        // Read before the new source replaces it, since the notification has to carry the mode
        // that was left. A speaker without a source gives a null string.
        const QString previous = speaker->connectionSource() ? speaker->connectionSource()->functionMode() : QString();
        auto input = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode));
        input->setConnectionStatus(status);
        speaker->setConnectionSource(input);
        post(kUICCurrentFuncNotification, speaker, {{kZQResponsePreviousFuncFunctionKey, previous}});
    }
};

// Posts each distinct name once from a worker thread and compares the handler rows that ran with
// the rows the table lists for that name. Comparing whole vectors checks the set of handlers,
// their order and that none ran twice.
TEST_F(MainWindowControllerTest, EveryObservedNamePostedFromAWorkerReachesItsHandlersOnTheMainThread)
{
    build();
    const auto &table = ZQMainWindowController::observers();
    // Pins the size of the table: adding or removing an observer means changing this number, and
    // perhaps the row indices checked at the end.
    ASSERT_EQ(table.size(), 40u);
    struct Call
    {
        int row;
        QThread *thread;
    };
    std::vector<Call> calls;
    // The trace stores the row and the current thread; the checks come later, once the queue has
    // been pumped.
    controller->setHandlerTrace([&](int row, const char *) { calls.push_back({row, QThread::currentThread()}); });
    QStringList names;
    // Several rows may share a name. Posting such a name once per row would repeat its calls, so
    // duplicates are dropped here and the rows are collected again for each name below.
    for (const auto &observation : table)
        if (!names.contains(observation.name))
            names << observation.name;
    for (const QString &name : names) {
        calls.clear();
        std::thread worker([&] { qm::NotificationCenter::defaultCenter().post(name); });
        // Joined before pumping, so the post has certainly been made by the time the main queue
        // runs.
        worker.join();
        qm::test::pumpMainQueue();
        // Built in table order, which makes the comparison below demand that handlers sharing a
        // name run in that order too.
        std::vector<int> expected;
        for (int row = 0; row < int(table.size()); ++row)
            if (table[size_t(row)].name == name)
                expected.push_back(row);
        std::vector<int> rows;
        for (const Call &call : calls) {
            rows.push_back(call.row);
            EXPECT_EQ(call.thread, QThread::currentThread()) << name.toStdString();
        }
        EXPECT_EQ(rows, expected) << name.toStdString();
    }
    // Spot checks on the two ends and on rows 11 and 12, where willSelectSpeaker has to stand
    // directly before selectedSpeakerDidChange. A row inserted above them shifts both indices.
    EXPECT_STREQ(table.front().handler, "playerDidChange");
    EXPECT_STREQ(table[11].handler, "willSelectSpeaker");
    EXPECT_STREQ(table[12].handler, "selectedSpeakerDidChange");
    EXPECT_STREQ(table.back().handler, "hideAndShowSettingsOnGroupAndSurround");
}

TEST_F(MainWindowControllerTest, PanesTitleLabelAndMenus)
{
    build();
    EXPECT_TRUE(shownIn(viewOf(controller->speakerBarController()), controller->speakerBar()));
    EXPECT_TRUE(shownIn(viewOf(controller->sourceListViewController()), controller->sourceListView()));
    EXPECT_TRUE(shownIn(viewOf(controller->sourceViewController()), controller->browserView()));
    EXPECT_TRUE(shownIn(viewOf(players.player()), controller->playerView()));
    // Building the window asks for a player exactly once, and with a null source, as no speaker
    // has arrived in this test.
    ASSERT_EQ(players.asked.size(), 1u);
    EXPECT_EQ(players.asked.front(), nullptr);
    // With nothing selected, both the queue column and the group volume pane start closed.
    EXPECT_EQ(controller->queueWidthConstraint(), 0);
    EXPECT_EQ(controller->volumeheightConstraint(), 0);

    // The title label: 450 x 45 as made, pinned 130 from both sides and 5 from the top.
    QLabel *title = controller->textField();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->parentWidget(), window);
    EXPECT_EQ(title->geometry(), QRect(130, 5, 1200 - 260, 45));
    // Growing the window by 100 widens the label from 940 to 1040, while its left edge, top and
    // height stay put.
    window->resize(1300, 760);
    EXPECT_EQ(title->geometry(), QRect(130, 5, 1300 - 260, 45));
    EXPECT_EQ(title->text(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    EXPECT_EQ(title->font(), qm::ui::regularGuiFont(14));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(window->titleBar()->title().isEmpty());

    ASSERT_TRUE(controller->menuBar());
    EXPECT_EQ(controller->menuBar()->actions().size(), 3);
    qm::test::renderToPng(window, "main-window-panes");
}

// Walks one pair of speakers from no group through an active, an unfinished and a surround group,
// checking both button titles and the volume pane at each stage. The pane opens only for the
// completed group in mode 1.
TEST_F(MainWindowControllerTest, GroupAndSurroundButtonTitlesAndTheGroupVolumePane)
{
    const auto main = arrive(2);
    const auto sub = arrive(3);
    build();
    struct Case
    {
        const char *what;
        int groupMode; // of the main speaker; -1: no group
        uint32_t status;
        const char *groupTitle;
        const char *surroundTitle;
        int volumeHeight;
    };
    // The order matters: the group is made at the second case and kept from then on, so the case
    // without a group has to come first.
    const Case cases[] = {
        {"no group", -1, 0, "COM_SID_GROUP", "HTS_OSD_SURROUND", 0},
        {"active multi-room group", 1, ZQSpeakerGroup::Complete, "COM_SID_EDIT", "COM_POPUP_UNGROUP_KR_BALNK", 240},
        {"group being made", 1, ZQSpeakerGroup::BeingCreated, "COM_SID_GROUP", "HTS_OSD_SURROUND", 0},
        {"surround group", 2, ZQSpeakerGroup::Complete, "COM_STR_SETUP", "COM_POPUP_UNGROUP_KR_BALNK", 0},
    };
    std::shared_ptr<ZQSpeakerGroup> group;
    for (const Case &c : cases) {
        if (c.groupMode >= 0 && !group) {
            // The first call names no master address and returns the group that is kept; the
            // second adds the other speaker under the main speaker's addresses. The check on group
            // above keeps this from running again for later cases.
            group = groups.addSpeaker(main, QString(), main->realMacAddress(), 2);
            groups.addSpeaker(sub, main->ipAddress(), main->realMacAddress(), 2);
        }
        if (group) {
            // Mode and status are both set before the selection and the post, so the handlers see
            // the finished combination and not a mix of two cases.
            main->setGroupMode(c.groupMode);
            group->setStatus(c.status);
        }
        select(group ? ZQMixedSpeakerListItem::initWithGroup(group) : ZQMixedSpeakerListItem::initWithSpeaker(main));
        post(kZQSpeakerGroupStateDidChange);
        // Fetched anew for each case, because a selection may have put another player in place.
        auto *player = players.player();
        ASSERT_TRUE(player) << c.what;
        EXPECT_EQ(player->groupBtn()->text(), qm::localized(c.groupTitle)) << c.what;
        EXPECT_EQ(player->surroundBtn()->text(), qm::localized(c.surroundTitle)) << c.what;
        EXPECT_EQ(qm::ui::textColor(player->groupBtn()), QColor(Qt::white)) << c.what;
        EXPECT_EQ(player->groupBtn()->font(), qm::ui::regularGuiFont(12)) << c.what;
        EXPECT_EQ(controller->volumeheightConstraint(), c.volumeHeight) << c.what;
        // The gap between queue and volume pane exists only while the pane does: a height of 240
        // gives 10, a height of 0 gives 0.
        EXPECT_EQ(controller->queuevolumedivConstraint(), c.volumeHeight ? 10 : 0) << c.what;
        // Only the active multi-room case gets here. Its queue column stands open at 232 although
        // this test never gives the speaker an item.
        if (c.volumeHeight) {
            EXPECT_EQ(controller->queueWidthConstraint(), 232) << c.what;
            EXPECT_EQ(controller->browserQueueGap(), 10) << c.what;
            EXPECT_TRUE(shownIn(viewOf(controller->groupvolumelistController()), controller->groupvolumeView())) << c.what;
        }
    }
}

// Follows the browser area as the input goes from Wi-Fi to Bluetooth, back to Wi-Fi, then to aux
// and on to the inputs grid. Each view that gives way must be detached from its parent, not just
// hidden.
TEST_F(MainWindowControllerTest, AnExternalInputGetsTheHardwareScreenAndWifiTheSourceMenu)
{
    const auto speaker = arrive(2);
    build();
    select(speaker);
    setInput(speaker, "wifi");
    play(speaker, QStringLiteral("Deezer")); // the column open, to see it close
    ASSERT_EQ(controller->queueWidthConstraint(), 232);

    setInput(speaker, "bt", kZQSourceConnected);
    // This pointer is used again after the screen has left the window, so the controller has to
    // keep the screen alive while it is detached.
    ZQHardwareConnectionScreen *screen = controller->hardwareConnectionScreen();
    EXPECT_TRUE(shownIn(screen, controller->browserView()));
    EXPECT_EQ(screen->speaker(), speaker);
    EXPECT_FALSE(viewOf(controller->sourceViewController())->parentWidget());
    // The column was open at 232 just before, so a zero here shows that the external input closed
    // it.
    EXPECT_EQ(controller->queueWidthConstraint(), 0);
    EXPECT_EQ(controller->browserQueueGap(), 0);
    qm::test::renderToPng(window, "main-window-hardware-screen");

    setInput(speaker, "wifi");
    EXPECT_TRUE(shownIn(viewOf(controller->sourceViewController()), controller->browserView()));
    EXPECT_FALSE(screen->parentWidget());
    EXPECT_FALSE(speaker->isOtherSourceScreenDisplayed());

    // Back on the hardware screen shows the inputs grid and loads it.
    setInput(speaker, "aux");
    post(kDisplayOtherMusicSources);
    // The cast succeeds only if the controller holds the recording grid, which is what counts the
    // loads.
    auto *grid = dynamic_cast<qm::test::RecordingOtherSources *>(controller->otherMusicSourcesViewController());
    ASSERT_TRUE(grid);
    EXPECT_TRUE(shownIn(grid->view(), controller->browserView()));
    EXPECT_EQ(grid->loads, 1);
    EXPECT_FALSE(screen->parentWidget());
}

// For each input and service, checks which source the players manager is asked for, whether the
// item survives, whether the player's info is refreshed, and that one replacement notification
// names the speaker.
TEST_F(MainWindowControllerTest, ThePlayerFollowsTheInputAndTheService)
{
    const auto speaker = arrive(2);
    build();
    select(speaker);
    qm::test::NotificationRecorder replaced({kZQNowPlayingPlayerDidChange});
    // Looked up on the speaker itself, because the check below compares pointers: the manager must
    // be asked with this very object.
    const auto tuneIn = speaker->cpmSources()->sourceWithName(QStringLiteral("TuneIn"));
    ASSERT_TRUE(tuneIn);
    struct Case
    {
        const char *what;
        const char *input;
        QString service; // null: an item without a service name
        std::shared_ptr<ZQSource> source;
        bool itemKept;
        bool infoUpdated;
    };
    // Two rows stand out. USB ignores the item's service name and is the only one without an info
    // update. HDMI with a leftover Deezer item is the only one that loses its item, and it asks
    // for a player with a null source.
    const Case cases[] = {
        {"USB, whatever the item names", "usb", QStringLiteral("TuneIn"), ZQUSBSource::sharedUSBSource(), true, false},
        {"Wi-Fi with a service of the speaker", "wifi", QStringLiteral("TuneIn"), tuneIn, true, true},
        {"Wi-Fi with an unknown service", "wifi", QStringLiteral("Unheard Of"), local.source, true, true},
        {"Wi-Fi, no service", "wifi", QString(), nullptr, true, true},
        {"external input still naming a service", "hdmi", QStringLiteral("Deezer"), nullptr, false, true},
    };
    for (const Case &c : cases) {
        // Set directly and not through setInput, so no input notification goes out and the results
        // come from the player change posted below.
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(c.input)));
        auto item = std::make_shared<ZQMusicItem>();
        if (!c.service.isNull())
            item->setCpname(c.service);
        speaker->mixedMusicItem()->setMusicItem(item);
        // Cleared after the setup and right before the post, so that the counts below belong to
        // this case alone.
        players.asked.clear();
        replaced.clear();
        const int updates = players.infoUpdates;
        post(kZQPlayerDidChange, speaker);
        // Has to be an ASSERT, as front() on an empty vector is undefined.
        ASSERT_EQ(players.asked.size(), 1u) << c.what;
        EXPECT_EQ(players.asked.front(), c.source) << c.what;
        EXPECT_EQ(speaker->mixedMusicItem()->musicItem() != nullptr, c.itemKept) << c.what;
        EXPECT_EQ(players.infoUpdates > updates, c.infoUpdated) << c.what;
        EXPECT_TRUE(shownIn(viewOf(players.player()), controller->playerView())) << c.what;
        ASSERT_EQ(replaced.count(), 1) << c.what;
        EXPECT_EQ(replaced.records().front().object, speaker.get()) << c.what;
    }

    // Without a network the player stays as it is.
    reachable = false;
    players.asked.clear();
    replaced.clear();
    ZQShellComponent *before = players.player();
    post(kZQPlayerDidChange, speaker);
    EXPECT_TRUE(players.asked.empty());
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(players.player(), before);
}

TEST_F(MainWindowControllerTest, AnInputChangeRefreshesAUsbOrMediaServerPlayState)
{
    const auto speaker = arrive(2);
    build();
    select(speaker);
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    struct Case
    {
        const char *what;
        const char *input;
        int status;
        const char *subMode;
        int playStatus;
        int repeatMode;
    };
    // USB is asked for play status and repeat mode, but only once connected. Wi-Fi is asked for
    // play status only when its sub mode is dlna, even though its status here is not connected.
    const Case cases[] = {
        {"USB connected", "usb", kZQSourceConnected, "cp", 1, 1},
        {"USB not connected", "usb", kZQSourceNotConnected, "cp", 0, 0},
        {"Wi-Fi from a media server", "wifi", kZQSourceNotConnected, "dlna", 1, 0},
        {"Wi-Fi from a service", "wifi", kZQSourceNotConnected, "cp", 0, 0},
    };
    for (const Case &c : cases) {
        // The fake keeps its commands across cases, so each case is measured as the difference
        // from these counts.
        const int markers = commandsNamed(fake, "GetVolume");
        const int play = commandsNamed(fake, "GetPlayStatus");
        const int repeat = commandsNamed(fake, "GetUsbRepeatMode");
        auto input = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(c.input));
        input->setConnectionStatus(c.status);
        // The source is complete, with status and sub mode, before the speaker gets it and the
        // notification is posted.
        input->setSubMode(QString::fromLatin1(c.subMode));
        speaker->setConnectionSource(input);
        post(kUICConnectionStatusNotification, speaker);
        // A marker command sent after the case shows that everything before it has arrived.
        speaker->performActionWithTemplateAndParams(kUICGetVolume);
        ASSERT_TRUE(qm::test::pumpUntil([&] { return commandsNamed(fake, "GetVolume") > markers; })) << c.what;
        EXPECT_EQ(commandsNamed(fake, "GetPlayStatus") - play, c.playStatus) << c.what;
        EXPECT_EQ(commandsNamed(fake, "GetUsbRepeatMode") - repeat, c.repeatMode) << c.what;
    }
}

// Checks the column's width and contents for different services and inputs, then that the global
// search page holds the column against item changes until it is removed.
TEST_F(MainWindowControllerTest, TheQueueColumnFollowsWhatPlays)
{
    const auto speaker = arrive(2);
    build();
    select(speaker);
    setInput(speaker, "wifi");
    // Both queue views are fetched once up front, so the cases also rely on the controller keeping
    // the same views throughout.
    QWidget *serviceQueue = viewOf(controller->cpQueuelistViewController());
    QWidget *thisMac = viewOf(controller->macQueuelistViewController());
    struct Case
    {
        const char *what;
        const char *input;
        QString service;
        int width;
        QWidget *queue; // the queue in the column (shown or not); null: none looked at
    };
    const Case cases[] = {
        {"TuneIn: the service queue placed, the column hidden", "wifi", QStringLiteral("TuneIn"), 0, serviceQueue},
        {"Deezer: the service queue at 232", "wifi", QStringLiteral("Deezer"), 232, serviceQueue},
        {"a song of this computer: its queue", "wifi", QStringLiteral("ZQSourceIDMyMac"), 232, thisMac},
        {"Bluetooth: hidden", "bt", QStringLiteral("Deezer"), 0, nullptr},
    };
    for (const Case &c : cases) {
        // The input is switched only when it differs. The first three cases therefore stay on
        // Wi-Fi, and the change of item alone moves the column.
        if (speaker->connectionSource()->functionMode() != QLatin1String(c.input))
            setInput(speaker, c.input);
        play(speaker, c.service);
        EXPECT_EQ(controller->queueWidthConstraint(), c.width) << c.what;
        EXPECT_EQ(controller->browserQueueGap(), c.width ? 10 : 0) << c.what;
        if (c.queue) {
            // For TuneIn this holds at a width of 0, because shownIn looks at visibility relative
            // to the pane.
            EXPECT_TRUE(shownIn(c.queue, controller->queueListView())) << c.what;
        }
    }

    // The global search page keeps the column until it is taken away.
    setInput(speaker, "wifi");
    post(QStringLiteral("GlobalSearchShowLoader"));
    auto *page = dynamic_cast<qm::test::RecordingGlobalSearch *>(controller->globallistViewController());
    ASSERT_TRUE(page);
    EXPECT_TRUE(controller->globalSearchDisplaying());
    EXPECT_TRUE(shownIn(page->view(), controller->queueListView()));
    EXPECT_EQ(page->loaders, 1);
    EXPECT_EQ(controller->queueWidthConstraint(), ZQMainWindowController::kSearchColumnWidth);
    // Without the search page these two items would set the width to 232 and then to 0; with it,
    // neither the page nor the width may change.
    play(speaker, QStringLiteral("Deezer"));
    play(speaker, QStringLiteral("TuneIn"));
    EXPECT_TRUE(shownIn(page->view(), controller->queueListView()));
    EXPECT_EQ(controller->queueWidthConstraint(), ZQMainWindowController::kSearchColumnWidth);
    auto *bar = dynamic_cast<qm::test::RecordingSpeakerBar *>(controller->speakerBarController());
    ASSERT_TRUE(bar);
    // Taken before the removal, so the check below counts only the clearing that the removal
    // causes.
    const int cleared = bar->cleared;
    post(QStringLiteral("RemoveGlobalSearch"));
    EXPECT_FALSE(controller->globalSearchDisplaying());
    // The width goes back to what the latest item calls for. Had Deezer been played last, it would
    // be 232.
    EXPECT_EQ(controller->queueWidthConstraint(), 0); // TuneIn plays
    EXPECT_EQ(bar->cleared, cleared + 1); // the search field emptied
}

// Goes from no network to a network, then to no speakers found, and ends with a speaker arriving.
// At each step it checks which face fills the main view and whether the ordinary panes are
// attached.
TEST_F(MainWindowControllerTest, NoNetworkAndNoSpeakersScreens)
{
    classes.addWizard();
    build();
    ZQNoSpeakerViewController *faces = controller->noSpeakersController();
    qm::test::NotificationRecorder reachability({QString::fromLatin1(qm::kNetworkReachabilityChangedNotification)});

    // The flag is changed before the post, since the notification itself carries no state in this
    // test.
    reachable = false;
    post(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification));
    EXPECT_TRUE(shownIn(faces->view(), controller->mainView()));
    EXPECT_FALSE(viewOf(controller->speakerBarController())->parentWidget());
    EXPECT_FALSE(viewOf(players.player())->parentWidget());
    EXPECT_FALSE(faces->nextButton()->isEnabled());
    // While the network is away, a report of no speakers must not replace the no-network face.
    post(kZQNoSpeakersFound);
    EXPECT_TRUE(shownIn(faces->view(), controller->mainView()));
    EXPECT_FALSE(faces->noSpeaker()->parentWidget());
    qm::test::renderToPng(window, "no-network");

    // A network appears: Next comes alive without a click, the panes come back behind the busy
    // overlay.
    reachable = true;
    post(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification));
    EXPECT_TRUE(faces->nextButton()->isEnabled());
    EXPECT_FALSE(faces->view()->parentWidget());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(controller->mainView()));
    // Next with a network posts the change once, as a real one, under the busy overlay; with the
    // network gone again it posts nothing (the overlay's watchdog takes itself away at once
    // without a network) and stays enabled.
    for (const bool network : {true, false}) {
        reachable = network;
        // Drops what the posts above and the previous pass have recorded, so the count is that of
        // this one refresh.
        reachability.clear();
        faces->refreshAction();
        qm::test::pumpMainQueue();
        EXPECT_EQ(reachability.count(), network ? 1 : 0);
        EXPECT_EQ(ZQLoaderView::isLoaderViewPresentedOnView(faces->view()), network);
        EXPECT_TRUE(faces->nextButton()->isEnabled());
    }
    // The loop ends with the network gone. Left that way, the report of no speakers below would
    // meet the no-network state again, as it did earlier in this test.
    reachable = true;

    // No speaker found while the network is there: the no-speakers face.
    post(kZQNoSpeakersFound);
    EXPECT_TRUE(shownIn(faces->noSpeaker(), controller->mainView()));
    // The busy overlay put up when the network came back has to go once the search has ended
    // without a speaker.
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(controller->mainView()));
    qm::test::renderToPng(window, "no-speakers");
    QTest::mouseClick(faces->addSpeakerButton(), Qt::LeftButton);
    qm::test::pumpMainQueue();
    EXPECT_EQ(classes.wizardsMade, 1);

    // A speaker that answers brings the panes back.
    arrive(2);
    qm::test::pumpMainQueue();
    EXPECT_FALSE(faces->noSpeaker()->parentWidget());
    EXPECT_TRUE(shownIn(viewOf(controller->speakerBarController()), controller->speakerBar()));
    EXPECT_TRUE(shownIn(viewOf(players.player()), controller->playerView()));
}

// A change of Wi-Fi network must empty both lists of the manager and refresh discovery exactly
// once.
TEST_F(MainWindowControllerTest, AnotherWifiNetworkClearsTheRegistryAndRefreshesDiscovery)
{
    arrive(2);
    // Added so that the check for an empty vantors list at the end has an entry to lose.
    manager.addVantor(QStringLiteral("127.0.0.9"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    build();
    // Without this, the test could pass on a registry that was empty from the start.
    ASSERT_FALSE(manager.speakersList().isEmpty());
    post(QString::fromLatin1(qm::kWifiSSIDDidChangeNotification));
    ASSERT_TRUE(qm::test::pumpUntil([&] { return discovery.refreshes.load() == 1; }));
    // The refresh alone does not show that the clearing is done, so the queues are drained and the
    // manager's jobs awaited before the lists are read.
    qm::test::drainQueues();
    manager.waitForJobs();
    EXPECT_TRUE(manager.speakersList().isEmpty());
    EXPECT_TRUE(manager.vantors().isEmpty());
    // Checked again after draining, to catch a second refresh that came after the first one was
    // seen.
    EXPECT_EQ(discovery.refreshes.load(), 1);
}

} // namespace
