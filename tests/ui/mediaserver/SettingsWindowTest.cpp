/*
 * Drives the settings window and the device manager together, with a fake facade in place of the
 * media server, so that starts, refreshes and alives can be counted and start results scripted. A
 * test usually sets the store, the facade or the network flag first, then calls makeWindow, acts
 * through the window's own buttons and switch, and lets queued work finish with settle before it
 * checks. What is checked is the manager's state, the facade's recorded calls, the stored
 * settings, posted notifications and, for the drawing, rendered pixels. Alerts, the folder panel
 * and opened pages are answered by the fixture, so nothing waits for a user.
 */
#include "MediaServerSettingsFixture.h"

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/mediaserver/QJDMSMainContentViewController.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/mediaserver/QJDMSSharedFolderContentViewController.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/platform/WindowPlacement.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace qm::test {
namespace {

class SettingsWindowTest : public MediaServerSettingsTest
{
protected:
    // A new user's first launch without an iTunes library: the server finds nothing to share.
    void makeFirstLaunchWithoutITunes()
    {
        // Both keys are removed rather than set, so the manager meets a store without these
        // choices, as on a new computer.
        store->remove(kDMSDIsFirstAppLaunch);
        store->remove(kSourceMediaType);
        iTunesLibraryPresent = false;
        // Start attempts take their results from this list. It has to be filled before makeWindow,
        // because the first attempt may come while the window is being made.
        facade->startResults = {-1001, -1001};
        makeWindow();
        settle();
    }
};

// Done, the window's close and Skip each end the first launch's step the same way.
TEST_F(SettingsWindowTest, FirstLaunchOffersSkipAndEveryWayOutLeadsToTheMainWindow)
{
    // Each entry pairs a name for the trace with one way to leave. They all run on the same
    // window, so every pass after the first also proves that a closed window can be opened again
    // as a first launch.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"done", [this] { window->completeClick(); }},
        {"close", [this] { window->closeWindow(); }},
        {"skip", [this] { window->skipClick(); }},
        // Escape leaves as the close button does.
        {"escape", [this] { QTest::keyClick(window->window(), Qt::Key_Escape); }},
    };
    makeWindow();
    for (const auto &[name, end] : ways) {
        SCOPED_TRACE(name);
        // The way out taken in the previous pass has set this key, so it is cleared to make the
        // next opening a first launch again.
        store->setBool(kQJDMSFirstLaunchKey, false);
        window->displayMainWindow();
        processEvents();
        EXPECT_TRUE(window->window()->isVisible());
        EXPECT_TRUE(window->isModal());
        EXPECT_FALSE(window->skipButton()->isHidden());
        EXPECT_EQ(window->refreshButtonXPos(), QJDMSSettingsWindowController::kRefreshXPosFirstLaunch);
        if (std::string(name) == "done")
            renderToPng(window->window(), "dms_settings_main_first_launch");

        // Created once the window is open, so it counts only what leaving posts. The terms
        // notification is recorded as well, to prove that it stays away when no new speaker was
        // found.
        NotificationRecorder recorder({kQJDMSInitBrowserWindow, QString(kDMSShowTerNCondition)});
        end();
        settle();
        EXPECT_FALSE(window->window()->isVisible());
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->state(), 0);
        EXPECT_EQ(recorder.count(kQJDMSInitBrowserWindow), 1);
        EXPECT_EQ(recorder.count(kDMSShowTerNCondition), 0);
        EXPECT_TRUE(store->boolValue(kQJDMSFirstLaunchKey));

        // The next opening is not a first launch any more.
        window->displayMainWindow();
        processEvents();
        EXPECT_TRUE(window->skipButton()->isHidden());
        EXPECT_EQ(window->refreshButtonXPos(), 232);
        EXPECT_EQ(window->nextButtonEndFromBottomHolder(), 242);
        // QRect::right() is the last pixel inside, one less than the edge, hence the + 1. In a
        // window 720 wide the button would have to end at 478.
        EXPECT_EQ(window->nextButton()->geometry().right() + 1, window->window()->width() - 242);
        if (std::string(name) == "done") {
            renderToPng(window->window(), "dms_settings_main");
            // The bottom buttons' titles are as large as the rows' texts and fit their buttons.
            QJDMSMainContentViewController *page = window->centerViewController();
            for (QPushButton *button : {page->blockAllButton(), page->deleteAllButton()}) {
                SCOPED_TRACE(button->text().toStdString());
                EXPECT_GE(button->font().pointSizeF(), 10);
                EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8);
            }
        }
        window->closeWindow();
        settle();
        // The recorder is still the one from the first opening: the count stays at 1 because
        // closing an ordinary opening does not ask for the browser window again.
        EXPECT_EQ(recorder.count(kQJDMSInitBrowserWindow), 1);
    }
}

