// The song table and the Songs tab over a library in memory and a fake speaker: selection rules,
// select-all and the footer, containers on a media-server page, sorting, double-click, drags,
// the 360-song limit, ticks with a right click, and the library root's tabs and refresh.

#include "ui/player/PlayerFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "mediahost/QJDMSManager.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQMyMacViewController.h"
#include "ui/library/ZQSongListCell.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"

#include "ui/platform/DragTypes.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

namespace {

// Each test fills the library in memory, builds a stack or page over it and calls the page's
// methods or sends it real input. Results are then read back from the page's selection, the
// speaker's queue, the notifications posted and sometimes the rendered pixels. The library must be
// filled before the stack is made, because a page holds the items of its last read; songs added
// later appear after a refresh. The speaker made in SetUp is the one whose queue the tests
// inspect.
class SongsTabTest : public qm::test::PlayerSpeakersTest
{
protected:
    // The speaker is kept as well as selected, so that queue() reads the very speaker the page
    // plays to.
    void SetUp() override
    {
        speaker = arrive(2);
        select(speaker);
    }
    // Titles are padded to three digits so that text order equals number order. Artists count
    // down, so sorting by artist reverses the list: with n = 4, Song 000 is by Artist 4 and Song
    // 003 by Artist 1. A second call starts again at Song 000 and adds a further song under that
    // title.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            library.addSong(QStringLiteral("Song %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Artist %1").arg(n - i),
                            QStringLiteral("Album"));
    }
    // The page is there and has read the library by the time this returns, so songs the test
    // expects at once must already have been added.
    std::shared_ptr<ZQMyMacSongsStackedViewController> makeStack()
    {
        auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
        stack->loadViewIfNeeded();
        stack->view()->resize(1000, 600);
        return stack;
    }
    // Gives null when the top page is missing or of another class. The pointer is borrowed from
    // the stack, so the caller must keep the stack alive while using it.
    ZQMyMacSongsItemViewController *pageOf(const std::shared_ptr<ZQMyMacSongsStackedViewController> &stack)
    {
        return dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    }
    ZQMusicItemList queue() const { return speaker->queuelist()->items(); }

    // No test hands this object to a page; the pages find the library by themselves, so having it
    // constructed is enough.
    qm::fakes::FakeLocalLibrary library;
    std::shared_ptr<ZQSpeaker> speaker;
};

TEST_F(SongsTabTest, PushedPageListsEverySongWithColumnsAndHeaderTitles)
{
    fill(12);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->contentItems().size(), 12);
    EXPECT_EQ(stack->title(), qm::localized("COM_TV_SID_SONGS"));
    auto *table = page->musicItemsTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRows(), 12);
    EXPECT_EQ(table->horizontalHeader()->height(), 22);
    QStringList ids;
    for (int i = 0; i < table->numberOfColumns(); ++i)
        ids << table->tableColumn(i)->identifier();
    // The order matters to other tests too: they click at column 2 to hit a title and look for
    // ticks in column 0.
    EXPECT_EQ(ids, (QStringList{"Checkbox", "AlbumArt", "Song", "Album", "No.", "Artist", "Playtime"}));
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Song"))->title(), qm::localized("COM_SID_NAME"));
    EXPECT_EQ(table->tableColumnWithIdentifier(QStringLiteral("Playtime"))->title(), qm::localized("COM_SID_TIME_KR_TIME"));
    EXPECT_EQ(page->responderView(), table);
    // Nothing selected: the play group is off.
    EXPECT_EQ(stack->controlPanelView()->playButtonsState(), 1u);

    // Text columns are song cells showing one text that never scrolls, whatever its length.
    for (const char *id : {"Song", "Album", "Artist", "Playtime"}) {
        // The cell is asked for directly, as the table would ask for it. The cast gives null for a
        // widget of any other class, which the next assertion catches before the cell is used.
        auto *cell = qobject_cast<ZQSongListCell *>(page->tableViewViewForTableColumn(table, table->tableColumnWithIdentifier(id), 3));
        ASSERT_NE(cell, nullptr) << id;
        EXPECT_FALSE(cell->textView()->isAnimationRequired()) << id;
        EXPECT_FALSE(cell->centerTextView()->isAnimationRequired()) << id;
        EXPECT_TRUE(cell->centerTextView()->isHidden()) << id;
        EXPECT_TRUE(cell->rightTextView()->isHidden()) << id;
    }
    // Rows count from 0, so row 3 is the fourth song, Song 003.
    auto *title = qobject_cast<ZQSongListCell *>(page->tableViewViewForTableColumn(table, table->tableColumnWithIdentifier("Song"), 3));
    EXPECT_EQ(title->textView()->text(), QStringLiteral("Song 003"));
}

