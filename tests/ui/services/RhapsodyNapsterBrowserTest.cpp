// The Rhapsody and Napster browsers, run through the same tables of cases: the roots end to end on
// a fake speaker, its answers parsed by the real handlers and its commands decoded on the fake's
// side (opening, tabs and sub-menus, lists by sub-menu and by root-tab number, errors, sign-out,
// update), the page tables of their stacks, and the list pages' row rules and search highlight.

#include "ui/services/ServiceFixtures.h"

#include "fakes/DemoSpeaker.h"
#include "model/cache/ZQCache.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQCPMCategoriesItemViewController.h"
#include "ui/services/ZQNapsterViewController.h"
#include "ui/services/ZQRhapsodyAlbumsItemViewController.h"
#include "ui/services/ZQRhapsodyBaseItemViewController.h"
#include "ui/services/ZQRhapsodyViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QMenu>
#include <QVBoxLayout>

#include <functional>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;
using RhapsodyRowImage = ZQServiceRow::Image;

// What tells the two browsers apart.
struct RhapsodyTwin
{
    const char *label;
    // `otherName` is the sibling's name, used to show that a sign-out of the other service leaves
    // this one alone.
    QString name, id, otherName;
    QStringList menus; // the root names of sub-menus 0-4
    QString listNotification, playlistsTitle;
    // Makes the root directly over the given class table, not by name, so a test decides which
    // page classes are registered.
    std::function<std::unique_ptr<ZQRhapsodyFamilyViewController>(const ZQShellClassRegistry *)> make;
    // Page class names are built from it: "ZQNapster" + "BaseItemViewController" is the class name
    // expected of Napster's plain pages.
    QString pagePrefix; // "ZQRhapsody" or "ZQNapster"
    QString tracksNib, newTracksNib;
};

// A function-local static is built on the first call and keeps one address. The tests depend on
// that address: they ask which service they run for with `twin == &rhapsodyTwin()`.
const RhapsodyTwin &rhapsodyTwin()
{
    // Filled by position, so a field added to RhapsodyTwin needs its value at the same place here
    // and in napsterTwin().
    static const RhapsodyTwin twin{
        "Rhapsody", QStringLiteral("Rhapsody"), QString(ZQSourceIDRhapsody), QStringLiteral("Napster"),
        {"New", "Popular", "Search", "Playlist", "Genres"}, QString(kCPMRhapsodyRadioListNotification),
        QStringLiteral("PC_APP_AMAZON_PLAYLIST_COUNT"),
        [](const ZQShellClassRegistry *classes) { return std::make_unique<ZQRhapsodyViewController>(classes); },
        QStringLiteral("ZQRhapsody"), QStringLiteral("ZQRhapsodyArtTrackArtistItemViewController"),
        QStringLiteral("ZQRhapsodyArtTrackArtistItemViewController")};
    return twin;
}

const RhapsodyTwin &napsterTwin()
{
    // Besides the names, two things differ from Rhapsody: the root of sub-menu 3 is "Playlists",
    // not "Playlist", and the New tab has a track interface file of its own, where Rhapsody gives
    // the same one for both.
    static const RhapsodyTwin twin{
        "Napster", QStringLiteral("Napster"), QString(ZQSourceIDNapster), QStringLiteral("Rhapsody"),
        {"New", "Popular", "Search", "Playlists", "Genres"}, QString(kCPMNapsterRadioListNotification),
        QStringLiteral("Playlists"),
        [](const ZQShellClassRegistry *classes) { return std::make_unique<ZQNapsterViewController>(classes); },
        QStringLiteral("ZQNapster"), QStringLiteral("ZQNapsterArtTrackArtistItemViewController"),
        QStringLiteral("ZQNapsterNewArtTrackArtistItemViewController")};
    return twin;
}

// Ids unlike the positions, as a speaker may send them.
const QStringList kRhapsodyMenuIds = {"30", "31", "32", "33", "34"};

// The fixed artist is what the row tests look for as the second text, so changing it means
// changing their expectations too.
std::shared_ptr<ZQMusicItem> rhapsodyItem(const QString &type, const QString &title, const QString &cpname)
{
    auto item = qm::test::serviceItem(title, type, cpname);
    item->setArtist(QStringLiteral("Mara Field"));
    return item;
}

// ---- row rules (the two services draw alike)

TEST(RhapsodyListPageRules, BaseAndCategoryRowsFollowTheEntry)
{
    struct Case
    {
        QString type;
        // An empty `center` or `right` means that the text is not compared, not that the row must
        // lack it.
        QString cell, center, right;
        RhapsodyRowImage image;
        QString imageName;
    };
    // An album shows the artist at the right, the playable type "1" shows it in the centre, and
    // genre and container rows draw a named icon instead of a thumbnail.
    const Case base[] = {
        {"album", kZQCategoryWithDescriptionCell, {}, "Mara Field", RhapsodyRowImage::Thumbnail, {}},
        {"artist", kZQCategoryImageCell, {}, {}, RhapsodyRowImage::Thumbnail, {}},
        {"genre", kZQCategoryCell, {}, {}, RhapsodyRowImage::Named, "tunein_icon"},
        {"container", kZQCategoryCell, {}, {}, RhapsodyRowImage::Named, "tunein_icon"},
        {"1", kZQItemImageWithDescriptionsCell, "Mara Field", "Low Tide", RhapsodyRowImage::Cached, {}},
    };
    for (const Case &c : base) {
        SCOPED_TRACE(c.type.toStdString());
        auto item = rhapsodyItem(c.type, "Low Tide", "Rhapsody");
        const ZQServiceRow row = ZQRhapsodyBaseItemViewController::row(*item, nullptr);
        EXPECT_EQ(row.cell, c.cell);
        EXPECT_EQ(row.main.value_or("<none>"), QStringLiteral("Low Tide"));
        if (!c.center.isEmpty()) {
            EXPECT_EQ(row.center.value_or("<none>"), c.center);
        }
        if (!c.right.isEmpty()) {
            EXPECT_EQ(row.right.value_or("<none>"), c.right);
        }
        EXPECT_EQ(row.image, c.image);
        EXPECT_EQ(row.imageName, c.imageName);
        EXPECT_EQ(row, ZQNapsterBaseItemViewController::row(*item, nullptr)) << "Napster draws alike";
        // Where the rule names an icon, the icon must also load, which catches a name with no
        // picture behind it.
        if (!c.imageName.isEmpty()) {
            EXPECT_FALSE(qm::ui::imageNamed(c.imageName).isNull()) << c.imageName.toStdString();
        }
    }
    // A playable row is marked by the now-playing item's media id.
    auto track = rhapsodyItem("1", "Low Tide", "Rhapsody");
    // Compared with itself the track is the playing one; an item with another title against the
    // same now-playing item is not.
    EXPECT_TRUE(ZQRhapsodyBaseItemViewController::row(*track, track.get()).playing);
    EXPECT_FALSE(ZQRhapsodyBaseItemViewController::row(*rhapsodyItem("1", "Other", "Rhapsody"), track.get()).playing);

    // Word and number types come in pairs that draw alike: "artist" with "3", "album" with "4",
    // "radio" with "2". Albums have the cell with a description and their own image rule, and "0"
    // has no picture.
    const QList<std::tuple<QString, QString, RhapsodyRowImage>> categories = {
        {"7", kZQCategoryImageCell, RhapsodyRowImage::Thumbnail},
        {"artist", kZQCategoryImageCell, RhapsodyRowImage::Thumbnail},
        {"3", kZQCategoryImageCell, RhapsodyRowImage::Thumbnail},
        {"album", kZQCategoryWithDescriptionCell, RhapsodyRowImage::ThumbnailOnly},
        {"4", kZQCategoryWithDescriptionCell, RhapsodyRowImage::ThumbnailOnly},
        {"radio", kZQCategoryImageCell, RhapsodyRowImage::Thumbnail},
        {"2", kZQCategoryImageCell, RhapsodyRowImage::Thumbnail},
        {"0", kZQCategoryCell, RhapsodyRowImage::None},
    };
    // One page without source or view serves the whole table, because the row is worked out from
    // the item passed in.
    ZQRhapsodyCategoriesItemViewController page;
    for (const auto &[type, cell, image] : categories) {
        SCOPED_TRACE(type.toStdString());
        const ZQServiceRow row = page.rowForItem(*rhapsodyItem(type, "Blue Hour", "Rhapsody"), nullptr);
        EXPECT_EQ(row.cell, cell);
        EXPECT_EQ(row.image, image);
    }
}

