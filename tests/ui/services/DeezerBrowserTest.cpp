// The Deezer browser: the list page's row rules and sections (rows drawn from their own items,
// whatever order the list comes in), and the root end to end on a fake speaker, its answers
// parsed by the real handlers and its commands decoded on the fake's side: opening, tabs and
// sub-menus, errors, the page table, sign-out, the clock browse.

#include "ui/services/ServiceBrowserFixtures.h"

#include "fakes/DemoSpeaker.h"
#include "model/content/ZQMixedMusicItem.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQDeezerBaseItemViewController.h"
#include "ui/services/ZQDeezerViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QMenu>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;
using DeezerRowImage = ZQServiceRow::Image;

// Answers, items and the source must agree on this name; SetUp checks it against the real source's
// own.
const QString kDeezerServiceName = QStringLiteral("Deezer");
// Four sub-menus face three tabs, since Search gets none. Positions therefore part after My
// library: Radio is sub-menu 3 but tab 2.
const QStringList kDeezerMenuNames = {"What's Hot", "My library", "Search", "Radio"};
// Ids unlike the positions, as a speaker may send them.
const QStringList kDeezerMenuIds = {"20", "21", "22", "23"};

// The artist is the same for all items, which is why the row cases expect that name as their
// right-hand text. Category 0 stands for an item that belongs to no search group.
std::shared_ptr<ZQMusicItem> deezerItem(const QString &type, const QString &title, int category = 0)
{
    auto item = qm::test::serviceItem(title, type, kDeezerServiceName);
    item->setArtist(QStringLiteral("Mara Field"));
    item->setSearchCategory(category);
    return item;
}

// ---- row rules

TEST(DeezerListPageRules, CellTextsAndPictureFollowTheEntry)
{
    const QString songs = qm::localized("COM_TV_SID_SONGS");
    struct Case
    {
        QString type, title, trackNumber, listCount;
        QString cell, main, center, right;
        DeezerRowImage image;
        QString imageName;
    };
    // The rules show best in pairs. A container gets a named picture just for an exact title, so
    // Charts has one and charts has none, while an album called Charts keeps its thumbnail. A
    // track with number 7 puts the number first and its title in the centre; with an empty number
    // the title moves to the front in another cell, and the unreadable number x still counts as a
    // number and shows as 0.
    const Case cases[] = {
        {"container", "Favourite Radio channels", {}, {}, kZQCategoryImageCell, "Favourite Radio channels", {}, {},
         DeezerRowImage::Named, "icon_deezer_radio_station"},
        {"container", "Charts", {}, {}, kZQCategoryImageCell, "Charts", {}, {}, DeezerRowImage::Named, "icon_deezer_charts"},
        {"container", "Playlists", {}, {}, kZQCategoryCell, "Playlists", {}, {}, DeezerRowImage::None, {}},
        {"container", "charts", {}, {}, kZQCategoryCell, "charts", {}, {}, DeezerRowImage::None, {}},
        {"album", "Charts", {}, {}, kZQCategoryWithDescriptionCell, "Charts", {}, "Mara Field", DeezerRowImage::Thumbnail, {}},
        {"genre", "Jazz", {}, "12", kZQCategoryWithDescriptionCell, "Jazz", {}, "12 " + songs, DeezerRowImage::Thumbnail, {}},
        {"artist", "Mara Field", {}, {}, kZQCategoryImageCell, "Mara Field", {}, {}, DeezerRowImage::Thumbnail, {}},
        {"audio", "Low Tide", "7", {}, kZQItemImageWithNumberAndDescriptionsCell, "7", "Low Tide", "Mara Field",
         DeezerRowImage::Cached, {}},
        {"audio", "Low Tide", "", {}, kZQItemImageWithDescriptionCell, "Low Tide", {}, "Mara Field", DeezerRowImage::Cached, {}},
        {"audio", "Glass Garden", "x", {}, kZQItemImageWithNumberAndDescriptionsCell, "0", "Glass Garden", "Mara Field",
         DeezerRowImage::Cached, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.type + " " + c.title + " " + c.trackNumber).toStdString());
        auto item = deezerItem(c.type, c.title);
        item->setTrackNumber(c.trackNumber);
        item->setListCount(c.listCount);
        const ZQServiceRow row = ZQDeezerBaseItemViewController::row(*item, nullptr);
        EXPECT_EQ(row.cell, c.cell);
        // The fallback text makes a missing value differ from an empty one in the failure message.
        EXPECT_EQ(row.main.value_or("<none>"), c.main);
        // A case that leaves the centre or right text blank makes no claim about it, so it is
        // compared just where one is given.
        if (!c.center.isEmpty()) {
            EXPECT_EQ(row.center.value_or("<none>"), c.center);
        }
        if (!c.right.isEmpty()) {
            EXPECT_EQ(row.right.value_or("<none>"), c.right);
        }
        EXPECT_EQ(row.image, c.image);
        EXPECT_EQ(row.imageName, c.imageName);
        EXPECT_TRUE(row.mainFont);
        EXPECT_FALSE(row.playing);
    }
    // The playing mark: the now-playing item's media id, never a container's.
    auto track = deezerItem("audio", "Low Tide");
    auto other = deezerItem("audio", "Other");
    EXPECT_TRUE(ZQDeezerBaseItemViewController::row(*track, track.get()).playing);
    EXPECT_FALSE(ZQDeezerBaseItemViewController::row(*other, track.get()).playing);
    auto folder = deezerItem("container", "Low Tide");
    // The folder now has the playing track's media id, so nothing but its type can keep the mark
    // away.
    folder->setMediaId(track->mediaId());
    EXPECT_FALSE(ZQDeezerBaseItemViewController::row(*folder, track.get()).playing);
}