TEST_F(SongsTabTest, ShiftRangesStartAtTheLastTickedBox)
{
    fill(12);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    auto *table = page->musicItemsTable();

    // Before any box: the table's own handling stands (here: it had row 7 selected alone).
    table->selectRowIndexes({7}, false);
    page->onAction(7, Qt::ShiftModifier);
    EXPECT_EQ(titles(page->selectedItems()), QStringList{"Song 007"});

    // Row 7 is dropped first, so that what follows shows only the range built from the ticked box.
    table->deselectAll();
    page->selectItem(3, Qt::NoModifier);
    EXPECT_EQ(page->lastSelectedRow(), 3);
    // The range takes in both ends: from anchor 3 to row 7 gives five songs. The shift action
    // leaves the anchor at 3, so a further one would start from the same row.
    page->onAction(7, Qt::ShiftModifier);
    EXPECT_EQ(titles(page->selectedItems()),
              (QStringList{"Song 003", "Song 004", "Song 005", "Song 006", "Song 007"}));
    EXPECT_EQ(page->lastSelectedRow(), 3);
    // The bar follows the selection.
    EXPECT_EQ(stack->controlPanelView()->playButtonsState(), 0u);

    // A box toggles its row; a shift box takes the range from the anchor.
    page->selectItem(5, Qt::NoModifier);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Song 003", "Song 004", "Song 006", "Song 007"}));
    // Unticking row 5 made it the new anchor, so this range runs from 5 back to 1. It replaces the
    // selection instead of adding to it: 006 and 007 drop out and 005 comes back.
    page->selectItem(1, Qt::ShiftModifier);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Song 001", "Song 002", "Song 003", "Song 004", "Song 005"}));
}

TEST_F(SongsTabTest, SelectAllNeverTakesTheFooterAndContainersLeaveOnAServerPage)
{
    fill(5);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    // With 5 items given and 10 as the last argument, the table gets a footer, and the footer
    // counts as a row: 5 songs + 1 = 6 rows.
    page->loadTableMoreViewForMusicList(page->contentItems(), 5, 10);
    ASSERT_TRUE(page->musicItemsTable()->tableViewFooter());
    EXPECT_EQ(page->musicItemsTable()->numberOfRows(), 6);
    page->setItemsSelected(true);
    // Six rows but five items: the footer row has no song behind it, so select-all has to pass
    // over it.
    EXPECT_EQ(page->selectedItems().size(), 5);

    // A server page mixing folders and songs: the folders lose their selection.
    auto server = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));
    page->setSource(server);
    QVariantList mixed;
    // Even numbers become folders, so M0 and M2 are containers and M1 and M3 are songs.
    for (int i = 0; i < 4; ++i) {
        auto item = song(QStringLiteral("m%1").arg(i), QStringLiteral("M%1").arg(i));
        if (i % 2 == 0)
            item->setType(QStringLiteral("folder"));
        mixed << zqValueFromMusicItem(item);
    }
    page->loadTableMoreViewForMusicList(mixed, 4, 4);
    page->setItemsSelected(true);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"M1", "M3"}));
    // The table's own selection is checked beside the item list, because the two could disagree if
    // the folders were dropped from only one of them.
    EXPECT_EQ(page->musicItemsTable()->selectedRowIndexes().size(), 2);

    // This computer's page while the speaker has another server chosen: the folders leave too.
    page->setSource(nullptr);
    // The page's own source is null here, so it is the speaker's chosen source alone that makes
    // the folders leave.
    speaker->setSelectedContentSource(server);
    page->loadTableMoreViewForMusicList(mixed, 4, 4);
    page->setItemsSelected(true);
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"M1", "M3"}));
    // With this computer's library chosen they stay.
    speaker->setSelectedContentSource(nullptr);
    // The same four rows are selected again without a reload, which shows the rule is applied when
    // selecting and not when loading: now both folders and both songs count.
    page->setItemsSelected(true);
    EXPECT_EQ(page->selectedItems().size(), 4);
}

TEST_F(SongsTabTest, SortingPutsTheClickedColumnFirst)
{
    fill(4);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    auto *table = page->musicItemsTable();
    const ZQTableColumn *artist = table->tableColumnWithIdentifier(QStringLiteral("Artist"));
    // The library order is Artist 4 down to Artist 1, so an ascending sort has to turn the whole
    // list round. A click that did nothing would fail the check below.
    page->tableViewDidClickTableColumn(table, artist);
    QStringList artists;
    for (const QVariant &v : page->contentItems())
        artists << zqMusicItemFromValue(v)->artist();
    EXPECT_EQ(artists, (QStringList{"Artist 1", "Artist 2", "Artist 3", "Artist 4"}));
    for (int i = 0; i < table->numberOfColumns(); ++i) {
        auto header = std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(table->tableColumn(i)->headerCell());
        // Columns whose header is of another class are passed over.
        if (header) {
            // Priority 0 belongs to the column sorted by first; the other headers of this class
            // stand at 1.
            EXPECT_EQ(header->priority(), table->tableColumn(i) == artist ? 0u : 1u) << i;
        }
    }
    // Again: the other way round.
    page->tableViewDidClickTableColumn(table, artist);
    EXPECT_EQ(zqMusicItemFromValue(page->contentItems().first())->artist(), QStringLiteral("Artist 4"));
}

