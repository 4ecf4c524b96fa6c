// The category, album-list and station pages: their row rules as tables of cases, the drawing of
// those rows (texts of a reused cell, pictures of both ways, the playing mark), refused rows,
// menus, the Murfie numbering, the selected row's scrolling title, and renders (a station page
// with its playing row, Korean titles).

#include "ui/services/ServiceFixtures.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMixedMusicItem.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceStationsItemViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

namespace {

using ServiceRowImage = ZQServiceRow::Image;
using ServiceRowMarquee = ZQServiceRow::Marquee;
using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// The address points at the local machine, so a request for a cover never leaves it. Tests that
// need a real picture store its bytes in the cache under another address of the same form.
const QString kServiceListCoverAddress = QStringLiteral("http://127.0.0.1:9/cover.png");

// Both ids are derived from the title, so a test can predict them: the title "After" gives content
// id "c-After", the value a play command carries, and media id "m-After", which decides the
// playing mark. Two entries with the same title therefore share both ids, and a test that tells
// rows apart by id must give them different titles.
std::shared_ptr<ZQMusicItem> serviceListEntry(const QString &type, const QString &title = QStringLiteral("Title"))
{
    auto item = std::make_shared<ZQMusicItem>();
    // A null type leaves the item as it was constructed, so the tables can have a row for an item
    // whose type was never set. An empty string would be set like any other type.
    if (!type.isNull())
        item->setType(type);
    item->setTitle(title);
    item->setArtist(QStringLiteral("Artist"));
    item->setContentId(QStringLiteral("c-") + title);
    item->setMediaId(QStringLiteral("m-") + title);
    // Every entry starts with a picture address, because several row rules choose the cell or the
    // picture by it. Cases without a picture have to blank it themselves.
    item->setAlbumThumbnailResource(kServiceListCoverAddress);
    return item;
}

// ---- category pages

enum class Page { Deezer, Napster, Tidal, SiriusXM };

// The row rules are static functions of separate page classes, so the page is picked by an enum
// value here and one table can hold the cases of all four.
ZQServiceRow serviceListCategoryRow(Page page, const ZQMusicItem &item)
{
    switch (page) {
    case Page::Deezer: return ZQServiceCategoriesItemViewController::row(item);
    case Page::Napster: return ZQNapsterCategoriesItemViewController::row(item);
    case Page::Tidal: return ZQTidalCategoriesItemViewController::row(item);
    case Page::SiriusXM: return ZQSiriusXMCategoriesItemViewController::row(item);
    }
    // The switch covers every enumerator and returns from each. This line is reached only by a
    // value outside the enum, and gives an empty row that fails the table's cell check.
    return {};
}

// The same type can give a different row on each page, which is why the page is part of the case.
// Type "3" is a plain cell without a picture on the Deezer page but an image cell on Napster's,
// and "7" has no right text for Deezer but shows the list count for Tidal and SiriusXM. The unset
// type is a case of its own: plain on Deezer and Napster, described by the artist on SiriusXM.
TEST(CategoryPageRules, CellTextsAndPictureFollowTheType)
{
    const QString plain = kZQCategoryCell, image = kZQCategoryImageCell, described = kZQCategoryWithDescriptionCell;
    const QString none; // no right text
    struct Case
    {
        Page page;
        QString type; // null: the item has none
        QString cell;
        QString right;
        ServiceRowImage picture;
    };
    // The two possible sources of the right text hold clearly different values, so a rule that
    // reads the wrong one shows up as "25" in place of "Artist" or the other way round.
    const QString artist = QStringLiteral("Artist"), count = QStringLiteral("25");
    const Case cases[] = {
        // The family's rule (Deezer, also 8tracks, 7digital, Murfie, Bugs).
        {Page::Deezer, "7", image, none, ServiceRowImage::Thumbnail},
        {Page::Deezer, "artist", image, none, ServiceRowImage::Thumbnail},
        {Page::Deezer, "3", plain, none, ServiceRowImage::None},
        {Page::Deezer, "album", described, artist, ServiceRowImage::ThumbnailOnly},
        {Page::Deezer, "4", plain, none, ServiceRowImage::None},
        {Page::Deezer, "radio", image, none, ServiceRowImage::Thumbnail},
        {Page::Deezer, "2", plain, none, ServiceRowImage::None},
        {Page::Deezer, "Radio", image, none, ServiceRowImage::Thumbnail},
        {Page::Deezer, QString(), plain, none, ServiceRowImage::None},
        // Napster reads the menu-item codes too.
        {Page::Napster, "3", image, none, ServiceRowImage::Thumbnail},
        {Page::Napster, "4", described, artist, ServiceRowImage::ThumbnailOnly},
        {Page::Napster, "2", image, none, ServiceRowImage::Thumbnail},
        {Page::Napster, QString(), plain, none, ServiceRowImage::None},
        // Tidal describes playlists by their count.
        {Page::Tidal, "7", described, count, ServiceRowImage::Thumbnail},
        {Page::Tidal, "artist", image, none, ServiceRowImage::Thumbnail},
        {Page::Tidal, "3", plain, none, ServiceRowImage::None},
        {Page::Tidal, "radio", image, none, ServiceRowImage::Thumbnail},
        // SiriusXM describes every other row by its artist.
        {Page::SiriusXM, "7", described, count, ServiceRowImage::Thumbnail},
        {Page::SiriusXM, "artist", image, none, ServiceRowImage::Thumbnail},
        {Page::SiriusXM, "album", described, artist, ServiceRowImage::ThumbnailOnly},
        {Page::SiriusXM, "radio", described, artist, ServiceRowImage::ThumbnailOnly},
        {Page::SiriusXM, "Radio", described, artist, ServiceRowImage::ThumbnailOnly},
        {Page::SiriusXM, "4", described, artist, ServiceRowImage::CachedOnly},
        {Page::SiriusXM, "audio", described, artist, ServiceRowImage::CachedOnly},
        {Page::SiriusXM, QString(), described, artist, ServiceRowImage::CachedOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, type %2").arg(int(c.page)).arg(c.type.isNull() ? "(none)" : c.type).toStdString());
        auto item = serviceListEntry(c.type);
        // The count is set on every item, also where no count is expected, so a row that shows it
        // without being meant to is caught.
        item->setListCount(count);
        const ZQServiceRow row = serviceListCategoryRow(c.page, *item);
        EXPECT_EQ(row.cell, c.cell);
        EXPECT_EQ(row.main, QStringLiteral("Title"));
        // A null and an empty QString compare equal, so this check alone would accept a right text
        // that is present but empty. The next one closes that gap: an empty expectation in the
        // table means that the row has no right text at all.
        EXPECT_EQ(row.right.value_or(QString()), c.right);
        EXPECT_EQ(row.right.has_value(), !c.right.isEmpty());
        EXPECT_EQ(row.image, c.picture);
        // Category pages mark nothing and leave fonts and scrolling to the cell.
        EXPECT_FALSE(row.playing);
        EXPECT_FALSE(row.mainFont || row.rightFont);
        EXPECT_EQ(row.stopped, ServiceRowMarquee::Unchanged);
    }

    // Missing texts are shown empty, never left out: a reused cell must not keep the last row's.
    auto bare = std::make_shared<ZQMusicItem>();
    // Type "7" makes the Tidal rule take its right text from the list count, which this item was
    // never given.
    bare->setType(QStringLiteral("7"));
    bare->setTitle(QString());
    // The right text is an optional, and an absent one is unequal to any string. Comparing with ""
    // thus demands that the text is there and empty, the case the table above cannot express.
    EXPECT_EQ(ZQTidalCategoriesItemViewController::row(*bare).right, QStringLiteral(""));
    EXPECT_EQ(ZQTidalCategoriesItemViewController::row(*bare).main, QStringLiteral(""));
    bare->setArtist(QString());
    bare->setType(QStringLiteral("album"));
    // An album takes its right text from the artist, which is null by now, and must still yield a
    // text.
    EXPECT_EQ(ZQServiceCategoriesItemViewController::row(*bare).right, QStringLiteral(""));
    // A SiriusXM row without an address asks for no picture.
    bare->setType(QStringLiteral("audio"));
    bare->setAlbumThumbnailResource(QString());
    // The table above expects CachedOnly for this same type with an address, so the missing
    // address alone makes the difference.
    EXPECT_EQ(ZQSiriusXMCategoriesItemViewController::row(*bare).image, ServiceRowImage::None);
}

// ---- album and playlist list pages

TEST(AlbumListPageRules, ContainersAndPlayablesOfEachService)
{
    // The playing item carries nothing but a media id, and it equals the id of every entry with
    // the default title. Each row in the table therefore matches it, and a container that is
    // expected unmarked shows that the type rules the mark out, not a differing id.
    auto now = std::make_shared<ZQMusicItem>();
    now->setMediaId(QStringLiteral("m-Title"));
    struct Case
    {
        const char *what;
        // The row is computed while the table is being built. The loop further down only compares,
        // so its trace names a failed comparison and not a failure inside a row rule.
        ZQServiceRow row;
        QString cell;
        // An absent optional means that the row leaves that text out, which is not the same as a
        // text that is present and empty.
        std::optional<QString> main, center, right;
        ServiceRowImage picture;
        bool playing;
    };
    // The item is changed in place and handed back, so the call can stand inside a table entry. An
    // empty address counts as none: the JUKE track then moves to a cell without a picture.
    auto withoutAddress = [](std::shared_ptr<ZQMusicItem> item) {
        item->setAlbumThumbnailResource(QStringLiteral(""));
        return item;
    };
    // The track number is set exactly as given, because empty and missing are different cases: on
    // the 7digital page an empty number gives the plain cell, while one never set gives the
    // numbered cell with an empty first text.
    auto withTrack = [](std::shared_ptr<ZQMusicItem> item, const QString &number) {
        item->setTrackNumber(number);
        return item;
    };
    const QString title = QStringLiteral("Title"), artist = QStringLiteral("Artist");
    // The main text is the leftmost one and not always the title. A JUKE track without an address
    // has "c-Title" there, its title in the centre and its artist on the right, and a numbered
    // 7digital track puts "3" first in the same way. The 7digital artist row reads "1 Albums"
    // although its entry sets no list count. MelOn's date is passed in as an argument and joined
    // to the artist with " - ".
    const Case cases[] = {
        {"Tidal album code 4", ZQTidalBaseItemViewController::row(*serviceListEntry("4"), now.get()),
         kZQCategoryWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Thumbnail, false},
        {"Tidal album word: the plain cell", ZQTidalBaseItemViewController::row(*serviceListEntry("album"), now.get()),
         kZQCategoryCell, title, std::nullopt, std::nullopt, ServiceRowImage::None, false},
        {"Tidal track", ZQTidalBaseItemViewController::row(*serviceListEntry("audio"), now.get()),
         kZQItemImageWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"JUKE album", ZQJUKEBaseItemViewController::row(*serviceListEntry("album"), now.get()),
         kZQCategoryWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Thumbnail, false},
        {"JUKE playlist", ZQJUKEBaseItemViewController::row(*serviceListEntry("7"), now.get()),
         kZQCategoryImageCell, title, std::nullopt, std::nullopt, ServiceRowImage::Thumbnail, false},
        {"JUKE track with address", ZQJUKEBaseItemViewController::row(*serviceListEntry("1"), now.get()),
         kZQItemImageWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"JUKE track without address: content id, title, artist",
         ZQJUKEBaseItemViewController::row(*withoutAddress(serviceListEntry("1")), now.get()),
         kZQItemWithNumberAndDescriptionsCell, QStringLiteral("c-Title"), title, artist, ServiceRowImage::None, true},
        {"Napster track: title, artist centred, title right", ZQNapsterBaseItemViewController::row(*serviceListEntry("1"), now.get()),
         kZQItemImageWithDescriptionsCell, title, artist, title, ServiceRowImage::Cached, true},
        {"Napster artist", ZQNapsterBaseItemViewController::row(*serviceListEntry("artist"), now.get()),
         kZQCategoryImageCell, title, std::nullopt, std::nullopt, ServiceRowImage::Thumbnail, false},
        {"Napster other container", ZQNapsterBaseItemViewController::row(*serviceListEntry("container"), now.get()),
         kZQCategoryCell, title, std::nullopt, std::nullopt, ServiceRowImage::Named, false},
        {"7digital artist", ZQ7DigitalBaseItemViewController::row(*serviceListEntry("artist"), now.get()),
         kZQCategoryWithDescriptionCell, title, std::nullopt, QStringLiteral("1 Albums"), ServiceRowImage::Thumbnail, false},
        {"7digital empty track number: the plain cell",
         ZQ7DigitalBaseItemViewController::row(*withTrack(serviceListEntry("1"), QStringLiteral("")), now.get()),
         kZQItemImageWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"7digital missing track number: the numbered cell", ZQ7DigitalBaseItemViewController::row(*serviceListEntry("1"), now.get()),
         kZQItemImageWithNumberAndDescriptionsCell, QStringLiteral(""), title, artist, ServiceRowImage::Cached, true},
        {"7digital track 3", ZQ7DigitalBaseItemViewController::row(*withTrack(serviceListEntry("1"), QStringLiteral("3")), now.get()),
         kZQItemImageWithNumberAndDescriptionsCell, QStringLiteral("3"), title, artist, ServiceRowImage::Cached, true},
        {"MelOn missing track number: the plain cell",
         ZQMelOnBaseItemViewController::row(*serviceListEntry("1"), now.get(), QStringLiteral("2024.01.02")),
         kZQItemImageWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"MelOn album with the date",
         ZQMelOnBaseItemViewController::row(*serviceListEntry("album"), now.get(), QStringLiteral("2024.01.02")),
         kZQCategoryWithDescriptionCell, title, std::nullopt, QStringLiteral("Artist - 2024.01.02"), ServiceRowImage::Thumbnail,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.row.cell, c.cell);
        // These three compare optionals directly, so an absent text matches only std::nullopt and
        // an empty one only a present empty string. That keeps the 7digital row without a track
        // number apart from a row that has no number column.
        EXPECT_EQ(c.row.main, c.main);
        EXPECT_EQ(c.row.center, c.center);
        EXPECT_EQ(c.row.right, c.right);
        EXPECT_EQ(c.row.image, c.picture);
        EXPECT_EQ(c.row.playing, c.playing);
        // Containers stop their title, playables every text; the texts are in 13 points except
        // 7digital's artist rows, which keep the cell's font.
        if (c.row.cell.startsWith(QLatin1String("ZQCategory")))
            EXPECT_EQ(c.row.stopped, c.cell == kZQCategoryWithDescriptionCell && c.right == QStringLiteral("1 Albums")
                                         ? ServiceRowMarquee::MainAndRight
                                         : ServiceRowMarquee::Main);
        else
            EXPECT_EQ(c.row.stopped, ServiceRowMarquee::All);
    }
    // A null playing item is a valid argument and means that nothing plays. The artist row is the
    // one that sets no font of its own.
    EXPECT_FALSE(ZQ7DigitalBaseItemViewController::row(*serviceListEntry("artist"), nullptr).mainFont);
    EXPECT_TRUE(ZQ7DigitalBaseItemViewController::row(*serviceListEntry("album"), nullptr).scaled);
    // A row whose picture is of the Named kind gives the name of an image resource in imageName.
    // The last test of this file checks that this name resolves.
    EXPECT_EQ(ZQNapsterBaseItemViewController::row(*serviceListEntry("container"), nullptr).imageName, QStringLiteral("tunein_icon"));

    // The playing mark: both media ids present and equal; a container never.
    auto container = serviceListEntry("container");
    // The container has the same media id as the playing item, "m-Title", so only its type can
    // keep the mark away.
    EXPECT_FALSE(ZQTidalBaseItemViewController::row(*container, now.get()).playing);
    auto other = serviceListEntry("audio", QStringLiteral("Other"));
    // A playable type whose id "m-Other" differs from the playing "m-Title" stays unmarked.
    EXPECT_FALSE(ZQTidalBaseItemViewController::row(*other, now.get()).playing);
    EXPECT_FALSE(ZQTidalBaseItemViewController::row(*serviceListEntry("audio"), nullptr).playing);
    auto noId = serviceListEntry("audio");
    noId->setMediaId(QString());
    // The item is compared with itself, so both media ids are null and equal. Equality alone must
    // not mark the row, or each item without an id would appear to play whenever the current one
    // has none.
    EXPECT_FALSE(ZQTidalBaseItemViewController::row(*noId, noId.get()).playing);
    // An artist-less MelOn album begins with a blank.
    auto alone = serviceListEntry("album");
    alone->setArtist(QStringLiteral(""));
    // The separator stays when the artist is empty: "Artist" gives "Artist - 2024.01.02", and an
    // empty artist gives the same text with nothing before the blank.
    EXPECT_EQ(ZQMelOnBaseItemViewController::row(*alone, nullptr, QStringLiteral("2024.01.02")).right,
              QStringLiteral(" - 2024.01.02"));
}

// ---- station and library list pages

TEST(StationPageRules, WispSiriusXMAndMurfieRows)
{
    // As every entry below keeps the default title, each shares this media id, and the expected
    // playing flag depends on the row's type alone.
    auto now = std::make_shared<ZQMusicItem>();
    now->setMediaId(QStringLiteral("m-Title"));
    // Track number and list count are both set, to different values, to show which one the Wisp
    // rule reads. The row is expected to begin with "12", the list count, and not with "4".
    auto noArtistNumbered = serviceListEntry("1");
    noArtistNumbered->setArtist(QString());
    noArtistNumbered->setTrackNumber(QStringLiteral("4"));
    noArtistNumbered->setListCount(QStringLiteral("12"));
    // Neither an artist nor a number is set, which leaves the Wisp rule nothing but the title and
    // leads to the plain item cell.
    auto bare = serviceListEntry("1");
    bare->setArtist(QString());
    // An artist that is empty but not null still counts as one: the row keeps the description cell
    // and shows an empty text there, where a null artist would lead to the numbered or the plain
    // cell.
    auto emptyArtist = serviceListEntry("1");
    emptyArtist->setArtist(QStringLiteral(""));
    struct Case
    {
        const char *what;
        ZQServiceRow row;
        QString cell;
        std::optional<QString> main, center, right;
        ServiceRowImage picture;
        bool playing;
    };
    const QString title = QStringLiteral("Title"), artist = QStringLiteral("Artist");
    using Wisp = ZQWIspMusicFavoritesBaseItemViewController;
    // The Murfie item is numbered "1" because its content id, "c-Title", does not begin with a
    // number and so counts as 0 before one is added. For SiriusXM the code "4" and the word
    // "album" are not the same: the first gives a described row with a thumbnail, the second a
    // plain one.
    const Case cases[] = {
        {"Wisp album", Wisp::row(*serviceListEntry("album"), now.get()), kZQCategoryWithDescriptionCell, title, std::nullopt,
         artist, ServiceRowImage::Thumbnail, false},
        {"Wisp artist", Wisp::row(*serviceListEntry("artist"), now.get()), kZQCategoryImageCell, title, std::nullopt,
         std::nullopt, ServiceRowImage::Thumbnail, false},
        {"Wisp other container", Wisp::row(*serviceListEntry("container"), now.get()), kZQCategoryCell, title, std::nullopt,
         std::nullopt, ServiceRowImage::Named, false},
        {"Wisp item with artist", Wisp::row(*serviceListEntry("2"), now.get()), kZQItemWithDescriptionCell, title, std::nullopt,
         artist, ServiceRowImage::None, true},
        {"Wisp item with an empty artist", Wisp::row(*emptyArtist, now.get()), kZQItemWithDescriptionCell, title,
         std::nullopt, QStringLiteral(""), ServiceRowImage::None, true},
        {"Wisp item numbered by its list count", Wisp::row(*noArtistNumbered, now.get()),
         kZQItemWithNumberAndDescriptionsCell, QStringLiteral("12"), title, QStringLiteral(""), ServiceRowImage::None, true},
        {"Wisp plain item", Wisp::row(*bare, now.get()), kZQItemCell, title, std::nullopt, std::nullopt, ServiceRowImage::None,
         true},
        {"SiriusXM album code 4", ZQSiriusXMBaseItemViewController::row(*serviceListEntry("4"), now.get()),
         kZQCategoryWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Thumbnail, false},
        {"SiriusXM album word: plain", ZQSiriusXMBaseItemViewController::row(*serviceListEntry("album"), now.get()),
         kZQCategoryCell, title, std::nullopt, std::nullopt, ServiceRowImage::None, false},
        {"SiriusXM channel", ZQSiriusXMBaseItemViewController::row(*serviceListEntry("audio"), now.get()),
         kZQItemImageWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"Murfie home container", ZQMurfieHomeItemViewController::row(*serviceListEntry("container"), now.get()),
         kZQCategoryWithDescriptionCell, title, std::nullopt, artist, ServiceRowImage::Thumbnail, false},
        {"Murfie home item", ZQMurfieHomeItemViewController::row(*serviceListEntry("1"), now.get()), kZQItemWithDescriptionsCell,
         title, std::nullopt, artist, ServiceRowImage::Cached, true},
        {"Murfie container", ZQMurfieBaseItemViewController::row(*serviceListEntry("artist"), now.get()), kZQCategoryImageCell,
         title, std::nullopt, std::nullopt, ServiceRowImage::Named, false},
        {"Murfie item", ZQMurfieBaseItemViewController::row(*serviceListEntry("1"), now.get()),
         kZQItemWithNumberAndDescriptionsCell, QStringLiteral("1"), title, artist, ServiceRowImage::None, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.row.cell, c.cell);
        EXPECT_EQ(c.row.main, c.main);
        EXPECT_EQ(c.row.center, c.center);
        EXPECT_EQ(c.row.right, c.right);
        EXPECT_EQ(c.row.image, c.picture);
        EXPECT_EQ(c.row.playing, c.playing);
    }
}

// The number is the integer at the start of the id plus one. Leading blanks and a sign are
// accepted and what follows the digits is ignored, so "7up" gives 8; an id without leading digits,
// or a null one, counts as 0 and gives 1. The sum goes past 32 bits, as 2147483647 becomes
// 2147483648, but the largest 64-bit value stays as it is and does not wrap round to a negative
// number.
TEST(StationPageRules, MurfieNumbersAreTheContentIdPlusOne)
{
    const struct
    {
        QString id;
        QString number;
    } cases[] = {
        {"0", "1"},           {"41", "42"},          {QString(), "1"},
        {"x9", "1"},          {"7up", "8"},          {"2147483647", "2147483648"},
        {" 12", "13"},        {"-5", "-4"},          {"9223372036854775807", "9223372036854775807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZQMurfieBaseItemViewController::numberForContentId(c.id), c.number) << c.id.toStdString();
}

// ---- drawing, menus and refused rows, on pages over a fake speaker's sources

class ServiceListPageTest : public qm::test::ServiceSpeakerTest
{
protected:
    // Shows `page` over `source` holding `items` in a window of its own.
    template<class P>
    P *show(std::unique_ptr<P> made, const QString &sourceId, const ZQCPMSource::Items &items, int total = -1)
    {
        // The plain pointer is taken before the page is moved into the list, as the unique_ptr is
        // empty afterwards. The list keeps the page alive until TearDown, so the returned pointer
        // holds for the whole test.
        P *page = made.get();
        pages.push_back(std::move(made));
        auto source = serviceSourceOf(speaker, sourceId);
        // An EXPECT and not an ASSERT, because GoogleTest's ASSERT macros return without a value
        // and cannot be used in a function that returns a pointer.
        EXPECT_NE(source, nullptr);
        source->setCurrentRadioList(items);
        source->setCurrentItemsCount(quint64(items.size()));
        // Without a given total the list counts as complete. A total above the number of items
        // makes the page add its "more" row: three items with a total of 10 give four rows.
        source->setTotalItemsCount(quint64(total < 0 ? items.size() : total));
        source->setStartItemsIndex(0);
        // The source has to hold its list before the page is told of it, because
        // didReceiveMusicList is what makes the page take over the source's rows. A test that
        // changes the list later must make that call again.
        page->setSource(source);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
        // The row rectangles and clicks used by the tests need a laid-out table, so the page's
        // view gets a window of fixed size and the method waits until it is shown.
        QWidget *window = fillingWindow(page->view(), QSize(640, 300));
        EXPECT_TRUE(showAndWait(window));
        windows.push_back(window);
        return page;
    }
    void TearDown() override
    {
        // A Qt parent deletes its children. Each view is taken out of its window before the pages
        // go, so that the window can no longer delete a view that belongs to a page.
        for (auto &page : pages)
            if (page->view())
                page->view()->setParent(nullptr);
        // The pages are destroyed before the base class takes down its own part of the fixture.
        pages.clear();
        ServiceSpeakerTest::TearDown();
    }
    // Asks the table's delegate method for the cell directly, which fills it for the given row as
    // drawing would. Cells are reused, so a pointer from an earlier call may now show the texts of
    // a later row; read what you need before asking for the next one. A cell of another class
    // comes back as null.
    static ZQCustomImageWithDescriptionsTextCellView *described(ZQServiceListItemViewController *page, int row)
    {
        return qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(
            page->tableViewViewForTableColumn(page->contentTable(), nullptr, row));
    }
    // Works for described cells too, since the cast is to the more general cell class. The warning
    // about reused cells applies here as well.
    static ZQCustomImageTextCellView *cell(ZQServiceListItemViewController *page, int row)
    {
        return qobject_cast<ZQCustomImageTextCellView *>(page->tableViewViewForTableColumn(page->contentTable(), nullptr, row));
    }
    // Makes an item with this media id the speaker's current one. An existing mixed item is kept
    // and only its music item is replaced; a new one is made if the speaker has none. Pass "m-"
    // and the title of an entry to make its row the playing one.
    void playing(const QString &mediaId)
    {
        auto mixed = speaker->mixedMusicItem();
        if (!mixed) {
            mixed = std::make_shared<ZQMixedMusicItem>();
            speaker->setMixedMusicItem(mixed);
        }
        auto now = std::make_shared<ZQMusicItem>();
        now->setMediaId(mediaId);
        mixed->setMusicItem(now);
    }
    // The point is in the coordinates of the table's viewport, which is what the mouse calls on
    // the viewport and menuForEvent are given.
    QPoint centreOfRow(ZQServiceListItemViewController *page, int row)
    {
        return page->contentTable()->rectOfRow(row).center();
    }
    // A click on a row through the page's window, as the window system delivers it.
    void clickRowThroughWindow(ZQServiceListItemViewController *page, int row)
    {
        ZQCustomMenuTableView *table = page->contentTable();
        QWidget *window = table->window();
        // A widget has a window handle only once a native window exists for it. The ASSERT leaves
        // only this helper, so the calling test goes on and fails at its own check of the
        // selection.
        ASSERT_NE(window->windowHandle(), nullptr);
        // The click goes to the window and not to the viewport, so Qt itself finds the widget
        // under the point. A running cell that lies over the row is then met as it would be by a
        // real click. The row's centre has to be converted from viewport to window coordinates for
        // this.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, table->viewport()->mapTo(window, centreOfRow(page, row)));
        processEvents();
    }
    // The cells the table holds over a row's columns (the selected row's running ones).
    static QList<ZQCustomImageTextCellView *> cellsOverRow(ZQServiceListItemViewController *page, int row)
    {
        // An empty list means that the row is only painted. A cell stands in the table as an index
        // widget only while the row is selected and its title has to scroll, and columns without
        // such a widget are passed over.
        QList<ZQCustomImageTextCellView *> cells;
        ZQCustomMenuTableView *table = page->contentTable();
        for (int column = 0; column < table->model()->columnCount(); ++column)
            if (auto *cell = qobject_cast<ZQCustomImageTextCellView *>(table->indexWidget(table->model()->index(row, column))))
                cells << cell;
        return cells;
    }
    static bool animating(ZQScrollingTextView *view)
    {
        // The scrolling views keep one shared list of those now moving, so a view is animating
        // exactly when its pointer is found there.
        const auto &views = ZQScrollingTextView::animatingTextViews();
        return std::find(views.begin(), views.end(), view) != views.end();
    }

    // Owns each page a test shows and keeps it until TearDown, which lets the tests work with the
    // plain pointers that show() returns.
    std::vector<std::unique_ptr<ZQServiceListItemViewController>> pages;
    std::vector<QWidget *> windows;
};

TEST_F(ServiceListPageTest, EveryDrawingSetsEveryTextAndTheMark)
{
    // The first two rows use the same kind of cell, one with an artist and one without, so a text
    // left over from the first would be seen in the second.
    auto withArtist = serviceListEntry("album", QStringLiteral("First"));
    auto without = serviceListEntry("album", QStringLiteral("Second"));
    without->setArtist(QString());
    auto page = show(std::make_unique<ZQDeezerCategoriesItemViewController>(QString(kZQSubContentTableView)),
                     ZQSourceIDDeezer, {withArtist, without, serviceListEntry("container", QStringLiteral("Third"))});
    ZQCustomImageWithDescriptionsTextCellView *first = described(page, 0);
    ASSERT_NE(first, nullptr);
    // This must be read before the next row is asked for, as the same cell object is then filled
    // anew.
    EXPECT_EQ(first->rightTextView()->text(), QStringLiteral("Artist"));
    ZQCustomImageWithDescriptionsTextCellView *second = described(page, 1);
    ASSERT_EQ(second, first) << "one cell serves every row of its kind";
    EXPECT_EQ(second->textView()->text(), QStringLiteral("Second"));
    EXPECT_EQ(second->rightTextView()->text(), QString()) << "no artist: empty, not the last row's";
    EXPECT_EQ(cell(page, 2)->objectName(), QString(kZQCategoryCell));
    EXPECT_EQ(page->contentTable()->menu(), nullptr) << "category pages have no menu";
    EXPECT_FALSE(page->tableViewHeightOfRow(page->contentTable(), 0)) << "rows keep the table's height";

    // An item row marked as playing, then a row of another item in the same cell: no mark left.
    auto sirius = show(std::make_unique<ZQSiriusXMBaseItemViewController>(), ZQSourceIDSiriusXM,
                       {serviceListEntry("audio", QStringLiteral("A")), serviceListEntry("audio", QStringLiteral("B")),
                        serviceListEntry("4", QStringLiteral("C"))});
    // "m-A" is the media id of the entry titled "A", which is row 0 of this page.
    playing(QStringLiteral("m-A"));
    EXPECT_TRUE(cell(sirius, 0)->isPlaying());
    EXPECT_FALSE(cell(sirius, 1)->isPlaying());
    // The height is an optional. With value_or a row that gives none is compared as 0 and fails,
    // where reading the missing value directly would be undefined.
    EXPECT_EQ(sirius->tableViewHeightOfRow(sirius->contentTable(), 0).value_or(0), 33.0);
    EXPECT_EQ(cell(sirius, 1)->textView()->font().pointSizeF(), 13.0);
}

TEST_F(ServiceListPageTest, PicturesOfBothWays)
{
    // Way A from the cache at once: the delivered picture, the item left alone.
    const QUrl green(QStringLiteral("http://127.0.0.1:9/way-a-green.png"));
    const QUrl notAPicture(QStringLiteral("http://127.0.0.1:9/way-b-text.png"));
    const QUrl red(QStringLiteral("http://127.0.0.1:9/way-b-red.png"));
    // The pictures are stored before any page is shown, so the first drawing already finds them
    // and needs no server. Each has an address of its own, because the default cache is shared and
    // another test might otherwise find them.
    ZQCache::defaultCache().internalCache()->store(green, qm::test::servicePng(Qt::green));
    ZQCache::defaultCache().internalCache()->store(notAPicture, QByteArray("not a picture"));
    ZQCache::defaultCache().internalCache()->store(red, qm::test::servicePng(Qt::red));
    // Way A is tested with an album on a JUKE page, whose row asks for a Thumbnail. Way B is
    // tested with "audio" rows on a SiriusXM page, which ask for the Cached kind.
    auto album = serviceListEntry("album", QStringLiteral("Album"));
    album->setAlbumThumbnailResource(green.toString());
    auto text = serviceListEntry("audio", QStringLiteral("Text"));
    text->setAlbumThumbnailResource(notAPicture.toString());
    auto station = serviceListEntry("audio", QStringLiteral("Station"));
    station->setAlbumThumbnailResource(red.toString());
    auto noAddress = serviceListEntry("audio", QStringLiteral("Bare"));
    noAddress->setAlbumThumbnailResource(QStringLiteral(""));
    // The rows in order are an album, the text that is no picture, the red station and the item
    // without an address. The indexes 1, 2 and 3 used below refer to this order.
    auto page = show(std::make_unique<ZQSiriusXMBaseItemViewController>(), ZQSourceIDSiriusXM,
                     {serviceListEntry("4", QStringLiteral("Album")), text, station, noAddress});
    auto albumPage = show(std::make_unique<ZQJUKEBaseItemViewController>(), ZQSourceIDJuke, {album});

    // Takes the pixel in the middle, away from edges that scaling may blend. A cell without a
    // picture gives an invalid colour, which equals neither red nor green, so the check fails
    // cleanly. Width and height of a QPixmap are in device pixels, as in the image made from it,
    // so the middle is right at any screen scale.
    auto pixel = [](ZQCustomImageTextCellView *c) {
        const QPixmap pixmap = c->imageView()->pixmap();
        return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    };
    EXPECT_EQ(pixel(cell(albumPage, 0)), QColor(Qt::green));
    EXPECT_TRUE(album->albumThumbnail().pixelColor(0, 0) != QColor(Qt::green)) << "way A leaves the item alone";

    // Way B: the picture is kept by the item; data that is no picture gives the default cover.
    EXPECT_EQ(pixel(cell(page, 2)), QColor(Qt::red));
    EXPECT_EQ(station->albumThumbnail().pixelColor(0, 0), QColor(Qt::red));
    ZQCustomImageTextCellView *textCell = cell(page, 1);
    EXPECT_FALSE(textCell->imageView()->pixmap().isNull()) << "a default cover, not an empty image";
    EXPECT_FALSE(text->albumThumbnail().isNull());
    // No address: the stored picture, no request.
    const int requests = page->imageRequests();
    // The cell itself is not needed here. The call is made for its effect, as drawing a row is
    // what could raise the request count.
    cell(page, 3);
    EXPECT_EQ(page->imageRequests(), requests);
    EXPECT_FALSE(cell(page, 3)->imageView()->pixmap().isNull());
    // Asked once per list: drawing again asks nothing more.
    cell(page, 2);
    // Row 2 had been drawn before the count was taken, so any increase here would come from asking
    // for the same picture twice.
    EXPECT_EQ(page->imageRequests(), requests);
}

// The middle row, of type "11", is the refused one, and playable rows stand on both sides of it.
// That shows whether a refused click or menu falls back on a neighbour or on the earlier
// selection.
TEST_F(ServiceListPageTest, RefusedRowsOfferNoMenuAndIgnoreDoubleClicks)
{
    auto page = show(std::make_unique<ZQJUKEBaseItemViewController>(), ZQSourceIDJuke,
                     {serviceListEntry("1", QStringLiteral("Before")), serviceListEntry("11", QStringLiteral("Album tag")),
                      serviceListEntry("1", QStringLiteral("After"))},
                     10);
    ZQCustomMenuTableView *table = page->contentTable();
    ASSERT_EQ(table->numberOfRows(), 4) << "three items and the more row";
    ASSERT_NE(table->menu(), nullptr);
    EXPECT_EQ(table->menu()->actions().at(0)->text(), QStringLiteral("Play Station"));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centreOfRow(page, 0));
    EXPECT_EQ(table->selectedRow(), 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centreOfRow(page, 1));
    EXPECT_EQ(table->selectedRow(), 0) << "an album tag cannot be selected";
    EXPECT_EQ(table->menuForEvent(centreOfRow(page, 1), true), nullptr) << "nor offers a menu";
    EXPECT_EQ(table->selectedRow(), 0);
    // The count is taken before the double-click, so a play set off by it would be included in the
    // comparison at the end.
    const int plays = sentCount("SetPlaySelect");
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centreOfRow(page, 1));
    // Gives a play caused by the double-click the chance to go out now, ahead of the one the menu
    // sends.
    pumpMainQueue();
    QMenu *menu = table->menuForEvent(centreOfRow(page, 2), true);
    ASSERT_EQ(menu, table->menu());
    EXPECT_EQ(table->selectedRow(), 2) << "a right-click selects the row it is on";
    menu->actions().at(0)->trigger();
    // Only the menu's play went out: the double-click on the album tag played nothing, not the
    // row selected before it.
    EXPECT_EQ(lastValues("SetPlaySelect", plays + 1), QStringList{QStringLiteral("c-After")});
    // Whatever is still queued is let through before counting again. Only then does a count of
    // exactly one more prove that no second play was on its way.
    drainQueues();
    EXPECT_EQ(sentCount("SetPlaySelect"), plays + 1);
    // Index 3 lies just past the three items, which is the place of the more row.
    EXPECT_FALSE(page->refusesRow(3)) << "the more row can be selected";

    // The Wisp favourites page refuses every row; its My Stations twin none.
    auto favourites = show(std::make_unique<ZQWIspMusicFavoritesBaseItemViewController>(), ZQSourceIDWispMusic,
                           {serviceListEntry("2", QStringLiteral("One")), serviceListEntry("2", QStringLiteral("Two"))});
    QTest::mouseClick(favourites->contentTable()->viewport(), Qt::LeftButton, {}, centreOfRow(favourites, 0));
    // A selected row of -1 means that nothing is selected; the click on a refused row left it so.
    EXPECT_EQ(favourites->contentTable()->selectedRow(), -1);
    EXPECT_EQ(favourites->contentTable()->menuForEvent(centreOfRow(favourites, 1), true), nullptr);
}

TEST_F(ServiceListPageTest, PlayStationOnMyStationsPlaysTheRightClickedRow)
{
    auto page = show(std::make_unique<ZQWIspMusicMyStationsBaseItemViewController>(), ZQSourceIDWispMusic,
                     {serviceListEntry("2", QStringLiteral("One")), serviceListEntry("2", QStringLiteral("Two")),
                      serviceListEntry("2", QStringLiteral("Three"))});
    ZQCustomMenuTableView *table = page->contentTable();
    // Another row is selected first. A menu that acted on the old selection would send "c-One",
    // while the expected "c-Three" can only come from the row under the right-click.
    page->contentTable()->selectRowIndexes({0}, false);
    QMenu *menu = table->menuForEvent(centreOfRow(page, 2), true);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Play Station"));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{QStringLiteral("c-Three")});
}

TEST_F(ServiceListPageTest, SevenDigitalOffersPlaySongOnlyOverASongList)
{
    auto page = std::make_unique<ZQ7DigitalBaseItemViewController>();
    // The connections are loaded here without a source to see the page before it has a list.
    // show() loads them again after setting the source, so on this page the call is made twice.
    page->loadViewConnections();
    EXPECT_EQ(page->contentTable()->menu(), nullptr) << "no list yet: no menu";
    // The page is moved into the fixture, and from here on it can be reached only through the
    // returned pointer.
    auto *shown = show(std::move(page), ZQSourceID7digital, {serviceListEntry("1", QStringLiteral("Song"))});
    ASSERT_NE(shown->contentTable()->menu(), nullptr);
    EXPECT_EQ(shown->contentTable()->menu()->actions().at(0)->text(), qm::localized("Play Song"));
    auto source = serviceSourceOf(speaker, ZQSourceID7digital);
    // Only the source's list is changed, while the page stays the same. The menu must follow the
    // content and so be taken away again, and it does so on the didReceiveMusicList call that
    // comes next.
    source->setCurrentRadioList({serviceListEntry("album", QStringLiteral("Album"))});
    shown->didReceiveMusicList(speaker);
    EXPECT_EQ(shown->contentTable()->menu(), nullptr) << "a list of albums: none";
    // The Tidal page has none at all.
    auto tidal = show(std::make_unique<ZQTidalBaseItemViewController>(), ZQSourceIDTidalHiFi, {serviceListEntry("audio")});
    EXPECT_EQ(tidal->contentTable()->menu(), nullptr);
}

TEST_F(ServiceListPageTest, MurfiePagesLogTheirRowCount)
{
    // No window or speaker is needed, because the items are handed to the page directly and the
    // row count does not use the table, which is passed as null.
    ZQMurfieBaseItemViewController page;
    page.setContentItems(zqValuesFromMusicItems({serviceListEntry("1"), serviceListEntry("1")}));
    // The capture starts right before the call and ends right after it, so the log text examined
    // holds nothing from the setup of the page.
    testing::internal::CaptureStderr();
    EXPECT_EQ(page.numberOfRowsInTableView(nullptr), 2);
    const std::string logged = testing::internal::GetCapturedStderr();
    // The log drops the text's blank line.
    EXPECT_NE(logged.find("No of row 2\n"), std::string::npos) << logged;
}

TEST_F(ServiceListPageTest, AStationPageShowsItsPlayingRowInTheListBlue)
{
    auto page = show(std::make_unique<ZQSiriusXMRecentBaseItemViewController>(), ZQSourceIDSiriusXM,
                     {serviceListEntry("container", QStringLiteral("Pop")), serviceListEntry("audio", QStringLiteral("Hits 1")),
                      serviceListEntry("audio", QStringLiteral("The Pulse")), serviceListEntry("audio", QStringLiteral("Road Trip Radio"))});
    playing(QStringLiteral("m-The Pulse"));
    // The page is told to look again at what is playing, so that its painted rows take the new
    // mark. It gets no item in the call; the one set on the speaker above decides which row is
    // marked.
    page->updateCurrentMusicItem(nullptr);
    processEvents();
    // The file is for looking at. The checks below use a separate image of the table's viewport,
    // whose coordinates agree with rectOfRow.
    qm::test::renderToPng(page->view()->window(), QStringLiteral("siriusxm_recent_playing_row"));
    const QImage image = qm::test::renderImage(page->contentTable()->viewport());
    // Looks for one blue pixel in the row, starting 30 pixels in from its left edge, and stops at
    // the first hit.
    auto blueIn = [&](int row) {
        const QRect rect = page->contentTable()->rectOfRow(row);
        for (int x = rect.left() + 30; x < rect.right(); ++x)
            for (int y = rect.top(); y < rect.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Blue has to be strong and well above red. The title colour (40, 157, 253)
                // passes, as 253 is above 150 and above 40 + 60 = 100. White and grey fail,
                // because their red is as high as their blue.
                if (c.blue() > 150 && c.blue() > c.red() + 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(blueIn(2)) << "the playing row's title in (40, 157, 253)";
    // Row 1 is a playable of the same type whose media id is not the playing one, so the blue
    // belongs to the playing item and not to playable rows in general.
    EXPECT_FALSE(blueIn(1));
    EXPECT_FALSE(blueIn(0)) << "a container is never marked";
}

TEST_F(ServiceListPageTest, TheSelectedRowScrollsATitleWiderThanItsColumnUntilTheSelectionMoves)
{
    const QString longTitle = QStringLiteral("A title far wider than the column it is given, and longer still, "
                                             "so that no window of this test shows it whole");
    const QString shortTitle = QStringLiteral("Short");
    struct Case
    {
        const char *what;
        // Each page is made by a function and not in the table itself, so it is created inside the
        // loop under its own trace, and the second page does not exist while the first is being
        // tested.
        std::function<ZQServiceListItemViewController *()> show;
    };
    const Case cases[] = {
        {"a category page's containers",
         [&]() -> ZQServiceListItemViewController * {
             return show(std::make_unique<ZQDeezerCategoriesItemViewController>(QString(kZQSubContentTableView)),
                         ZQSourceIDDeezer,
                         {serviceListEntry("container", longTitle), serviceListEntry("container", shortTitle)});
         }},
        {"a track list, whose painted rows never scroll",
         [&]() -> ZQServiceListItemViewController * {
             return show(std::make_unique<ZQTidalBaseItemViewController>(), ZQSourceIDTidalHiFi,
                         {serviceListEntry("audio", longTitle), serviceListEntry("audio", shortTitle)});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZQServiceListItemViewController *page = c.show();
        ZQCustomMenuTableView *table = page->contentTable();
        ASSERT_TRUE(cellsOverRow(page, 0).isEmpty()) << "nothing selected: nothing scrolls";

        // The long row clicked: a cell of its own stands over it and its title runs.
        clickRowThroughWindow(page, 0);
        ASSERT_EQ(table->selectedRow(), 0);
        // The running cell is not there as soon as the row is selected, so events are pumped until
        // it appears or the wait runs out.
        ASSERT_TRUE(pumpUntil([&] { return !cellsOverRow(page, 0).isEmpty(); }));
        ZQCustomImageTextCellView *live = cellsOverRow(page, 0).first();
        EXPECT_TRUE(live->isVisible());
        EXPECT_EQ(live->textView()->text(), longTitle);
        EXPECT_TRUE(animating(live->textView()));
        // The title runs to the left, so movement shows as an x position below this one.
        const double start = live->textView()->point().x();
        EXPECT_TRUE(pumpUntil([&] { return live->textView()->point().x() < start; })) << "the title moves";
        EXPECT_TRUE(cellsOverRow(page, 1).isEmpty());

        // The short row clicked: the long one goes still and the short title, which fits, gets no cell.
        QPointer<QWidget> old(live);
        clickRowThroughWindow(page, 1);
        ASSERT_EQ(table->selectedRow(), 1);
        // Checked without any waiting: the cell has to leave the table as soon as the selection
        // moves, even though the widget itself is destroyed later.
        EXPECT_TRUE(cellsOverRow(page, 0).isEmpty());
        EXPECT_TRUE(cellsOverRow(page, 1).isEmpty());
        EXPECT_TRUE(pumpUntil([&] {
            // Qt holds back deferred deletions until control returns to the right event loop
            // level, which may not happen inside a test. They are therefore delivered by hand
            // here, and the QPointer turns null once the widget is destroyed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !old;
        })) << "the long row's running cell is gone";

        // The long row again, then its list read anew: the row stays selected and its title runs on.
        clickRowThroughWindow(page, 0);
        ASSERT_TRUE(pumpUntil([&] { return !cellsOverRow(page, 0).isEmpty(); }));
        // The same list is delivered again, as after a refresh from the speaker, while the row is
        // selected and its title is running.
        page->didReceiveMusicList(speaker);
        EXPECT_EQ(table->selectedRow(), 0);
        // The cell is looked up anew in each round, because the reload may replace it. It has to
        // exist, be visible and be in the list of moving views, all at the same time.
        ASSERT_TRUE(pumpUntil([&] {
            const auto cells = cellsOverRow(page, 0);
            return !cells.isEmpty() && cells.first()->isVisible() && animating(cells.first()->textView());
        })) << "the reloaded list keeps the selected row's marquee";
        // The earlier pointer may belong to a cell that the reload removed, so it is replaced
        // before it is used again.
        live = cellsOverRow(page, 0).first();
        EXPECT_EQ(live->textView()->text(), longTitle);
        // A new starting point is needed, because the title may begin again from another position
        // after the reload.
        const double reloaded = live->textView()->point().x();
        EXPECT_TRUE(pumpUntil([&] { return live->textView()->point().x() < reloaded; }));
    }
}

TEST_F(ServiceListPageTest, KoreanTitlesAreDrawnAsGlyphs)
{
    const QString title = QStringLiteral("실시간 차트");
    auto page = std::make_unique<ZQTidalBaseItemViewController>(QString(kZQSubContentTableView));
    // The back title is given before the page is shown, so it is in place when the views are
    // filled.
    page->setBackTitle(title);
    auto *shown = show(std::move(page), ZQSourceIDTidalHiFi,
                       {serviceListEntry("container", title), serviceListEntry("audio", QStringLiteral("재생"))});
    processEvents();
    qm::test::renderToPng(shown->view()->window(), QStringLiteral("korean_titles"));
    QLabel *back = shown->backButtonTitle();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), title);
    const QFontMetrics metrics(back->font());
    // The title is taken apart into whole code points, because inFontUcs4 asks about one character
    // and not about a UTF-16 unit.
    for (const char32_t c : title.toUcs4()) {
        // A blank has no visible shape to look for, so it is passed over.
        if (c != U' ') {
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << unsigned(c) << " has no glyph";
        }
    }

    // Each glyph as drawn differs from the box drawn for a character that has none.
    auto drawn = [&](const QString &text) {
        // Size, colours and pixel height are the same for every character, which lets two drawings
        // be compared pixel by pixel. The font is the one of the back title with only its size
        // changed, so the result applies to what the page shows.
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QFont font = back->font();
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    };
    // U+0378 is unassigned: no font has it, so the box is what a missing glyph looks like.
    const QImage box = drawn(QString::fromUcs4(U"\u0378", 1));
    // Counts the pixels brighter than half grey. Faint pixels from smoothed edges are left out, so
    // only the strokes themselves count.
    auto inkOf = [](const QImage &image) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
        return ink;
    };
    // With an empty box, every glyph with enough ink would pass as different from it. The
    // comparison says something only if the box has been drawn.
    ASSERT_GT(inkOf(box), 0) << "the missing-glyph box is drawn";
    // The same syllables as in the title, without the blank. Each is a single UTF-16 unit, so
    // going through them by QChar splits none.
    for (const QChar c : QStringLiteral("실시간차트")) {
        const QImage glyph = drawn(QString(c));
        // Counts the positions where one drawing has ink and the other has none. A character drawn
        // as the box gives 0.
        int differing = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                differing += (qGray(glyph.pixel(x, y)) > 128) != (qGray(box.pixel(x, y)) > 128) ? 1 : 0;
        // Both limits are needed. A character that leaves the image black would still differ from
        // the box, and only the count of its ink catches it; the box itself has ink, and only the
        // count of differences catches that. The limit of 40 is small against the 2304 pixels of a
        // 48 by 48 image.
        EXPECT_GT(inkOf(glyph), 40) << QString(c).toStdString();
        EXPECT_GT(differing, 40) << QString(c).toStdString() << " is drawn like the missing-glyph box";
    }
}

// A name that does not resolve gives a null image. The row rules only pass names on as text, so
// their own tests would still succeed with a picture that does not exist.
TEST(ServiceListImages, EveryImageTheListPagesNameResolves)
{
    for (const char *name : {"tunein_icon", "album_default_29x29_01", "album_default_29x29_02", "listItem_bg",
                             "content_bg_01", "icon_shared_station", "status_ic_shuffle_1x"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(name)).isNull()) << name;
    // A station tile's own covers, which the model reads as PNG; the grey stand-in names what it missed.
    for (int i = 0; i < 8; ++i) {
        // A new item is made in each round, so the cover is asked for afresh eight times and not
        // just once.
        const QImage cover = ZQTuneInPresetItem().albumThumbnail();
        EXPECT_EQ(cover.size(), QSize(94, 94));
        EXPECT_TRUE(cover.text(QStringLiteral("name")).isEmpty()) << cover.text(QStringLiteral("name")).toStdString();
    }
}

} // namespace
