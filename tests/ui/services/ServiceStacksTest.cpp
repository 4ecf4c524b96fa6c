// The content-provider stack (two pages at most, root lists, equal lists, back, the Pandora page,
// the return to the root list after the Wisp pages on a fake clock) and the service-root skeleton
// on a test root with Deezer's rules and a recording sign-in screen.

#include "ui/services/ServiceFixtures.h"

#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/ZQTuneInBaseItemViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

using qm::test::serviceItem;

// A tab stack whose sub-list pages carry the class names the test gives, in turn.
class TestTabStack : public ZQCPMStackedViewController,
                     public ZQPageSpeakerUpdating,
                     public ZQCPMStackeViewControllerProtocol
{
public:
    TestTabStack()
    {
        // The stack is its own delegate, so its requests for a page and its reports of a choice
        // land on this same object, where the tests read the counters.
        setTitle(QStringLiteral("Tab"));
        setDelegate(this);
    }
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &) override
    {
        // A new page takes the first name left in `pageClasses`. With none left it keeps its own
        // class name, so a test names just the pages whose class matters to it.
        auto page = std::make_shared<ZQTuneInBaseItemViewController>(QString(kZQSubContentTableView));
        if (!pageClasses.isEmpty())
            page->setClassName(pageClasses.takeFirst());
        ++made;
        return page;
    }
    void didSelectItemViewController() override { ++selections; }
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &) override { ++updates; }

    // Used up from the front, one name per page made. Set it before the list that makes the page.
    QStringList pageClasses;
    // Counts sub-list pages only; the root page from `loadView` is not among them.
    int made = 0;
    int selections = 0;
    int updates = 0;

protected:
    // The root page is set before the base class loads, so it is already there when the base puts
    // its view together. The tests rely on finding exactly that one page after loading.
    void loadView() override
    {
        setBrowserList(std::make_shared<ZQTuneInBaseItemViewController>(QString(kZQContentTableView)));
        ZQCPMStackedViewController::loadView();
    }
};

class ContentStackTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so the failure is
        // checked here before its speaker and source are used.
        if (HasFatalFailure())
            return;
        stack = std::make_shared<TestTabStack>();
        stack->setSource(tuneIn);
        stack->loadViewIfNeeded();
        stack->view()->resize(400, 300);
    }
    // The source now holds a list named `category` of `titles`.
    void list(const QString &category, const QStringList &titles, bool root = false)
    {
        // The source is filled first and the stack told last: the call to the stack carries only
        // the speaker, so everything about the list has to be in the source by then. Both counts
        // equal the number of titles, which makes the list complete, with nothing further to
        // fetch.
        ZQCPMSource::Items items;
        for (const QString &title : titles)
            items << serviceItem(title, QStringLiteral("2"));
        tuneIn->setCurrentRadioList(items);
        tuneIn->setCurrentItemsCount(quint64(items.size()));
        tuneIn->setTotalItemsCount(quint64(items.size()));
        tuneIn->setCategoryName(category);
        tuneIn->setCategoryRoot(root);
        stack->didReceiveMusicList(speaker);
        pumpMainQueue();
    }
    QStringList topTitles()
    {
        // Expects music items in all rows of the top page. The tests call it after `list`, which
        // supplies nothing else.
        QStringList out;
        for (const QVariant &value : stack->topViewController()->contentItems())
            out << zqMusicItemFromValue(value)->title();
        return out;
    }

    std::shared_ptr<TestTabStack> stack;
};

TEST_F(ContentStackTest, TwoPagesAtMostAndTheRootListGoesToTheRootPage)
{
    ASSERT_EQ(stack->viewControllers().size(), 1);
    list(QStringLiteral("Jazz"), {"a", "b"});
    ASSERT_EQ(stack->viewControllers().size(), 2);
    // Holding the first page here also keeps its address from being used again, so the comparison
    // below cannot take a new page for the old one.
    auto first = stack->topViewController();
    EXPECT_EQ(topTitles(), (QStringList{"a", "b"}));
    list(QStringLiteral("Blues"), {"c"});
    EXPECT_EQ(stack->viewControllers().size(), 2) << "the second page is replaced, never a third";
    EXPECT_NE(stack->topViewController(), first);
    EXPECT_EQ(topTitles(), (QStringList{"c"}));

    // The same list again (the page shows a trailing text row too) only reloads.
    auto shown = stack->topViewController();
    shown->setContentItems(shown->contentItems() << QVariant(QStringLiteral("a text row")));
    list(QStringLiteral("Blues"), {"c"});
    EXPECT_EQ(stack->topViewController(), shown);
    // One page for Jazz and one for Blues; the repeated Blues list made none.
    EXPECT_EQ(stack->made, 2);

    // With `root` true no page is made: the Blues page goes and the three rows land on the page
    // set in `loadView`.
    list(QStringLiteral("Browse"), {"r1", "r2", "r3"}, true);
    ASSERT_EQ(stack->viewControllers().size(), 1);
    EXPECT_EQ(stack->topViewController(), stack->browserList());
    EXPECT_EQ(topTitles(), (QStringList{"r1", "r2", "r3"}));
}