TEST_F(SongsTabTest, DoubleClickReplacesTheQueueAndDragsCarryOurItemsOnly)
{
    fill(3);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    // A song is queued beforehand so that replacing can be told from appending: appending would
    // leave two titles.
    speaker->queuelist()->addItems({song(QStringLiteral("old"))});
    qm::test::NotificationRecorder played({QString(kZQThisMacQueuelistSongsAddedForPlayNotification)});
    page->doubleClickRow(1);
    EXPECT_EQ(titles(queue()), QStringList{"Song 001"});
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.records().front().object, page);
    page->doubleClickRow(3); // beyond the last item
    page->doubleClickRow(-1);
    // Only rows 0 to 2 exist. Row 3 is the first one past the end and -1 means no row; neither may
    // touch the queue or post, so the count stays at 1.
    EXPECT_EQ(played.count(), 1);

    QMimeData data;
    // Row 7 does not exist and is left out, while the valid rows 0 and 2 are still written. The
    // call fails only if no row is left, as with row 9 below.
    ASSERT_TRUE(page->tableViewWriteRowsWithIndexes({0, 2, 7}, &data));
    EXPECT_EQ(data.formats(), QStringList{qm::ui::generalDragMimeType()});
    // The songs are decoded from the bytes just written, so writing and reading are checked
    // against each other.
    const auto dragged = ZQDMSItemViewController::musicItemsFromDragData(&data);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(titles(*dragged), (QStringList{"Song 000", "Song 002"}));
    QMimeData none;
    EXPECT_FALSE(page->tableViewWriteRowsWithIndexes({9}, &none));

    QMimeData junk;
    // The length 16 covers the two leading bytes, the 12 characters of the text, the 0xff and the
    // literal's closing zero. The type is the right one, so only the content can be the reason for
    // refusal.
    junk.setData(qm::ui::generalDragMimeType(), QByteArray("\x01\x02random bytes\xff", 16));
    EXPECT_FALSE(ZQDMSItemViewController::musicItemsFromDragData(&junk));
}

TEST_F(SongsTabTest, BarPlaysAtMost360AndQueueingPostsEvenWhenNothingIsNew)
{
    // One song more than the limit, so that unticking a single song brings the selection exactly
    // to 360.
    fill(361);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    // The stack has to stand in a shown window, because the toast is looked for on that window.
    auto *host = adopt(stack->view());
    ASSERT_TRUE(showAndWait(host));
    speaker->queuelist()->addItems({song(QStringLiteral("kept"), QStringLiteral("kept"))});
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                          QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    page->setItemsSelected(true);
    ASSERT_EQ(page->selectedItems().size(), 361);
    stack->didClickPlay();
    // Too many songs are refused as a whole and not cut down to the first 360: the queue still
    // holds the old song and nothing was posted.
    EXPECT_EQ(titles(queue()), QStringList{"kept"});
    EXPECT_EQ(posts.count(), 0);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(host->window()));

    page->selectItem(0, Qt::NoModifier); // 360 left
    ASSERT_EQ(page->selectedItems().size(), 360);
    stack->didClickPlay();
    // Playing replaces the queue, so the song queued before is gone; had it stayed, there would be
    // 361.
    EXPECT_EQ(queue().size(), 360);
    EXPECT_EQ(posts.count(QString(kZQThisMacQueuelistSongsAddedForPlayNotification)), 1);

    // Queueing songs that are queued already adds nothing, but still announces.
    page->setItemsSelected(false);
    page->selectItem(5, Qt::NoModifier);
    page->selectItem(6, Qt::NoModifier);
    // Only Song 000 was left out of the queue, so songs 5 and 6 are both in it already and the
    // size cannot change.
    page->addToQueue();
    EXPECT_EQ(queue().size(), 360);
    EXPECT_EQ(posts.count(QString(kZQThisMacQueuelistSongsAddedToQueueNotification)), 1);
}

