// The service browsers as a user reaches them: the real main window with the application's class
// table (its source list, source menu and service roots), a click on a service in the source list
// selects it on the speaker and shows its root in the browser area.

#include "ui/services/ServiceFixtures.h"

#include "model/speaker/ZQSpeakerSource.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/ApplicationLauncher.h"
#include "ui/services/ZQ7DigitalViewController.h"
#include "ui/services/ZQ8TracksViewController.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQDeezerViewController.h"
#include "ui/services/ZQPandoraSearchStackedViewController.h"
#include "ui/services/ZQPandoraStationsStackedViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQSiriusXMViewController.h"
#include "ui/services/ZQTidalViewController.h"
#include "ui/services/ZQTuneInFavoritesStackedViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQTableColumn.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/services/tracks/ZQ7DigitalPlayListsViewController.h"
#include "ui/services/tracks/ZQ7DigitalTracksItemViewController.h"
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QHeaderView>
#include <QTest>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Runs the real main window against a fake speaker. A test loads canned answers by command name,
// selects a row in the source list, pumps the event loop until the source menu holds the expected
// root, then checks both the widgets and the commands the speaker was sent. An answer has to be in
// place before the step that asks for it, and setting the same command again replaces the earlier
// reply. The log of sent commands grows through a test, so counts are running totals or are taken
// against a number saved just before the step.
class ServiceRootsMainWindowTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failure in the base set-up
        // would otherwise carry on here and use a speaker that may not exist.
        if (HasFatalFailure())
            return;
        // The registry is filled before the controller is built from it further down, since the
        // pages are created by the classes registered here.
        registerShellClassesWithRecordingPanes(registry);
        // The sign-in states are mixed on purpose and set before the window exists. They decide
        // whether a service has its own row at once or appears after More is opened: the first
        // test expects Tidal in the list and SiriusXM absent from it.
        serviceSourceOf(speaker, ZQSourceIDTidalHiFi)->setSignedIn(true);
        serviceSourceOf(speaker, ZQSourceIDSiriusXM)->setSignedIn(false);
        serviceSourceOf(speaker, ZQSourceIDRhapsody)->setSignedIn(true);
        serviceSourceOf(speaker, ZQSourceIDNapster)->setSignedIn(false);
        serviceSourceOf(speaker, ZQSourceIDMelon)->setSignedIn(true);
        serviceSourceOf(speaker, ZQSourceIDBugsMusic)->setSignedIn(false);
        serviceSourceOf(speaker, ZQSourceIDiHeart)->setSignedIn(true);
        serviceSourceOf(speaker, ZQSourceID8Tracks)->setSignedIn(true);
        serviceSourceOf(speaker, ZQSourceIDMurfie)->setSignedIn(false);
        serviceSourceOf(speaker, ZQSourceIDJuke)->setSignedIn(true);
        // These are looked up with a null check, so an id for which the speaker has no source is
        // passed over. The lines above use the pointer directly and need their source to exist.
        for (const QString &id : {QString(ZQSourceIDDeezer), QString(ZQSourceID7digital), QString(ZQSourceIDSpotify),
                                  QString(ZQSourceIDQobuz), QString(ZQSourceIDPandora)})
            if (auto source = serviceSourceOf(speaker, id))
                source->setSignedIn(true);
        // The Spotify page starts no program here.
        qm::ui::setApplicationLauncherForTesting([](const QString &) { return false; });
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
        controller = std::make_unique<ZQMainWindowController>(manager, &players, registry);
        window = showMainWindow(*controller);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // controller and the window without checking them again.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The launcher override is set through a free function and not held by the fixture, so it
        // is replaced with an empty one here to keep it from reaching later tests.
        qm::ui::setApplicationLauncherForTesting({});
        // The controller was built from the manager, the players and the registry, so it goes
        // first, while those still exist. TearDown also runs after a failed SetUp, and resetting
        // an empty pointer does nothing.
        controller.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Returns the index of the first row whose source has this identifier, or -1. Rows without a
    // source are stepped over. The index is also the row number that columnChangeSelected takes,
    // and it is good only until the list changes: opening More adds rows, so callers look it up
    // again afterwards.
    int rowOf(const ZQSourceListViewController &list, const QString &identifier) const
    {
        const auto &rows = list.sourceArray();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].source && rows[i].source->identifier() == identifier)
                return i;
        return -1;
    }

    // The registry and the players are declared before the controller that is given them. Members
    // are destroyed in reverse order, so they outlive the controller even if TearDown did not
    // reset it.
    ZQShellClassRegistry registry;
    qm::test::RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    // Filled by SetUp and used for sizes and pictures. The fixture does not delete it.
    ZQWindow *window = nullptr;
};

