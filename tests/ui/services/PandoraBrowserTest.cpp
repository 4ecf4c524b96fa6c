// The Pandora browser end to end: the Pandora source of a fake speaker, its answers parsed by the
// real handlers, commands decoded on the fake's side; first with recording stacks registered
// under the Pandora stack names, then with the stand-ins. Opening, where lists and searches land,
// the error table, the tab change, station changes and the "Long Play" message. Then the real
// Stations and Create Station tabs: the station list's rows, ticks, menus and deletions, the sort
// buttons, the sectioned search results and genre browsing; renders of the results and of the
// genre browser.

#include "ui/services/ServiceFixtures.h"

#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "ui/platform/ModalOverlay.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQPandoraSearchStackedViewController.h"
#include "ui/services/ZQPandoraStationsStackedViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/signin/SignInFixtures.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QAction>
#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kPandora = QStringLiteral("Pandora");

// An unasked playback failure naming Pandora. The "Long Play" message takes its text from
// playbacktimeout, while errmessage holds a throwaway "t", so a message built from the wrong
// element would show at once.
const char kPandoraStillThereFailure[] =
    "<CPM><method>PlaybackStatus</method><version>1.0</version><response result=\"ng\">"
    "<cpname>Pandora</cpname><playbacktimeout>Are you still there?</playbacktimeout>"
    "<errmessage>t</errmessage></response></CPM>";

// Builds type "2" entries with matching numbers: for count 2 they are "Station 0" with p0 and pm0,
// then "Station 1" with p1 and pm1. The resume test relies on this when it plays a song with the
// id pm0. A count of 0 gives an empty list body.
QString pandoraStations(int count)
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(QStringLiteral("2"), QStringLiteral("Station %1").arg(i), QStringLiteral("p%1").arg(i),
                             QStringLiteral("<mediaid>pm%1</mediaid>").arg(i));
    return entries;
}

// A stack under a Pandora stack name, counting what the root asks of it.
class PandoraRecordingStack : public ZQCPMStackedViewController,
                              public ZQCPMStackeViewControllerProtocol,
                              public ZQPageSpeakerUpdating,
                              public ZQPandoraStationsStackRole,
                              public ZQPandoraCreateStationStackRole
{
public:
    PandoraRecordingStack()
    {
        // The stack is its own delegate, and its page's too, so questions about sub-pages come
        // back to subControllerForCategoryName below without a helper object.
        setDelegate(this);
        auto page = std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQContentTableView));
        page->setDelegate(this);
        setBrowserList(page);
    }
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &) override
    {
        // The category name is ignored, so each category gets a fresh page of the same kind.
        return std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQSubContentTableView));
    }
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &) override { ++updates; }
    void updateSortState() override { ++sorts; }
    void backPressed() override { ++backs; }
    // Tests read these through recording(). sorts is compared with a value taken just before, but
    // backs and updates are expected as plain totals, so one extra call while opening would fail
    // those tests.
    int updates = 0, sorts = 0, backs = 0;
};

// Fixture for a signed-in Pandora source on the fake speaker. SetUp stops short of creating the
// root, because a test may first have to register classes; a test then calls makeRoot once and, as
// a rule, open after it.
class PandoraBrowserTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // looked for here before the speaker is used.
        if (HasFatalFailure())
            return;
        pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSourceOf(speaker, ZQSourceIDPandora));
        ASSERT_NE(pandora, nullptr);
        pandora->setSignedIn(true);
        // Create Station's id 41 is the first value SetSelectCpSubMenu must carry later. The 40 in
        // the expected list requests should not be tied to the Stations id: the same 0, 40 pair
        // also follows the query text in SearchQuery and the genre id in GetSelectRadioList.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kPandora, {"Stations", "Create Station"}, {"40", "41"}));
        players = std::make_unique<ZQPlayersManager>(&classes);
        // Has to follow the creation of the players manager, which is handed the path of the table
        // at the end of this call.
        writeErrorTable();
        window = make<QWidget>();
        window->resize(900, 560);
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Index of the first request a test causes itself. names(fake(), start) then leaves out
        // what connecting the speaker sent.
        start = fake().requests().size();
    }
    void TearDown() override
    {
        // Laying out the root's view made it a child of the window, and a Qt parent deletes its
        // children. Detaching it leaves the view to the root alone.
        if (root && root->view())
            root->view()->setParent(nullptr);
        // The root and then the players go while the speaker of the base fixture still exists; the
        // base TearDown comes last.
        root.reset();
        players.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Writes one entry for each way a code can resolve. 1005 has a text that the fixed
    // station-limit message must override, 1006 holds escaped markup that must come out as literal
    // characters, and 12 has an empty comment so the raw message is used. 999 is left out on
    // purpose for the unknown-code case.
    void writeErrorTable()
    {
        const QString path = tables.filePath(QStringLiteral("PandoraErrorCodes.plist"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                   "<key>1005</key><dict><key>comment</key><string>Too many</string></dict>"
                   "<key>1006</key><dict><key>comment</key><string>Station &lt;b&gt;list&lt;/b&gt; is full</string></dict>"
                   "<key>12</key><dict><key>comment</key><string></string></dict></dict></plist>");
        // Closing flushes the table to disk before its path is handed over.
        file.close();
        players->setPandoraErrorCodesPath(path);
    }
    // Shows a new root in the window. With recording set, both tab names are registered first, so
    // the root's stacks are counting ones; without it, the root takes whatever the registry
    // already holds, which is the real tabs in PandoraTabsTest. Call it once per test, since a
    // widget accepts only one layout.
    void makeRoot(bool recording)
    {
        if (recording) {
            classes.add<PandoraRecordingStack>(QStringLiteral("ZQPandoraStationsStackedViewController"));
            classes.add<PandoraRecordingStack>(QStringLiteral("ZQPandoraSearchStackedViewController"));
        }
        root = std::make_unique<ZQPandoraViewController>(&classes);
        root->initWithDefaultNib();
        root->setSource(pandora);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root->view());
        ASSERT_TRUE(showAndWait(window));
    }
    // Loads the root as if the service had been opened, with the given number of stations. It
    // returns only after a tab is chosen and both sub-menus are known, so tests can read tab
    // indexes and counters straight away.
    void open(int stations)
    {
        // The answer must be in place before the two load calls, because they set off the request
        // for it.
        fake().setAnswer("GetCurrentRadioList",
                         serviceListAnswer(kPandora, "Pandora", "Pandora", true, pandoraStations(stations), stations));
        root->serviceWillLoad();
        root->serviceDidLoad();
        // The index stays below 0 until the root has picked a tab.
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(pumpUntil([&] { return pandora->submenus().size() == 2; }));
        // Lets late requests and their follow-up work finish, so that they don't fall into the
        // counts a test takes next.
        drainQueues();
        pumpMainQueue();
        processEvents();
    }
    // Null when the tab's stack isn't a recording one, so an ASSERT_NE on the result proves that
    // the root created its stacks through the registry.
    PandoraRecordingStack *recording(int tab) { return dynamic_cast<PandoraRecordingStack *>(root->stackAt(tab).get()); }
    // Returns the text of the first toast found that has a label, or an empty string. An older
    // toast could be found first, so call clearToasts before the step being checked.
    QString toastText()
    {
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                return toast->label()->text();
        return {};
    }
    void clearToasts()
    {
        // findChildren returns a list of its own, so deleting toasts while walking it is fine.
        // They are deleted at once, not by deleteLater, so the next toastText can't see them.
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            delete toast;
    }
    QList<qm::ui::ModalOverlay *> overlays()
    {
        QList<qm::ui::ModalOverlay *> shown;
        // A dismissed overlay may still be a child of the window, so counting children alone would
        // give too many.
        for (auto *overlay : window->findChildren<qm::ui::ModalOverlay *>())
            if (!overlay->isDismissed())
                shown << overlay;
        return shown;
    }

    // The players manager and the root hold a pointer to this registry. It is declared before both
    // and so destroyed after them, even if TearDown didn't reset them.
    ZQShellClassRegistry classes;
    QTemporaryDir tables;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQPandoraCPMSource> pandora;
    QWidget *window = nullptr;
    std::unique_ptr<ZQPandoraViewController> root;
    size_t start = 0;
};

