// The 8tracks, Murfie and JUKE browsers end to end: each service's source of a fake speaker, its
// answers parsed by the real handlers, commands decoded on the fake's side. Tabs and their
// sub-menus, where lists and errors land, 8tracks' retry of the top list, Murfie's tabs matched by
// name, the page each kind of list opens, the rows of the list pages and a render of each browser.

#include "ui/services/ServiceBrowserFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQ8TracksBaseItemViewController.h"
#include "ui/services/ZQ8TracksViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQJUKECategoriesItemViewController.h"
#include "ui/services/ZQJUKEViewController.h"
#include "ui/services/ZQMurfieViewController.h"
#include "ui/services/ZQServiceStationsItemViewController.h"
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QLabel>
#include <QMenu>

#include <memory>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

// A refused list answer (radiolist-failed.xml's shape) with its error code.
std::string mixtapeErrorAnswer(const QString &cpname, const QString &root, int code,
                               const QString &method = QStringLiteral("RadioList"))
{
    // The two-string arg() fills %1 and %2 in one pass, which leaves %3 as the lowest marker for
    // the code. With root "Home" and code 6003 the body ends in <root>Home</root><errmessage>Not
    // now</errmessage><errcode>6003</errcode>. The closing "ng" marks the answer as refused.
    return qm::test::cpmAnswerText(method,
                                   QStringLiteral("<cpname>%1</cpname><root>%2</root><errmessage>Not now</errmessage>"
                                                  "<errcode>%3</errcode>")
                                       .arg(cpname, root)
                                       .arg(code),
                                   QStringLiteral("ng"));
}

// Adds to the service fixture what the three browsers are tested for alike: which page a stack
// would open for a given list. Root is the browser's root controller. Because the base class
// depends on it, inherited members have to be reached through this-> in here, while the concrete
// fixtures further down can name them directly.
template<class Root>
class MixtapeBrowserTest : public qm::test::ServiceRootTest<Root>
{
protected:
    using Base = qm::test::ServiceRootTest<Root>;
    // Cross-casts the tab's stack to the interface that picks sub-pages. The result is null for a
    // stack that does not implement it, and callers use it unchecked, so `tab` must be one of the
    // browser's own tabs.
    ZQCPMStackeViewControllerProtocol *chooser(int tab)
    {
        return dynamic_cast<ZQCPMStackeViewControllerProtocol *>(this->stack(tab));
    }
    // The class and interface file of the page a stack gives for a list of `types` named `category`.
    std::pair<QString, QString> pageFor(int tab, const QString &category, const QStringList &types)
    {
        // Only the category name is passed to the stack, so the item types have to reach it
        // through the service's current list. Their order matters: {"audio", "radio"} and
        // {"radio", "audio"} are different cases, as the first item decides.
        ZQCPMSource::Items items;
        for (const QString &type : types)
            items.append(this->item(type));
        // This replaces the service's list and is not undone. A test that asks for a page
        // afterwards without pageFor has to set its own list first.
        this->service->setCurrentRadioList(items);
        auto page = chooser(tab)->subControllerForCategoryName(category);
        if (!page)
            return {QStringLiteral("<none>"), QStringLiteral("<none>")};
        return {page->className(), page->nibName()};
    }
};

// ---- 8tracks

class EightTracksBrowserTest : public MixtapeBrowserTest<ZQ8TracksViewController>
{
protected:
    // The speaker has to exist before it is marked, and the mark has to be set before build()
    // makes the browser, otherwise the first check of the retry test would pass without the view
    // load having cleared anything.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so without this
        // check the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        classes.add<ZQ8TracksTracksItemViewController>(QStringLiteral("ZQ8TracksTracksItemViewController"));
        // Left set by an earlier error: the view load clears it.
        speaker->setCurrentRadioListStatus(true);
        // Names and ids pair up by position: Home is e0, Explore e1, Search e2. Tab and sub-menu
        // numbers agree for the first two, which is why the tests can look up menuIds[tab]
        // directly; Search is a sub-menu without a tab.
        build(ZQSourceID8Tracks, QStringLiteral("8tracks"), {"Home", "Explore", "Search"}, {"e0", "e1", "e2"});
    }
    void openHome()
    {
        // Four entries under the root "Home", with the 4 at the end matching them. The two tracks
        // differ on purpose: the first has an artist and a picture address on the local machine,
        // the second just a media id, so the rendered tab shows both kinds of row.
        open(serviceListAnswer(name, "Home", "Home", true,
                               menuEntry("0", "Favorite Tracks", "fav") + menuEntry("0", "Collections", "col")
                                   + menuEntry("1", "Harbour Lights", "t1",
                                               "<artist>Mara Field</artist><mediaid>8t1</mediaid>"
                                               "<thumbnail>http://127.0.0.1:1/h.jpg</thumbnail>")
                                   + menuEntry("1", "Night Train", "t2", "<mediaid>8t2</mediaid>"),
                               4));
    }
    // The mark is the speaker's own list status, the same flag SetUp leaves set. True means a 6003
    // has used up its retry.
    bool retried() { return speaker->currentRadioListStatus(); }
    // Pushes error `code` for Home and returns how many top-list retries were sent since: once a
    // marker answer behind the error is handled the error has been, and a marker command behind
    // any retry it sent has reached the fake.
    int retriesAfterError(int code)
    {
        // Flushes commands still on their way before counting, so that an earlier
        // GetSelectRadioList arriving late is not taken for a retry.
        settleSends(speaker);
        const int before = sentCount("GetSelectRadioList");
        fake().pushEvent(mixtapeErrorAnswer(name, "Home", code));
        // The order of the two waits matters: the error must be handled first, because a retry is
        // sent from its handling. Waiting for the sends first could finish before the retry was
        // even queued.
        settleAnswers();
        settleSends(speaker);
        return sentCount("GetSelectRadioList") - before;
    }
};