TEST_F(SongsTabTest, EveryRoadCountsTheQueueItWouldSendAgainstTheLimit)
{
    // There must be enough songs for 355 in the queue and at least six more that are not in it.
    fill(370);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    auto *host = adopt(stack->view());
    ASSERT_TRUE(showAndWait(host));
    // The queue is filled with the page's own items, so that a ticked song can be recognised as
    // one already queued.
    ZQMusicItemList songs;
    for (const QVariant &value : page->contentItems())
        songs << zqMusicItemFromValue(value);
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                          QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    // Toasts of an earlier case have to be gone before the next click, since each case expects to
    // find exactly one on the window. They are closed without animation so that they don't linger.
    const auto closeToasts = [&] {
        for (auto *toast : host->window()->findChildren<ZQToastPopup *>())
            toast->closeToastPopupAnimated(false);
        processEvents();
    };
    // 355 queued: the roads that grow the queue count what is there and what is new.
    struct Case
    {
        const char *what;
        int from, count; // the ticked songs
        bool taken;
    };
    // The limit is 360. Six new songs make 355 + 6 = 361 and are refused; five make exactly 360
    // and are taken. The last case ticks 40 songs that are queued already: adding the counts would
    // give 395, but nothing new is added, so it is taken.
    const Case cases[] = {{"six new", 355, 6, false}, {"five new", 355, 5, true}, {"queued already", 0, 40, true}};
    for (const Case &c : cases) {
        // This has to leave exactly these 355 songs in the queue, whatever the case before left:
        // the second case ends with 360, yet the third expects 355 again.
        speaker->queuelist()->addItems(songs.mid(0, 355));
        posts.clear();
        closeToasts();
        // The ticks of the previous case would otherwise be counted along with those of this one.
        page->setItemsSelected(false);
        for (int i = c.from; i < c.from + c.count; ++i)
            page->selectItem(i, Qt::NoModifier);
        stack->didClickAddToQueue();
        EXPECT_EQ(posts.count(), c.taken ? 1 : 0) << c.what;
        // The queue holds songs 0 to 354, so after a taken case it reaches as far as the last
        // ticked song or stays as it was: max(355, 360) = 360 for five new ones, max(355, 40) =
        // 355 for those already queued.
        EXPECT_EQ(queue().size(), c.taken ? std::max(355, c.from + c.count) : 355) << c.what;
        QStringList toasts;
        for (auto *toast : host->window()->findChildren<ZQToastPopup *>())
            toasts << toast->label()->text();
        // Comparing whole lists also checks that there is one toast and no more: either the
        // confirmation or the limit message.
        EXPECT_EQ(toasts, QStringList{c.taken ? qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE") : ZQQueueLimit::message()}) << c.what;
    }
    // A double click on one song replaces the queue: it always fits.
    posts.clear();
    page->doubleClickRow(3);
    EXPECT_EQ(posts.count(QString(kZQThisMacQueuelistSongsAddedForPlayNotification)), 1);
    // The queue held 355 songs before the double click, so a size of 1 shows that it was replaced.
    EXPECT_EQ(queue().size(), 1);
}

TEST_F(SongsTabTest, TicksAndARightClickPlayTheTicksThenTheClickedSong)
{
    fill(5);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(1, Qt::NoModifier);
    // The right click selects its row in the table; the ticks stay.
    page->musicItemsTable()->selectRowIndexes({3}, false);
    // The table's selected row and the ticks are separate here: row 3 is selected in the table,
    // yet the page still reports songs 0 and 1.
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Song 000", "Song 001"}));
    ASSERT_NE(page->tableViewMenuForRows(page->musicItemsTable(), {3}), nullptr);
    page->menuPlay();
    // The clicked song comes after the ticked ones and is played although it was never ticked.
    EXPECT_EQ(titles(queue()), (QStringList{"Song 000", "Song 001", "Song 003"}));

    // One speaker in the bar: play-on-another is disabled; the menu keeps its five positions.
    QMenu *menu = page->viewMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_FALSE(menu->actions().at(1)->isEnabled());
    EXPECT_EQ(menu->actions().at(0)->text(), qm::localized("Play Song"));

    // Favourites reach the library.
    page->menuaddToFavorites();
    EXPECT_TRUE(library.favouriteIds().contains(QStringLiteral("song:Song 000")));
}

// A tab shown again reads new items of the same songs: the ticked songs stay ticked, their rows
// selected and their boxes on, and the bar offers what a tick offers; a tab read with nothing
// ticked offers nothing.
TEST_F(SongsTabTest, TicksSurviveTheTabBeingShownAgainAndTheBarFollowsThem)
{
    fill(4);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    ZQControlPanelViewController *bar = stack->controlPanelView();
    ASSERT_TRUE(bar);
    page->selectItem(1, Qt::NoModifier);
    page->selectItem(3, Qt::NoModifier);
    ASSERT_EQ(bar->playButtonsState(), 0u);
    // The items of the first read are kept so that the second read can be told apart from them.
    const auto firstRead = page->selectedItems();

    page->didSelectItemViewController();
    // Row 1 must now hold another object than the one ticked. If the page had kept its old items,
    // the ticks would survive without being matched to new ones, and the checks below would prove
    // nothing.
    ASSERT_NE(zqMusicItemAt(page->contentItems(), 1), firstRead.first()) << "the case needs items read anew";
    EXPECT_EQ(titles(page->selectedItems()), (QStringList{"Song 001", "Song 003"}));
    QList<int> rows = page->musicItemsTable()->selectedRowIndexes();
    // The test is about which rows are selected, not the order the table reports them in.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 3})) << "the selected rows are the ticked ones";
    EXPECT_EQ(bar->playButtonsState(), 0u);
    // The ticks are what a menu acts on.
    page->menuPlay();
    EXPECT_EQ(titles(queue()), (QStringList{"Song 001", "Song 003"}));

    // The opposite case: once the ticks are cleared, reading again must not bring back the earlier
    // ones.
    page->setItemsSelected(false);
    page->didSelectItemViewController();
    EXPECT_TRUE(page->selectedItems().isEmpty());
    EXPECT_TRUE(page->musicItemsTable()->selectedRowIndexes().isEmpty());
    EXPECT_EQ(bar->playButtonsState(), 1u);
}

// A stack that counts how often it was told it is shown.
class SongsTabRecordingStack : public ZQStackedViewController
{
public:
    explicit SongsTabRecordingStack(int *shown) : m_shown(shown) {}
    // The base class is not called, so the stack counts and does nothing else; no page or library
    // is involved.
    void didSelectItemViewController() override { ++*m_shown; }
    // Points to a counter owned by the test, which has to outlive the stack.
    int *m_shown;
};

TEST_F(SongsTabTest, RootShowsTheSevenStacksSongsFirstAndRefreshesOnlyTheShownTab)
{
    ZQShellClassRegistry classes;
    // The stacks keep the addresses of these counters. A std::map leaves its entries in place when
    // others are added, so the addresses stay valid; the map is also declared before the root and
    // therefore destroyed after it.
    std::map<QString, int> shown;
    for (const QString &name : ZQMyMacViewController::tabStackClassNames()) {
        shown[name] = 0;
        // The name is captured by value because the factory runs after the loop has ended, when
        // the loop's reference no longer exists.
        classes.add(name, [&shown, name] {
            auto stack = std::make_unique<SongsTabRecordingStack>(&shown[name]);
            // Each stack carries the name it was registered under, so the order of the tabs can be
            // checked by name below.
            stack->setClassName(name);
            return stack;
        });
    }
    ZQMyMacViewController root(&classes);
    root.initWithDefaultNib();
    ASSERT_EQ(root.viewControllers().size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(root.viewControllers()[i]->className(), ZQMyMacViewController::tabStackClassNames()[i]);
    EXPECT_EQ(root.selectedViewController(), root.viewControllers().first().get());
    // Being the first tab, Songs is selected while the root is set up, and that already counts as
    // shown once.
    EXPECT_EQ(shown["ZQMyMacSongsStackedViewController"], 1);

    qm::NotificationCenter::defaultCenter().post(QString(kDMSRefreshContentsDone));
    // The refresh is handled through the main queue, so it has to be pumped before the counters
    // are read.
    qm::test::pumpMainQueue();
    EXPECT_EQ(shown["ZQMyMacSongsStackedViewController"], 2);
    // Songs went from 1 to 2, while a tab that is not shown is not told at all.
    EXPECT_EQ(shown["ZQMyMacAlbumsStackedViewController"], 0);
}

// Songs indexed while the Songs tab is open: the tab lists them once the server says it has
// started (or refreshed), and its Refresh, clicked through the window, reads the library again.
TEST_F(SongsTabTest, TheShownSongsTabListsNewSongsWhenTheServerStartsAndOnRefresh)
{
    ZQShellClassRegistry classes;
    // Only the Songs stack gets a factory, because this test looks at no other tab.
    classes.add(QStringLiteral("ZQMyMacSongsStackedViewController"),
                [] { return std::make_unique<ZQMyMacSongsStackedViewController>(); });
    ZQMyMacViewController root(&classes);
    root.initWithDefaultNib();
    root.view()->resize(900, 600);
    ASSERT_TRUE(showAndWait(root.view()));
    auto stack = std::dynamic_pointer_cast<ZQMyMacSongsStackedViewController>(root.songsVC());
    ASSERT_TRUE(stack);
    ZQMyMacSongsItemViewController *page = pageOf(stack);
    ASSERT_TRUE(page);
    // The tab was opened over an empty library, so the songs found later can only come from a new
    // read.
    EXPECT_TRUE(page->contentItems().isEmpty());

    fill(3);
    qm::NotificationCenter::defaultCenter().post(QString(kQJDMSStatusDidChange));
    qm::test::pumpMainQueue();
    EXPECT_EQ(page->contentItems().size(), 3) << "the songs of the server's start are listed";

    // Adds a second Song 000. It counts as a song of its own, so the list should grow from 3 to 4.
    fill(1);
    QAbstractButton *refresh = stack->controlPanelView()->refreshButton();
    ASSERT_TRUE(refresh && refresh->isVisible());
    // The click goes to the window and not straight to the button, so Qt has to find the button
    // under the pointer. A widget lying over it would make the test fail.
    QTest::mouseClick(root.view()->window()->windowHandle(), Qt::LeftButton, {},
                      refresh->mapTo(root.view()->window(), refresh->rect().center()));
    qm::test::pumpMainQueue();
    EXPECT_EQ(page->contentItems().size(), 4) << "Refresh reads the library again";
}

TEST_F(SongsTabTest, KeyboardMovesCarryTheSelection)
{
    fill(6);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    auto *host = adopt(stack->view());
    ASSERT_TRUE(showAndWait(host));
    auto *table = page->musicItemsTable();
    table->setFocus();
    // Column 2 holds the title. Clicking 10 pixels inside it selects the row as a plain click does
    // and stays clear of the checkbox column.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->columnViewportPosition(2) + 10, table->rectOfRow(0).center().y()));
    ASSERT_EQ(titles(page->selectedItems()), QStringList{"Song 000"});

    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
    };
    // The steps build on each other, so their order matters. Two shifted moves stretch the
    // selection from row 1 to row 3; the plain Up then moves from row 3 and keeps only row 2. All
    // six rows fit on one page, so Page Down ends on the last row and Page Up on the first.
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, {"Song 001"}},
        {Qt::Key_Down, Qt::ShiftModifier, {"Song 001", "Song 002"}},
        {Qt::Key_Down, Qt::ShiftModifier, {"Song 001", "Song 002", "Song 003"}},
        {Qt::Key_Up, Qt::NoModifier, {"Song 002"}},
        {Qt::Key_PageDown, Qt::NoModifier, {"Song 005"}},
        {Qt::Key_A, Qt::ControlModifier, {"Song 000", "Song 001", "Song 002", "Song 003", "Song 004", "Song 005"}},
        {Qt::Key_PageUp, Qt::NoModifier, {"Song 000"}},
    };
    for (const Step &step : steps) {
        QTest::keyClick(table, step.key, step.modifiers);
        EXPECT_EQ(titles(page->selectedItems()), step.selected) << step.key;
        // The boxes and the bar follow.
        const ZQTableColumn *box = table->tableColumnWithIdentifier(QString(kCheckboxColumnIdentifier));
        // All six rows are compared, so a box left on from the step before fails as surely as one
        // that did not come on.
        for (int row = 0; row < 6; ++row)
            EXPECT_EQ(page->tableViewObjectValue(table, box, row)->toBool(),
                      step.selected.contains(QStringLiteral("Song %1").arg(row, 3, 10, QLatin1Char('0'))))
                << step.key << " row " << row;
        EXPECT_EQ(stack->controlPanelView()->playButtonsState(), 0u);
    }
    // Return plays the selected row.
    QTest::keyClick(table, Qt::Key_Return);
    // The last step left row 0 selected alone, so that is the song to be played.
    EXPECT_EQ(titles(queue()), QStringList{"Song 000"});
}

