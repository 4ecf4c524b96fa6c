// The Wisp browser end to end: the Wisp source of a fake speaker (signed out: Wisp has no gate),
// its answers parsed by the real handlers, commands decoded on the fake's side. Opening, update
// per tab, the My Stations toasts, sign-in answers of any service, History, errors, and the
// return to the root list under a Favorites page.

#include "ui/services/ServiceBrowserFixtures.h"

#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQWispMusicViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QLabel>
#include <QTest>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kWisp = QStringLiteral("Wisp Music");
// This list and the ids below are parallel: index i is one sub-menu in both and also the number of
// its tab. History is index 3, so its id "33" is what a click on tab 3 is expected to send.
const QStringList kWispMenuNames = {"Stations", "My Stations", "Favorites", "History"};
const QStringList kWispMenuIds = {"30", "31", "32", "33"};

// Builds `count` list entries numbered from 0; for a count of 2 they are Station 0 with w0 and
// wm0, then Station 1 with w1 and wm1. Callers pass the same count again as the total of the
// answer, so both have to change together.
QString wispStations(int count, const QString &type = QStringLiteral("2"))
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(type, QStringLiteral("Station %1").arg(i), QStringLiteral("w%1").arg(i),
                             QStringLiteral("<artist>Wisp</artist><mediaid>wm%1</mediaid>").arg(i));
    return entries;
}

// The text of the toast on `window`, empty for none.
QString wispToastText(QWidget *window)
{
    // Takes the first labelled toast anywhere below the window, so one left from an earlier step
    // would be read as the new one. That is why the tests delete the toasts before they provoke
    // the next.
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        if (toast->label())
            return toast->label()->text();
    return {};
}

// Holds the Wisp source of one fake speaker and the root window shown for it. SetUp shows the root
// but loads nothing by hand; a test calls open() first, then moves with showTab(), and measures
// traffic as a difference from counts it took itself.
class WispBrowserTest
    : public qm::test::ServiceRootWindowTest<ZQWispMusicViewController, ZQWispMusicStackedViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base's SetUp only leaves that function, so without this check the
        // lines below would run on a speaker that may not be there.
        if (HasFatalFailure())
            return;
        wisp = std::dynamic_pointer_cast<ZQWispMusicCPMSource>(serviceSourceOf(speaker, ZQSourceIDWispMusic));
        ASSERT_NE(wisp, nullptr);
        wisp->setSignedIn(false);
        // The answer is in place before the root is shown, so whichever step asks first for the
        // sub-menus already gets all four.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kWisp, kWispMenuNames, kWispMenuIds));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // The index of the first request that counts. It is taken before showRoot, so what showing
        // the root sends is included in namesSinceStart().
        start = fake().requests().size();
        ASSERT_NO_FATAL_FAILURE(showRoot(wisp));
    }
    // Loads the root as its container would, then waits for two separate arrivals: the three
    // stations on tab 0 and the four sub-menus. The queues are run empty at the end so that counts
    // taken by a test afterwards don't catch leftovers of the opening.
    void open()
    {
        fake().setAnswer("GetCurrentRadioList", serviceListAnswer(kWisp, "Stations", "Stations", true, wispStations(3), 3));
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0 && top(0)->contentItems().size() == 3; }));
        ASSERT_TRUE(pumpUntil([&] { return wisp->submenus().size() == 4; }));
        drainQueues();
        pumpMainQueue();
        processEvents();
    }
    void clickTab(int index)
    {
        // The qualified call reaches the base's click; unqualified it would call this method again
        // without end. The pump afterwards runs what the click queued on the main queue.
        ServiceRootWindowTest::clickTab(index);
        pumpMainQueue();
    }
    // Shows tab `index` with a list of `count` stations under root `rootName`.
    void showTab(int index, int count)
    {
        // The answer is changed before the click because the click itself sends the request. The
        // wait below checks the list's size as well as the tab index, since the index moves before
        // the list arrives, as ATabClickRecordsNoTabUntilItsListArrives shows.
        fake().setAnswer("GetCurrentRadioList", serviceListAnswer(kWisp, kWispMenuNames[index], kWispMenuNames[index],
                                                                  true, wispStations(count), count));
        clickTab(index);
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == index && top(index)->contentItems().size() == count; }));
        drainQueues();
        pumpMainQueue();
    }
    QStringList namesSinceStart() { return names(fake(), start); }

    std::shared_ptr<ZQWispMusicCPMSource> wisp;
};

