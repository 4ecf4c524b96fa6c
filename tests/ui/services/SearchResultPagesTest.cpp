// The search-result pages of TuneIn, Deezer, Rhapsody, MelOn, 8tracks, Murfie, JUKE and Rdio: each
// draws its base page's rows with the source's search text highlighted in the title (literally,
// in any letter case, every occurrence), the number of a numbered row left alone; each search
// stack makes its own page for its root list and the lists below; the three row states' colours
// on a render.

#include "ui/services/ServiceBrowserFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "support/ui/RenderToPng.h"
#include "ui/services/ZQ8TracksBaseItemViewController.h"
#include "ui/services/ZQ8TracksViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQDeezerViewController.h"
#include "ui/services/ZQJUKECategoriesItemViewController.h"
#include "ui/services/ZQJUKEViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQMurfieViewController.h"
#include "ui/services/ZQRhapsodyBaseItemViewController.h"
#include "ui/services/ZQRhapsodyViewController.h"
#include "ui/services/ZQSearchItemViewControllers.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"


#include <algorithm>
#include <functional>

namespace {

using qm::test::pumpMainQueue;
using SearchRanges = std::vector<std::pair<int, int>>;

// One member: how to make it and a playable row it draws titled by its title alone.
struct SearchMember
{
    const char *label;
    std::function<std::unique_ptr<ZQCPMItemViewController>()> make;
    QString type;                                // the type of a playable row
    std::function<void(ZQMusicItem &)> numbered; // makes the row numbered; none: the base has none
    std::function<void(ZQMusicItem &)> plain;    // makes it unnumbered, when it needs to
};

const QList<SearchMember> &searchMembers()
{
    static const QList<SearchMember> members = {
        {"TuneIn", [] { return std::make_unique<ZQTuneInSearchItemViewController>(); }, "2", {}},
        {"Deezer", [] { return std::make_unique<ZQDeezerSearchItemViewController>(); }, "1",
         [](ZQMusicItem &item) { item.setTrackNumber(QStringLiteral("3")); }},
        {"Rhapsody", [] { return std::make_unique<ZQRhapsodySearchItemViewController>(); }, "1", {}},
        {"MelOn", [] { return std::make_unique<ZQMelOnSearchItemViewController>(); }, "1",
         [](ZQMusicItem &item) { item.setTrackNumber(QStringLiteral("3")); }},
        {"8tracks", [] { return std::make_unique<ZQ8TracksSearchItemViewController>(); }, "1", {}},
        {"Murfie", [] { return std::make_unique<ZQMurfieSearchItemViewController>(); }, "1", {}},
        // A JUKE track without a picture address is numbered by its content id.
        {"JUKE", [] { return std::make_unique<ZQJUKESearchItemViewController>(); }, "1",
         [](ZQMusicItem &item) { item.setAlbumThumbnailResource(QString()); },
         [](ZQMusicItem &item) { item.setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/j.jpg")); }},
        // An Rdio track with one is numbered by its content id + 1.
        {"Rdio", [] { return std::make_unique<ZQRdioSearchItemViewController>(); }, "1",
         [](ZQMusicItem &item) { item.setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/r.jpg")); }},
    };
    return members;
}

class SearchResultPagesTest : public qm::test::ListPageTest
{
protected:
    // `member`'s page with `items` as the TuneIn source's list and `query` as its search text.
    ZQCPMItemViewController *show(const SearchMember &member, const ZQCPMSource::Items &items, const QString &query)
    {
        auto made = member.make();
        made->setNibName(QString(kZQContentTableView));
        tuneIn->setSearchQueryText(query);
        return ListPageTest::show(std::move(made), tuneIn, items, QSize(560, 200));
    }
    std::shared_ptr<ZQMusicItem> track(const SearchMember &member, const QString &title, const QString &id = "41")
    {
        auto item = qm::test::serviceItem(title, member.type);
        item->setContentId(id);
        item->setArtist(QStringLiteral("Mara Field"));
        if (member.plain)
            member.plain(*item);
        return item;
    }
    ZQCustomImageTextCellView *cellOf(int index) { return ListPageTest::cellOf<ZQCustomImageTextCellView>(index); }
};

TEST_F(SearchResultPagesTest, EveryOccurrenceOfTheQueryIsMarkedLiterallyInAnyCase)
{
    const struct
    {
        QString title, query;
        SearchRanges marked;
    } cases[] = {
        {"Hello Love", "lo", {{3, 2}, {6, 2}}},
        {"Hello Love", "LO", {{3, 2}, {6, 2}}},
        {"Hello Love", "Hel", {{0, 3}}},
        {"Hello Love", "", {}},
        {"Quiet Roads", "lo", {}},
        {"Live (Acoustic) (Demo)", "(", {{5, 1}, {16, 1}}},
        {"a.b", ".", {{1, 1}}},
        {"aaaa", "aa", {{0, 2}, {2, 2}}},
    };
    for (const SearchMember &member : searchMembers()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(member.label) + ": " + c.title.toStdString() + " / " + c.query.toStdString());
            show(member, {track(member, c.title)}, c.query);
            auto *cell = cellOf(0);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->textView()->text(), c.title);
            EXPECT_EQ(cell->textView()->highlightedRanges(), c.marked);
        }
    }
}

TEST_F(SearchResultPagesTest, ANumberedRowKeepsItsNumberAndMarksTheTitleWhereItStands)
{
    for (const SearchMember &member : searchMembers()) {
        if (!member.numbered)
            continue;
        SCOPED_TRACE(member.label);
        auto plain = track(member, QStringLiteral("Hello Love"), QStringLiteral("7"));
        auto numbered = track(member, QStringLiteral("Hello Love"), QStringLiteral("7"));
        member.numbered(*numbered);
        show(member, {numbered, plain}, QStringLiteral("lo"));
        auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cellOf(0));
        ASSERT_NE(cell, nullptr);
        EXPECT_NE(cell->textView()->text(), numbered->title()) << "the number stays";
        EXPECT_TRUE(cell->textView()->highlightedRanges().empty());
        EXPECT_EQ(cell->centerTextView()->text(), numbered->title());
        EXPECT_EQ(cell->centerTextView()->highlightedRanges(), (SearchRanges{{3, 2}, {6, 2}}));
        // The unnumbered row after it marks its main text.
        auto *other = cellOf(1);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->textView()->text(), plain->title());
        EXPECT_EQ(other->textView()->highlightedRanges(), (SearchRanges{{3, 2}, {6, 2}}));
        // Drawn again after it, the numbered row's number is still unmarked.
        cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cellOf(0));
        EXPECT_TRUE(cell->textView()->highlightedRanges().empty());
    }
}

