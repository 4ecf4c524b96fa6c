// The TuneIn browser end to end: the real TuneIn source of a fake speaker, its answers parsed by
// the real handlers, commands decoded on the fake's side. Presets on opening, the Browse tree,
// paging with the footer, drill-down, play and create-station, the playing mark, the menu, the
// control bars of the tabs, dragging, and renders of each tab.

#include "ui/services/ServiceFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "platform/Archive.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/DragTypes.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QMenu>
#include <QMimeData>
#include <QPushButton>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

using qm::test::serviceItem;
using qm::test::tuneInListAnswer;

// Each test gets its own root controller, bound to the fixture's `tuneIn` source and shown in a
// real window, since some checks need laid-out rows, visible buttons or rendered pixels. A test
// feeds in canned answers and posted notifications, then checks the commands the fake received and
// the state of the pages.
class TuneInBrowserTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the members it prepares are used.
        if (HasFatalFailure())
            return;
        root = std::make_unique<ZQTuneInViewController>(&classes);
        root->initWithDefaultNib();
        root->setSource(tuneIn);
        window = fillingWindow(root->view(), QSize(900, 600));
        ASSERT_TRUE(showAndWait(window));
    }
    void TearDown() override
    {
        // A Qt parent deletes its children, so the view is taken out of the window before its
        // controller goes. The null checks cover a SetUp that stopped early.
        if (root && root->view())
            root->view()->setParent(nullptr);
        // Goes before the base teardown, while the source and speaker it works with are still
        // there.
        root.reset();
        ServiceSpeakerTest::TearDown();
    }
    // A click on a tab as the tab bar reports it.
    void clickTab(int index)
    {
        // The selection comes first because the next line passes on whichever controller is
        // selected by then. The delegate method is called by hand, and the queue is pumped so that
        // work posted by the tab change is done before the caller checks anything.
        root->tabBarController()->selectViewControllerWithIndex(index);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
        pumpMainQueue();
    }
    // Opens TuneIn and the Browse tab, whose root menu the fake answers with `answer`.
    void openBrowse(const std::string &answer)
    {
        // In place before the controller is loaded, so the first request for the root menu already
        // finds this answer.
        fake().setAnswer("BrowseMainTuneIn", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        clickTab(1);
        // Waits for at least one item, so an answer with an empty list would time out here. A
        // failure only leaves this helper and the test body goes on, which is why some tests
        // assert the item count again.
        ASSERT_TRUE(pumpUntil([&] { return rootPage()->contentItems().size() > 0; }));
        processEvents();
    }
    ZQTuneInBrowserStackedViewController *browse() { return root->browserVC().get(); }
    ZQTuneInBaseItemViewController *rootPage()
    {
        // Unchecked cast: the bottom page of the Browse stack must be of this class. The pointer
        // is borrowed and must not be deleted by the test.
        return static_cast<ZQTuneInBaseItemViewController *>(browse()->browserList().get());
    }
    // Gives the page on top at the moment of the call, so it has to be asked again after a push.
    // It is null if the top controller is of another class.
    ZQCPMItemViewController *topPage()
    {
        return dynamic_cast<ZQCPMItemViewController *>(browse()->topViewController().get());
    }
    // The first item row the table shows at its top.
    int topRow(ZQCPMItemViewController *page)
    {
        return page->contentTable()->rowAt(0);
    }

    // Declared before `root`, which holds its address: members are destroyed in reverse order, so
    // the registry outlives the controller.
    ZQShellClassRegistry classes; // no presets class: the root makes the favourites stack itself
    QWidget *window = nullptr;
    std::unique_ptr<ZQTuneInViewController> root;
};

