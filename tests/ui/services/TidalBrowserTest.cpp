// The Tidal browser end to end: the Tidal source of a fake speaker, its answers parsed by the real
// handlers, commands decoded on the fake's side. Opening after the sub-menu answer, tabs that
// stand for sub-menus, lists placed by the last selected sub-menu, the search error, drill-down
// and back, and the page each kind of list opens (the track table by name or its stand-in).

#include "ui/services/ServiceBrowserFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/services/ZQTidalViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QPushButton>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

// Runs the Tidal root view against a scripted speaker, from the stored answer through the source
// to the tab and page that show it. SetUp signs the source in and shows the root, and `open` loads
// the service and waits until the first sub-menu is selected. Tests then change the stored answer
// before the action that requests it, since the fake replies with whatever is set at that moment.
// Where a list lands depends on the source's selected sub-menu while the observed speaker is the
// selected one, and on the list's root number otherwise. Commands are counted from `start`, taken
// after the root was shown.
const QString kTidal = QStringLiteral("Tidal HiFi");
// Serves both as the expected tab titles and as the sub-menu names in the fake's answer. Tab and
// sub-menu numbers are equal here: tab 4 is "Genres" with id "14".
const QStringList kTidalTabTitles = {"New", "TIDAL Rising", "TIDAL Discovery", "Playlists", "Genres", "My Music"};
// Ids unlike the positions, as a speaker may send them.
const QStringList kTidalMenuIds = {"10", "11", "12", "13", "14", "15"};

// Builds folder entries with ids f0, f1 and so on, so a double click on row 1 must send "f1". The
// prefix changes the names but not the ids, which lets a test tell an inner list from an outer one
// by its titles.
QString tidalContainers(int count, const QString &prefix = QStringLiteral("Folder"))
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(QStringLiteral("0"), QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("f%1").arg(i));
    return entries;
}

// Builds track entries whose ids restart at 0, so in a list with folders in front a track's id is
// not its row number.
QString tidalTracks(int count)
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(QStringLiteral("1"), QStringLiteral("Track %1").arg(i), QStringLiteral("%1").arg(i),
                             QStringLiteral("<artist>Mara Field</artist><mediaid>t%1</mediaid>").arg(i));
    return entries;
}

// The track table as the content views will register it.
class RecordingTrackTable : public ZQCPMItemViewController
{
};

class TidalBrowserTest
    : public qm::test::ServiceRootWindowTest<ZQTidalViewController, ZQTidalStackedViewController>
{
protected:
    // Leaves early if the speaker fixture failed, since a fatal assertion in a called function
    // does not stop this one.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        tidal = std::dynamic_pointer_cast<ZQTidalHiFiCPMSource>(serviceSourceOf(speaker, ZQSourceIDTidalHiFi));
        ASSERT_NE(tidal, nullptr);
        ASSERT_EQ(tidal->name(), kTidal);
        tidal->setSignedIn(true);
        // Stored now because opening will ask for the sub-menus, and the first selection waits for
        // this answer.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kTidal, kTidalTabTitles, kTidalMenuIds));
        ASSERT_NO_FATAL_FAILURE(showRoot(tidal));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Taken after the root is shown and its sends have settled, so the tests count just what
        // they cause themselves.
        start = fake().requests().size();
    }
    QStringList namesSinceStart() { return names(fake(), start); }
    // Opens the browser; the first sub-menu's list is `answer`.
    void open(const std::string &answer)
    {
        fake().setAnswer("SetSelectCpSubMenu", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        // No tab is selected until the sub-menus have come, so this wait covers both the sub-menu
        // answer and the selection that follows it.
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        pumpMainQueue();
        processEvents();
    }
    void clickTab(int index)
    {
        ServiceRootWindowTest::clickTab(index);
        pumpMainQueue();
    }

    std::shared_ptr<ZQTidalHiFiCPMSource> tidal;
};

