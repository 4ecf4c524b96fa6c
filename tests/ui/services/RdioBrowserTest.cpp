// The Rdio browser, made by name through the application's class table over a test source (a
// browsing source "Rdio", "6", on a fake speaker's speaker: the factory gives Rdio a plain source
// and no source of the application names this root). Its tabs by the root element, the sub-menus
// picked, Search without sub-menu or overlay, errors, the sign-in gate, and the base stack's
// sectioned list page.

#include "ui/services/ServiceFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQRdioBaseItemViewController.h"
#include "ui/services/ZQRdioViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"


namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

const QString kRdioName = QStringLiteral("Rdio");
const QStringList kRdioMenus = {"Browse", "Your Music", "Search"};
// Ids unlike the positions 0-2, so an expected "41" proves that the sub-menu's id was sent and not
// the tab's index.
const QStringList kRdioMenuIds = {"40", "41", "42"};

// An Rdio entry; `cat` its category text (none: no "cat", category 13).
QString rdioEntry(const QString &type, const QString &title, const QString &id, const QString &cat = QString(),
                  const QString &extra = QString())
{
    // The test is for null, not for empty: a default QString() leaves the attribute out, while an
    // empty but non-null text would still write cat="".
    const QString attribute = cat.isNull() ? QString() : QStringLiteral(" cat=\"%1\"").arg(cat);
    // The five-argument arg() replaces in a single pass, so a "%1" inside a title would stay as it
    // is. The id is used twice: "7" gives the content id 7 and the media id m-7. Nothing is
    // escaped here, so titles must already be valid XML text.
    return QStringLiteral("<menuitem type=\"%1\"%2><title>%3</title><contentid>%4</contentid>"
                          "<artist>Ida Vale</artist><mediaid>m-%4</mediaid>%5</menuitem>")
        .arg(type, attribute, title, id, extra);
}

// The root name is passed on twice and `count` is not derived from `entries`: the caller must give
// the number of entries it joined.
std::string rdioList(const QString &root, const QString &entries, int count, const QString &browseMode = "0")
{
    std::string answer = qm::test::serviceListAnswer(kRdioName, root, root, true, entries, count);
    if (browseMode != QLatin1String("0")) {
        const std::string from = "<browsemode>0</browsemode>";
        // Relies on the fixture's answer holding the element in exactly this spelling. Without a
        // match find() gives npos and replace() throws std::out_of_range, so a changed fixture
        // fails loudly.
        answer.replace(answer.find(from), from.size(), "<browsemode>" + browseMode.toStdString() + "</browsemode>");
    }
    return answer;
}

// A search-results page class as the search-result pages register it.
class RdioSearchResultsPage : public ZQCPMItemViewController
{
public:
    using ZQCPMItemViewController::ZQCPMItemViewController;
};