// Goes through sixteen services in one window without restarting it, so each root also has to take
// the place of the one before. For each service it checks the command sent, the class of the
// active root and where its view sits.
TEST_F(ServiceRootsMainWindowTest, AClickOnAServiceOpensItsBrowser)
{
    // The controller hands out its panes under a more general type. The cast fails with null if
    // another class was registered for the pane, and the fatal checks below stop the test before
    // the pointer is used.
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    // Both lookups have to come before More is opened, because afterwards SiriusXM has a row as
    // well.
    EXPECT_GE(rowOf(*list, ZQSourceIDTidalHiFi), 0) << "signed in: listed at once";
    EXPECT_EQ(rowOf(*list, ZQSourceIDSiriusXM), -1) << "signed out: under More";
    // Opening More brings in the signed-out services. The loop below depends on it: SiriusXM,
    // Napster, Bugs and Murfie are signed out in SetUp, yet each must be found with a row of 0 or
    // higher.
    list->columnChangeSelected(list->moreRowNum());
    pumpMainQueue();

    struct Case
    {
        QString id;
        QString root;
        // The total of SetCpService commands expected so far, not the number for this case.
        // Deezer, the third case, expects 3. A case added in the middle therefore shifts the
        // numbers of those after it.
        int sent;
    };
    for (const Case &c : {Case{ZQSourceIDTidalHiFi, "ZQTidalViewController", 1},
                          Case{ZQSourceIDSiriusXM, "ZQSiriusXMViewController", 2},
                          Case{ZQSourceIDDeezer, "ZQDeezerViewController", 3},
                          Case{ZQSourceID7digital, "ZQ7DigitalViewController", 4},
                          Case{ZQSourceIDSpotify, "ZQSpotifyViewController", 5},
                          Case{ZQSourceIDQobuz, "ZQQobuzViewController", 6},
                          Case{ZQSourceIDWispMusic, "ZQWispMusicViewController", 7},
                          Case{ZQSourceIDPandora, "ZQPandoraViewController", 8},
                          Case{ZQSourceIDRhapsody, "ZQRhapsodyViewController", 9},
                          Case{ZQSourceIDNapster, "ZQNapsterViewController", 10},
                          Case{ZQSourceIDMelon, "ZQMelOnViewController", 11},
                          Case{ZQSourceIDBugsMusic, "ZQBugsMusicViewController", 12},
                          Case{ZQSourceIDiHeart, "ZQiHeartRadioViewController", 13},
                          Case{ZQSourceID8Tracks, "ZQ8TracksViewController", 14},
                          Case{ZQSourceIDMurfie, "ZQMurfieViewController", 15},
                          Case{ZQSourceIDJuke, "ZQJUKEViewController", 16}}) {
        // Puts the service's id into the failure messages, since the same assertions run for each
        // case.
        SCOPED_TRACE(c.id.toStdString());
        // Found by identifier in each round, so the cases need not follow the order of the rows in
        // the list.
        const int row = rowOf(*list, c.id);
        ASSERT_GE(row, 0);
        list->columnChangeSelected(row);
        // Waiting for the running total makes sure that last() on the next line is the command of
        // this click and not that of the previous service.
        ASSERT_TRUE(waitSent(fake(), "SetCpService", c.sent));
        EXPECT_EQ(sent(fake(), "SetCpService").last().values, QStringList{c.id});
        // The previous root can still be active just after the click, so this polls until the
        // class name matches. The pointer is tested first because there may be no active
        // controller at that moment.
        ASSERT_TRUE(pumpUntil([&] { return menu->activeSourceController() && menu->activeSourceController()->className() == c.root; }));
        QWidget *rootView = menu->activeSourceController()->view();
        // The root has to be a direct child of the source menu's view. A root that was created but
        // never placed in the browser area would pass the class check and fail here.
        EXPECT_EQ(rootView->parentWidget(), menu->view());
        EXPECT_TRUE(rootView->isVisible());
    }
    // Lets pending layout and paint events run, so the picture shows the settled window.
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_siriusxm_signed_out"));
}