TEST_F(TuneInBrowserTest, OpeningAsksForPresetsAndTheirAnswerShowsFollowing)
{
    // Index 0 is Following and index 1 is Browse. The search stack is not counted among the tabs.
    EXPECT_EQ(root->viewControllers().size(), 2);
    EXPECT_EQ(root->viewControllers().at(0)->view()->windowTitle(), QStringLiteral("Following"));
    root->serviceWillLoad();
    root->serviceDidLoad();
    EXPECT_EQ(lastValues("GetPresetList"), (QStringList{"0", "0"}));
    // The loader stays up from loading until the preset notification below, which must both select
    // Following and take the loader away.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    EXPECT_FALSE(root->registerSpeakerController()) << "TuneIn never makes a sign-in screen";

    auto preset = std::make_shared<ZQTuneInPresetItem>();
    preset->setTitle(QStringLiteral("Morning Jazz"));
    preset->setMediaId(QStringLiteral("p1"));
    // The presets are stored in the source before the notification is posted, because the
    // notification carries only the list type and not the items.
    tuneIn->setSpeakerPresets({preset});
    post(kCPMPresetListNotification, {{kZQCPMTuneInPresetListTypeMessageKey, 0}});
    EXPECT_EQ(root->selectedTabIndex(), 0);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("tunein_following_tab"));
}

