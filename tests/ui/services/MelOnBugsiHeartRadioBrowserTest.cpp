// The MelOn, Bugs and iHeartRadio browsers end to end: each service's source of a fake speaker,
// its answers parsed by the real handlers, commands decoded on the fake's side. Tabs and their
// sub-menus, where lists and errors land, the sign-in gate, the page each kind of list opens,
// the rows of the three list pages and renders of each browser.

#include "ui/services/ServiceBrowserFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQBugsMusicBaseItemViewController.h"
#include "ui/services/ZQBugsMusicViewController.h"
#include "ui/services/ZQMelOnCategoriesItemViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/services/ZQiHeartRadioBaseItemViewController.h"
#include "ui/services/ZQiHeartRadioCategoriesItemViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/signin/ZQRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

// Ids unlike the positions, as a speaker may send them.
const QStringList kKoreanBrowserMenuIds = {"30", "31", "32", "33", "34"};

// An empty subclass registered under the names of the real track tables. A dynamic_cast to it
// tells a test that the class registry was asked for a track table and not for a category page.
class KoreanBrowserTrackTable : public ZQCPMItemViewController
{
};

// A sign-in screen with the two fields the MelOn gate empties.
class KoreanBrowserSignInScreen : public ZQShellComponent, public ZQRegisterSpeakerRole
{
public:
    // The object names are what the tests search for and what the gate's emptied fields go by.
    // Both fields are children of the screen and are deleted with it.
    KoreanBrowserSignInScreen()
    {
        auto *screen = new QWidget;
        auto *login = new QLineEdit(screen);
        login->setObjectName(QStringLiteral("loginTextField"));
        auto *password = new QLineEdit(screen);
        password->setObjectName(QStringLiteral("passwordTextField"));
        setView(screen);
    }
    // The root's view may have taken the screen (and deleted it with itself).
    ~KoreanBrowserSignInScreen() override { delete view(); }
    void setDelegate(ZQRegisterSpeakerControllerDelegate *) override {}
};

// Shared steps for the three browsers, with the root controller as the template parameter. Members
// of the base are reached through this-> or Base:: because the base depends on that parameter and
// plain names would not be looked up in it.
template<class Root>
class KoreanBrowserTest : public qm::test::ServiceRootTest<Root>
{
protected:
    using Base = qm::test::ServiceRootTest<Root>;
    // The service's source signed in, its sub-menus `menus`; the root made and its source set.
    void build(const QString &identifier, const QString &cpname, const QStringList &menus)
    {
        // Position i gets the id 30 + i, so a command carrying "31" shows that the id of the
        // second sub-menu was sent and not its position.
        Base::build(identifier, cpname, menus, kKoreanBrowserMenuIds);
    }
    // Posts the service's list notification for a list numbered `number` by the selected sub-menu.
    void listNumbered(const QString &notification, qint64 number, const ZQCPMSource::Items &items)
    {
        Base::listNumbered(notification, number, items, 0);
    }
    // Errors for each root name select `tabs` and ask for nothing again.
    void expectErrorsOnlySelect(const QList<std::pair<QString, int>> &cases)
    {
        // The root stays the same for all cases, so each error starts from the tab the previous
        // one selected. The order of the cases decides whether a selection is a real change.
        for (const auto &[menu, tab] : cases) {
            SCOPED_TRACE(menu.toStdString());
            this->settle();
            // What went out before has arrived (a late one would be counted as sent here).
            this->settleSends(this->speaker);
            // Marks the place in the fake's request log. It must be read after the settling above
            // and before the error is pushed, so that the names compared below belong to this
            // error alone.
            const size_t before = this->fake().requests().size();
            // The markup is escaped inside the answer, so the toast text after parsing contains
            // literal angle brackets. The MelOn error test checks that text.
            this->fake().pushEvent(qm::test::serviceListErrorAnswer(this->name, menu, "Not &lt;b&gt;now&lt;/b&gt;"));
            // The tab and the toast are awaited together, since either may come first. A failed
            // assertion leaves only this helper, not the calling test.
            ASSERT_TRUE(pumpUntil([&] { return this->root->selectedTabIndex() == tab && this->toastShown(); }));
            this->settle();
            this->settleSends(this->speaker);
            // The second settleSends adds one GetVolume to the log. A list of exactly that one
            // name means that nothing else went out between the error and the marker.
            EXPECT_EQ(this->namesSince(before), QStringList{"GetVolume"}) << "no stack re-requests, only the marker";
        }
    }
    // serviceDidLoad with the current tab shown sends only the sub-menu request.
    void expectUpdateOnlyRefocuses()
    {
        this->settle();
        // A tab change's selection still on its way would be counted as the update's.
        this->settleSends(this->speaker);
        // Both the log position and the sub-menu count are taken before the call. The count lets
        // the wait below recognise a new request among the earlier ones of the same name.
        const size_t before = this->fake().requests().size();
        const int subMenus = this->sentCount("GetCpSubMenu");
        this->root->serviceDidLoad();
        ASSERT_TRUE(this->waitSent(this->fake(), "GetCpSubMenu", subMenus + 1));
        this->settle();
        this->settleSends(this->speaker);
        // The whole list is compared, so an additional GetCurrentRadioList or SetSelectCpSubMenu
        // would fail here as well.
        EXPECT_EQ(this->namesSince(before), (QStringList{"GetCpSubMenu", "GetVolume"})) << "the update's request, then the marker";
        EXPECT_FALSE(this->rootLoader());
    }
};

// ---- MelOn

const QStringList kMelOnBrowserMenus = {"Latest Music", "MelOn Chart", "DJ MelOns", "My Music", "Search"};