// Opens Deezer, double-clicks a release and checks the track table that replaces the list, first
// its contents and then its column widths at the window's default size.
TEST_F(ServiceRootsMainWindowTest, ADeezerTrackListOpensTheDeezerTrackTable)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    const QString deezerName = QStringLiteral("Deezer");
    using qm::test::menuEntry;
    using qm::test::serviceListAnswer;
    // Both answers are set before the row is selected, because opening the service asks for its
    // sub-menus and its current list.
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(deezerName, {"What's Hot", "My library", "Search", "Radio"},
                                                             {"20", "21", "22", "23"}));
    // An entry is given as type, title and content id, and the last argument of the list answer is
    // the number of entries, here one.
    fake().setAnswer("GetCurrentRadioList", serviceListAnswer(deezerName, "What's Hot", "What's Hot", true,
                                                              menuEntry("0", "New releases", "nr"), 1));
    const int row = rowOf(*list, ZQSourceIDDeezer);
    ASSERT_GE(row, 0) << "Deezer in the source list";
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQDeezerViewController");
    }));
    auto *deezer = dynamic_cast<ZQDeezerViewController *>(menu->activeSourceController());
    ASSERT_NE(deezer, nullptr);
    // Evaluated afresh on each call, because the top page changes as lists open. It gives null
    // while the first tab's stack or its top page is not of the expected type, so the waits below
    // test top() before using it.
    auto top = [&] {
        auto stack = std::dynamic_pointer_cast<ZQDeezerStackedViewController>(deezer->stackAt(0));
        return stack ? dynamic_cast<ZQCPMItemViewController *>(stack->topViewController().get()) : nullptr;
    };
    // The double-click below needs a loaded row to hit, so the test waits for the first item and
    // not just for the page.
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->itemAtTableRow(0); }));

    // A double-click on the release opens its album: the Deezer track table, not the stand-in.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(deezerName, "What's Hot", "New releases", false,
                                       menuEntry("11", "Alb", "a1", "<artist>Art</artist>")
                                           + menuEntry("1", "Track 1", "1", "<mediaid>m1</mediaid>")
                                           + menuEntry("1", "Track 2", "2", "<mediaid>m2</mediaid>"),
                                       3));
    // This table belongs to the list page. The track page has its own, which is fetched again
    // further down.
    ZQCustomMenuTableView *table = top()->contentTable();
    // A real mouse event at the centre of the row, sent to the viewport because that is the widget
    // that receives a scroll area's mouse input. It covers the path from the click to the page,
    // which the tests calling doubleClickRow directly leave out.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->className() == QLatin1String("ZQDeezerTracksItemViewController"); }));
    auto *tracks = dynamic_cast<ZQDeezerTracksItemViewController *>(top());
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->nibName(), QStringLiteral("ZQDeezerArtTrackArtistItemViewController"));
    // The answer has three entries but gives two rows: the album entry supplies the heading "Alb",
    // and row 0 is already "Track 1". Waiting for row 1 therefore means that both tracks have
    // arrived.
    ASSERT_TRUE(pumpUntil([&] { return tracks->itemAtTableRow(1) != nullptr; }));
    EXPECT_EQ(tracks->albumTitle()->text(), QStringLiteral("Alb"));
    EXPECT_EQ(tracks->itemAtTableRow(0)->title(), QStringLiteral("Track 1"));
    EXPECT_TRUE(tracks->view()->isVisible());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_deezer_track_table"));

    // At the window's default width every column title shows whole within the browsing area.
    ASSERT_EQ(window->width(), 1200);
    ZQCustomMenuTableView *trackTable = tracks->contentTable();
    QHeaderView *header = trackTable->horizontalHeader();
    int titled = 0;
    // Measures each titled column in the header's viewport coordinates. Columns with an empty
    // title are left out, as they have no text that could be cut.
    for (int i = 0; i < trackTable->numberOfColumns(); ++i) {
        ZQTableColumn *column = trackTable->tableColumn(i);
        if (column->title().isEmpty())
            continue;
        ++titled;
        SCOPED_TRACE(column->title().toStdString());
        // The position is relative to the visible part of the header, so it is negative for a
        // column scrolled off to the left, which the first check below catches.
        const int left = header->sectionViewportPosition(i);
        const int width = header->sectionSize(i);
        const double title = column->headerCell()->cellSizeForBounds(QRectF()).width();
        EXPECT_GE(left, 0);
        // For example, a column starting at 900 and 300 wide ends at 1200 and fails in a viewport
        // 1150 wide, even though its title might still be readable.
        EXPECT_LE(left + width, trackTable->viewport()->width()) << "cut by the area's edge";
        // The header cell reports the width its title needs, and 10 more is required for the
        // insets: a title measuring 42 needs a column of at least 52.
        EXPECT_GE(width, title + 10) << "the title with its insets";
    }
    // Also keeps the loop from passing without having checked anything, as it would if the columns
    // had no titles.
    EXPECT_EQ(titled, 3) << "Name, Artist and Album";
}