// Follows one session through: the tabs as built, the first Home list, a click on each tab with
// the commands it sends, and last a search answer that arrives while Home is shown and has to
// bring Explore forward.
TEST_F(EightTracksBrowserTest, HomeAndExploreSelectTheirSubMenusAndASearchLandsInExplore)
{
    ASSERT_EQ(root->viewControllers().size(), 2);
    EXPECT_EQ(stack(0)->title(), qm::localized("Home"));
    EXPECT_EQ(stack(1)->title(), qm::localized("Explore"));
    for (int tab = 0; tab < 2; ++tab) {
        EXPECT_EQ(stack(tab)->browserList()->className(), QStringLiteral("ZQ8TracksBaseItemViewController"));
        EXPECT_EQ(stack(tab)->browserList()->nibName(), QString(kZQContentTableView));
    }
    EXPECT_EQ(root->favoritesVC().get(), stack(0));
    EXPECT_EQ(root->browserVC().get(), stack(1));

    openHome();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 2) << "at the view load and at the gate";
    // Compares the first two values alone. A first load asks with "0", "40", whereas the request a
    // click on Home sends further down is "0", "0", "0", so the values tell the two apart.
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ASSERT_EQ(top(0)->contentItems().size(), 4);
    EXPECT_FALSE(rootLoader());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("eighttracks_home_tab"));

    // Explore asks for nothing of its own; Home asks for the main list.
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Home is already shown after openHome(), so Explore goes first; that way both clicks are real
    // tab changes.
    for (int tab : {1, 0}) {
        SCOPED_TRACE(tab);
        // Counts are taken anew in each round, since the fake's log keeps growing over the whole
        // test.
        const int picks = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        clickTab(tab);
        EXPECT_TRUE(rootLoader());
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
        // For tab 1 this expects "e1", "0", "40", and for tab 0 "e0", "0", "40".
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{menuIds[tab], "0", "40"}));
        if (tab == 0) {
            ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
            EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
        }
        // A missing request cannot be waited for. Settling first gives a stray list request from
        // Explore time to arrive, so that the exact count below means something.
        settle();
        EXPECT_EQ(sentCount("GetCurrentRadioList"), lists + (tab == 0 ? 1 : 0));
    }

    // A search answer (root "Search") is shown in Explore.
    fake().pushEvent(serviceListAnswer(name, "Search", "Search", true,
                                       menuEntry("2", "Late Night Jazz", "s1") + menuEntry("2", "Jazz Brunch", "s2"), 2,
                                       0, -1, QStringLiteral("QueryList")));
    // Waits for both effects together, the tab change and the two items, so the checks after it do
    // not run between them.
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1 && top(1)->contentItems().size() == 2; }));
    // Has to come before searchVC() is called, because that call makes the stack.
    EXPECT_FALSE(root->hasSearchVC()) << "the search stack is made only on request";
    auto search = root->searchVC();
    EXPECT_EQ(search->title(), qm::localized("Search"));
    // Making the search stack must leave the tab bar as it was, with Home and Explore.
    EXPECT_EQ(root->tabBarController()->viewControllers().size(), 2) << "never a tab";
}

// Walks the retry mark through its changes. A first 6003 sends one retry and sets the mark, and
// further errors then send nothing. A tab change, error 58 and a request for the upper list each
// clear it. After the first two another 6003 is pushed to show that the retry really is available
// again, not just that the flag reads false.
TEST_F(EightTracksBrowserTest, Error6003RetriesTheTopListOnceUntilATabChangeOrError58)
{
    EXPECT_FALSE(retried()) << "cleared when the view loaded";
    openHome();
    EXPECT_FALSE(retried());
    ASSERT_EQ(retriesAfterError(6003), 1);
    // The retry asks for the top list with four values, unlike the "0", "40" of the ordinary list
    // request.
    EXPECT_EQ(sent(fake(), "GetSelectRadioList").last().values, (QStringList{"0", "0", "40", "0"}));
    EXPECT_TRUE(retried());
    EXPECT_EQ(retriesAfterError(6003), 0) << "a second 6003 sends nothing";
    EXPECT_EQ(retriesAfterError(5), 0) << "other codes send nothing";

    // A tab change rearms the retry.
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    clickTab(1);
    // Read before the next error is pushed, since that error sets the mark again.
    EXPECT_FALSE(retried());
    EXPECT_EQ(retriesAfterError(6003), 1);
    // The pushed error names the root "Home", so it moves the browser back from Explore to tab 0.
    EXPECT_EQ(root->selectedTabIndex(), 0) << "the error selects the tab of its root";
    // Error 58 only clears the mark.
    EXPECT_EQ(retriesAfterError(58), 0);
    // The 6003 just above the 58 had set the mark, so false here can come from nothing but the 58.
    EXPECT_FALSE(retried());
    EXPECT_EQ(retriesAfterError(6003), 1);
    // Asking for the upper list clears it too.
    stack(0)->backToUpperList();
    // The mark was set again by the last 6003, so the check below does see it being cleared by the
    // request for the upper list.
    ASSERT_TRUE(waitSent(fake(), "GetUpperRadioList"));
    EXPECT_FALSE(retried());
    EXPECT_FALSE(toastShown()) << "list errors show no toast";
}