// The row functions are called without loading a page, so this checks the drawing rules alone; the
// artist page as a table is covered further down.
TEST(RhapsodyListPageRules, TheRadioAndArtistPagesOfTheArtistStack)
{
    const ZQServiceRow radio = ZQRhapsodyRadioListItemViewController::row(*rhapsodyItem("2", "Morning Radio", "Rhapsody"));
    EXPECT_EQ(radio.cell, QString(kZQItemImageWithDescriptionCell));
    EXPECT_EQ(radio.main.value_or("<none>"), QStringLiteral("Morning Radio"));
    EXPECT_EQ(radio.right.value_or("<none>"), QStringLiteral("Mara Field"));
    // Both the main and the right text of a station row are expected to have their scrolling
    // stopped.
    EXPECT_EQ(radio.stopped, ZQServiceRow::Marquee::MainAndRight);
    EXPECT_EQ(radio.image, RhapsodyRowImage::Cached);
    EXPECT_EQ(ZQRhapsodyRadioListItemViewController().menuKey(), QStringLiteral("Play Radio"));

    // Row 0 is the play row with the first item's title, whatever its type; the rest categories.
    const ZQServiceRow play = ZQRhapsodyArtistCategoriesItemViewController::playRow(*rhapsodyItem("0", "Top Tracks", "Rhapsody"));
    EXPECT_EQ(play.cell, QString(kZQItemImageCell));
    EXPECT_EQ(play.main.value_or("<none>"), QStringLiteral("Top Tracks"));
    EXPECT_EQ(play.image, RhapsodyRowImage::Named);
    EXPECT_EQ(play.imageName, QStringLiteral("icon_play_01"));
    EXPECT_FALSE(qm::ui::imageNamed(play.imageName).isNull());
    // Type "2" again, as in the station row above: the page decides how an item is drawn, so here
    // the same type is a bare category row without a picture.
    const ZQServiceRow category = ZQRhapsodyArtistCategoriesItemViewController::categoryRow(*rhapsodyItem("2", "Radio", "Rhapsody"));
    EXPECT_EQ(category.cell, QString(kZQCategoryCell));
    EXPECT_EQ(category.image, RhapsodyRowImage::None);
}

TEST(RhapsodyListPageRules, AlbumSectionsFollowTheCategoriesAndKeepEveryItem)
{
    const QString none = QString::fromLatin1(kNoSectionsKey);
    struct Case
    {
        QList<int> categories;
        QStringList keys; // empty: not sectioned
    };
    // The numbers 4, 5 and 6 stand for main releases, singles and compilations, and the headings
    // keep that order however the items came: 6, 5, 4 still starts with "Main Releases". Unknown
    // numbers share the group without a heading, which comes first, so 0, 4, 9 gives two groups
    // with 0 and 9 together. With no known number at all there are no sections.
    const Case cases[] = {
        {{4, 6}, {"Main Releases", "Compilations"}},
        {{6, 5, 4}, {"Main Releases", "Singles & EPs", "Compilations"}},
        {{0, 4, 9}, {none, "Main Releases"}},
        {{0, 0}, {}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.categories));
        QVariantList items;
        for (int category : c.categories) {
            auto item = rhapsodyItem("4", QStringLiteral("a%1").arg(items.size()), "Rhapsody");
            item->setSearchCategory(category);
            items << QVariant::fromValue(item);
        }
        // A list entry that is a plain string and not a music item; the grouping must pass over it
        // without counting it.
        items << QVariant(QStringLiteral("a text entry"));
        const ZQSectionDictionary sections = ZQRhapsodyAlbumsItemViewController::sectionsForItems(items);
        QStringList keys;
        int grouped = 0;
        for (const auto &section : sections) {
            keys << section.first;
            // Summed over the groups to show that no album is dropped or listed twice: for 0, 4, 9
            // the group without heading holds two and "Main Releases" one, three in total.
            grouped += int(section.second.size());
        }
        EXPECT_EQ(keys, c.keys);
        // An unsectioned list gives no groups, so the sum would be 0 and is not compared.
        if (!c.keys.isEmpty()) {
            EXPECT_EQ(grouped, c.categories.size()) << "every music item once, the text entry in none";
        }
    }
    const ZQServiceRow album = ZQRhapsodyAlbumsItemViewController::row(*rhapsodyItem("4", "Blue Hour", "Rhapsody"));
    EXPECT_EQ(album.cell, QString(kZQCategoryWithDescriptionCell));
    EXPECT_EQ(album.right.value_or("<none>"), QStringLiteral("Mara Field"));
    EXPECT_FALSE(album.mainFont);
    EXPECT_EQ(album.image, RhapsodyRowImage::Cached);
    EXPECT_TRUE(ZQRhapsodyAlbumsItemViewController().menuKey().isEmpty()) << "no context menu";
    auto artist = rhapsodyItem("3", "Mara Field", "Rhapsody");
    // An artist without a picture address gets the plain category cell. Setting the address below
    // switches the same item to the image cell, before anything has been loaded from it.
    EXPECT_EQ(ZQRhapsodyArtistsItemViewController::row(*artist).cell, QString(kZQCategoryCell));
    artist->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/a.jpg"));
    EXPECT_EQ(ZQRhapsodyArtistsItemViewController::row(*artist).cell, QString(kZQItemImageCell));
    EXPECT_EQ(ZQRhapsodyArtistsItemViewController::row(*artist).image, RhapsodyRowImage::Cached);
}

