// Pandora's Stations and Create Station tabs under the Pandora root, over a fake speaker whose
// answers the real handlers parse, commands decoded on the fake's side: the station list's rows,
// ticks, menus and deletions, the sort buttons, the sectioned search results and genre browsing;
// renders of the results and of the genre browser.

#include "ui/services/ServiceFixtures.h"

#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/services/ZQPandoraSearchStackedViewController.h"
#include "ui/services/ZQPandoraStationsStackedViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kPandoraTabs = QStringLiteral("Pandora");

// One Pandora list entry; `attributes` go into the element's tag (cat="artist", shared="1").
QString pandoraTabsEntry(const QString &type, const QString &title, const QString &contentId,
                         const QString &attributes = QString())
{
    // The id is used twice, so "p1" gives contentid p1 and mediaid mp1. The title is escaped and
    // arrives as plain text even when it holds markup, as "Song <b>one</b>" does further down. The
    // attributes go in raw right after the closing quote of the type, so a caller must start them
    // with a space.
    return QStringLiteral("<menuitem type=\"%1\"%4><title>%2</title><contentid>%3</contentid>"
                          "<mediaid>m%3</mediaid></menuitem>")
        .arg(type, title.toHtmlEscaped(), contentId, attributes);
}

// The station list: the shuffle station (`firstId`) and `count - 1` stations p1, p2, ...
std::string pandoraTabsStations(int count, const QString &sortType = QStringLiteral("date"),
                                const QString &sortOrder = QStringLiteral("desc"), const QString &firstId = QStringLiteral("0"))
{
    // This entry counts towards `count`, which is why the loop starts at 1: a count of 4 gives
    // Shuffle, p1, p2 and p3.
    QString entries = pandoraTabsEntry(QStringLiteral("2"), QStringLiteral("Shuffle"), firstId);
    for (int i = 1; i < count; ++i)
        entries += pandoraTabsEntry(QStringLiteral("2"), QStringLiteral("Station %1").arg(i), QStringLiteral("p%1").arg(i),
                                    i == 2 ? QStringLiteral(" shared=\"1\"") : QString());
    // The sort type and order travel as extra elements of the list answer. The two sort buttons
    // take their checked state from them.
    return serviceListAnswer(kPandoraTabs, kPandoraTabs, kPandoraTabs, true, entries, count, 0, -1,
                             QStringLiteral("RadioList"),
                             QStringLiteral("<sorttype>%1</sorttype><sortorder>%2</sortorder>").arg(sortType, sortOrder));
}

// The root controller runs in a real window against the fake speaker. SetUp signs in, answers the
// sub-menu request and builds the root, but loads nothing. A test therefore calls open() first,
// then choose() if it needs the second tab. The helpers find the tabs by position: 0 holds the
// stations, 1 holds station creation.
class PandoraTabsTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base only leaves the base's own SetUp, so the failure has to be
        // looked up here before `speaker` is used.
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSourceOf(speaker, ZQSourceIDPandora));
        ASSERT_NE(pandora, nullptr);
        pandora->setSignedIn(true);
        // Names and ids pair up by position, Stations with 40 and Create Station with 41. open()
        // waits until both have been parsed.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kPandoraTabs, {"Stations", "Create Station"}, {"40", "41"}));
        // Both stacks are registered by name before the root is built, because the root is handed
        // this registry.
        classes.add<ZQPandoraStationsStackedViewController>(QStringLiteral("ZQPandoraStationsStackedViewController"));
        classes.add<ZQPandoraSearchStackedViewController>(QStringLiteral("ZQPandoraSearchStackedViewController"));
        players = std::make_unique<ZQPlayersManager>(&classes);
        window = make<QWidget>();
        window->resize(900, 600);
        root = std::make_unique<ZQPandoraViewController>(&classes);
        root->initWithDefaultNib();
        root->setSource(pandora);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes it a child of the window. TearDown has to undo that.
        layout->addWidget(root->view());
        ASSERT_TRUE(showAndWait(window));
    }
    void TearDown() override
    {
        // An alert still open after a test that stopped early is removed while the views below it
        // still exist.
        if (QMessageBox *alert = TQVSheetManager::getModalAlert())
            TQVSheetManager::removeSheet(alert, nullptr);
        // Without a parent, the view is no longer deleted together with the window, so it doesn't
        // matter which of the two goes first.
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        players.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Loads the root as if the user had just opened the service. The list must have at least one
    // entry, or the wait for rows runs out.
    void open(const std::string &stations)
    {
        fake().setAnswer("GetCurrentRadioList", stations);
        root->serviceWillLoad();
        root->serviceDidLoad();
        // The selected tab and the sub-menus are waited for first, and the rows only after that,
        // since the table is reached through the first tab's stack.
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0 && pandora->submenus().size() == 2; }));
        ASSERT_TRUE(pumpUntil([&] { return stationsPage()->contentTable()->numberOfRows() > 0; }));
        processEvents();
    }
    void choose(int tab)
    {
        // The root's own handler is then called with the controller that this line has just made
        // current, so the two calls can't be swapped.
        root->tabBarController()->selectViewControllerWithIndex(tab);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
        processEvents();
    }
    ZQPandoraStationsStackedViewController *stations()
    {
        // The cast gives null when the tab holds another kind of stack.
        return dynamic_cast<ZQPandoraStationsStackedViewController *>(root->stackAt(0).get());
    }
    ZQPandoraSearchStackedViewController *create()
    {
        return dynamic_cast<ZQPandoraSearchStackedViewController *>(root->stackAt(1).get());
    }
    ZQPandoraStationsItemViewController *stationsPage() { return stations()->pandoraStationsList().get(); }
    QStringList menuTexts(QMenu *menu)
    {
        // A missing menu gives an empty list, so a comparison fails with a readable message
        // instead of crashing on null.
        QStringList texts;
        if (menu)
            for (QAction *action : menu->actions())
                texts << action->text();
        return texts;
    }
    QMenu *menuAtRow(ZQSectionedTableView *table, int row)
    {
        // The menu is asked for at the middle of the row, as a right-click there would do. The
        // result is null for a row that offers no menu, such as a section header.
        return table->menuForEvent(table->rectOfRow(row).center(), true);
    }

    // Declared before the objects that are given its address, so it is destroyed after them.
    ZQShellClassRegistry classes;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQPandoraCPMSource> pandora;
    QWidget *window = nullptr;
    std::unique_ptr<ZQPandoraViewController> root;
};

