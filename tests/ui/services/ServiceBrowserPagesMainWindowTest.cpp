// Service browser pages as a user meets them in the real main window: a service chosen in the
// source list, its tabs clicked, and what the pages then draw and send.

#include "ui/services/ServiceFixtures.h"

#include "model/cache/ZQCache.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ApplicationLauncher.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQQobuzViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/services/ZQiHeartRadioCreateStationItemViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQTableColumn.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQTabBar.h"
#include "ui/widgets/ZQTabBarController.h"
#include "ui/widgets/ZQTabBarItem.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;
using qm::test::subMenuAnswer;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter watches through an event filter, so the widget needs no subclass and does not
    // own it. Qt drops the filter when the counter is destroyed, so one on a test's stack stops
    // counting at the end of its scope.
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints as it would unwatched.
        // Returning true would swallow the paints and leave nothing for later screen grabs to
        // show.
        return false;
    }
};

// Runs the whole main window against the base fixture's fake speaker. A test sets the fake's
// answers first, opens a service through the source list, then clicks tabs, rows or headers and
// checks both the requests the fake received and what the widgets show.
class ServiceBrowserPagesMainWindowTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the main window would be built on a speaker and manager that may not be ready.
        if (HasFatalFailure())
            return;
        registerShellClassesWithRecordingPanes(registry);
        // The services are signed in before the window is built, so their roots can open on lists
        // rather than on a sign-in form. A service for which no source is found is passed over.
        for (const QString &id : {QString(ZQSourceIDTidalHiFi), QString(ZQSourceIDiHeart), QString(ZQSourceIDQobuz),
                                  QString(ZQSourceIDSpotify), QString(ZQSourceIDAmazon)})
            if (auto source = serviceSourceOf(speaker, id))
                source->setSignedIn(true);
        // This launcher ignores its argument and reports failure, so nothing outside the test gets
        // started. It is set through a free function and would outlast the fixture, which is why
        // TearDown hands back an empty one.
        qm::ui::setApplicationLauncherForTesting([](const QString &) { return false; });
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
        controller = std::make_unique<ZQMainWindowController>(manager, &players, registry);
        window = showMainWindow(*controller);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // window without checking it again.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        qm::ui::setApplicationLauncherForTesting({});
        // The controller was given the manager, the players and the registry, so it goes before
        // the base fixture takes its own part down. TearDown also runs after a failed SetUp, when
        // resetting an empty pointer does nothing.
        controller.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Clicks the service's row in the source list (opening More first when it is listed there)
    // and waits for its root in the browsing area; null when it never came.
    ZQServiceViewController *openService(const QString &identifier, const QString &rootClass)
    {
        auto *list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
        auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
        if (!list || !menu)
            return nullptr;
        // Looks the row up afresh at each call, because opening More changes the listed rows and
        // an index taken earlier could point at another one. Rows without a source are skipped,
        // and -1 means the service is not listed.
        auto rowOf = [&] {
            const auto &rows = list->sourceArray();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].source && rows[i].source->identifier() == identifier)
                    return i;
            return -1;
        };
        if (rowOf() < 0) {
            list->columnChangeSelected(list->moreRowNum());
            pumpMainQueue();
        }
        if (rowOf() < 0)
            return nullptr;
        // The selection is handed straight to the list's handler, without a mouse event. The root
        // arrives later, so the wait below compares class names: until the switch is done the
        // active controller may be none, or the root of the service opened before.
        list->columnChangeSelected(rowOf());
        if (!pumpUntil([&] { return menu->activeSourceController() && menu->activeSourceController()->className() == rootClass; }))
            return nullptr;
        return dynamic_cast<ZQServiceViewController *>(menu->activeSourceController());
    }
    // A click on the tab at `index` of the root's tab bar, where the user clicks.
    static void clickTab(ZQServiceViewController *root, int index)
    {
        // QList::value gives null for an index out of range, so a missing tab is reported by the
        // assertion instead of crashing. That ASSERT leaves only this helper; the calling test
        // carries on.
        ZQTabBarItem *tab = root->tabBarController()->tabBar()->items().value(index);
        ASSERT_NE(tab, nullptr) << index;
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        pumpMainQueue();
    }

    // The registry and the players are declared before the controller, so they are destroyed after
    // it even if TearDown's reset were skipped.
    ZQShellClassRegistry registry;
    qm::test::RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    ZQWindow *window = nullptr;
};