// Posts each notification in a state where it should act and in one where it should not: a saved
// preset with Home and then Explore shown, a sign-out for Murfie and then for 8tracks.
TEST_F(EightTracksBrowserTest, PresetsFollowHomeOnlyAndOnlyAn8tracksSignOutCounts)
{
    openHome();
    settle();
    // A saved preset re-reads the presets on Home only.
    const int presets = sentCount("GetPresetList");
    post(kCPM8TracksSavePresetNotification);
    // Waits for one request more than the count taken after settling, so presets read while the
    // browser opened do not satisfy it.
    ASSERT_TRUE(waitSent(fake(), "GetPresetList", presets + 1));
    EXPECT_EQ(sent(fake(), "GetPresetList").last().values.mid(0, 2), (QStringList{"0", "0"}));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    ASSERT_TRUE(pickTab(1));
    settle();
    // Remembers the length of the fake's log. namesSince(before) then lists whatever was sent
    // after this point, so an empty result rules out every command and not just GetPresetList.
    size_t before = fake().requests().size();
    post(kCPM8TracksSavePresetNotification);
    settle();
    EXPECT_EQ(namesSince(before), QStringList()) << "Explore shown: nothing";

    // A sign-out of another service changes nothing.
    before = fake().requests().size();
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDMurfie)}});
    settle();
    EXPECT_EQ(namesSince(before), QStringList());
    // Explore was picked above and must still be shown, so the foreign sign-out has not moved the
    // tab either.
    EXPECT_EQ(root->selectedTabIndex(), 1);

    // An 8tracks one re-runs the gate: signed out, the sign-in cover.
    service->setSignedIn(false);
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceID8Tracks)}});
    // Stops the test if there is no cover, since the next lines dereference it.
    ASSERT_NE(root->registerSpeakerController(), nullptr);
    EXPECT_EQ(root->registerSpeakerController()->view()->parentWidget(), root->view());
    EXPECT_TRUE(root->registerSpeakerController()->view()->isVisible());
}

// Runs the page choice as a table, then asks twice more for "Favorite Tracks" to read the buy
// flag, which class and interface file alone do not show.
TEST_F(EightTracksBrowserTest, TheFirstItemChoosesThePageAndFavoriteTracksBuysOnHomeOnly)
{
    const QString tracks = QStringLiteral("ZQ8TracksTracksItemViewController");
    const QString categories = QStringLiteral("ZQ8TracksCategoriesItemViewController");
    const QString base = QStringLiteral("ZQ8TracksBaseItemViewController");
    const QString buy = kZQ8TracksBuyTrackItemViewControllerNibName;
    const QString plain = kZQ8TracksTrackItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    // The name "Favorite Tracks" counts only together with tracks: with "radio" first, Home gives
    // the categories page despite the name. In {"audio", "radio"} the first item wins and a track
    // page opens. An empty list splits the tabs: Home still gives the categories page, Explore
    // gives none.
    const struct
    {
        int tab;
        QString category;
        QStringList types; // empty: an empty list
        QString className, nib;
    } cases[] = {
        {0, "Favorite Tracks", {"audio"}, tracks, buy},
        {1, "Favorite Tracks", {"audio"}, tracks, plain},
        {0, "Favorite Tracks", {"radio"}, categories, sub},
        {0, "Mixes", {"audio", "radio"}, tracks, plain},
        {1, "Mixes", {"11"}, tracks, plain},
        {0, "Mixes", {"10"}, tracks, plain},
        {0, "Mixes", {"radio"}, categories, sub},
        {1, "Mixes", {"container"}, base, sub},
        {0, "Mixes", {"genre"}, categories, sub},
        {0, "Favorite Tracks", {}, categories, sub},
        {1, "Mixes", {}, "<none>", "<none>"},
    };
    for (const auto &c : cases) {
        // Names the tab, category and types in a failure message, since the cases share the same
        // two checks.
        SCOPED_TRACE(QStringLiteral("%1 on tab %2 with %3").arg(c.category).arg(c.tab).arg(c.types.join(',')).toStdString());
        // Lets the sub-menu request of the previous case arrive before it is counted, otherwise it
        // could satisfy this case's wait.
        settle();
        const int subMenus = sentCount("GetCpSubMenu");
        EXPECT_EQ(pageFor(c.tab, c.category, c.types), std::make_pair(c.className, c.nib));
        EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1)) << "the sub-menus are asked for first";
    }
    // The last case of the table left an empty list behind, for which Explore opens no page, so a
    // track has to be put back first.
    service->setCurrentRadioList({item("audio")});
    // The page is made for the call: the test holds it while it reads it.
    const auto buying = std::dynamic_pointer_cast<ZQ8TracksTracksItemViewController>(
        chooser(0)->subControllerForCategoryName(QStringLiteral("Favorite Tracks")));
    // The cast gives null both when no page was made and when it is of another class, so this
    // check covers the type as well.
    ASSERT_NE(buying, nullptr);
    EXPECT_TRUE(buying->buyFlag()) << "the buy column";
    const auto plainTable = std::dynamic_pointer_cast<ZQ8TracksTracksItemViewController>(
        chooser(1)->subControllerForCategoryName(QStringLiteral("Favorite Tracks")));
    ASSERT_NE(plainTable, nullptr);
    EXPECT_FALSE(plainTable->buyFlag());
}