// Rows of `area` in which some pixel stands out from the area's left edge (the drawn text's
// height), from the first such row to the last.
int settingsWindowTextHeight(const QImage &image, const QRect &area)
{
    // The background colour is taken three pixels in from the left edge at half height, where the
    // caller's area must be free of text.
    const QColor ground = image.pixelColor(area.left() + 3, area.center().y());
    int first = -1, last = -1;
    // Only the middle three fifths of the width are searched, which keeps borders and rounded
    // corners out. A lightness difference above 80 on the scale of 255 skips faint smoothing at
    // the edges of letters.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left() + area.width() / 5; x < area.right() - area.width() / 5; ++x)
            if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 80) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    // Both ends count: text from row 12 to row 20 gives 9. Empty rows between the two are
    // included, and an area without text gives 0.
    return first < 0 ? 0 : last - first + 1;
}

// The window is one of the application's own (no window manager's frame, as every other window)
// and says its title once, as its heading; the switch's label says what it switches.
TEST_F(SettingsWindowTest, TheWindowIsOneOfOursAndShowsItsTitleOnce)
{
    makeWindow();
    window->displayMainWindow();
    processEvents();
    QWidget *shown = window->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    EXPECT_NE(qobject_cast<ZQWindow *>(shown), nullptr);
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the window manager draws a frame";
    EXPECT_EQ(shown->windowTitle(), qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS")) << "named for the window manager";
    // The first pass looks at the main page, the second at the page that nextClick leads to.
    // Labels and the title bar's own drawing are added up, so a title shown in both places would
    // give 2 and a missing one 0.
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        int titles = 0;
        for (const QLabel *label : shown->findChildren<QLabel *>())
            if (label->isVisibleTo(shown) && label->text().startsWith(qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS")))
                ++titles;
        // The cast is tested again because the expectation above records a wrong window type
        // without ending the test.
        auto *own = qobject_cast<ZQWindow *>(shown);
        if (own && own->titleBar()->drawsTitle())
            ++titles;
        EXPECT_EQ(titles, 1);
        window->nextClick();
        processEvents();
    }
    EXPECT_EQ(window->centerViewController()->titleLabel()->text(), qm::localized("PC_APP_DMS_SHARE_THIS_COMPUTERS_MUSIC"));
    renderToPng(shown, "dms_settings_window_frame");
    window->closeWindow();
    settle();
}

TEST_F(SettingsWindowTest, BlockAllAndDeleteAllAreLegible)
{
    makeWindow();
    window->displayMainWindow();
    processEvents();
    // One picture serves both buttons, which is why each button's area is translated into window
    // coordinates below.
    const QImage shot = renderImage(window->window());
    for (QPushButton *button : {window->centerViewController()->blockAllButton(), window->centerViewController()->deleteAllButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->font().pointSizeF(), 6.0) << "at least the design's size";
        // Capitals of about nine pixels or more: the six-point text drew five or six.
        const QRect area(button->mapTo(window->window(), QPoint(0, 0)), button->size());
        // The area is drawn in by four pixels at the sides and three above and below, so that the
        // button's own frame is not measured as text.
        EXPECT_GE(settingsWindowTextHeight(shot, area.adjusted(4, 3, -4, -3)), 8);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8) << "the whole label fits";
    }
    window->closeWindow();
    settle();
}

TEST_F(SettingsWindowTest, OpensCentredOverTheMainWindow)
{
    auto *main = make<QWidget>();
    main->setGeometry(60, 30, 720, 560);
    // Makes this widget the window that later ones are placed over. It is shown before the
    // settings window opens, so that its geometry is settled by then.
    qm::ui::WindowPlacement::install(main);
    ASSERT_TRUE(showAndWait(main));
    makeWindow();
    window->displayMainWindow();
    processEvents();
    const QRect frame = window->window()->geometry();
    EXPECT_TRUE(main->geometry().contains(frame)) << "inside the main window";
    // The sum of both offsets may be 2, because QRect::center() rounds. The main window here spans
    // 60 to 779 and 30 to 589, so its centre comes out as 419, 309 instead of the exact halves.
    EXPECT_LE((frame.center() - main->geometry().center()).manhattanLength(), 2);
    window->closeWindow();
    settle();
}

// A new user without an iTunes library: the folders are chosen, Select folder can be pressed,
// and the server that waits for a folder raises no error alert.
TEST_F(SettingsWindowTest, AFirstLaunchWithoutAnITunesLibraryOffersTheFolders)
{
    makeFirstLaunchWithoutITunes();
    EXPECT_TRUE(alerts.empty()) << "no alert while no folder is chosen yet";
    window->displayMainWindow();
    processEvents();
    // Nothing failed: sharing is on and waits for a folder.
    EXPECT_TRUE(manager->isWaitingForSharedContent());
    EXPECT_TRUE(manager->isAllowAccess());
    QJDMSMainContentViewController *main = window->centerViewController();
    EXPECT_EQ(main->slider()->doubleValue(), main->slider()->maxValue()) << "the switch shows sharing on";
    window->nextClick();
    processEvents();
    QJDMSSharedFolderContentViewController *page = window->sharedFolderViewController();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mediaSelection()->checkedId(), 1);
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());
    // The launch has already tried to start, so the calls so far are counted and compared after
    // closing instead of expecting none.
    const qsizetype starts = facade->callsNamed(QStringLiteral("Start")).size();
    window->closeWindow();
    settle();
    EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")).size(), starts) << "closing with no folder starts nothing";
}