// Guards against a loop in which painting a row asks for its picture, the cache answers at once,
// and the answer triggers another paint. The test stores the pictures first, waits for the list to
// settle, then counts paints and image requests.
TEST_F(ServiceBrowserPagesMainWindowTest, TuneInsBrowseListWithCachedPicturesStopsPainting)
{
    // Stations whose pictures the image cache holds already: it answers at once.
    const int stations = 12;
    QString entries;
    for (int i = 0; i < stations; ++i) {
        const QUrl address(QStringLiteral("http://127.0.0.1:9/tunein-browse-%1.png").arg(i));
        // The cache is filled under the same address the entry carries as its thumbnail, and
        // before the list is requested. Otherwise the page would have to fetch the picture, and
        // the immediate answer this test depends on would not happen.
        ZQCache::defaultCache().internalCache()->store(address, qm::test::servicePng(Qt::green));
        entries += QStringLiteral("<menuitem type=\"2\"><title>Station %1</title><contentid>c%1</contentid>"
                                  "<mediaid>m%1</mediaid><thumbnail>%2</thumbnail><artist>Artist %1</artist></menuitem>")
                       .arg(i)
                       .arg(address.toString());
    }
    // Both counts are 12, the number of entries sent, so the answer describes a complete list with
    // no further part to ask for. The first arg call fills both count markers and the second puts
    // in the entries.
    fake().setAnswer("BrowseMainTuneIn",
                     qm::test::cpmAnswerText(QStringLiteral("RadioList"),
                                             QStringLiteral("<cpname>TuneIn</cpname><root>Browse</root><category isroot=\"1\">Browse</category>"
                                                            "<startindex>0</startindex><listcount>%1</listcount><totallistcount>%1</totallistcount>"
                                                            "<menulist>%2</menulist>")
                                                 .arg(stations)
                                                 .arg(entries)));
    auto *root = dynamic_cast<ZQTuneInViewController *>(openService(ZQSourceIDTuneIn, QStringLiteral("ZQTuneInViewController")));
    ASSERT_NE(root, nullptr);
    clickTab(root, 1);
    ASSERT_TRUE(waitSent(fake(), "BrowseMainTuneIn"));
    auto *page = dynamic_cast<ZQTuneInBaseItemViewController *>(root->browserVC()->browserList().get());
    ASSERT_NE(page, nullptr);
    ZQCustomMenuTableView *table = page->contentTable();
    // Having the items is not enough: rows are painted, and pictures asked for, only once the
    // table is visible, so both are awaited.
    ASSERT_TRUE(pumpUntil([&] { return page->contentItems().size() == stations && table->isVisible(); }));
    // The pictures reach the items and the rows show them.
    ASSERT_TRUE(pumpUntil([&] {
        auto first = page->itemAtIndex(0);
        return first && first->albumThumbnail().pixelColor(0, 0) == QColor(Qt::green);
    }));
    // Repaints still pending from the arrival of the pictures are worked off here, before the
    // counter is attached, so that they are not counted as restlessness.
    pumpMainQueue();
    processEvents();

    // Once drawn, the list stays still: a row's picture is not asked for again at every paint.
    PaintCounter counter(table->viewport());
    // Posted events are delivered explicitly and then the event loop runs, 300 times over. A list
    // that repaints itself after each picture answer would gather paints far beyond the limit of
    // two, while a settled one has time to show that it stays still.
    for (int turn = 0; turn < 300; ++turn) {
        QCoreApplication::sendPostedEvents();
        processEvents();
    }
    pumpMainQueue();
    EXPECT_LE(counter.paints, 2);
    // Asks which row lies at the viewport's last pixel line. If the rows end above it, rowAt gives
    // -1 and all 12 stations count as shown; if row 6 is there, rows 0 to 6 are shown, which makes
    // 7. This holds for a list scrolled to its top.
    const int shownRows = table->rowAt(table->viewport()->height() - 1) < 0 ? stations
                                                                            : table->rowAt(table->viewport()->height() - 1) + 1;
    EXPECT_LE(page->imageRequests(), shownRows) << "one request per shown item";
    // The lower bound keeps the check above from passing merely because no picture was requested
    // at all.
    EXPECT_GE(page->imageRequests(), 1);

    // What the user sees: the first row's picture is the cached one.
    const QImage shot = window->grab().toImage();
    const QRect firstRow = table->rectOfRow(0);
    bool green = false;
    // Scans up to 60 pixels along the middle of the first row and stops at the first green one, so
    // the test does not depend on the picture's exact inset.
    for (int x = firstRow.left(); x < firstRow.left() + 60 && !green; ++x) {
        const QPoint at = table->viewport()->mapTo(window, QPoint(x, firstRow.center().y()));
        // Widget positions are logical while the grabbed image is indexed in device pixels. At a
        // ratio of 2, the point (30, 40) is read at (60, 80).
        green = shot.pixelColor(at * shot.devicePixelRatio()) == QColor(Qt::green);
    }
    EXPECT_TRUE(green) << "the cached picture on the first row";
    qm::test::renderToPng(window, QStringLiteral("main_window_tunein_browse_pictures"));
}