// Shows a list on a single page without root or stack around it. showList() fills the speaker's
// real Rhapsody source by hand and delivers the list itself, so these tests exercise the page's
// table and not the request path.
class RhapsodyAlbumsPageTest : public qm::test::ServiceSpeakerTest
{
protected:
    // `page` is null when showList() stopped before making one. The view leaves its window first
    // because a parent widget deletes its children, and the page goes before the base fixture
    // takes the speaker down.
    void TearDown() override
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Shows `items` on a page of the albums page's class, or of `made`'s.
    void showList(const ZQCPMSource::Items &items, std::unique_ptr<ZQServiceListItemViewController> made = nullptr)
    {
        auto rhapsody = serviceSourceOf(speaker, ZQSourceIDRhapsody);
        ASSERT_NE(rhapsody, nullptr);
        rhapsody->setCurrentRadioList(items);
        // Current and total count both equal the list's size and the start is 0, so the source
        // describes a complete list.
        rhapsody->setCurrentItemsCount(quint64(items.size()));
        rhapsody->setTotalItemsCount(quint64(items.size()));
        rhapsody->setStartItemsIndex(0);
        // `made` takes over the page's class; left null, the albums page is shown. Replacing
        // `page` destroys the previous one, so a test that shows several lists takes the old view
        // out of its window first.
        page = made ? std::move(made)
                    : std::make_unique<ZQRhapsodyAlbumsItemViewController>(QString(kZQSubContentTableView));
        page->setSource(rhapsody);
        page->loadViewConnections();
        // Called only after the source is filled and the page connected, because this is the step
        // that builds the rows from the source.
        page->didReceiveMusicList(speaker);
        window = fillingWindow(page->view(), QSize(560, 260));
        ASSERT_TRUE(showAndWait(window));
        processEvents();
    }
    // Gives "<no cell>" for a row without a text cell, so a wrong row fails as a text mismatch and
    // not as a crash.
    QString titleOfRow(int row)
    {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->contentTable()->viewAtColumn(0, row));
        return cell ? cell->textView()->text() : QStringLiteral("<no cell>");
    }
    std::unique_ptr<ZQServiceListItemViewController> page;
    QWidget *window = nullptr;
};

TEST_F(RhapsodyAlbumsPageTest, RowsUnderTheirHeadingsShowAndOpenTheirOwnItems)
{
    // Sent compilation, uncategorised, main release: not in section order.
    auto compilation = rhapsodyItem("4", "Best Of", "Rhapsody");
    compilation->setSearchCategory(6);
    auto plain = rhapsodyItem("4", "Bonus", "Rhapsody");
    auto main = rhapsodyItem("4", "Blue Hour", "Rhapsody");
    main->setSearchCategory(4);
    showList({compilation, plain, main});
    ZQCustomMenuTableView *table = page->contentTable();
    auto controller = table->sectionedTableViewController();
    ASSERT_TRUE(controller && controller->isSectioned());
    // Three albums and three headers. The uncategorised group stands first at rows 0-1, the main
    // releases at 2-3 and the compilations at 4-5.
    ASSERT_EQ(table->numberOfRows(), 6);
    for (int header : {0, 2, 4})
        EXPECT_TRUE(table->isGroupRow(header)) << header;
    EXPECT_EQ(titleOfRow(1), QStringLiteral("Bonus"));
    EXPECT_EQ(titleOfRow(3), QStringLiteral("Blue Hour"));
    EXPECT_EQ(titleOfRow(5), QStringLiteral("Best Of"));
    // The row has to be translated through the sections: row 3 is the album sent third and row 5
    // the one sent first. Taking the row as a list index would open the wrong album.
    EXPECT_EQ(page->itemAtTableRow(3), main);
    EXPECT_EQ(page->itemAtTableRow(5), compilation);
    // The first group has no heading, but its header row still exists and counts in the row
    // numbers; it merely has no height.
    EXPECT_EQ(table->rowHeight(0), 0) << "0.1 points";
    EXPECT_EQ(table->rowHeight(2), 22);
    EXPECT_EQ(table->rowHeight(3), 33);
    EXPECT_EQ(page->tableViewMenuForRows(table, {3}), nullptr) << "no menu installed";

    qm::test::renderToPng(window, QStringLiteral("rhapsody_albums_sections"));
    // The heading is checked by its pixels, since the test has no text cell to read for a group
    // row.
    const QImage image = qm::test::renderImage(table->viewport());
    const QRect header = table->rectOfRow(2);
    int dark = 0, light = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left() + 8; x < header.left() + 100; ++x) {
            const int gray = qGray(image.pixel(x, y));
            // Grey values from 90 to 170 count as neither, so the soft edges of the letters do not
            // blur the result. The lower limit of 15 dark pixels leaves room for different fonts.
            dark += gray < 90 ? 1 : 0;
            light += gray > 170 ? 1 : 0;
        }
    EXPECT_GT(dark, 15) << "the heading's text";
    EXPECT_GT(light, dark) << "on the header bar";
}

TEST_F(RhapsodyAlbumsPageTest, AListWithoutCategoriesIsAPlainList)
{
    showList({rhapsodyItem("4", "Blue Hour", "Rhapsody"), rhapsodyItem("4", "Bonus", "Rhapsody")});
    auto controller = page->contentTable()->sectionedTableViewController();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->isSectioned());
    EXPECT_EQ(page->contentTable()->numberOfRows(), 2);
    EXPECT_FALSE(page->contentTable()->isGroupRow(0));
    // Without headers row and list index agree, so row 1 is the second item.
    EXPECT_EQ(titleOfRow(1), QStringLiteral("Bonus"));
}