// Covers two list notifications that must leave the screen alone: one whose list is empty, and one
// that belongs to browsing for the alarm clock.
TEST_F(EightTracksBrowserTest, AnEmptyExploreListOpensNoPageAndAClockListChangesNothing)
{
    openHome();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    ASSERT_TRUE(pickTab(1));
    settle();
    // Keeps the address of the page on top, so the check after the post proves it is the same page
    // and not merely one that looks alike.
    auto *explore = top(1);
    service->setCurrentRadioList({});
    // The notification below carries no data, so the handler can learn about the list only from
    // state set beforehand: the empty list, the root element and the category flag.
    browsing->setRootElement(1);
    service->setCategoryRoot(false);
    post(kCPM8TracksRadioListNotification);
    EXPECT_EQ(top(1), explore) << "no page for an empty list";
    // A list browsed for the alarm clock leaves the tab and the overlay.
    ZQLoaderView::showLoaderOnView(root->view());
    // Number 0 belongs to Home while Explore is shown, so a list handled in the ordinary way would
    // change the tab. The overlay is put up by hand for the same reason: its staying shows that
    // the handler did not clear it.
    browsing->setRootElement(0);
    post(kCPM8TracksRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_TRUE(rootLoader());
}

// ---- Murfie

class MurfieBrowserTest : public MixtapeBrowserTest<ZQMurfieViewController>
{
protected:
    // Same order as for 8tracks, but with no page class registered here; the test that needs the
    // track page registers it itself.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The ids are letters, not numbers, so that a sub-menu found by position can be told from
        // one found by name. Artist and Albums become tabs, Search does not.
        build(ZQSourceIDMurfie, QStringLiteral("Murfie"), {"Artist", "Albums", "Search"}, {"m-ar", "m-al", "m-se"});
    }
    void openArtist()
    {
        // The artist field of the first two entries holds a count of albums, that of the track a
        // real name, so the render shows both uses of the second text.
        open(serviceListAnswer(name, "Artist", "Artist", true,
                               menuEntry("0", "Mara Field", "a1", "<artist>12 albums</artist>")
                                   + menuEntry("0", "The Quiet Hours", "a2", "<artist>3 albums</artist>")
                                   + menuEntry("1", "Low Tide", "t1", "<artist>Mara Field</artist><mediaid>mf1</mediaid>"),
                               3));
    }
};

// After the usual checks the fake's sub-menus are put in another order than the tabs. A browser
// that went by position would then pick the wrong id for both tabs.
TEST_F(MurfieBrowserTest, ATabSelectsTheSubMenuOfItsNameAndAsksTheStackNothing)
{
    ASSERT_EQ(root->viewControllers().size(), 2);
    EXPECT_EQ(stack(0)->title(), qm::localized("Artist"));
    EXPECT_EQ(stack(1)->title(), qm::localized("Albums"));
    // The two accessors lie the other way round than in 8tracks: here the browser stack is Artist
    // and the favourites stack is Albums.
    EXPECT_EQ(root->browserVC()->identificator(), QStringLiteral("Artist"));
    EXPECT_EQ(root->favoritesVC()->identificator(), QStringLiteral("Albums"));
    for (int tab = 0; tab < 2; ++tab)
        EXPECT_EQ(stack(tab)->browserList()->className(), QStringLiteral("ZQMurfieHomeItemViewController"));

    openArtist();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 2);
    // The list of the first answer lands in the tab of the selected sub-menu (0 before any pick).
    ASSERT_EQ(top(0)->contentItems().size(), 3);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("murfie_artist_tab"));

    // The speaker lists Albums first: the tabs find their sub-menus by name, not by position.
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(name, {"Albums", "Artist", "Search"}, {"m-al", "m-ar", "m-se"}));
    // A new answer in the fake changes nothing by itself. The service has to ask again, and the
    // wait below makes sure the new order is in place before a tab is clicked.
    service->cpSubMenu();
    ASSERT_TRUE(pumpUntil([&] { return service->submenus().first()->name() == QLatin1String("Albums"); }));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // With Albums now first, position 0 holds m-al, yet tab 0 must send m-ar; tab 1 likewise sends
    // m-al although position 1 holds m-ar.
    const struct
    {
        int tab;
        QString id;
    } picks[] = {{0, "m-ar"}, {1, "m-al"}};
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.tab);
        settle();
        // A search text is set and the overlay removed before the click, so that the empty text
        // and the visible overlay afterwards are both the click's doing.
        service->setSearchQueryText(QStringLiteral("blue"));
        ZQLoaderView::removeLoaderFromView(root->view());
        const size_t before = fake().requests().size();
        const int selections = sentCount("SetSelectCpSubMenu");
        clickTab(pick.tab);
        EXPECT_EQ(service->searchQueryText(), QString()) << "the search text is cleared";
        EXPECT_TRUE(rootLoader());
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", selections + 1));
        settle();
        // Compares the whole list of commands, so a GetCurrentRadioList following the selection,
        // as 8tracks sends for Home, would fail here.
        EXPECT_EQ(namesSince(before), QStringList{"SetSelectCpSubMenu"}) << "no stack request";
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{pick.id, "0", "40"}));
        EXPECT_EQ(root->selectedTabIndex(), pick.tab);
    }
}

// The names have to match in full: "Artists" is not "Artist", so tab 0 has no sub-menu to select,
// while Albums still finds its own.
TEST_F(MurfieBrowserTest, ATabWithoutASubMenuOfItsNameSendsNothing)
{
    // The speaker's error root is "Artists"; a sub-menu of that name matches no tab.
    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(name, {"Artists", "Albums"}, {"x0", "x1"}));
    // Keeps the fixture's count in line with the answer set above, two sub-menus where SetUp built
    // three, before the browser is opened.
    menuCount = 2;
    openArtist();
    ASSERT_TRUE(pumpUntil([&] { return service->submenus().size() == 2 && service->submenus().first()->name() == "Artists"; }));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    // Moves to Albums first, so the click on Artist below is a change of tab.
    ASSERT_TRUE(pickTab(1));
    settle();
    // Takes away any overlay left by the Albums pick; otherwise the check that there is none could
    // fail for the wrong reason.
    ZQLoaderView::removeLoaderFromView(root->view());
    const size_t before = fake().requests().size();
    clickTab(0);
    settle();
    EXPECT_EQ(namesSince(before), QStringList());
    EXPECT_FALSE(rootLoader()) << "no overlay either";
    // The tab itself still changes, even though nothing is sent for it.
    EXPECT_EQ(root->selectedViewController(), stack(0));
}