// Opens MelOn with five sub-menus for four tabs. Search, the last sub-menu, has no tab of its own,
// which several tests below depend on.
class MelOnBrowserTest : public KoreanBrowserTest<ZQMelOnViewController>
{
protected:
    void SetUp() override
    {
        // Runs the speaker's set-up directly, then builds the root. The check after it is needed
        // because a fatal failure in there does not stop this function.
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        build(ZQSourceIDMelon, QStringLiteral("MelOn"), kMelOnBrowserMenus);
    }
    void openLatest()
    {
        // Two entries are enough to tell this list from the one-item lists that later tests
        // deliver.
        open(listOf("Latest Music", menuEntry("0", "실시간 차트", "rt") + menuEntry("0", "최신곡", "nw"), 2));
    }
    ZQMelonBaseStackedViewController *melOnStack(int tab)
    {
        // Gives null if the tab's stack is of another class, so callers check the result before
        // using it.
        return dynamic_cast<ZQMelonBaseStackedViewController *>(stack(tab));
    }
};

// Covers the whole opening: the tabs and their controllers first, then the requests sent while
// opening, and last the drawn row, down to the pixels of its title.
TEST_F(MelOnBrowserTest, OpeningShowsFourKoreanTabsAndTheFirstFortyItems)
{
    const QStringList titles = {"최신음악", "멜론차트", "멜론DJ", "마이뮤직"};
    ASSERT_EQ(root->viewControllers().size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Asserted before the lines below read through the pointer.
        ASSERT_NE(melOnStack(i), nullptr);
        EXPECT_EQ(melOnStack(i)->title(), titles[i]) << "a key without a text shows itself";
        EXPECT_EQ(melOnStack(i)->nibName(), QString(kZQEmptyView));
        EXPECT_EQ(stack(i)->browserList()->className(), QStringLiteral("ZQMelOnCategoriesItemViewController"));
        EXPECT_EQ(stack(i)->browserList()->nibName(), QString(kZQContentTableView));
    }
    // The named accessors must return the very objects the tabs hold, not second instances.
    EXPECT_EQ(root->letestMusicVC().get(), stack(0));
    EXPECT_EQ(root->myMusicVC().get(), stack(3));
    // Opening does not make the search stack. The next test shows that it exists once the tabs
    // have been clicked through.
    EXPECT_FALSE(root->hasSearchVC());

    openLatest();
    const QStringList sent = namesSince(start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << "at the view load and at the gate";
    EXPECT_EQ(sent.count("GetCurrentRadioList"), 1);
    // Only the first two values are compared, the start at 0 and the count of 40.
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ASSERT_EQ(top(0)->contentItems().size(), 2);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));

    // The Korean tab titles and rows are drawn as glyphs: ink where the row's title stands.
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("melon_latest_tab"));
    ZQCustomMenuTableView *table = top(0)->contentTable();
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textView()->text(), QStringLiteral("실시간 차트"));
    EXPECT_EQ(table->rowHeight(0), 33) << "the list file's rows, the page setting none";
    // A font without Hangul would still draw something, such as boxes, and the ink count below
    // would pass. Checking each code point rules that out first.
    const QFontMetrics metrics(cell->textView()->font());
    for (const char32_t c : QStringLiteral("실시간차트최신음악멜론마이뮤직").toUcs4())
        EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << unsigned(c) << " has no glyph";
    const QImage shot = qm::test::renderImage(table->viewport());
    const QRect rowRect = table->rectOfRow(0);
    // The sample lies two pixels inside the row's top right corner, away from the title at the
    // left, so it gives the row's own background.
    const QColor background = shot.pixelColor(rowRect.right() - 2, rowRect.top() + 2);
    // Counts the pixels whose grey value differs from the background by more than 60. With a
    // background of 255, a pixel of 190 counts and one of 200 does not, so faint smoothing at the
    // glyph edges is left out. The scan covers the first 200 pixels of the row and stops at the
    // image's edge if that comes sooner.
    int ink = 0;
    for (int y = rowRect.top(); y < rowRect.bottom(); ++y)
        for (int x = rowRect.left(); x < std::min(rowRect.left() + 200, shot.width()); ++x)
            ink += std::abs(qGray(shot.pixel(x, y)) - qGray(background.rgb())) > 60 ? 1 : 0;
    EXPECT_GT(ink, 60) << "the row's Korean title is drawn";
}

// Checks where the waiting overlay sits and which commands a click sends. On MelOn the stack
// covers itself, while the Bugs and iHeartRadio tests below expect the overlay on the root.
TEST_F(MelOnBrowserTest, ATabSelectsItsSubMenuUnderTheStacksOwnOverlay)
{
    openLatest();
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Tab 0 is shown at the start, so going through 1, 2, 3 and back to 0 makes each click a real
    // change.
    for (int tab : {1, 2, 3, 0}) {
        SCOPED_TRACE(tab);
        // Both counts are read before the click, so the waits below look for one more request than
        // the earlier rounds left behind.
        const int picks = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        clickTab(tab);
        EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view())) << "no overlay on the root";
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack(tab)->view())) << "the stack's own";
        EXPECT_TRUE(top(tab)->view()->isHidden());
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
        // The first value is the sub-menu's id, so tab 2 must send "32", "0", "40".
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values,
                  (QStringList{kKoreanBrowserMenuIds[tab], "0", "40"}));
        drainQueues();
        pumpMainQueue();
        // Latest music asks for its list again after the selection. The other three tabs must not,
        // and the queues are drained above so that a late request could not go unnoticed.
        if (tab == 0) {
            ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
            EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "40", "0"}));
        } else {
            EXPECT_EQ(sentCount("GetCurrentRadioList"), lists) << "the sub-menu selection fills the tab";
        }
    }
    EXPECT_TRUE(root->hasSearchVC()) << "made by the tab handler, held by no tab";
    EXPECT_EQ(root->searchVC()->title(), QStringLiteral("검색"));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(root->stackAt(i), root->searchVC());
}