// The folder chosen on the first launch is shared at once, by each way out of the window, and
// the library hears that the songs are there.
TEST_F(SettingsWindowTest, AFolderChosenWhileNothingIsSharedStartsTheServerWithIt)
{
    // Both ways out run against a separate store, facade and manager, because a folder left from
    // the first pass would make the second one no first launch.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"done", [this] { window->completeClick(); }},
        {"close", [this] { window->closeWindow(); }},
    };
    for (const auto &[name, end] : ways) {
        SCOPED_TRACE(name);
        // The window and the manager go first, since the store and the facade they work with are
        // replaced next.
        dropWindowAndManager();
        // A fresh home: a first launch without an iTunes library.
        store = std::make_unique<Defaults>(scratch.path() + QStringLiteral("/settings-%1.ini").arg(QLatin1String(name)));
        iTunesLibraryPresent = false;
        facade = std::make_shared<FakeFacade>();
        // Only one refusal is scripted, for the attempt at launch. The start that follows the
        // choice of a folder is then free to succeed.
        facade->startResults = {-1001};
        makeWindow();
        settle();
        window->displayMainWindow();
        window->nextClick();
        processEvents();
        // Forgets the refused start, so that the list checked below holds just the start that the
        // folder brings.
        facade->clearCalls();
        const QString music = QFileInfo(scratch.file(QStringLiteral("%1/Music/a.mp3").arg(QLatin1String(name)))).absolutePath();
        // The answer the folder panel will give. It must be set before the button is clicked; the
        // path is the directory that holds the file, not the file.
        panelAnswer = music;
        window->sharedFolderViewController()->addSharedFolderButton()->click();
        settle();
        ASSERT_EQ(manager->musicLibraryPathList(), QStringList{music});

        NotificationRecorder recorder({QStringLiteral("kDMSRefreshContentsDone")});
        end();
        settle();
        EXPECT_TRUE(pumpUntil([&] { return manager->currentStatus() == 3; })) << "the server runs";
        // Exactly one start is expected for adding the folder and leaving the window together.
        EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")), QStringList{QStringLiteral("Start 1")});
        EXPECT_EQ(facade->lastPathList().size(), 1);
        EXPECT_EQ(facade->refreshCount(), 0) << "the start reads the folder; no refresh besides";
        EXPECT_FALSE(manager->isWaitingForSharedContent());
        EXPECT_TRUE(manager->isAllowAccess());
        EXPECT_EQ(recorder.count(QStringLiteral("kDMSRefreshContentsDone")), 1) << "the library reads the songs";
        EXPECT_TRUE(alerts.empty());
    }
}

// Off and at once On again, before the stop went through: the server ends up running.
TEST_F(SettingsWindowTest, TheSwitchTurnedOffAndOnAgainQuicklyEndsWithTheServerRunning)
{
    makeWindow();
    settle();
    ASSERT_EQ(manager->currentStatus(), 3);
    window->displayMainWindow();
    QJDMSMainContentViewController *main = window->centerViewController();
    QJBlockAllowSlider *slider = main->slider();
    // Moving the slider and calling allowAccess are two steps here. Nothing is pumped between off
    // and on, so the second call finds the stop still unfinished.
    slider->setDoubleValue(slider->minValue());
    main->allowAccess();
    slider->setDoubleValue(slider->maxValue());
    main->allowAccess();
    settle();
    EXPECT_TRUE(pumpUntil([&] { return manager->currentStatus() == 3; })) << "the server is left stopped";
    // Settles once more after the server was seen running, so that a late stop would still be
    // noticed by the checks below.
    settle();
    EXPECT_TRUE(facade->running());
    EXPECT_TRUE(manager->isAllowAccess());
    EXPECT_EQ(slider->doubleValue(), slider->maxValue());
    EXPECT_EQ(slider->accessibleName(), qm::localized("OSD_ON"));
    window->closeWindow();
    settle();
}

// A user who switched sharing off keeps it off when a folder comes.
TEST_F(SettingsWindowTest, AFolderChosenWithSharingSwitchedOffStartsNothing)
{
    makeFirstLaunchWithoutITunes();
    window->displayMainWindow();
    QJDMSMainContentViewController *main = window->centerViewController();
    // The user's own choice is what differs from the test before: the server waits for a folder in
    // both, but here access is switched off before the folder comes.
    main->slider()->setDoubleValue(main->slider()->minValue());
    main->allowAccess();
    settle();
    EXPECT_FALSE(manager->isAllowAccess());
    window->nextClick();
    const QString music = QFileInfo(scratch.file(QStringLiteral("Music/a.mp3"))).absolutePath();
    panelAnswer = music;
    window->sharedFolderViewController()->addSharedFolderButton()->click();
    // The launch and the switch may have left calls behind; from here on only what Done causes is
    // counted.
    facade->clearCalls();
    window->completeClick();
    settle();
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("Start")).isEmpty());
    EXPECT_FALSE(manager->isAllowAccess());
}