// Goes through the ways a tab is chosen: by sub-menu number for a list of the selected speaker, by
// root for an error, and by root-tab number once another speaker is selected. In between it checks
// that a failing search causes a single re-read.
TEST_F(MurfieBrowserTest, ListsLandBySubMenuForTheSelectedSpeakerAndErrorsByRoot)
{
    openArtist();
    listNumbered(kCPMMurphieRadioListNotification, 1, {item("0", "a"), item("0", "b")});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_EQ(top(1)->contentItems().size(), 2);
    EXPECT_FALSE(rootLoader());
    // An error for the search (root-tab number 2) re-reads the shown stack once, then only toasts.
    fake().setAnswer("GetCurrentRadioList", std::string());
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    settle();
    int lists = sentCount("GetCurrentRadioList");
    clickTab(0);
    settle();
    // Counted after the click has settled, so the one extra request expected below can only come
    // from the error.
    lists = sentCount("GetCurrentRadioList");
    fake().pushEvent(mixtapeErrorAnswer(name, "Search", 5));
    ASSERT_TRUE(pumpUntil([&] { return toastShown(); }));
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1)) << "the Artist stack re-reads";
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    settle();
    // The same error a second time, with no list in between. The single re-read of this run is
    // already spent, so just the toast is left.
    fake().pushEvent(mixtapeErrorAnswer(name, "Search", 5));
    settle();
    pumpMainQueue();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), lists + 1) << "once per failure run";
    // An error for Albums selects Albums.
    fake().pushEvent(mixtapeErrorAnswer(name, "Albums", 5));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
    // With another speaker selected the root-tab number places the list.
    select(arrive(3));
    listNumbered(kCPMMurphieRadioListNotification, 1, {item("0", "c")});
    EXPECT_EQ(root->selectedTabIndex(), 0);
}

// Posts the same error twice with Albums shown and changes nothing but the list type: type 1
// leaves Albums in place, type 0 brings Artist back.
TEST_F(MurfieBrowserTest, APresetErrorReturnsToArtistUnlessOfAnotherListTypeWithAlbumsShown)
{
    openArtist();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    ASSERT_TRUE(pickTab(1));
    settle();
    post(kCPMMurphiePresetListErrorNotification,
         {{kZQErrorMessageKey, QStringLiteral("No presets")}, {kZQCPMTuneInPresetListTypeMessageKey, 1}});
    EXPECT_TRUE(toastShown());
    // Has to be read before the second post, which does change the tab.
    EXPECT_EQ(root->selectedTabIndex(), 1) << "only the toast";
    post(kCPMMurphiePresetListErrorNotification,
         {{kZQErrorMessageKey, QStringLiteral("No presets")}, {kZQCPMTuneInPresetListTypeMessageKey, 0}});
    EXPECT_EQ(root->selectedTabIndex(), 0);
    EXPECT_EQ(root->selectedViewController(), stack(0));
    // Returning to Artist must not leave the browser waiting under an overlay.
    EXPECT_FALSE(rootLoader());
}

// Calls serviceDidLoad() once per tab. With Artist it reads the list again under an overlay, which
// has to go by itself when the list is in; with Albums the sub-menus are the one thing asked for.
TEST_F(MurfieBrowserTest, UpdateReReadsWithArtistShownAndOnlyRefocusesWithAlbums)
{
    openArtist();
    settle();
    int lists = sentCount("GetCurrentRadioList");
    root->serviceDidLoad();
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    // A full read with "0", "40", not the "0", "0", "0" that follows an error.
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values.mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_TRUE(rootLoader());
    ASSERT_TRUE(pumpUntil([&] { return !rootLoader(); }));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    ASSERT_TRUE(pickTab(1));
    settle();
    // Clears what the pick left behind, so the last check of the test speaks for serviceDidLoad()
    // alone.
    ZQLoaderView::removeLoaderFromView(root->view());
    const size_t before = fake().requests().size();
    // The count serves to wait until the expected command has arrived, the log position to show
    // that nothing else came with it.
    const int subMenus = sentCount("GetCpSubMenu");
    root->serviceDidLoad();
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    settle();
    EXPECT_EQ(namesSince(before), QStringList{"GetCpSubMenu"});
    EXPECT_FALSE(rootLoader());
}

// Runs each case on both tabs with the same expected page, which shows that the tab plays no part
// in Murfie's choice.
TEST_F(MurfieBrowserTest, TheFirstItemChoosesThePageAndAnEmptyListNone)
{
    classes.add<ZQMurfieTracksItemViewController>(QStringLiteral("ZQMurfieTracksItemViewController"));
    const QString sub = kZQSubContentTableView;
    const QString categories = QStringLiteral("ZQMurfieCategoriesItemViewController");
    const QString tracks = kZQMurfieArtTrackArtistItemViewControllerNibName;
    // Again the first item decides: {"container", "audio"} opens the base page although a track
    // follows, {"11", "audio"} the track page. Types "radio" and "7" both give the categories
    // page, and an empty list gives none on either tab, unlike on 8tracks' Home.
    const struct
    {
        QStringList types;
        QString className, nib;
    } cases[] = {
        {{}, "<none>", "<none>"},
        {{"radio"}, categories, sub},
        {{"container", "audio"}, "ZQMurfieBaseItemViewController", sub},
        {{"audio"}, "ZQMurfieTracksItemViewController", tracks},
        {{"11", "audio"}, "ZQMurfieTracksItemViewController", tracks},
        {{"10"}, "ZQMurfieTracksItemViewController", tracks},
        {{"7"}, categories, sub},
    };
    for (int tab = 0; tab < 2; ++tab)
        for (const auto &c : cases)
            EXPECT_EQ(pageFor(tab, "Any", c.types), std::make_pair(c.className, c.nib))
                << tab << " " << c.types.join(',').toStdString();
}