// Goes two levels deep, from the tab's list to the playlists page and on to one playlist's tracks,
// and then plays a ticked track. Both levels are loaded by the same command, so its answer is
// replaced between the two double-clicks.
TEST_F(ServiceRootsMainWindowTest, SevenDigitalPlaylistsOpenThePlaylistsPageAndAPlaylistItsTrackTable)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    const QString seven = QStringLiteral("7digital");
    using qm::test::menuEntry;
    using qm::test::serviceListAnswer;
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(seven, {"Your Music", "Store"}, {"30", "31"}));
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(seven, "Your Music", "Your Music", true,
                                       menuEntry("0", "Collection", "collection") + menuEntry("0", "Playlists", "playlists"), 2));
    const int row = rowOf(*list, ZQSourceID7digital);
    ASSERT_GE(row, 0);
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQ7DigitalViewController");
    }));
    auto *root = dynamic_cast<ZQ7DigitalViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    auto top = [&] { return dynamic_cast<ZQCPMItemViewController *>(root->browserVC()->topViewController().get()); };
    // "Playlists" is the second entry, so the wait is for row 1, the row that is opened next.
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->itemAtTableRow(1); }));

    // Playlists: the user's playlists in the playlists page, not the stand-in.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(seven, "Your Music", "Playlists", false,
                                       menuEntry("7", "Road trip", "p1") + menuEntry("7", "Gym", "p2"), 2));
    // Calls the page's double-click handler directly; no mouse event or row geometry is involved.
    top()->doubleClickRow(1);
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->className() == QLatin1String("ZQ7DigitalPlayListsViewController"); }));
    auto *playlists = dynamic_cast<ZQ7DigitalPlayListsViewController *>(top());
    ASSERT_NE(playlists, nullptr);
    // The page can be on top before its list has arrived, so its class and its rows are waited for
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return playlists->itemAtTableRow(1) != nullptr; }));
    EXPECT_EQ(playlists->itemAtTableRow(0)->title(), QStringLiteral("Road trip"));
    EXPECT_TRUE(playlists->view()->isVisible());
    EXPECT_TRUE(playlists->createPlaylistButton()->isVisible());
    EXPECT_NE(playlists->backButton(), nullptr);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_7digital_playlists"));

    // A playlist's tracks: the 7digital track table, whose tick offers Delete.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(seven, "Your Music", "Playlists", false,
                                       menuEntry("1", "Song A", "t1", "<mediaid>m1</mediaid>")
                                           + menuEntry("1", "Song B", "t2", "<mediaid>m2</mediaid>"),
                                       2));
    playlists->doubleClickRow(0);
    // This is the second request of its kind in the test; the first opened the Playlists page. The
    // first value, p1, is the content id given to "Road trip" above, which shows that row 0 passes
    // on its own id.
    EXPECT_EQ(lastValues("GetSelectRadioList", 2), (QStringList{"p1", "0", "40", "0"}));
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->className() == QLatin1String("ZQ7DigitalTracksItemViewController"); }));
    auto *tracks = dynamic_cast<ZQ7DigitalTracksItemViewController *>(top());
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->nibName(), QString::fromLatin1(kZQ7DigitalArtTrackArtistItemViewControllerNibName));
    ASSERT_TRUE(pumpUntil([&] { return tracks->itemAtTableRow(1) != nullptr; }));
    // Ticking a row brings up the page's buttons. Inside a playlist that means Delete, while the
    // button for adding to a playlist stays hidden.
    tracks->selectItem(0);
    EXPECT_TRUE(tracks->deleteButton()->isVisible());
    EXPECT_FALSE(tracks->addToPlaylistButton()->isVisible());
    // The stack's Play plays the ticked track through the content provider.
    ZQControlPanelViewController *panel = root->browserVC()->controlPanelViewController();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->playButton(), nullptr);
    EXPECT_TRUE(panel->playButton()->isVisible());
    panel->playButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetPlaySelectItems"));
    // The closing tag straight after t1 shows that no item follows it, so the unticked "Song B" is
    // not sent after the ticked track.
    EXPECT_NE(sent(fake(), "SetPlaySelectItems").last().text.indexOf(QStringLiteral("<item>t1</item></p>")), -1);
    // Checked after the play command has been seen, so Play has already taken its route and a
    // playlist playback command would be one too many.
    EXPECT_EQ(sentCount("SetPlaylistPlaybackControl"), 0);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_7digital_playlist_tracks"));
}

// Starts on the ordinary list page and checks that "Favorite Tracks" opens the track table with
// its buy layout. The class is checked before and after the double-click, so the change of page is
// certain to come from it.
TEST_F(ServiceRootsMainWindowTest, EightTracksFavoriteTracksOpenTheTrackTableWithItsBuyColumn)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    const QString eight = QStringLiteral("8tracks");
    using qm::test::menuEntry;
    using qm::test::serviceListAnswer;
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(eight, {"Home", "Explore", "Search"}, {"h", "e", "s"}));
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(eight, "Home", "Home", true,
                                       menuEntry("0", "Favorite Tracks", "fav") + menuEntry("0", "Collections", "col"), 2));
    const int row = rowOf(*list, ZQSourceID8Tracks);
    ASSERT_GE(row, 0);
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQ8TracksViewController");
    }));
    auto *root = dynamic_cast<ZQ8TracksViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    // Follows the stack of the favourites tab. A top page of another type gives null, which the
    // waits treat as not ready yet.
    auto top = [&] { return dynamic_cast<ZQCPMItemViewController *>(root->favoritesVC()->topViewController().get()); };
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->itemAtTableRow(1); }));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    EXPECT_EQ(top()->className(), QStringLiteral("ZQ8TracksBaseItemViewController"));

    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(eight, "Home", "Favorite Tracks", false,
                                       menuEntry("1", "Harbour Lights", "t1", "<mediaid>8m1</mediaid><artist>Mara Field</artist>")
                                           + menuEntry("1", "Low Tide", "t2", "<mediaid>8m2</mediaid>"),
                                       2));
    top()->doubleClickRow(0);
    // The content id "fav" comes from the first entry of the list above, so the request proves
    // that row 0 was opened and not "Collections".
    EXPECT_EQ(lastValues("GetSelectRadioList"), (QStringList{"fav", "0", "40", "0"}));
    ASSERT_TRUE(pumpUntil([&] { return top() && top()->className() == QLatin1String("ZQ8TracksTracksItemViewController"); }));
    auto *tracks = dynamic_cast<ZQ8TracksTracksItemViewController *>(top());
    ASSERT_NE(tracks, nullptr) << "the registered track table, not the stand-in";
    // The layout name and the buy flag are checked together: one decides which page design is
    // loaded, the other is the controller's own state.
    EXPECT_EQ(tracks->nibName(), QString::fromLatin1(kZQ8TracksBuyTrackItemViewControllerNibName));
    EXPECT_TRUE(tracks->buyFlag());
    ASSERT_TRUE(pumpUntil([&] { return tracks->itemAtTableRow(1) != nullptr; }));
    EXPECT_TRUE(tracks->view()->isVisible());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_8tracks_favorite_tracks"));
}