// The top page of a root's tab stack at `tab`, as a list page.
ZQCPMItemViewController *topPageOf(ZQServiceViewController *root, int tab)
{
    // Gives null when the root is of another kind, has no such stack, or the stack has no list
    // page on top, so callers can poll it while a page loads. The pointer is not owning: fetch it
    // again after a page is opened, since the top has changed.
    auto *cpm = dynamic_cast<ZQCPMServiceViewController *>(root);
    auto stack = cpm ? std::dynamic_pointer_cast<ZQStackedViewController>(cpm->stackAt(tab)) : nullptr;
    return stack ? dynamic_cast<ZQCPMItemViewController *>(stack->topViewController().get()) : nullptr;
}

// Follows one search field through a change of page: it is hidden while the Discover list is on
// top, shown once the create-station page is, and what is typed into it must reach the speaker as
// a query.
TEST_F(ServiceBrowserPagesMainWindowTest, IHeartRadiosCreateStationPageSearchesFromTheBarsField)
{
    const QString iheart = QStringLiteral("iHeartRadio");
    fake().setAnswer("GetCpSubMenu", subMenuAnswer(iheart, {"Discover", "Favorites"}, {"50", "51"}));
    fake().setAnswer("GetCurrentRadioList", serviceListAnswer(iheart, "Discover", "Discover", true,
                                                              menuEntry("0", "Live Radio", "lr") + menuEntry("0", "Create Station", "cs"), 2));
    auto *root = dynamic_cast<ZQiHeartRadioViewController *>(openService(ZQSourceIDiHeart, QStringLiteral("ZQiHeartRadioViewController")));
    ASSERT_NE(root, nullptr);
    // Row 1 is the second of the two entries, so once it exists the row to be double-clicked is
    // there.
    ASSERT_TRUE(pumpUntil([&] { return topPageOf(root, 0) && topPageOf(root, 0)->itemAtTableRow(1); }));
    ZQiHeartRadioDiscoverStackedViewController *discover = root->discoverVC().get();
    ZQControlPanelViewController *bar = discover->controlPanelViewController();
    ASSERT_NE(bar, nullptr);
    ZQSearchField *field = bar->searchField();
    ASSERT_NE(field, nullptr) << "the Discover bar has a search field";
    EXPECT_FALSE(field->isVisible()) << "not over the Discover lists";

    // Opening "Create Station" as the user does: a double-click on its row.
    // The speaker answers an empty list for it.
    fake().setAnswer("GetSelectRadioList", serviceListAnswer(iheart, "Discover", "Create Station", false, QString(), 0));
    ZQCustomMenuTableView *list = topPageOf(root, 0)->contentTable();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->rectOfRow(1).center());
    ASSERT_TRUE(waitSent(fake(), "GetSelectRadioList"));
    // The top page is looked up again at each turn, because the Discover list stays on top until
    // the new page is pushed. Both the class and the visibility are checked, as a page can be on
    // the stack before it is shown.
    ASSERT_TRUE(pumpUntil([&] {
        auto *top = topPageOf(root, 0);
        return top && top->className() == QLatin1String("ZQiHeartRadioCreateStationItemViewController") && top->view()
               && top->view()->isVisible();
    })) << (topPageOf(root, 0) ? topPageOf(root, 0)->className().toStdString() : std::string("none"));
    auto *page = dynamic_cast<ZQiHeartRadioCreateStationItemViewController *>(topPageOf(root, 0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return field->isVisible(); })) << "the create-station page is searchable";

    // Typed into the field and confirmed: the speaker is asked.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("rock fm"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitSent(fake(), "SearchQuery"));
    // The typed text is expected as a single value with its space kept. The last request is
    // compared, so an earlier query sent during typing would not disturb the check.
    EXPECT_EQ(sent(fake(), "SearchQuery").last().values, (QStringList{"rock fm", "0", "0"}));
    qm::test::renderToPng(window, QStringLiteral("main_window_iheartradio_create_station_search"));
}

