// The sectioned list pages of the Rdio (Browse, Your Music) and iHeartRadio (Discover) browsers:
// their row rules and section rules as tables of cases, and the pages on screen with lists the
// fake speaker sends in its own form, parsed by the real list handlers (the "cat" attribute turned
// into the item's category there): headers and their heights, each row's own item under its
// header, the context menu's play, the unselectable iHeartRadio text row.

#include "ui/services/ServiceFixtures.h"

#include "model/sources/ZQSourceFactory.h"
#include "support/ui/RenderToPng.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQRdioBaseItemViewController.h"
#include "ui/services/ZQiHeartRadioBaseItemViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QMenu>
#include <QtTest/QTest>

#include <limits>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using SectionedRowImage = ZQServiceRow::Image;

// Section titles are compared as QString below, so the key of the section without a header is
// converted once here.
const QString kSectionedNone = QString::fromLatin1(kNoSectionsKey);

// The artist is fixed to "Ida Vale" because the row cases expect that text on the right. A
// category left at 0 with no text is an item outside every headed section.
std::shared_ptr<ZQMusicItem> sectionedItem(const QString &type, const QString &title, int category = 0,
                                           const QString &categoryText = QString())
{
    auto item = qm::test::serviceItem(title, type, QStringLiteral("Rdio"));
    item->setArtist(QStringLiteral("Ida Vale"));
    item->setSearchCategory(category);
    item->setCategory(categoryText);
    return item;
}

// Section titles and sizes, in order.
QList<QPair<QString, int>> sectionShape(const ZQSectionDictionary &sections)
{
    // Only titles and sizes are kept, in dictionary order, so a comparison also fails when the
    // sections are right but stand in the wrong order. An unsectioned list gives an empty shape.
    QList<QPair<QString, int>> shape;
    for (const auto &section : sections)
        shape.append({section.first, int(section.second.size())});
    return shape;
}

// ---- section rules

