// The Qobuz browser end to end: the Qobuz source of a fake speaker, its answers parsed by the real
// handlers, commands decoded on the fake's side. Tabs and their sub-menus, where lists, searches
// and errors land, the page each kind of list opens per tab, and the rows of the Qobuz pages.

#include "ui/services/ServiceBrowserFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQQobuzBaseItemViewController.h"
#include "ui/services/ZQQobuzViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QMenu>
#include <QTest>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kQobuz = QStringLiteral("Qobuz");
// Five sub-menus stand against four tabs. Genres, at position 2, has no tab, so Favorites and
// Purchases use positions 3 and 4.
const QStringList kQobuzMenuNames = {"Recommendation", "Playlists", "Genres", "Favorites", "Purchases"};
// Ids unlike the positions, as a speaker may send them.
const QStringList kQobuzMenuIds = {"20", "21", "22", "23", "24"};

// Entries are numbered from 0: a count of 2 gives "Entry 0" with id q0 and "Entry 1" with id q1. A
// count of 0 gives an empty string, which makes a list without entries.
QString qobuzEntries(const QString &type, int count, const QString &prefix = QStringLiteral("Entry"))
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(type, QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("q%1").arg(i),
                             QStringLiteral("<mediaid>qm%1</mediaid>").arg(i));
    return entries;
}

// Adds nothing to its base. Its type alone shows that a page was created through the class
// registry, which a cast can then check.
class QobuzTrackTable : public ZQCPMItemViewController
{
};

// SetUp signs in, prepares the sub-menu answer and shows the root, but loads no list. A test calls
// open() with the first list answer. After that it drives the root by clicking tabs, or by pushing
// answers that no request asked for.
class QobuzBrowserTest
    : public qm::test::ServiceRootWindowTest<ZQQobuzViewController, ZQQobuzStackedViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal failure in the base ends just the base's SetUp, so it is checked before
        // `speaker` is used.
        if (HasFatalFailure())
            return;
        qobuz = std::dynamic_pointer_cast<ZQQobuzCPMSource>(serviceSourceOf(speaker, ZQSourceIDQobuz));
        ASSERT_NE(qobuz, nullptr);
        qobuz->setSignedIn(true);
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kQobuz, kQobuzMenuNames, kQobuzMenuIds));
        ASSERT_NO_FATAL_FAILURE(showRoot(qobuz));
        // Lets whatever the setup started run out before a test begins to count requests.
        drainQueues();
    }
    void open(const std::string &answer)
    {
        // The answer must be in place before the root loads, because loading sends the request for
        // it.
        fake().setAnswer("GetCurrentRadioList", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu"));
        // A sent request doesn't mean a parsed answer, so the five sub-menus are waited for
        // separately.
        ASSERT_TRUE(pumpUntil([&] { return qobuz->submenus().size() == 5; }));
        pumpMainQueue();
        processEvents();
    }

    std::shared_ptr<ZQQobuzCPMSource> qobuz;
};

TEST_F(QobuzBrowserTest, TabsSelectSubMenusZeroOneThreeFourAndReadTheirMainList)
{
    // The first tab is titled Discover, while its sub-menu and the root of its lists are called
    // Recommendation.
    const QStringList titles = {"Discover", "Playlists", "Favorites", "Purchases"};
    ASSERT_EQ(root->viewControllers().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stack(i)->title(), titles[i]) << i;
        EXPECT_EQ(stack(i)->browserList()->className(), QStringLiteral("ZQQobuzBaseItemViewController"));
    }
    EXPECT_EQ(root->playlistsVC(), root->playlistVC()) << "the getter returns the stack the tabs made";
    EXPECT_FALSE(root->hasSearchVC()) << "no tab holds the search stack";

    open(serviceListAnswer(kQobuz, "Recommendation", "Recommendation", true, qobuzEntries("0", 3), 3));
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    EXPECT_EQ(top(0)->contentItems().size(), 3);
    qm::test::renderToPng(window, QStringLiteral("qobuz_discover_tab"));

    // These are the ids at positions 0, 1, 3 and 4. They are unlike the positions, so a tab that
    // sent its position instead of the id would fail.
    const QStringList ids = {"20", "21", "23", "24"};
    // Tab 0 is already selected when the loop starts, and a click on it still has to send both
    // requests.
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        // Counted before the click, so that one more than this number is the request of this very
        // click.
        const int selects = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        // With no list coming back, the loader is still up when it is checked after the click.
        fake().setAnswer("GetCurrentRadioList", std::string());
        clickTab(tab);
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
        EXPECT_EQ(lastValues("SetSelectCpSubMenu", selects + 1), (QStringList{ids[tab], "0", "40"}));
        // A click on a tab reads the list with 0, 0, 0, whereas the first load above asked for 40
        // entries.
        EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "0", "0"}));
    }
}