TEST_F(SearchResultPagesTest, ATextEntryHasNoViewAndAMissingTitleIsEmpty)
{
    const SearchMember &eightTracks = searchMembers().at(4);
    auto caption = qm::test::serviceItem(QStringLiteral("Play me some..."), QStringLiteral("text"));
    auto untitled = track(eightTracks, QString());
    show(eightTracks, {caption, untitled}, QStringLiteral("lo"));
    EXPECT_EQ(page->tableViewViewForTableColumn(page->contentTable(), nullptr, 0), nullptr);
    auto *cell = cellOf(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textView()->text(), QString(""));
    EXPECT_TRUE(cell->textView()->highlightedRanges().empty());
}

TEST_F(SearchResultPagesTest, TheRdioPageAsksForEveryRowsThumbnail)
{
    const SearchMember &rdio = searchMembers().at(7);
    auto pictured = track(rdio, QStringLiteral("Hello Love"));
    pictured->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/r.jpg"));
    auto bare = track(rdio, QStringLiteral("Low Tide"));
    show(rdio, {pictured, bare}, QStringLiteral("lo"));
    auto *rdioPage = dynamic_cast<ZQRdioSearchItemViewController *>(page.get());
    ASSERT_NE(rdioPage, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(rdioPage->rowAtIndex(i)->image, ZQServiceRow::Image::Thumbnail) << i;
    EXPECT_EQ(ZQRdioMusicBaseItemViewController::row(*pictured, nullptr).image, ZQServiceRow::Image::Cached)
        << "the base gives it a picture already";
    cellOf(0);
    cellOf(1);
    EXPECT_EQ(rdioPage->imageRequests(), 2);

    // The Rdio browser's Search tab makes the page by name.
    ZQShellClassRegistry registry;
    registerShellClasses(registry);
    auto made = createShellComponent(registry, QStringLiteral("ZQRdioSearchItemViewController"));
    EXPECT_NE(dynamic_cast<ZQRdioSearchItemViewController *>(made.get()), nullptr);
}

TEST_F(SearchResultPagesTest, EachSearchStackMakesItsOwnPageForItsRootAndSubLists)
{
    ZQShellClassRegistry classes;
    struct Stack
    {
        const char *page;
        std::function<std::shared_ptr<ZQServiceSearchStackedViewController>()> make;
    };
    auto tuneInRoot = std::make_unique<ZQTuneInViewController>(&classes);
    auto deezerRoot = std::make_unique<ZQDeezerViewController>(&classes);
    auto rhapsodyRoot = std::make_unique<ZQRhapsodyViewController>(&classes);
    auto melOnRoot = std::make_unique<ZQMelOnViewController>(&classes);
    auto eightTracksRoot = std::make_unique<ZQ8TracksViewController>(&classes);
    auto murfieRoot = std::make_unique<ZQMurfieViewController>(&classes);
    auto jukeRoot = std::make_unique<ZQJUKEViewController>(&classes);
    const Stack stacks[] = {
        {"ZQTuneInSearchItemViewController", [&] { return tuneInRoot->searchVC(); }},
        {"ZQDeezerSearchItemViewController", [&] { return deezerRoot->searchVC(); }},
        {"ZQRhapsodySearchItemViewController", [&] { return rhapsodyRoot->searchVC(); }},
        {"ZQMelOnSearchItemViewController", [&] { return melOnRoot->searchVC(); }},
        {"ZQ8TracksSearchItemViewController", [&] { return eightTracksRoot->searchVC(); }},
        {"ZQMurfieSearchItemViewController", [&] { return murfieRoot->searchVC(); }},
        {"ZQJUKESearchItemViewController", [&] { return jukeRoot->searchVC(); }},
    };
    for (const Stack &s : stacks) {
        SCOPED_TRACE(s.page);
        auto stack = s.make();
        ASSERT_NE(stack, nullptr);
        stack->loadViewIfNeeded();
        ASSERT_NE(stack->browserList(), nullptr);
        EXPECT_EQ(stack->browserList()->className(), QString::fromLatin1(s.page));
        EXPECT_EQ(stack->browserList()->nibName(), QString(kZQContentTableView));
        for (const char *type : {"container", "audio", "radio"}) {
            tuneIn->setCurrentRadioList({qm::test::serviceItem(QStringLiteral("x"), QString::fromLatin1(type))});
            auto sub = stack->subControllerForCategoryName(QStringLiteral("Any"));
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->className(), QString::fromLatin1(s.page)) << type;
            EXPECT_EQ(sub->nibName(), QString(kZQSubContentTableView));
            EXPECT_NE(sub, stack->browserList());
        }
    }
}