TEST_F(PandoraBrowserTest, OpeningAsksTwiceForTheSubMenusAndStationsLandInStations)
{
    makeRoot(true);
    // Both tabs must be recording stacks before the counts below mean anything.
    ASSERT_NE(recording(0), nullptr);
    ASSERT_NE(recording(1), nullptr);
    open(3);
    const QStringList sent = names(fake(), start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_EQ(root->selectedTabIndex(), 0);

    // A later update asks only for the sub-menus.
    const int subMenus = sentCount("GetCpSubMenu");
    // Both counts are taken before update, so the checks below concern that call alone.
    const int firstLists = sentCount("GetCurrentRadioList");
    root->update();
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    // The queues are drained before the list count is compared; otherwise a wrongly sent list
    // request could still be waiting and go unnoticed.
    drainQueues();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), firstLists);

    // Search results with Stations shown change nothing.
    pandora->setRootElement(1);
    post(kCPMPandoraQueryListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 0);

    // An empty list goes to Create Station.
    fake().pushEvent(serviceListAnswer(kPandora, "Pandora", "Pandora", true, QString(), 0));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));

    // A created station re-reads the list with the overlay on the tab.
    const int lists = sentCount("GetCurrentRadioList");
    // With no list answer to come, the overlay stays up long enough to be looked at on the next
    // lines.
    fake().setAnswer("GetCurrentRadioList", std::string());
    post(kCPMCreateStationStatusNotification);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->stackAt(1)->view()));
    // Waiting for request number lists + 1 makes sure the values belong to the re-read and not to
    // the request sent while opening.
    EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "40", ""}));
    post(kCPMDeleteStationStatusNotification);
    // A deletion leads to a re-read as well, hence lists + 2.
    EXPECT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 2));
}

TEST_F(PandoraBrowserTest, PickingCreateStationSelectsEntryOneWithoutTheRootOverlayAndGoesBack)
{
    makeRoot(true);
    open(2);
    // Opening may have left an overlay on the root. It is removed so that the check after the tab
    // change speaks only of that change.
    ZQLoaderView::removeLoaderFromView(root->view());
    const int selects = sentCount("SetSelectCpSubMenu");
    root->tabBarController()->selectViewControllerWithIndex(1);
    // Selecting by index is followed by a direct call of the root's delegate method, the one that
    // reacts to a picked tab with the command, the overlay and the step back.
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    EXPECT_EQ(recording(1)->backs, 1);
    // The first value is the id of Create Station from SetUp's sub-menu answer, which is entry one
    // counted from zero.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", selects + 1), (QStringList{"41", "0", "40"}));
    // Back to Stations: the overlay covers the root.
    root->tabBarController()->selectViewControllerWithIndex(0);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    // Still 1 after the return to Stations, so only picking Create Station takes its stack back.
    EXPECT_EQ(recording(1)->backs, 1);
}