TEST(DeezerListPageRules, IconsByExactTitleAndTheyResolve)
{
    const QList<QPair<QString, QString>> icons = {
        {"Selection of the week", "icon_deezer_selection"}, {"Recommended", "icon_deezer_recommended"},
        {"Charts", "icon_deezer_charts"},                     {"Favourite tracks", "icon_deezer_favorite_tracks"},
        {"My Playlists", "icon_deezer_playlist"},            {"My albums", "icon_deezer_album"},
        {"Favourite artists", "icon_deezer_favorite_artists"}, {"Favourite Radio channels", "icon_deezer_radio_station"},
    };
    for (const auto &[title, image] : icons) {
        EXPECT_EQ(ZQDeezerBaseItemViewController::imageForCPBaseCategories(title), image);
        // A name in the table is of no use without its picture, so each one is also loaded from
        // the resources.
        EXPECT_FALSE(qm::ui::imageNamed(image).isNull()) << image.toStdString();
    }
    // Near misses of the table: a trailing space, a different capital, nothing at all, and a title
    // that has no picture. All must give a null name rather than the closest match.
    for (const char *title : {"Charts ", "my albums", "", "Playlists"})
        EXPECT_EQ(ZQDeezerBaseItemViewController::imageForCPBaseCategories(QString::fromUtf8(title)), QString()) << title;
}

TEST(DeezerListPageRules, SectionsFollowTheSearchCategories)
{
    const QString none = QString::fromLatin1(kNoSectionsKey);
    struct Case
    {
        QList<int> categories;
        QStringList keys; // empty: not sectioned
    };
    // Headings come in a fixed order, whatever order the items have: 16, 14, 15, 3 gives the
    // unheaded group with the 3, then Tracks (15), Albums (14) and Artists (16). Without a plain
    // item the unheaded group is absent, as for 14, 14. Without one of the three search categories
    // there are no sections at all, even if other non-zero numbers such as 10 and 13 occur.
    const Case cases[] = {
        {{0, 15, 16}, {none, "Tracks", "Artists"}},
        {{16, 15, 0}, {none, "Tracks", "Artists"}},
        {{14, 14}, {"Albums"}},
        {{16, 14, 15, 3}, {none, "Tracks", "Albums", "Artists"}},
        {{0, 0, 10, 13}, {}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.categories));
        QVariantList items;
        for (int category : c.categories)
            items << QVariant::fromValue(deezerItem("audio", QStringLiteral("t%1").arg(items.size()), category));
        // Added to every case, including the empty one, to show that a text neither starts a
        // section nor gets counted in one.
        items << QVariant(QStringLiteral("a text entry"));
        const ZQSectionDictionary sections = ZQDeezerBaseItemViewController::sectionsForItems(items);
        QStringList keys;
        int grouped = 0;
        for (const auto &section : sections) {
            keys << section.first;
            grouped += int(section.second.size());
        }
        EXPECT_EQ(keys, c.keys);
        if (!c.keys.isEmpty()) {
            // For 16, 14, 15, 3 the groups must add up to four, although the list has five entries
            // with the text.
            EXPECT_EQ(grouped, c.categories.size()) << "every music item once, the text entry in none";
        }
    }
}