// The list's number picks the tab, and a number without a sub-menu leaves the selection alone.
// Both kinds must still deliver their items to the tab that ends up shown.
TEST_F(MelOnBrowserTest, ListsLandByNumberAndAnUnknownNumberStaysInTheShownTab)
{
    openLatest();
    // Number 4 is Search and has no tab, so its list goes to My Music at tab 3.
    const int tabOf[] = {0, 1, 2, 3, 3};
    for (int number = 0; number < 5; ++number) {
        SCOPED_TRACE(number);
        listNumbered(kCPMMelOnRadioListNotification, number, {item("0", QStringLiteral("n%1").arg(number))});
        EXPECT_EQ(root->selectedTabIndex(), tabOf[number]);
        ASSERT_EQ(top(tabOf[number])->contentItems().size(), 1);
    }
    // The loop ended on tab 3. Moving to tab 1 makes sure that staying put is told apart from
    // falling back to the last tab.
    clickTab(1);
    for (qint64 number : {5, 9}) {
        // Tab 1 received one item in the loop above, so two items show that the new list has
        // replaced it.
        listNumbered(kCPMMelOnRadioListNotification, number, {item("0", "a"), item("0", "b")});
        EXPECT_EQ(root->selectedTabIndex(), 1) << number;
        EXPECT_EQ(top(1)->contentItems().size(), 2) << "the shown tab receives the list";
    }
    // A clock browse leaves the tab and the overlay as they were.
    ZQLoaderView::showLoaderOnView(root->view());
    // Sub-menu 0 would select tab 0 if the notice were handled as an ordinary list. With tab 1
    // shown, a wrong reaction becomes visible.
    service->setSelectedSubmenuIndex(0);
    post(kCPMMelOnRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    // A list takes the overlay off at once.
    listNumbered(kCPMMelOnRadioListNotification, 2, {item("0")});
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
}

// Each case leads to a tab other than the one before it: 0 at the start, then 2, 3, 1, 3 and 0.
// Search and My Music share tab 3, so the chart stands between them to make the second selection a
// real change.
TEST_F(MelOnBrowserTest, AnErrorSelectsTheFailedTabAndAsksNothingAgain)
{
    openLatest();
    expectErrorsOnlySelect({{"DJ MelOns", 2}, {"Search", 3}, {"MelOn Chart", 1}, {"My Music", 3}, {"Latest Music", 0}});
    auto *toast = window->findChild<ZQToastPopup *>();
    ASSERT_NE(toast, nullptr);
    // The escaped markup is decoded once and then shown as it is. With rich text the tags would
    // vanish and the word would turn bold.
    EXPECT_EQ(toast->label()->text(), QStringLiteral("Not <b>now</b>"));
    EXPECT_EQ(toast->label()->textFormat(), Qt::PlainText) << "shown as plain text";
}

// Tries the first tab and then another one, because the Bugs browser does treat its first tab
// differently on an update.
TEST_F(MelOnBrowserTest, UpdateWithAnyTabShownOnlyRefocuses)
{
    openLatest();
    expectUpdateOnlyRefocuses();
    // The answer to the sub-menu selection itself carries the list, so tab 2 fills without a
    // separate list request.
    fake().setAnswer("SetSelectCpSubMenu", listOf("DJ MelOns", menuEntry("0", "DJ", "dj"), 1));
    clickTab(2);
    // The list has to be in place first, otherwise its arrival would fall into the helper's
    // measuring.
    ASSERT_TRUE(pumpUntil([&] { return top(2)->contentItems().size() == 1; }));
    expectUpdateOnlyRefocuses();
}

// Walks through the choice of page by category name, first item and tab. One registry holds both
// track table names at first, and a smaller one at the end tells the two apart.
TEST_F(MelOnBrowserTest, EachTabOpensItsPageForEachList)
{
    classes.add<KoreanBrowserTrackTable>(QStringLiteral("ZQCPMTracksItemViewController"));
    classes.add<KoreanBrowserTrackTable>(QStringLiteral("ZQMelOnTracksItemViewController"));
    const QString categories = QStringLiteral("ZQMelOnCategoriesItemViewController");
    const QString noArt = kZQMelOnNoArtTrackArtistItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    struct Case
    {
        int tab;
        QString name;
        QString firstType; // empty: an empty list
        QString nib;
        bool trackTable;
        // True where the choice goes through the base rule, which asks for the sub-menus on its
        // way.
        bool asksSubMenus;
    };
    // Names must match exactly: one trailing space turns "좋아요" from the track table into a
    // category page. The same type can also lead to different pages by tab, as "1" under "Other"
    // opens a track table on tabs 0 and 3 but a category page on tab 1.
    const Case cases[] = {
        // The base rule: the named charts and lists of audio open the generic track table.
        {0, "좋아요", "container", noArt, true, true},
        {1, "실시간 차트", "container", noArt, true, true},
        {2, "최근 들은", "radio", noArt, true, true},
        {3, "일간 차트", "container", noArt, true, true},
        {1, "Other", "audio", noArt, true, true},
        {1, "Other", "container", sub, false, true},
        {3, "좋아요 ", "container", sub, false, true},
        // Each stack's own decisions ask for no sub-menus.
        {0, "Other", "", sub, true, false},
        {0, "Other", "1", sub, true, false},
        {1, "Other", "", sub, true, false},
        {2, "Other", "", sub, true, false},
        {1, "Other", "1", sub, false, true},
        {3, "Other", "", sub, true, false},
        {3, "Other", "1", sub, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on tab %2 with %3").arg(c.name).arg(c.tab).arg(c.firstType).toStdString());
        // Requests of the previous case are let through before the count is taken, or they would
        // be charged to this one.
        drainQueues();
        pumpMainQueue();
        const int subMenus = sentCount("GetCpSubMenu");
        // The second item is "audio" throughout. A "container" list that still opens the category
        // page shows that the first item alone decides.
        service->setCurrentRadioList(c.firstType.isEmpty() ? ZQCPMSource::Items{}
                                                           : ZQCPMSource::Items{item(c.firstType), item("audio")});
        auto *delegate = dynamic_cast<ZQCPMStackeViewControllerProtocol *>(stack(c.tab));
        auto page = delegate->subControllerForCategoryName(c.name);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->nibName(), c.nib);
        EXPECT_EQ(dynamic_cast<KoreanBrowserTrackTable *>(page.get()) != nullptr, c.trackTable);
        if (!c.trackTable) {
            EXPECT_EQ(page->className(), categories);
        }
        // An expected request can be waited for. The absence of one can be judged only after the
        // queues have run dry, so the two branches differ.
        if (c.asksSubMenus) {
            EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
        } else {
            drainQueues();
            pumpMainQueue();
            EXPECT_EQ(sentCount("GetCpSubMenu"), subMenus) << "decided without the sub-menus";
        }
    }
    // My music's empty list opens the MelOn table, not the generic one.
    ZQShellClassRegistry only;
    only.add<KoreanBrowserTrackTable>(QStringLiteral("ZQMelOnTracksItemViewController"));
    stack(3)->setClassRegistry(&only);
    stack(2)->setClassRegistry(&only);
    service->setCurrentRadioList({});
    EXPECT_NE(dynamic_cast<KoreanBrowserTrackTable *>(root->myMusicVC()->subControllerForCategoryName("x").get()), nullptr);
    EXPECT_EQ(dynamic_cast<KoreanBrowserTrackTable *>(root->djMelonsVC()->subControllerForCategoryName("x").get()), nullptr)
        << "the DJ tab asks for the generic table, which this registry lacks";
    // The stacks were handed the address of a local object, and the root outlives this test body.
    // They get the fixture's registry back before that object is destroyed.
    stack(3)->setClassRegistry(&classes);
    stack(2)->setClassRegistry(&classes);
}

TEST_F(MelOnBrowserTest, TheSignInFieldsAreEmptyEachTimeTheScreenShows)
{
    // The screen class is registered, and the service signed out, before the load calls that run
    // the gate and make the screen.
    classes.add<KoreanBrowserSignInScreen>(QStringLiteral("ZQMelOnRegisterSpeakerController"));
    service->setSignedIn(false);
    auto fields = [&] {
        QWidget *screen = root->registerSpeakerController()->view();
        return std::make_pair(screen->findChild<QLineEdit *>(QStringLiteral("loginTextField")),
                              screen->findChild<QLineEdit *>(QStringLiteral("passwordTextField")));
    };
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto [login, password] = fields();
    ASSERT_NE(login, nullptr);
    ASSERT_NE(password, nullptr);
    // The root must have placed the screen in its own view, not merely created it.
    EXPECT_EQ(root->registerSpeakerController()->view()->parentWidget(), root->view());
    // The second round shows that the fields are emptied at each gate run and not just when the
    // screen is first made.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        login->setText(QStringLiteral("ada"));
        password->setText(QStringLiteral("secret"));
        // A sign-out notice for MelOn re-runs the gate; one for another service does not.
        post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDBugsMusic)}});
        // The typed text must survive a notice for Bugs, which proves that the next notice does
        // the emptying.
        EXPECT_EQ(login->text(), QStringLiteral("ada"));
        post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDMelon)}});
        EXPECT_EQ(login->text(), QString());
        EXPECT_EQ(password->text(), QString());
    }
    // The mark is set after the last notice, and the queues are then run so that a delayed list
    // request would still be seen.
    const size_t before = fake().requests().size();
    drainQueues();
    pumpMainQueue();
    EXPECT_FALSE(namesSince(before).contains("GetCurrentRadioList")) << "signed out, nothing is listed";
}