TEST_F(PandoraBrowserTest, ErrorsToastTheTableTextAndMoveByTheirRoot)
{
    makeRoot(true);
    open(2);
    // The rows follow the order in which a text is chosen: 1005 has a fixed message that wins over
    // the table's "Too many", 1006 takes the table text, and 12 (empty table text) and 999 (no
    // entry) fall back to the message sent along.
    const struct
    {
        QVariantMap info;
        QString text;
    } cases[] = {
        {{{kZQErrorCodeKey, "1005"}, {kZQErrorMessageKey, "raw"}},
         QStringLiteral("Station limit has been reached. Please delete some stations in order to add more.")},
        {{{kZQErrorCodeKey, "1006"}, {kZQErrorMessageKey, "raw"}}, QStringLiteral("Station <b>list</b> is full")},
        {{{kZQErrorCodeKey, "12"}, {kZQErrorMessageKey, "raw 12"}}, QStringLiteral("raw 12")},
        {{{kZQErrorCodeKey, "999"}, {kZQErrorMessageKey, "raw 999"}}, QStringLiteral("raw 999")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Without this, toastText could return the toast of the previous row.
        clearToasts();
        post(kCPMCreateStationStatusErrorNotification, c.info);
        EXPECT_EQ(toastText(), c.text);
    }
    // Plain text is what makes "<b>list</b>" appear as typed; Qt's automatic format could take it
    // for markup and show a bold word.
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        EXPECT_EQ(toast->label()->textFormat(), Qt::PlainText);

    // By root: 0 refreshes the sort, 2 has the shown tab read again, the empty list goes to tab 1.
    pandora->setRootElement(0);
    // Read beforehand because opening may already have refreshed the sort.
    const int sorts = recording(0)->sorts;
    post(kCPMPandoraRadioListErrorNotification, {{kZQErrorMessageKey, "down"}});
    EXPECT_EQ(recording(0)->sorts, sorts + 1);
    EXPECT_EQ(root->selectedTabIndex(), 0);
    // The root element is still 0 here, yet this exact message moves to tab 1 and leaves the sort
    // count alone. The empty-list case therefore goes ahead of the handling by root element.
    post(kCPMPandoraRadioListErrorNotification, {{kZQErrorMessageKey, "Current menu list is empty."}});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_EQ(recording(0)->sorts, sorts + 1);
    // Tab 1 is showing by now, so the re-read must reach recording(1), and the selection must not
    // follow the 2 as if it were an index.
    pandora->setRootElement(2);
    post(kCPMGenreStationsErrorNotification, {{kZQErrorMessageKey, "down"}});
    EXPECT_EQ(root->selectedTabIndex(), 1) << "2 names no tab";
    EXPECT_EQ(recording(1)->updates, 1);
    // A service-selection error only toasts.
    clearToasts();
    // Runs with root element 2 still set, so the toast can't be credited to a change of root.
    post(kCPMCpSelectedErrorNotification, {{kZQErrorMessageKey, "not now"}});
    EXPECT_EQ(toastText(), QStringLiteral("not now"));
}

// Signed out, the root shows the sign-in screen; a refused password is told once, by the root's
// toast, with the screen's Sign in enabled again and no alert on top.
TEST_F(PandoraBrowserTest, ARefusedSignInUnderTheRootIsToldOnce)
{
    // The sign-in classes must be registered before makeRoot, so that the root can find them by
    // name.
    registerSignInClasses(classes);
    // Undoes the sign-in from SetUp before the root gets the source.
    pandora->setSignedIn(false);
    makeRoot(false);
    // The load calls are made directly, because open would wait for a selected tab and two
    // sub-menus, while this test waits for the sign-in screen.
    root->serviceWillLoad();
    root->serviceDidLoad();
    // The controller, its view and its visibility come about one after another, so each is tested
    // before the next is used.
    ASSERT_TRUE(pumpUntil([&] { return root->registerSpeakerController() && root->registerSpeakerController()->view()
                                       && root->registerSpeakerController()->view()->isVisible(); }));
    clearToasts();
    // The error is posted inside catchAlert, so a message box opened in response is caught and
    // reported through shown.
    const auto alert = qm::test::catchAlert([&] {
        // Code 999 has no table entry, so the toast must carry the message as sent.
        post(kCPMPandoraSignInErrorNotification, {{kZQErrorCodeKey, "999"}, {kZQErrorMessageKey, "Wrong password"}});
    });
    EXPECT_FALSE(alert.shown);
    EXPECT_EQ(toastText(), QStringLiteral("Wrong password"));
    // The text alone would also match if two toasts said the same thing; the count shows there is
    // only one.
    EXPECT_EQ(window->findChildren<ZQToastPopup *>().size(), 1);
}

TEST_F(PandoraBrowserTest, TheStandInsListTheCurrentList)
{
    makeRoot(false);
    ASSERT_EQ(root->viewControllers().size(), 2);
    // The cast goes no further than the common stack class, which is all this test needs for the
    // titles and the lists.
    auto *stations = dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(0).get());
    auto *create = dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(1).get());
    ASSERT_NE(stations, nullptr);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(stations->title(), QStringLiteral("Stations"));
    EXPECT_EQ(create->title(), QStringLiteral("Create Station"));
    open(4);
    const QStringList sent = names(fake(), start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    // open(4) puts four stations in the answer, and each must end up as one item of the Stations
    // list.
    EXPECT_EQ(stations->browserList()->contentItems().size(), 4);
    qm::test::renderToPng(window, QStringLiteral("pandora_stations_tab"));
    fake().pushEvent(serviceListAnswer(kPandora, "Pandora", "Pandora", true, QString(), 0));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
}