// A page that takes dropped songs, recording them.
class SongsTabDropTakingPage : public ZQMyMacSongsItemViewController
{
public:
    // Returning true reports the drop as taken, and the table's accept call passes that on.
    bool acceptDroppedItems(const ZQMusicItemList &items, int itemIndex) override
    {
        drops.append({items, itemIndex});
        return true;
    }
    QList<std::pair<ZQMusicItemList, int>> drops;
};

TEST_F(SongsTabTest, DropsAreTakenOnlyFromInsideAndOnlyAsDraggedItems)
{
    fill(4);
    auto page = std::make_shared<SongsTabDropTakingPage>();
    page->loadViewIfNeeded();
    // No stack shows this page, so the test makes the call itself. The page needs its songs before
    // it can write any of them as drag data.
    page->didSelectItemViewController();
    auto *host = adopt(page->view());
    host->resize(800, 300);
    ASSERT_TRUE(showAndWait(host));
    auto *table = page->musicItemsTable();
    QMimeData dragged;
    // The page writes the data itself, so its type and bytes are good. When the events below are
    // refused, only the missing source can be the reason.
    ASSERT_TRUE(page->tableViewWriteRowsWithIndexes({0, 1}, &dragged));

    // Events from outside the process carry no source: refused on entry and on drop.
    const QPoint at(table->columnViewportPosition(2) + 10, table->rectOfRow(2).center().y());
    // No drag is under way in this process, so an event built by hand has no source widget. It is
    // sent to the viewport, where an item view receives its drag events.
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the entry was refused, to show that it is checked on its own and
    // does not rely on the earlier refusal.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(page->drops.isEmpty());

    // From one of our widgets: the page gets the decoded songs and the row.
    EXPECT_TRUE(page->tableViewAcceptDrop(table, &dragged, 2));
    ASSERT_EQ(page->drops.size(), 1);
    EXPECT_EQ(titles(page->drops[0].first), (QStringList{"Song 000", "Song 001"}));
    EXPECT_EQ(page->drops[0].second, 2);

    // Our type with bytes that are no item array, or another type: refused, never handed on.
    QMimeData junk;
    junk.setData(qm::ui::generalDragMimeType(), QByteArray("\x01\x02random bytes\xff", 16));
    QMimeData text;
    // The text is the title of a real song, which shows that the type decides and a matching name
    // does not help.
    text.setText(QStringLiteral("Song 000"));
    EXPECT_FALSE(page->tableViewAcceptDrop(table, &junk, 0));
    EXPECT_FALSE(page->tableViewAcceptDrop(table, &text, 0));
    EXPECT_EQ(page->drops.size(), 1);

    // The Songs tab itself takes no drops: its list stays the library's.
    auto stack = makeStack();
    auto *songs = pageOf(stack);
    // The data that the recording page accepted is refused here, so the refusal comes from the
    // page's class and not from the data.
    EXPECT_FALSE(songs->tableViewAcceptDrop(table, &dragged, 0));
    EXPECT_EQ(songs->contentItems().size(), 4);
}