// The same gate with the registered sign-in page of the application. The fields are reached
// through its accessors here, so a difference in names between the page and the gate would be
// noticed.
TEST_F(MelOnBrowserTest, TheMelOnSignInScreenShowsWithEmptyFields)
{
    registerSignInClasses(classes);
    service->setSignedIn(false);
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *screen = dynamic_cast<ZQMelOnRegisterSpeakerController *>(root->registerSpeakerController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->parentWidget(), root->view());
    screen->loginTextField()->setText(QStringLiteral("ada"));
    screen->passwordTextField()->setText(QStringLiteral("secret"));
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDMelon)}});
    EXPECT_EQ(screen->loginTextField()->text(), QString());
    EXPECT_EQ(screen->passwordTextField()->text(), QString());
    // Emptying must not hide the screen, as the user is still signed out.
    EXPECT_TRUE(screen->view()->isVisible());
}

// ---- Bugs

const QStringList kBugsBrowserMenus = {"Home", "Recommended", "Radio", "My Music", "Search"};

// Bugs has five sub-menus and three tabs. Radio shares the Recommended tab, while My Music and
// Search share the last one, so tab positions and sub-menu positions part ways after the second.
class BugsBrowserTest : public KoreanBrowserTest<ZQBugsMusicViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        build(ZQSourceIDBugsMusic, QStringLiteral("BugsMusic"), kBugsBrowserMenus);
    }
    // One row for each look the page can give: a "4" entry with an artist, a plain entry, a song
    // with an artist and a song without one. The last two also carry media ids.
    static QString homeEntries()
    {
        return menuEntry("4", "Blue Hour", "al", "<artist>Mara Field</artist>") + menuEntry("0", "장르", "ge")
               + menuEntry("1", "Morning Song", "s1", "<artist>Ada</artist><mediaid>bm1</mediaid>")
               + menuEntry("1", "No Artist", "s2", "<mediaid>bm2</mediaid>");
    }
    void openHome() { open(listOf("Home", homeEntries(), 4)); }
};