TEST_F(TuneInBrowserTest, BrowseFillsTheRootPageWithTheThreeCellKinds)
{
    // Categories, a station with a picture address, a station without.
    const std::string answer = qm::test::cpmAnswerText(
        QStringLiteral("RadioList"),
        QStringLiteral("<cpname>TuneIn</cpname><root>Browse</root><category isroot=\"1\">Browse</category>"
                       "<startindex>0</startindex><listcount>40</listcount><totallistcount>40</totallistcount><menulist>"
                       "<menuitem type=\"0\"><title>Local Radio</title><contentid>c0</contentid></menuitem>"
                       "<menuitem type=\"2\"><title>Jazz FM</title><contentid>c1</contentid><mediaid>m1</mediaid>"
                       "<thumbnail>http://127.0.0.1:9/none.png</thumbnail><artist>Smooth</artist></menuitem>"
                       "<menuitem type=\"2\"><title>Talk &lt;b&gt;One&lt;/b&gt;</title><contentid>c2</contentid><mediaid>m2</mediaid></menuitem>%1"
                       "</menulist>")
            .arg([] {
                QString more;
                // Items 3 to 39, 37 in all, bring the three written out above to the 40 that
                // listcount and totallistcount announce. Both marks in an entry take the same
                // number, so item 7 is "Genre 7" with id g7.
                for (int i = 3; i < 40; ++i)
                    more += QStringLiteral("<menuitem type=\"0\"><title>Genre %1</title><contentid>g%1</contentid></menuitem>").arg(i);
                return more;
            }()));
    openBrowse(answer);
    EXPECT_EQ(lastValues("BrowseMainTuneIn"), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(root->selectedTabIndex(), 1);
    ZQTuneInBaseItemViewController *page = rootPage();
    ASSERT_EQ(page->contentItems().size(), 40);
    EXPECT_EQ(page->contentTable()->numberOfRows(), 40) << "all of the list: no footer";
    struct Row
    {
        int row;
        QLatin1String cell;
    };
    // Type 0 gives the category cell. Type 2 gives the image cell when the item has a thumbnail,
    // as row 1 does, and the plain cell when it has none, as row 2.
    for (const Row &r : {Row{0, kZQCategoryCell}, Row{1, kZQItemImageWithDescriptionCell}, Row{2, kZQItemCell}}) {
        // The page is asked for the cell directly, so the check does not depend on which rows the
        // window has drawn.
        QWidget *cell = page->tableViewViewForTableColumn(page->contentTable(), nullptr, r.row);
        ASSERT_NE(cell, nullptr) << r.row;
        EXPECT_EQ(cell->objectName(), QString(r.cell)) << r.row;
    }
    auto *plain = qobject_cast<ZQCustomImageTextCellView *>(page->tableViewViewForTableColumn(page->contentTable(), nullptr, 2));
    ASSERT_NE(plain, nullptr);
    // Compared with the title held by the item, not with a literal, so this checks that the cell
    // shows what was parsed without fixing how the escaped markup in the title is treated.
    EXPECT_EQ(plain->textView()->text(), page->itemAtIndex(2)->title());
    EXPECT_FALSE(plain->textView()->text().isEmpty());
    EXPECT_EQ(plain->textView()->font().pointSizeF(), 13.0);
    EXPECT_EQ(page->tableViewHeightOfRow(page->contentTable(), 5).value_or(0), 33.0);
    // A baseline is needed because the loop above has already built the image cell of row 1.
    const int before = page->imageRequests();
    page->tableViewViewForTableColumn(page->contentTable(), nullptr, 2);
    EXPECT_EQ(page->imageRequests(), before) << "no image request without an address";
    page->tableViewViewForTableColumn(page->contentTable(), nullptr, 1);
    page->tableViewViewForTableColumn(page->contentTable(), nullptr, 1);
    // This is the total for the page, not a difference: row 1 was built once in the loop and twice
    // just now, and still counts as one request.
    EXPECT_EQ(page->imageRequests(), 1) << "one picture address: asked once for the list, however often drawn";
    qm::test::renderToPng(window, QStringLiteral("tunein_browse_tab"));

    // Playing row 1 of the stations: row 0 is a category, so no "Play Station" menu was built yet.
    EXPECT_EQ(page->contentTable()->menu(), nullptr);
}

TEST_F(TuneInBrowserTest, PresetsOfAnotherTypeUnderBrowseSwitchNothing)
{
    openBrowse(tuneInListAnswer(0, 10, 10));
    post(kCPMPresetListNotification, {{kZQCPMTuneInPresetListTypeMessageKey, 1}});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    // The counterpart of the post above: only the type differs, so the tab staying on Browse there
    // was due to type 1 and not to a notification that never arrived.
    post(kCPMPresetListNotification, {{kZQCPMTuneInPresetListTypeMessageKey, 0}});
    EXPECT_EQ(root->selectedTabIndex(), 0);
}

TEST_F(TuneInBrowserTest, FooterPagesThroughTheListAndDisappearsAtTheEnd)
{
    openBrowse(tuneInListAnswer(0, 40, 95));
    ZQTuneInBaseItemViewController *page = rootPage();
    ASSERT_EQ(page->contentItems().size(), 40);
    // 40 of 95 items are loaded, so the table has one row more than the items: the footer, at row
    // 40.
    ASSERT_EQ(page->contentTable()->numberOfRows(), 41);
    ASSERT_TRUE(page->contentTable()->tableViewFooter());
    EXPECT_EQ(topRow(page), 0) << "a first page starts at the top";
    // The picture shows the footer row at the end of the list.
    page->contentTable()->scrollToBottom();
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("tunein_footer"));
    page->contentTable()->scrollToTop();

    // Set before the click, which sends the request. The page starts at 40 because items 0 to 39
    // are already held.
    fake().setAnswer("GetCurrentRadioList", tuneInListAnswer(40, 40, 95));
    page->footerClicked();
    // Checked before the queue is pumped, while the answer is still outstanding.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(browse()->view())) << "the overlay covers the stack";
    EXPECT_EQ(lastValues("GetCurrentRadioList", 2).mid(0, 2), (QStringList{"40", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return page->contentItems().size() == 80; }));
    processEvents();
    EXPECT_EQ(page->contentTable()->numberOfRows(), 81);
    // Rows count from 0, so row 39 is the 40th item. Keeping it in sight shows the user where the
    // new items begin.
    EXPECT_EQ(topRow(page), 39) << "the last row of the previous page is on top";

    // The last page is short: 80 held and 15 new make the announced 95, so the footer row goes and
    // the row count equals the item count.
    fake().setAnswer("GetCurrentRadioList", tuneInListAnswer(80, 15, 95));
    page->footerClicked();
    ASSERT_TRUE(pumpUntil([&] { return page->contentItems().size() == 95; }));
    processEvents();
    EXPECT_EQ(page->contentTable()->numberOfRows(), 95);
    EXPECT_FALSE(page->contentTable()->tableViewFooter());
}