// Sorts by clicking real header sections and compares the rows after each click. The speaker's
// order is deliberately unsorted, and contentIds follow the titles, so a row can also be checked
// against its item at the end.
TEST_F(ServiceBrowserPagesMainWindowTest, ACreateStationColumnHeaderSortsTheRowsAndShowsItsArrow)
{
    const QString iheart = QStringLiteral("iHeartRadio");
    fake().setAnswer("GetCpSubMenu", subMenuAnswer(iheart, {"Discover", "Favorites"}, {"50", "51"}));
    fake().setAnswer("GetCurrentRadioList", serviceListAnswer(iheart, "Discover", "Discover", true,
                                                              menuEntry("0", "Create Station", "cs"), 1));
    auto *root = dynamic_cast<ZQiHeartRadioViewController *>(openService(ZQSourceIDiHeart, QStringLiteral("ZQiHeartRadioViewController")));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return topPageOf(root, 0) && topPageOf(root, 0)->itemAtTableRow(0); }));
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(iheart, "Discover", "Create Station", false,
                                       menuEntry("0", "Genres", "g")
                                           + menuEntry("5", "Cc Station", "3", "<mediaid>c3</mediaid><description>Cid</description>")
                                           + menuEntry("5", "Aa Station", "1", "<mediaid>c1</mediaid><description>Amy</description>")
                                           + menuEntry("5", "Bb Station", "2", "<mediaid>c2</mediaid><description>Bo</description>"),
                                       4));
    ZQCustomMenuTableView *list = topPageOf(root, 0)->contentTable();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->rectOfRow(0).center());
    // Row 3 is the last of the four entries, so its presence shows that the whole list has arrived
    // on the new page.
    ASSERT_TRUE(pumpUntil([&] {
        auto *top = topPageOf(root, 0);
        return top && top->className() == QLatin1String("ZQiHeartRadioCreateStationItemViewController") && top->itemAtTableRow(3);
    })) << (topPageOf(root, 0) ? topPageOf(root, 0)->className().toStdString() : std::string("none"));
    auto *page = topPageOf(root, 0);
    ZQCustomMenuTableView *table = page->contentTable();
    ASSERT_TRUE(pumpUntil([&] { return table->isVisible() && table->horizontalHeader()->isVisible(); }));
    // A row without an item yields an empty title, so a short list fails the comparison with
    // readable output rather than through a null pointer.
    auto titles = [&] {
        QStringList out;
        for (int row = 0; row < 4; ++row)
            out << (page->itemAtTableRow(row) ? page->itemAtTableRow(row)->title() : QString());
        return out;
    };
    auto clickHeader = [&](const QString &identifier) {
        QHeaderView *header = table->horizontalHeader();
        for (int i = 0; i < table->numberOfColumns(); ++i)
            if (table->tableColumn(i)->identifier() == identifier) {
                // The click goes to the middle of the section in the header viewport's
                // coordinates: a section starting at 200 and 100 wide is clicked at x 250. The
                // column index doubles as the header's section index.
                const int x = header->sectionViewportPosition(i) + header->sectionSize(i) / 2;
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
                pumpMainQueue();
                return;
            }
        ADD_FAILURE() << "no column " << identifier.toStdString();
    };
    // A header cell with priority 0 is taken as the one carrying the arrow. A column that is
    // absent, or whose header cell is of another type, counts as having none.
    auto arrowOn = [&](const QString &identifier) {
        for (int i = 0; i < table->numberOfColumns(); ++i)
            if (table->tableColumn(i)->identifier() == identifier)
                if (auto cell = std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(table->tableColumn(i)->headerCell()))
                    return cell->priority() == 0;
        return false;
    };
    EXPECT_EQ(titles(), (QStringList{"Genres", "Cc Station", "Aa Station", "Bb Station"})) << "the speaker's order first";
    EXPECT_FALSE(arrowOn(kSongColumnIdentifier));

    // The steps build on each other and cannot be reordered: the first click on the song column
    // sorts upwards, the second on the same column turns the order round, and moving to the artist
    // column starts upwards again.
    struct Step
    {
        QString column;
        QStringList titles;
        bool ascending;
    };
    // The container has no artist: it sorts first by artist.
    for (const Step &step : {Step{kSongColumnIdentifier, {"Aa Station", "Bb Station", "Cc Station", "Genres"}, true},
                             Step{kSongColumnIdentifier, {"Genres", "Cc Station", "Bb Station", "Aa Station"}, false},
                             Step{kArtistColumnIdentifier, {"Genres", "Aa Station", "Bb Station", "Cc Station"}, true}}) {
        SCOPED_TRACE(step.column.toStdString());
        clickHeader(step.column);
        EXPECT_EQ(titles(), step.titles);
        EXPECT_TRUE(arrowOn(step.column));
        EXPECT_EQ(arrowOn(kSongColumnIdentifier), step.column == kSongColumnIdentifier) << "one arrow";
        EXPECT_EQ(page->sortAscending(), step.ascending);
    }
    qm::test::renderToPng(window, QStringLiteral("main_window_iheartradio_create_station_sorted"));

    // A row stands for the item it shows.
    ASSERT_NE(page->itemAtTableRow(1), nullptr);
    // After the artist sort the rows are Genres, Aa, Bb, Cc, so row 1 must give Aa Station with id
    // 1. In the speaker's order row 1 was Cc Station with id 3, so an index into the unsorted list
    // would be caught here.
    EXPECT_EQ(page->itemAtTableRow(1)->contentId(), QStringLiteral("1"));
}