TEST_F(TidalBrowserTest, OpeningSelectsTheFirstSubMenuOnceTheSubMenusHaveCome)
{
    // The six stacks and their titles exist before a sub-menu has arrived, so they do not come
    // from the speaker's answer.
    ASSERT_EQ(root->viewControllers().size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(stack(i)->title(), kTidalTabTitles[i]) << i;
        EXPECT_EQ(stack(i)->browserList()->className(), QStringLiteral("ZQTidalBaseItemViewController"));
    }
    EXPECT_EQ(tidal->submenus().size(), 0) << "no sub-menus yet";
    // Two folders and three tracks make the total of 5: rows 0 and 1 are folders, rows 2 to 4 are
    // Track 0 to Track 2. The row numbers used below rest on this order.
    open(serviceListAnswer(kTidal, "New", "New", true, tidalContainers(2) + tidalTracks(3), 5));
    EXPECT_EQ(lastValues("SetSelectCpSubMenu"), (QStringList{"10", "0", "40"})) << "entry 0's id, not its position";
    const QStringList sent = namesSinceStart();
    EXPECT_EQ(sent.count("GetCpSubMenu"), 1);
    // The selection needs an id from the sub-menu answer, so the request for the sub-menus has to
    // go out first.
    EXPECT_LT(sent.indexOf("GetCpSubMenu"), sent.indexOf("SetSelectCpSubMenu"));
    EXPECT_FALSE(sent.contains("GetCurrentRadioList")) << sent.join(' ').toStdString();
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ZQCPMItemViewController *page = top(0);
    // The first list fills the stack's own root page; no second page is pushed for it.
    ASSERT_EQ(page, stack(0)->browserList().get());
    ASSERT_EQ(page->contentItems().size(), 5);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    // Row 2 is the first track. The cast checks that a track gets the cell with the extra text at
    // the right, where the artist stands.
    auto *trackCell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(
        page->tableViewViewForTableColumn(page->contentTable(), nullptr, 2));
    ASSERT_NE(trackCell, nullptr);
    EXPECT_EQ(trackCell->rightTextView()->text(), QStringLiteral("Mara Field"));
    EXPECT_EQ(page->contentTable()->menu(), nullptr) << "the Tidal page has no menu";
    // Row 3 less the two folders is Track 1, whose id is "1". Sending the row number would give
    // "3".
    page->doubleClickRow(3);
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"1"});
    qm::test::renderToPng(window, QStringLiteral("tidal_new_tab"));

    // A second opening asks again without waiting: the source holds the sub-menus now.
    root->serviceDidLoad();
    // The 2 asks for the second selection, with the same values as the first.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", 2), (QStringList{"10", "0", "40"}));
}

TEST_F(TidalBrowserTest, ATabSelectsItsSubMenuAndItsListLandsThereWhateverItsRoot)
{
    open(serviceListAnswer(kTidal, "New", "New", true, tidalContainers(2), 2));
    const int lists = sentCount("GetCurrentRadioList");
    // The answer names Playlists, sub-menu 3, although tab 4 is the one selected below. The
    // mismatch is deliberate: it shows that the selected sub-menu decides the place and not the
    // root given in the list.
    fake().setAnswer("SetSelectCpSubMenu", serviceListAnswer(kTidal, "Playlists", "Playlists", true, tidalContainers(4, "Genre"), 4));
    // Selects the tab and calls the delegate method directly instead of using `clickTab`, whose
    // pump could let the answer in and remove the loader before it is checked.
    root->tabBarController()->selectViewControllerWithIndex(4);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    // Checked before the answer can come back and take it down.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    EXPECT_EQ(tidal->selectedSubmenuIndex(), 4u);
    pumpMainQueue();
    // "14" is the id of entry 4, sent by the tab change; `open` had sent the first selection.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", 2), (QStringList{"14", "0", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return top(4)->contentItems().size() == 4; })) << "the Playlists list shows in Genres";
    EXPECT_EQ(root->selectedTabIndex(), 4);
    EXPECT_EQ(tidal->rootElement(), 3) << "its root-tab number says Playlists";
    drainQueues();
    // Checked after draining, so a list request that was still on its way would be seen.
    EXPECT_EQ(sentCount("GetCurrentRadioList"), lists) << "a tab click sends no list request of its own";

    // Another speaker's list of the same service is placed by its root-tab number.
    tidal->setRootElement(5);
    auto other = arrive(3);
    // Posted for the other speaker, so it must be ignored although the source's root number now
    // points to another tab.
    post(kCPMTidalHiFiRadioListNotification, {}, other);
    EXPECT_EQ(root->selectedTabIndex(), 4) << "not the speaker the root observes";
    // For the observed speaker while another is selected: by root-tab number.
    select(other);
    // The same notification for the observed speaker, now while `other` is selected: this time the
    // list is placed by root number and tab 5 comes up.
    post(kCPMTidalHiFiRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 5);
    select(speaker);
    // A clock browse changes nothing.
    post(kCPMTidalHiFiRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 5);
}