TEST_F(QobuzBrowserTest, ListsLandByRootAndEverySearchInPurchases)
{
    open(serviceListAnswer(kQobuz, "Recommendation", "Recommendation", true, qobuzEntries("0", 2), 2));
    // The order makes the selection move from case to case, except for the last step's neighbours:
    // Recommendation goes back to tab 0 so that Search has to select tab 3 anew.
    const struct
    {
        QString root;
        int tab;
    } cases[] = {{"Playlists", 1}, {"Favorites", 2}, {"Purchases", 3}, {"Recommendation", 0}, {"Search", 3}};
    // Each list is one entry longer than the one before, starting above the 2 that open() loaded.
    // The wait can't be met by an older list: Purchases gets 5 entries, and Search later puts 7 on
    // the same tab.
    int count = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        fake().pushEvent(serviceListAnswer(kQobuz, c.root, c.root, true, qobuzEntries("0", count), count));
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == c.tab && top(c.tab)->contentItems().size() == count; }));
        ++count;
    }
    // A search answer, whatever its root, lands in Purchases. The tab's own list request stays
    // unanswered, or its answer could arrive after the search and select Discover again.
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Leaves Purchases, where the loop ended, so that the search has to select it again.
    clickTab(0);
    fake().pushEvent(serviceListAnswer(kQobuz, "Search", "Albums", true, qobuzEntries("2", 2, "Found"), 2, 0, -1,
                                       QStringLiteral("QueryList")));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 3 && top(3)->contentItems().size() == 2; }));
    // A clock browse changes nothing.
    post(kCPMQobuzRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 3);
}

TEST_F(QobuzBrowserTest, AnErrorSelectsTheTabOfTheFailedListAndAsksNothingAgain)
{
    open(serviceListAnswer(kQobuz, "Recommendation", "Recommendation", true, qobuzEntries("0", 2), 2));
    const struct
    {
        QString root;
        int tab;
    } cases[] = {{"Favorites", 2}, {"Playlists", 1}, {"Purchases", 3}, {"Search", 3}, {"Recommendation", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        // Requests still under way from the previous case have to arrive before the log position
        // is taken, or they would count against this one.
        drainQueues();
        const size_t before = fake().requests().size();
        fake().pushEvent(qm::test::serviceListErrorAnswer(kQobuz, c.root, "Not &amp; now"));
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == c.tab && ZQToastPopup::isToastPresentedOnView(window); }));
        // A stack that asked again would do so after the error was handled, so the queues run out
        // before the log is found empty.
        drainQueues();
        pumpMainQueue();
        EXPECT_EQ(names(fake(), before), QStringList()) << "no stack re-requests";
    }
}

TEST_F(QobuzBrowserTest, EachTabOpensItsPageForEachKindOfList)
{
    // Just the type matters for the choice of page, so the title is the same throughout.
    auto item = [](const QString &type) { return qm::test::serviceItem(QStringLiteral("x"), type, kQobuz); };
    const QString base = QStringLiteral("ZQQobuzBaseItemViewController");
    const QString categories = QStringLiteral("ZQQobuzCategoriesItemViewController");
    const QString time = kZQQobuzTracksTimeItemViewControllerNibName;
    const QString art = kZQQobuzArtTrackArtistItemViewControllerNibName;
    const QString artist = kZQQobuzTracksArtistItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    struct Case
    {
        QString type;
        QString nib[3]; // Discover, Playlists, Favorites and Purchases; a track table when not sub
    };
    const Case cases[] = {
        {"container", {sub, sub, sub}}, {"audio", {time, art, artist}}, {"1", {time, art, artist}},
        {"10", {time, art, time}},      {"11", {time, art, time}},      {"radio", {sub, sub, sub}},
        {"2", {sub, sub, sub}},         {"4", {sub, sub, sub}},
    };
    // The track pages are created under this name, so the cast in the loop can recognise them.
    classes.add<QobuzTrackTable>(QStringLiteral("ZQQobuzTracksItemViewController"));
    const int subMenus = sentCount("GetCpSubMenu");
    for (const Case &c : cases) {
        for (int tab = 0; tab < 4; ++tab) {
            SCOPED_TRACE(c.type.toStdString() + " on tab " + std::to_string(tab));
            // The second item is always audio, yet the page follows the first: type "2" opens a
            // sub-content page although a track comes after it.
            qobuz->setCurrentRadioList({item(c.type), item(QStringLiteral("audio"))});
            auto page = stack(tab)->subControllerForCategoryName(QStringLiteral("Name"));
            ASSERT_NE(page, nullptr);
            // Tabs 0 and 1 have their own entry, while tabs 2 and 3 share the third: type "1"
            // gives time, art, artist, artist.
            const QString nib = c.nib[tab < 2 ? tab : 2];
            EXPECT_EQ(page->nibName(), nib);
            if (nib != sub)
                EXPECT_TRUE(dynamic_cast<QobuzTrackTable *>(page.get()));
            else
                EXPECT_EQ(page->className(), c.type == "container" ? base : categories);
        }
    }
    // With no item there is no type to go by, so no page is made.
    qobuz->setCurrentRadioList({});
    EXPECT_EQ(stack(2)->subControllerForCategoryName(QStringLiteral("Name")), nullptr);
    // Eight types on four tabs make 32 choices, and the empty list makes 33. The sub-menus are
    // asked for even when no page results.
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 33)) << "each choice asks for the sub-menus first";
}