// One answer carries both groups of the tab, and the test checks that its two entries are split
// into separate grids.
TEST_F(ServiceRootsMainWindowTest, TuneInsFollowingTabShowsThePresetsAndFavouritesGrids)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    // The two entries differ in their kind: "Jazz" has the kind speaker and "News" an empty one.
    // That difference puts one item in each grid instead of two in the same grid.
    fake().setAnswer("GetPresetList",
                     qm::test::cpmAnswerText(QStringLiteral("PresetList"),
                                             QStringLiteral("<presetlisttype>all</presetlisttype><presetlist>"
                                                            "<preset><kind>speaker</kind><title>Jazz</title><contentid>0</contentid><mediaid>p0</mediaid></preset>"
                                                            "<preset><kind></kind><title>News</title><contentid>3</contentid><mediaid>f0</mediaid></preset>"
                                                            "</presetlist>")));
    // SetUp does not set TuneIn's sign-in state, so the row may be there already or only after
    // More is opened. The number is looked up again after opening, since the first result was -1.
    int row = rowOf(*list, ZQSourceIDTuneIn);
    if (row < 0) {
        list->columnChangeSelected(list->moreRowNum());
        pumpMainQueue();
        row = rowOf(*list, ZQSourceIDTuneIn);
    }
    ASSERT_GE(row, 0) << "TuneIn in the source list";
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQTuneInViewController");
    }));
    auto *tuneInRoot = dynamic_cast<ZQTuneInViewController *>(menu->activeSourceController());
    ASSERT_NE(tuneInRoot, nullptr);
    auto *following = dynamic_cast<ZQTuneInFavoritesStackedViewController *>(tuneInRoot->favoritesVC().get());
    ASSERT_NE(following, nullptr) << "the registered Following tab";
    // The tab asks for the presets by itself when it is shown, so no further click is needed.
    ASSERT_TRUE(waitSent(fake(), "GetPresetList"));
    auto *page = following->favoritesItemViewController().get();
    // Waits for the grid in slot 3, the later of the two checked, so that both groups are in place
    // before the counts are read.
    ASSERT_TRUE(pumpUntil([&] { return page->gridAtSlot(3) != nullptr; }));
    EXPECT_EQ(tuneInRoot->selectedTabIndex(), 0);
    EXPECT_TRUE(page->tableView()->isVisible());
    EXPECT_EQ(page->gridAtSlot(1)->count(), 1);
    EXPECT_EQ(page->gridAtSlot(3)->count(), 1);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_tunein_following"));
}

// Pandora's stations in the speaker's answer: the shuffle station "0", then p1, p2, ...
std::string mainWindowPandoraStations(int count, const QString &sortType, const QString &sortOrder)
{
    // The entries are collected as one string because the list answer takes them ready-made,
    // together with their number.
    QString entries;
    // The shuffle station is part of the count. A count of 3 gives Shuffle with id 0, Station 1
    // with p1 and Station 2 with p2, so row n of the table holds pn from row 1 on, which the tests
    // below use to predict ids.
    for (int i = 0; i < count; ++i)
        entries += qm::test::menuEntry(QStringLiteral("2"), i == 0 ? QStringLiteral("Shuffle") : QStringLiteral("Station %1").arg(i),
                                       i == 0 ? QStringLiteral("0") : QStringLiteral("p%1").arg(i),
                                       QStringLiteral("<mediaid>pm%1</mediaid>").arg(i));
    // The sort type and order travel inside the answer. The source takes its sort from there, and
    // the sort buttons follow the source.
    return qm::test::serviceListAnswer(QStringLiteral("Pandora"), QStringLiteral("Pandora"), QStringLiteral("Pandora"), true,
                                       entries, count, 0, -1, QStringLiteral("RadioList"),
                                       QStringLiteral("<sorttype>%1</sorttype><sortorder>%2</sortorder>").arg(sortType, sortOrder));
}