namespace {

// Pixels of `image` inside `rect` for which `match` holds.
int songsTabCountPixels(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &match)
{
    int n = 0;
    // Clipping keeps the reads inside the image. A rectangle wholly outside it leaves nothing to
    // loop over, and the count is 0.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Near-white counts as white, so that the softened edges of a drawn tick are included.
bool songsTabIsWhite(QColor c) { return c.red() >= 235 && c.green() >= 235 && c.blue() >= 235; }
// Each channel may be up to 29 away, so red runs from 11 to 69, green from 128 to 186 and blue
// from 224 upwards. White and the greys cannot match, as their three channels are equal.
bool songsTabIsArrowBlue(QColor c) { return std::abs(c.red() - 40) < 30 && std::abs(c.green() - 157) < 30 && std::abs(c.blue() - 253) < 30; }

} // namespace

TEST_F(SongsTabTest, RendersTheSongsTabWithTicksAndASortArrow)
{
    qm::test::installTestTranslations();
    fill(8);
    auto stack = makeStack();
    auto *page = pageOf(stack);
    auto *host = adopt(stack->view());
    ASSERT_TRUE(showAndWait(host));
    // Nothing chosen: the bar in state 1, the play group hidden.
    processEvents();
    EXPECT_FALSE(stack->controlPanelView()->playButton()->isVisible());
    EXPECT_FALSE(qm::test::renderToPng(host, QStringLiteral("songs_tab_bar_state_1")).isEmpty());

    page->selectItem(1, Qt::NoModifier);
    page->selectItem(2, Qt::NoModifier);
    auto *table = page->musicItemsTable();
    // The titles are in ascending order already, so this first click draws the arrow without
    // moving a row. The ticks therefore stay on rows 1 and 2, where the pixels are examined.
    page->tableViewDidClickTableColumn(table, table->tableColumnWithIdentifier("Song"));
    processEvents();
    // Ticks: the bar in state 0.
    EXPECT_TRUE(stack->controlPanelView()->playButton()->isVisible());
    EXPECT_EQ(stack->controlPanelView()->removeButton(), nullptr);
    EXPECT_EQ(stack->controlPanelView()->deleteButton(), nullptr);
    const QImage image = qm::test::renderImage(host);
    EXPECT_FALSE(qm::test::renderToPng(host, QStringLiteral("songs_tab")).isEmpty());
    ASSERT_FALSE(image.isNull());

    // The ticked rows' boxes carry the white tick; the others only their grey outline.
    const auto boxOf = [&](int row) {
        // Row and column positions are relative to the table's viewport, while the image shows the
        // whole host, so the rectangle has to be mapped across before pixels are counted.
        const QRect cell(table->columnViewportPosition(0), table->rectOfRow(row).top(), table->columnWidth(0),
                         table->rectOfRow(row).height());
        return QRect(table->viewport()->mapTo(host, cell.topLeft()), cell.size());
    };
    for (int row = 0; row < 4; ++row) {
        // More than three white pixels are asked for in a ticked box, so a stray one does not pass
        // for a tick. An unticked box may not have even one.
        const int white = songsTabCountPixels(image, boxOf(row), songsTabIsWhite);
        if (row == 1 || row == 2)
            EXPECT_GT(white, 3) << row;
        else
            EXPECT_EQ(white, 0) << row;
    }
    // The sort arrow stands in the sorted column's header, and only there.
    QHeaderView *header = table->horizontalHeader();
    const auto sectionOf = [&](const char *id) {
        int column = 0;
        // The column is looked up by its identifier, so the check does not depend on where the
        // column stands.
        while (column < table->numberOfColumns() && table->tableColumn(column)->identifier() != QLatin1String(id))
            ++column;
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        return QRect(header->viewport()->mapTo(host, section.topLeft()), section.size());
    };
    EXPECT_GT(songsTabCountPixels(image, sectionOf("Song"), songsTabIsArrowBlue), 6);
    for (const char *other : {"Album", "Artist", "Playtime"})
        EXPECT_EQ(songsTabCountPixels(image, sectionOf(other), songsTabIsArrowBlue), 0) << other;

    // An empty library shows the empty-list cover.
    auto empty = std::make_shared<ZQMyMacSongsStackedViewController>();
    library.clearCalls();
    // A second library, with no songs in it, is put in place while the first still exists; the
    // stack loaded after it shows this one.
    qm::fakes::FakeLocalLibrary none;
    empty->loadViewIfNeeded();
    auto *emptyHost = adopt(empty->view());
    emptyHost->resize(800, 400);
    ASSERT_TRUE(showAndWait(emptyHost));
    EXPECT_NE(pageOf(empty)->capView(), nullptr);
    EXPECT_FALSE(qm::test::renderToPng(emptyHost, QStringLiteral("songs_tab_empty")).isEmpty());
}

// At the window's least and default sizes and wider, the columns share the pane's width: no
// horizontal scroll bar, the last column (the time) whole inside the pane, no title cut.
TEST_F(SongsTabTest, ColumnsFitThePaneWithoutAScrollBarAtEveryWidth)
{
    fill(8);
    auto stack = makeStack();
    for (const int width : {406, 426, 520, 700, 1000}) {
        // Adds the width to the message of a failing check, which would otherwise not say which
        // round of the loop it came from.
        SCOPED_TRACE(width);
        // The same stack is resized from narrow to wide, so the columns have to be shared out
        // afresh each time and not just once at loading.
        stack->view()->resize(width, 600);
        ASSERT_TRUE(showAndWait(stack->view()));
        processEvents();
        auto *table = pageOf(stack)->musicItemsTable();
        ASSERT_NE(table, nullptr);
        QHeaderView *header = table->horizontalHeader();
        // A maximum of 0 means there is nothing to scroll to. That is stricter than a hidden bar,
        // which could still conceal columns running past the edge.
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        EXPECT_LE(header->length(), table->viewport()->width());
        // Takes the column shown last, which need not be the one with the highest index if the
        // columns stand in another order.
        const int last = header->logicalIndex(header->count() - 1);
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), table->viewport()->width());
        const QFontMetrics metrics(header->font());
        for (int i = 0; i < table->numberOfColumns(); ++i) {
            const QString title = table->tableColumn(i)->title();
            // Columns without a title have no text that could be cut off.
            if (!title.isEmpty()) {
                EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(title)) << title.toStdString();
            }
        }
    }
}