// ---- the page over a fake speaker's Deezer source

class DeezerListPageTest : public qm::test::ListPageTest
{
protected:
    void SetUp() override
    {
        ListPageTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the speaker is used.
        if (HasFatalFailure())
            return;
        deezer = serviceSourceOf(speaker, ZQSourceIDDeezer);
        ASSERT_NE(deezer, nullptr);
    }
    void showList(const ZQCPMSource::Items &items)
    {
        // Set before the page gets the list, so the items are taken as the beginning of a list and
        // not as a later portion of one.
        deezer->setStartItemsIndex(0);
        show(std::make_unique<ZQDeezerBaseItemViewController>(QString(kZQContentTableView)), deezer, items, QSize(560, 260));
    }
    // Gives the title a user would read in the row. A numbered track has its number in the main
    // text and its title in the centre, so a centre text that is shown and not empty wins; other
    // rows fall back to the main text. A row without a cell of this kind gives a marker instead of
    // a crash.
    QString textOfRow(int row)
    {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->contentTable()->viewAtColumn(0, row));
        if (!cell)
            return QStringLiteral("<no cell>");
        auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cell);
        if (described && described->centerTextView() && described->centerTextView()->isVisibleTo(cell)
            && !described->centerTextView()->text().isEmpty())
            return described->centerTextView()->text();
        return cell->textView()->text();
    }

    std::shared_ptr<ZQCPMSource> deezer;
};

TEST_F(DeezerListPageTest, RowsUnderTheirHeadingsShowAndPlayTheirOwnItems)
{
    // Sent artist, track, plain: not in section order.
    auto artist = deezerItem("artist", "The Quiet Hours", 16);
    auto track = deezerItem("audio", "Harbour Lights", 15);
    // The play command at the end of the test is recognised by this id.
    track->setContentId(QStringLiteral("41"));
    auto plain = deezerItem("container", "Charts");
    showList({artist, track, plain});
    ZQCustomMenuTableView *table = page->contentTable();
    auto controller = table->sectionedTableViewController();
    ASSERT_TRUE(controller && controller->isSectioned());
    // Three items and three headers, because the group without a heading has a header row too.
    ASSERT_EQ(table->numberOfRows(), 6);
    // Row 0 the unheaded group's header, 1 Charts, 2 "Tracks", 3 the track, 4 "Artists", 5 the artist.
    for (int header : {0, 2, 4})
        EXPECT_TRUE(table->isGroupRow(header)) << header;
    EXPECT_EQ(textOfRow(1), QStringLiteral("Charts"));
    EXPECT_EQ(textOfRow(3), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(textOfRow(5), QStringLiteral("The Quiet Hours"));
    // The table row is not the position in the list: row 3 holds the second item sent and row 5
    // the first. Going from row to item must pass through the sections, or a click would act on
    // the wrong entry.
    EXPECT_EQ(page->itemAtTableRow(3), track);
    EXPECT_EQ(page->itemAtTableRow(5), artist);
    EXPECT_EQ(page->contentItems(), zqValuesFromMusicItems({artist, track, plain})) << "list order kept";
    // The unheaded group's header is squeezed to nothing but still takes row 0, so it has to be
    // counted in row numbers.
    EXPECT_EQ(table->rowHeight(0), 0) << "0.1 points";
    EXPECT_EQ(table->rowHeight(2), 22);
    EXPECT_EQ(table->rowHeight(3), 33);

    // The header text: dark letters on the light header bar.
    qm::test::renderToPng(host, QStringLiteral("deezer_sections"));
    // Rendered from the viewport, so the header rectangle and the pixel positions share one
    // origin.
    const QImage image = qm::test::renderImage(table->viewport());
    const QRect header = table->rectOfRow(2);
    int dark = 0, light = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left() + 8; x < header.left() + 80; ++x) {
            const int gray = qGray(image.pixel(x, y));
            // Greys from 90 to 170 count as neither, which leaves the smoothed edges of the
            // letters out of both totals.
            dark += gray < 90 ? 1 : 0;
            light += gray > 170 ? 1 : 0;
        }
    EXPECT_GT(dark, 15) << "the heading's text";
    EXPECT_GT(light, dark) << "on the header bar";

    // Ticks and the selected items follow the rows too.
    page->selectItem(5, false);
    // The artist was sent first but stands in row 5, so a selection that used the row as a list
    // position would miss it.
    EXPECT_EQ(page->selectedItems(), ZQMusicItemList{artist});

    // "Play Station" on the Tracks row plays that track.
    table->selectRowIndexes({3}, false);
    QMenu *menu = page->tableViewMenuForRows(table, {3});
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), qm::localized("Play Station"));
    // The command must carry the content id of the track in row 3, the last link in the chain from
    // row to item to speaker.
    menu->actions().first()->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"41"});
}