// Both reasons for a follow-up hold at once, a first launch and a new speaker. The speaker wins:
// the terms are asked for, the browser window is not, and just the speaker's key is cleared, so
// the first launch is still to come.
TEST_F(SettingsWindowTest, AfterANewSpeakerClosingAsksForItsTermsAndLeavesTheFirstLaunchKey)
{
    makeWindow();
    store->setBool(kQJDMSFirstLaunchKey, false);
    store->setBool(kQJDMSNewSpeakerFound, true);
    NotificationRecorder recorder({kQJDMSInitBrowserWindow, QString(kDMSShowTerNCondition)});
    window->displayMainWindow();
    // The window's own close button runs the same flow.
    window->window()->close();
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(recorder.count(kDMSShowTerNCondition), 1);
    EXPECT_EQ(recorder.count(kQJDMSInitBrowserWindow), 0);
    EXPECT_FALSE(store->boolValue(kQJDMSNewSpeakerFound));
    EXPECT_FALSE(store->boolValue(kQJDMSFirstLaunchKey));
}

TEST_F(SettingsWindowTest, DoneRefreshesOnlyForAnotherTypeOrChangedFoldersAndAlwaysRestartsTheWatch)
{
    const QString music = scratch.file(QStringLiteral("music/a.mp3"));
    Q_UNUSED(music);
    // Made here and not by makeWindow, because the folder and the content types have to be in
    // place before the window exists. Registered and selected type are both 1, so nothing differs
    // at the start.
    manager = QJDMSManager::create(environment());
    ASSERT_TRUE(manager->addMusicLibraryPath(scratch.path() + QStringLiteral("/music")));
    manager->setRegisteredContentType(1);
    manager->setSelectedMediaType(1);
    makeWindow();
    store->setBool(kQJDMSFirstLaunchKey, true);
    ASSERT_EQ(manager->sourceContentType(), 1);

    // Same type, folders unchanged: no refresh, the watch is made anew.
    manager->setContentIsChanged(false);
    // The watch is ended on purpose: that it runs after Done then proves that Done made it again.
    manager->invalidateFSEventStream();
    window->displayMainWindow();
    window->nextClick();
    EXPECT_EQ(window->state(), 1);
    EXPECT_TRUE(window->skipButton()->isHidden());
    EXPECT_FALSE(window->completeButton()->isHidden());
    window->completeClick();
    settle();
    EXPECT_EQ(facade->callsNamed(QStringLiteral("RefreshContents")).size(), 0);
    EXPECT_TRUE(manager->isWatching());
    EXPECT_EQ(window->state(), 0);

    // Another type: a refresh although no folder changed.
    window->displayMainWindow();
    window->nextClick();
    // Type 3 differs from the registered 1, which alone must cause the refresh, since no folder
    // was touched.
    window->sharedFolderViewController()->contentTypeChanged(3);
    window->completeClick();
    settle();
    // The refresh may come some time after Done, so the test waits for it. Reaching exactly 1 also
    // shows that the first Done added none.
    EXPECT_TRUE(pumpUntil([&] { return facade->refreshCount() == 1; }));
    EXPECT_EQ(manager->sourceContentType(), 3);
}

TEST_F(SettingsWindowTest, DevicesReachTheTableAndBlockingNamesTheHardwareAddress)
{
    makeWindow();
    // Just the first of the two devices has an entry, and that is the one blocked below, so its
    // hardware address can be found.
    scratch.write(QStringLiteral("arp"),
                  "IP address       HW type     Flags       HW address            Mask     Device\n"
                  "10.0.0.20        0x1         0x2         aa:bb:cc:dd:ee:ff     *        eth0\n");
    QJDMSMainContentViewController *page = window->centerViewController();
    // A request from an unknown device adds a row, named after the middle part of its agent:
    // "VLM_HHP_Kitchen/2.1" becomes "Kitchen".
    deviceAsks(QStringLiteral("10.0.0.20"), QStringLiteral("VLM_HHP_Kitchen/2.1"));
    deviceAsks(QStringLiteral("10.0.0.21"), QStringLiteral("VLM_HHP_Bedroom/2.1"));
    QAbstractItemModel *model = page->tableView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Kitchen"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("10.0.0.21"));
    EXPECT_EQ(page->tableView()->rowHeight(0), 40);
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 2, allowed: 2"));
    EXPECT_TRUE(page->rowSwitchShowsOn(0));

    // Requests and the start are forgotten, so the single alive expected below is the one caused
    // by blocking.
    facade->clearCalls();
    page->rowSwitch(0)->click();
    settle();
    EXPECT_FALSE(manager->deviceList()[0].value(kQJDMSManagerAllowFlagKey).toBool());
    EXPECT_FALSE(page->rowSwitchShowsOn(0));
    // The alive names the device by hardware address, with the table's small letters and colons
    // turned into capitals and dashes.
    EXPECT_EQ(facade->callsNamed(QStringLiteral("SendAliveMac")), QStringList{QStringLiteral("SendAliveMac AA-BB-CC-DD-EE-FF")});
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 2, allowed: 1"));
    // Rows stay in the manager's order.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Kitchen"));

    // Allowing it again schedules the alive.
    page->rowSwitch(0)->click();
    settle();
    EXPECT_TRUE(page->rowSwitchShowsOn(0));
    EXPECT_TRUE(alerts.empty());

    // Row 0 was allowed again above, so this has two allowed devices to block and must bring the
    // count from 2 to 0.
    page->aBlockAll();
    settle();
    EXPECT_EQ(manager->deviceAllowedCount(), 0);
    EXPECT_FALSE(page->rowSwitchShowsOn(1));
}

