// Service list and search pages through the real dispatch against a real speaker: the page lands
// in the service's source with its counters, root tab and category, the service is selected
// first, and the browsers get the service's notification on the main thread.

#include "HandlerFixtures.h"

#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "support/NotificationRecorder.h"

#include <QThread>

#include <limits>

using qm::test::cpmAnswer;
using qm::test::runQueuedAnswer;
using qm::test::SentLogSpeaker;
using qm::test::titles;

namespace {

// The title doubles as content id, and the children are raw XML. One arg() call with the three
// values fills the places in a single pass, so a title holding something like %3 is not filled in
// again.
QString menuItem(const QString &type, const QString &title, const QString &children = QString())
{
    return QStringLiteral("<menuitem type=\"%1\"><title>%2</title><contentid>%2</contentid>%3</menuitem>")
        .arg(type, title, children);
}

// `count` station rows titled "row <n>" from `first`.
QString rows(int first, int count)
{
    QString out;
    for (int i = first; i < first + count; ++i)
        out += menuItem("2", QStringLiteral("row %1").arg(i));
    return out;
}

// Cases fill this by position, so the order of the members is part of their meaning: service,
// root, category, root flag, start, count, total, entries, extra. The numbers are text so that a
// case can send one out of range, such as -1 or a number beyond 64 bits.
struct Page
{
    QString cpname;
    QString root;
    QString category = QStringLiteral("Level");
    QString isroot = QStringLiteral("0");
    QString start = QStringLiteral("0");
    // What the speaker claims to have sent; nothing ties it to the number of rows in the entries.
    QString count = QStringLiteral("0");
    QString total = QStringLiteral("0");
    QString entries;
    QString extra;

    QString response() const
    {
        return QStringLiteral("<cpname>%1</cpname><root>%2</root><category isroot=\"%3\">%4</category>"
                              "<startindex>%5</startindex><listcount>%6</listcount>"
                              "<totallistcount>%7</totallistcount><menulist>%8</menulist>%9")
            .arg(cpname, root, isroot, category, start, count, total, entries, extra);
    }
    // A failure made this way carries the same body as a page, so a case with "ng" also shows
    // which parts of it are ignored.
    QString list(const QString &result = QStringLiteral("ok")) const
    {
        return cpmAnswer("RadioList", result, response());
    }
    QString search(const QString &result = QStringLiteral("ok")) const
    {
        return cpmAnswer("QueryList", result, response());
    }
};

// Keeps the posting order and leaves out the two notifications about the source set, which the
// cases do not list. What remains is compared whole, so an unexpected notification fails a case.
QStringList names(const qm::test::NotificationRecorder &recorder)
{
    QStringList out;
    for (const auto &r : recorder.records())
        if (r.name != kZQSpeakerCPMSourcesWillChange && r.name != kZQSpeakerCPMSourcesDidChange)
            out << r.name;
    return out;
}

class ServiceListHandlers : public qm::test::ServiceHandlersTest
{
protected:
    // The root tab of a source that has one.
    int32_t rootElement(const QString &identifier) const
    {
        // Browsing sources and Pandora's both have a root tab but are reached through different
        // classes, so the casts are tried in turn.
        const auto s = source(identifier);
        if (auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(s))
            return browsing->rootElement();
        if (auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(s))
            return pandora->rootElement();
        // A source with no root tab is reported and -1 returned, which no case expects as a tab.
        ADD_FAILURE() << "no root tab: " << identifier.toStdString();
        return -1;
    }
    void setRootElement(const QString &identifier, int32_t number) const
    {
        // A source of neither class is left as it is without a report; reading its tab afterwards
        // is what reports it.
        const auto s = source(identifier);
        if (auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(s))
            browsing->setRootElement(number);
        else if (auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(s))
            pandora->setRootElement(number);
    }
    void withSubMenus(const QString &identifier, const QStringList &subMenus) const
    {
        // The order given is the index order, and the new list replaces the former one: of
        // Playlists, Songs and Albums, Songs has index 1.
        ZQCPMSource::SubMenus menus;
        for (const QString &name : subMenus)
            menus << ZQCPMSourceSubMenu::subMenuWithName(name, "id-" + name);
        source(identifier)->setSubmenus(menus);
    }
};

} // namespace