TEST_F(RhapsodyAlbumsPageTest, TheArtistPageDrawsAPlayRowFirstAndOffersPlayRadioOnlyOverStations)
{
    // The first item is no station: row 0 is still the play row with its title.
    auto first = rhapsodyItem("0", "Top Tracks", "Rhapsody");
    auto station = rhapsodyItem("2", "Mara Field Radio", "Rhapsody");
    auto albums = rhapsodyItem("0", "Albums", "Rhapsody");
    // The station stands second on purpose: the play row comes from the position and the context
    // menu from the type, and this order keeps the two apart.
    showList({first, station, albums},
             std::make_unique<ZQRhapsodyArtistCategoriesItemViewController>(QString(kZQSubContentTableView)));
    ZQCustomMenuTableView *table = page->contentTable();
    ASSERT_EQ(table->numberOfRows(), 3);
    auto *play = qobject_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(0, 0));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->textView()->text(), QStringLiteral("Top Tracks"));
    EXPECT_FALSE(play->imageView()->pixmap().isNull());
    EXPECT_EQ(titleOfRow(1), QStringLiteral("Mara Field Radio"));
    auto *category = qobject_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(0, 2));
    ASSERT_NE(category, nullptr);
    // Rows 0 and 2 must not share a cell view, or drawing one would overwrite the other.
    EXPECT_NE(category, play) << "the other rows are category rows";

    processEvents();
    qm::test::renderToPng(window, QStringLiteral("rhapsody_artist_page_row0"));
    // The play icon's blue ring and triangle in row 0, none in the category rows.
    auto bluePixels = [&](int row) {
        const QImage image = qm::test::renderImage(table->viewport());
        const QRect rect = table->rectOfRow(row);
        int blue = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x < rect.left() + 80; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Accepts a band of blues and not one exact colour, so scaling and smoothing of
                // the icon do not break the count.
                blue += c.blue() > 200 && c.red() < 110 && c.green() > 120 && c.green() < 200 ? 1 : 0;
            }
        return blue;
    };
    EXPECT_GT(bluePixels(0), 20) << "icon_play_01";
    EXPECT_EQ(bluePixels(2), 0);

    // Menus are asked for at the centre of a row: none over the play row, whose item has type "0",
    // and a single entry over the station in row 1.
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(0).center(), true), nullptr) << "not a station";
    QMenu *menu = table->menuForEvent(table->rectOfRow(1).center(), true);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), qm::localized("Play Radio"));
    const int plays = sentCount("SetPlaySelect");
    menu->actions().at(0)->trigger();
    // The command carries one value, the content id of the row that was clicked, although that row
    // is neither the first nor the selected one of the test.
    EXPECT_EQ(lastValues("SetPlaySelect", plays + 1), QStringList{station->contentId()});
}

TEST_F(RhapsodyAlbumsPageTest, DataThatIsNoPictureLeavesTheItemAndItsRowAlone)
{
    const QUrl bad(QStringLiteral("http://127.0.0.1:9/rhapsody-not-a-picture.jpg"));
    // Stored in the cache under the very address the items carry, so that the page's image request
    // can meet bytes that do not decode.
    ZQCache::defaultCache().internalCache()->store(bad, QByteArray("not a picture"));
    // One solid colour, so a single pixel is enough to tell whether the picture has survived.
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    auto pictured = [&](const QString &type, const QString &title) {
        auto item = rhapsodyItem(type, title, "Rhapsody");
        // The item already has a picture and also an address to load one from, so a failed load
        // has something it could wrongly overwrite.
        item->setAlbumThumbnail(blue);
        item->setAlbumThumbnailResource(bad.toString());
        return item;
    };
    // Gives an invalid colour when there is no cell or no picture, and that compares unequal to
    // blue, so both cases fail the check.
    auto centre = [](QWidget *widget) {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(widget);
        const QPixmap pixmap = cell ? cell->imageView()->pixmap() : QPixmap();
        return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    };
    // Factories and not finished pages, because showList() takes ownership of what it is given.
    const std::function<std::unique_ptr<ZQServiceListItemViewController>()> pages[] = {
        [] { return std::make_unique<ZQRhapsodyAlbumsItemViewController>(QString(kZQSubContentTableView)); },
        [] { return std::make_unique<ZQRhapsodyArtistsItemViewController>(QString(kZQSubContentTableView)); },
        [] { return std::make_unique<ZQRhapsodyRadioListItemViewController>(QString(kZQSubContentTableView)); },
    };
    for (const auto &make : pages) {
        auto item = pictured("2", "Blue Hour");
        showList({item}, make());
        SCOPED_TRACE(page->className().toStdString());
        QWidget *cell = page->contentTable()->viewAtColumn(0, 0);
        // Proves that the load was really tried; a page that asked for nothing would keep the blue
        // picture without testing the failure.
        EXPECT_EQ(page->imageRequests(), 1);
        processEvents();
        EXPECT_EQ(item->albumThumbnail().pixelColor(0, 0), QColor(Qt::blue)) << "the item keeps its picture";
        EXPECT_EQ(centre(page->contentTable()->viewAtColumn(0, 0)), QColor(Qt::blue)) << "and so does its row";
        EXPECT_NE(cell, nullptr);
        // The next showList() destroys this page, and TearDown takes only the last one's view out
        // of its window, so it is done here for the others.
        page->view()->setParent(nullptr);
    }
}

// ---- the browsers