TEST(SectionedListPageRules, SectionsFollowEachPagesCategories)
{
    using Shape = QList<QPair<QString, int>>;
    // One input list for one page's rule. The items carry just a category code and text, since the
    // section rules are told apart here by nothing else.
    struct Case
    {
        const char *label;
        std::function<ZQSectionDictionary(const QVariantList &)> sections;
        QList<QPair<int, QString>> items; // category code and text
        Shape expected;                   // empty: not sectioned
    };
    // In the browse cases 10 and 11 bring the headers, and without either the list stays plain.
    // Every other code goes to the unheaded section, which comes first.
    const auto browse = &ZQRdioBrowserBaseItemViewController::sectionsForItems;
    // Here a 12 also makes a section, titled by the item's own category text, and equal texts
    // share one: Jazz, Rock, Jazz gives Jazz 2, Rock 1. Those titles keep the order of their first
    // item.
    const auto music = &ZQRdioMusicBaseItemViewController::sectionsForItems;
    // Code 7 gives "Talk Radio" and 8 gives "Music & Entertainment", in that order even when the 8
    // is sent first. A list with neither is plain.
    const auto iheart = &ZQiHeartRadioBaseItemViewController::sectionsForItems;
    // The order of the sections is fixed by the page, not by arrival: for 13 11 12 the music page
    // puts the unheaded 13 first, then "Blues", then "Top Songs", though the 11 came before the
    // 12. The expected sizes of a sectioned case add up to its item count, so no item may be
    // dropped.
    const Case cases[] = {
        {"browse 13 13 10 11", browse, {{13, {}}, {13, {}}, {10, {}}, {11, {}}},
         {{kSectionedNone, 2}, {"Top Albums", 1}, {"Top Songs", 1}}},
        {"browse 12 13: plain", browse, {{12, "Jazz"}, {13, {}}}, {}},
        {"browse 13 10 12: the 12 stays reachable", browse, {{13, {}}, {10, {}}, {12, "Jazz"}},
         {{kSectionedNone, 2}, {"Top Albums", 1}}},
        {"browse songs before albums", browse, {{11, {}}, {10, {}}}, {{"Top Albums", 1}, {"Top Songs", 1}}},
        {"music Jazz Rock Jazz 10", music, {{12, "Jazz"}, {12, "Rock"}, {12, "Jazz"}, {10, {}}},
         {{"Jazz", 2}, {"Rock", 1}, {"Top Albums", 1}}},
        {"music 13 11 12", music, {{13, {}}, {11, {}}, {12, "Blues"}},
         {{kSectionedNone, 1}, {"Blues", 1}, {"Top Songs", 1}}},
        {"music 13 only: plain", music, {{13, {}}, {13, {}}}, {}},
        {"iheart no 7 or 8: plain", iheart, {{0, {}}, {3, {}}}, {}},
        {"iheart 8 and two others", iheart, {{8, {}}, {0, {}}, {0, {}}},
         {{kSectionedNone, 2}, {"Music & Entertainment", 1}}},
        {"iheart 8 7", iheart, {{8, {}}, {7, {}}}, {{"Talk Radio", 1}, {"Music & Entertainment", 1}}},
        {"empty", browse, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QVariantList items;
        // The title is numbered from the list's length so far, which gives i0, i1 and so on, so
        // the items of a case differ even when their categories are equal.
        for (const auto &[code, text] : c.items)
            items << QVariant::fromValue(sectionedItem("2", QStringLiteral("i%1").arg(items.size()), code, text));
        // Every list ends with an entry that holds a string, not a music item. No expected size
        // counts it, so the rules have to skip it, and in the "empty" case it is the sole entry
        // and must not create a section.
        items << QVariant(QStringLiteral("a text entry"));
        EXPECT_EQ(sectionShape(c.sections(items)), c.expected);
    }
}

// ---- row rules

TEST(SectionedListPageRules, RowsFollowTheEntry)
{
    // The helper changes the item it is given and hands back the same pointer, so calls can be
    // nested, as in pictured(numbered(...)).
    auto pictured = [](std::shared_ptr<ZQMusicItem> item) {
        item->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/p.jpg"));
        return item;
    };
    // The number only turns an "audio" entry into a track for the browse page. The expected cells
    // show the title, never the "4".
    auto numbered = [](std::shared_ptr<ZQMusicItem> item) {
        item->setTrackNumber(QStringLiteral("4"));
        return item;
    };
    // The address is cleared explicitly, so a case without a picture does not depend on what the
    // fixture puts into a new item.
    auto bare = [](std::shared_ptr<ZQMusicItem> item) {
        item->setAlbumThumbnailResource(QString());
        return item;
    };
    using Rule = ZQServiceRow (*)(const ZQMusicItem &, const ZQMusicItem *);
    // The three rules share one signature, the row's item and the item now playing, so one table
    // of cases can hold a plain function pointer to any of them.
    const Rule browse = &ZQRdioBrowserBaseItemViewController::row;
    const Rule music = &ZQRdioMusicBaseItemViewController::row;
    const Rule iheart = &ZQiHeartRadioBaseItemViewController::row;
    // What one rule must give for one item. The texts are optional in the row itself, and a case
    // writes "-" for one that has to be left unset.
    struct Case
    {
        const char *label;
        Rule rule;
        std::shared_ptr<ZQMusicItem> item;
        QLatin1String cell;
        QString main, center, right; // "-": not set
        SectionedRowImage image;
        bool marksPlaying;
    };
    // Used as the fallback of value_or, so a text that was never set reads "-" and cannot be
    // mistaken for one set to an empty string.
    const QString unset = QStringLiteral("-");
    // The pairs differ in one property to show what decides. An album without a picture address
    // asks for no image, while a playlist without one still asks for a thumbnail. An "audio" entry
    // is an image cell with a track number and a described cell without. On the music page a
    // picture address decides between a numbered row and a bare title.
    const Case cases[] = {
        {"browse album", browse, pictured(sectionedItem("4", "Blue")), kZQCategoryWithDescriptionCell, "Blue", unset,
         "Ida Vale", SectionedRowImage::Thumbnail, false},
        {"browse album, no picture", browse, bare(sectionedItem("4", "Blue")), kZQCategoryWithDescriptionCell, "Blue",
         unset, "Ida Vale", SectionedRowImage::None, false},
        {"browse playlist", browse, bare(sectionedItem("7", "Mix")), kZQCategoryWithDescriptionCell, "Mix", unset,
         "Ida Vale", SectionedRowImage::Thumbnail, false},
        {"browse artist", browse, sectionedItem("3", "Ida Vale"), kZQCategoryWithDescriptionCell, "Ida Vale", unset,
         "Ida Vale Albums", SectionedRowImage::None, false},
        {"browse other container", browse, sectionedItem("container", "Moods"), kZQCategoryCell, "Moods", unset, unset,
         SectionedRowImage::None, false},
        {"browse track", browse, pictured(numbered(sectionedItem("audio", "Song"))), kZQItemImageCell, "Song", unset,
         unset, SectionedRowImage::Cached, true},
        {"browse track, no picture", browse, bare(numbered(sectionedItem("audio", "Song"))), kZQItemImageCell, "Song",
         unset, unset, SectionedRowImage::None, true},
        {"browse station", browse, pictured(sectionedItem("audio", "Radio")), kZQCategoryWithDescriptionCell, "Radio",
         unset, "Ida Vale", SectionedRowImage::Thumbnail, true},
        {"music album", music, pictured(sectionedItem("4", "Blue")), kZQCategoryWithDescriptionCell, "Blue", unset,
         "Ida Vale", SectionedRowImage::Thumbnail, false},
        {"music artist", music, sectionedItem("3", "Ida Vale"), kZQCategoryCell, "Ida Vale", unset, unset,
         SectionedRowImage::None, false},
        {"music pictured item", music, pictured(sectionedItem("audio", "Song")),
         kZQItemImageWithNumberAndDescriptionsCell, "1", "Song", "Ida Vale", SectionedRowImage::Cached, true},
        {"music bare item", music, bare(sectionedItem("audio", "Song")), kZQItemCell, "Song", unset, unset,
         SectionedRowImage::None, true},
        {"iheart genre", iheart, sectionedItem("genre", "Rock"), kZQCategoryImageCell, "Rock", unset, unset,
         SectionedRowImage::Thumbnail, false},
        {"iheart folder", iheart, sectionedItem("container", "Cities"), kZQCategoryCell, "Cities", unset, unset,
         SectionedRowImage::None, false},
        {"iheart text", iheart, sectionedItem("text", "Pick a city"), kZQItemCell, "Pick a city", unset, unset,
         SectionedRowImage::None, false},
        {"iheart station", iheart, sectionedItem("2", "KQ 101"), kZQItemImageWithDescriptionCell, "KQ 101", unset,
         "Ida Vale", SectionedRowImage::Cached, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The music item's content id reads "c-Song": no leading number, so row 1.
        auto now = std::make_shared<ZQMusicItem>();
        // Sharing the media id makes the row's item the one now playing. Containers and text
        // entries get the same match and must still come back unmarked.
        now->setMediaId(c.item->mediaId());
        const ZQServiceRow row = c.rule(*c.item, now.get());
        EXPECT_EQ(row.cell, QString(c.cell));
        // For the numbered music row the main text is the number and the title moves to the
        // center, so "1" and "Song" are expected there, not "Song" and "-".
        EXPECT_EQ(row.main.value_or(unset), c.main);
        EXPECT_EQ(row.center.value_or(unset), c.center);
        EXPECT_EQ(row.right.value_or(unset), c.right);
        EXPECT_EQ(row.image, c.image);
        EXPECT_EQ(row.playing, c.marksPlaying) << "the playing mark only on playable rows";
        // Unchanged would leave the scrolling state alone, and a reused cell could then go on
        // scrolling from the row it showed before, so each rule has to state it.
        EXPECT_NE(row.stopped, ZQServiceRow::Marquee::Unchanged) << "every text still";
        EXPECT_TRUE(row.mainFont) << "13 points";
        // With nothing playing the mark must be off, also for the playable rows that had it a
        // moment ago.
        EXPECT_FALSE(c.rule(*c.item, nullptr).playing);
    }
}

// The row number is a string computed from the content id, so its limits are checked on text. An
// id that is empty or has no leading number counts as 0 and shows 1.
TEST(SectionedListPageRules, YourMusicNumbersAreTheContentIdPlusOneIn64Bits)
{
    // 2147483647 + 1 must not wrap at 32 bits. At the 64-bit limit, 9223372036854775807 shows as
    // 9223372036854775808, not as a negative number. An id too big for 64 bits is held at that
    // limit first, so 99999999999999999999 shows the same text. A negative id is simply raised by
    // one, -3 to -2.
    const QPair<QString, QString> cases[] = {
        {"0", "1"},
        {"41", "42"},
        {"2147483647", "2147483648"},
        {"9223372036854775806", "9223372036854775807"},
        {"9223372036854775807", "9223372036854775808"},
        {"99999999999999999999", "9223372036854775808"},
        {"-3", "-2"},
        {"", "1"},
        {"x7", "1"},
    };
    for (const auto &[id, shown] : cases)
        EXPECT_EQ(ZQRdioMusicBaseItemViewController::rowNumber(id), shown) << id.toStdString();
}

// ---- the pages on screen

// One entry of a list answer, with its category attribute when `category` is not null.
QString sectionedEntry(const QString &type, const QString &title, const QString &contentId,
                       const QString &category = QString(), const QString &extra = QString())
{
    // The test is for null, not empty: the default argument leaves the attribute out, while an
    // empty string that is not null would still write cat="".
    const QString cat = category.isNull() ? QString() : QStringLiteral(" cat=\"%1\"").arg(category);
    // The content id is placed twice, giving content id 41 the media id m-41. The texts go in
    // unescaped, so a caller has to write an ampersand as &amp; itself. Passing the strings to one
    // arg() call replaces all places together, so a percent sign inside a title is not taken for
    // another place.
    return QStringLiteral("<menuitem type=\"%1\"%2><title>%3</title><contentid>%4</contentid>"
                          "<artist>Ida Vale</artist><mediaid>m-%4</mediaid>%5</menuitem>")
        .arg(type, cat, title, contentId, extra);
}

// Puts real pages on screen over the two sources of a fake speaker. SetUp finds the sources,
// show() makes the speaker answer a list and displays a page with it, and the static helpers read
// back the table or its pixels. The fixture owns each page until TearDown.
class SectionedListPageTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the code
        // below would go on with a speaker that may not have been set up.
        if (HasFatalFailure())
            return;
        // Rdio has no source class of its own: the speaker's plain one, made if it offers none.
        rdio = serviceSourceOf(speaker, ZQSourceIDRdio);
        if (!rdio) {
            auto made = ZQSourceFactory::sharedInstance().generateCPMSourceForID(QString(ZQSourceIDRdio),
                                                                                QStringLiteral("Rdio"), false);
            // The source needs its speaker before it joins the speaker's sources, since show()
            // later requests lists through it.
            made->setSpeaker(speaker);
            speaker->cpmSources()->insertSource(made);
        }
        // Looked up again after the insertion, so the test holds the object the speaker itself
        // offers, and a failed insertion is caught by the assertion.
        rdio = serviceSourceOf(speaker, ZQSourceIDRdio);
        ASSERT_NE(rdio, nullptr);
        // The name matters because show() puts it into the faked answer as the source of the list.
        ASSERT_EQ(rdio->name(), QStringLiteral("Rdio"));
        iheart = serviceSourceOf(speaker, ZQSourceIDiHeart);
        ASSERT_NE(iheart, nullptr);
    }
    void TearDown() override
    {
        // Each view sits in a test window, and Qt deletes child widgets with their parent.
        // Detaching the views first keeps the windows from deleting them, and the pages go before
        // the base class tears down its part.
        for (auto &page : pages)
            if (page->view())
                page->view()->setParent(nullptr);
        pages.clear();
        ServiceSpeakerTest::TearDown();
    }
    // Shows `page` with the list the speaker answers for `source` (`entries` under `root`).
    template <typename P>
    P *show(std::unique_ptr<P> made, const std::shared_ptr<ZQCPMSource> &source, const QString &root,
            const QString &entries, int count)
    {
        // The raw pointer is taken before the move, because `made` is empty afterwards. It stays
        // valid until TearDown clears the vector.
        P *page = made.get();
        pages.push_back(std::move(made));
        // Emptied first so that the wait below ends on the new answer. Otherwise a list of the
        // same size left by an earlier call would satisfy it at once.
        source->setCurrentRadioList({});
        // The answer has to be in place before the request goes out.
        fake().setAnswer("GetCurrentRadioList",
                         qm::test::serviceListAnswer(source->name(), root, root, true, entries, count));
        source->getCurrentRadioListFromIndex(0, 40);
        // `count` must be the number of entries that the real handler parses, otherwise the wait
        // runs out. EXPECT is used because an ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(pumpUntil([&] { return source->currentRadioList().size() == count; }))
            << source->currentRadioList().size();
        // The page gets its source before its view connections are loaded, and is then told of the
        // list directly, because the list arrived before the page was attached to the source.
        page->setSource(source);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
        QWidget *window = fillingWindow(page->view(), QSize(560, 300));
        EXPECT_TRUE(showAndWait(window));
        processEvents();
        windows.push_back(window);
        return page;
    }
    static QString titleOfRow(ZQServiceListItemViewController *page, int row)
    {
        // This reads the main text, which on a numbered Your Music row is the number and not the
        // title. A missing cell, or one of another kind, gives a marker that shows up in the
        // compared list instead of a crash.
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(page->contentTable()->viewAtColumn(0, row));
        return cell ? cell->textView()->text() : QStringLiteral("<no cell>");
    }
    // Titles of the item rows, "#" for a header row.
    static QStringList rowTitles(ZQServiceListItemViewController *page)
    {
        QStringList titles;
        ZQCustomMenuTableView *table = page->contentTable();
        for (int row = 0; row < table->numberOfRows(); ++row)
            titles << (table->isGroupRow(row) ? QStringLiteral("#") : titleOfRow(page, row));
        return titles;
    }
    // Gives the height of every row, items as well as headers, so that one comparison shows both
    // the header heights and where the headers stand.
    static QStringList headerHeights(ZQServiceListItemViewController *page)
    {
        QStringList heights;
        ZQCustomMenuTableView *table = page->contentTable();
        for (int row = 0; row < table->numberOfRows(); ++row)
            heights << QString::number(table->rowHeight(row));
        return heights;
    }
    // Dark (text) pixels in the left part of a row of the rendered table.
    static int darkPixelsOfRow(ZQCustomMenuTableView *table, int row)
    {
        // The picture is of the viewport alone, so the row's rectangle can be used on it directly.
        // The row must be scrolled into view.
        const QImage image = qm::test::renderImage(table->viewport());
        const QRect rect = table->rectOfRow(row);
        int dark = 0;
        // QRect's bottom is the last pixel row inside, hence <=. For a rectangle of height 0 it
        // lies one above the top, so the loop does not run and the count is 0.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left() + 6; x < rect.left() + 160; ++x)
                dark += qGray(image.pixel(x, y)) < 90 ? 1 : 0;
        return dark;
    }
    // Pixels of the selection look in a row's band, right of the picture: a selected row's title
    // is drawn in the list blue (its row view fills nothing under it).
    static int highlightPixelsOfRow(ZQCustomMenuTableView *table, int row)
    {
        const QImage image = qm::test::renderImage(table->viewport());
        // Six pixels are cut off above and below, which leaves 21 of a 33-pixel row and keeps a
        // neighbour's drawing or a border out of the count.
        const QRect rect = table->rectOfRow(row).adjusted(0, 6, 0, -6);
        int hits = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left() + 40; x < rect.right() - 2; ++x) {
                // Blue has to stand clearly above red. The list blue (40, 157, 253) counts, as 253
                // is over 40 + 50 and over 120, while white and grey have equal channels and do
                // not.
                const QColor c = image.pixelColor(x, y);
                hits += c.blue() > c.red() + 50 && c.blue() > 120 ? 1 : 0;
            }
        return hits;
    }

    // Shared with the speaker that offers them and filled in by SetUp.
    std::shared_ptr<ZQCPMSource> rdio, iheart;
    // Owns every page shown in a test, so the first page stays alive when a second one is shown.
    std::vector<std::unique_ptr<ZQServiceListItemViewController>> pages;
    // Plain pointers in the order of the show() calls, so back() is the window of the latest page.
    std::vector<QWidget *> windows;
};