TEST_F(WispBrowserTest, OpensSignedOutWithItsTabsAndAsksForTheSubMenusTwice)
{
    const QStringList titles = {"Stations", "My Stations", "Favorites", "History"};
    ASSERT_EQ(root->viewControllers().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stack(i)->title(), titles[i]) << i;
    EXPECT_EQ(stack(0)->browserList()->className(), QStringLiteral("ZQWIspMusicBaseItemViewController"));
    EXPECT_EQ(stack(1)->browserList()->className(), QStringLiteral("ZQWIspMusicMyStationsBaseItemViewController"));
    EXPECT_EQ(stack(2)->browserList()->className(), QStringLiteral("ZQWIspMusicFavoritesBaseItemViewController"));
    EXPECT_EQ(stack(3)->browserList()->className(), QStringLiteral("ZQWIspMusicHistoryBaseItemViewController"));
    EXPECT_EQ(root->customizeDialVC()->title(), QStringLiteral("Customize Dial"));
    EXPECT_EQ(root->customizeDialVC()->view(), nullptr) << "built, never shown";

    open();
    EXPECT_EQ(root->registerSpeakerController(), nullptr) << "no sign-in gate";
    const QStringList sent = namesSinceStart();
    // The two requests are counted over showRoot and open() together, because `start` lies before
    // both.
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    qm::test::renderToPng(window, QStringLiteral("wisp_stations_tab"));

    // With My Stations shown, update only asks for the sub-menus.
    showTab(1, 2);
    // Both counts are taken after showTab, whose click asks for a list itself; from here on a
    // further request can only be put down to update().
    const int subMenus = sentCount("GetCpSubMenu");
    const int lists = sentCount("GetCurrentRadioList");
    root->update();
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    // That something was not sent can be checked only once the queues are empty, otherwise a late
    // list request would slip past the comparison.
    drainQueues();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), lists);
}

TEST_F(WispBrowserTest, LibraryAnswersToastByStatusAndReshowTheListInTheSelectedSubMenusTab)
{
    open();
    showTab(1, 2);
    // One and the same notification is posted for every case, so the text is chosen by the status
    // and not by the notification's name: "0" on an add still says Removed. An unknown status "2"
    // and a missing one raise no toast.
    const struct
    {
        QVariant status;
        QString toast;
    } cases[] = {{QStringLiteral("1"), QStringLiteral("Added to My Stations.")},
                 {QStringLiteral("0"), QStringLiteral("Removed from My Stations.")},
                 {QStringLiteral("2"), QString()},
                 {QVariant(), QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toString().toStdString());
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            delete toast;
        // One item is set where the tab showed two, so the size of 1 checked below means the list
        // was shown anew. The root number is 0 while tab 1 is selected, which tells the two
        // possible targets apart.
        wisp->setCurrentRadioList({qm::test::serviceItem("New", "2", kWisp)});
        wisp->setCurrentItemsCount(1);
        wisp->setTotalItemsCount(1);
        wisp->setRootElement(0);
        QVariantMap info;
        // An invalid QVariant stands for a status key that is left out altogether, not for one
        // with an empty value.
        if (c.status.isValid())
            info.insert(kZQCPMWispMusicStationStatusMessageKey, c.status);
        post(kCPMAddToLibraryNotification, info);
        EXPECT_EQ(wispToastText(window), c.toast);
        EXPECT_EQ(root->selectedTabIndex(), 1) << "the selected sub-menu's tab, not the root number's";
        EXPECT_EQ(top(1)->contentItems().size(), 1);
    }
    // A clock browse changes nothing, status or not.
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        delete toast;
    // Status "0" raised a toast in the loop above; here the browse-mode key comes with it and no
    // toast appears.
    post(kCPMRemovedFromLibraryNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")},
                                              {kZQCPMWispMusicStationStatusMessageKey, QStringLiteral("0")}});
    EXPECT_EQ(wispToastText(window), QString());
}