// Puts the test's own browsing source on the speaker, makes the root by name over it and records
// where the request log stood before the root existed. Tests then drive the root through open(),
// clickTab(), pushed events or posted notifications, and read the result from the tabs and from
// the log.
class RdioBrowserTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would run on a half-built speaker.
        if (HasFatalFailure())
            return;
        // Has to come before controllerNamed(), which finds the root's class by its name in this
        // table.
        registerShellClasses(registry);
        // The test source takes the place of the plain one.
        if (auto plain = serviceSourceOf(speaker, ZQSourceIDRdio))
            speaker->cpmSources()->removeSource(plain);
        rdio = std::make_shared<ZQBrowsingCPMSource>(kRdioName, QString(ZQSourceIDRdio));
        rdio->setSpeaker(speaker);
        speaker->cpmSources()->insertSource(rdio);
        // The lookup by id must give this very object, since the tests change `rdio` and expect
        // the root to follow it.
        ASSERT_EQ(serviceSourceOf(speaker, ZQSourceIDRdio), rdio);
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kRdioName, kRdioMenus, kRdioMenuIds));
        // These two are waited for so that they cannot turn up later among the requests counted
        // from `start`.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Taken before the root is made, so the sub-menu request of the view load is part of what
        // names(fake(), start) lists.
        start = fake().requests().size();
        // Counted beforehand so that the wait at the end is for one more request and an earlier
        // one cannot satisfy it.
        const int subMenus = sentCount("GetCpSubMenu");
        made = ZQServiceViewController::controllerNamed(registry, QStringLiteral("ZQRdioViewController"), rdio);
        // A borrowed pointer into `made`. It is null both when no controller was made and when it
        // is of another class, and the assertion below stops the set-up in either case.
        root = dynamic_cast<ZQRdioViewController *>(made.get());
        ASSERT_NE(root, nullptr);
        window = fillingWindow(root->view(), QSize(900, 560));
        ASSERT_TRUE(showAndWait(window));
        // The view load's sub-menu request has reached the speaker before a test counts.
        ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    }
    // Runs even after a failed SetUp, hence the null checks. A parent widget deletes its children,
    // so the view leaves its window before the controller goes, and the controller goes before the
    // base class takes the speaker down.
    void TearDown() override
    {
        if (made && made->view())
            made->view()->setParent(nullptr);
        made.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Used ahead of assertions that something did not happen, where there is no condition to wait
    // for: whatever is still queued gets its chance to run and break the expectation.
    void settle()
    {
        drainQueues();
        pumpMainQueue();
        processEvents();
    }
    // `browse` must be a list of the Browse root with at least one entry, or the wait fails. The
    // sign-in and the answer are set before the load calls because the gate looks at the one and
    // the browse fetches the other. A failed assertion here ends this helper, not the calling
    // test.
    void open(const std::string &browse)
    {
        rdio->setSignedIn(true);
        fake().setAnswer("GetCurrentRadioList", browse);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0 && !top(0)->contentItems().isEmpty(); }));
        settle();
    }
    // Does both halves of a click: the tab bar changes its selection, then the root gets the
    // delegate call. The order counts, since the second call passes on the controller that the
    // first has just selected.
    void clickTab(int index)
    {
        root->tabBarController()->selectViewControllerWithIndex(index);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    }
    ZQCPMStackedViewController *stack(int tab) { return dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(tab).get()); }
    // The cast result of stack() is used unchecked, so `tab` must be an index from 0 to 2.
    ZQCPMItemViewController *top(int tab)
    {
        return dynamic_cast<ZQCPMItemViewController *>(stack(tab)->topViewController().get());
    }
    bool rootCovered() { return ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }

    ZQShellClassRegistry registry;
    std::shared_ptr<ZQBrowsingCPMSource> rdio;
    std::shared_ptr<ZQServiceViewController> made;
    // Points into the object owned by `made` and must not be used once that is reset.
    ZQRdioViewController *root = nullptr;
    QWidget *window = nullptr;
    size_t start = 0;
};