TEST_F(SettingsWindowTest, WithTenAllowedAllowingABlockedDeviceShowsTheLimitAndKeepsItBlocked)
{
    makeWindow();
    for (int i = 0; i < 10; ++i)
        deviceAsks(QStringLiteral("10.0.1.%1").arg(i + 1), QStringLiteral("VLM_HHP_Room%1/2.1").arg(i));
    // The eleventh device arrives when all ten places are taken. It is listed all the same, as row
    // 10, but starts out blocked.
    deviceAsks(QStringLiteral("10.0.1.50"), QStringLiteral("VLM_HHP_Late/2.1"));
    QJDMSMainContentViewController *page = window->centerViewController();
    ASSERT_EQ(page->tableView()->model()->rowCount(), 11);
    ASSERT_EQ(manager->deviceAllowedCount(), 10);
    EXPECT_FALSE(page->rowSwitchShowsOn(10));
    page->rowSwitch(10)->click();
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, QStringLiteral("10 devices are allowed already. Block another device first."));
    // Checked in the manager and in the row, because the click might have moved the switch even
    // though the manager refused.
    EXPECT_FALSE(manager->deviceList()[10].value(kQJDMSManagerAllowFlagKey).toBool());
    EXPECT_FALSE(page->rowSwitchShowsOn(10));
}

TEST_F(SettingsWindowTest, WithAnAllowedAddressAnotherOfItsAgentsCanBeAllowedWhileTenAre)
{
    makeWindow();
    for (int i = 0; i < 10; ++i)
        deviceAsks(QStringLiteral("10.0.1.%1").arg(i + 1), QStringLiteral("VLM_HHP_Room%1/2.1").arg(i));
    // A second agent of an allowed address, blocked by hand: allowing it again needs no new place.
    deviceAsks(QStringLiteral("10.0.1.1"), QStringLiteral("Browser/1.0"));
    QJDMSMainContentViewController *page = window->centerViewController();
    ASSERT_EQ(page->tableView()->model()->rowCount(), 11);
    // Places are counted by address, not by row: eleven rows are allowed here, but two of them
    // share an address, so the count is 10 and the limit is not exceeded.
    ASSERT_EQ(manager->deviceAllowedCount(), 10);
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 11, allowed: 10"));
    page->rowSwitch(10)->click();
    settle();
    ASSERT_FALSE(page->rowSwitchShowsOn(10));
    // The address still has its place through row 0. Counting rows instead would find ten others
    // allowed and raise the limit alert here.
    page->rowSwitch(10)->click();
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(page->rowSwitchShowsOn(10));
    EXPECT_TRUE(manager->deviceList()[10].value(kQJDMSManagerAllowFlagKey).toBool());
}