// Two entries differ in whether they carry a tracklength. 245 seconds are 4 minutes and 5 seconds,
// shown as 00:04:05; the entry without one must leave the text empty rather than show a zero
// length.
TEST_F(ServiceBrowserPagesMainWindowTest, QobuzShowsNoLengthWhereTheAnswerGivesNone)
{
    const QString qobuz = QStringLiteral("Qobuz");
    fake().setAnswer("GetCpSubMenu", subMenuAnswer(qobuz, {"Recommendation", "Playlists", "Genres", "Favorites", "Purchases"},
                                                   {"0", "1", "2", "3", "4"}));
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(qobuz, "Recommendation", "Recommendation", true,
                                       menuEntry("2", "Morning Light", "1", "<artist>Qobuz</artist><mediaid>q1</mediaid>")
                                           + menuEntry("1", "Harbour Lights", "2", "<mediaid>q2</mediaid><tracklength>245</tracklength>"),
                                       2));
    auto *root = openService(ZQSourceIDQobuz, QStringLiteral("ZQQobuzViewController"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return topPageOf(root, 0) && topPageOf(root, 0)->itemAtTableRow(1); }));
    ZQCPMItemViewController *page = topPageOf(root, 0);
    ASSERT_TRUE(pumpUntil([&] { return page->contentTable()->isVisible(); }));
    struct Case
    {
        int row;
        QString length;
    };
    for (const Case &c : {Case{0, QString()}, Case{1, QStringLiteral("00:04:05")}}) {
        SCOPED_TRACE(c.row);
        // The cell is requested from the page directly, as the table would do, so its text can be
        // read without searching the table's child widgets.
        auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(
            page->tableViewViewForTableColumn(page->contentTable(), nullptr, c.row));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->rightTextView(), nullptr);
        EXPECT_EQ(cell->rightTextView()->text(), c.length);
    }
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_qobuz_lengths"));
}