TEST_F(TidalBrowserTest, ASearchErrorKeepsTheTabAndReadsItsListOnce)
{
    open(serviceListAnswer(kTidal, "New", "New", true, tidalContainers(2), 2));
    fake().setAnswer("SetSelectCpSubMenu", serviceListAnswer(kTidal, "Genres", "Genres", true, tidalContainers(3), 3));
    clickTab(4);
    ASSERT_TRUE(pumpUntil([&] { return top(4)->contentItems().size() == 3; }));
    // Counted after the Genres list has landed, so `lists + 1` is the one read that the first
    // search error causes.
    const int lists = sentCount("GetCurrentRadioList");
    fake().setAnswer("GetCurrentRadioList", std::string());
    fake().pushEvent(qm::test::serviceListErrorAnswer(kTidal, "Search", "Nothing &amp; nowhere"));
    EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(root->selectedTabIndex(), 4);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    fake().pushEvent(qm::test::serviceListErrorAnswer(kTidal, "Search", "again"));
    // Search has root number 6, while the tabs run from 0 to 5. There is no tab for it, so the
    // selection stays at 4.
    ASSERT_TRUE(pumpUntil([&] { return tidal->rootElement() == 6; }));
    drainQueues();
    pumpMainQueue();
    // The second error adds no read. Draining and pumping first gives such a request time to show
    // up.
    EXPECT_EQ(sentCount("GetCurrentRadioList"), lists + 1) << "once until a list comes";
    // An error for My Music selects that tab and reads nothing.
    fake().pushEvent(qm::test::serviceListErrorAnswer(kTidal, "My Music", "down"));
    // My Music is root number 5 and has a tab, so this error moves the selection, unlike the
    // search errors.
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 5; }));
}

TEST_F(TidalBrowserTest, AContainerListOpensABasePageWithItsBackBar)
{
    open(serviceListAnswer(kTidal, "New", "New", true, tidalContainers(3), 3));
    ZQCPMItemViewController *page = top(0);
    // Marked as not a root list and named "Folder 1", which is why it opens as a second page and
    // why that name appears in the back bar.
    fake().setAnswer("GetSelectRadioList", serviceListAnswer(kTidal, "New", "Folder 1", false, tidalContainers(2, "Inner"), 2));
    page->doubleClickRow(1);
    // "f1" is the id of the folder in row 1, taken from the entry.
    EXPECT_EQ(lastValues("GetSelectRadioList"), (QStringList{"f1", "0", "40", "0"}));
    ASSERT_TRUE(pumpUntil([&] { return stack(0)->viewControllers().size() == 2; }));
    processEvents();
    ZQCPMItemViewController *sub = top(0);
    EXPECT_EQ(sub->className(), QStringLiteral("ZQTidalBaseItemViewController"));
    EXPECT_EQ(sub->nibName(), QString(kZQSubContentTableView));
    EXPECT_EQ(sub->backTitle(), QStringLiteral("Folder 1"));
    ASSERT_NE(sub->backButton(), nullptr);
    EXPECT_TRUE(sub->backButton()->isVisible());
    qm::test::renderToPng(window, QStringLiteral("tidal_sublist_back_bar"));
    fake().setAnswer("GetUpperRadioList", std::string());
    sub->backButton()->click();
    // The back button asks the speaker for the upper list; this checks the command that goes out.
    EXPECT_EQ(lastValues("GetUpperRadioList"), (QStringList{"0", "0", "0"}));
}