TEST_F(QobuzBrowserTest, SignedOutTheCoverStandsInAndNothingIsAsked)
{
    qobuz->setSignedIn(false);
    const size_t before = fake().requests().size();
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr);
    // The cover sits inside the root's own view.
    EXPECT_EQ(cover->view()->parentWidget(), root->view());
    drainQueues();
    pumpMainQueue();
    // Just the list request is ruled out. The queues are drained first, since a request still
    // waiting would make its absence meaningless.
    EXPECT_FALSE(names(fake(), before).contains("GetCurrentRadioList"));
}

// ---- the pages

class QobuzPagesTest : public qm::test::ServiceSpeakerTest
{
protected:
    // Shows a page filled straight from the source, without a list request to the fake. The
    // fixture owns the page, and the returned pointer is valid until TearDown.
    template<class P>
    P *show(std::unique_ptr<P> made, const ZQCPMSource::Items &items)
    {
        P *page = made.get();
        pages.push_back(std::move(made));
        auto source = serviceSourceOf(speaker, ZQSourceIDQobuz);
        // The source is filled before the page is told of a list. All counts equal the number of
        // items and the start is 0, so the list looks complete.
        source->setCurrentRadioList(items);
        source->setCurrentItemsCount(quint64(items.size()));
        source->setTotalItemsCount(quint64(items.size()));
        source->setStartItemsIndex(0);
        page->setSource(source);
        page->loadViewConnections();
        // Stands in for the arrival of an answer. It comes after the source and the connections
        // are set.
        page->didReceiveMusicList(speaker);
        QWidget *window = fillingWindow(page->view(), QSize(640, 300));
        EXPECT_TRUE(showAndWait(window));
        return page;
    }
    void TearDown() override
    {
        // The views are taken out of their windows before the pages go, and the pages go before
        // the base tears down the speaker.
        for (auto &page : pages)
            if (page->view())
                page->view()->setParent(nullptr);
        pages.clear();
        ServiceSpeakerTest::TearDown();
    }
    static std::shared_ptr<ZQMusicItem> entry(const QString &type, const QString &title)
    {
        return qm::test::serviceItem(title, type, kQobuz);
    }
    std::vector<std::unique_ptr<ZQServiceListItemViewController>> pages;
};