TEST_F(ServiceListHandlers, DispatchTable)
{
    struct Case
    {
        const char *name;
        QString answer;
        QStringList posted;
        QString selected; // identifier of the selected source afterwards ("" none)
    };
    const Page tuneIn{"TuneIn", "Browse"};
    // A list answer selects its service, even on failure, and one for a service the speaker lacks
    // clears the selection. Without a service name, or without a response, Qobuz stays selected.
    // Searches leave the selection alone. Spotify shows that selecting does not depend on having a
    // handler, and Tidal HiFi that a service can announce its lists but not its searches.
    const Case cases[] = {
        {"Tidal HiFi list", Page{"Tidal HiFi", "New"}.list(), {"CPMTidalHiFiRadioListNotification"}, "21"},
        {"Wisp Music list", Page{"Wisp Music", "Stations"}.list(), {"CPMWispMusicRadioListNotification"}, "17"},
        {"a service without a handler is still selected", Page{"Spotify", "Home"}.list(), {}, "1"},
        {"a service the speaker does not have", Page{"Nope", "Home"}.list(), {}, ""},
        {"a list without a service name", Page{"", "Browse"}.list(), {}, "13"},
        {"a list without response", "<CPM><method>RadioList</method></CPM>", {}, "13"},
        {"Wisp Music search", Page{"Wisp Music"}.search(), {"CPMWispMusicQueryListNotification"}, "13"},
        {"Tidal HiFi search", Page{"Tidal HiFi"}.search(), {}, "13"},
        {"Spotify search", Page{"Spotify"}.search(), {}, "13"},
        {"TuneIn failure", tuneIn.list("ng"), {kCPMTuneInRadioListErrorNotification}, "TuneIn"},
    };
    for (const Case &c : cases) {
        // Qobuz is selected ahead of each case, so "13" afterwards means that the answer left the
        // selection untouched.
        speaker->setSelectedCPMSource(source(ZQSourceIDQobuz));
        qm::test::NotificationRecorder recorder({});
        runQueuedAnswer(c.answer, speaker);
        EXPECT_EQ(names(recorder), c.posted) << c.name;
        const auto selected = speaker->selectedCPMSource();
        EXPECT_EQ(selected ? selected->identifier() : QString(""), c.selected) << c.name;
        // Goes through the full record, including the source-set notifications that names() drops.
        for (const auto &r : recorder.records())
            EXPECT_EQ(r.thread, QThread::currentThread()) << c.name;
    }
}

TEST_F(ServiceListHandlers, TheSelectionIsMadeBeforeTheListIsAnnounced)
{
    speaker->setSelectedCPMSource(source(ZQSourceIDQobuz));
    // Stays null if the notification is not posted, so a missing announcement fails the comparison
    // as well.
    std::shared_ptr<ZQCPMSource> selectedWhenAnnounced;
    // The selection is read while the notification is being delivered. Reading it after the answer
    // would also pass if the service were selected too late.
    const auto token = qm::NotificationCenter::defaultCenter().addObserver(
        kCPMTuneInRadioListNotification, nullptr, nullptr,
        [&](const qm::Notification &) { selectedWhenAnnounced = speaker->selectedCPMSource(); });
    runQueuedAnswer(Page{"TuneIn", "Browse", "Stations", "1", "0", "1", "1", rows(0, 1)}.list(), speaker);
    EXPECT_EQ(selectedWhenAnnounced, source(ZQSourceIDTuneIn));
}