TEST_F(WispBrowserTest, AnyServicesSignInOnStationsRereadsThePresets)
{
    open();
    const int presets = sentCount("GetPresetList");
    // The identifier is that of another service, and the next notification carries none, yet both
    // make the root read the presets again while Stations is shown.
    post(kCPMSignInStatusNotification, {{kZQCPIdentifier, ZQSourceIDQobuz}});
    EXPECT_EQ(lastValues("GetPresetList", presets + 1), (QStringList{"0", "0"}));
    post(kCPMCpInfoNotification);
    EXPECT_TRUE(waitSent(fake(), "GetPresetList", presets + 2));
    // Elsewhere than Stations: update, but no presets.
    showTab(2, 2);
    drainQueues();
    const int later = sentCount("GetPresetList");
    const int subMenus = sentCount("GetCpSubMenu");
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, ZQSourceIDTidalHiFi}});
    // The sub-menu request proves the sign-out was handled. Only after it does the unchanged
    // preset count below say anything.
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    drainQueues();
    EXPECT_EQ(sentCount("GetPresetList"), later);
}

TEST_F(WispBrowserTest, HistorySelectsItsSubMenuThenReadsItsListAndActsOnNoRow)
{
    open();
    const int selects = sentCount("SetSelectCpSubMenu");
    const int lists = sentCount("GetCurrentRadioList");
    showTab(3, 3);
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", selects + 1), (QStringList{"33", "0", "40"}));
    EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "0", "0"}));
    const QStringList sent = namesSinceStart();
    // The last positions are compared because opening the root already sent list requests; the
    // sub-menu has to be selected on the speaker before its current list is read.
    EXPECT_LT(sent.lastIndexOf("SetSelectCpSubMenu"), sent.lastIndexOf("GetCurrentRadioList"));
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("wisp_history_tab"));

    ZQCustomMenuTableView *table = top(3)->contentTable();
    ASSERT_NE(table->menu(), nullptr);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    EXPECT_EQ(table->selectedRow(), -1);
    // The table does have a menu, as checked above, but for a row of History none is offered.
    // Click, menu request and double click all aim at the centre of row 1, a row that exists among
    // the three.
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(1).center(), true), nullptr);
    const int plays = sentCount("SetPlaySelect");
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(sentCount("SetPlaySelect"), plays);
}

TEST_F(WispBrowserTest, ATabClickRecordsNoTabUntilItsListArrives)
{
    open();
    ZQItemViewController *stations = root->selectedViewController();
    ASSERT_EQ(stations, stack(0));
    fake().setAnswer("GetCurrentRadioList", "");
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(3);
    ASSERT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "0", "0"}));
    pumpMainQueue();
    // Two states part here: the tab index follows the click at once, while the selected view
    // controller stays on Stations until a list for History comes in.
    EXPECT_EQ(root->selectedTabIndex(), 3);
    EXPECT_EQ(root->selectedViewController(), stations);

    // The list is sent as an event by the test itself, so the state between the click and the
    // arrival could be checked above without racing an answer.
    fake().pushEvent(serviceListAnswer(kWisp, "History", "History", true, wispStations(2), 2));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedViewController() == stack(3); }));
    EXPECT_EQ(top(3)->contentItems().size(), 2);
}