// The strip takes row 0, so each station's row equals its number: row 3 is "Station 3" with id p3.
TEST_F(PandoraTabsTest, TheStationListShowsTheShuffleStripTicksAllButZeroAndDeletesByMenuAtOnce)
{
    open(pandoraTabsStations(4));
    ZQPandoraStationsItemViewController *page = stationsPage();
    ZQSectionedTableView *table = page->contentTable();
    ASSERT_EQ(table->numberOfRows(), 4);
    EXPECT_EQ(table->rowHeight(0), 5);
    EXPECT_EQ(table->rowHeight(1), 33);
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Radio"))->headerCell()->title(), QStringLiteral("Radio"));
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Album"))->headerCell()->title(), QStringLiteral("Album"));
    const ZQTableColumn *radio = table->tableColumnWithIdentifier(QStringLiteral("Radio"));
    // The shuffle strip has no cells; the shared station its attribute cell with the mark.
    EXPECT_FALSE(page->tableViewObjectValue(table, table->tableColumn(0), 0).has_value());
    // The strip does get a view, but not a text cell, and the check box column returns the very
    // same widget.
    QWidget *strip = page->tableViewViewForTableColumn(table, radio, 0);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(qobject_cast<ZQCustomImageTextCellView *>(strip), nullptr);
    EXPECT_EQ(page->tableViewViewForTableColumn(table, table->tableColumn(0), 0), strip) << "not even a check box";
    // Row 2 is p2, the one entry that the list builder marks as shared.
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
    // selectItem() toggles. After select-all, this first pass clears the three ticks, and the same
    // loop further down sets them again.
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
    // Marks the current end of the request log, so that names() lists just what the deletion
    // sends.
    const size_t before = fake().requests().size();
    const int radioInfos = sentCount("GetRadioInfo");
    // Action 1 is "Delete Station", and row 3 is p3. GetRadioInfo follows the deletion, so once it
    // has arrived both requests are in the log and their order can be checked.
    menuAtRow(table, 3)->actions().at(1)->trigger();
    ASSERT_TRUE(waitSent(fake(), "GetRadioInfo", radioInfos + 1));
    EXPECT_EQ(names(fake(), before), (QStringList{"SetDeleteStation", "GetRadioInfo"}));
    EXPECT_EQ(lastValues("SetDeleteStation"), QStringList{"p3"});
    // All three stations were ticked by the second loop, so the deletion of p3 also clears the
    // ticks of p1 and p2.
    EXPECT_TRUE(page->selectedItems().isEmpty());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stations()->view()));

    // Shuffle plays the first entry; the Delete key without a selected row does nothing.
    stations()->shuffleButton()->click();
    // This is the second SetPlaySelect, after the menu's Play on p1. It carries "0", the id of the
    // strip.
    EXPECT_EQ(lastValues("SetPlaySelect", 2), QStringList{"0"});
    table->deselectAll();
    // Both delete commands are added up, so a request in either form would be noticed. The queues
    // are drained before the second count, because a late request would otherwise slip past it.
    const int deletes = sentCount("SetDeleteStation") + sentCount("SetDeleteStations");
    page->keyDelete();
    drainQueues();
    EXPECT_EQ(sentCount("SetDeleteStation") + sentCount("SetDeleteStations"), deletes);
}