TEST_F(SettingsWindowTest, WithoutNetworkTheSwitchShowsTheServerOffUntilTheNetworkComes)
{
    // Set before makeWindow, so that the very first start already finds no network.
    reachable = false;
    makeWindow();
    window->displayMainWindow();
    settle();
    QJDMSMainContentViewController *page = window->centerViewController();
    QJBlockAllowSlider *slider = page->slider();
    EXPECT_FALSE(facade->running());
    EXPECT_FALSE(manager->isAllowAccess());
    EXPECT_TRUE(alerts.empty()) << "no alert: the server waits for the network";
    // What the switch shows is what a switch moved off shows, not what one moved on shows.
    const QImage notRunning = renderImage(slider);
    renderToPng(window->window(), "dms_settings_main_no_network");
    // The value is kept and put back after the two reference pictures, so that taking them leaves
    // the switch as the manager set it.
    const double shown = slider->doubleValue();
    slider->setDoubleValue(slider->minValue());
    const QImage off = renderImage(slider);
    slider->setDoubleValue(slider->maxValue());
    const QImage on = renderImage(slider);
    slider->setDoubleValue(shown);
    // Pictures are compared and not values, because a slider could hold the right value and still
    // be drawn wrongly. The check that off and on differ keeps the first comparison from passing
    // with a switch that always looks the same.
    EXPECT_EQ(notRunning, off);
    EXPECT_NE(off, on);

    // Switching it on without a network: it goes back off.
    slider->setSliderToMaximum();
    // The refused start puts the switch back, and that happens in queued work, so it has to settle
    // before the picture is taken.
    settle();
    EXPECT_FALSE(facade->running());
    EXPECT_EQ(renderImage(slider), off);

    // The network comes: the server starts and the switch follows.
    reachable = true;
    // Changing the flag alone tells nobody; this call makes the manager look at the network again.
    manager->reachabilityChanged();
    settle();
    EXPECT_TRUE(facade->running());
    EXPECT_EQ(renderImage(slider), on);
    renderToPng(window->window(), "dms_settings_main_network_back");
}

TEST_F(SettingsWindowTest, AClickFlipsTheSharingSwitchWhoseTrackShowsItsState)
{
    makeWindow();
    window->displayMainWindow();
    settle();
    QJDMSMainContentViewController *page = window->centerViewController();
    QJBlockAllowSlider *slider = page->slider();
    ASSERT_TRUE(manager->isAllowAccess());
    ASSERT_DOUBLE_EQ(slider->doubleValue(), slider->maxValue());
    // The end of the track the knob leaves free: blue while sharing, grey while not.
    auto freeEnd = [&] {
        // The knob sits at the right when on and at the left when off, so the sample is taken five
        // pixels from the opposite end, just below the middle. A slider 60 wide is read at x = 5
        // when on and at x = 55 when off.
        const QImage shot = renderImage(slider);
        const bool on = slider->doubleValue() > 0.5;
        return shot.pixelColor(on ? 5 : slider->width() - 5, slider->height() / 2 + 1);
    };
    const QColor on = freeEnd();
    // The colours are judged by relation and not by exact value: blue must exceed red by more than
    // 100 here, while the grey below needs red and blue less than 20 apart and red above 150.
    EXPECT_GT(on.blue(), on.red() + 100) << on.name().toStdString();
    renderToPng(window->window(), "dms_settings_sharing_on");

    // The first click lands on the knob itself and the second one, further down, on the middle of
    // the track. Either must flip the switch.
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->knobRect().center());
    settle();
    EXPECT_DOUBLE_EQ(slider->doubleValue(), slider->minValue());
    EXPECT_FALSE(manager->isAllowAccess());
    const QColor off = freeEnd();
    EXPECT_LT(std::abs(off.red() - off.blue()), 20) << off.name().toStdString();
    EXPECT_GT(off.red(), 150);
    renderToPng(window->window(), "dms_settings_sharing_off");

    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    settle();
    EXPECT_DOUBLE_EQ(slider->doubleValue(), slider->maxValue());
    EXPECT_TRUE(manager->isAllowAccess());
}

TEST_F(SettingsWindowTest, DeletingAsksFirstAndCancellingChangesNothing)
{
    makeWindow();
    window->displayMainWindow();
    deviceAsks(QStringLiteral("10.0.0.20"), QStringLiteral("VLM_HHP_Kitchen/2.1"));
    deviceAsks(QStringLiteral("10.0.0.21"), QStringLiteral("VLM_HHP_Bedroom/2.1"));
    deviceAsks(QStringLiteral("10.0.0.22"), QStringLiteral("VLM_HHP_Bath/2.1"));
    QJDMSMainContentViewController *page = window->centerViewController();

    // Row 1 is the middle one of three, so that the deletion also shows whether the rows after it
    // move up correctly.
    page->rowDeleteButton(1)->click();
    settle();
    ASSERT_NE(page->miniPopupController(), nullptr);
    EXPECT_TRUE(page->miniPopupController()->mainWindow()->isVisible());
    renderToPng(page->miniPopupController()->mainWindow(), "dms_settings_delete_confirmation");
    page->cancelButton()->click();
    settle();
    EXPECT_EQ(page->miniPopupController(), nullptr);
    // The list is checked in the manager and in the store, since a cancelled deletion must not
    // reach the saved settings either.
    EXPECT_EQ(manager->deviceList().size(), 3);
    EXPECT_EQ(store->listValue(kQJDMSManagerDeviceListKey).size(), 3);

    page->rowDeleteButton(1)->click();
    settle();
    page->okButton()->click();
    settle();
    ASSERT_EQ(manager->deviceList().size(), 2);
    // The third device has moved to index 1, which proves that the middle row was removed and not
    // the last.
    EXPECT_EQ(manager->deviceList()[1].value(kQJDMSManagerIPKey).toString(), QStringLiteral("10.0.0.22"));
    EXPECT_EQ(page->tableView()->model()->rowCount(), 2);
    EXPECT_EQ(store->listValue(kQJDMSManagerDeviceListKey).size(), 2);
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 2, allowed: 2"));

    // A confirmation closed by its own close button is forgotten: the next delete asks again.
    page->deleteAllButton()->click();
    settle();
    ASSERT_NE(page->miniPopupController(), nullptr);
    page->miniPopupController()->closeWindow();
    settle();
    EXPECT_EQ(page->miniPopupController(), nullptr);
    // Closing the confirmation counts as a refusal, so both devices are still there for the second
    // attempt.
    EXPECT_EQ(manager->deviceList().size(), 2);

    page->deleteAllButton()->click();
    settle();
    ASSERT_NE(page->miniPopupController(), nullptr);
    page->okButton()->click();
    settle();
    EXPECT_TRUE(manager->deviceList().isEmpty());
    EXPECT_EQ(page->tableView()->model()->rowCount(), 0);
    EXPECT_TRUE(store->listValue(kQJDMSManagerDeviceListKey).isEmpty());
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 0, allowed: 0"));
}