// No load call and no browse answer here: the three stacks must stand as soon as the view has
// loaded, before there is a list to show.
TEST_F(RdioBrowserTest, MadeByNameWithThreeTabsThatAskTheSubMenusAtLoad)
{
    EXPECT_EQ(root->className(), QStringLiteral("ZQRdioViewController"));
    const auto tabs = root->viewControllers();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(root->viewControllers(), tabs) << "the same stacks on every read";
    const QStringList titles = {"Browse", "Your Music", "Search"};
    const QStringList stacks = {"ZQRdioBrowseStackedViewController", "ZQRdioMusicStackedViewController",
                                "ZQRdioSearchStackedViewController"};
    const QStringList pages = {"ZQRdioBrowserBaseItemViewController", "ZQRdioMusicBaseItemViewController",
                               "ZQRdioSearchItemViewController"}; // the search page, from the class table
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stack(i)->title(), titles[i]);
        EXPECT_EQ(stack(i)->className(), stacks[i]);
        EXPECT_EQ(stack(i)->browserList()->className(), pages[i]);
        EXPECT_EQ(stack(i)->browserList()->nibName(), QString(kZQContentTableView));
    }
    EXPECT_EQ(root->browserVC().get(), stack(0));
    EXPECT_EQ(root->favoritesVC().get(), stack(1));
    EXPECT_EQ(root->searchVC().get(), stack(2));
    // Pages opened below the main list take the sub-list interface file, while the main lists
    // checked above take the content one.
    EXPECT_EQ(stack(0)->itemSubListWithCategoryName("x")->nibName(), QString(kZQSubContentTableView));
    EXPECT_EQ(stack(1)->itemSubListWithCategoryName("x")->className(), QStringLiteral("ZQRdioMusicBaseItemViewController"));
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu"));
    settle();
    // Compares the whole log since `start`: loading the view asks for the sub-menus once, and
    // neither browses nor picks.
    EXPECT_EQ(names(fake(), start), QStringList{"GetCpSubMenu"});

    // Once the search-result page is registered, the Search tab's pages are of its class.
    ZQShellClassRegistry withResults;
    withResults.add<RdioSearchResultsPage>(QStringLiteral("ZQRdioSearchItemViewController"));
    ZQRdioSearchStackedViewController search;
    // The stack stands alone here, so it gets the table directly, ahead of the load after which
    // its main page is expected to exist.
    search.setClassRegistry(&withResults);
    search.loadViewIfNeeded();
    EXPECT_EQ(search.browserList()->className(), QStringLiteral("ZQRdioSearchItemViewController"));
    EXPECT_EQ(search.browserList()->nibName(), QString(kZQContentTableView));
    EXPECT_EQ(search.subControllerForCategoryName("x")->nibName(), QString(kZQSubContentTableView));
    ZQControlPanelViewController *panel = search.controlPanelViewController();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->searchField()->placeholderText(), QStringLiteral("Search stations, shows, songs, artists"));
}

// Lists reach the root in two ways here: as speaker answers that go through the handlers, and as a
// list set on the source by hand and announced with a notification.
TEST_F(RdioBrowserTest, ListsGoToTheTabOfTheirRootElement)
{
    open(rdioList("Browse", rdioEntry("0", "Moods", "0") + rdioEntry("4", "Blue Hour", "1", "Top Albums"), 2));
    const QStringList sent = names(fake(), start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << "at the load and at the gate";
    // The first two values are the range, items 0 to 40; mid() leaves the rest of the command
    // uncompared.
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_FALSE(rootCovered());
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("rdio_browse_tab"));

    // Nobody clicked: a list that the speaker sends by itself moves the selection to the tab of
    // its root.
    fake().pushEvent(rdioList("Your Music", rdioEntry("4", "Kind of Blue", "7"), 1));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1 && !top(1)->contentItems().isEmpty(); }));

    // A list browsed for the alarm clock changes nothing, overlay included.
    settle();
    // Put up by hand so that the test can tell an ignored list from a handled one, which would
    // take the overlay down.
    ZQLoaderView::showLoaderOnView(root->view());
    fake().pushEvent(rdioList("Browse", rdioEntry("0", "Alarm list", "9"), 1, "1"));
    settle();
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_TRUE(rootCovered());

    // A root element of no tab goes to nobody.
    rdio->setRootElement(5);
    const auto shown = top(1)->contentItems();
    // Set on the source directly, so no answer handler runs that could change the root element 5
    // again. In contrast to the alarm list, this notification does take the overlay down, although
    // no tab shows the item.
    rdio->setCurrentRadioList({qm::test::serviceItem("Elsewhere", "0", kRdioName)});
    post(kCPMRdioRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_EQ(top(1)->contentItems(), shown);
    EXPECT_FALSE(rootCovered());
}