TEST_F(WispBrowserTest, AnErrorGoesByTheRootNumberBeforeItsToast)
{
    open();
    showTab(1, 2);
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        delete toast;
    // Tab 1 is shown and the error names Stations, so the change to tab 0 comes from the error's
    // root. The escaped ampersand has to appear as a plain one in the toast.
    fake().pushEvent(qm::test::serviceListErrorAnswer(kWisp, "Stations", "Nothing &amp; nowhere"));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0; }));
    EXPECT_EQ(wispToastText(window), QStringLiteral("Nothing & nowhere"));
}

TEST_F(WispBrowserTest, AListUnderAFavoritesPageReturnsToTheRootAfterTwoSeconds)
{
    open();
    showTab(2, 2);
    qm::test::FakeClock clock;
    wisp->setCurrentRadioList({qm::test::serviceItem("Jazz", "radio", kWisp), qm::test::serviceItem("Pop", "radio", kWisp)});
    wisp->setCurrentItemsCount(2);
    wisp->setTotalItemsCount(2);
    // A list that is not a category root, under a category name, is pushed as a page of its own:
    // the stack grows from one controller to two. Its items are of type "radio", which selects the
    // categories page.
    wisp->setCategoryRoot(false);
    wisp->setCategoryName(QStringLiteral("Genres"));
    wisp->setRootElement(2);
    wisp->setSelectedSubmenuIndex(2);
    post(kCPMWispMusicRadioListNotification);
    ASSERT_EQ(stack(2)->viewControllers().size(), 2);
    EXPECT_EQ(stack(2)->topViewController()->className(), QStringLiteral("ZQWispMusicCategoriesItemViewController"));
    // 1900 ms is just short of the two seconds and the page stays; another 200 ms makes 2100 and
    // it is gone. The main queue is pumped after each advance so that whatever the timer queued
    // there has run.
    clock.advance(std::chrono::milliseconds(1900));
    pumpMainQueue();
    EXPECT_EQ(stack(2)->viewControllers().size(), 2);
    clock.advance(std::chrono::milliseconds(200));
    pumpMainQueue();
    ASSERT_EQ(stack(2)->viewControllers().size(), 1);
    EXPECT_EQ(stack(2)->browserList()->contentItems().size(), 2);
}

TEST_F(WispBrowserTest, EachKindOfListOpensItsPage)
{
    auto item = [](const QString &type) { return qm::test::serviceItem(QStringLiteral("x"), type, kWisp); };
    const struct
    {
        QString type;
        QString page;
        QString nib;
    } cases[] = {
        {"radio", "ZQWispMusicCategoriesItemViewController", kZQSubContentTableView},
        {"container", "ZQWIspMusicMyStationsBaseItemViewController", kZQSubContentTableView},
        {"audio", "ZQWIspMusicBaseItemViewController", kZQSubContentTableView},
        {"11", "ZQWIspMusicBaseItemViewController", kZQSubContentTableView},
        {"4", "ZQWispMusicCategoriesItemViewController", kZQSubContentTableView},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        wisp->setCurrentRadioList({item(c.type)});
        // The page is chosen from the source's current list, not from the name passed in, so the
        // list is set before each call. "audio" gives the plain base page even though the stack
        // asked is that of My Stations.
        auto page = stack(1)->subControllerForCategoryName(QStringLiteral("Name"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->className(), c.page);
        EXPECT_EQ(page->nibName(), c.nib);
    }
    wisp->setCurrentRadioList({});
    // Without an item there is no type to choose by, and no page is made.
    EXPECT_EQ(stack(0)->subControllerForCategoryName(QStringLiteral("Name")), nullptr);
    // Pages are made by class name, so a plain item controller is registered under the tracks name
    // before a list of type "10" asks for it.
    classes.add<ZQCPMItemViewController>(QStringLiteral("ZQWispMusicTracksItemViewController"));
    wisp->setCurrentRadioList({item(QStringLiteral("10"))});
    auto table = stack(0)->subControllerForCategoryName(QStringLiteral("Tracks"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->className(), QStringLiteral("ZQWispMusicTracksItemViewController"));
    EXPECT_EQ(table->nibName(), QString(kZQWispMusicArtTrackArtistItemViewControllerNibName));
}

} // namespace