// Covers the opening and then a click on each tab, with the step from tab to sub-menu as the part
// most easily broken.
TEST_F(BugsBrowserTest, ThreeTabsSelectSubMenusZeroOneAndThree)
{
    const QStringList titles = {"홈", "추천", "기타"};
    ASSERT_EQ(root->viewControllers().size(), 3);
    // Each tab needs its own title but shares one browser class, unlike the pages opened below it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stack(i)->title(), titles[i]);
        EXPECT_EQ(stack(i)->browserList()->className(), QStringLiteral("ZQBugsMusicBaseItemViewController"));
    }
    EXPECT_FALSE(root->hasRadioVC()) << "declared, never made";

    openHome();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 2);
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    ASSERT_EQ(top(0)->contentItems().size(), 4);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("bugs_home_tab"));

    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Turns a tab into its sub-menu position. Tab 2 selects position 3 and so sends the id "33",
    // where using the tab number would send "32".
    const int entries[] = {0, 1, 3};
    for (int tab : {1, 2, 0}) {
        SCOPED_TRACE(tab);
        const int picks = sentCount("SetSelectCpSubMenu");
        const int lists = sentCount("GetCurrentRadioList");
        clickTab(tab);
        // The root carries the overlay here, where the MelOn tabs cover their own stack.
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
        ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
        EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values,
                  (QStringList{kKoreanBrowserMenuIds[entries[tab]], "0", "40"}));
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
        // Every Bugs tab follows its selection with a list request, and this one starts at 0 with
        // a count of 0, unlike the forty asked for at the opening.
        EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    }
    EXPECT_FALSE(root->hasRadioVC());
}

// Covers three ways to place a list: by the selected sub-menu, by the shown tab for search
// results, and by the root element once another speaker is selected.
TEST_F(BugsBrowserTest, RadioListsShowInRecommendedAndSearchesInTheShownTab)
{
    openHome();
    const struct
    {
        qint64 number;
        int tab;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    // Number 2 is Radio, which has no tab and lands in Recommended. Number 3 is My Music and lands
    // at tab 2.
    for (const auto &c : cases) {
        listNumbered(kCPMBugsMusicRadioListNotification, c.number, {item("0", "r")});
        EXPECT_EQ(root->selectedTabIndex(), c.tab) << c.number;
    }
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // Search results must stay where the user is, so the same post is tried from two different
    // tabs.
    for (int shown : {0, 2}) {
        clickTab(shown);
        drainQueues();
        pumpMainQueue();
        // Search results arrive under the query notification and not the radio list one. Two items
        // tell them from the single-item lists delivered above.
        listNumbered(kCPMBugsMusicQueryListNotification, 4, {item("1", "a"), item("1", "b")});
        EXPECT_EQ(root->selectedTabIndex(), shown);
        EXPECT_EQ(top(shown)->contentItems().size(), 2) << "the shown tab receives the search";
    }
    // With another speaker selected the root-tab number places the list.
    select(arrive(3));
    // The two numbers disagree on purpose. Sub-menu 0 would lead to tab 0, while root element 2 is
    // Radio and leads to tab 1, so the tab shows which one was used.
    service->setSelectedSubmenuIndex(0);
    browsing->setRootElement(2);
    post(kCPMBugsMusicRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 1);
}

// Radio's error must select Recommended and the one from Search must select My Music's tab,
// following the same sharing as the lists.
TEST_F(BugsBrowserTest, AnErrorSelectsTheFailedTabAndAsksNothingAgain)
{
    openHome();
    expectErrorsOnlySelect({{"Radio", 1}, {"My Music", 2}, {"Search", 2}, {"Home", 0}, {"Recommended", 1}});
}

// The helper cannot be used for Home, because an update there does send a list request. It is
// checked by hand first, and the helper then covers the last tab.
TEST_F(BugsBrowserTest, UpdateOnHomeListsAgainAndOnAnotherTabOnlyRefocuses)
{
    openHome();
    // Requests from the opening are let through, so that the count below starts from a quiet
    // state.
    drainQueues();
    pumpMainQueue();
    const int lists = sentCount("GetCurrentRadioList");
    root->serviceDidLoad();
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values.mid(0, 2), (QStringList{"0", "40"}));
    // The repeated list takes the overlay off. Clicking before that would mix its arrival with the
    // tab change.
    ASSERT_TRUE(pumpUntil([&] { return !ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }));
    fake().setAnswer("SetSelectCpSubMenu", listOf("My Music", menuEntry("0", "Mine", "m"), 1));
    fake().setAnswer("GetCurrentRadioList", std::string());
    clickTab(2);
    ASSERT_TRUE(pumpUntil([&] { return top(2)->contentItems().size() == 1; }));
    expectUpdateOnlyRefocuses();
}

// The category name "Any" has no meaning of its own here, which leaves the type of the first item
// as the only difference between cases.
TEST_F(BugsBrowserTest, TheFirstItemChoosesThePage)
{
    classes.add<KoreanBrowserTrackTable>(QStringLiteral("ZQBugsMusicTracksItemViewController"));
    const QString tracks = kZQBugsMusicArtTrackArtistItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    const struct
    {
        QString type;
        QString className; // empty: the track table
        QString nib;
    } cases[] = {
        {"radio", "ZQBugsMusicCategoriesItemViewController", sub},
        {"container", "ZQBugsMusicBaseItemViewController", sub},
        {"audio", "", tracks},
        {"11", "", tracks},
        {"10", "", tracks},
        {"7", "ZQBugsMusicCategoriesItemViewController", sub},
    };
    // The rule must not depend on the tab, so the whole table is repeated on all three.
    for (int tab = 0; tab < 3; ++tab) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.type.toStdString() + " on tab " + std::to_string(tab));
            // A "container" follows in second place. An "audio" list must still open the track
            // table, so later items have no say.
            service->setCurrentRadioList({item(c.type), item("container")});
            auto page = dynamic_cast<ZQBugsMusicStackedViewController *>(stack(tab))->subControllerForCategoryName("Any");
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->nibName(), c.nib);
            if (c.className.isEmpty())
                EXPECT_NE(dynamic_cast<KoreanBrowserTrackTable *>(page.get()), nullptr);
            else
                EXPECT_EQ(page->className(), c.className);
        }
    }
    // With an empty list there is no first item to choose by. The stack gives no page but still
    // asks for the sub-menus, so callers must be ready for null.
    const int subMenus = sentCount("GetCpSubMenu");
    service->setCurrentRadioList({});
    EXPECT_EQ(dynamic_cast<ZQBugsMusicStackedViewController *>(stack(0))->subControllerForCategoryName("Any"), nullptr)
        << "the page waits for the list";
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1)) << "the sub-menus are asked for first";
}