TEST_F(TuneInBrowserTest, DrillDownPlayAndCreateStation)
{
    openBrowse(tuneInListAnswer(0, 5, 5, QStringLiteral("Browse"), true, true));
    ZQTuneInBaseItemViewController *page = rootPage();
    fake().setAnswer("GetSelectRadioListTuneIn",
                     tuneInListAnswer(0, 3, 3, QStringLiteral("Browse"), false, false, QStringLiteral("Jazz")));
    // Row 2 carries the id c2, which is sent with start 0 and a page size of 40.
    page->doubleClickRow(2);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(browse()->view()));
    EXPECT_EQ(lastValues("GetSelectRadioListTuneIn"), (QStringList{"c2", "0", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return browse()->viewControllers().size() == 2; }));
    processEvents();
    // Fetched only after the stack has grown to two pages; before that the top page would still be
    // the root list.
    ZQCPMItemViewController *sub = topPage();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->nibName(), QString(kZQSubContentTableView));
    // The back title comes from the last argument of the answer set above.
    EXPECT_EQ(sub->backTitle(), QStringLiteral("Jazz"));
    ASSERT_NE(sub->backButton(), nullptr);
    qm::test::renderToPng(window, QStringLiteral("tunein_sublist_back_bar"));

    // Unlike row 2 of the root list, this row is playable, so the same double click sends a play
    // command and opens no further level.
    sub->doubleClickRow(1);
    EXPECT_EQ(lastValues("SetPlaySelect"), (QStringList{"c1"}));

    // Type 5 marks a create-station item; `serviceItem` derives its id from the title, hence
    // c-Make below.
    auto create = serviceItem(QStringLiteral("Make"), QStringLiteral("5"));
    sub->playMusicItem(create);
    EXPECT_EQ(lastValues("SetCreateNewStation"), (QStringList{"c-Make"}));
    // The one command counted is the earlier double click on row 1.
    EXPECT_EQ(sentCount("SetPlaySelect"), 1) << "a create-station item is not played through the source";

    // Back asks for the level above and pops nothing itself.
    fake().setAnswer("GetUpperRadioListTuneIn", std::string());
    sub->back();
    EXPECT_EQ(lastValues("GetUpperRadioListTuneIn").mid(0, 2), (QStringList{"0", "0"}));
    EXPECT_EQ(browse()->viewControllers().size(), 2);
}

TEST_F(TuneInBrowserTest, PlayingMarkFollowsTheCurrentItemAndTheMenuNeedsAPlayableRowZero)
{
    openBrowse(tuneInListAnswer(0, 6, 6));
    ZQTuneInBaseItemViewController *page = rootPage();
    // Builds the cell afresh at each call, so the answer reflects the current state and not an
    // earlier drawing. It is also false when the row has no cell of this class.
    auto cellPlaying = [&](int row) {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->tableViewViewForTableColumn(page->contentTable(), nullptr, row));
        return cell && cell->isPlaying();
    };
    EXPECT_FALSE(cellPlaying(3));
    // The speaker may not have a mixed item yet, and the current item can only be set on one.
    auto mixed = speaker->mixedMusicItem();
    if (!mixed) {
        mixed = std::make_shared<ZQMixedMusicItem>();
        speaker->setMixedMusicItem(mixed);
    }
    auto now = std::make_shared<ZQMusicItem>();
    // Only the media id is filled in, so the mark on row 3 rests on that id alone.
    now->setMediaId(QStringLiteral("m3"));
    mixed->setMusicItem(now);
    // The item is set before the post, since the message names only the old one. The null pointer
    // is wrapped with its exact type so that a receiver can read it back as a shared item: nothing
    // was playing before.
    post(kMusicItemDidChangeNotification, {{kZQServiceOldMusicItemKey, QVariant::fromValue(std::shared_ptr<ZQMusicItem>())}});
    processEvents();
    EXPECT_TRUE(cellPlaying(3));
    EXPECT_FALSE(cellPlaying(2));
    qm::test::renderToPng(window, QStringLiteral("tunein_playing_row"));
    // The playing row's title is drawn in the list blue.
    const QImage image = qm::test::renderImage(page->contentTable()->viewport());
    const QRect rowRect = page->contentTable()->rectOfRow(3);
    bool blue = false;
    for (int x = rowRect.left(); x < rowRect.right() && !blue; ++x)
        for (int y = rowRect.top(); y < rowRect.bottom() && !blue; ++y) {
            // Blue must be strong and stand out from red. A pixel of 40, 120, 220 passes, as 220
            // exceeds both 150 and 100; white fails, as 255 does not exceed 315, and greys fail
            // the same way. One match ends both loops.
            const QColor c = image.pixelColor(x, y);
            blue = c.blue() > 150 && c.blue() > c.red() + 60;
        }
    EXPECT_TRUE(blue);

    ASSERT_NE(page->contentTable()->menu(), nullptr) << "row 0 is a station: the menu is built";
    ASSERT_EQ(page->contentTable()->menu()->actions().size(), 1);
    EXPECT_EQ(page->contentTable()->menu()->actions().at(0)->text(), QStringLiteral("Play Station"));
    // The menu command acts on the table's selected row, so row 4 is selected first and c4 must be
    // sent.
    page->contentTable()->selectRowIndexes({4}, false);
    page->menuPlay();
    EXPECT_EQ(lastValues("SetPlaySelect"), (QStringList{"c4"}));
}