// Follows the Stations tab through loading, sorting, a request that gets no reply, the row menu
// and both ways of deleting. The steps build on each other: the 80 stations loaded early on are
// the rows the later ones tick, select and delete.
TEST_F(ServiceRootsMainWindowTest, PandorasStationsTabSortsPlaysAndDeletesThroughTheSpeaker)
{
    using namespace std::chrono_literals;
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(QStringLiteral("Pandora"), {"Stations", "Create Station"}, {"40", "41"}));
    fake().setAnswer("GetCurrentRadioList", mainWindowPandoraStations(5, QStringLiteral("name"), QStringLiteral("desc")));
    const int row = rowOf(*list, ZQSourceIDPandora);
    ASSERT_GE(row, 0) << "Pandora in the source list";
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQPandoraViewController");
    }));
    auto *root = dynamic_cast<ZQPandoraViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    auto *stations = dynamic_cast<ZQPandoraStationsStackedViewController *>(root->stackAt(0).get());
    ASSERT_NE(stations, nullptr) << "the registered Stations tab, not the stand-in";
    ASSERT_NE(dynamic_cast<ZQPandoraSearchStackedViewController *>(root->stackAt(1).get()), nullptr);
    ZQPandoraStationsItemViewController *page = stations->pandoraStationsList().get();
    ZQSectionedTableView *table = page->contentTable();
    // The five rows are the five stations of the answer, shuffle station included.
    ASSERT_TRUE(pumpUntil([&] { return table->numberOfRows() == 5; }));
    EXPECT_TRUE(stations->byAlphabetButton()->isChecked()) << "the speaker's sort: by name";

    // Showing the tab hides the list and asks for the first 40 in the source's sort.
    fake().setAnswer("BrowseMainSorted", mainWindowPandoraStations(80, QStringLiteral("date"), QStringLiteral("desc")));
    // Calls the tab's own handler directly. Nothing is pumped before the next check, so it sees
    // the table hidden while the answer is still outstanding.
    stations->didSelectItemViewController();
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(lastValues("BrowseMainSorted"), (QStringList{"0", "40", "1", "0"}));
    // Both conditions are needed: the row count shows that the new answer has replaced the five
    // old rows, the visibility that the list has been brought back.
    ASSERT_TRUE(pumpUntil([&] { return table->numberOfRows() == 80 && table->isVisible(); }));
    // The buttons changed although none was clicked: the answer reports the sort type "date", and
    // they follow it.
    EXPECT_TRUE(stations->byDateButton()->isChecked());
    EXPECT_FALSE(stations->byAlphabetButton()->isChecked());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_pandora_stations"));

    // The button already on sends nothing; A-Z asks for the 80 loaded; no answer: the watchdog
    // puts the buttons back to the source's sort.
    stations->byDateButton()->click();
    // Empties the queues first, so a request sent by mistake would already be in the count below,
    // which still has to be the single one from showing the tab.
    drainQueues();
    EXPECT_EQ(sentCount("BrowseMainSorted"), 1);
    EXPECT_TRUE(stations->byDateButton()->isChecked());
    {
        // The fake clock lives only inside this block, so the steps after it do not run under it.
        qm::test::FakeClock clock;
        fake().setAnswer("BrowseMainSorted", std::string());
        stations->byAlphabetButton()->click();
        // The range grows from 40 to 80 because 80 stations are now loaded, and a new order has to
        // cover them all.
        EXPECT_EQ(lastValues("BrowseMainSorted", 2), (QStringList{"0", "80", "1", "1"}));
        // The button switches as soon as it is clicked, before any reply, and the loader covers
        // the view meanwhile. That early switch is what has to be undone if the speaker stays
        // silent.
        EXPECT_TRUE(stations->byAlphabetButton()->isChecked());
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stations->view()));
        // Moves the clock far enough for the watchdog to run out without really waiting; the pump
        // after it lets the resulting work run.
        clock.advance(46s);
        pumpMainQueue();
        EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stations->view()));
        // The buttons return to date because that was the sort of the last answer received. The
        // name sort was never confirmed.
        EXPECT_TRUE(stations->byDateButton()->isChecked());
        EXPECT_FALSE(stations->byAlphabetButton()->isChecked());
    }

    // Row 0 is the shuffle station: only "Play Radio".
    QMenu *shuffle = table->menuForEvent(table->rectOfRow(0).center(), true);
    ASSERT_NE(shuffle, nullptr);
    ASSERT_EQ(shuffle->actions().size(), 1);
    EXPECT_EQ(shuffle->actions().front()->text(), QStringLiteral("Play Radio"));

    // The bar's Delete asks No, then Yes; Yes deletes the ticked stations, then asks for the radio
    // information.
    page->selectItem(1);
    page->selectItem(2);
    ZQControlPanelViewController *panel = stations->controlPanelViewController();
    ASSERT_TRUE(panel->deleteButton()->isVisible());
    panel->deleteButton()->click();
    QMessageBox *alert = stations->deleteAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->buttons().at(0)->text(), qm::localized("COM_SID_NO"));
    EXPECT_EQ(alert->buttons().at(1)->text(), qm::localized("COM_SID_YES"));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    // Remembers the length of the request log, so the name checks below look only at what the
    // answer Yes has caused.
    const size_t before = fake().requests().size();
    // The radio information may have been asked for earlier, so the wait below is for one more
    // than this number.
    const int radioInfos = sentCount("GetRadioInfo");
    alert->buttons().at(1)->click();
    pumpMainQueue();
    ASSERT_TRUE(waitSent(fake(), "GetRadioInfo", radioInfos + 1));
    // The filter also matches the single form, SetDeleteStation. Exactly one hit therefore means
    // that both stations went out in one command and none was deleted separately.
    EXPECT_EQ(names(fake(), before).filter(QStringLiteral("Delete")), QStringList{"SetDeleteStations"});
    // Compares positions in the log. The last radio request is used because an earlier one may
    // stand before the deletion.
    EXPECT_LT(names(fake(), before).indexOf(QStringLiteral("SetDeleteStations")),
              names(fake(), before).lastIndexOf(QStringLiteral("GetRadioInfo")));
    EXPECT_NE(sent(fake(), "SetDeleteStations").last().text.indexOf(QStringLiteral("<item>p1</item><item>p2</item>")), -1);
    EXPECT_TRUE(page->selectedItems().isEmpty());
    // With the ticks cleared by the deletion, the button is hidden again.
    EXPECT_TRUE(panel->deleteButton()->isHidden());
    ZQLoaderView::removeLoaderFromView(stations->view());

    // The Delete key deletes the selected station at once.
    table->selectRowIndexes({3}, false);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    // Row 3 still holds p3, so the rows have not moved up since p1 and p2 were deleted; with those
    // two gone from the table it would hold p5.
    EXPECT_EQ(lastValues("SetDeleteStation"), QStringList{"p3"});
    // Unlike the panel's Delete, the key puts up no question first.
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
}