TEST_F(DeezerListPageTest, AListWithoutSearchCategoriesIsNotSectioned)
{
    // Categories 3 and 10 are not zero and still make no heading, so the test covers more than a
    // list of plain entries.
    auto playing = deezerItem("audio", "Low Tide", 3);
    playing->setTrackNumber(QStringLiteral("7"));
    showList({deezerItem("container", "Charts", 0), deezerItem("genre", "Jazz", 10), playing});
    auto controller = page->contentTable()->sectionedTableViewController();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->isSectioned());
    EXPECT_EQ(page->contentTable()->numberOfRows(), 3);

    // The playing row is marked, the others not.
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    // A separate object with nothing but the media id: the row has to be found by that id and not
    // by being the same item.
    auto now = std::make_shared<ZQMusicItem>();
    now->setMediaId(playing->mediaId());
    mixed->setMusicItem(now);
    // The track changes after the list is on screen, and the cells are fetched after that, so they
    // must reflect the new state.
    speaker->setMixedMusicItem(mixed);
    auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(page->contentTable()->viewAtColumn(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isPlaying());
    EXPECT_EQ(cell->textView()->text(), QStringLiteral("7"));
    EXPECT_EQ(cell->centerTextView()->text(), QStringLiteral("Low Tide"));
    auto *genre = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(page->contentTable()->viewAtColumn(0, 1));
    ASSERT_NE(genre, nullptr);
    EXPECT_FALSE(genre->isPlaying());
}

// ---- the browser