TEST_F(PandoraBrowserTest, AreYouStillThereShowsLongPlayOnceAndOKClosesIt)
{
    makeRoot(true);
    // Set through a static call and so shared beyond this test. It is put back to null at the end
    // because the window doesn't outlive the fixture.
    ZQMiniPopupController::setApplicationMainWindow(window);
    open(2);
    fake().pushEvent(kPandoraStillThereFailure);
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != nullptr; }));
    processEvents();
    // Kept to tell the first message from its successor: the second failure must bring a different
    // controller.
    ZQPopupTextInfoViewController *info = root->longPlayInfoViewController();
    EXPECT_EQ(info->titleTextField()->text(), QStringLiteral("Long Play"));
    EXPECT_EQ(info->descTextField()->text(), QStringLiteral("Are you still there?"));
    // The text comes from the service, so it is shown as characters and never read as markup.
    EXPECT_EQ(info->descTextField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(overlays().size(), 1);
    // Once it has slid in, the message shows its title on the window.
    ASSERT_TRUE(waitForAnimations(window));
    ASSERT_TRUE(info->view()->isVisible());
    // Being visible isn't enough, since a message that stopped outside the window would be visible
    // too; the centre of its title must lie within the window.
    EXPECT_TRUE(window->rect().contains(info->titleTextField()->mapTo(window, info->titleTextField()->rect().center())));
    qm::test::renderToPng(window, QStringLiteral("pandora_long_play"));
    // The title is drawn: dark letters on its light bar, over the dark browser.
    const QImage shot = qm::test::renderImage(window);
    const QRect titleRect(info->titleTextField()->mapTo(window, QPoint(0, 0)), info->titleTextField()->size());
    // Lightness runs from 0 to 255. Pixels above 180 count as bar and those below 90 as letters,
    // while the blended edges of the letters between the two count as neither.
    int light = 0, dark = 0;
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y)
        for (int x = titleRect.left(); x <= titleRect.right(); ++x) {
            const int l = shot.pixelColor(x, y).lightness();
            light += l > 180;
            dark += l < 90;
        }
    // More than half of the title's area must be light. For a label of 200 by 20 that means over
    // 2000 of 4000 pixels, with at least 21 dark ones for the letters.
    EXPECT_GT(light, titleRect.width() * titleRect.height() / 2) << "the title bar";
    EXPECT_GT(dark, 20) << "the letters of \"Long Play\"";
    // Five pixels in from the bottom right corner, for instance (895, 555) in a window of 900 by
    // 560, where the message isn't expected to reach.
    EXPECT_LT(shot.pixelColor(window->width() - 5, window->height() - 5).lightness(), 90) << "the browser behind";

    fake().pushEvent(kPandoraStillThereFailure);
    // The old controller stays in place until the second failure has been handled, so the wait is
    // for a change and not just for a message to exist.
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != info; }));
    processEvents();
    EXPECT_EQ(overlays().size(), 1) << "the first message went";
    // No current player: OK only closes it.
    root->longPlayInfoViewController()->okButton()->click();
    processEvents();
    EXPECT_EQ(overlays().size(), 0);
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

TEST_F(PandoraBrowserTest, LongPlayOKResumesTheCurrentPlayersItemOnTheSpeaker)
{
    // The players manager was created in SetUp with a pointer to this registry, so a class added
    // now is still found when a player is first asked for below.
    classes.add<ZQPandoraPlayerViewController>(QStringLiteral("ZQPandoraPlayerViewController"));
    makeRoot(true);
    ZQMiniPopupController::setApplicationMainWindow(window);
    open(2);
    // The speaker plays a Pandora station; the players manager shows the Pandora player for it.
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    // The item carries the same ids as the first station from open. It also needs the Pandora
    // name, because the speaker's connection source is Wi-Fi and doesn't say which service is
    // playing.
    auto item = song(QStringLiteral("pm0"), QStringLiteral("Station 0"), QStringLiteral("Band"));
    item->setCpname(ZQSourceNamePandora);
    item->setPlaybackStatus(0);
    speaker->mixedMusicItem()->setMusicItem(item);
    auto *player = dynamic_cast<ZQPandoraPlayerViewController *>(players->playerForSource(pandora));
    ASSERT_NE(player, nullptr);
    // Makes the manager take over the speaker's current item. The asserts after it confirm that OK
    // will find both a current player and an item to resume.
    players->updatePlayerInfo();
    ASSERT_EQ(player->currentMusicItem(), item);
    ASSERT_EQ(players->currentPlayer(), player);
    drainQueues();

    // Keeps only the commands of the CPM family, since a SetPlaybackControl of another family must
    // not be counted as the resume.
    auto playCommands = [&] {
        QList<qm::test::SentCommand> out;
        for (const auto &command : sent(fake(), "SetPlaybackControl"))
            if (command.family == QLatin1String("CPM"))
                out.append(command);
        return out;
    };
    // Counted after the queues have drained, so commands sent while setting up the player aren't
    // mistaken for an effect of the message.
    const auto before = playCommands().size();
    fake().pushEvent(kPandoraStillThereFailure);
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != nullptr; }));
    processEvents();
    EXPECT_EQ(playCommands().size(), before) << "the message alone sends nothing";
    // Whatever the item's status meanwhile (here playing, whose button sends pause), OK sets 2
    // and so sends play; the speaker then marks the item as waiting for it (5).
    item->setPlaybackStatus(0);
    root->longPlayInfoViewController()->okButton()->click();
    // Waits for exactly one more command; two sent by the same click could carry the count past
    // the expected value.
    ASSERT_TRUE(pumpUntil([&] { return playCommands().size() == before + 1; }));
    EXPECT_EQ(playCommands().last().values, QStringList{QStringLiteral("play")});
    EXPECT_EQ(item->playbackStatus(), 5);
    processEvents();
    EXPECT_EQ(overlays().size(), 0);
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

// One Pandora list entry; `attributes` go into the element's tag (cat="artist", shared="1").
QString pandoraTabsEntry(const QString &type, const QString &title, const QString &contentId,
                         const QString &attributes = QString())
{
    // The four values are filled in by one multi-argument call, so a percent sign in a title isn't
    // taken for a placeholder. %3 is used twice: p2 gives the content id p2 and the media id mp2.
    // Attributes follow the type directly and must bring their own leading space.
    return QStringLiteral("<menuitem type=\"%1\"%4><title>%2</title><contentid>%3</contentid>"
                          "<mediaid>m%3</mediaid></menuitem>")
        .arg(type, title.toHtmlEscaped(), contentId, attributes);
}