TEST_F(ServiceListHandlers, PagesAppendAndFailuresKeepTheList)
{
    const auto tuneIn = source(ZQSourceIDTuneIn);
    qm::test::NotificationRecorder recorder({kCPMTuneInRadioListNotification, kCPMTuneInRadioListErrorNotification});
    // The page brings 40 of 95 rows from index 0; the next one starts at 40 and is appended
    // instead of replacing these.
    runQueuedAnswer(Page{"TuneIn", "Browse", "Stations", "1", "0", "40", "95", rows(0, 40)}.list(), speaker);
    runQueuedAnswer(Page{"TuneIn", "Browse", "Stations", "1", "40", "40", "95", rows(40, 40),
                         "<browsemode>1</browsemode>"}
                        .list(),
                    speaker);
    QStringList expected;
    for (int i = 0; i < 80; ++i)
        expected << QStringLiteral("row %1").arg(i);
    EXPECT_EQ(titles(tuneIn->currentRadioList()), expected);
    // The start is that of the last page, and the current count is start plus count, 40 + 40 = 80.
    // It is below 95, so there is more to ask for.
    EXPECT_EQ(tuneIn->startItemsIndex(), 40u);
    EXPECT_EQ(tuneIn->currentItemsCount(), 80u);
    EXPECT_EQ(tuneIn->totalItemsCount(), 95u);
    ASSERT_EQ(recorder.count(kCPMTuneInRadioListNotification), 2);
    // Without a browse mode the user info still holds the key, empty.
    const auto pages = recorder.records(kCPMTuneInRadioListNotification);
    EXPECT_EQ(pages[0].userInfo, (QVariantMap{{kZQCPMTuneInBrowseModeMessageKey, QString("")}}));
    EXPECT_EQ(pages[1].userInfo, (QVariantMap{{kZQCPMTuneInBrowseModeMessageKey, QString("1")}}));
    EXPECT_EQ(pages[0].object, speaker.get());

    // A failed list still moves the root tab, here to Search, while rows and counters stay as the
    // last good page left them.
    runQueuedAnswer(cpmAnswer("RadioList", "ng",
                              "<cpname>TuneIn</cpname><root>Search</root><errmessage>a &amp; b</errmessage>"),
                    speaker);
    EXPECT_EQ(titles(tuneIn->currentRadioList()), expected);
    EXPECT_EQ(tuneIn->currentItemsCount(), 80u);
    EXPECT_EQ(tuneIn->totalItemsCount(), 95u);
    EXPECT_EQ(rootElement(ZQSourceIDTuneIn), 2);
    ASSERT_EQ(recorder.count(kCPMTuneInRadioListErrorNotification), 1);
    EXPECT_EQ(recorder.records(kCPMTuneInRadioListErrorNotification)[0].userInfo,
              (QVariantMap{{kZQErrorMessageKey, QString("a & b")}}));

    // A new first page replaces the list.
    runQueuedAnswer(Page{"TuneIn", "Browse", "Other", "0", "0", "3", "3", rows(100, 3)}.list(), speaker);
    EXPECT_EQ(titles(tuneIn->currentRadioList()), (QStringList{"row 100", "row 101", "row 102"}));
    EXPECT_FALSE(tuneIn->isCategoryRoot());
    EXPECT_EQ(tuneIn->categoryName(), "Other");
}

// Pages and failures use separate mappings: Qobuz's Playlists is tab 2 for a page and 1 for a
// failure, and "Playlists" for Rhapsody gives 0 for a page but keeps the tab on failure. TuneIn's
// names match with case, so "following" changes nothing.
TEST_F(ServiceListHandlers, RootTabTable)
{
    struct Case
    {
        const char *name;
        QString answer;
        QString source;
        int32_t rootElement; // 9: kept
    };
    auto page = [](const QString &cpname, const QString &root, const QString &category = "Level",
                   const QString &isroot = "0") {
        return Page{cpname, root, category, isroot};
    };
    // Pandora's answers go by category and root flag: a failure in Search gives tab 2 with flag 1
    // and keeps the tab with flag 0. A successful search leads to a fixed tab, 1 for JUKE, 2 for
    // TuneIn and 4 for Qobuz, MelOn, Bugs and Wisp Music, whereas Pandora's moves only in the
    // category Search. A failed search goes by the root instead, and Wisp Music's keeps the tab
    // even for Search.
    const Case cases[] = {
        {"Qobuz page Playlists", page("Qobuz", "Playlists").list(), "13", 2},
        {"Qobuz failure Playlists", page("Qobuz", "Playlists").list("ng"), "13", 1},
        {"Qobuz page Search", page("Qobuz", "Search").list(), "13", 4},
        {"Rhapsody page Playlist", page("Rhapsody", "Playlist").list(), "12", 3},
        {"Rhapsody page Playlists", page("Rhapsody", "Playlists").list(), "12", 0},
        {"Rhapsody failure Playlists", page("Rhapsody", "Playlists").list("ng"), "12", 9},
        {"TuneIn page Following", page("TuneIn", "Following").list(), "TuneIn", 0},
        {"TuneIn page following", page("TuneIn", "following").list(), "TuneIn", 9},
        {"TuneIn failure Genres", page("TuneIn", "Genres").list("ng"), "TuneIn", 9},
        {"Tidal page TIDAL Discovery", page("Tidal HiFi", "TIDAL Discovery").list(), "21", 2},
        {"8tracks failure does not read its root", page("8tracks", "Search").list("ng"), "4", 9},
        {"Murfie failure Albums", page("Murfie", "Albums").list("ng"), "10", 1},
        {"Pandora page", page("Pandora", "", "Search", "0").list(), "0", 1},
        {"Pandora stations", page("Pandora", "", "Pandora", "1").list(), "0", 0},
        {"Pandora failure Browse", page("Pandora", "", "Browse Genre Stations").list("ng"), "0", 1},
        {"Pandora failure Search", page("Pandora", "", "Search", "1").list("ng"), "0", 2},
        {"Pandora failure elsewhere", page("Pandora", "", "Search", "0").list("ng"), "0", 9},
        {"JUKE search", page("JUKE", "").search(), "8", 1},
        {"Qobuz search", page("Qobuz", "").search(), "13", 4},
        {"MelOn search", page("MelOn", "").search(), "19", 4},
        {"Bugs search", page("BugsMusic", "").search(), "7", 4},
        {"Wisp Music search", page("Wisp Music", "").search(), "17", 4},
        {"TuneIn search", page("TuneIn", "").search(), "TuneIn", 2},
        {"Pandora search in Search", page("Pandora", "", "Search").search(), "0", 2},
        {"Pandora search elsewhere", page("Pandora", "", "Stations").search(), "0", 9},
        {"Qobuz failed search Playlists", page("Qobuz", "Playlists").search("ng"), "13", 1},
        {"8tracks failed search Explore", page("8tracks", "Explore").search("ng"), "4", 1},
        {"Wisp Music failed search Search", page("Wisp Music", "Search").search("ng"), "17", 9},
    };
    for (const Case &c : cases) {
        // 9 is not a tab that an answer here leads to, so finding it again shows that nothing was
        // written.
        setRootElement(c.source, 9);
        runQueuedAnswer(c.answer, speaker);
        EXPECT_EQ(rootElement(c.source), c.rootElement) << c.name;
    }
}