// ---- iHeartRadio

const QStringList kIHeartRadioBrowserMenus = {"Discover", "Favorites", "Search"};

// iHeartRadio has three sub-menus and two tabs, and Search has to share the Favorites tab. The
// entries and the playing item are set up here for the tests of row drawing and station creation.
class IHeartRadioBrowserTest : public KoreanBrowserTest<ZQiHeartRadioViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        build(ZQSourceIDiHeart, QStringLiteral("iHeartRadio"), kIHeartRadioBrowserMenus);
    }
    // Row 1 is the entry that opens station creation. Rows 2 and 3 are stations with media ids,
    // which the playing mark is matched against.
    static QString discoverEntries()
    {
        return menuEntry("0", "Live Radio", "lr") + menuEntry("0", "Create Station", "cs")
               + menuEntry("2", "Z100", "z1", "<mediaid>ih1</mediaid><artist>New York</artist>")
               + menuEntry("2", "KISS FM", "k2", "<mediaid>ih2</mediaid><artist>Los Angeles</artist>");
    }
    void openDiscover() { open(listOf("Discover", discoverEntries(), 4)); }
    // Makes the speaker report an item with this media id as playing. The mixed item is created
    // just once if the speaker has none, and the music item inside it is replaced at each call.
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
};

// Follows both tabs from opening to update: the playing row on Discover, then the requests sent by
// Favorites, then the placing of lists by number.
TEST_F(IHeartRadioBrowserTest, DiscoverAndTheFavouritesStandInListWhatTheyAreSent)
{
    ASSERT_EQ(root->viewControllers().size(), 2);
    EXPECT_EQ(stack(0)->title(), qm::localized("Discover"));
    EXPECT_EQ(stack(0)->browserList()->className(), QStringLiteral("ZQiHeartRadioBaseItemViewController"));
    // Asserted here because the lines below read through the pointer.
    ASSERT_NE(stack(1), nullptr);
    EXPECT_EQ(stack(1)->title(), qm::localized("COM_SID_FAVORITES"));
    EXPECT_EQ(stack(1)->className(), QStringLiteral("ZQiHeartRadioFavoritesStackedViewController"));

    openDiscover();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 2);
    EXPECT_EQ(lastValues("GetCurrentRadioList").mid(0, 2), (QStringList{"0", "40"}));
    ASSERT_EQ(top(0)->contentItems().size(), 4);

    // The row of the station playing on the selected speaker is drawn in the list's blue.
    playing(QStringLiteral("ih2"));
    // The call passes no item. The page has to find the playing station through the selected
    // speaker, and the rows are drawn anew afterwards.
    top(0)->updateCurrentMusicItem(nullptr);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("iheartradio_discover_tab"));
    auto *table = top(0)->contentTable();
    const QImage image = qm::test::renderImage(table->viewport());
    // Looks for one clearly blue pixel: blue above 150 and more than 60 above red. A grey such as
    // 200, 200, 200 fails the second part, so neither light backgrounds nor plain text count. The
    // leftmost 30 pixels of the row are left out.
    auto blueIn = [&](int row) {
        const QRect rect = table->rectOfRow(row);
        for (int x = rect.left() + 30; x < rect.right(); ++x)
            for (int y = rect.top(); y < rect.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 150 && c.blue() > c.red() + 60)
                    return true;
            }
        return false;
    };
    // Row 3 is the station with the media id "ih2". Row 2 is a station too, so its lack of blue
    // shows that the mark follows the id and not the type.
    EXPECT_TRUE(blueIn(3)) << "the playing station";
    EXPECT_FALSE(blueIn(2));

    // Choosing the favourites stand-in asks for the main list, which it then lists.
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    const int lists = sentCount("GetCurrentRadioList");
    const int picks = sentCount("SetSelectCpSubMenu");
    clickTab(1);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", picks + 1));
    // The second tab sends the second sub-menu's id, "31".
    EXPECT_EQ(sent(fake(), "SetSelectCpSubMenu").last().values, (QStringList{kKoreanBrowserMenuIds[1], "0", "40"}));
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));

    // Number 2 is Search and lands in Favorites at tab 1, beside number 1.
    const int tabOf[] = {0, 1, 1};
    for (int number = 0; number < 3; ++number) {
        listNumbered(kCPMiHeartRadioRadioListNotification, number, {item("2", "a"), item("2", "b"), item("2", "c")});
        EXPECT_EQ(root->selectedTabIndex(), tabOf[number]) << number;
        EXPECT_EQ(top(tabOf[number])->contentItems().size(), 3) << number;
    }
    expectUpdateOnlyRefocuses();
    clickTab(0);
    // The click puts the overlay on the root again, and the helper ends by expecting none.
    // Delivering a list first clears it and gives the tab its content.
    listNumbered(kCPMiHeartRadioRadioListNotification, 0, {item("2", "a")});
    expectUpdateOnlyRefocuses();
}