// The station list: the shuffle station (`firstId`) and `count - 1` stations p1, p2, ...
std::string pandoraTabsStations(int count, const QString &sortType = QStringLiteral("date"),
                                const QString &sortOrder = QStringLiteral("desc"), const QString &firstId = QStringLiteral("0"))
{
    // The shuffle entry is added whatever the count, so count must be at least 1 for the announced
    // total to match the entries. A count of 4 gives Shuffle, p1, p2 and p3.
    QString entries = pandoraTabsEntry(QStringLiteral("2"), QStringLiteral("Shuffle"), firstId);
    // Station 2 is the one marked as shared, so a list needs a count of 3 or more to contain it.
    for (int i = 1; i < count; ++i)
        entries += pandoraTabsEntry(QStringLiteral("2"), QStringLiteral("Station %1").arg(i), QStringLiteral("p%1").arg(i),
                                    i == 2 ? QStringLiteral(" shared=\"1\"") : QString());
    // The sort type and order travel in the list answer itself; the sort buttons take their state
    // from there when the list arrives.
    return serviceListAnswer(kPandora, kPandora, kPandora, true, entries, count, 0, -1,
                             QStringLiteral("RadioList"),
                             QStringLiteral("<sorttype>%1</sorttype><sortorder>%2</sortorder>").arg(sortType, sortOrder));
}

// The real tabs, registered by name under the Pandora root.
class PandoraTabsTest : public PandoraBrowserTest
{
protected:
    void SetUp() override
    {
        PandoraBrowserTest::SetUp();
        if (HasFatalFailure())
            return;
        // Registered after the base SetUp and before makeRoot(false), which leaves the registry
        // alone, so the root builds these tabs. Tests of this fixture must not call makeRoot
        // again.
        classes.add<ZQPandoraStationsStackedViewController>(QStringLiteral("ZQPandoraStationsStackedViewController"));
        classes.add<ZQPandoraSearchStackedViewController>(QStringLiteral("ZQPandoraSearchStackedViewController"));
        makeRoot(false);
    }
    void TearDown() override
    {
        // The alert is reached through a static call and could outlast the test that opened it, so
        // it is taken down before the views go.
        if (QMessageBox *alert = TQVSheetManager::getModalAlert())
            TQVSheetManager::removeSheet(alert, nullptr);
        PandoraBrowserTest::TearDown();
    }
    // Takes a whole answer, so a test can set the sort order and the first id. It hides the base
    // version that takes a count. It waits for at least one table row, so an empty list would make
    // it time out.
    void open(const std::string &stations)
    {
        fake().setAnswer("GetCurrentRadioList", stations);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0 && pandora->submenus().size() == 2; }));
        ASSERT_TRUE(pumpUntil([&] { return stationsPage()->contentTable()->numberOfRows() > 0; }));
        processEvents();
    }
    // Picks a tab the way the root sees it: the selection and then the delegate call, as in the
    // recording tests.
    void choose(int tab)
    {
        root->tabBarController()->selectViewControllerWithIndex(tab);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
        processEvents();
    }
    ZQPandoraStationsStackedViewController *stations()
    {
        return dynamic_cast<ZQPandoraStationsStackedViewController *>(root->stackAt(0).get());
    }
    ZQPandoraSearchStackedViewController *create()
    {
        return dynamic_cast<ZQPandoraSearchStackedViewController *>(root->stackAt(1).get());
    }
    ZQPandoraStationsItemViewController *stationsPage() { return stations()->pandoraStationsList().get(); }
    // Gives an empty list for a null menu, so a row without a menu shows up as a failed comparison
    // and not as a crash.
    static QStringList menuTexts(QMenu *menu)
    {
        QStringList texts;
        if (menu)
            for (QAction *action : menu->actions())
                texts << action->text();
        return texts;
    }
    static QMenu *menuAtRow(ZQSectionedTableView *table, int row)
    {
        // Asks at the centre of the row, given in table coordinates. The result is null where the
        // row offers no menu, as for a section header.
        return table->menuForEvent(table->rectOfRow(row).center(), true);
    }
};