// ---- JUKE

class JukeBrowserTest : public MixtapeBrowserTest<ZQJUKEViewController>
{
protected:
    // Four sub-menus but three tabs: Search stands second and has no tab, so from MYJUKE on the
    // tab number is one less than the sub-menu's. MYJUKE, tab 1, has the id j2.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        build(ZQSourceIDJuke, QStringLiteral("JUKE"), {"Home", "Search", "MYJUKE", "JUKE World"},
              {"j0", "j1", "j2", "j3"});
    }
    void openHome()
    {
        // One entry each of the types 0, 7, 4 and 1, so the rendered Home tab shows four different
        // kinds of row at once.
        open(serviceListAnswer(name, "Home", "Home", true,
                               menuEntry("0", "Track Charts", "tc") + menuEntry("7", "Summer Hits", "p1")
                                   + menuEntry("4", "Blue Hour", "al", "<artist>Mara Field</artist>")
                                   + menuEntry("1", "Northern Line", "5", "<artist>The Quiet Hours</artist><mediaid>j5</mediaid>"),
                               4));
    }
};

// Clicks through the three tabs and separates Home from the others: Home hides its page and waits
// for the list of the selected sub-menu, while MYJUKE and JUKE World also read their own list at
// once.
TEST_F(JukeBrowserTest, ThreeTabsSelectSubMenusZeroTwoAndThree)
{
    const QStringList titles = {qm::localized("Home"), qm::localized("MYJUKE"), qm::localized("JUKE World")};
    ASSERT_EQ(root->viewControllers().size(), 3);
    for (int tab = 0; tab < 3; ++tab) {
        EXPECT_EQ(stack(tab)->title(), titles[tab]);
        EXPECT_EQ(stack(tab)->browserList()->className(), QStringLiteral("ZQJUKEBaseItemViewController"));
    }
    EXPECT_EQ(root->JukeHomeVC().get(), stack(0));
    EXPECT_EQ(root->myJukeVC().get(), stack(1));
    EXPECT_EQ(root->jukeWorldVC().get(), stack(2));

    openHome();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 2);
    ASSERT_EQ(top(0)->contentItems().size(), 4);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("juke_home_tab"));

    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Maps a tab to its place among the sub-menus, leaving out 1 for Search. Tab 1 gives
    // entries[1] = 2 and so "j2", tab 2 gives "j3".
    const int entries[] = {0, 2, 3};
    // Home is shown from the start, so it comes last to make each click a change of tab.
    for (int tab : {1, 2, 0}) {
        SCOPED_TRACE(tab);
        const int picks = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        clickTab(tab);
        EXPECT_TRUE(rootLoader());
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{menuIds[entries[tab]], "0", "40"}));
        // Lets any late request arrive before Home's count is compared, as Home is expected to
        // send none.
        settle();
        if (tab == 0) {
            EXPECT_EQ(sentCount("GetCurrentRadioList"), lists) << "Home waits for the sub-menu's list";
            EXPECT_TRUE(top(0)->view()->isHidden());
            EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack(0)->view())) << "under its own overlay";
        } else {
            ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
            EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
        }
    }
    // Home's list shows its page again.
    listNumbered(kCPMJUKERadioListNotification, 0, {item("0", "a")});
    // The hidden page must come back with the list, or Home would stay blank after each pick.
    EXPECT_FALSE(top(0)->view()->isHidden());
}

// Places lists by number, first for the selected speaker and then for another one, and after that
// pushes errors for MYJUKE and JUKE World to compare what each of them sends.
TEST_F(JukeBrowserTest, ListsLandInTabsZeroZeroOneTwoAndErrorsAskOnceForMyJuke)
{
    openHome();
    // The reverse of the tab-to-sub-menu map, with one addition: number 1, Search, has no tab and
    // lands in Home. So 2 goes to tab 1 and 3 to tab 2.
    const int tabOf[] = {0, 0, 1, 2};
    for (int number = 0; number < 4; ++number) {
        listNumbered(kCPMJUKERadioListNotification, number, {item("0", QStringLiteral("n%1").arg(number))});
        EXPECT_EQ(root->selectedTabIndex(), tabOf[number]) << number;
        // Each list has a single item, so a size of 1 shows that it replaced what was there; Home,
        // for one, held four.
        EXPECT_EQ(top(tabOf[number])->contentItems().size(), 1) << number;
        EXPECT_FALSE(rootLoader());
    }
    // With another speaker selected the root-tab number places it.
    auto other = arrive(3);
    select(other);
    // Sub-menu number 0 alone would mean Home. The root-tab number 3 passed at the end decides
    // instead and leads to tab 2, by the same map as above.
    listNumbered(kCPMJUKERadioListNotification, 0, {item("0", "w")}, 3);
    EXPECT_EQ(root->selectedTabIndex(), 2);
    // The original speaker has to be selected again, and the change handled, before its errors are
    // pushed.
    select(speaker);
    pumpMainQueue();

    // A MYJUKE error re-reads once, then only toasts.
    fake().setAnswer("GetCurrentRadioList", std::string());
    settle();
    // Taken after settling, so the re-read caused by the first error is the only one in the
    // difference.
    const int lists = sentCount("GetCurrentRadioList");
    fake().pushEvent(mixtapeErrorAnswer(name, "MYJUKE", 5));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1 && toastShown(); }));
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    settle();
    fake().pushEvent(mixtapeErrorAnswer(name, "MYJUKE", 5));
    settle();
    pumpMainQueue();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), lists + 1) << "no second re-read before a list or a pick";
    // A JUKE World error only toasts.
    const size_t before = fake().requests().size();
    fake().pushEvent(mixtapeErrorAnswer(name, "JUKE World", 5, QStringLiteral("QueryList")));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 2; }));
    settle();
    EXPECT_EQ(namesSince(before), QStringList());
}