TEST_F(ServiceListHandlers, AFailedSearchEndsTheResult)
{
    const auto tuneIn = source(ZQSourceIDTuneIn);
    runQueuedAnswer(Page{"TuneIn", "", "Found", "0", "0", "2", "2", rows(0, 2)}.search(), speaker);
    EXPECT_EQ(tuneIn->currentRadioList().size(), 2);
    qm::test::NotificationRecorder recorder({kCPMTuneInQueryListErrorNotification});
    // In contrast to a failed list, a failed search empties the rows and sets the root flag. The
    // total is not reset: it stays 2 beside an empty list.
    runQueuedAnswer(cpmAnswer("QueryList", "ng",
                              "<cpname>TuneIn</cpname><root>Following</root><searchquery>r&amp;b</searchquery>"),
                    speaker);
    EXPECT_EQ(rootElement(ZQSourceIDTuneIn), 0);
    EXPECT_TRUE(tuneIn->currentRadioList().isEmpty());
    EXPECT_TRUE(tuneIn->isCategoryRoot());
    EXPECT_EQ(tuneIn->searchQueryText(), "r&b");
    EXPECT_EQ(tuneIn->totalItemsCount(), 2u);
    ASSERT_EQ(recorder.count(), 1);
    // No errmessage was sent; the key is there all the same, with an empty text.
    EXPECT_EQ(recorder.records()[0].userInfo, (QVariantMap{{kZQErrorMessageKey, QString("")}}));
}

TEST_F(ServiceListHandlers, SearchPagesStoreTheQueryAndTheCategoryAsSent)
{
    const auto deezer = source(ZQSourceIDDeezer);
    qm::test::NotificationRecorder recorder({kCPMDeezerQueryListNotification});
    // Escaping is handled per field: the row's title and the query are unescaped, the category
    // name is kept as sent. The title also loses its newline.
    runQueuedAnswer(Page{"Deezer", "", "Rock &amp; Roll", "1", "0", "1", "1",
                         menuItem("3", "A &amp; B\n", "<description>d</description>"),
                         "<searchquery>a &lt;b&gt;</searchquery>"}
                        .search(),
                    speaker);
    ASSERT_EQ(deezer->currentRadioList().size(), 1);
    // Kind 3 becomes "audio" in a Deezer search, and the service name is handed to the builder, as
    // the item itself carries none.
    const auto row = deezer->currentRadioList()[0];
    EXPECT_EQ(row->title(), "A & B");
    EXPECT_EQ(row->type(), "audio");
    EXPECT_EQ(row->cpname(), "Deezer");
    EXPECT_EQ(deezer->categoryName(), "Rock &amp; Roll");
    EXPECT_TRUE(deezer->isCategoryRoot());
    EXPECT_EQ(deezer->searchQueryText(), "a <b>");
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_TRUE(recorder.records()[0].userInfo.isEmpty());
}