TEST_F(QobuzPagesTest, BaseRowsFollowTheTypeThenTheAddressThenTheAlbum)
{
    // Six items cover the choices: types 4, 3 and 11 decide by type alone. The three of type 1
    // differ in having an address and an album, an album alone, or neither.
    auto album = entry("4", "Album");
    album->setArtist("Ada");
    auto artist = entry("3", "Artist");
    auto tag = entry("11", "Tag");
    tag->setArtist("Ada");
    tag->setTrackNumber("7");
    auto pictured = entry("1", "Pictured");
    pictured->setAlbum("Blue");
    pictured->setArtist("Ada");
    pictured->setAlbumThumbnailResource("http://127.0.0.1:1/x.jpg");
    auto albumOnly = entry("1", "Plain");
    albumOnly->setAlbum("Blue");
    albumOnly->setArtist("Ada");
    auto bare = entry("1", "Bare");
    // 245 seconds are 4 minutes and 5 seconds, shown as 00:04:05.
    bare->setLength(245);
    // The second argument is the item now playing, and null means that none is.
    const ZQServiceRow a = ZQQobuzBaseItemViewController::row(*album, nullptr);
    EXPECT_EQ(a.cell, QString(kZQCategoryWithDescriptionCell));
    EXPECT_EQ(a.right, QStringLiteral("Ada"));
    EXPECT_EQ(a.image, ZQServiceRow::Image::Thumbnail);
    EXPECT_EQ(ZQQobuzBaseItemViewController::row(*artist, nullptr).cell, QString(kZQCategoryCell));
    EXPECT_EQ(ZQQobuzBaseItemViewController::row(*artist, nullptr).image, ZQServiceRow::Image::None);
    const ZQServiceRow t = ZQQobuzBaseItemViewController::row(*tag, nullptr);
    EXPECT_EQ(t.cell, QString(kZQItemImageWithDescriptionsCell));
    EXPECT_EQ(t.center, QStringLiteral("Ada"));
    EXPECT_EQ(t.right, QStringLiteral("7"));
    const ZQServiceRow p = ZQQobuzBaseItemViewController::row(*pictured, nullptr);
    EXPECT_EQ(p.cell, QString(kZQItemImageWithDescriptionCell)) << "the address wins over the album";
    EXPECT_EQ(p.right, QStringLiteral("Blue - Ada"));
    const ZQServiceRow o = ZQQobuzBaseItemViewController::row(*albumOnly, nullptr);
    EXPECT_EQ(o.cell, QString(kZQItemWithDescriptionCell));
    EXPECT_EQ(o.image, ZQServiceRow::Image::None);
    const ZQServiceRow b = ZQQobuzBaseItemViewController::row(*bare, bare.get());
    EXPECT_EQ(b.cell, QString(kZQItemWithNumberAndDescriptionsCell));
    // With neither address nor album, the main text is the item's "c-Bare", and the title moves to
    // the centre.
    EXPECT_EQ(b.main, QStringLiteral("c-Bare"));
    EXPECT_EQ(b.center, QStringLiteral("Bare"));
    EXPECT_EQ(b.right, QStringLiteral("00:04:05"));
    EXPECT_TRUE(b.playing) << "only this row carries the playing mark";
    // The album row gets no mark although it is passed as the playing item too, so the mark
    // depends on the kind of row as well.
    EXPECT_FALSE(ZQQobuzBaseItemViewController::row(*albumOnly, albumOnly.get()).playing);

    // The category page reads the menu-item codes.
    ZQQobuzCategoriesItemViewController categories;
    // The same artist item gets a plain category cell on the base page above and one with an image
    // here.
    EXPECT_EQ(categories.rowForItem(*artist, nullptr).cell, QString(kZQCategoryImageCell));
    EXPECT_EQ(categories.rowForItem(*album, nullptr).cell, QString(kZQCategoryWithDescriptionCell));
    EXPECT_EQ(categories.rowForItem(*entry("2", "Radio"), nullptr).cell, QString(kZQCategoryImageCell));
    // A type that the page doesn't know falls back to the plain category cell.
    EXPECT_EQ(categories.rowForItem(*entry("9", "Other"), nullptr).cell, QString(kZQCategoryCell));

    // On screen: the bare row's three texts.
    auto *page = show(std::make_unique<ZQQobuzBaseItemViewController>(), {album, bare});
    // Row 1 is the bare item, since the album comes first.
    auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(
        page->tableViewViewForTableColumn(page->contentTable(), nullptr, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textView()->text(), QStringLiteral("c-Bare"));
    EXPECT_EQ(cell->centerTextView()->text(), QStringLiteral("Bare"));
    EXPECT_EQ(cell->rightTextView()->text(), QStringLiteral("00:04:05"));
}

TEST_F(QobuzPagesTest, AnAlbumTagRowIsNeitherSelectedNorPlayed)
{
    auto *page = show(std::make_unique<ZQQobuzBaseItemViewController>(),
                      {entry("1", "Before"), entry("11", "Tag"), entry("1", "After")});
    ZQCustomMenuTableView *table = page->contentTable();
    ASSERT_NE(table->menu(), nullptr);
    EXPECT_EQ(table->menu()->actions().at(0)->text(), QStringLiteral("Play Station"));
    // Row 0 is selected first, so a refused click on the tag shows as a selection that stays at 0.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    EXPECT_EQ(table->selectedRow(), 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(1).center(), true), nullptr);
    EXPECT_EQ(table->selectedRow(), 0) << "nor by a right-click";
    const int plays = sentCount("SetPlaySelect");
    // Row 0 is still selected here, so a double click that played the selection instead of the
    // clicked row would raise the count.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(sentCount("SetPlaySelect"), plays) << "not the row selected before either";
}

TEST_F(QobuzPagesTest, ASearchTitleIsHighlightedInAnyLetterCase)
{
    auto source = serviceSourceOf(speaker, ZQSourceIDQobuz);
    // The text is set on the source before the page is shown, because the page takes it from there
    // when it builds its rows.
    source->setSearchQueryText(QStringLiteral("blue"));
    auto *page = show(std::make_unique<ZQQobuzSearchItemViewController>(), {entry("1", "Deep BLUE Sea")});
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->tableViewViewForTableColumn(page->contentTable(), nullptr, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textView()->text(), QStringLiteral("Deep BLUE Sea"));
    ASSERT_EQ(cell->textView()->highlightedRanges().size(), 1u);
    // The range is start and length: "Deep " takes 5 characters, and BLUE is 4 long. The shown
    // title keeps its own capitals.
    EXPECT_EQ(cell->textView()->highlightedRanges().front(), std::make_pair(5, 4));
}

} // namespace