class RhapsodyBrowserTest : public qm::test::ServiceSpeakerTest, public testing::WithParamInterface<const RhapsodyTwin *>
{
protected:
    // Brings up the root over the speaker's own source for the service under test, unlike a test
    // source made by hand, so the lists pushed later go through that source's handlers.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        twin = GetParam();
        service = serviceSourceOf(speaker, twin->id);
        ASSERT_NE(service, nullptr);
        ASSERT_EQ(service->name(), twin->name);
        // The same object as `service` under its browsing type, which the tests need to read and
        // set the root element.
        browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(service);
        ASSERT_NE(browsing, nullptr);
        // Signed in and with the sub-menu answer in place before the root sees the source, so that
        // the sign-in gate stays open and the first request is answered.
        service->setSignedIn(true);
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(twin->name, twin->menus, kRhapsodyMenuIds));
        root = twin->make(&classes);
        root->initWithDefaultNib();
        window = fillingWindow(root->view(), QSize(900, 560));
        ASSERT_TRUE(showAndWait(window));
        // Both requests are let through before the sub-menus are counted, so that they do not fall
        // into the tests' part of the log.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        drainQueues();
        // The view load's sub-menu request goes out once the source is set.
        const int subMenus = sentCount("GetCpSubMenu");
        // Given after the view has loaded: the request count just before it shows that setting the
        // source is what sends the sub-menu request.
        root->setSource(service);
        ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // The load's own sub-menu request lies before this mark, so a GetCpSubMenu found after it
        // comes from something the test did.
        start = fake().requests().size();
    }
    // Also runs when SetUp stopped early and `root` was not made. The root has to go before the
    // base class removes the speaker it observes.
    void TearDown() override
    {
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        ServiceSpeakerTest::TearDown();
    }
    QStringList namesSince(size_t from) { return names(fake(), from); }
    // `menu` is the sub-menu's number, 0 to 4, not the tab's: the Playlists tab is tab 2 but its
    // list is listOf(3, ...).
    std::string listOf(int menu, const QString &entries, int count)
    {
        return serviceListAnswer(twin->name, twin->menus[menu], twin->menus[menu], true, entries, count);
    }
    void open(const std::string &answer)
    {
        fake().setAnswer("GetCurrentRadioList", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        // The selected index is negative until a list has chosen a tab, so this waits for the
        // first one to land.
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        // The clicks that follow send sub-menu ids, so the five sub-menus must have been read by
        // then.
        ASSERT_TRUE(pumpUntil([&] { return service->submenus().size() == 5; }));
        pumpMainQueue();
        processEvents();
    }
    void openNew() { open(listOf(0, newEntries(), 3)); }
    // Changes the tab bar's selection first and then makes the delegate call to the root with the
    // controller now selected, which together stand for a click.
    void clickTab(int index)
    {
        root->tabBarController()->selectViewControllerWithIndex(index);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    }
    ZQRhapsodyFamilyStackedViewController *stack(int tab)
    {
        return dynamic_cast<ZQRhapsodyFamilyStackedViewController *>(root->stackAt(tab).get());
    }
    ZQCPMItemViewController *top(int tab)
    {
        return dynamic_cast<ZQCPMItemViewController *>(stack(tab)->topViewController().get());
    }
    // One album, one station and one container, so the New page draws different kinds of row;
    // openNew() passes the matching count 3.
    static QString newEntries()
    {
        return menuEntry("4", "Blue Hour", "al", "<artist>Mara Field</artist>") + menuEntry("2", "Morning Radio", "st")
               + menuEntry("0", "Staff Picks", "sp");
    }

    const RhapsodyTwin *twin = nullptr;
    // Starts empty, so the stacks have to manage with unregistered page classes until a test adds
    // one. Declared ahead of `root`, which holds a pointer to it.
    ZQShellClassRegistry classes;
    std::shared_ptr<ZQCPMSource> service;
    std::shared_ptr<ZQBrowsingCPMSource> browsing;
    QWidget *window = nullptr;
    std::unique_ptr<ZQRhapsodyFamilyViewController> root;
    size_t start = 0;
};

TEST_P(RhapsodyBrowserTest, OpeningShowsFourTabsAndNewFromTheFirstFortyItems)
{
    ASSERT_EQ(root->viewControllers().size(), 4);
    const QStringList titles = {"New", "Popular", twin->playlistsTitle, "Genres"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stack(i)->title(), qm::localized(titles[i])) << i;
        // New alone has the categories page as its main list; the other three tabs have the base
        // page.
        EXPECT_EQ(stack(i)->browserList()->className(),
                  twin->pagePrefix + (i == 0 ? "CategoriesItemViewController" : "BaseItemViewController"));
        EXPECT_EQ(stack(i)->browserList()->nibName(), QString(kZQContentTableView));
    }
    EXPECT_EQ(root->tabBarController()->contentView()->palette().color(QPalette::Window),
              QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    open(listOf(0, newEntries(), 3));
    const QStringList sent = namesSince(start);
    // The order is part of the rule: the sub-menus are asked for before the list. Later requests
    // are left uncompared by mid().
    EXPECT_EQ(sent.mid(0, 2), (QStringList{"GetCpSubMenu", "GetCurrentRadioList"}));
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ASSERT_EQ(top(0)->contentItems().size(), 3);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    auto *album = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(top(0)->contentTable()->viewAtColumn(0, 0));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->textView()->text(), QStringLiteral("Blue Hour"));
    EXPECT_EQ(album->rightTextView()->text(), QStringLiteral("Mara Field"));
    // One picture is enough, since both twins run through the same checks.
    if (twin == &napsterTwin()) {
        processEvents();
        qm::test::renderToPng(window, QStringLiteral("napster_new_tab"));
    }
}

TEST_P(RhapsodyBrowserTest, TabsSelectTheirSubMenusAndListsLandByNumber)
{
    openNew();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Sub-menu number for each tab. Search, number 2, has no tab, so the numbers jump from 1 to 3:
    // tab 2 selects sub-menu 3 and sends its id 33 with the range 0 to 40.
    const int entries[] = {0, 1, 3, 4};
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        const int picks = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        clickTab(tab);
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
        EXPECT_EQ(service->selectedSubmenuIndex(), quint64(entries[tab]));
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{kRhapsodyMenuIds[entries[tab]], "0", "40"}));
        // The browse after a pick carries three zeros, not the 0 to 40 of the opening browse.
        EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
        EXPECT_TRUE(top(tab)->view()->isHidden()) << "hidden until the list comes";
    }
    // The way back, from sub-menu number to tab: Search (2) has no tab of its own and lands in
    // Popular (1), and the numbers after it move down by one.
    const int tabOfList[] = {0, 1, 1, 2, 3};
    // The selected speaker's lists follow the sub-menu selected last, whatever the root says.
    for (int number = 0; number < 5; ++number) {
        service->setSelectedSubmenuIndex(quint64(number));
        // Set to a root that belongs to a different tab than `number`: for sub-menu 0 it names
        // Genres, for the others New. A root that went by this value would fail in all five
        // rounds.
        browsing->setRootElement(number == 0 ? 4 : 0);
        post(twin->listNotification);
        EXPECT_EQ(root->selectedTabIndex(), tabOfList[number]) << "sub-menu " << number;
    }
    // A clock browse changes nothing.
    service->setSelectedSubmenuIndex(0);
    post(twin->listNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 3);
    // With another speaker selected, the observed speaker's lists go by their root-tab number.
    auto other = arrive(3);
    select(other);
    for (int number = 0; number < 5; ++number) {
        // Now the roles are swapped: the sub-menu stays at 4, which would mean Genres, and the
        // root-tab number has to decide.
        service->setSelectedSubmenuIndex(4);
        browsing->setRootElement(number);
        post(twin->listNotification);
        EXPECT_EQ(root->selectedTabIndex(), tabOfList[number]) << "root-tab number " << number;
    }
    // The other speaker's own answers never reach the root.
    browsing->setRootElement(4);
    post(twin->listNotification, {}, other);
    EXPECT_EQ(root->selectedTabIndex(), 3);
}