class DeezerBrowserTest
    : public qm::test::ServiceRootWindowTest<ZQDeezerViewController, ZQDeezerStackedViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // The base SetUp can fail fatally and still return here, leaving no speaker to go on with.
        if (HasFatalFailure())
            return;
        deezer = std::dynamic_pointer_cast<ZQDeezerCPMSource>(serviceSourceOf(speaker, ZQSourceIDDeezer));
        ASSERT_NE(deezer, nullptr);
        ASSERT_EQ(deezer->name(), kDeezerServiceName);
        deezer->setSignedIn(true);
        // Set before the root is shown, so that a request for the sub-menus made during loading
        // already finds its answer.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kDeezerServiceName, kDeezerMenuNames, kDeezerMenuIds));
        ASSERT_NO_FATAL_FAILURE(showRoot(deezer));
        // The speaker's first burst (its current list among it) is on the fake's side before counting starts.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Tests count commands from this index on, which keeps the speaker's start-up traffic out
        // of their comparisons.
        start = fake().requests().size();
    }
    // Opens the browser; the current list is `answer`.
    void open(const std::string &answer)
    {
        // The answer has to be in place before loading starts, since that is what sends the
        // request for it.
        fake().setAnswer("GetCurrentRadioList", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        // The index is negative while no tab is selected, so this waits for the first list to have
        // picked one.
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(pumpUntil([&] { return deezer->submenus().size() == 4; }));
        pumpMainQueue();
        processEvents();
    }
    // The order matters to the tests: the genre with its song count is row 3 and the track is row
    // 4. The track's content id 6 is what later shows as number 7.
    static QString whatsHotEntries()
    {
        return menuEntry("0", "Selection of the week", "sel") + menuEntry("0", "Charts", "charts")
               + menuEntry("4", "Blue Hour", "al", "<artist>Mara Field</artist>")
               + menuEntry("7", "Jazz", "g", "<totallistcount>12</totallistcount>")
               + menuEntry("1", "Harbour Lights", "6", "<artist>Mara Field</artist><mediaid>d6</mediaid>");
    }

    std::shared_ptr<ZQDeezerCPMSource> deezer;
};

TEST_F(DeezerBrowserTest, OpeningAsksForTheSubMenusAndTheFirstFortyItems)
{
    // Three stacks for four sub-menus; Search is missing from the titles below.
    ASSERT_EQ(root->viewControllers().size(), 3);
    const QStringList titles = {"What's Hot", "My library", "Radio"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stack(i)->title(), titles[i]) << i;
        EXPECT_EQ(stack(i)->browserList()->className(), QStringLiteral("ZQDeezerBaseItemViewController"));
    }
    open(serviceListAnswer(kDeezerServiceName, "What's Hot", "What's Hot", true, whatsHotEntries(), 5));
    const QStringList sent = namesSince(start);
    ASSERT_GE(sent.size(), 2);
    // Only the first two commands are compared, in order: the sub-menus are asked for before the
    // list. More may follow them.
    EXPECT_EQ(sent.mid(0, 2), (QStringList{"GetCpSubMenu", "GetCurrentRadioList"}));
    // The start and the count (the source's request leaves the template's browse mode empty).
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ZQCPMItemViewController *page = top(0);
    // The top page is still the stack's own first page, so the opening list filled it and pushed
    // nothing.
    ASSERT_EQ(page, stack(0)->browserList().get());
    ASSERT_EQ(page->contentItems().size(), 5);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    auto *genre = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(page->contentTable()->viewAtColumn(0, 3));
    ASSERT_NE(genre, nullptr);
    EXPECT_EQ(genre->rightTextView()->text(), "12 " + qm::localized("COM_TV_SID_SONGS"));
    auto *track = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(page->contentTable()->viewAtColumn(0, 4));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->textView()->text(), QStringLiteral("7")) << "the handler numbers a track contentid + 1";
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("deezer_whats_hot"));
}