TEST_F(TuneInBrowserTest, TickedStationsBringThePlayButtonsAndPlayGoesToTheSpeaker)
{
    openBrowse(tuneInListAnswer(0, 6, 6));
    ZQControlPanelViewController *panel = browse()->controlPanelViewController();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->playButton(), nullptr);
    EXPECT_EQ(panel->searchField(), nullptr) << "Browse does not search";
    EXPECT_EQ(rootPage()->controlPanelViewController(), panel);
    // The state reads inversely to what one might expect: 1 goes with hidden play buttons and 0
    // with visible ones.
    EXPECT_EQ(panel->playButtonsState(), 1u);
    EXPECT_FALSE(panel->playButton()->isVisible());

    rootPage()->selectItem(2, false);
    // The second argument extends the selection from the last anchor, so rows 2, 3 and 4 are now
    // ticked. That is why three rows are unticked further down.
    rootPage()->selectItem(4, true);
    EXPECT_EQ(panel->playButtonsState(), 0u) << "a tick shows the play buttons";
    EXPECT_TRUE(panel->playButton()->isVisible());
    EXPECT_TRUE(panel->addToQueueButton()->isVisible());
    // Counted before the click, so the wait is for one new command and an earlier one cannot
    // satisfy it.
    const int plays = sentCount("SetPlaylistPlaybackControl");
    panel->playButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetPlaylistPlaybackControl", plays + 1)) << "the ticked stations are played";

    // A plain selectItem on a ticked row unticks it and leaves the others alone. The buttons hide
    // once no tick remains.
    rootPage()->selectItem(2, false);
    rootPage()->selectItem(3, false);
    rootPage()->selectItem(4, false);
    EXPECT_EQ(panel->playButtonsState(), 1u) << "unticked again";

    // The presets tab has its own bar; the search stack's has the field, which takes the focus.
    ZQControlPanelViewController *following = root->favoritesVC()->controlPanelViewController();
    ASSERT_NE(following, nullptr);
    EXPECT_NE(following, panel);
    ZQControlPanelViewController *search = root->searchVC()->controlPanelViewController();
    ASSERT_TRUE(search && search->searchField());
    EXPECT_EQ(search->searchField()->placeholder(), qm::localized("Search stations, shows, songs, artists"));
    EXPECT_EQ(root->searchVC()->responderView(), search->searchField());
}

TEST_F(TuneInBrowserTest, ClockBrowsesAndOtherSpeakersChangeNothing)
{
    openBrowse(tuneInListAnswer(0, 4, 4));
    // Leaves Browse first, so that a list notification which is acted on shows up as a change of
    // tab.
    clickTab(0);
    post(kCPMTuneInRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 0) << "a clock browse is ignored";
    auto other = arrive(3);
    // Set before both posts that follow, so they differ only in the speaker they come from.
    tuneIn->setRootElement(1);
    post(kCPMTuneInRadioListNotification, {}, other);
    EXPECT_EQ(root->selectedTabIndex(), 0) << "another speaker's list is not ours";
    post(kCPMTuneInRadioListNotification, {});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_TRUE(root->hasSearchVC()) << "the search stack is made at the first tab change";
    EXPECT_FALSE(root->tabBarController()->viewControllers().contains(root->searchVC()->view()));
}

// Dragging, on a page holding its items directly.
class TuneInListPageTest : public qm::test::WidgetTest
{
};