TEST_F(ContentStackTest, BackAsksForTheUpperLevelAndPopsNothing)
{
    list(QStringLiteral("Jazz"), {"a"});
    fake().setAnswer("GetUpperRadioListTuneIn", std::string());
    stack->backToUpperList();
    EXPECT_EQ(lastValues("GetUpperRadioListTuneIn").mid(0, 2), (QStringList{"0", "0"}));
    // Going back is only a request. The sub-list page stays until a list arrives to take its
    // place.
    EXPECT_EQ(stack->viewControllers().size(), 2);

    // Under the Pandora list page, back only posts.
    qm::test::NotificationRecorder recorder({QStringLiteral("backPressedInBrowseList")});
    stack->topViewController()->setClassName(QStringLiteral("ZQPandoraBaseItemViewController"));
    // The fake's log keeps growing, so the request made above is counted in and the check below is
    // that the number has not moved.
    const int upper = sentCount("GetUpperRadioListTuneIn");
    stack->backToUpperList();
    pumpMainQueue();
    EXPECT_EQ(recorder.count(QStringLiteral("backPressedInBrowseList")), 1);
    EXPECT_EQ(sentCount("GetUpperRadioListTuneIn"), upper);
}

TEST_F(ContentStackTest, UnderAWispFavouritesPageTheRootListReturnsAfterTwoSeconds)
{
    qm::test::FakeClock clock;
    // One name for two lists: the Favorites page takes it and the Station page, made next, keeps
    // the default. The return is thus decided by the class of the page that was on top when
    // Station arrived.
    stack->pageClasses = {QStringLiteral("ZQWIspMusicFavoritesBaseItemViewController")};
    list(QStringLiteral("Favorites"), {"f1"});
    list(QStringLiteral("Station"), {"s1", "s2"});
    EXPECT_EQ(stack->viewControllers().size(), 2) << "the list is shown first";
    EXPECT_EQ(topTitles(), (QStringList{"s1", "s2"}));
    // 1900 ms is still short of the two seconds; the 200 ms further down bring the total to 2100
    // ms and the sub-list page goes.
    clock.advance(std::chrono::milliseconds(1900));
    pumpMainQueue();
    EXPECT_EQ(stack->viewControllers().size(), 2);
    clock.advance(std::chrono::milliseconds(200));
    pumpMainQueue();
    ASSERT_EQ(stack->viewControllers().size(), 1);
    EXPECT_EQ(topTitles(), (QStringList{"s1", "s2"})) << "the root list page shows the list";
}

TEST_F(ContentStackTest, ANewerListBeforeTheReturnWins)
{
    qm::test::FakeClock clock;
    stack->pageClasses = {QStringLiteral("ZQSiriusXMRecentBaseItemViewController")};
    list(QStringLiteral("Recent"), {"r"});
    list(QStringLiteral("Channel"), {"c1"});
    // Channel arrives over the Recent page and starts the delay. Other replaces it at 1000 ms,
    // over a page with no special class, so it starts no return of its own. The 3000 ms that
    // follow carry the time past the end of Channel's delay, and both the page and its rows must
    // still be Other's.
    clock.advance(std::chrono::milliseconds(1000));
    pumpMainQueue();
    list(QStringLiteral("Other"), {"o1", "o2"});
    clock.advance(std::chrono::milliseconds(3000));
    pumpMainQueue();
    EXPECT_EQ(stack->viewControllers().size(), 2);
    EXPECT_EQ(topTitles(), (QStringList{"o1", "o2"}));
}

// ---- the skeleton

class RecordingSignIn : public ZQShellComponent, public ZQRegisterSpeakerRole
{
public:
    RecordingSignIn() { setView(new QLabel(QStringLiteral("Sign in"))); }
    void setDelegate(ZQRegisterSpeakerControllerDelegate *d) override { delegate = d; }
    // Not owned. The test calls it directly to report a sign-in, with no real sign-in form
    // involved.
    ZQRegisterSpeakerControllerDelegate *delegate = nullptr;
};