TEST_F(RdioBrowserTest, PickingATabSelectsItsSubMenuButSearchSendsNoneAndShowsNoOverlay)
{
    open(rdioList("Browse", rdioEntry("0", "Moods", "0"), 1));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Counts from before the click let lastValues() wait for the requests that the click itself
    // causes.
    const int picks = sentCount("SetSelectCpSubMenu");
    const int browses = sentCount("GetCurrentRadioList");
    clickTab(1);
    // Tab 1 is "Your Music", whose id in kRdioMenuIds is 41; 0 and 40 are the range, as in the
    // opening browse.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", picks + 1), (QStringList{"41", "0", "40"}));
    EXPECT_EQ(lastValues("GetCurrentRadioList", browses + 1), (QStringList{"0", "0", "0"})) << "the stack's main list";
    EXPECT_TRUE(rootCovered());
    EXPECT_FALSE(top(1)->view()->isVisible()) << "hidden until its list";

    // No list is pushed that would remove the overlay of the first click, so it is taken off by
    // hand. If it is there again after the second click, Search has shown it.
    ZQLoaderView::removeLoaderFromView(root->view());
    settle();
    const size_t before = fake().requests().size();
    // A leftover query on the source, which the empty field below must not show.
    rdio->setSearchQueryText(QStringLiteral("old"));
    clickTab(2);
    settle();
    EXPECT_EQ(names(fake(), before), QStringList());
    EXPECT_FALSE(rootCovered());
    QLineEdit *field = root->searchVC()->controlPanelViewController()->searchField();
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->text().isEmpty()) << "choosing Search clears the search";
}

TEST_F(RdioBrowserTest, ASearchErrorSelectsSearchWithItsFieldEnabledAndHoldingTheText)
{
    open(rdioList("Browse", rdioEntry("0", "Moods", "0"), 1));
    QLineEdit *field = root->searchVC()->controlPanelViewController()->searchField();
    // Disabled by hand, so finding it enabled later proves that the error did it.
    field->setEnabled(false);
    // querylist-failed.xml's shape: the search text comes back with the error.
    fake().pushEvent(qm::test::cpmAnswerText(QStringLiteral("QueryList"),
                                             QStringLiteral("<cpname>Rdio</cpname><root>Search</root>"
                                                            "<searchquery>blue &amp; green</searchquery>"
                                                            "<errmessage>Nothing found</errmessage><errcode>5</errcode>"),
                                             QStringLiteral("ng")));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 2; }));
    settle();
    EXPECT_TRUE(field->isEnabled());
    // The handler decodes the XML entity: "&amp;" in the answer is a plain "&" in the source, and
    // the field takes its text from there.
    EXPECT_EQ(rdio->searchQueryText(), QStringLiteral("blue & green"));
    EXPECT_EQ(field->text(), rdio->searchQueryText());
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));

    // A list error for Browse toasts and selects Browse.
    fake().pushEvent(qm::test::serviceListErrorAnswer(kRdioName, "Browse", "Try later"));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 0; }));
}

// serviceDidLoad() is called without a list or a wait, because the sign-in screen must be in place
// when it returns.
TEST_F(RdioBrowserTest, SignedOutTheSignInScreenFillsTheRootAtOnce)
{
    rdio->setSignedIn(false);
    root->serviceDidLoad();
    QWidget *screen = root->registerSpeakerController()->view();
    EXPECT_EQ(root->registerSpeakerController()->className(), QStringLiteral("ZQRdioRegisterSpeakerController"));
    EXPECT_EQ(screen->parentWidget(), root->view());
    rdio->setSignedIn(true);
    // The source already counts as signed in at this point, so the identifier alone decides that
    // the screen stays. The same notification with Rdio's own id then removes it.
    post(kCPMCpInfoNotification, {{kZQCPIdentifier, QStringLiteral("Amazon")}});
    EXPECT_EQ(screen->parentWidget(), root->view()) << "another service";
    post(kCPMCpInfoNotification, {{kZQCPIdentifier, QString(ZQSourceIDRdio)}});
    EXPECT_EQ(screen->parentWidget(), nullptr);
}