TEST_F(PandoraTabsTest, TheStationListShowsTheShuffleStripTicksAllButZeroAndDeletesByMenuAtOnce)
{
    open(pandoraTabsStations(4));
    ZQPandoraStationsItemViewController *page = stationsPage();
    ZQSectionedTableView *table = page->contentTable();
    ASSERT_EQ(table->numberOfRows(), 4);
    // Row 0 is the shuffle entry with the id 0, drawn as a strip 5 high, while ordinary stations
    // are 33 high.
    EXPECT_EQ(table->rowHeight(0), 5);
    EXPECT_EQ(table->rowHeight(1), 33);
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Radio"))->headerCell()->title(), QStringLiteral("Radio"));
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Album"))->headerCell()->title(), QStringLiteral("Album"));
    const ZQTableColumn *radio = table->tableColumnWithIdentifier(QStringLiteral("Radio"));
    // The shuffle strip has no cells; the shared station its attribute cell with the mark.
    EXPECT_FALSE(page->tableViewObjectValue(table, table->tableColumn(0), 0).has_value());
    QWidget *strip = page->tableViewViewForTableColumn(table, radio, 0);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(qobject_cast<ZQCustomImageTextCellView *>(strip), nullptr);
    // Asking for the check box column returns the very same widget as the Radio column, so the
    // strip takes the place of the separate cells.
    EXPECT_EQ(page->tableViewViewForTableColumn(table, table->tableColumn(0), 0), strip) << "not even a check box";
    // Row 2 is Station 2, the entry built with shared="1".
    auto *shared = qobject_cast<ZQCustomImageTextCellView *>(page->tableViewViewForTableColumn(table, radio, 2));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->objectName(), QStringLiteral("ZQItemWithAttributeCell"));
    EXPECT_FALSE(shared->attributedImageView()->isHidden());
    EXPECT_EQ(shared->textView()->text(), QStringLiteral("Station 2"));
    ZQControlPanelViewController *panel = stations()->controlPanelViewController();
    EXPECT_TRUE(panel->deleteButton()->isHidden()) << "nothing ticked";

    // Select-all skips the "0" entry; unticking leaves the header on until the ticks empty.
    page->tableViewDidClickTableColumn(table, table->tableColumn(0));
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Station 1", "Station 2", "Station 3"}));
    EXPECT_EQ(page->selectAllState(), Qt::Checked);
    EXPECT_FALSE(panel->deleteButton()->isHidden());
    // selectItem toggles, so this first loop unticks what select-all ticked and the same loop
    // further down ticks the rows again.
    for (int row = 1; row <= 3; ++row)
        page->selectItem(row);
    EXPECT_TRUE(page->selectedItems().isEmpty());
    EXPECT_EQ(page->selectAllState(), Qt::Unchecked);
    for (int row = 1; row <= 3; ++row)
        page->selectItem(row);
    EXPECT_EQ(page->selectAllState(), Qt::Unchecked) << "ticking every row one by one leaves it clear";
    EXPECT_TRUE(panel->deleteButton()->isVisible());

    // The shuffle strip only plays; a station plays or is deleted at once.
    EXPECT_EQ(menuTexts(menuAtRow(table, 0)), QStringList{"Play Radio"});
    QMenu *menu = menuAtRow(table, 1);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Play", "Delete Station"}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"p1"});
    // Taken after the play command, so the list of names below holds only what the deletion
    // causes.
    const size_t before = fake().requests().size();
    const int radioInfos = sentCount("GetRadioInfo");
    // Entry 1 of the station's menu is "Delete Station". No confirmation is answered in this test,
    // unlike for the Delete button of the bar.
    menuAtRow(table, 3)->actions().at(1)->trigger();
    ASSERT_TRUE(waitSent(fake(), "GetRadioInfo", radioInfos + 1));
    // The exact list proves both the order, delete and then re-read, and that nothing else is sent
    // in between.
    EXPECT_EQ(names(fake(), before), (QStringList{"SetDeleteStation", "GetRadioInfo"}));
    EXPECT_EQ(lastValues("SetDeleteStation"), QStringList{"p3"});
    EXPECT_TRUE(page->selectedItems().isEmpty());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stations()->view()));

    // Shuffle plays the first entry; the Delete key without a selected row does nothing.
    stations()->shuffleButton()->click();
    // This is the second SetPlaySelect, after the p1 from the menu. It carries the id of the first
    // entry.
    EXPECT_EQ(lastValues("SetPlaySelect", 2), QStringList{"0"});
    table->deselectAll();
    // The single and the multiple form of the command are added up, so the Delete key can't slip
    // through by using the other one.
    const int deletes = sentCount("SetDeleteStation") + sentCount("SetDeleteStations");
    page->keyDelete();
    drainQueues();
    EXPECT_EQ(sentCount("SetDeleteStation") + sentCount("SetDeleteStations"), deletes);
}

TEST_F(PandoraTabsTest, TheArtColumnIsWideEnoughForItsAlbumHeader)
{
    open(pandoraTabsStations(3));
    const ZQTableColumn *art = stationsPage()->contentTable()->tableColumnWithIdentifier(QStringLiteral("Album"));
    ASSERT_TRUE(art && art->headerCell());
    const ZQTableHeaderCell &header = *art->headerCell();
    ASSERT_EQ(header.title(), QStringLiteral("Album"));
    // The title is drawn five points in from each edge of its header.
    const int needed = QFontMetrics(header.font()).horizontalAdvance(header.title()) + 2 * 5;
    EXPECT_GE(art->width(), needed) << "the header's title would be cut";
    EXPECT_GE(art->width(), 44) << "the art itself is 44 wide";
}

TEST_F(PandoraTabsTest, SelectAllTicksTheFirstEntryWhenItsIdIsNotZero)
{
    // Same list position as the shuffle entry elsewhere, but with the id q0. Whether an entry is
    // skipped thus depends on its id and not on its being first.
    open(pandoraTabsStations(2, QStringLiteral("date"), QStringLiteral("desc"), QStringLiteral("q0")));
    ZQPandoraStationsItemViewController *page = stationsPage();
    page->setItemsSelected(true);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Shuffle", "Station 1"}));
    // The bar's Delete asks first; the first button cancels.
    stations()->didClickDelete();
    QMessageBox *alert = stations()->deleteAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->buttons().size(), 2);
    alert->buttons().at(0)->click();
    // Lets the answer to the alert be handled before the test claims that nothing was sent.
    pumpMainQueue();
    drainQueues();
    EXPECT_EQ(sentCount("SetDeleteStations"), 0);
    EXPECT_EQ(page->selectedItems().size(), 2);
    // Asked again, Yes deletes both in one command.
    stations()->didClickDelete();
    ASSERT_NE(stations()->deleteAlert(), nullptr);
    ASSERT_TRUE(stations()->deleteAlert()->isVisible());
    // Button 1 confirms and button 0, used above, cancels.
    stations()->deleteAlert()->buttons().at(1)->click();
    pumpMainQueue();
    ASSERT_TRUE(waitSent(fake(), "SetDeleteStations"));
    // Both ids must stand next to each other in list order within a single command.
    EXPECT_NE(sent(fake(), "SetDeleteStations").last().text.indexOf(QStringLiteral("<item>q0</item><item>p1</item>")), -1);
}

TEST_F(PandoraTabsTest, SelectAllOverOnlyTheShuffleEntryLeavesTheHeaderClear)
{
    open(pandoraTabsStations(1));
    ZQPandoraStationsItemViewController *page = stationsPage();
    ZQSectionedTableView *table = page->contentTable();
    ASSERT_EQ(table->numberOfRows(), 1);
    // Clicked twice, because a header that merely flipped its own state would be wrong after the
    // first click and look right again after the second.
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        page->tableViewDidClickTableColumn(table, table->tableColumn(0));
        EXPECT_TRUE(page->selectedItems().isEmpty());
        EXPECT_EQ(page->selectAllState(), Qt::Unchecked);
        EXPECT_TRUE(stations()->controlPanelViewController()->deleteButton()->isHidden());
    }
}