// The three states of a row, drawn: the title's and the matches' colours swap between the list's
// blue and white.
TEST_F(SearchResultPagesTest, TheRowStatesColourTheTitleAndTheMatches)
{
    const SearchMember &eightTracks = searchMembers().at(4);
    auto ordinary = track(eightTracks, QStringLiteral("Hello Love Hello"), QStringLiteral("1"));
    auto selected = track(eightTracks, QStringLiteral("Hello Love Hello"), QStringLiteral("2"));
    auto playing = track(eightTracks, QStringLiteral("Hello Love Hello"), QStringLiteral("3"));
    ordinary->setMediaId(QStringLiteral("m1"));
    selected->setMediaId(QStringLiteral("m2"));
    playing->setMediaId(QStringLiteral("m3"));
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    auto now = std::make_shared<ZQMusicItem>();
    now->setMediaId(QStringLiteral("m3"));
    mixed->setMusicItem(now);
    speaker->setMixedMusicItem(mixed);
    show(eightTracks, {ordinary, selected, playing}, QStringLiteral("LOVE"));
    ZQCustomMenuTableView *table = page->contentTable();
    table->selectRowIndexes({1}, false);
    processEvents();
    qm::test::renderToPng(host, QStringLiteral("search_page_highlight"));
    const QImage shot = qm::test::renderImage(table->viewport());

    // The colours each state gives the title and the matches (the cell set up as the table does).
    const QColor blue = QColor::fromRgb(40, 157, 253);
    const QColor white60 = QColor::fromRgbF(1, 1, 1, 0.6f);
    QColor blue60 = blue;
    blue60.setAlphaF(0.6f);
    const struct
    {
        int row;
        QColor title, matches;
    } states[] = {{0, white60, blue}, {1, blue60, white60}, {2, blue, white60}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.row);
        auto *cell = cellOf(state.row);
        ASSERT_NE(cell, nullptr);
        cell->setRowView(table->rowViewAtRow(state.row, true));
        cell->changeTextColor();
        EXPECT_EQ(cell->textView()->textColor(), state.title);
        EXPECT_EQ(cell->textView()->subStringTextColor(), state.matches);
    }

    // Drawn: where the title's letters stand in a row (the text view's place in the cell, then the
    // text), whether ink of a colour at an opacity over the row's background is there.
    auto *cell = cellOf(0);
    ASSERT_NE(cell, nullptr);
    cell->resize(table->rectOfRow(0).size());
    if (cell->layout())
        cell->layout()->activate();
    ZQScrollingTextView *title = cell->textView();
    const int left = title->mapTo(cell, QPoint(0, 0)).x() + int(title->point().x());
    const QFontMetricsF metrics(title->font());
    auto at = [&](int chars) { return left + int(metrics.horizontalAdvance(ordinary->title().left(chars))); };
    const std::pair<int, int> plainPart{at(0), at(5)}; // "Hello"
    const std::pair<int, int> matchPart{at(6), at(10)}; // "Love"
    // Whether the pixel at (x, y) of a row is ink of `ink` over the row's background.
    auto isInk = [&](const QRect &rect, int x, int y, const QColor &ink) {
        const QColor background = shot.pixelColor(rect.right() - 3, y);
        const double a = ink.alphaF();
        const QColor over = QColor::fromRgbF(float(a * ink.redF() + (1 - a) * background.redF()),
                                             float(a * ink.greenF() + (1 - a) * background.greenF()),
                                             float(a * ink.blueF() + (1 - a) * background.blueF()));
        const QColor c = shot.pixelColor(x, y);
        auto distance = [&c](const QColor &other) {
            return std::abs(c.red() - other.red()) + std::abs(c.green() - other.green()) + std::abs(c.blue() - other.blue());
        };
        return distance(over) < 45 && distance(background) > 90;
    };
    auto hasInk = [&](int row, std::pair<int, int> part, const QColor &ink) {
        const QRect rect = table->rectOfRow(row);
        for (int y = rect.top() + 3; y < rect.bottom() - 3; ++y)
            for (int x = part.first; x < part.second && x < shot.width(); ++x)
                if (isInk(rect, x, y, ink))
                    return true;
        return false;
    };
    // The longest unbroken run of `ink` along one pixel row under a part: a line when it spans
    // most of the part (letters leave gaps between them).
    auto longestRun = [&](int row, std::pair<int, int> part, const QColor &ink) {
        const QRect rect = table->rectOfRow(row);
        int longest = 0;
        for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
            int run = 0;
            for (int x = part.first; x < part.second && x < shot.width(); ++x) {
                run = isInk(rect, x, y, ink) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    };
    EXPECT_TRUE(hasInk(0, plainPart, white60)) << "ordinary: a white title";
    EXPECT_FALSE(hasInk(0, plainPart, blue));
    EXPECT_TRUE(hasInk(0, matchPart, blue)) << "ordinary: blue matches";
    EXPECT_FALSE(hasInk(0, matchPart, white60));
    EXPECT_TRUE(hasInk(1, plainPart, blue60)) << "selected: a blue title at 60 %";
    EXPECT_FALSE(hasInk(1, plainPart, blue));
    EXPECT_FALSE(hasInk(1, plainPart, white60));
    EXPECT_TRUE(hasInk(1, matchPart, white60)) << "selected: white matches";
    EXPECT_TRUE(hasInk(2, plainPart, blue)) << "playing: a blue title";
    EXPECT_FALSE(hasInk(2, plainPart, white60));
    EXPECT_TRUE(hasInk(2, matchPart, white60)) << "playing: white matches";
    EXPECT_FALSE(hasInk(2, matchPart, blue));

    // The matches are underlined in their own colour, the rest of the title is not.
    const int matchWidth = matchPart.second - matchPart.first;
    for (const auto &state : states) {
        SCOPED_TRACE(state.row);
        EXPECT_GE(longestRun(state.row, matchPart, state.matches), matchWidth * 3 / 4) << "a line under the match";
        EXPECT_LT(longestRun(state.row, plainPart, state.title), (plainPart.second - plainPart.first) / 2) << "no line";
    }
}

} // namespace