// The name "Track Charts" has an effect on Home alone, where it outweighs the type of the first
// item. The same name on the other tabs is in the table to show that it falls back to the type
// there.
TEST_F(JukeBrowserTest, TrackChartsOpensTheArtTableFromHomeAndByTypeElsewhere)
{
    classes.add<ZQJUKETracksItemViewController>(QStringLiteral("ZQJUKETracksItemViewController"));
    const QString tracks = QStringLiteral("ZQJUKETracksItemViewController");
    const QString categories = QStringLiteral("ZQJUKECategoriesItemViewController");
    const QString art = kZQJUKEArtTrackArtistItemViewControllerNibName;
    const QString plain = kZQJUKETracksItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    // On Home "container" and "radio" both open the art table under "Track Charts", but an empty
    // list gives the categories page even there. On tab 1 the same name with "audio" opens the
    // track page with the plain interface file. In contrast to Murfie, no case ends without a
    // page.
    const struct
    {
        int tab;
        QString category;
        QStringList types;
        QString className, nib;
    } cases[] = {
        {0, "Track Charts", {"container"}, tracks, art},
        {0, "Track Charts", {"radio"}, tracks, art},
        {0, "Track Charts", {}, categories, sub},
        {1, "Track Charts", {"container"}, "ZQJUKEBaseItemViewController", sub},
        {1, "Track Charts", {"audio"}, tracks, plain},
        {2, "Track Charts", {"radio"}, categories, sub},
        {0, "Other", {"11"}, tracks, plain},
        {2, "Other", {"10"}, tracks, plain},
        {1, "Other", {"genre"}, categories, sub},
        {2, "Other", {}, categories, sub},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pageFor(c.tab, c.category, c.types), std::make_pair(c.className, c.nib))
            << c.category.toStdString() << " on " << c.tab << " with " << c.types.join(',').toStdString();
}

// ---- the list pages

class MixtapePagesTest : public qm::test::ListPageTest
{
};

// Checks the rows in two steps: first the plain description that row() works out from an item and
// the playing item, then the views a shown list builds from it, along with the menu entry that
// plays a row.
TEST_F(MixtapePagesTest, EightTracksRowsByKind)
{
    using I = ZQServiceRow::Image;
    auto container = qm::test::serviceItem("Collections", "container", "8tracks");
    // The container is given an artist so that its absence from the row below is a decision by
    // kind and not for want of a name.
    container->setArtist(QStringLiteral("Ada"));
    auto pictured = qm::test::serviceItem("Harbour Lights", "audio", "8tracks");
    pictured->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/h.jpg"));
    auto bare = qm::test::serviceItem("Night Train", "audio", "8tracks");
    auto caption = qm::test::serviceItem("Play me some...", "text", "8tracks");

    // A null second argument stands for nothing playing.
    const ZQServiceRow c = ZQ8TracksBaseItemViewController::row(*container, nullptr);
    EXPECT_EQ(c.cell, QString(kZQCategoryCell));
    EXPECT_EQ(c.image, I::Named);
    EXPECT_EQ(c.imageName, QStringLiteral("tunein_icon"));
    // No value means the row has no second text at all. It differs from the empty string expected
    // for the track below, which has the field but nothing to put in it.
    EXPECT_EQ(c.right, std::nullopt) << "no artist";
    EXPECT_EQ(c.stopped, ZQServiceRow::Marquee::Main);
    EXPECT_FALSE(c.playing);
    // The same item is passed as row and as playing item, so this row is marked as playing. The
    // next one gets another item as the playing one and must not be.
    const ZQServiceRow p = ZQ8TracksBaseItemViewController::row(*pictured, pictured.get());
    EXPECT_EQ(p.cell, QString(kZQItemImageWithDescriptionCell));
    EXPECT_EQ(p.right, QString()) << "an item without artist: the empty text";
    EXPECT_EQ(p.image, I::Cached);
    EXPECT_TRUE(p.playing);
    EXPECT_TRUE(p.mainFont && p.rightFont);
    const ZQServiceRow b = ZQ8TracksBaseItemViewController::row(*bare, pictured.get());
    // Without a picture address the track gets the cell without an image, so there is nothing to
    // load for it later.
    EXPECT_EQ(b.cell, QString(kZQItemCell));
    EXPECT_EQ(b.image, I::None);
    EXPECT_FALSE(b.playing);
    // An empty cell name is how the description says that a caption gets no view; the drawn list
    // below returns null for it.
    EXPECT_TRUE(ZQ8TracksBaseItemViewController::row(*caption, nullptr).cell.isEmpty());

    // Drawn: the icon on the container, no picture request for the track without an address, and
    // "Play Station" plays the selected row.
    auto source = serviceSourceOf(speaker, ZQSourceID8Tracks);
    // The rows are 0 for the caption, 1 for the container and 2 for the bare track; the numbers
    // used from here on refer to that order.
    auto *list = show(std::make_unique<ZQ8TracksBaseItemViewController>(QString(kZQContentTableView)), source,
                      {caption, container, bare});
    ZQCustomMenuTableView *table = list->contentTable();
    EXPECT_EQ(list->tableViewViewForTableColumn(table, nullptr, 0), nullptr) << "the caption has no view";
    auto *folder = qobject_cast<ZQCustomImageTextCellView *>(list->tableViewViewForTableColumn(table, nullptr, 1));
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(folder->imageView(), nullptr);
    EXPECT_FALSE(folder->imageView()->pixmap().isNull()) << "tunein_icon";
    list->tableViewViewForTableColumn(table, nullptr, 2);
    // Read after all three rows have been asked for. The container's icon comes from the resources
    // by name, so it counts for no request either.
    EXPECT_EQ(list->imageRequests(), 0);
    ASSERT_NE(table->menu(), nullptr);
    QAction *play = table->menu()->actions().at(0);
    EXPECT_EQ(play->text(), qm::localized("Play Station"));
    EXPECT_EQ(list->tableViewMenuForRows(table, {0}), nullptr) << "not over the caption";
    const int plays = sentCount("SetPlaySelect");
    play->trigger();
    // Nothing is expected to be sent, so there is nothing to wait for. Draining the queues gives a
    // wrongly sent command the chance to show up in the count.
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(sentCount("SetPlaySelect"), plays) << "no row selected: nothing";
    table->selectRowIndexes({2}, false);
    play->trigger();
    ASSERT_TRUE(waitSent(fake(), "SetPlaySelect", plays + 1));
    // Row 2 is the bare track, so its content id among the values proves that the selected row was
    // played and not, say, the first.
    EXPECT_TRUE(sent(fake(), "SetPlaySelect").last().values.contains(bare->contentId()));
}