TEST_F(SectionedListPageTest, RdioBrowseShowsTopAlbumsAndTopSongsUnderHeaders)
{
    // The first two entries carry no category and belong to the unheaded section. The other two
    // are named by the text the speaker sends, which the list handler turns into codes 10 and 11.
    const QString entries = sectionedEntry("0", "Moods", "0") + sectionedEntry("0", "Decades", "1")
                            + sectionedEntry("4", "Blue Hour", "2", "Top Albums") + sectionedEntry("2", "Hit Radio", "3", "Top Songs");
    auto *page = show(std::make_unique<ZQRdioBrowserBaseItemViewController>(QString(kZQContentTableView)), rdio,
                      "Browse", entries, 4);
    ZQCustomMenuTableView *table = page->contentTable();
    // Three header rows and four items: the unheaded section has a header row too, so the first
    // item is at table row 1, not 0.
    EXPECT_EQ(rowTitles(page), (QStringList{"#", "Moods", "Decades", "#", "Blue Hour", "#", "Hit Radio"}));
    EXPECT_EQ(headerHeights(page), (QStringList{"0", "33", "33", "22", "33", "22", "33"})) << "0.1 points, not seen";
    auto described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(table->viewAtColumn(0, 4));
    ASSERT_NE(described, nullptr);
    // Row 4 is the album, whose cell shows its artist on the right.
    EXPECT_EQ(described->rightTextView()->text(), QStringLiteral("Ida Vale"));

    processEvents();
    qm::test::renderToPng(windows.back(), QStringLiteral("rdio_browse_sections"));
    // The count only has to show that some text was drawn. The bound is kept low so that it does
    // not depend on the exact font.
    EXPECT_GT(darkPixelsOfRow(table, 3), 15) << "the \"Top Albums\" header's text";
    EXPECT_GT(darkPixelsOfRow(table, 5), 15) << "the \"Top Songs\" header's text";
    EXPECT_EQ(darkPixelsOfRow(table, 0), 0) << "the unheaded section shows no header";
}