// A drag carries a single item, the first of the rows given. Type 2 drags only when it belongs to
// TuneIn, type 0 does not drag, and type 1 drags even from another service.
TEST_F(TuneInListPageTest, OnlyOneTuneInStationOrPlayableItemDrags)
{
    ZQTuneInBaseItemViewController page;
    page.loadViewConnections();
    auto source = std::make_shared<ZQTuneInCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"));
    source->setCurrentRadioList({serviceItem(QStringLiteral("Jazz"), QStringLiteral("2")),
                                 serviceItem(QStringLiteral("Deezer radio"), QStringLiteral("2"), QStringLiteral("Deezer")),
                                 serviceItem(QStringLiteral("Genres"), QStringLiteral("0")),
                                 serviceItem(QStringLiteral("Song"), QStringLiteral("1"), QStringLiteral("Deezer"))});
    page.setSource(source);
    // Called by hand in place of a notification, so the source must already hold its list and be
    // set on the page.
    page.didReceiveMusicList(nullptr);

    // The caller owns the returned data, hence the unique pointer. Null means that nothing can be
    // dragged.
    std::unique_ptr<QMimeData> station(page.mimeDataForRows({0, 1, 2}));
    ASSERT_NE(station, nullptr);
    // Has to precede the unarchiving, which needs the registered classes to rebuild the item.
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const auto root = qm::Archive::unarchive(station->data(qm::ui::generalDragMimeType()), error);
    ASSERT_FALSE(error) << error->toStdString();
    const auto array = root.toArray();
    ASSERT_EQ(array.size(), 1) << "only the first row is written";
    auto dragged = std::dynamic_pointer_cast<ZQMusicItem>(array.at(0).toObject());
    ASSERT_NE(dragged, nullptr);
    // The decoded item is a separate object, so it is compared by content and not by address.
    EXPECT_TRUE(dragged->isEqual(zqMusicItemAt(page.contentItems(), 0).get()));
    EXPECT_EQ(dragged->title(), QStringLiteral("Jazz"));

    EXPECT_EQ(page.mimeDataForRows({1}), nullptr) << "another service's radio does not drag";
    EXPECT_EQ(page.mimeDataForRows({2}), nullptr) << "a container does not drag";
    EXPECT_EQ(page.mimeDataForRows({9}), nullptr) << "out of range";
    // The same foreign service as row 1, but type 1 in place of 2, and this one does drag.
    std::unique_ptr<QMimeData> song(page.mimeDataForRows({3}));
    EXPECT_NE(song, nullptr);
}

TEST_F(TuneInListPageTest, ShiftRangesKeepTheirAnchorAndSelectAllChecksTheHeader)
{
    ZQTuneInBaseItemViewController page;
    page.loadViewConnections();
    auto source = std::make_shared<ZQTuneInCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"));
    ZQCPMSource::Items items;
    for (int i = 0; i < 10; ++i)
        items << serviceItem(QStringLiteral("S%1").arg(i), QStringLiteral("2"));
    source->setCurrentRadioList(items);
    source->setCurrentItemsCount(10);
    // 10 of 30 items are held, so the table shows a footer as its 11th row, index 10.
    source->setTotalItemsCount(30);
    page.setSource(source);
    page.didReceiveMusicList(nullptr);
    ASSERT_EQ(page.contentTable()->numberOfRows(), 11);

    // Sorted so that the comparisons do not depend on the order in which the set yields its rows.
    auto rows = [&] {
        QList<int> list(page.selectionIndexSet().begin(), page.selectionIndexSet().end());
        std::sort(list.begin(), list.end());
        return list;
    };
    page.selectItem(3, false);
    page.selectItem(7, true);
    EXPECT_EQ(rows(), (QList<int>{3, 4, 5, 6, 7}));
    // The anchor is still 3, so the new range runs from 1 to 3 and replaces the old one: rows 4 to
    // 7 lose their ticks.
    page.selectItem(1, true);
    EXPECT_EQ(rows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(page.lastSelectedRow(), 3);
    EXPECT_EQ(page.selectedItems().size(), 3);

    page.setItemsSelected(true);
    EXPECT_EQ(page.selectionIndexSet().size(), 10) << "the footer is never ticked";
    EXPECT_TRUE(page.headerChecked());
    // With every item ticked, this plain selection unticks row 4, and one missing tick is enough
    // to clear the header.
    page.selectItem(4, false);
    EXPECT_FALSE(page.headerChecked());
}

} // namespace