TEST_F(SettingsWindowTest, TheSwitchStopsWithTheIndicatorForFiveSecondsAndStartsAnew)
{
    // Has to exist before the window is made, so that the indicator's time runs on this clock and
    // moves only when the test advances it.
    FakeClock clock;
    makeWindow();
    ASSERT_TRUE(facade->running());
    QJDMSMainContentViewController *page = window->centerViewController();
    facade->clearCalls();
    page->slider()->setSliderToMinimum();
    settle();
    EXPECT_FALSE(facade->running());
    EXPECT_TRUE(manager->userStoppedDMS());
    EXPECT_FALSE(manager->isAllowAccess());
    EXPECT_TRUE(QJCustomProgressIndicator::indicator().isShown());
    renderToPng(window->window(), "dms_settings_indicator");
    // Up to 4900 ms the indicator must still show; the next 100 ms make exactly 5000, when it must
    // be gone. Settling after each step lets timers that have come due run.
    clock.advance(std::chrono::milliseconds(4900));
    settle();
    EXPECT_TRUE(QJCustomProgressIndicator::indicator().isShown());
    clock.advance(std::chrono::milliseconds(100));
    settle();
    EXPECT_FALSE(QJCustomProgressIndicator::indicator().isShown());

    // Each start decides its mode anew: a library already registered starts as it is, one that
    // changed meanwhile is registered again.
    for (const auto &[updated, start] : {std::pair{true, "Start 2"}, std::pair{false, "Start 1"}}) {
        // The server is stopped at the start of each round: by the first part of the test, and
        // then by the end of the round before.
        SCOPED_TRACE(start);
        // The flag decides between the two modes. The stamp stored next is computed from the
        // present folders, type and library path, so that it cannot be the reason for registering
        // anew, and only the flag makes the difference.
        manager->setIsMusicLibraryUpdated(updated);
        // the database holds the shared content as it is now
        store->setText(kQJDMSLibraryStampKey,
                       QJDMSManager::sharedContentStamp(manager->musicLibraryPathList(), manager->sourceContentType(),
                                                        qm::settings::iTunesLibraryPath()));
        facade->clearCalls();
        page->slider()->setSliderToMaximum();
        settle();
        EXPECT_TRUE(facade->running());
        EXPECT_FALSE(manager->userStoppedDMS());
        EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")), QStringList{QString::fromLatin1(start)});
        page->slider()->setSliderToMinimum();
        settle();
        EXPECT_FALSE(facade->running());
    }
}

// The quit signal is invoked as a direct call, so its handlers run inside it. A stop that was only
// queued would leave the server running at the check, as no event loop follows when an application
// quits.
TEST_F(SettingsWindowTest, QuitStopsTheServerBeforeItReturns)
{
    makeWindow();
    ASSERT_TRUE(facade->running());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    // No pumping: the stop has happened when the quit handler returned.
    EXPECT_FALSE(facade->running());
    // Work left in the queues is finished here, after the check, so that it cannot have helped the
    // result.
    drainQueues();
}

TEST_F(SettingsWindowTest, AFailedStartShowsItsOwnReasonAndTheApplicationGoesOn)
{
    // A single failing result is scripted before the window is made, since the manager starts by
    // itself. It must lead to one alert, not to a second one for the same failure.
    facade->startResults = {-1006};
    makeWindow();
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].icon, QMessageBox::Critical);
    EXPECT_EQ(alerts[0].text, QStringLiteral("DMS Error heppened!"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("Internal error (web server error)"));
    EXPECT_FALSE(manager->isAllowAccess());
    // The failure also has to reach the switch, which otherwise would go on showing that sharing
    // is on.
    EXPECT_EQ(window->centerViewController()->slider()->doubleValue(), 0.0);

    // The result of a server already running in this process is no reason to quit either.
    alerts.clear();
    // Handed straight to the window, because this result concerns a server that already runs and
    // no start is needed to show its text.
    window->errorHappened(QJDMSManager::errorWithResult(-1));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, QStringLiteral("Error (DMS Engine status is Running)"));
}