class DeezerRulesRoot : public ZQCPMServiceViewController
{
public:
    using ZQCPMServiceViewController::ZQCPMServiceViewController;
    // The skeleton learns from these names which notifications carry its lists and which its
    // errors; the tests below post them to drive it.
    ServiceNotifications serviceNotifications() const override
    {
        ServiceNotifications names;
        names.list = kCPMDeezerRadioListNotification;
        names.listError = kCPMDeezerRadioListErrorNotification;
        names.searchList = kCPMDeezerQueryListNotification;
        names.searchListError = kCPMDeezerQueryListErrorNotification;
        names.presetListError = kCPMPresetListErrorNotification;
        names.savePreset = kCPMSavePresetNotification;
        names.savePresetError = kCPMSavePresetErrorNotification;
        return names;
    }
    QString serviceIdentifier() const override { return ZQSourceIDDeezer; }
    QList<Page> makeTabStacks() override
    {
        QList<Page> stacks;
        // Four tabs stand against the five sub-menus of the fixture, so tab and sub-menu numbers
        // part after the second: tabs 0, 1, 2 and 3 belong to s0, s1, s3 and s4, and s2 has no tab
        // of its own.
        for (int i = 0; i < 4; ++i) {
            auto stack = std::make_shared<TestTabStack>();
            stack->setTitle(QStringLiteral("Tab %1").arg(i));
            // Kept as well as returned, so a test can read the counters of the tab at the same
            // index. The list is only added to, so the indexes agree as long as the stacks are
            // made once.
            tabs << stack;
            stacks << stack;
        }
        return stacks;
    }
    QString registerSpeakerControllerClass() const override { return QStringLiteral("RecordingSignIn"); }
    QList<std::shared_ptr<TestTabStack>> tabs;
};

class ServiceRootSkeletonTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The name must equal the one `registerSpeakerControllerClass` returns, since the root
        // finds its sign-in screen by it.
        classes.add<RecordingSignIn>(QStringLiteral("RecordingSignIn"));
        deezer = std::dynamic_pointer_cast<ZQDeezerCPMSource>(serviceSourceOf(speaker, ZQSourceIDDeezer));
        ASSERT_NE(deezer, nullptr);
        deezer->setSubmenus({ZQCPMSourceSubMenu::subMenuWithName("What's Hot", "s0"),
                             ZQCPMSourceSubMenu::subMenuWithName("My library", "s1"),
                             ZQCPMSourceSubMenu::subMenuWithName("Radio", "s2"),
                             ZQCPMSourceSubMenu::subMenuWithName("More", "s3"),
                             ZQCPMSourceSubMenu::subMenuWithName("Last", "s4")});
        // The root is given a pointer to the registry. `classes` is declared before `root` and so
        // outlives it.
        root = std::make_unique<DeezerRulesRoot>(&classes);
        root->initWithDefaultNib();
        root->setSource(deezer);
        window = fillingWindow(root->view(), QSize(800, 500));
        ASSERT_TRUE(showAndWait(window));
        // Marks the end of the set-up in the request log; `namesSinceStart` reads from here on.
        start = fake().requests().size();
    }
    void TearDown() override
    {
        // A Qt parent deletes its children, so the view is taken out of the window before the root
        // goes. The root may be null when SetUp stopped early.
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        ServiceSpeakerTest::TearDown();
    }
    QStringList namesSinceStart() { return names(fake(), start); }

    ZQShellClassRegistry classes;
    std::shared_ptr<ZQDeezerCPMSource> deezer;
    QWidget *window = nullptr;
    std::unique_ptr<DeezerRulesRoot> root;
    size_t start = 0;
};