TEST_F(TidalBrowserTest, EachKindOfListOpensItsPage)
{
    auto item = [](const QString &type) { return qm::test::serviceItem(QStringLiteral("x"), type, kTidal); };
    struct Case
    {
        QString type; // null: an empty list
        QString page; // empty: none
    };
    // Three kinds, "audio", "11" and "10", belong to the track table and fall back to the base
    // page while that table is not registered. An empty list opens no page.
    const Case cases[] = {
        {"radio", "ZQTidalCategoriesItemViewController"}, {"container", "ZQTidalBaseItemViewController"},
        {"audio", "ZQTidalBaseItemViewController"},       {"11", "ZQTidalBaseItemViewController"},
        {"10", "ZQTidalBaseItemViewController"},          {"album", "ZQTidalCategoriesItemViewController"},
        {"7", "ZQTidalCategoriesItemViewController"},     {QString(), QString()},
    };
    ZQTidalStackedViewController *genres = stack(4);
    int subMenus = sentCount("GetCpSubMenu");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        tidal->setCurrentRadioList(c.type.isNull() ? ZQCPMSource::Items() : ZQCPMSource::Items{item(c.type)});
        // Started and read back around each call, because googletest allows one capture at a time
        // and each case needs its own log text.
        testing::internal::CaptureStderr();
        auto page = genres->subControllerForCategoryName(QStringLiteral("Name"));
        const std::string logged = testing::internal::GetCapturedStderr();
        // The count rises by one per call, also for the empty list that returns no page.
        EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", ++subMenus)) << "the sub-menus are asked for first";
        EXPECT_EQ(page ? page->className() : QString(), c.page);
        if (page) {
            EXPECT_EQ(page->nibName(), QString(kZQSubContentTableView));
        }
        const bool track = c.type == "audio" || c.type == "11" || c.type == "10";
        // Checks both directions: the message must appear for the three track kinds and must be
        // absent for the others, among them "container", which gets the same base page by right.
        EXPECT_EQ(logged.find("ZQTidalTracksItemViewController is not registered") != std::string::npos, track) << logged;
    }

    // Registered, the track table comes from the registry with its own interface file.
    classes.add<RecordingTrackTable>(QStringLiteral("ZQTidalTracksItemViewController"));
    tidal->setCurrentRadioList({item(QStringLiteral("audio"))});
    auto table = genres->subControllerForCategoryName(QStringLiteral("Tracks"));
    ASSERT_TRUE(dynamic_cast<RecordingTrackTable *>(table.get()));
    // The class name is the one it was registered under, not the name of the C++ class behind it.
    EXPECT_EQ(table->className(), QStringLiteral("ZQTidalTracksItemViewController"));
    EXPECT_EQ(table->nibName(), QStringLiteral("ZQTidalArtTrackArtistItemViewController"));
}

TEST_F(TidalBrowserTest, SignedOutTheCoverStandsInForTheSignInScreen)
{
    // Signed out after the root was shown but before loading, so the opening itself has to notice
    // it and put up the cover.
    tidal->setSignedIn(false);
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr) << "no Tidal screen registered: the cover";
    EXPECT_EQ(cover->view()->parentWidget(), root->view());
    // The cover shows "TIDAL", which differs from the source's own name, "Tidal HiFi".
    EXPECT_EQ(cover->standInView()->titleLabel()->text(), QStringLiteral("TIDAL"));
    drainQueues();
    pumpMainQueue();
    // Checked after draining, so a late command would be caught. Opening while signed out must
    // neither select a sub-menu nor read a list.
    EXPECT_FALSE(namesSinceStart().contains("SetSelectCpSubMenu"));
    EXPECT_FALSE(namesSinceStart().contains("GetCurrentRadioList"));
}

} // namespace