TEST_F(SectionedListPageTest, RdioBrowseKeepsEveryEntryReachableAndPlaysTheRowsOwnItem)
{
    // Another category (12) sent last, after a top album: its row is in the unheaded section.
    const QString entries = sectionedEntry("2", "Plain Radio", "0") + sectionedEntry("2", "Top Radio", "1", "Top Albums")
                            + sectionedEntry("2", "Jazz Radio", "2", "Jazz");
    auto *page = show(std::make_unique<ZQRdioBrowserBaseItemViewController>(QString(kZQSubContentTableView)), rdio,
                      "Browse", entries, 3);
    ZQCustomMenuTableView *table = page->contentTable();
    EXPECT_EQ(rowTitles(page), (QStringList{"#", "Plain Radio", "Jazz Radio", "#", "Top Radio"}));
    // Table row 2 holds the entry sent third, so neither the row nor the row less its headers can
    // be taken as the place in the sent list in general.
    ASSERT_NE(page->itemAtTableRow(2), nullptr);
    EXPECT_EQ(page->itemAtTableRow(2)->title(), QStringLiteral("Jazz Radio"));

    // "Play Station" on the first item of the second section plays that item.
    ASSERT_NE(table->menu(), nullptr);
    EXPECT_EQ(table->menu()->actions().at(0)->text(), QStringLiteral("Play Station"));
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(3).center(), true), nullptr) << "no menu over a header";
    QMenu *menu = table->menuForEvent(table->rectOfRow(4).center(), true);
    ASSERT_EQ(menu, table->menu());
    // Counted before the action, so that a command sent earlier cannot be taken for the one the
    // menu sends.
    const int plays = sentCount("SetPlaySelect");
    menu->actions().at(0)->trigger();
    // "1" belongs to "Top Radio", the second entry sent. Its table row is 4, and it is the third
    // item shown, so a play by either of those positions would send another value.
    EXPECT_EQ(lastValues("SetPlaySelect", plays + 1), QStringList{QStringLiteral("1")});

    // A list of only 12s and 13s is plain, the 12s included.
    auto *plain = show(std::make_unique<ZQRdioBrowserBaseItemViewController>(QString(kZQSubContentTableView)), rdio,
                       "Browse", sectionedEntry("2", "Jazz Radio", "0", "Jazz") + sectionedEntry("2", "Plain Radio", "1"), 2);
    // "Jazz" arrives as a 12 and the other entry has no category. With no 10 or 11 there are no
    // header rows, and the entries keep the order they were sent in.
    EXPECT_FALSE(plain->contentTable()->sectionedTableViewController()->isSectioned());
    EXPECT_EQ(rowTitles(plain), (QStringList{"Jazz Radio", "Plain Radio"}));
}