// Types a search, checks how the mixed results are grouped, creates a station from one of them,
// and then leaves the tab and comes back to see that the search is gone.
TEST_F(ServiceRootsMainWindowTest, PandorasCreateStationTabSearchesInSectionsAndOpensEmpty)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(QStringLiteral("Pandora"), {"Stations", "Create Station"}, {"40", "41"}));
    fake().setAnswer("GetCurrentRadioList", mainWindowPandoraStations(3, QStringLiteral("date"), QStringLiteral("desc")));
    list->columnChangeSelected(rowOf(*list, ZQSourceIDPandora));
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQPandoraViewController");
    }));
    auto *root = dynamic_cast<ZQPandoraViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    // Waits until the root has settled on its first tab, so a late selection by the root cannot
    // undo the choice made below.
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0; }));
    // Works in two steps: it moves the tab bar's selection and then calls the root's handler with
    // the controller now selected, so that the root reacts as it does to a change of tab.
    auto choose = [&](int tab) {
        root->tabBarController()->selectViewControllerWithIndex(tab);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
        processEvents();
    };
    choose(1);
    auto *create = dynamic_cast<ZQPandoraSearchStackedViewController *>(root->stackAt(1).get());
    ASSERT_NE(create, nullptr);
    ZQSearchField *field = create->controlPanelViewController()->searchField();
    ASSERT_TRUE(field->isVisible());

    // Written out by hand because each entry needs a cat attribute. The attribute decides the
    // section: artist goes to Artists, genre to Genres and track to Songs.
    const QString entries = QStringLiteral("<menuitem type=\"2\" cat=\"artist\"><title>Adele</title><contentid>a1</contentid><mediaid>ma</mediaid></menuitem>"
                                           "<menuitem type=\"2\" cat=\"genre\"><title>Ambient</title><contentid>g1</contentid><mediaid>mg</mediaid></menuitem>"
                                           "<menuitem type=\"2\" cat=\"track\"><title>All of me</title><contentid>t1</contentid><mediaid>mt</mediaid></menuitem>");
    fake().setAnswer("SearchQuery", qm::test::serviceListAnswer(QStringLiteral("Pandora"), QStringLiteral("Search"), QStringLiteral("Search"),
                                                                true, entries, 3, 0, -1, QStringLiteral("QueryList"),
                                                                QStringLiteral("<searchquery>a</searchquery>")));
    field->setFocus();
    // Typed as key events, so the text passes through the field itself, and Return is what starts
    // the search.
    QTest::keyClicks(field, QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(lastValues("SearchQuery"), (QStringList{"a", "0", "40"}));
    ZQPandoraSearchItemViewController *results = create->pandoraSearchList().get();
    ZQSectionedTableView *table = results->contentTable();
    // Three results take six rows, because each of the three sections adds a heading row.
    ASSERT_TRUE(pumpUntil([&] { return table->numberOfRows() == 6; }));
    QStringList sections;
    // Collected in the order of the container, so the comparison below checks the order of the
    // sections as well as their titles.
    for (const auto &[title, items] : table->sectionedTableViewController()->sectionedDictionary())
        sections << title;
    EXPECT_EQ(sections, (QStringList{"Artists", "Genres", "Songs"}));
    EXPECT_TRUE(results->view()->isVisible());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_pandora_create_station"));

    // A result creates its station.
    table->selectRowIndexes({5}, false);
    // Table rows include the headings, so the row is first converted by correctedRow before the
    // page's handler gets it. The id t1 in the command below confirms that the conversion ended on
    // the track.
    results->doubleClickRow(table->sectionedTableViewController()->correctedRow(5));
    EXPECT_EQ(lastValues("SetCreateNewStation"), QStringList{"t1"});

    // Choosing the tab again shows an empty field and no results.
    choose(0);
    choose(1);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(results->view()->isVisible());
    EXPECT_EQ(create->searchHeightConstraint(), 52);
}