TEST_F(ServiceListHandlers, ServiceQuirks)
{
    // JUKE shows its new releases as promoted albums.
    runQueuedAnswer(Page{"JUKE", "Home", "New Releases"}.list(), speaker);
    EXPECT_EQ(source(ZQSourceIDJuke)->categoryName(), "Promoted Albums");

    // The top of 8tracks' Explore starts every page with a text row.
    const auto eight = source(ZQSourceID8Tracks);
    runQueuedAnswer(Page{"8tracks", "Explore", "Explore", "1", "0", "2", "4", rows(0, 2)}.list(), speaker);
    runQueuedAnswer(Page{"8tracks", "Explore", "Explore", "1", "2", "2", "4", rows(2, 2)}.list(), speaker);
    EXPECT_EQ(titles(eight->currentRadioList()),
              (QStringList{"Play me some...", "row 0", "row 1", "Play me some...", "row 2", "row 3"}));
    EXPECT_EQ(eight->currentRadioList()[0]->type(), "text");
    // The added text rows are not counted: the list holds six rows, but the counter is 2 + 2 = 4,
    // which still fits the speaker's own numbering.
    EXPECT_EQ(eight->currentItemsCount(), 4u);

    // iHeartRadio's list is also its favourites; 7digital keeps the category of a few levels.
    runQueuedAnswer(Page{"iHeartRadio", "Favorites", "Mine", "0", "0", "2", "2", rows(0, 2)}.list(), speaker);
    const auto iHeart = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source(ZQSourceIDiHeart));
    EXPECT_EQ(titles(iHeart->myFavoritesPresets()), (QStringList{"row 0", "row 1"}));
    runQueuedAnswer(Page{"7digital", "Store", "Albums"}.list(), speaker);
    runQueuedAnswer(Page{"7digital", "Store", "New"}.list(), speaker);
    // Albums is the category of the page before New and is kept as the parent when the category
    // changes.
    EXPECT_EQ(source(ZQSourceID7digital)->ParentCategoryName(), "Albums");
    EXPECT_EQ(source(ZQSourceID7digital)->categoryName(), "New");

    // Pandora's and Rhapsody's search tabs arrive as list pages and are handled as search pages.
    qm::test::NotificationRecorder recorder({kCPMPandoraRadioListNotification, kCPMPandoraQueryListNotification,
                                             kCPMRhapsodyRadioListNotification, kCPMRhapsodyQueryListNotification});
    // Pandora's search tab is known by its category and root flag, as its root is empty;
    // Rhapsody's is known by its root.
    runQueuedAnswer(Page{"Pandora", "", "Search", "1", "0", "1", "1", rows(0, 1), "<searchquery>q</searchquery>"}.list(),
                    speaker);
    runQueuedAnswer(Page{"Rhapsody", "Search", "Found", "1"}.list(), speaker);
    // The list notifications are recorded too, so this also shows that neither page is announced
    // as a list.
    EXPECT_EQ(names(recorder), (QStringList{kCPMPandoraQueryListNotification, kCPMRhapsodyQueryListNotification}));
    EXPECT_EQ(source(ZQSourceIDPandora)->searchQueryText(), "q");
}

TEST_F(ServiceListHandlers, PandoraStationSortTable)
{
    const auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(source(ZQSourceIDPandora));
    struct Case
    {
        QString extra, method;
        int32_t type, order;
    };
    // Missing elements give the same values as "name" and "desc", type 1 and order 0; "date" gives
    // type 0 and "asc" order 1. List and search answers are read alike.
    const Case cases[] = {
        {"<sorttype>date</sorttype><sortorder>asc</sortorder>", "RadioList", 0, 1},
        {"", "RadioList", 1, 0},
        {"<sorttype>name</sorttype><sortorder>desc</sortorder>", "QueryList", 1, 0},
        {"<sorttype>date</sorttype><sortorder>asc</sortorder>", "QueryList", 0, 1},
    };
    for (const Case &c : cases) {
        // 7 is no value an answer produces here, so one without the two elements is seen to reset
        // them rather than leave them.
        pandora->setStationsSortType(7);
        pandora->setStationsSortOrder(7);
        Page page{"Pandora", "", "Stations"};
        page.extra = c.extra;
        runQueuedAnswer(cpmAnswer(c.method, "ok", page.response()), speaker);
        EXPECT_EQ(pandora->stationsSortType(), c.type) << c.extra.toStdString();
        EXPECT_EQ(pandora->stationsSortOrder(), c.order) << c.extra.toStdString();
    }
}