TEST_F(ServiceRootSkeletonTest, SignedOutShowsOnlyTheScreenAndSigningInAsksForTheFirstList)
{
    deezer->setSignedIn(false);
    drainQueues();
    // What the speaker's own start-up sent is not the root's.
    const int before = sentCount("GetCpSubMenu") + sentCount("GetCurrentRadioList");
    const int subMenusBefore = sentCount("GetCpSubMenu");
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *screen = dynamic_cast<RecordingSignIn *>(root->registerSpeakerController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->parentWidget(), root->view());
    EXPECT_TRUE(screen->view()->isVisible());
    EXPECT_EQ(screen->delegate, root.get());
    drainQueues();
    EXPECT_EQ(sentCount("GetCpSubMenu") + sentCount("GetCurrentRadioList"), before) << "no command while signed out";

    deezer->setSignedIn(true);
    const int listsBefore = sentCount("GetCurrentRadioList");
    // Stands for the screen reporting a finished sign-in. The source is marked signed in
    // beforehand, so the root finds it so when it is called.
    screen->delegate->registerSpeakerControllerDidSignIn(screen);
    // The speaker's own start-up may have asked for a list already: wait for the root's.
    EXPECT_EQ(lastValues("GetCurrentRadioList", listsBefore + 1).mid(0, 2), (QStringList{"0", "40"}));
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenusBefore + 1));
    const QStringList sentNames = namesSinceStart();
    EXPECT_EQ(sentCount("GetCpSubMenu"), subMenusBefore + 1);
    // Compares the last request of either kind: the start-up may have asked for a list earlier,
    // but the root's own must come after its sub-menu request.
    EXPECT_LT(sentNames.lastIndexOf(QStringLiteral("GetCpSubMenu")), sentNames.lastIndexOf(QStringLiteral("GetCurrentRadioList")));
    EXPECT_EQ(screen->view()->parentWidget(), nullptr) << "the screen is gone";
}

TEST_F(ServiceRootSkeletonTest, ListsSelectTheirTabAndErrorsReRequestOnce)
{
    struct Case
    {
        int rootTab;
        int tab;
    };
    // The root element counts sub-menus, not tabs: 0 and 1 go to the tab of the same number, 2
    // shares tab 1, and 3 falls to tab 2. The last case leaves tab 2 selected for the checks that
    // follow.
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}}) {
        deezer->setRootElement(c.rootTab);
        post(kCPMDeezerRadioListNotification);
        EXPECT_EQ(root->selectedTabIndex(), c.tab) << c.rootTab;
    }
    post(kCPMDeezerRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    deezer->setRootElement(0);
    post(kCPMDeezerRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 2) << "a clock browse changes nothing";

    deezer->setRootElement(3);
    post(kCPMDeezerRadioListErrorNotification, {{kZQErrorMessageKey, QStringLiteral("Service <b>down</b>")}});
    EXPECT_EQ(root->selectedTabIndex(), 2);
    // The first error makes the selected tab ask again (0 to 1), the second in a row does not, and
    // a list in between allows it once more (1 to 2).
    EXPECT_EQ(root->tabs[2]->updates, 1);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    post(kCPMDeezerRadioListErrorNotification, {{kZQErrorMessageKey, QStringLiteral("again")}});
    EXPECT_EQ(root->tabs[2]->updates, 1) << "one re-request until a list arrives";
    post(kCPMDeezerRadioListNotification);
    post(kCPMDeezerRadioListErrorNotification, {{kZQErrorMessageKey, QStringLiteral("later")}});
    EXPECT_EQ(root->tabs[2]->updates, 2);

    // Another speaker's list never reaches the root.
    auto other = arrive(3);
    deezer->setRootElement(0);
    post(kCPMDeezerRadioListNotification, {}, other);
    // Root element 0 would have moved the selection to tab 0 had this list been taken.
    EXPECT_EQ(root->selectedTabIndex(), 2);
}

TEST_F(ServiceRootSkeletonTest, ChoosingATabSelectsItsSubMenu)
{
    struct Case
    {
        int tab;
        const char *subMenu;
    };
    int expected = 0;
    // Tabs below 4 select a sub-menu: i, or i + 1 past the second.
    for (const Case &c : {Case{1, "s1"}, Case{3, "s4"}}) {
        // The delegate call is made by hand after the selection, so that it is given the
        // controller just selected.
        root->tabBarController()->selectViewControllerWithIndex(c.tab);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
        pumpMainQueue();
        // Asking for one more send than before keeps the second case from passing on the first
        // case's command.
        ++expected;
        EXPECT_EQ(lastValues("SetSelectCpSubMenu", expected), (QStringList{c.subMenu, "0", "40"})) << c.tab;
        EXPECT_EQ(root->selectedViewController(), root->tabs[c.tab].get());
        EXPECT_EQ(root->tabs[c.tab]->selections, 1);
    }
    // The lookup gives the place among the sub-menus, not a tab: Radio is 2 although it has no
    // tab. An unknown name gives -1.
    EXPECT_EQ(root->subMenuIndexStackedController(QStringLiteral("Radio")), 2);
    EXPECT_EQ(root->subMenuIndexStackedController(QStringLiteral("Nothing")), -1);
}

} // namespace