// Both the name and the first item's type have to fit before the create-station page opens. The
// track table is left unregistered for the first part, which changes what an "audio" list opens.
TEST_F(IHeartRadioBrowserTest, CreateStationOpensTheCreateStationPage)
{
    classes.add<KoreanBrowserTrackTable>(QStringLiteral("ZQiHeartRadioCreateStationItemViewController"));
    const QString create = kZQiHeartRadioCreateStationItemViewControllerNibName;
    const QString tracks = kZQiHeartRadioArtTrackArtistItemViewControllerNibName;
    const QString sub = kZQSubContentTableView;
    const QString categories = QStringLiteral("ZQiHeartRadioCategoriesItemViewController");
    const QString base = QStringLiteral("ZQiHeartRadioBaseItemViewController");
    // "Create Station" opens its own page for an empty list or one starting with a container. With
    // "radio", "5" or "genre" the same name gives the category page, and "Create station" with a
    // small s counts as any other name and gives the base page.
    const struct
    {
        QString name;
        QString firstType; // empty: an empty list
        QString className; // empty: the registered create-station class
        QString nib;
    } cases[] = {
        {"Create Station", "", "", create},
        {"Create Station", "container", "", create},
        {"Create Station", "radio", categories, sub},
        {"Create Station", "5", categories, sub},
        {"Create Station", "audio", categories, sub}, // the track table stands in as the category page
        {"Create Station", "genre", categories, sub},
        {"Live Radio", "", categories, sub},
        {"Live Radio", "container", base, sub},
        {"Create station", "container", base, sub},
    };
    auto *discover = root->discoverVC().get();
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + " with " + c.firstType).toStdString());
        // The second item's type stays the same in all filled lists, so the first one accounts for
        // the differences.
        service->setCurrentRadioList(c.firstType.isEmpty() ? ZQCPMSource::Items{}
                                                           : ZQCPMSource::Items{item(c.firstType), item("2")});
        auto page = discover->subControllerForCategoryName(c.name);
        ASSERT_NE(page, nullptr);
        if (c.className.isEmpty()) {
            EXPECT_NE(dynamic_cast<KoreanBrowserTrackTable *>(page.get()), nullptr);
            EXPECT_EQ(page->nibName(), c.nib);
        } else {
            EXPECT_EQ(page->className(), c.className);
            // The page for "audio" is a substitute for the missing track table, so its nib is left
            // out of the comparison.
            if (c.firstType != "audio") {
                EXPECT_EQ(page->nibName(), c.nib);
            }
        }
    }
    // A track list opens the iHeartRadio track table once it is registered.
    classes.add<KoreanBrowserTrackTable>(QStringLiteral("ZQiHeartRadioTracksItemViewController"));
    // These types come after the registration on purpose. The "audio" case in the table above
    // depends on the track table still being absent.
    for (const char *type : {"audio", "10", "11"}) {
        service->setCurrentRadioList({item(QString::fromLatin1(type))});
        auto page = discover->subControllerForCategoryName("Songs");
        EXPECT_NE(dynamic_cast<KoreanBrowserTrackTable *>(page.get()), nullptr) << type;
        EXPECT_EQ(page->nibName(), tracks);
    }
}

// Goes the whole way by mouse and menu: open the entry, receive the answer rows, select one and
// trigger Play. The command on the fake's side must then name the selected row.
TEST_F(IHeartRadioBrowserTest, PlayOnACreateStationRowCreatesTheStation)
{
    openDiscover();
    // The speaker answers the search for a station to create with "5" rows.
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer("iHeartRadio", "Discover", "Create Station", false,
                                       menuEntry("5", "Ada Radio", "cr1") + menuEntry("5", "Mara Field Radio", "cr2"), 2));
    // Kept so that the wait below can tell when a new page has replaced this one on the stack.
    auto *rootPage = top(0);
    auto *table = rootPage->contentTable();
    // Row 1 is "Create Station". The row's rectangle is in viewport coordinates, so the click goes
    // to the viewport.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    ASSERT_TRUE(waitSent(fake(), "GetSelectRadioList"));
    // The page may be pushed before its rows arrive, so both are awaited together.
    ASSERT_TRUE(pumpUntil([&] { return top(0) != rootPage && top(0)->contentItems().size() == 2; }));
    auto *page = dynamic_cast<ZQiHeartRadioCategoriesItemViewController *>(top(0));
    ASSERT_NE(page, nullptr);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("iheartradio_create_station_rows"));

    ASSERT_NE(page->contentTable()->menu(), nullptr);
    QAction *play = page->contentTable()->menu()->actions().at(0);
    EXPECT_EQ(play->text(), qm::localized("COM_SID_PLAY"));
    const int creates = sentCount("SetCreateNewStation");
    play->trigger();
    drainQueues();
    // Play without a selection must send nothing. The queues are drained first so that a command
    // on its way would be counted.
    EXPECT_EQ(sentCount("SetCreateNewStation"), creates) << "no row selected: nothing";
    // The second row is chosen because falling back to the first one would send "cr1" and be
    // caught below.
    page->contentTable()->selectRowIndexes({1}, false);
    play->trigger();
    ASSERT_TRUE(waitSent(fake(), "SetCreateNewStation", creates + 1));
    // Only the presence of the id is required, which leaves the command's other values open.
    EXPECT_TRUE(sent(fake(), "SetCreateNewStation").last().values.contains(QStringLiteral("cr2")))
        << sent(fake(), "SetCreateNewStation").last().values.join(',').toStdString();
}

// ---- the three list pages