TEST_F(ServiceListHandlers, AmazonAndMurfieFollowTheirSubMenus)
{
    const auto amazon = source(ZQSourceIDAmazon);
    withSubMenus(ZQSourceIDAmazon, {"Playlists", "Songs", "Albums"});
    qm::test::NotificationRecorder recorder({});

    runQueuedAnswer(Page{"Amazon", "Songs", "Songs", "1", "0", "2", "2", rows(0, 2)}.list(), speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 1u);
    EXPECT_EQ(amazon->currentSubMenu()->name(), "Songs");
    EXPECT_EQ(titles(amazon->currentRadioList()), (QStringList{"row 0", "row 1"}));
    EXPECT_TRUE(amazon->searchQueryText().isNull());
    // An unmatched root selects the first sub-menu.
    runQueuedAnswer(Page{"Amazon", "Radio", "Radio", "0", "2", "1", "3", rows(2, 1)}.list(), speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 0u);
    // The page starts at 2 and is appended, although the sub-menu has changed from Songs to
    // Playlists.
    EXPECT_EQ(titles(amazon->currentRadioList()), (QStringList{"row 0", "row 1", "row 2"}));
    // A failure matches its root too, and keeps the list.
    runQueuedAnswer(Page{"Amazon", "Albums"}.list("ng"), speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 2u);
    EXPECT_EQ(amazon->currentRadioList().size(), 3);
    // A first page without "menulist" is empty.
    runQueuedAnswer(cpmAnswer("RadioList", "ok", "<cpname>Amazon</cpname><root>Songs</root><startindex>0</startindex>"),
                    speaker);
    EXPECT_TRUE(amazon->currentRadioList().isEmpty());
    // Without sub-menus the selection stays.
    amazon->setSubmenus({});
    runQueuedAnswer(Page{"Amazon", "Songs"}.list(), speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 1u);

    const QVariantMap ok{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}};
    const QVariantMap fail{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)}};
    const auto pages = recorder.records(kCPMAmazonRadioListNotification);
    // Four pages were accepted: Songs, Radio, the one without rows, and Songs without sub-menus.
    // The failed Albums page goes under the error name.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].userInfo, ok);
    // A failed list adds the error text to the status, here empty as none was sent; the search
    // errors below carry the status alone.
    QVariantMap failure = fail;
    failure.insert(kZQErrorMessageKey, QString(""));
    const auto errors = recorder.records(kCPMAmazonRadioListErrorNotification);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].userInfo, failure);

    // Searches: "63" says nothing was found, then the error follows; the list stays.
    withSubMenus(ZQSourceIDAmazon, {"Playlists", "Songs"});
    runQueuedAnswer(Page{"Amazon", "", "Songs", "0", "0", "1", "1", rows(5, 1)}.search(), speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 1u);
    recorder.clear();
    runQueuedAnswer(cpmAnswer("QueryList", "ng",
                              "<cpname>Amazon</cpname><errcode>63</errcode><searchquery>zz</searchquery>"),
                    speaker);
    EXPECT_EQ(names(recorder),
              (QStringList{kCPMAmazonNoSearchResultsErrorNotification, kCPMAmazonQueryListErrorNotification}));
    for (const auto &r : recorder.records())
        EXPECT_EQ(r.userInfo, fail);
    // Unlike TuneIn's, a failed Amazon search keeps the rows it finds. The query is stored
    // nonetheless.
    EXPECT_EQ(titles(amazon->currentRadioList()), QStringList{"row 5"});
    EXPECT_EQ(amazon->searchQueryText(), "zz");
    recorder.clear();
    // 64 is not the code for an empty result, so only the general error is posted.
    runQueuedAnswer(cpmAnswer("QueryList", "ng", "<cpname>Murfie</cpname><errcode>64</errcode>"), speaker);
    EXPECT_EQ(names(recorder), QStringList{kCPMMurphieQueryListErrorNotification});

    // Murfie's search tab comes as a list page.
    recorder.clear();
    withSubMenus(ZQSourceIDMurfie, {"Artists", "Albums"});
    runQueuedAnswer(Page{"Murfie", "Search", "Albums", "1", "0", "1", "1", rows(0, 1)}.list(), speaker);
    EXPECT_EQ(names(recorder), QStringList{kCPMMurphieQueryListNotification});
    // The root names the search tab, so the sub-menu is taken from the category, Albums.
    EXPECT_EQ(source(ZQSourceIDMurfie)->selectedSubmenuIndex(), 1u);
}