TEST_F(SectionedListPageTest, RdioYourMusicSectionsByCategoryNameAndNumbersItsRows)
{
    // The picture address is what makes a Your Music item a numbered row; without it the title
    // would stand alone.
    const QString picture = QStringLiteral("<thumbnail>http://127.0.0.1:1/p.jpg</thumbnail>");
    // The content ids 0, 41 and 7 are deliberately not the positions, so the numbers shown can
    // only come from the ids. The Jazz entries are split by a Rock one to show that they are
    // gathered.
    const QString entries = sectionedEntry("2", "So What", "0", "Jazz", picture)
                            + sectionedEntry("2", "Paranoid", "41", "Rock", picture)
                            + sectionedEntry("2", "Naima", "7", "Jazz", picture)
                            + sectionedEntry("4", "Kind of Blue", "3", "Top Albums", picture);
    auto *page = show(std::make_unique<ZQRdioMusicBaseItemViewController>(QString(kZQContentTableView)), rdio,
                      "Your Music", entries, 4);
    ZQCustomMenuTableView *table = page->contentTable();
    const auto shape = sectionShape(table->sectionedTableViewController()->sectionedDictionary());
    EXPECT_EQ(shape, (QList<QPair<QString, int>>{{"Jazz", 2}, {"Rock", 1}, {"Top Albums", 1}}));
    // Four items and three headers, all of them with a title here. This is an ASSERT because the
    // fixed rows read below need the full table.
    ASSERT_EQ(table->numberOfRows(), 7);
    // Returns the number and the title of a row, or an empty list when the cell is of another
    // kind, which then fails the comparison.
    auto number = [&](int row) {
        auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(table->viewAtColumn(0, row));
        return cell ? QStringList{cell->textView()->text(), cell->centerTextView()->text()} : QStringList{};
    };
    EXPECT_EQ(number(1), (QStringList{"1", "So What"}));
    // "Naima" was sent third but is the second Jazz item, and shows 7 + 1 = 8.
    EXPECT_EQ(number(2), (QStringList{"8", "Naima"}));
    EXPECT_EQ(number(4), (QStringList{"42", "Paranoid"}));
    // An album is not numbered even with a picture, so its title is still the main text.
    EXPECT_EQ(titleOfRow(page, 6), QStringLiteral("Kind of Blue"));
    EXPECT_EQ(table->menu()->actions().at(0)->text(), QStringLiteral("Play Station"));
}