TEST_F(PandoraTabsTest, ASortByNameDescendingLetsEitherButtonAsk)
{
    open(pandoraTabsStations(3, QStringLiteral("name"), QStringLiteral("desc")));
    EXPECT_TRUE(stations()->byAlphabetButton()->isChecked());
    EXPECT_FALSE(stations()->byDateButton()->isChecked());
    // Without an answer the buttons show only what the click itself did, not a state brought by a
    // new list. It also leaves the overlay up, which is why it is removed by hand before the next
    // click.
    fake().setAnswer("BrowseMainSorted", std::string());
    stations()->byAlphabetButton()->click();
    // The two sort requests differ in their last two values: 1 and 1 by alphabet, 0 and 0 by date.
    // This button was already checked, and the click must still send the request and leave it
    // checked.
    EXPECT_EQ(lastValues("BrowseMainSorted"), (QStringList{"0", "3", "1", "1"}));
    EXPECT_TRUE(stations()->byAlphabetButton()->isChecked());
    ZQLoaderView::removeLoaderFromView(stations()->view());
    stations()->byDateButton()->click();
    EXPECT_EQ(lastValues("BrowseMainSorted", 2), (QStringList{"0", "3", "0", "0"}));
    EXPECT_FALSE(stations()->byAlphabetButton()->isChecked());
    ZQLoaderView::removeLoaderFromView(stations()->view());
}

TEST_F(PandoraTabsTest, SearchResultsAreSectionedByTheirOwnKindEvenWhenInterleaved)
{
    open(pandoraTabsStations(2));
    choose(1);
    ZQPandoraSearchStackedViewController *tab = create();
    ASSERT_NE(tab, nullptr);
    ZQSearchField *field = tab->controlPanelViewController()->searchField();
    EXPECT_EQ(field->placeholder(), QStringLiteral("Enter artist, genre, or track to create a station"));

    // Nothing is sent for an empty text.
    tab->didSearchWithText(QString());
    drainQueues();
    EXPECT_EQ(sentCount("SearchQuery"), 0);

    // The kinds arrive mixed, the two tracks being first and last, so copying the speaker's order
    // would break the sections. "podcast" is a kind without a section of its own and must land
    // among the artists.
    const QString entries = pandoraTabsEntry("2", "Song <b>one</b>", "s1", " cat=\"track\"")
                            + pandoraTabsEntry("2", "Band A", "a1", " cat=\"artist\"")
                            + pandoraTabsEntry("2", "Jazz", "g1", " cat=\"genre\"")
                            + pandoraTabsEntry("2", "Mystery", "x1", " cat=\"podcast\"")
                            + pandoraTabsEntry("2", "Song two", "s2", " cat=\"track\"");
    fake().setAnswer("SearchQuery", serviceListAnswer(kPandora, "Search", "Search", true, entries, 5, 0, -1,
                                                      QStringLiteral("QueryList"), QStringLiteral("<searchquery>on</searchquery>")));
    field->setText(QStringLiteral("on"));
    tab->controlPanelViewController()->search();
    // Checked before the answer is pumped in, while the search is still under way.
    EXPECT_FALSE(field->isEnabled()) << "disabled while the speaker searches";
    EXPECT_EQ(lastValues("SearchQuery"), (QStringList{"on", "0", "40"}));
    ZQPandoraSearchItemViewController *results = tab->pandoraSearchList().get();
    ZQSectionedTableView *table = results->contentTable();
    // Five items and three headers make 8 rows: header 0 with rows 1 and 2, header 3 with row 4,
    // header 5 with rows 6 and 7.
    ASSERT_TRUE(pumpUntil([&] { return table->numberOfRows() == 8; }));
    processEvents();
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("on"));
    // Headers, and under each the rows of its own kind with its own "Play …".
    struct Row
    {
        int row;
        QString title;
        QString menu;
    };
    EXPECT_TRUE(table->isGroupRow(0));
    EXPECT_TRUE(table->isGroupRow(3));
    EXPECT_TRUE(table->isGroupRow(5));
    for (const Row &r : {Row{1, "Band A", "Play Artist"}, Row{2, "Mystery", "Play Artist"}, Row{4, "Jazz", "Play Genre"},
                         Row{6, "Song <b>one</b>", "Play Song"}, Row{7, "Song two", "Play Song"}}) {
        SCOPED_TRACE(r.row);
        ASSERT_NE(results->itemAtTableRow(r.row), nullptr);
        EXPECT_EQ(results->itemAtTableRow(r.row)->title(), r.title);
        EXPECT_EQ(menuTexts(menuAtRow(table, r.row)), QStringList{r.menu});
    }
    EXPECT_EQ(menuAtRow(table, 0), nullptr) << "a header offers nothing";
    // Sectioning must not reorder the items themselves. Table rows and item positions therefore
    // differ: Jazz is in row 4 of the table but at position 2 of the list.
    const QStringList listOrder = [&] {
        QStringList out;
        for (const QVariant &value : results->contentItems())
            out << zqMusicItemFromValue(value)->title();
        return out;
    }();
    EXPECT_EQ(listOrder, (QStringList{"Song <b>one</b>", "Band A", "Jazz", "Mystery", "Song two"})) << "items in list order";
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("pandora_create_station_results"));

    // A row's entry creates the station of that row's item.
    menuAtRow(table, 4)->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetCreateNewStation"), QStringList{"g1"});
    table->selectRowIndexes({6}, false);
    // A double click is reported with a row number that doesn't count like the table's, so row 6
    // goes through correctedRow first. An uncorrected number could create a station from the wrong
    // result, not from s1.
    results->doubleClickRow(table->sectionedTableViewController()->correctedRow(6));
    EXPECT_EQ(lastValues("SetCreateNewStation", 2), QStringList{"s1"});

    // No answer: the watchdog gives the field back; the results stay.
    {
        // Lives only inside this block, so time runs normally again for the cancel check.
        qm::test::FakeClock clock;
        fake().setAnswer("SearchQuery", std::string());
        field->setText(QStringLiteral("late"));
        tab->controlPanelViewController()->search();
        ASSERT_TRUE(waitSent(fake(), "SearchQuery", 2));
        EXPECT_FALSE(field->isEnabled());
        // Far enough ahead for the search watchdog to expire without really waiting; its callback
        // then needs the main queue pumped.
        clock.advance(46s);
        pumpMainQueue();
        processEvents();
        EXPECT_TRUE(field->isEnabled());
        EXPECT_EQ(table->numberOfRows(), 8);
    }

    // Cancelling hides the results and forgets the search.
    tab->didCancelSearch();
    EXPECT_FALSE(results->view()->isVisible());
    EXPECT_TRUE(pandora->searchQueryText().isEmpty());
}