TEST_F(RdioBrowserTest, TheBaseStacksPageSectionsTopAlbumsAndTopSongs)
{
    // Made from the same class table as the root but hosted alone, so the test has to set its
    // source and hand it the lists itself.
    std::unique_ptr<ZQShellComponent> component = createShellComponent(registry, QStringLiteral("ZQRdioBaseStackedViewController"));
    auto *base = dynamic_cast<ZQRdioBaseStackedViewController *>(component.get());
    ASSERT_NE(base, nullptr);
    base->setSource(rdio);
    base->loadViewIfNeeded();
    ASSERT_NE(base->browserList(), nullptr);
    EXPECT_EQ(base->browserList()->className(), QStringLiteral("ZQRdioBaseItemViewController"));
    // This base class supplies a main page but no sub-pages, so the null is its normal answer.
    EXPECT_EQ(base->subControllerForCategoryName("x"), nullptr);
    QWidget *host = fillingWindow(base->view(), QSize(560, 360));
    ASSERT_TRUE(showAndWait(host));

    // Chosen: the page hidden under the stack's overlay, nothing sent.
    settle();
    const size_t before = fake().requests().size();
    base->didSelectItemViewController();
    settle();
    EXPECT_EQ(names(fake(), before), QStringList());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(base->view()));
    EXPECT_FALSE(base->browserList()->view()->isVisible());

    // 13, 13, 10, 11 and one of another category: three headers, that one unheaded.
    const QString entries = rdioEntry("3", "Ida Vale", "0", QString(), "<totallistcount>12</totallistcount>")
                            + rdioEntry("1", "Opening", "0")
                            + rdioEntry("4", "Blue Hour", "2", "Top Albums") + rdioEntry("1", "Hit", "3", "Top Songs")
                            + rdioEntry("7", "Mixed", "4", "Jazz");
    fake().setAnswer("GetCurrentRadioList", rdioList("Browse", entries, 5));
    // The stack has sent nothing on being chosen, so the test asks for the list and then passes it
    // on with didReceiveMusicList().
    rdio->getCurrentRadioListFromIndex(0, 40);
    ASSERT_TRUE(pumpUntil([&] { return rdio->currentRadioList().size() == 5; }));
    base->didReceiveMusicList(speaker);
    settle();
    auto *page = dynamic_cast<ZQRdioBaseItemViewController *>(base->browserList().get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->view()->isVisible());
    ZQCustomMenuTableView *table = page->contentTable();
    QStringList rows;
    for (int row = 0; row < table->numberOfRows(); ++row) {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(0, row));
        // Header rows are written as "#" and their height, and their cell pointer is not touched.
        // Five entries and three headers make eight rows; the first header has height 0, and the
        // unheaded "Mixed" stands under it with the two 13s.
        rows << (table->isGroupRow(row) ? QStringLiteral("#%1").arg(table->rowHeight(row)) : cell->textView()->text());
    }
    // The artist reads "<artist field> Albums"; tracks without a number are numbered by their
    // content id + 1 (0 reads 1).
    EXPECT_EQ(rows, (QStringList{"#0", "Ida Vale", "1", "Mixed", "#22", "Blue Hour", "#22", "4"}));
    auto *artist = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(table->viewAtColumn(0, 1));
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->rightTextView()->text(), QStringLiteral("12 Albums"));
    auto *numbered = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(table->viewAtColumn(0, 2));
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->centerTextView()->text(), QStringLiteral("Opening"));
    // Row 7 is the last of eight, so the row-to-item mapping must allow for the three headers
    // above it.
    EXPECT_EQ(page->itemAtTableRow(7)->title(), QStringLiteral("Hit"));

    // Only 13s: no sections.
    fake().setAnswer("GetCurrentRadioList", rdioList("Browse", rdioEntry("0", "Moods", "0") + rdioEntry("0", "Decades", "1"), 2));
    rdio->getCurrentRadioListFromIndex(0, 40);
    // Waits for the size 2 so that the five entries of the first list cannot be taken for the new
    // answer.
    ASSERT_TRUE(pumpUntil([&] { return rdio->currentRadioList().size() == 2; }));
    base->didReceiveMusicList(speaker);
    EXPECT_FALSE(page->contentTable()->sectionedTableViewController()->isSectioned());
    EXPECT_EQ(page->contentTable()->numberOfRows(), 2);
    // Taken out of the host window before `component` is destroyed at the end of the scope.
    base->view()->setParent(nullptr);
}

} // namespace