TEST(MelOnBugsiHeartRadioPages, CellRulesPerType)
{
    // The title and service name are the same for all entries. The type and the artist are what
    // the rules are tried on.
    auto entry = [](const QString &type, const QString &artist = QString()) {
        auto item = qm::test::serviceItem(QStringLiteral("T"), type, QStringLiteral("MelOn"));
        item->setArtist(artist);
        return item;
    };
    using I = ZQServiceRow::Image;
    const QString category = kZQCategoryCell, image = kZQCategoryImageCell, described = kZQCategoryWithDescriptionCell;
    // One table row for both category pages. In the last field, no value means that the row has no
    // right text at all, which differs from having an empty one.
    struct Case
    {
        QString type;
        QString cell;
        I picture;
        std::optional<QString> right;
    };
    // All entries carry the artist "Ada", so an absent right text shows that the rule withholds it
    // for that type. Only "album" lets it through.
    const Case melOn[] = {{"7", image, I::Thumbnail, std::nullopt},
                          {"album", described, I::ThumbnailOnly, QStringLiteral("Ada")},
                          {"radio", image, I::Thumbnail, std::nullopt},
                          {"artist", category, I::None, std::nullopt},
                          {"1", category, I::None, std::nullopt}};
    for (const Case &c : melOn) {
        const ZQServiceRow row = ZQMelOnCategoriesItemViewController::row(*entry(c.type, QStringLiteral("Ada")));
        EXPECT_EQ(row.cell, c.cell) << "MelOn " << c.type.toStdString();
        EXPECT_EQ(row.image, c.picture) << "MelOn " << c.type.toStdString();
        EXPECT_EQ(row.right, c.right) << "MelOn " << c.type.toStdString();
        EXPECT_EQ(row.main, QStringLiteral("T"));
        // This page's row function takes no current item and must leave the playing mark off.
        EXPECT_FALSE(row.playing);
    }
    // Differs from MelOn in that "artist" gets a picture. "5" takes the item cell with a picture,
    // while "container" and "audio" take the plain item cell, where MelOn's unmatched types get
    // the category cell.
    const Case iHeart[] = {{"7", image, I::Thumbnail, std::nullopt},
                           {"artist", image, I::Thumbnail, std::nullopt},
                           {"album", described, I::ThumbnailOnly, QStringLiteral("Ada")},
                           {"radio", image, I::Thumbnail, std::nullopt},
                           {"5", kZQItemImageCell, I::Thumbnail, std::nullopt},
                           {"genre", category, I::None, std::nullopt},
                           {"container", kZQItemCell, I::None, std::nullopt},
                           {"audio", kZQItemCell, I::None, std::nullopt}};
    for (const Case &c : iHeart) {
        const ZQServiceRow row = ZQiHeartRadioCategoriesItemViewController::row(*entry(c.type, QStringLiteral("Ada")));
        EXPECT_EQ(row.cell, c.cell) << "iHeartRadio " << c.type.toStdString();
        EXPECT_EQ(row.image, c.picture) << "iHeartRadio " << c.type.toStdString();
        EXPECT_EQ(row.right, c.right) << "iHeartRadio " << c.type.toStdString();
    }

    // Bugs: album containers with their artist, other containers plain, playables marked.
    auto albumMenu = entry("4", "Mara Field");
    auto folder = entry("container");
    auto song = entry("1", "Ada");
    // Only this entry has a picture resource. Its row must report Cached below, while the one
    // without reports Stored.
    song->setAlbumThumbnailResource(QStringLiteral("http://127.0.0.1:1/s.jpg"));
    auto bare = entry("audio");
    // Gives the entry an id of its own, so that it can serve as a current item that is not the
    // song.
    bare->setMediaId(QStringLiteral("m-other"));
    // The "4" entry has to count as a container, or the checks below would run through the rule
    // for playable items instead.
    ASSERT_TRUE(albumMenu->isContainerType());
    // The second argument is the item now playing, and null means that there is none.
    const ZQServiceRow a = ZQBugsMusicBaseItemViewController::row(*albumMenu, nullptr);
    EXPECT_EQ(a.cell, described);
    EXPECT_EQ(a.right, QStringLiteral("Mara Field"));
    EXPECT_EQ(a.image, I::Thumbnail);
    EXPECT_TRUE(a.mainFont && a.rightFont);
    EXPECT_EQ(a.stopped, ZQServiceRow::Marquee::Main);
    const ZQServiceRow f = ZQBugsMusicBaseItemViewController::row(*folder, nullptr);
    EXPECT_EQ(f.cell, category);
    // A folder has no right text at all. The playable without an artist further down has one that
    // is empty, so the two cases must be kept apart.
    EXPECT_EQ(f.right, std::nullopt);
    EXPECT_EQ(f.stopped, ZQServiceRow::Marquee::Main);
    const ZQServiceRow s = ZQBugsMusicBaseItemViewController::row(*song, song.get());
    EXPECT_EQ(s.cell, QString(kZQItemImageWithDescriptionCell));
    EXPECT_EQ(s.right, QStringLiteral("Ada"));
    EXPECT_EQ(s.image, I::Cached);
    EXPECT_EQ(s.stopped, ZQServiceRow::Marquee::All);
    // The song was passed as its own current item and must be marked. With another item playing,
    // the next line expects no mark.
    EXPECT_TRUE(s.playing);
    EXPECT_FALSE(ZQBugsMusicBaseItemViewController::row(*song, bare.get()).playing);
    const ZQServiceRow b = ZQBugsMusicBaseItemViewController::row(*bare, nullptr);
    EXPECT_EQ(b.right, QString()) << "an empty artist is an empty right text";
    EXPECT_EQ(b.image, I::Stored);

    // Only the Bugs page has 33-point rows; only the iHeartRadio page has a menu.
    EXPECT_EQ(ZQBugsMusicBaseItemViewController().fixedRowHeight(), 33.0);
    EXPECT_FALSE(ZQMelOnCategoriesItemViewController().fixedRowHeight().has_value());
    EXPECT_FALSE(ZQiHeartRadioCategoriesItemViewController().fixedRowHeight().has_value());
    EXPECT_EQ(ZQiHeartRadioCategoriesItemViewController().menuKey(), QStringLiteral("COM_SID_PLAY"));
    EXPECT_TRUE(ZQMelOnCategoriesItemViewController().menuKey().isEmpty());
    EXPECT_TRUE(ZQBugsMusicBaseItemViewController().menuKey().isEmpty());
}

// Needs a speaker because the icon names are read from its service sources.
class MelOnBugsiHeartRadioImagesTest : public qm::test::ServiceSpeakerTest
{
};

// Images are looked up by name at run time, so a missing or misspelt one would otherwise go
// unnoticed until a browser is drawn.
TEST_F(MelOnBugsiHeartRadioImagesTest, EveryImageTheBrowsersNameResolves)
{
    for (const QString &identifier : {QString(ZQSourceIDMelon), QString(ZQSourceIDBugsMusic), QString(ZQSourceIDiHeart)}) {
        auto source = serviceSourceOf(speaker, identifier);
        ASSERT_NE(source, nullptr) << identifier.toStdString();
        EXPECT_FALSE(qm::ui::imageNamed(source->iconName()).isNull()) << source->iconName().toStdString();
    }
    for (const char *name : {"album_default_29x29_01", "album_default_29x29_02"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(name)).isNull()) << name;
}

} // namespace