TEST_F(PandoraTabsTest, SelectAllTicksTheFirstEntryWhenItsIdIsNotZero)
{
    // The list is now Shuffle with id q0 and Station 1 with id p1. Select-all ticks both, so what
    // keeps an entry out is the id "0" and not its place in row 0.
    open(pandoraTabsStations(2, QStringLiteral("date"), QStringLiteral("desc"), QStringLiteral("q0")));
    ZQPandoraStationsItemViewController *page = stationsPage();
    page->setItemsSelected(true);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Shuffle", "Station 1"}));
    // The bar's Delete asks first; the first button cancels.
    stations()->didClickDelete();
    QMessageBox *alert = stations()->deleteAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->buttons().size(), 2);
    // Cancelling sends nothing and keeps both ticks, so the user can press Delete again without
    // choosing anew.
    alert->buttons().at(0)->click();
    pumpMainQueue();
    drainQueues();
    EXPECT_EQ(sentCount("SetDeleteStations"), 0);
    EXPECT_EQ(page->selectedItems().size(), 2);
}

TEST_F(PandoraTabsTest, ASortByNameDescendingLetsEitherButtonAsk)
{
    // The answer itself says name and desc, which checks the alphabet button before anything is
    // clicked.
    open(pandoraTabsStations(3, QStringLiteral("name"), QStringLiteral("desc")));
    EXPECT_TRUE(stations()->byAlphabetButton()->isChecked());
    EXPECT_FALSE(stations()->byDateButton()->isChecked());
    // No sorted list comes back in this test, so the loader that a click puts up is taken away by
    // hand before the next step.
    fake().setAnswer("BrowseMainSorted", std::string());
    stations()->byAlphabetButton()->click();
    // The 3 is the size of the loaded list, strip included. The last two values tell the buttons
    // apart: 1 and 1 for the alphabet, 0 and 0 for the date.
    EXPECT_EQ(lastValues("BrowseMainSorted"), (QStringList{"0", "3", "1", "1"}));
    // A click on the button that is already checked must not uncheck it.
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

    // The kinds are mixed on purpose: track, artist, genre, an unknown kind, track. "podcast" has
    // no section of its own and is expected among the artists.
    const QString entries = pandoraTabsEntry("2", "Song <b>one</b>", "s1", " cat=\"track\"")
                            + pandoraTabsEntry("2", "Band A", "a1", " cat=\"artist\"")
                            + pandoraTabsEntry("2", "Jazz", "g1", " cat=\"genre\"")
                            + pandoraTabsEntry("2", "Mystery", "x1", " cat=\"podcast\"")
                            + pandoraTabsEntry("2", "Song two", "s2", " cat=\"track\"");
    fake().setAnswer("SearchQuery", serviceListAnswer(kPandoraTabs, "Search", "Search", true, entries, 5, 0, -1,
                                                      QStringLiteral("QueryList"), QStringLiteral("<searchquery>on</searchquery>")));
    field->setText(QStringLiteral("on"));
    tab->controlPanelViewController()->search();
    // Checked before the main queue is pumped, so the answer can't have enabled the field again
    // yet.
    EXPECT_FALSE(field->isEnabled()) << "disabled while the speaker searches";
    EXPECT_EQ(lastValues("SearchQuery"), (QStringList{"on", "0", "40"}));
    ZQPandoraSearchItemViewController *results = tab->pandoraSearchList().get();
    ZQSectionedTableView *table = results->contentTable();
    // Three headers and five results make eight rows: a header with Band A and Mystery, a header
    // with Jazz, and a header with the two songs.
    ASSERT_TRUE(pumpUntil([&] { return table->numberOfRows() == 8; }));
    processEvents();
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("on"));
    // Headers, and under each the rows of its own kind with its own "Play …".
    struct Row
    {
        // The row as the table counts it, headers included.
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
    // Sectioning rearranges just the table and leaves the items in the speaker's order. A table
    // row is therefore no index into the items: Jazz is row 4 but item 2.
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
    // The selection takes the table's own row 6, while the double click is given that row after
    // correctedRow(). Both must lead to the first song, s1.
    table->selectRowIndexes({6}, false);
    results->doubleClickRow(table->sectionedTableViewController()->correctedRow(6));
    EXPECT_EQ(lastValues("SetCreateNewStation", 2), QStringList{"s1"});

    // No answer: the watchdog gives the field back; the results stay.
    {
        // The fake clock lives in this block alone, so the steps after it run on real time again.
        qm::test::FakeClock clock;
        fake().setAnswer("SearchQuery", std::string());
        field->setText(QStringLiteral("late"));
        tab->controlPanelViewController()->search();
        // The request has to be out before the clock moves, so that the jump of 46 seconds falls
        // into the wait for its answer.
        ASSERT_TRUE(waitSent(fake(), "SearchQuery", 2));
        EXPECT_FALSE(field->isEnabled());
        clock.advance(46s);
        // The timeout takes effect through the main queue, so advancing the clock isn't enough by
        // itself.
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
    const std::string genres = qm::test::cpmAnswerText(
        QStringLiteral("GenreStations"),
        QStringLiteral("<cpname>Pandora</cpname><category isroot=\"0\">Browse Genre Stations</category><menulist>%1%2</menulist>")
            .arg(pandoraTabsEntry("0", "Rock", "g-rock"), pandoraTabsEntry("0", "Jazz", "g-jazz")));
    fake().setAnswer("GetGenreStations", genres);
    tab->browseGenreButton()->click();
    ASSERT_TRUE(waitSent(fake(), "GetGenreStations"));
    // Browsing folds both strips to height 0. They are back at 52 once the genre list is left.
    EXPECT_EQ(tab->searchHeightConstraint(), 0);
    EXPECT_EQ(tab->browseViewConstraint(), 0);
    auto genreList = browser->browserList();
    // Row 1 is the second genre, so both entries have arrived when it exists.
    ASSERT_TRUE(pumpUntil([&] { return genreList->itemAtTableRow(1) != nullptr; }));
    processEvents();
    EXPECT_EQ(genreList->className(), QStringLiteral("ZQPandoraBaseItemViewController"));
    EXPECT_TRUE(genreList->view()->isVisible());
    // The page has its own wording here: the category in the answer ends in "Stations", the title
    // in "Station".
    EXPECT_EQ(genreList->backButtonTitle()->text(), QStringLiteral("Browse Genre Station"));
    qm::test::renderToPng(window, QStringLiteral("pandora_genre_browser"));

    // A genre's stations, above the genre list; "Play Radio" creates a station.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(kPandoraTabs, "Pandora", "Rock", false,
                                       pandoraTabsEntry("2", "Classic Rock", "r1") + pandoraTabsEntry("2", "Indie", "r2"), 2));
    // Row 0 is Rock, so the request carries g-rock.
    genreList->contentTable()->selectRowIndexes({0}, false);
    genreList->doubleClickRow(0);
    EXPECT_EQ(lastValues("GetSelectRadioList").mid(0, 3), (QStringList{"g-rock", "0", "40"}));
    // The new page can be on top before its rows are there, so the change of page and the rows are
    // waited for separately.
    ASSERT_TRUE(pumpUntil([&] { return browser->topViewController() != genreList; }));
    auto *rock = dynamic_cast<ZQPandoraSubItemViewController *>(browser->topViewController().get());
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return rock->itemAtTableRow(1) != nullptr; }));
    EXPECT_EQ(rock->backTitle(), QStringLiteral("Rock"));
    rock->contentTable()->selectRowIndexes({1}, false);
    QMenu *menu = menuAtRow(rock->contentTable(), 1);
    EXPECT_EQ(menuTexts(menu), QStringList{"Play Radio"});
    // Row 1 is Indie, so its id r2 is sent and not that of the genre.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetCreateNewStation"), QStringList{"r2"});

    // Back from the stations asks for the level above with count 0; the answer is the genre list.
    fake().setAnswer("GetUpperRadioList",
                     serviceListAnswer(kPandoraTabs, "Pandora", "Browse Genre Stations", false,
                                       pandoraTabsEntry("0", "Rock", "g-rock"), 1));
    rock->back();
    EXPECT_EQ(lastValues("GetUpperRadioList").mid(0, 2), (QStringList{"0", "0"}));
    // The comparison is with the same controller as before: going back uncovers the existing genre
    // page and doesn't stack a new one on top.
    ASSERT_TRUE(pumpUntil([&] { return browser->topViewController() == genreList; }));

    // Back from the genre list returns to the search state; the button asks again, and a stale
    // stations page never shows.
    genreList->back();
    ASSERT_TRUE(pumpUntil([&] { return tab->searchHeightConstraint() == 52; }));
    EXPECT_EQ(tab->browseViewConstraint(), 52);
    EXPECT_EQ(tab->topViewController(), tab->pandoraSearchList());
    tab->browseGenreButton()->click();
    // The count of 2 proves a fresh request, although the genres had already been loaded once.
    ASSERT_TRUE(waitSent(fake(), "GetGenreStations", 2));
    ASSERT_TRUE(pumpUntil([&] { return genreList->view()->isVisible(); }));
    EXPECT_EQ(browser->topViewController(), genreList);
}

} // namespace