TEST_F(PandoraTabsTest, GenreBrowsingShowsTheGenresTheirStationsAndAlwaysAsksAgain)
{
    open(pandoraTabsStations(2));
    choose(1);
    ZQPandoraSearchStackedViewController *tab = create();
    ZQPandoraBrowseStackedViewController *browser = tab->pandoraBrowseList().get();
    // Genres are entries of type "0", which open a further list, while their stations below are of
    // type "2".
    const std::string genres = qm::test::cpmAnswerText(
        QStringLiteral("GenreStations"),
        QStringLiteral("<cpname>Pandora</cpname><category isroot=\"0\">Browse Genre Stations</category><menulist>%1%2</menulist>")
            .arg(pandoraTabsEntry("0", "Rock", "g-rock"), pandoraTabsEntry("0", "Jazz", "g-jazz")));
    fake().setAnswer("GetGenreStations", genres);
    tab->browseGenreButton()->click();
    ASSERT_TRUE(waitSent(fake(), "GetGenreStations"));
    // Both heights shrink to 0 to give the room to the browser; they return to 52 when it is left.
    EXPECT_EQ(tab->searchHeightConstraint(), 0);
    EXPECT_EQ(tab->browseViewConstraint(), 0);
    auto genreList = browser->browserList();
    // Row 1 is the second genre, so its presence means the whole answer has been taken in.
    ASSERT_TRUE(pumpUntil([&] { return genreList->itemAtTableRow(1) != nullptr; }));
    processEvents();
    EXPECT_EQ(genreList->className(), QStringLiteral("ZQPandoraBaseItemViewController"));
    EXPECT_TRUE(genreList->view()->isVisible());
    // The title is the page's own wording, with "Station" in the singular, and not the category
    // text from the answer.
    EXPECT_EQ(genreList->backButtonTitle()->text(), QStringLiteral("Browse Genre Station"));
    qm::test::renderToPng(window, QStringLiteral("pandora_genre_browser"));

    // A genre's stations, above the genre list; "Play Radio" creates a station.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(kPandora, "Pandora", "Rock", false,
                                       pandoraTabsEntry("2", "Classic Rock", "r1") + pandoraTabsEntry("2", "Indie", "r2"), 2));
    genreList->contentTable()->selectRowIndexes({0}, false);
    genreList->doubleClickRow(0);
    // Only the first three values are compared: the id of the chosen genre and the range. Any
    // values after them are left open.
    EXPECT_EQ(lastValues("GetSelectRadioList").mid(0, 3), (QStringList{"g-rock", "0", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return browser->topViewController() != genreList; }));
    auto *rock = dynamic_cast<ZQPandoraSubItemViewController *>(browser->topViewController().get());
    ASSERT_NE(rock, nullptr);
    // The page is put on top before its stations have to be there, so its rows are waited for
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return rock->itemAtTableRow(1) != nullptr; }));
    EXPECT_EQ(rock->backTitle(), QStringLiteral("Rock"));
    rock->contentTable()->selectRowIndexes({1}, false);
    QMenu *menu = menuAtRow(rock->contentTable(), 1);
    EXPECT_EQ(menuTexts(menu), QStringList{"Play Radio"});
    // Row 1 is Indie, hence r2. In the genre browser "Play Radio" creates a station, whereas on
    // the shuffle strip the same words only play.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetCreateNewStation"), QStringList{"r2"});

    // Back from the stations asks for the level above with count 0; the answer is the genre list.
    fake().setAnswer("GetUpperRadioList",
                     serviceListAnswer(kPandora, "Pandora", "Browse Genre Stations", false,
                                       pandoraTabsEntry("0", "Rock", "g-rock"), 1));
    rock->back();
    EXPECT_EQ(lastValues("GetUpperRadioList").mid(0, 2), (QStringList{"0", "0"}));
    // The same page object must come back on top, not a second genre list built from the answer.
    ASSERT_TRUE(pumpUntil([&] { return browser->topViewController() == genreList; }));

    // Back from the genre list returns to the search state; the button asks again, and a stale
    // stations page never shows.
    genreList->back();
    // The height returns only once the step back has been handled, so it serves as the sign that
    // the search state is there again.
    ASSERT_TRUE(pumpUntil([&] { return tab->searchHeightConstraint() == 52; }));
    EXPECT_EQ(tab->browseViewConstraint(), 52);
    EXPECT_EQ(tab->topViewController(), tab->pandoraSearchList());
    tab->browseGenreButton()->click();
    // A second request although the genres were read before: the button doesn't reuse the earlier
    // list.
    ASSERT_TRUE(waitSent(fake(), "GetGenreStations", 2));
    ASSERT_TRUE(pumpUntil([&] { return genreList->view()->isVisible(); }));
    EXPECT_EQ(browser->topViewController(), genreList);
}

} // namespace