TEST_F(DeezerBrowserTest, ATabSelectsItsSubMenuThenBrowsesAndListsFollowTheSelectedSubMenu)
{
    open(serviceListAnswer(kDeezerServiceName, "What's Hot", "What's Hot", true, whatsHotEntries(), 5));
    // Marks where this tab change begins, so the order check further down sees its commands alone.
    const size_t before = fake().requests().size();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList",
                     serviceListAnswer(kDeezerServiceName, "Radio", "Radio", true, menuEntry("2", "Morning Radio", "st"), 1));
    // Counted before the click, because the request may go out before the next line runs.
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(2);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    // Tab 2 is sub-menu 3, as Search lies between My library and Radio without a tab. Using the
    // tab number directly would select Search.
    EXPECT_EQ(deezer->selectedSubmenuIndex(), 3u);
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    // The first value is the id the speaker sent for Radio, 23, and not its position 3; then come
    // the start and the count.
    EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{"23", "0", "40"}));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    const QStringList order = namesSince(before);
    // The speaker has to know the sub-menu before it is asked for the list. The last list request
    // is compared, so an earlier one can't hide a wrong order.
    EXPECT_LT(order.indexOf("SetSelectCpSubMenu"), order.lastIndexOf("GetCurrentRadioList"));
    ASSERT_TRUE(pumpUntil([&] { return top(2)->contentItems().size() == 1; }));
    EXPECT_EQ(root->selectedTabIndex(), 2);

    // For the selected speaker the tab follows the sub-menu selected last, whatever the root says.
    deezer->setRootElement(0);
    post(kCPMDeezerRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 2);
    // A clock browse changes nothing.
    deezer->setRootElement(1);
    select(speaker);
    // The browse mode 1 in the message marks the list as belonging to the clock, and such a list
    // must not move the tab.
    post(kCPMDeezerRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 2);
    // With another speaker selected, lists of the observed one go by their root-tab number.
    auto other = arrive(3);
    select(other);
    // Element 3 goes to tab 2, and both 1 and 2 go to tab 1, since Search has no tab and falls to
    // My library. The pairs jump about so that most steps have to change the tab, and the last one
    // leaves tab 1 for the check below.
    for (const auto &[number, tab] : {std::pair{3, 2}, {2, 1}, {0, 0}, {1, 1}}) {
        deezer->setRootElement(number);
        post(kCPMDeezerRadioListNotification);
        EXPECT_EQ(root->selectedTabIndex(), tab) << "root-tab number " << number;
    }
    // The other speaker's own answers never reach the root.
    deezer->setRootElement(3);
    post(kCPMDeezerRadioListNotification, {}, other);
    EXPECT_EQ(root->selectedTabIndex(), 1);
}

TEST_F(DeezerBrowserTest, UpdateWithMyLibraryShownAsksOnlyForTheSubMenus)
{
    open(serviceListAnswer(kDeezerServiceName, "What's Hot", "What's Hot", true, whatsHotEntries(), 5));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", serviceListAnswer(kDeezerServiceName, "My library", "My library", true,
                                                              menuEntry("0", "My albums", "albums"), 1));
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return top(1)->contentItems().size() == 1; }));
    // Work left over from the tab change is finished first; a late command from it would otherwise
    // count against the update.
    drainQueues();
    pumpMainQueue();
    const size_t before = fake().requests().size();
    const int subMenus = sentCount("GetCpSubMenu");
    root->serviceDidLoad();
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    // After the expected command has arrived the queues are emptied once more, to give an unwanted
    // list request time to show up before the comparison.
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(namesSince(before), QStringList{"GetCpSubMenu"});
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
}

TEST_F(DeezerBrowserTest, ARadioErrorBrowsesRadioAgainOnceAndASearchErrorOnlySelectsMyLibrary)
{
    open(serviceListAnswer(kDeezerServiceName, "What's Hot", "What's Hot", true, whatsHotEntries(), 5));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Taken before the click so that the wait below is for one new request, however many went out
    // during opening.
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(2);
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    const int browses = lists + 1;
    // The message is escaped as XML text, so the ampersand needs its entity.
    fake().pushEvent(qm::test::serviceListErrorAnswer(kDeezerServiceName, "Radio", "Radio &amp; more is down"));
    // The first error must lead to one more browse of the same tab, with no further click.
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", browses + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    EXPECT_EQ(root->selectedTabIndex(), 2);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    fake().pushEvent(qm::test::serviceListErrorAnswer(kDeezerServiceName, "Radio", "still down"));
    ASSERT_TRUE(pumpUntil([&] { return deezer->rootElement() == 3; }));
    drainQueues();
    pumpMainQueue();
    // The second error must not start another round. Without this limit a service that stays down
    // would be asked again after each answer, without end.
    EXPECT_EQ(sentCount("GetCurrentRadioList"), browses + 1) << "once until a list comes";

    const size_t before = fake().requests().size();
    // Search has no tab of its own, so its error shows My library instead. The check below makes
    // sure that this change of tab, unlike a click, sends no command.
    fake().pushEvent(qm::test::serviceListErrorAnswer(kDeezerServiceName, "Search", "nothing found", QStringLiteral("QueryList")));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
    drainQueues();
    pumpMainQueue();
    EXPECT_TRUE(namesSince(before).isEmpty()) << namesSince(before).join(' ').toStdString();
}