TEST_P(RhapsodyBrowserTest, ASearchAnswerShowsInPopular)
{
    openNew();
    // Placed by its root-tab number (2): the speaker is no longer the selected one.
    select(arrive(3));
    fake().pushEvent(serviceListAnswer(twin->name, "Search", "Search", true, menuEntry("1", "Harbour Lights", "h"), 1, 0,
                                       -1, QStringLiteral("QueryList")));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
    // Waited for separately, because the tab can be selected before its page has taken the list.
    ASSERT_TRUE(pumpUntil([&] { return top(1)->contentItems().size() == 1; }));
    if (twin == &rhapsodyTwin()) {
        processEvents();
        qm::test::renderToPng(window, QStringLiteral("rhapsody_popular_tab"));
    }
}

TEST_P(RhapsodyBrowserTest, UpdateWithATabShownAsksOnlyForTheSubMenus)
{
    openNew();
    for (int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        // openNew() has already filled tab 0, so only the Playlists tab has to be clicked and
        // given a list first.
        if (tab != 0) {
            fake().setAnswer("SetSelectCpSubMenu", std::string());
            fake().setAnswer("GetCurrentRadioList", listOf(3, menuEntry("0", "Mine", "m"), 1));
            clickTab(tab);
            ASSERT_TRUE(pumpUntil([&] { return top(tab)->contentItems().size() == 1; }));
        }
        // Whatever the click still has on its way must arrive before the log position is read, or
        // it would be counted as part of the update.
        drainQueues();
        pumpMainQueue();
        const size_t before = fake().requests().size();
        const int subMenus = sentCount("GetCpSubMenu");
        root->serviceDidLoad();
        ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
        // The wait ends with the expected request; draining afterwards gives a surplus one the
        // time to show up in the comparison.
        drainQueues();
        pumpMainQueue();
        EXPECT_EQ(namesSince(before), QStringList{"GetCpSubMenu"});
        EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    }
}

// Follows the count of list requests: one from the click, one more from the first error, none from
// the second.
TEST_P(RhapsodyBrowserTest, APlaylistsErrorBrowsesPlaylistsAgainOnce)
{
    openNew();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(2);
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    // Stands for the count after the click's own browse, so `browses + 1` is exactly the one
    // repeat.
    const int browses = lists + 1;
    fake().pushEvent(qm::test::serviceListErrorAnswer(twin->name, twin->menus[3], "Playlists are down"));
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", browses + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    EXPECT_EQ(root->selectedTabIndex(), 2);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    // A marker: the second error sets the root element to 3 again, and that is how the test knows
    // it has been handled before it checks that nothing was sent.
    browsing->setRootElement(0);
    fake().pushEvent(qm::test::serviceListErrorAnswer(twin->name, twin->menus[3], "still down"));
    ASSERT_TRUE(pumpUntil([&] { return browsing->rootElement() == 3; }));
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), browses + 1) << "once until a list comes";
    // A Genres error only selects Genres.
    const size_t before = fake().requests().size();
    fake().pushEvent(qm::test::serviceListErrorAnswer(twin->name, "Genres", "no genres"));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 3; }));
    drainQueues();
    pumpMainQueue();
    // The comparison text lists the requests by name, so a failure shows which one went out.
    EXPECT_TRUE(namesSince(before).isEmpty()) << namesSince(before).join(' ').toStdString();
}

TEST_P(RhapsodyBrowserTest, OnlyItsOwnSignOutCoversTheRootAndWithNewShownAsksForThePresets)
{
    openNew();
    fake().pushEvent(qm::test::signOutAnswer(twin->otherName));
    // There is nothing to wait for when a foreign sign-out is ignored, so the queues are run empty
    // before the state is read.
    drainQueues();
    pumpMainQueue();
    EXPECT_TRUE(service->isSignedIn());
    // Must still be zero here, or the wait for GetPresetList below would be satisfied by an
    // earlier request.
    EXPECT_EQ(sentCount("GetPresetList"), 0);
    fake().setAnswer("GetPresetList", std::string());
    fake().pushEvent(qm::test::signOutAnswer(twin->name));
    ASSERT_TRUE(waitSent(fake(), "GetPresetList"));
    EXPECT_EQ(lastValues("GetPresetList"), (QStringList{"0", "0"}));
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr) << "no sign-in screen registered: the cover";
    EXPECT_EQ(cover->view()->parentWidget(), root->view());
    EXPECT_TRUE(cover->view()->isVisible());
}