TEST_F(SectionedListPageTest, IHeartRadioTextRowsCannotBeSelectedAndOthersStayHighlighted)
{
    // Items of no category come first under no header, then "Music & Entertainment".
    const QString entries = sectionedEntry("6", "Pick a station", "0") + sectionedEntry("2", "KQ 101", "1")
                            + sectionedEntry("2", "Talk Now", "2", "Music &amp; Entertaiment");
    auto *page = show(std::make_unique<ZQiHeartRadioBaseItemViewController>(QString(kZQContentTableView)), iheart,
                      "Discover", entries, 3);
    ZQCustomMenuTableView *table = page->contentTable();
    // The text entry has no category either, so it shares the unheaded section with the first
    // station and stands at table row 1.
    EXPECT_EQ(rowTitles(page), (QStringList{"#", "Pick a station", "KQ 101", "#", "Talk Now"}));
    EXPECT_EQ(headerHeights(page), (QStringList{"0", "33", "33", "22", "33"}));
    EXPECT_EQ(table->menu()->actions().at(0)->text(), qm::localized("COM_SID_PLAY"));

    // The text row (drawn above) refuses a click, a menu and a double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    // -1 means that no row is selected, so the click neither selected the text row nor moved on to
    // another.
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(1).center(), true), nullptr);
    const int plays = sentCount("SetPlaySelect");
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    // A play command might still be waiting in a queue. Draining it first keeps the count below
    // from being read too early.
    drainQueues();
    EXPECT_EQ(sentCount("SetPlaySelect"), plays);

    // Later selected rows are still highlighted.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(4).center());
    EXPECT_EQ(table->selectedRow(), 4);
    processEvents();
    qm::test::renderToPng(windows.back(), QStringLiteral("iheartradio_discover_selection"));
    // Both bounds leave room for font smoothing: the selected title gives far more blue pixels
    // than 40, and a few stray ones in another row are allowed.
    EXPECT_GT(highlightPixelsOfRow(table, 4), 40) << "the selected row is highlighted";
    EXPECT_LT(highlightPixelsOfRow(table, 2), 5) << "an unselected row is not";

    // The same page showing a later list: still highlighted, and without 7 or 8 unsectioned.
    page->contentTable()->deselectAll();
    // The steps of show() are repeated by hand because the page has to stay the same one. The list
    // is emptied first so that the wait cannot end on the old entries.
    iheart->setCurrentRadioList({});
    fake().setAnswer("GetCurrentRadioList", qm::test::serviceListAnswer("iHeartRadio", "Discover", "Discover", true,
                                                                        sectionedEntry("6", "Note", "0")
                                                                            + sectionedEntry("2", "KQ 102", "1"),
                                                                        2));
    iheart->getCurrentRadioListFromIndex(0, 40);
    ASSERT_TRUE(pumpUntil([&] { return iheart->currentRadioList().size() == 2; }));
    // The page is told of the new list here, and has to drop the sections of the first one.
    page->didReceiveMusicList(speaker);
    processEvents();
    // With the header rows gone the station moves up to table row 1, the row of the unselectable
    // text in the first list. Selecting it shows that the refusal follows the entry and not the
    // row.
    EXPECT_FALSE(table->sectionedTableViewController()->isSectioned());
    EXPECT_EQ(rowTitles(page), (QStringList{"Note", "KQ 102"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    EXPECT_EQ(table->selectedRow(), 1);
    processEvents();
    EXPECT_GT(highlightPixelsOfRow(table, 1), 40);
}

} // namespace