TEST_F(DeezerBrowserTest, EachKindOfListOpensItsPage)
{
    struct Case
    {
        QString type; // null: an empty list
        QString page; // empty: none
        QString nib;
    };
    const QString sub = kZQSubContentTableView;
    const Case cases[] = {
        {"radio", "ZQDeezerCategoriesItemViewController", sub},
        {"container", "ZQDeezerBaseItemViewController", sub},
        {"audio", "ZQDeezerBaseItemViewController", sub},
        {"11", "ZQDeezerBaseItemViewController", sub},
        {"10", "ZQDeezerBaseItemViewController", sub},
        {"album", "ZQDeezerCategoriesItemViewController", sub},
        {QString(), QString(), QString()},
    };
    // The stack is asked directly, without opening the browser, so the page depends on the current
    // list set in the loop and not on what the speaker sent.
    ZQDeezerStackedViewController *library = stack(1);
    int subMenus = sentCount("GetCpSubMenu");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        // The type of the list's item decides the page: radio and album give the categories page,
        // a container the base page. An empty list gives no page at all, though the sub-menus are
        // still asked for.
        deezer->setCurrentRadioList(c.type.isNull() ? ZQCPMSource::Items() : ZQCPMSource::Items{deezerItem(c.type, "x")});
        // The message about a missing class goes to stderr, so the output is caught around this
        // one call.
        testing::internal::CaptureStderr();
        auto page = library->subControllerForCategoryName(QStringLiteral("Name"));
        const std::string logged = testing::internal::GetCapturedStderr();
        // The expected total grows by one for each case, so a call that skips the request fails in
        // its own case.
        EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", ++subMenus)) << "the sub-menus are asked for first";
        EXPECT_EQ(page ? page->className() : QString(), c.page);
        EXPECT_EQ(page ? page->nibName() : QString(), c.nib);
        // The three track types want a class that is not registered yet. They have to fall back to
        // the base page and say so in the log, and the other types must not log it.
        const bool track = c.type == "audio" || c.type == "11" || c.type == "10";
        EXPECT_EQ(logged.find("ZQDeezerTracksItemViewController is not registered") != std::string::npos, track) << logged;
    }
    // Registered, the track table comes from the registry with its own interface file.
    classes.add<ZQCPMItemViewController>(QStringLiteral("ZQDeezerTracksItemViewController"));
    deezer->setCurrentRadioList({deezerItem("audio", "x")});
    auto table = library->subControllerForCategoryName(QStringLiteral("Tracks"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->className(), QStringLiteral("ZQDeezerTracksItemViewController"));
    EXPECT_EQ(table->nibName(), QStringLiteral("ZQDeezerArtTrackArtistItemViewController"));
}

TEST_F(DeezerBrowserTest, ASignOutOfDeezerCoversTheRootAndAsksForThePresets)
{
    open(serviceListAnswer(kDeezerServiceName, "What's Hot", "What's Hot", true, whatsHotEntries(), 5));
    // Another service's sign-out changes nothing.
    fake().pushEvent(qm::test::signOutAnswer(QStringLiteral("Tidal HiFi")));
    // Nothing is expected to happen, so there is no event to wait for; the queues are emptied
    // instead before looking.
    drainQueues();
    pumpMainQueue();
    EXPECT_TRUE(deezer->isSignedIn());
    EXPECT_EQ(sentCount("GetPresetList"), 0);
    fake().setAnswer("GetPresetList", std::string());
    fake().pushEvent(qm::test::signOutAnswer(kDeezerServiceName));
    ASSERT_TRUE(waitSent(fake(), "GetPresetList"));
    EXPECT_EQ(lastValues("GetPresetList"), (QStringList{"0", "0"}));
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr) << "no Deezer screen registered: the cover";
    // The cover has to be a child of the root's view to lie over the browser.
    EXPECT_EQ(cover->view()->parentWidget(), root->view());
    EXPECT_TRUE(cover->view()->isVisible());
    // A save of a preset with What's Hot shown asks again; nothing observes a preset list.
    post(kCPMDeezerSavePresetNotification);
    // Waits for a total of two, the first being the request that followed the sign-out.
    EXPECT_TRUE(waitSent(fake(), "GetPresetList", 2));
}