// Opens three services one after another in the same window and compares each tab's drawn title
// with its full one. Tidal HiFi, with six tabs, leaves the least room for each.
TEST_F(ServiceBrowserPagesMainWindowTest, NoTabIsCutAtTheDefaultWindowSize)
{
    struct Case
    {
        QString id;
        QString rootClass;
        QString cpname;
        QStringList menus;
    };
    const QList<Case> cases = {
        {ZQSourceIDTidalHiFi, "ZQTidalViewController", "Tidal HiFi", {"New", "TIDAL Rising", "TIDAL Discovery", "Playlists", "Genres", "My Music"}},
        {ZQSourceIDSpotify, "ZQSpotifyViewController", "Spotify", {}},
        {ZQSourceIDiHeart, "ZQiHeartRadioViewController", "iHeartRadio", {"Discover", "Favorites"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        if (auto source = serviceSourceOf(speaker, c.id))
            source->setSignedIn(true);
        if (!c.menus.isEmpty()) {
            QStringList ids;
            for (int i = 0; i < c.menus.size(); ++i)
                ids << QString::number(i);
            fake().setAnswer("GetCpSubMenu", subMenuAnswer(c.cpname, c.menus, ids));
        }
        ZQServiceViewController *root = openService(c.id, c.rootClass);
        ASSERT_NE(root, nullptr);
        // The bar is held in a QPointer because pumping events can replace the root and delete its
        // bar. The pointer then turns null, which the wait and the assertion after it notice.
        QPointer<ZQTabBar> bar = root->tabBarController()->tabBar();
        // Spotify is given no sub-menu answer here, so at least one tab is awaited; for the
        // others, as many as there are menus.
        const int expected = c.menus.isEmpty() ? 1 : int(c.menus.size());
        ASSERT_TRUE(pumpUntil([&] { return bar && bar->items().size() >= expected; }));
        processEvents();
        ASSERT_TRUE(bar);
        for (ZQTabBarItem *tab : bar->items()) {
            ASSERT_NE(tab, nullptr);
            SCOPED_TRACE(tab->mTitle().toStdString());
            const QFontMetrics metrics(tab->font());
            EXPECT_EQ(tab->shownTitle(), tab->mTitle()) << "cut to " << tab->shownTitle().toStdString();
            // The title's width in the tab's own font must fit between the margins on both sides.
            // This catches a title that is drawn unshortened but runs past its room, which
            // comparing the texts alone would miss.
            EXPECT_LE(metrics.horizontalAdvance(tab->mTitle()), tab->width() - 2 * ZQTabBarItem::kTitleMargin);
        }
        qm::test::renderToPng(window, QStringLiteral("main_window_tabs_%1").arg(c.rootClass));
    }
}

// Opens each service signed out and reads the visible labels of its form. Napster and Rhapsody are
// checked against each other, so a form that shows the other's name fails.
TEST_F(ServiceBrowserPagesMainWindowTest, ASignInFormNamesItsOwnService)
{
    struct Case
    {
        QString id;
        QString rootClass;
        QString named;
        QString notNamed;
    };
    for (const Case &c : {Case{ZQSourceIDNapster, "ZQNapsterViewController", "Napster", "Rhapsody"},
                          Case{ZQSourceIDSiriusXM, "ZQSiriusXMViewController", "SiriusXM", QString()},
                          Case{ZQSourceIDRhapsody, "ZQRhapsodyViewController", "Rhapsody", "Napster"}}) {
        SCOPED_TRACE(c.id.toStdString());
        auto source = serviceSourceOf(speaker, c.id);
        ASSERT_TRUE(source);
        source->setSignedIn(false);
        ASSERT_NE(openService(c.id, c.rootClass), nullptr);
        // What the user reads on the form that covers the browser. The list may build the
        // service's root anew when the sign-in state it shows changes: the one shown is read.
        auto *menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
        ASSERT_NE(menu, nullptr);
        QStringList shown;
        // The labels are collected anew at every turn, since the root may have been replaced in
        // between. A visible password field marks the form as shown, so the texts kept come from
        // the same root and the same moment as that field.
        ASSERT_TRUE(pumpUntil([&] {
            shown.clear();
            ZQServiceViewController *root = menu->activeSourceController();
            if (!root || root->className() != c.rootClass)
                return false;
            for (const QLabel *label : root->view()->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    shown << label->text();
            for (const QLineEdit *field : root->view()->findChildren<QLineEdit *>())
                if (field->isVisible() && field->echoMode() == QLineEdit::Password)
                    return true;
            return false;
        })) << "the sign-in form shows";
        // The separator keeps the end of one label and the start of the next from running together
        // into a name that no label shows.
        const QString texts = shown.join(QLatin1Char('|'));
        EXPECT_TRUE(texts.contains(c.named)) << texts.toStdString();
        // Every string contains the empty string, so without this condition the case that names no
        // other service would fail.
        if (!c.notNamed.isEmpty()) {
            EXPECT_FALSE(texts.contains(c.notNamed)) << texts.toStdString();
        }
        qm::test::renderToPng(window, QStringLiteral("main_window_sign_in_%1").arg(c.rootClass));
    }
}

} // namespace