// Compares the row descriptions for five types, then draws a playlist and an album that hold the
// same stored picture to show what the difference between Thumbnail and ThumbnailOnly means on
// screen.
TEST_F(MixtapePagesTest, JukeCategoryRowsShowTheStoredCoverOnlyForPlaylistsAndStations)
{
    using I = ZQServiceRow::Image;
    // Each entry gets the same title and artist, so differences between the rows come from the
    // type alone. The artist shows up for "album" and for none of the others.
    auto entry = [](const QString &type) {
        auto item = qm::test::serviceItem(QStringLiteral("T"), type, QStringLiteral("JUKE"));
        item->setArtist(QStringLiteral("Ada"));
        return item;
    };
    const struct
    {
        QString type, cell;
        I image;
        std::optional<QString> right;
    } cases[] = {{"7", kZQCategoryImageCell, I::Thumbnail, std::nullopt},
                 {"radio", kZQCategoryImageCell, I::Thumbnail, std::nullopt},
                 {"album", kZQCategoryWithDescriptionCell, I::ThumbnailOnly, QStringLiteral("Ada")},
                 {"artist", kZQCategoryCell, I::None, std::nullopt},
                 {"container", kZQCategoryCell, I::None, std::nullopt}};
    for (const auto &c : cases) {
        const ZQServiceRow row = ZQJUKECategoriesItemViewController::row(*entry(c.type));
        EXPECT_EQ(row.cell, c.cell) << c.type.toStdString();
        EXPECT_EQ(row.image, c.image) << c.type.toStdString();
        EXPECT_EQ(row.right, c.right) << c.type.toStdString();
        EXPECT_EQ(row.main, QStringLiteral("T"));
    }
    EXPECT_FALSE(ZQJUKECategoriesItemViewController().fixedRowHeight().has_value());
    EXPECT_TRUE(ZQJUKECategoriesItemViewController().menuKey().isEmpty());

    // Drawn before any picture arrives (the addresses lead nowhere): the playlist shows its stored
    // cover, the album nothing.
    auto playlist = entry("7");
    playlist->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/p.jpg"));
    // A small filled image, set on the item directly, stands in for a cover that was loaded
    // earlier.
    QImage stored(8, 8, QImage::Format_ARGB32);
    stored.fill(Qt::red);
    playlist->setAlbumThumbnail(stored);
    auto album = entry("album");
    album->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/a.jpg"));
    // The album has a stored cover too; were it left out, the empty image view below would prove
    // nothing.
    album->setAlbumThumbnail(stored);
    auto source = serviceSourceOf(speaker, ZQSourceIDJuke);
    auto *list = show(std::make_unique<ZQJUKECategoriesItemViewController>(QString(kZQSubContentTableView)), source,
                      {playlist, album});
    auto *first = qobject_cast<ZQCustomImageTextCellView *>(list->tableViewViewForTableColumn(list->contentTable(), nullptr, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->imageView()->pixmap().isNull()) << "the stored cover at once";
    auto *second = qobject_cast<ZQCustomImageTextCellView *>(list->tableViewViewForTableColumn(list->contentTable(), nullptr, 1));
    ASSERT_NE(second, nullptr);
    // ThumbnailOnly keeps the view empty although a cover is stored, until a picture is delivered
    // for the row.
    EXPECT_TRUE(second->imageView()->pixmap().isNull()) << "only a delivered picture";
}

class MixtapeImagesTest : public qm::test::ServiceSpeakerTest
{
};

// Looks the images up by name, so an icon that was renamed or left out of the resources fails here
// and not as a blank spot in a browser.
TEST_F(MixtapeImagesTest, EveryImageTheBrowsersNameResolves)
{
    for (const QString &identifier : {QString(ZQSourceID8Tracks), QString(ZQSourceIDMurfie), QString(ZQSourceIDJuke)}) {
        auto source = serviceSourceOf(speaker, identifier);
        // Stops at a service the speaker does not offer, since its source is dereferenced on the
        // next line.
        ASSERT_NE(source, nullptr) << identifier.toStdString();
        EXPECT_FALSE(qm::ui::imageNamed(source->iconName()).isNull()) << source->iconName().toStdString();
    }
    // Not the icon of one of the three sources, so the loop does not cover it; the container rows
    // of 8tracks name it.
    EXPECT_FALSE(qm::ui::imageNamed(QStringLiteral("tunein_icon")).isNull());
}

} // namespace