TEST_P(RhapsodyBrowserTest, EachKindOfListOpensItsPage)
{
    const QString sub = kZQSubContentTableView;
    const QString categories = twin->pagePrefix + "CategoriesItemViewController";
    const QString base = twin->pagePrefix + "BaseItemViewController";
    const QString tracks = twin->pagePrefix + "TracksItemViewController";
    struct Case
    {
        // Null and empty are different cases: "" makes a list of one item without a type, which
        // opens the categories page, while null makes a list without items, which opens none.
        QString type; // null: an empty list
        QString page; // empty: none
        bool track;
    };
    // The types "audio", "11", "10" and "1" would have the track table; as it is not registered
    // yet they get the base page, and `track` marks that the log must say so.
    const Case cases[] = {
        {"radio", categories, false}, {"2", categories, false}, {"container", base, false}, {"audio", base, true},
        {"11", base, true},           {"10", base, true},       {"1", base, true},          {"album", categories, false},
        {"", categories, false},      {QString(), QString(), false},
    };
    // New and Popular must choose alike, although their own main pages are of different classes.
    for (int tab : {0, 1}) {
        int subMenus = sentCount("GetCpSubMenu");
        for (const Case &c : cases) {
            SCOPED_TRACE((QString::number(tab) + " " + c.type).toStdString());
            service->setCurrentRadioList(c.type.isNull() ? ZQCPMSource::Items()
                                                         : ZQCPMSource::Items{rhapsodyItem(c.type, "x", twin->name)});
            // Captured around the one call, so a message found can only come from choosing this
            // page.
            testing::internal::CaptureStderr();
            auto page = stack(tab)->subControllerForCategoryName(QStringLiteral("Name"));
            const std::string logged = testing::internal::GetCapturedStderr();
            // The counter goes up with every case: each choice sends one sub-menu request, the one
            // for the empty list included.
            EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", ++subMenus)) << "the sub-menus are asked for first";
            EXPECT_EQ(page ? page->className() : QString(), c.page);
            EXPECT_EQ(page ? page->nibName() : QString(), c.page.isEmpty() ? QString() : sub);
            // Compares in both directions: the message must be there for track types and must be
            // absent for the others.
            EXPECT_EQ(logged.find((tracks + " is not registered").toStdString()) != std::string::npos, c.track) << logged;
        }
    }
    // Registered, the track table comes from the registry with its interface file, New's its own.
    classes.add<ZQCPMItemViewController>(tracks);
    service->setCurrentRadioList({rhapsodyItem("1", "x", twin->name)});
    for (int tab = 0; tab < 4; ++tab) {
        auto table = stack(tab)->subControllerForCategoryName(QStringLiteral("Tracks"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->className(), tracks);
        // Tab 0 takes `newTracksNib`. For Rhapsody that is the same name as `tracksNib`; for
        // Napster it differs.
        EXPECT_EQ(table->nibName(), tab == 0 ? twin->newTracksNib : twin->tracksNib) << tab;
    }
}

TEST_P(RhapsodyBrowserTest, TheSearchStackIsBuiltButNeverATabAndHighlightsTheQuery)
{
    // The two roots declare searchVC() themselves, hence the casts. They hold because `make`
    // decides the root's class for each twin.
    ZQServiceSearchStackedViewController *search =
        twin == &rhapsodyTwin() ? static_cast<ZQServiceSearchStackedViewController *>(
                                      static_cast<ZQRhapsodyViewController *>(root.get())->searchVC().get())
                                : static_cast<ZQNapsterViewController *>(root.get())->searchVC().get();
    ASSERT_NE(search, nullptr);
    // No tab shows this stack, so nothing else would load its view.
    search->loadViewIfNeeded();
    EXPECT_EQ(search->title(), qm::localized("Search"));
    EXPECT_EQ(search->browserList()->className(), twin->pagePrefix + "SearchItemViewController");
    EXPECT_EQ(root->tabBarController()->viewControllers().size(), 4);

    // The search text is highlighted literally ("(" is no pattern) and in any letter case.
    auto page = search->subControllerForCategoryName(QStringLiteral("x"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nibName(), QString(kZQSubContentTableView));
    // Lower case against "(Live)" in the title, with an unclosed bracket that would be an error in
    // a regular expression; one text tests both rules.
    service->setSearchQueryText(QStringLiteral("(live"));
    auto hit = rhapsodyItem("1", "Harbour Lights (Live)", twin->name);
    auto miss = rhapsodyItem("1", "Low Tide", twin->name);
    service->setCurrentRadioList({hit, miss});
    service->setCurrentItemsCount(2);
    service->setTotalItemsCount(2);
    // The page is given its source and its list by hand, in the same order as on the album pages:
    // source, connections, then the list.
    page->setSource(service);
    page->loadViewConnections();
    page->didReceiveMusicList(speaker);
    auto *host = fillingWindow(page->view(), QSize(560, 200));
    ASSERT_TRUE(showAndWait(host));
    processEvents();
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->contentTable()->viewAtColumn(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textView()->text(), hit->title());
    EXPECT_EQ(cell->textView()->subString(), QStringLiteral("(live"));
    // Start and length: "Harbour Lights " takes 15 characters, positions 0 to 14, and "(Live" the
    // next 5. The closing bracket is not part of the query and stays outside.
    const std::vector<std::pair<int, int>> match{{15, 5}};
    EXPECT_EQ(cell->textView()->highlightedRanges(), match) << "\"(Live\" inside the title";
    // Drawn: the highlight's colour where the match is, only there.
    {
        ZQScrollingTextView *title = cell->textView();
        const QImage image = qm::test::renderImage(title);
        // Width in pixels of the 15 characters before the match, which turns the range into a
        // place in the picture.
        const int split = title->fontMetrics().horizontalAdvance(hit->title().left(15));
        auto accentPixels = [&](int from, int to) {
            // Counts pixels whose three channels together differ from the highlight colour by less
            // than 90, so smoothed edges near that colour still count.
            const QColor accent = title->subStringTextColor();
            int hits = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    hits += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                                    + std::abs(c.blue() - accent.blue()) < 90
                                ? 1
                                : 0;
                }
            return hits;
        };
        EXPECT_GT(accentPixels(split, image.width()), 10) << "the match is drawn highlighted";
        // Ends two pixels early and allows two stray hits, because the first highlighted letter
        // can bleed over the border.
        EXPECT_LT(accentPixels(0, split - 2), 3) << "the rest is not";
    }
    if (twin == &napsterTwin())
        qm::test::renderToPng(host, QStringLiteral("napster_search_highlight"));
    auto *plain = qobject_cast<ZQCustomImageTextCellView *>(page->contentTable()->viewAtColumn(0, 1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->textView()->text(), miss->title());
    EXPECT_TRUE(plain->textView()->highlightedRanges().empty());
    page->view()->setParent(nullptr);
}

TEST_P(RhapsodyBrowserTest, TheArtistStackChoosesByNameThenByTheFirstItem)
{
    // The twins share one suite, so the case without this stack has to leave here, before
    // Rhapsody's classes are made.
    if (twin != &rhapsodyTwin())
        GTEST_SKIP() << "Napster has no artist stack";
    ZQRhapsodyBaseStackedViewController artists;
    // The stack is not one of the root's tabs; the parent is what ties it to the browser and its
    // source, which the pages below depend on.
    artists.setParentViewController(root.get());
    artists.setClassRegistry(&classes);
    artists.loadViewIfNeeded();
    EXPECT_NE(dynamic_cast<ZQCPMCategoriesItemViewController *>(artists.browserList().get()), nullptr);
    const size_t before = fake().requests().size();
    artists.didSelectItemViewController();
    EXPECT_TRUE(artists.browserList()->view()->isHidden());
    // The overlay lies on the stack's own view and not on the root's, since choosing this stack is
    // its own affair.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(artists.view()));
    drainQueues();
    EXPECT_TRUE(namesSince(before).isEmpty()) << "it sends nothing";

    struct Case
    {
        QString name, firstType, page;
    };
    // The name goes before the type: "Popular Albums" opens the albums page although its first
    // item is a track. Spelling counts: "Artist`s Albums" with a backtick is the albums page,
    // while with an apostrophe the list opens the artists page. Under the name "Other" the first
    // item decides, and type "4" opens nothing.
    const Case cases[] = {
        {QStringLiteral("Artist`s Albums"), "3", "ZQRhapsodyAlbumsItemViewController"},
        {QStringLiteral("Artist's Albums"), "3", "ZQRhapsodyArtistsItemViewController"},
        {QStringLiteral("Popular Albums"), "1", "ZQRhapsodyAlbumsItemViewController"},
        {QStringLiteral("Similar Artists"), "1", "ZQRhapsodyArtistsItemViewController"},
        {QStringLiteral("Featured Playlists"), "1", "ZQCPMCategoriesItemViewController"},
        {QStringLiteral("Radio"), "1", "ZQRhapsodyRadioListItemViewController"},
        {QStringLiteral("Other"), "2", "ZQRhapsodyArtistCategoriesItemViewController"},
        {QStringLiteral("Other"), "4", QString()},
        {QStringLiteral("Artist`s Top Tracks"), "3", "ZQRhapsodyBaseItemViewController"},
        {QStringLiteral("Other"), "1", "ZQRhapsodyBaseItemViewController"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + " " + c.firstType).toStdString());
        // The stack looks at the source's current list when asked for a page, so the first item
        // has to be in place before the call.
        service->setCurrentRadioList({rhapsodyItem(c.firstType, "x", twin->name)});
        auto page = artists.subControllerForCategoryName(c.name);
        // The generic category page keeps its base's class name.
        const bool generic = c.page == QLatin1String("ZQCPMCategoriesItemViewController");
        if (generic) {
            EXPECT_NE(dynamic_cast<ZQCPMCategoriesItemViewController *>(page.get()), nullptr);
        } else {
            EXPECT_EQ(page ? page->className() : QString(), c.page);
        }
    }
    // Registered, the generic track table comes with the artist-tracks interface file.
    classes.add<ZQCPMItemViewController>(QStringLiteral("ZQCPMTracksItemViewController"));
    auto tracks = artists.subControllerForCategoryName(QStringLiteral("Top Tracks"));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->nibName(), QStringLiteral("ZQRhapsodyArtistTracksItemViewController"));

    ZQRhapsodyNewReleasesStackedViewController releases;
    releases.setParentViewController(root.get());
    releases.loadViewIfNeeded();
    EXPECT_EQ(releases.title(), qm::localized("New Releases"));
    EXPECT_EQ(releases.browserList()->className(), QStringLiteral("ZQRhapsodyAlbumsItemViewController"));
    fake().setAnswer("GetCurrentRadioList", std::string());
    const int lists = sentCount("GetCurrentRadioList");
    releases.didSelectItemViewController();
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    // This stack does browse when chosen, and with the range 0 to 40 in front, unlike the three
    // zeros of the tabs' main lists.
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "40", "0"}));
    // Both stacks are locals and are destroyed at the end of the test, so their views leave
    // whatever widget holds them first.
    artists.view()->setParent(nullptr);
    releases.view()->setParent(nullptr);
}