// Checks two pages that have classes of their own: the create-station page, requested by its
// category name, and the favourites tab, reached by changing tabs.
TEST_F(ServiceRootsMainWindowTest, IHeartRadiosFavouritesTabAndCreateStationPageAreTheRegisteredOnes)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    const QString iheart = QStringLiteral("iHeartRadio");
    using qm::test::menuEntry;
    using qm::test::serviceListAnswer;
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(iheart, {"Discover", "Favorites"}, {"50", "51"}));
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(iheart, "Discover", "Discover", true, menuEntry("0", "Create Station", "cs"), 1));
    int row = rowOf(*list, ZQSourceIDiHeart);
    ASSERT_GE(row, 0) << "iHeartRadio in the source list";
    list->columnChangeSelected(row);
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQiHeartRadioViewController");
    }));
    auto *root = dynamic_cast<ZQiHeartRadioViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0; }));
    // The cast to the browsing source gives access to the sub-menus and the current list, which
    // the test waits for and then changes by hand.
    auto source = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(serviceSourceOf(speaker, ZQSourceIDiHeart));
    // Both sub-menus have to be in before the list is emptied and the tabs are used, so that the
    // opening of the service is not still under way.
    ASSERT_TRUE(pumpUntil([&] { return source->submenus().size() == 2; }));

    // "Create Station" with an empty list: the registered create-station page.
    source->setCurrentRadioList({});
    // Asks the tab for the page of this category without a click. The result is kept in a local
    // variable, so it stays alive for the cast although it is not shown.
    auto page = root->discoverVC()->subControllerForCategoryName(QStringLiteral("Create Station"));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<ZQiHeartRadioCreateStationItemViewController *>(page.get()), nullptr) << "not the stand-in";

    // The favourites tab asks for the main list and shows its favourites as a grid.
    auto *favourites = dynamic_cast<ZQiHeartRadioFavoritesStackedViewController *>(root->stackAt(1).get());
    ASSERT_NE(favourites, nullptr) << "the registered favourites tab";
    // The same command supplied the Discover list earlier, so its answer has to be replaced before
    // the tab changes.
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(iheart, "Favorites", "Favorites", true,
                                       menuEntry("2", "Z100", "z1", "<mediaid>ih1</mediaid>")
                                           + menuEntry("2", "KISS FM", "k2", "<mediaid>ih2</mediaid>"),
                                       2));
    // Opening the service has already asked for the list, so the wait below is for one request
    // beyond this number.
    const int lists = sentCount("GetCurrentRadioList");
    // Changes the tab in two steps, first the tab bar's selection and then the root's handler,
    // which makes the root act on it.
    root->tabBarController()->selectViewControllerWithIndex(1);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    ZQTuneInFavoritesItemViewController *grids = favourites->favoritesItemViewController().get();
    // Waits for the count as well as for the grid, as the grid could exist before its two stations
    // are in it.
    ASSERT_TRUE(pumpUntil([&] { return grids->gridAtSlot(1) && grids->gridAtSlot(1)->count() == 2; }));
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_TRUE(grids->tableView()->isVisible());
    // One group only: with no presets here, the slot that holds the second grid on the TuneIn page
    // stays empty.
    EXPECT_EQ(grids->gridAtSlot(3), nullptr);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_iheartradio_favorites"));
}

// Amazon is selected with a command of its own, not SetCpService. The test also shows that the
// current sub-menu finds its tab by name and not by position.
TEST_F(ServiceRootsMainWindowTest, AmazonOpensFromTheSourceListWithItsTabsByName)
{
    auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
    auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu, nullptr);
    const QString amazonName = QStringLiteral("Amazon");
    // SetUp leaves Amazon's sign-in state alone, so it is set here, before the row is selected.
    serviceSourceOf(speaker, ZQSourceIDAmazon)->setSignedIn(true);
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(amazonName, {"Songs", "Albums", "Artists"}, {"81", "82", "83"}));
    // The current list is that of "Artists", the third sub-menu at index 2, while the test expects
    // the tab at index 1. Opening a tab by the sub-menu's position would therefore fail.
    fake().setAnswer("GetCurrentRadioList",
                     qm::test::serviceListAnswer(amazonName, "Artists", "Artists", true,
                                                 qm::test::menuEntry("3", "Avery Lane", "a1", "<album>4</album>")
                                                     + qm::test::menuEntry("3", "Bluebell Choir", "a2", "<album>1</album>"),
                                                 2));
    const int row = rowOf(*list, ZQSourceIDAmazon);
    ASSERT_GE(row, 0) << "Amazon is listed signed in or not";
    // Taken before the click, because the command may already have been sent while the window was
    // opening.
    const int selects = int(sent(fake(), "SetSelectAmazonCP").size());
    list->columnChangeSelected(row);
    ASSERT_TRUE(waitSent(fake(), "SetSelectAmazonCP", selects + 1));
    ASSERT_TRUE(pumpUntil([&] {
        return menu->activeSourceController()
               && menu->activeSourceController()->className() == QLatin1String("ZQAmazonViewController");
    }));
    auto *root = dynamic_cast<ZQAmazonViewController *>(menu->activeSourceController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->view()->parentWidget(), menu->view());
    EXPECT_TRUE(root->view()->isVisible());
    // The current sub-menu, "Artists", lands in the Artists tab in its letter sections.
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
    auto *page = dynamic_cast<ZQCPMItemViewController *>(root->amazonArtistsStackedViewController()->topViewController().get());
    ASSERT_NE(page, nullptr);
    // Two artists with different first letters give four rows: a heading, Avery Lane, a second
    // heading and Bluebell Choir. Row 3 is the last one, so once it has an item the whole list is
    // there.
    ASSERT_TRUE(pumpUntil([&] { return page->itemAtTableRow(3) != nullptr; }));
    EXPECT_TRUE(page->contentTable()->isGroupRow(0));
    EXPECT_EQ(page->itemAtTableRow(3)->title(), QStringLiteral("Bluebell Choir"));
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_amazon_artists"));
}

} // namespace