TEST_F(SettingsWindowTest, ThirtyRefusedFilesOfAScanGiveOneNotice)
{
    makeWindow();
    window->displayMainWindow();
    for (int i = 0; i < 30; ++i)
        manager->processErrorResponse(-2002);
    // The refusals above are only collected. The response that ends the scan turns them into one
    // notice, in which 30 is their count.
    manager->methodCallResponse(0);
    settle();
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(window->miniPopupController(), nullptr);
    EXPECT_EQ(window->popupText()->text(),
              QStringLiteral("30 audio files were not added: Audio file not Added : The file name length is long"));
    renderToPng(window->miniPopupController()->mainWindow(), "dms_settings_notice");

    // A second notice while one is shown is dropped.
    window->showAlertWithError(QJDMSManager::alertError(QStringLiteral("Notice"), QStringLiteral("other")));
    // The text still begins with the first notice's count, so the second one has neither replaced
    // it nor been put in line behind it.
    EXPECT_TRUE(window->popupText()->text().startsWith(QStringLiteral("30 ")));
    window->popupOkButton()->click();
    settle();
    EXPECT_EQ(window->miniPopupController(), nullptr);
}

TEST_F(SettingsWindowTest, TheUpdateAlertOpensTheUpdatePageOnlyWhenAsked)
{
    makeWindow();
    // Stands for the user pressing the alert's first button. The page may open only in that case,
    // so the same alert is shown again below without the press.
    pressFirstAlertButton = true;
    window->showAlertWithError(QJDMSManager::alertError(QStringLiteral("Update"), QStringLiteral("A newer one"), true));
    ASSERT_EQ(alerts.size(), 1u);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].scheme() == QLatin1String("http") || opened[0].scheme() == QLatin1String("https"));
    pressFirstAlertButton = false;
    window->showAlertWithError(QJDMSManager::alertError(QStringLiteral("Update"), QStringLiteral("A newer one"), true));
    // The count stays at 1: the alert was shown a second time, but no second page was opened.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SettingsWindowTest, OnlyItsOwnCloseEndsItsModalSession)
{
    makeWindow();
    window->displayMainWindow();
    ASSERT_TRUE(window->isModal());
    // Another window (a menu, a dialog of the main window) closing is nothing to this one.
    auto *other = make<QWidget>();
    other->show();
    // Closing this unrelated window sends its own close notice, which the settings window must be
    // able to tell from one about itself.
    other->close();
    settle();
    EXPECT_TRUE(window->isModal());
    EXPECT_TRUE(window->window()->isVisible());
    // The same kind of close, now on its own window, does end the session; without this the checks
    // above could pass for a window that never reacts.
    window->window()->close();
    settle();
    EXPECT_FALSE(window->isModal());
}

// The window takes the main window's dimming away when any window becomes main while it shows; the
// controller stays after its window closed, and then leaves the dimming of later windows alone.
TEST_F(SettingsWindowTest, OnceClosedItLeavesTheDimmingOfLaterWindowsAlone)
{
    auto *main = make<QWidget>();
    main->resize(400, 300);
    // Registers the widget as the application's main window, the one whose dimming the settings
    // window looks after.
    ZQMiniPopupController::setApplicationMainWindow(main);
    // Each dimming adds a view directly under the main window, so counting direct children gives
    // the number of dimmings in force.
    const auto dims = [main] { return main->findChildren<ZQDimView *>(Qt::FindDirectChildrenOnly).size(); };
    const auto becomeMain = [](QWidget *w) {
        // Posts by hand what a window sends when it becomes main. The shared pointer is built from
        // an empty owner, so it carries the widget's address without owning it and will not delete
        // it.
        qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(qm::ui::kWindowDidBecomeMainNotification),
                                                     std::shared_ptr<void>(std::shared_ptr<void>(), w));
    };
    makeWindow();
    window->displayMainWindow();
    settle();
    ZQDimViewController::presentLoaderOnView(main);
    ASSERT_EQ(dims(), 1);
    becomeMain(window->window());
    settle();
    EXPECT_EQ(dims(), 0);

    window->window()->close();
    settle();
    ASSERT_FALSE(window->window()->isVisible());
    // Another window of the menus dims the main window and becomes main.
    auto *other = make<QWidget>();
    // The same steps as before, but with the settings window closed. Its controller still exists
    // and could hear the notification, yet the dimming must remain.
    ZQDimViewController::presentLoaderOnView(main);
    becomeMain(other);
    settle();
    EXPECT_EQ(dims(), 1);
    ZQDimViewController::removeLoaderFromView(main);
    // The registration outlives the test, so it is cleared before the widget is destroyed and the
    // pointer would dangle.
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

} // namespace
} // namespace qm::test