// The demo speaker (scripts/demo) on loopback, its channel only: it lists Rhapsody signed in and
// Napster signed out, and Rhapsody's New shows its albums and station.
class RhapsodyDemoSpeakerTest : public qm::test::ServiceSpeakerTest
{
};

// Runs against the demo speaker instead of the fixture's fake: discovery, sign-in state and lists
// come from its own answers, so the test waits on conditions and does not count requests.
TEST_F(RhapsodyDemoSpeakerTest, TheDemoSpeakerOffersRhapsodySignedInAndNapsterSignedOut)
{
    qm::test::DemoSpeaker demo(demoKitchenOptions());
    auto kitchen = discoverDemoKitchen(demo);
    ASSERT_NE(kitchen, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        // Looked up again on each try, because the source may not exist yet when the speaker has
        // just been found.
        auto source = serviceSourceOf(kitchen, ZQSourceIDRhapsody);
        return source && source->isSignedIn();
    }));
    // Read after Rhapsody has become signed in, so that a signed-out Napster is not just a state
    // that has yet to arrive.
    auto napster = serviceSourceOf(kitchen, ZQSourceIDNapster);
    ASSERT_NE(napster, nullptr);
    EXPECT_FALSE(napster->isSignedIn());
    ASSERT_TRUE(selectRelisted(kitchen));
    // The root works on the selected speaker, so the selection must have taken effect before the
    // root is made and loaded.
    ASSERT_TRUE(pumpUntil([&] { return ZQServiceViewController::selectedSpeaker() == kitchen; }));
    kitchen->performActionWithTemplateAndParams(kCPMSetCpService, {QString(ZQSourceIDRhapsody)});
    ZQShellClassRegistry classes;
    ZQRhapsodyViewController demoRoot(&classes);
    demoRoot.initWithDefaultNib();
    demoRoot.setSource(serviceSourceOf(kitchen, ZQSourceIDRhapsody));
    demoRoot.serviceWillLoad();
    demoRoot.serviceDidLoad();
    ASSERT_TRUE(pumpUntil([&] { return demoRoot.newVC()->browserList()->contentItems().size() == 3; }));
    EXPECT_EQ(demoRoot.selectedTabIndex(), 0);
    // The root stops listening while speaker and source still exist; the locals are destroyed
    // right after this.
    demoRoot.unSubscribeNotifications();
}

// The parameters are the addresses of the two statics, which is what lets the tests compare `twin`
// by pointer.
INSTANTIATE_TEST_SUITE_P(Twins, RhapsodyBrowserTest, testing::Values(&rhapsodyTwin(), &napsterTwin()),
                         [](const testing::TestParamInfo<const RhapsodyTwin *> &info) {
                             // Ends up in the test's name, so the label must consist of letters,
                             // digits or underscores, as GoogleTest asks of parameter names, and
                             // must differ between the twins.
                             return std::string(info.param->label);
                         });

} // namespace