TEST_F(ServiceListHandlers, NumbersFromTheSpeakerCannotMisleadThePaging)
{
    struct Case
    {
        const char *name;
        Page page;
        quint64 total, current, start;
        qsizetype rows;
    };
    // The current count is start plus count as the speaker states them, not the number of rows.
    // Negative values become 0. A value beyond 64 bits is held at 9223372036854775807; twice that
    // is 18446744073709551614, which just fits an unsigned 64-bit count. The cases share Rdio's
    // source and depend on their order: the last one does not start at 0, so the two rows of the
    // case before it remain.
    const Case cases[] = {
        {"a total of -1", Page{"Rdio", "Browse", "L", "0", "0", "2", "-1", rows(0, 2)}, 0, 2, 0, 2},
        {"a negative start", Page{"Rdio", "Browse", "L", "0", "-5", "2", "2", rows(0, 2)}, 2, 2, 0, 2},
        {"a count beyond the rows", Page{"Rdio", "Browse", "L", "0", "0", "999999999", "3", rows(0, 2)}, 3,
         999999999, 0, 2},
        {"huge numbers", Page{"Rdio", "Browse", "L", "0", "99999999999999999999", "99999999999999999999", "1", ""},
         1, quint64(2) * quint64(std::numeric_limits<qint64>::max()), quint64(std::numeric_limits<qint64>::max()), 2},
    };
    for (const Case &c : cases) {
        runQueuedAnswer(c.page.list(), speaker);
        // Rdio's source is a plain content-provider source: the page lands without a root tab.
        const auto rdio = source(ZQSourceIDRdio);
        EXPECT_FALSE(std::dynamic_pointer_cast<ZQBrowsingCPMSource>(rdio)) << c.name;
        EXPECT_EQ(rdio->totalItemsCount(), c.total) << c.name;
        EXPECT_EQ(rdio->currentItemsCount(), c.current) << c.name;
        EXPECT_EQ(rdio->startItemsIndex(), c.start) << c.name;
        EXPECT_EQ(rdio->currentRadioList().size(), c.rows) << c.name;
        // The browsers ask for more only while the current count is below the total.
        EXPECT_GE(rdio->currentItemsCount(), rdio->totalItemsCount()) << c.name;
    }
}

TEST_F(ServiceListHandlers, AnswersForAMissingSourceAreAnnouncedAndStoredNowhere)
{
    // The speaker now lists Pandora only (with TuneIn and Amazon).
    qm::test::runAnswer(cpmAnswer("CpList", "ok",
                                  "<cplist><cp><cpid>0</cpid><signinstatus>1</signinstatus><cpname>Pandora</cpname>"
                                  "</cp></cplist>"),
                        speaker);
    ASSERT_FALSE(source(ZQSourceIDDeezer));
    qm::test::NotificationRecorder recorder({});
    runQueuedAnswer(Page{"Deezer", "Search", "L", "0", "0", "1", "1", rows(0, 1)}.list(), speaker);
    runQueuedAnswer(Page{"Deezer", "Search"}.search("ng"), speaker);
    runQueuedAnswer(Page{"Murfie", "Albums", "L", "0", "0", "1", "1", rows(0, 1)}.list(), speaker);
    // The notifications go out in the order of the answers, with no source to store the pages in.
    // An observer that looks the source up afterwards must expect to find none.
    EXPECT_EQ(names(recorder), (QStringList{kCPMDeezerRadioListNotification, kCPMDeezerQueryListErrorNotification,
                                            kCPMMurphieRadioListNotification}));
    // As with Nope in the dispatch table, a list answer whose service is not found leaves no
    // service selected.
    EXPECT_FALSE(speaker->selectedCPMSource());
}