// Songs without a cover of their own show a stand-in disc: one disc for all the songs of an
// album, not blue and grey drawn for each song.
TEST_F(SongsTabTest, TheSongsOfOneAlbumShowOneStandInDisc)
{
    fill(12);
    // Twelve songs of a second album, each with its own title, so both groups are large enough to
    // show a disc that changes from song to song.
    for (int i = 0; i < 12; ++i)
        library.addSong(QStringLiteral("Other %1").arg(i), QStringLiteral("Someone"), QStringLiteral("Second album"));
    auto stack = makeStack();
    ASSERT_TRUE(showAndWait(stack->view()));
    processEvents();
    auto *page = pageOf(stack);
    auto *table = page->musicItemsTable();
    const ZQTableColumn *art = table->tableColumnWithIdentifier(QStringLiteral("AlbumArt"));
    ASSERT_NE(art, nullptr);
    // The pictures are gathered under the album of the row's item, so the comparison does not
    // depend on the order of the rows.
    QHash<QString, QList<QImage>> discs;
    for (int row = 0; row < table->numberOfRows(); ++row) {
        const auto item = zqMusicItemAt(page->contentItems(), row);
        ASSERT_TRUE(item);
        auto *cell = qobject_cast<QLabel *>(page->tableViewViewForTableColumn(table, art, row));
        ASSERT_NE(cell, nullptr);
        ASSERT_FALSE(cell->pixmap().isNull()) << row;
        // A QPixmap cannot be compared by content, but a QImage can, so the disc is converted
        // before it is stored.
        discs[item->album()] << cell->pixmap().toImage();
    }
    // Both albums must have been found; with a missing group the loop below would pass without
    // testing it.
    ASSERT_EQ(discs.size(), 2);
    // Discs are compared within an album only. Two albums may show the same disc or different
    // ones.
    for (auto album = discs.cbegin(); album != discs.cend(); ++album)
        for (const QImage &disc : album.value())
            EXPECT_EQ(disc, album.value().first()) << album.key().toStdString();
}

} // namespace