TEST_F(DeezerBrowserTest, TheSearchStackIsBuiltButNeverATab)
{
    auto search = root->searchVC();
    ASSERT_NE(search, nullptr);
    // Asked for twice, because a new stack on the second call would lose the pages and state of
    // the first.
    EXPECT_EQ(root->searchVC(), search) << "made once";
    search->loadViewIfNeeded();
    EXPECT_EQ(search->title(), qm::localized("Search"));
    EXPECT_EQ(search->browserList()->className(), QStringLiteral("ZQDeezerSearchItemViewController"));
    EXPECT_EQ(search->subControllerForCategoryName(QStringLiteral("x"))->nibName(), QString(kZQSubContentTableView));
    EXPECT_EQ(root->viewControllers().size(), 3);
    // Building the search stack must not add it to the tabs, so both the root's list and the tab
    // bar's are still at three.
    EXPECT_EQ(root->tabBarController()->viewControllers().size(), 3);
}

// The demo speaker (scripts/demo) on loopback, its channel only: it lists Deezer, 7digital and
// Spotify signed in, and Deezer's What's Hot comes in sections.
TEST_F(DeezerBrowserTest, TheDemoSpeakerOffersDeezerSignedInWithASectionedWhatsHot)
{
    qm::test::DemoSpeaker demo(demoKitchenOptions());
    auto kitchen = discoverDemoKitchen(demo);
    ASSERT_NE(kitchen, nullptr);
    // The services may arrive one after the other, so each is waited for by itself. Its source can
    // still be null at first and is checked before its sign-in state.
    for (const QString &id : {QString(ZQSourceIDDeezer), QString(ZQSourceID7digital), QString(ZQSourceIDSpotify)})
        ASSERT_TRUE(pumpUntil([&] {
            auto source = serviceSourceOf(kitchen, id);
            return source && source->isSignedIn();
        })) << id.toStdString();
    ASSERT_TRUE(selectRelisted(kitchen));
    // The root observes the speaker selected when it is made.
    ASSERT_TRUE(pumpUntil([&] { return ZQServiceViewController::selectedSpeaker() == kitchen; }));
    // Tells the speaker to change to Deezer before the browser opens, so that the list it asks for
    // is Deezer's.
    kitchen->performActionWithTemplateAndParams(kCPMSetCpService, {QString(ZQSourceIDDeezer)});
    ZQDeezerViewController demoRoot(&classes);
    demoRoot.initWithDefaultNib();
    demoRoot.setSource(serviceSourceOf(kitchen, ZQSourceIDDeezer));
    demoRoot.serviceWillLoad();
    demoRoot.serviceDidLoad();
    // The pointer is borrowed from demoRoot, which keeps the stack, and is valid as long as
    // demoRoot is.
    auto *whatsHot = dynamic_cast<ZQCPMStackedViewController *>(demoRoot.stackAt(0).get());
    ASSERT_NE(whatsHot, nullptr);
    // The list arrives over the loopback connection, so the test waits for its seven items before
    // looking at the sections.
    ASSERT_TRUE(pumpUntil([&] { return whatsHot->browserList()->contentItems().size() == 7; }));
    auto controller = whatsHot->browserList()->contentTable()->sectionedTableViewController();
    ASSERT_TRUE(controller && controller->isSectioned());
    QStringList keys;
    for (const auto &section : controller->sectionedDictionary())
        keys << section.first;
    // The order is compared as well as the names: the unheaded group first, then tracks, albums
    // and artists, the same as in the rule test for made-up lists.
    EXPECT_EQ(keys, (QStringList{QString::fromLatin1(kNoSectionsKey), "Tracks", "Albums", "Artists"}));
    // This root is local to the test, so it stops listening before it and the demo speaker are
    // destroyed at the end of the scope.
    demoRoot.unSubscribeNotifications();
}

} // namespace
