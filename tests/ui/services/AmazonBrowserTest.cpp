// The Amazon browser end to end on a fake speaker: its answers parsed by the real handlers, its
// commands decoded on the fake's side. The sign-in gate with the real device-link screen, the
// sub-menus matched to the tabs by name (ids unlike positions), the list asked after the sub-menu
// answer, searches in the three searching tabs with the no-results page, the play states, and the
// alphabetic pages: song counts, section keys, sections, the More row, the header look and the
// "Play Artist" menu.

#include "ui/services/ServiceFixtures.h"

#include "fakes/DemoSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQAmazonListItemViewControllers.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/tracks/ZQAmazonSongsItemViewController.h"
#include "ui/signin/ZQAmazonRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDefaultButton.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

// The same string goes into the fake's answers and into the posted sign-in notifications. The root
// compares the name, so "Deezer" in its place is ignored by the tests below.
const QString kAmazonName = QStringLiteral("Amazon");
// In another order than the tabs, with ids unlike their positions.
const QStringList kAmazonMenus = {"Songs", "Albums", "Playlists", "Genres", "Artists"};
// Parallel to kAmazonMenus: the name and the id at one index belong together, so both lists change
// together. "Genres" is tab 4 but index 3 here, so its id is "74"; code that took the id by tab
// position would send "75" and get the Artists list.
const QStringList kAmazonMenuIds = {"71", "72", "73", "74", "75"};
// Tab order: Playlists, Artists, Albums, Songs, Genres.
constexpr int kPlaylistsTab = 0, kArtistsTab = 1, kAlbumsTab = 2, kSongsTab = 3, kGenresTab = 4;

// An Amazon entry: its number of songs in the album field.
QString amazonEntry(const QString &type, const QString &title, const QString &id, const QString &songs = QStringLiteral("3"))
{
    // The two-argument arg() fills both markers in one pass, so a percent sign inside the song
    // count is not taken for a marker. The media id is the entry's id with "m-" before it, which
    // lets a test that expects "c2" in a command tell the entry's id from its media id.
    return menuEntry(type, title, id,
                     QStringLiteral("<artist>Mara Field</artist><album>%1</album><mediaid>m-%2</mediaid>").arg(songs, id));
}

// Passing the root name twice, with true, describes a sub-menu's own list; an opened album is
// built with serviceListAnswer directly, under the album's name and with false. The caller keeps
// count equal to the number of entries, and gives a total larger than that to get the More row.
std::string amazonList(const QString &root, const QString &entries, int count, int start = 0, int total = -1)
{
    return serviceListAnswer(kAmazonName, root, root, true, entries, count, start, total);
}

// The no-results answer (querylist-failed.xml's shape), the search text echoed.
std::string amazonNoResults(const QString &echoed)
{
    // The echoed text goes into the XML as it is, so the caller passes it already escaped: a
    // search for "<b>" is given as "&lt;b&gt;".
    return qm::test::cpmAnswerText(QStringLiteral("QueryList"),
                                   QStringLiteral("<cpname>Amazon</cpname><root>Search</root><searchquery>%1</searchquery>"
                                                  "<errcode>63</errcode>")
                                       .arg(echoed),
                                   QStringLiteral("ng"));
}

// Reads one argument's value out of the raw command text, up to the next double quote. XML escapes
// stay as they were sent, which does no harm to the plain numeric ids looked up here. A missing
// argument gives an empty string, and that matches no sub-menu id in the handler below.
std::string amazonParam(const std::string &text, const std::string &name)
{
    const std::string key = "name=\"" + name + "\" val=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    return text.substr(from, text.find('"', from) - from);
}

// The fixtures' common ground: sends and answers settled.
class AmazonSpeakerTest : public qm::test::ServiceSpeakerTest
{
protected:
    // Used before checks that something was not sent or did not change, since there is no
    // condition to wait for in that case. Where a result is expected, the tests wait for it with
    // waitSent or pumpUntil instead.
    void settle()
    {
        drainQueues();
        pumpMainQueue();
        processEvents();
    }
};

// Holds one Amazon root controller in a shown window, bound to the fake speaker's Amazon source.
// SetUp leaves the service not yet opened: a test either calls open() for the signed-in state or
// drives serviceWillLoad and serviceDidLoad itself to look at the steps between.
class AmazonBrowserTest : public AmazonSpeakerTest
{
protected:
    void SetUp() override
    {
        AmazonSpeakerTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a speaker that may not be there.
        if (HasFatalFailure())
            return;
        amazon = std::dynamic_pointer_cast<ZQAmazonCPMSource>(serviceSourceOf(speaker, ZQSourceIDAmazon));
        ASSERT_NE(amazon, nullptr);
        registerSignInClasses(classes);
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kAmazonName, kAmazonMenus, kAmazonMenuIds));
        // Each sub-menu, selected by its id, answers a list under its own name.
        fake().setAnswerHandler([](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
            // An empty result leaves the command to the answers given with setAnswer, which is how
            // GetCpSubMenu and GetCurrentRadioList are still served while this handler is
            // installed. For a pick of id "75" the index is 4, so the fake returns a list named
            // "Artists" with the single row "Artists row" and id "r4".
            if (request.name != "SetSelectCpSubMenu")
                return {};
            const int at = int(kAmazonMenuIds.indexOf(QString::fromStdString(amazonParam(request.text, "submenuid"))));
            if (at < 0)
                return {};
            const QString name = kAmazonMenus.at(at);
            return {amazonList(name, amazonEntry("4", name + " row", "r" + QString::number(at)), 1)};
        });
        root = std::make_unique<ZQAmazonViewController>(&classes);
        root->initWithDefaultNib();
        window = fillingWindow(root->view(), QSize(900, 560));
        ASSERT_TRUE(showAndWait(window));
        // Showing the window comes after the speaker's own opening requests have begun. They are
        // waited for here so that they fall before the count taken below and are not mistaken for
        // something the Amazon root asked.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // The source is set after this count is taken, so a command caused by setSource shows up
        // in namesSince(start). FiveTabsPlacedByNameWithTheirPages relies on this when it expects
        // an empty list.
        start = fake().requests().size();
        root->setSource(amazon);
    }
    void TearDown() override
    {
        // The opener installed by the search test holds a reference to a local list of that test,
        // so it is replaced before anything else runs. The view then leaves its parent window
        // before the controller is destroyed, because a Qt parent deletes its children. The root
        // may already be null: one test destroys it itself, and SetUp can stop early.
        qm::ui::setUrlOpenerForTesting({});
        fake().setAnswerHandler({});
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        AmazonSpeakerTest::TearDown();
    }
    QStringList namesSince(size_t from) { return names(fake(), from); }
    // Signed in, opened with `albums` as the current list (the Albums sub-menu's).
    void open(const std::string &albums = amazonList("Albums", amazonEntry("4", "Abbey Lane", "a1"), 1))
    {
        // The sign-in comes first, since serviceDidLoad on a signed-out source brings the
        // device-link screen instead of the tabs. The list answer is also set before loading,
        // because the root asks for it as soon as the sub-menus have arrived. The wait expects the
        // Albums tab, so the list passed in has to carry the root name "Albums".
        amazon->setSignedIn(true);
        fake().setAnswer("GetCurrentRadioList", albums);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == kAlbumsTab; }));
        settle();
    }
    // Acts as a click on the tab bar: the page is selected first, then the root receives the tab
    // bar's callback with the controller that is now selected. The order matters, as the second
    // call reads the selection made by the first. It is this callback that leads to the sub-menu
    // command.
    void clickTab(int index)
    {
        root->tabBarController()->selectViewControllerWithIndex(index);
        root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    }
    // The raw pointer stays valid only while the root keeps the stack, because the shared pointer
    // returned by stackAt ends with this statement. The result is null if the tab's controller is
    // of another type.
    ZQCPMStackedViewController *stack(int tab) { return dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(tab).get()); }
    // Looks the page up again at each call, since opening an entry puts another controller on top.
    // A pointer kept from before a double-click still means the list below.
    ZQCPMItemViewController *top(int tab)
    {
        return dynamic_cast<ZQCPMItemViewController *>(stack(tab)->topViewController().get());
    }
    // Gives a visible marker when the page has no first item yet, so a pumpUntil on an expected
    // title simply stays false until the list has landed, and a failed comparison says plainly
    // that the page was empty.
    QString firstTitle(int tab)
    {
        auto *page = top(tab);
        auto item = page ? page->itemAtIndex(0) : nullptr;
        return item ? item->title() : QStringLiteral("<none>");
    }
    bool rootCovered() { return ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }
    // Null as long as the root has made no register controller. A screen that exists is not
    // necessarily shown: the tests compare its parent widget with the root's view to find out.
    QWidget *screenView()
    {
        auto *screen = root->registerSpeakerController();
        return screen ? screen->view() : nullptr;
    }

    // The root is given the address of this registry, so it is declared before the root and
    // outlives it when the members are destroyed in reverse order.
    ZQShellClassRegistry classes;
    std::shared_ptr<ZQAmazonCPMSource> amazon;
    QWidget *window = nullptr;
    std::unique_ptr<ZQAmazonViewController> root;
    size_t start = 0;
};

TEST_F(AmazonBrowserTest, FiveTabsPlacedByNameWithTheirPages)
{
    const QList<ZQCPMServiceViewController::Page> tabs = root->viewControllers();
    ASSERT_EQ(tabs.size(), 5);
    struct Tab
    {
        QString stack, title, identificator, rootPage, rootNib;
    };
    // The position in this array is the tab index, and the loop checks it from both sides: stack i
    // has the expected names, and looking up the expected name returns i.
    const Tab expected[] = {
        {"ZQAmazonPlaylistsStackedViewController", "Playlists", "Playlists", "ZQAmazonCategoriesItemViewController", "ZQContentTableView"},
        {"ZQAmazonArtistsStackedViewController", "Artists", "Artists", "ZQAmazonArtistsListItemViewController", "ZQContentTableView"},
        {"ZQAmazonAlbumsStackedViewController", "Albums", "Albums", "ZQAmazonAlbumsListItemViewController", "ZQContentTableView"},
        {"ZQAmazonSongsStackedViewController", "Songs", "Songs", "ZQAmazonSongsItemViewController",
         "ZQAmazonSongsTabTracksItemViewController"},
        {"ZQAmazonGenresStackedViewController", "Genres", "Genres", "ZQAmazonGenresListItemViewController", "ZQContentTableView"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stack(i)->className(), expected[i].stack);
        EXPECT_EQ(stack(i)->title(), expected[i].title);
        // The stack is reached through its service base class, while the name used for matching
        // lives in a separate interface, hence the cast across. This name, not the tab's position,
        // is what is compared with the speaker's sub-menu names.
        EXPECT_EQ(dynamic_cast<ZQAmazonIdentified *>(stack(i))->identificator(), expected[i].identificator);
        EXPECT_EQ(stack(i)->browserList()->className(), expected[i].rootPage);
        EXPECT_EQ(stack(i)->browserList()->nibName(), expected[i].rootNib);
        EXPECT_EQ(root->stackedControllerIndexWithIdenificator(expected[i].identificator), i);
    }
    EXPECT_EQ(root->amazonPlaylistStackedViewController().get(), stack(kPlaylistsTab));
    EXPECT_EQ(root->amazonSongsStackedViewController().get(), stack(kSongsTab));
    // A name without a tab gives -1, so callers have to check the result before using it as an
    // index.
    EXPECT_EQ(root->stackedControllerIndexWithIdenificator(QStringLiteral("Radio")), -1);
    EXPECT_EQ(root->amazonAlbumsStackedViewController()->categoryName(), QStringLiteral("album"));
    EXPECT_EQ(root->amazonArtistsStackedViewController()->categoryName(), QStringLiteral("artist"));
    EXPECT_EQ(root->amazonSongsStackedViewController()->categoryName(), QStringLiteral("track"));

    // An opened entry is a song table of the stack's file; the Songs tab opens nothing.
    struct Opened
    {
        int tab;
        QString nib;
    };
    // Artists and albums open the same page class as playlists and genres, but from a different
    // nib, so the class name alone would not tell a wrong layout. The Songs tab is left out of the
    // loop because its root page already is the song table and it returns null for a sub-list.
    for (const Opened &o : {Opened{kPlaylistsTab, "ZQPlaylistTracksItemViewController"},
                            Opened{kArtistsTab, "ZQAmazonArtistsTracksItemViewController"},
                            Opened{kAlbumsTab, "ZQAmazonArtistsTracksItemViewController"},
                            Opened{kGenresTab, "ZQPlaylistTracksItemViewController"}}) {
        auto page = stack(o.tab)->itemSubListWithCategoryName(QStringLiteral("x"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->className(), QStringLiteral("ZQAmazonSongsItemViewController"));
        EXPECT_EQ(page->nibName(), o.nib);
    }
    EXPECT_EQ(stack(kSongsTab)->itemSubListWithCategoryName(QStringLiteral("x")), nullptr);
    EXPECT_EQ(namesSince(start), QStringList()) << "loading asks for nothing";
}

TEST_F(AmazonBrowserTest, SignedOutTheDeviceLinkScreenComesOnTheNextTurnOnly)
{
    amazon->setSignedIn(false);
    root->serviceWillLoad();
    root->serviceDidLoad();
    QWidget *screen = screenView();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(root->registerSpeakerController()->className(), QStringLiteral("ZQAmazonRegisterSpeakerController"));
    // The controller exists at once, but its view is attached by a block on the main queue.
    // Checking the parent before and after pumpMainQueue proves the delay; a pump added between
    // loading and this line would make the check fail.
    EXPECT_NE(screen->parentWidget(), root->view()) << "not in this turn";
    pumpMainQueue();
    EXPECT_EQ(screen->parentWidget(), root->view());
    EXPECT_TRUE(screen->isVisible());
    settle();
    EXPECT_EQ(namesSince(start).count("GetCpSubMenu"), 0);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("amazon_device_link"));

    // A sign-out naming another service changes nothing; a sign-in naming Amazon opens the tabs.
    fake().pushEvent(qm::test::signOutAnswer(QStringLiteral("Deezer")));
    settle();
    EXPECT_EQ(screen->parentWidget(), root->view());
    // The source is already signed in when the first notification is posted, so only the service
    // name in it can keep the screen up. The change of state alone does not remove the screen
    // either; the notification naming Amazon does. Posting delivers at once, so these checks need
    // no pump, unlike the pushed speaker events.
    amazon->setSignedIn(true);
    post(kCPMSignInStatusNotification, {{kZQCPIdentifier, QStringLiteral("Deezer")}});
    EXPECT_EQ(screen->parentWidget(), root->view()) << "another service's sign-in";
    post(kCPMSignInStatusNotification, {{kZQCPIdentifier, kAmazonName}});
    EXPECT_EQ(screen->parentWidget(), nullptr);
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu"));

    // Signed out by the speaker: the screen again, on the next turn.
    fake().pushEvent(qm::test::signOutAnswer(kAmazonName));
    ASSERT_TRUE(pumpUntil([&] { return !amazon->isSignedIn(); }));
    // Two separate waits, because the source changes state first and the screen is attached by a
    // later turn of the main queue.
    ASSERT_TRUE(pumpUntil([&] { return screen->parentWidget() == root->view(); }));
}

TEST_F(AmazonBrowserTest, TheQueuedScreenStaysAwayWhenSignedInMeanwhileOrTheRootHasGone)
{
    amazon->setSignedIn(false);
    root->serviceDidLoad();
    // Signing in between the load and the pump makes the queued block meet a state different from
    // the one it was queued under. It has to look at the state again when it runs, or the screen
    // would cover the tabs of a signed-in speaker.
    amazon->setSignedIn(true);
    pumpMainQueue();
    QWidget *screen = screenView();
    EXPECT_TRUE(!screen || screen->parentWidget() != root->view()) << "signed in before the turn";

    amazon->setSignedIn(false);
    root->serviceDidLoad();
    root->view()->setParent(nullptr);
    // The block queued by serviceDidLoad is still waiting when its root is destroyed, so it must
    // not hold on to the root by a bare pointer. Reaching the end of the test without a crash is
    // the result; TearDown copes with the root being null.
    root.reset();
    pumpMainQueue(); // the block finds no root and does nothing
    SUCCEED();
}

TEST_F(AmazonBrowserTest, TheListIsAskedOnlyAfterTheSelectedSpeakersSubMenuAnswer)
{
    amazon->setSignedIn(true);
    fake().setAnswer("GetCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", amazonList("Albums", amazonEntry("4", "Abbey Lane", "a1"), 1));
    root->serviceWillLoad();
    root->serviceDidLoad();
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu"));
    settle();
    // The sub-menu answer is withheld here and pushed by hand further down, which opens the gap
    // between the two commands. The exact list, not just a count, shows that the current list is
    // not asked for too early, while the overlay already covers the root.
    EXPECT_EQ(namesSince(start), QStringList{"GetCpSubMenu"});
    EXPECT_TRUE(rootCovered());

    // Another speaker's sub-menus (the user has selected it since) ask for nothing.
    auto other = arrive(3);
    select(other);
    pumpMainQueue();
    const size_t before = fake().requests().size();
    fake().pushEvent(qm::test::subMenuAnswer(kAmazonName, kAmazonMenus, kAmazonMenuIds));
    // Waiting for the five sub-menus proves that the answer was read and stored. The empty command
    // list that follows is then due to the other speaker being selected, and not to an answer
    // still on its way.
    ASSERT_TRUE(pumpUntil([&] { return amazon->submenus().size() == 5; }));
    settle();
    EXPECT_EQ(namesSince(before), QStringList());

    select(speaker);
    pumpMainQueue();
    fake().pushEvent(qm::test::subMenuAnswer(kAmazonName, kAmazonMenus, kAmazonMenuIds));
    // The expected count is 2 because the first GetCurrentRadioList belongs to SetUp. The values
    // checked are the start and the page size: from entry 0, 40 entries.
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", 2));
    EXPECT_EQ(lastValues("GetCurrentRadioList", 2).mid(0, 2), (QStringList{"0", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == kAlbumsTab; }));
    EXPECT_EQ(firstTitle(kAlbumsTab), QStringLiteral("Abbey Lane"));
    EXPECT_FALSE(rootCovered());
}

TEST_F(AmazonBrowserTest, EachTabSelectsTheSubMenuOfItsNameAndItsListLandsThere)
{
    open();
    // Tab order against the speaker's order: each pick sends that name's id.
    for (int tab : {kArtistsTab, kSongsTab, kPlaylistsTab, kGenresTab, kAlbumsTab}) {
        // The order of the tabs in this loop makes each click a change of tab: open() ends on
        // Albums, so Albums comes last. The pick counter is read before the click, so the wait
        // below accepts only the command this click caused.
        const QString name = dynamic_cast<ZQAmazonIdentified *>(stack(tab))->identificator();
        SCOPED_TRACE(name.toStdString());
        const int picks = sentCount("SetSelectCpSubMenu");
        clickTab(tab);
        EXPECT_TRUE(rootCovered());
        // For Songs, tab 3, the name is at index 0 of the speaker's menus, so the command carries
        // "71", start 0 and 40 entries. The overlay goes up within the click, before any answer,
        // and goes again once the list has landed.
        EXPECT_EQ(lastValues("SetSelectCpSubMenu", picks + 1),
                  (QStringList{kAmazonMenuIds.at(kAmazonMenus.indexOf(name)), "0", "40"}));
        ASSERT_TRUE(pumpUntil([&] { return firstTitle(tab) == name + " row"; }));
        EXPECT_EQ(root->selectedTabIndex(), tab);
        ASSERT_TRUE(pumpUntil([&] { return !rootCovered(); }));
    }

    // A list pushed by the speaker lands in its own tab whatever tab is shown.
    fake().pushEvent(amazonList("Genres", amazonEntry("8", "Folk", "g1"), 1));
    // No tab was clicked for this list. Its root name "Genres" selects tab 4 although Albums was
    // shown, so the placing depends on the list's own name and not on the last pick.
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == kGenresTab && firstTitle(kGenresTab) == "Folk"; }));

    // A tab whose name the speaker does not offer sends nothing and shows no overlay.
    auto menus = amazon->submenus();
    menus.removeAt(kAmazonMenus.indexOf("Playlists"));
    // The list returned by submenus() is changed as a copy and takes effect only when set again.
    // The command count is read after settling, so anything the change itself sets off is not
    // blamed on the click.
    amazon->setSubmenus(menus);
    settle();
    const size_t before = fake().requests().size();
    clickTab(kPlaylistsTab);
    settle();
    EXPECT_EQ(namesSince(before), QStringList());
    EXPECT_FALSE(rootCovered());

    // Another speaker's list (its notification, with that speaker now selected) is ignored.
    auto other = arrive(3);
    select(other);
    pumpMainQueue();
    clickTab(kAlbumsTab);
    // The current sub-menu is set to "Songs" on purpose: if the notification were accepted, the
    // root would move from tab 2 to tab 3. The unchanged index therefore shows that the list was
    // ignored, and not merely that it named the tab already shown.
    amazon->setCurrentSubMenu(amazon->submenus().at(0)); // "Songs"
    post(kCPMAmazonRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), kAlbumsTab);

    // An error with a message toasts it; an empty message shows nothing and leaves the overlay.
    select(speaker);
    pumpMainQueue();
    // What the selection asked has been answered and read: a list read later would take the
    // overlay away.
    settleSends(speaker);
    settleAnswers();
    ZQLoaderView::showLoaderOnView(root->view());
    // Posted with the overlay put up by hand just before, so both outcomes can be told apart: an
    // empty message leaves it standing without a toast, the real message takes it away and shows
    // the toast.
    post(kCPMAmazonRadioListErrorNotification, {{kZQErrorMessageKey, QString()}});
    EXPECT_TRUE(rootCovered());
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));
    post(kCPMAmazonRadioListErrorNotification, {{kZQErrorMessageKey, QStringLiteral("Amazon is away")}});
    EXPECT_FALSE(rootCovered());
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    // A sub-menu error leaves the overlay to its watchdog.
    ZQLoaderView::showLoaderOnView(root->view());
    post(kCPMAmazonSubMenuErrorNotification);
    EXPECT_TRUE(rootCovered());
}

TEST_F(AmazonBrowserTest, SearchesGoWithTheirCategoryAndNoResultsShowThePage)
{
    open();
    QList<QUrl> opened;
    qm::ui::setUrlOpenerForTesting([&opened](const QUrl &url) { opened.append(url); });
    auto *albums = root->amazonAlbumsStackedViewController().get();
    ZQControlPanelViewController *panel = albums->controlPanelViewController();
    ASSERT_NE(panel, nullptr);
    ZQSearchField *field = panel->searchField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(albums->responderView(), field);
    EXPECT_TRUE(field->isVisible()) << "the root list is on top";
    EXPECT_EQ(panel->playButtonsState(), 2u);

    // No results: the page with the text as typed, from the template each time.
    const QString typed = QStringLiteral("50%@ <b>");
    fake().setAnswer("AmazonSearchQuery", amazonNoResults(QStringLiteral("50%@ &lt;b&gt;")));
    field->setText(typed);
    panel->search();
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(albums->view()));
    ASSERT_TRUE(waitSent(fake(), "AmazonSearchQuery"));
    const QStringList values = sent(fake(), "AmazonSearchQuery").last().values;
    EXPECT_EQ(values, (QStringList{typed, "0", "40", "album"}));
    EXPECT_NE(fake().requests().back().text.find("val=\"50%@ &lt;b&gt;\""), std::string::npos) << "escaped in the command";
    ASSERT_TRUE(pumpUntil([&] { return albums->hasSearchResultsVC() && albums->searchResultsVC()->view()->isVisible(); }));
    ZQAmazonSearchResultsViewController *page = albums->searchResultsVC();
    // QString::replace does not look again at the text it has inserted, so the "%@" from the
    // search survives. Were the page to fill its already filled text on the second event, "50%@
    // <b>" would turn into "5050%@ <b> <b>".
    const QString expected = qm::localized(ZQAmazonSearchResultsViewController::kMessageKey).replace("%@", typed);
    EXPECT_EQ(page->searchResultsText()->text(), expected);
    EXPECT_EQ(page->searchResultsText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(albums->view()));
    EXPECT_EQ(field->text(), typed) << "the source's search text, as the speaker echoed it";
    // A second event: the same text, not expanded again.
    fake().pushEvent(amazonNoResults(QStringLiteral("50%@ &lt;b&gt;")));
    settle();
    EXPECT_EQ(page->searchResultsText()->text(), expected);

    processEvents();
    qm::test::renderToPng(window, QStringLiteral("amazon_no_results"));
    ZQDefaultButton *button = page->searchAmazonMusicBtn();
    ASSERT_TRUE(button->isVisible());
    const QImage shot = qm::test::renderImage(window);
    const QPoint inButton = button->mapTo(window, QPoint(6, button->height() / 2));
    // A point 20 pixels left of the button lies on the page itself, where white at 0.2 gives 0.2 ×
    // 255 = 51. Comparing it with a point just inside the button shows that the button's image is
    // drawn and not only its text.
    const QPoint beside = button->mapTo(window, QPoint(-20, button->height() / 2));
    const QColor face = shot.pixelColor(inButton), back = shot.pixelColor(beside);
    EXPECT_GT(face.blue(), face.red() + 40) << "the button's own image";
    EXPECT_NEAR(back.red(), 51, 3) << "the page's grey 0.2";
    EXPECT_EQ(button->textColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    button->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(qm::settings::amazonHomeAddress()));

    // Cancel: the tab's sub-menu again, the search cleared, the page gone.
    const int picks = sentCount("SetSelectCpSubMenu");
    // Gives the source a search text again so that clearing it can be seen; the check after
    // cancelSearch would otherwise pass without any clearing if the text were already empty.
    amazon->setSearchQueryText(QStringLiteral("50%@"));
    QPointer<QWidget> pageView = page->view();
    panel->cancelSearch();
    // Cancelling takes the page's view out of the tab at once, but the view still exists, as this
    // line reads it. The controller goes only when the sub-menu's list arrives, which is why
    // hasSearchResultsVC is checked after the wait and not here.
    EXPECT_EQ(pageView->parentWidget(), nullptr);
    EXPECT_TRUE(amazon->searchQueryText().isEmpty());
    EXPECT_TRUE(amazon->currentRadioList().isEmpty());
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", picks + 1), (QStringList{"72", "0", "40"}));
    ASSERT_TRUE(pumpUntil([&] { return firstTitle(kAlbumsTab) == QStringLiteral("Albums row"); }));
    EXPECT_FALSE(albums->hasSearchResultsVC()) << "dropped by the list";

    // Artists search artists, Songs tracks; an empty text sends nothing and hides the content.
    struct Search
    {
        int tab;
        QString category;
    };
    fake().setAnswer("AmazonSearchQuery", std::string());
    for (const Search &s : {Search{kArtistsTab, "artist"}, Search{kSongsTab, "track"}}) {
        SCOPED_TRACE(s.category.toStdString());
        clickTab(s.tab);
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == s.tab && !rootCovered(); }));
        auto *searching = dynamic_cast<ZQAmazonBaseStackedViewController *>(stack(s.tab));
        const int searches = sentCount("AmazonSearchQuery");
        // The ampersand has to be escaped on the way out and come back whole in the decoded
        // values. The second search with an empty text must leave the count at one more than
        // before, so it is checked after settling and not by a wait.
        searching->didSearchWithText(QStringLiteral("Mara & co"));
        EXPECT_EQ(lastValues("AmazonSearchQuery", searches + 1),
                  (QStringList{"Mara & co", "0", "40", s.category}));
        settle();
        searching->didSearchWithText(QString());
        settle();
        EXPECT_EQ(sentCount("AmazonSearchQuery"), searches + 1);
        EXPECT_FALSE(searching->contentView()->isVisible());
    }
}

TEST_F(AmazonBrowserTest, PlayStatesFollowThePageOnTopAndTheTicks)
{
    open(amazonList("Albums", amazonEntry("4", "Abbey Lane", "a1") + amazonEntry("4", "Broken Clocks", "a2"), 2));
    auto *albums = root->amazonAlbumsStackedViewController().get();
    // Three states appear in this test: 2 with a browsing list on top, 1 with a song table and
    // nothing ticked, 0 once a song is ticked. The control panel has to report the same value as
    // the stack.
    EXPECT_EQ(albums->playControlButtonsState(), 2u) << "the root list";
    EXPECT_TRUE(albums->shouldShowSearchControls());

    // Opening an album pushes a song table: Play hidden until a song is ticked.
    const QString songs = amazonEntry("2", "Harbour Lights", "s1") + amazonEntry("2", "Low Tide", "s2");
    fake().setAnswer("GetSelectRadioList", serviceListAnswer(kAmazonName, "Albums", "Abbey Lane", false, songs, 2));
    top(kAlbumsTab)->doubleClickRow(0);
    ASSERT_TRUE(pumpUntil([&] { return top(kAlbumsTab)->className() == QStringLiteral("ZQAmazonSongsItemViewController"); }));
    // The song page is pushed before its songs are in it, so a second wait is needed. Item 1 is
    // the last of the two songs; once it is there, the whole answer has been taken and row 0 can
    // be ticked.
    ASSERT_TRUE(pumpUntil([&] { return top(kAlbumsTab)->itemAtIndex(1) != nullptr; }));
    auto *table = top(kAlbumsTab);
    EXPECT_EQ(table->nibName(), QStringLiteral("ZQAmazonArtistsTracksItemViewController"));
    EXPECT_FALSE(albums->shouldShowSearchControls());
    EXPECT_EQ(albums->playControlButtonsState(), 1u);
    table->selectItem(0, false);
    EXPECT_EQ(albums->playControlButtonsState(), 0u);
    EXPECT_EQ(albums->controlPanelViewController()->playButtonsState(), 0u);

    // The Songs tab: its root page is the song table, Play offered once a song is ticked.
    fake().setAnswerHandler([songs](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "SetSelectCpSubMenu")
            return {amazonList("Songs", songs, 2)};
        return {};
    });
    clickTab(kSongsTab);
    ASSERT_TRUE(pumpUntil([&] { return firstTitle(kSongsTab) == QStringLiteral("Harbour Lights"); }));
    auto *songsTab = root->amazonSongsStackedViewController().get();
    EXPECT_TRUE(songsTab->shouldShowSearchControls());
    EXPECT_EQ(songsTab->playControlButtonsState(), 1u);
    top(kSongsTab)->selectItem(1, false);
    EXPECT_EQ(songsTab->playControlButtonsState(), 0u);
}

TEST_F(AmazonBrowserTest, TheDemoSpeakerOffersAmazonWithAlphabeticAlbumsAndItsSearches)
{
    qm::test::DemoSpeaker::Options options;
    options.address = "127.0.0.11";
    options.name = "Demo Kitchen";
    qm::test::DemoSpeaker demo(options);
    auto kitchen = discoverDemoSpeaker(demo, options);
    ASSERT_NE(kitchen, nullptr);
    // The source is looked up again at each turn, since the speaker has no Amazon source until its
    // services have been listed. Signed in is part of the condition, because otherwise the load
    // below would bring the device-link screen.
    ASSERT_TRUE(pumpUntil([&] {
        auto source = serviceSourceOf(kitchen, ZQSourceIDAmazon);
        return source && source->isSignedIn();
    })) << "listed and signed in";
    ASSERT_TRUE(selectRelisted(kitchen));
    ASSERT_TRUE(pumpUntil([&] { return ZQServiceViewController::selectedSpeaker() == kitchen; }));
    kitchen->performActionWithTemplateAndParams(kCPMSetSelectAmazonCP);
    ZQAmazonViewController demoRoot(&classes);
    demoRoot.initWithDefaultNib();
    auto source = std::dynamic_pointer_cast<ZQAmazonCPMSource>(serviceSourceOf(kitchen, ZQSourceIDAmazon));
    demoRoot.setSource(source);
    demoRoot.serviceWillLoad();
    demoRoot.serviceDidLoad();
    auto albums = demoRoot.amazonAlbumsStackedViewController();
    // Both conditions are needed: the tab shows that the list was matched by name, the items show
    // that the page has taken it. The section keys read next would be empty without the second.
    ASSERT_TRUE(pumpUntil([&] { return demoRoot.selectedTabIndex() == kAlbumsTab && !albums->browserList()->contentItems().isEmpty(); }));
    auto controller = albums->browserList()->contentTable()->sectionedTableViewController();
    QStringList keys;
    for (const auto &section : controller->sectionedDictionary())
        keys << section.first;
    EXPECT_EQ(keys, (QStringList{"A", "B", "C", "D"}));

    // A search that finds nothing shows the page; one that finds lands in the tab.
    albums->didSearchWithText(QStringLiteral("zzz"));
    // The first search has to reach the no-results page before the second is started, so that the
    // final check proves the page was there and has been dropped by the list that found something.
    ASSERT_TRUE(pumpUntil([&] { return albums->hasSearchResultsVC(); }));
    albums->didSearchWithText(QStringLiteral("blue"));
    ASSERT_TRUE(pumpUntil([&] { return albums->browserList()->contentItems().size() == 1; }));
    EXPECT_EQ(zqMusicItemAt(albums->browserList()->contentItems(), 0)->title(), QStringLiteral("The Blue Hour"));
    EXPECT_FALSE(albums->hasSearchResultsVC());
    // This root is a local and not the fixture's, so TearDown does not deal with it. It stops
    // listening before it and the demo speaker, destroyed after it, go out of scope.
    demoRoot.unSubscribeNotifications();
}

// An album opened from the demo speaker's Albums tab, from its list and from a search, heads its
// page with the album's title.
TEST_F(AmazonBrowserTest, TheDemoSpeakersAlbumPageIsHeadedByTheAlbumsTitle)
{
    qm::test::DemoSpeaker::Options options;
    options.address = "127.0.0.11";
    options.name = "Demo Kitchen";
    qm::test::DemoSpeaker demo(options);
    auto kitchen = discoverDemoSpeaker(demo, options);
    ASSERT_NE(kitchen, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        auto source = serviceSourceOf(kitchen, ZQSourceIDAmazon);
        return source && source->isSignedIn();
    })) << "listed and signed in";
    ASSERT_TRUE(selectRelisted(kitchen));
    ASSERT_TRUE(pumpUntil([&] { return ZQServiceViewController::selectedSpeaker() == kitchen; }));
    kitchen->performActionWithTemplateAndParams(kCPMSetSelectAmazonCP);
    ZQAmazonViewController demoRoot(&classes);
    demoRoot.initWithDefaultNib();
    demoRoot.setSource(std::dynamic_pointer_cast<ZQAmazonCPMSource>(serviceSourceOf(kitchen, ZQSourceIDAmazon)));
    demoRoot.serviceWillLoad();
    demoRoot.serviceDidLoad();
    auto albums = demoRoot.amazonAlbumsStackedViewController();
    ASSERT_TRUE(pumpUntil([&] { return demoRoot.selectedTabIndex() == kAlbumsTab && !albums->browserList()->contentItems().isEmpty(); }));

    // Opens the album of that title from the list on top and waits for its song page.
    const auto openAlbum = [&](const QString &title) -> ZQCPMItemViewController * {
        auto *list = albums->browserList().get();
        const QVariantList items = list->contentItems();
        int index = -1;
        // The index found here counts the list's entries without the section headers, which is the
        // numbering doubleClickRow takes. If two entries had the same title, the last one would
        // win.
        for (int i = 0; i < items.size(); ++i)
            if (auto item = zqMusicItemFromValue(items.at(i)); item && item->title() == title)
                index = i;
        EXPECT_GE(index, 0) << title.toStdString() << " is not listed";
        // Returns null by hand because GoogleTest's ASSERT macros can be used only in functions
        // that return void. Each caller therefore asserts the pointer before using it.
        if (index < 0)
            return nullptr;
        list->doubleClickRow(index);
        ZQCPMItemViewController *page = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            // The top controller is read again at each turn, as the page appears only after the
            // speaker's answer. Waiting for its entries too makes sure that the heading is
            // compared on a filled page and not on one just pushed.
            page = dynamic_cast<ZQCPMItemViewController *>(albums->topViewController().get());
            return page && page->className() == QStringLiteral("ZQAmazonSongsItemViewController")
                   && !page->contentItems().isEmpty();
        })) << title.toStdString() << " does not open";
        return page;
    };
    for (const char *title : {"The Blue Hour", "Dawn Chorus"}) {
        SCOPED_TRACE(title);
        ZQCPMItemViewController *page = openAlbum(QString::fromUtf8(title));
        ASSERT_TRUE(page && page->backButtonTitle());
        EXPECT_EQ(page->backButtonTitle()->text(), QString::fromUtf8(title));
        // Back, as the page's back button goes.
        albums->backToUpperList();
        // The next openAlbum call waits for a song page on top; if the old one were still there,
        // that wait could end at once with the previous album's page.
        ASSERT_TRUE(pumpUntil([&] { return albums->topViewController() == albums->browserList(); }));
    }

    // A search's only result, the fourth album, opens as itself.
    albums->didSearchWithText(QStringLiteral("blue"));
    ASSERT_TRUE(pumpUntil([&] { return albums->browserList()->contentItems().size() == 1; }));
    // After the search this album is entry 0 of the list, but it was the fourth of the full one. A
    // page that looked its title up by index in the old list would be headed by the first album's
    // title.
    ZQCPMItemViewController *page = openAlbum(QStringLiteral("The Blue Hour"));
    ASSERT_TRUE(page && page->backButtonTitle());
    EXPECT_EQ(page->backButtonTitle()->text(), QStringLiteral("The Blue Hour"));
    demoRoot.unSubscribeNotifications();
}

// ---- the pages' rules

TEST(AmazonListPageRules, SongCountsAndSectionKeys)
{
    struct Count
    {
        QString album, text;
    };
    // The plural appears only for a number above one, so "0", text that is not a number and an
    // empty field all take "song". The field's text is shown unchanged: an empty one gives " song"
    // with its leading space.
    for (const Count &c : {Count{"1", "1 song"}, Count{"2", "2 songs"}, Count{"0", "0 song"}, Count{"x", "x song"},
                           Count{"12", "12 songs"}, Count{QString(), " song"}}) {
        ZQMusicItem item;
        item.setAlbum(c.album);
        EXPECT_EQ(ZQAmazonCategoriesItemViewController::songCountText(item), c.text) << c.album.toStdString();
    }

    struct Key
    {
        QString title, key;
    };
    // A leading "The ", "A " or "To " is skipped in any case, but only with its space, so "Theory"
    // and "A-ha" keep their first letter. "The To Do List" loses both words and gives "D"; "The
    // Who" loses one space and is left with the other as its key. Nothing left gives "#". The key
    // is upper-cased, so it can be longer than one character: sharp s becomes "SS", and an emoji
    // keeps both of its UTF-16 units.
    const Key keys[] = {
        {"The Beatles", "B"},   {"the beatles", "B"}, {"THE BEATLES", "B"}, {"A Tribe", "T"},
        {"To Kill", "K"},       {"An Album", "A"},    {"Theory", "T"},      {"1999", "1"},
        {"(Live)", "("},        {QStringLiteral("\u00e9clair"), QStringLiteral("\u00c9")},
        {QStringLiteral("\u00dfaiten"), "SS"},        {"The  Who", " "},
        {"The To Do List", "D"}, {"A-ha", "A"},       {"Tonight", "T"},     {"zebra", "Z"},
        {"The ", "#"},          {QString(), "#"},     {"A ", "#"},
        {QStringLiteral("\U0001F3B8 Riffs"), QStringLiteral("\U0001F3B8")},
    };
    for (const Key &k : keys)
        EXPECT_EQ(ZQAmazonBaseItemViewController::sectionKey(k.title), k.key) << k.title.toStdString();
}

TEST(AmazonListPageRules, RowsOfEachPage)
{
    auto item = qm::test::serviceItem(QStringLiteral("Blue Hour"), QStringLiteral("4"), QStringLiteral("Amazon"));
    item->setArtist(QStringLiteral("Mara Field"));
    item->setAlbum(QStringLiteral("7"));

    const ZQServiceRow category = ZQAmazonCategoriesItemViewController::row(*item);
    EXPECT_EQ(category.cell, QString(kZQCategoryWithDescriptionCell));
    EXPECT_EQ(category.main, QStringLiteral("Blue Hour"));
    EXPECT_EQ(category.right, QStringLiteral("7 songs"));
    // No value is different from an empty text here: the category cell has no middle column at
    // all, while the album row below fills it with the artist.
    EXPECT_EQ(category.center, std::nullopt);
    EXPECT_EQ(category.image, ZQServiceRow::Image::None);
    EXPECT_EQ(category.stopped, ZQServiceRow::Marquee::Main);

    const ZQServiceRow album = ZQAmazonAlbumsListItemViewController::row(*item);
    EXPECT_EQ(album.cell, QString(kZQItemImageWithDescriptionsCell));
    EXPECT_EQ(album.center, QStringLiteral("Mara Field"));
    EXPECT_EQ(album.right, QStringLiteral("7 songs"));
    EXPECT_EQ(album.image, ZQServiceRow::Image::Thumbnail);
    EXPECT_EQ(album.stopped, ZQServiceRow::Marquee::All);

    EXPECT_EQ(ZQAmazonCategoriesItemViewController().normalTextColor(), QColor(Qt::white));
    EXPECT_EQ(ZQAmazonArtistsListItemViewController().normalTextColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_EQ(ZQAmazonArtistsListItemViewController().menuKey(), QStringLiteral("Play Artist"));
    EXPECT_TRUE(ZQAmazonGenresListItemViewController().menuKey().isEmpty());
}

// ---- the alphabetic pages on screen

class AmazonAlphabeticPageTest : public AmazonSpeakerTest
{
protected:
    void SetUp() override
    {
        AmazonSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        amazon = serviceSourceOf(speaker, ZQSourceIDAmazon);
        ASSERT_NE(amazon, nullptr);
    }
    void TearDown() override
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        AmazonSpeakerTest::TearDown();
    }
    // The list the speaker answers (titles from `titles`, `start` of `total`) on `made`.
    void show(std::unique_ptr<ZQAmazonBaseItemViewController> made, const QStringList &titles, int start = 0,
              int total = -1)
    {
        // The first call builds and shows the page; later calls keep it, ignore the controller
        // passed in and only bring another list, so they can pass null. That is how a second page
        // of entries is loaded into sections that are already open.
        if (!page) {
            page = std::move(made);
            page->setSource(amazon);
            page->loadViewConnections();
            window = fillingWindow(page->view(), QSize(560, 420));
            ASSERT_TRUE(showAndWait(window));
        }
        QString entries;
        // The id counts on from the start of the page, while the song count is the title's index
        // within this call. The third title of a first page therefore has the id "c2" and reads "2
        // songs", so one row can be traced by either.
        for (int i = 0; i < titles.size(); ++i)
            entries += amazonEntry("3", titles.at(i), QStringLiteral("c%1").arg(start + i), QString::number(i));
        // A list from 0 replaces what the source holds, and a later one is added to it. With 40
        // entries loaded and two more from index 40 the wait expects 42; waiting for the number of
        // new titles alone would not hold.
        const qsizetype had = start == 0 ? 0 : amazon->currentRadioList().size();
        fake().setAnswer("GetCurrentRadioList", amazonList("Artists", entries, int(titles.size()), start, total));
        amazon->getCurrentRadioListFromIndex(quint64(start), 40);
        ASSERT_TRUE(pumpUntil([&] { return amazon->currentRadioList().size() == had + titles.size(); }));
        // There is no root or stack in this fixture to pass the list on, so the page is told
        // directly, and only after the source holds the new entries.
        page->didReceiveMusicList(speaker);
        processEvents();
    }
    QStringList rowTitles()
    {
        QStringList out;
        ZQCustomMenuTableView *table = page->contentTable();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            // Footer and header rows are recognised first, because they have no text cell to read
            // in column 0. The result lists the table rows exactly in order, so a position in it
            // can be used as a row number.
            if (table->isFooterView(row)) {
                out << QStringLiteral("footer");
                continue;
            }
            if (table->isGroupRow(row)) {
                auto header = std::dynamic_pointer_cast<ZQTableSectionView>(table->rowViewAtRow(row, true));
                out << QStringLiteral("[%1]").arg(header ? header->title() : QStringLiteral("?"));
                continue;
            }
            auto *cell = qobject_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(0, row));
            out << (cell ? cell->textView()->text() : QStringLiteral("<no cell>"));
        }
        return out;
    }

    std::shared_ptr<ZQCPMSource> amazon;
    std::unique_ptr<ZQAmazonBaseItemViewController> page;
    QWidget *window = nullptr;
};

TEST_F(AmazonAlphabeticPageTest, RowsFollowTheirSectionsAndPlayWhatTheyShow)
{
    show(std::make_unique<ZQAmazonAlbumsListItemViewController>(QString(kZQContentTableView)),
         {"Apricot", "Banana", "Avocado", "The Beatles"});
    // Sections stand in the order in which their keys first appear, and entries keep the list's
    // order inside them. "The Beatles" files under B, so it follows Banana.
    EXPECT_EQ(rowTitles(), (QStringList{"[A]", "Apricot", "Avocado", "[B]", "Banana", "The Beatles"}));
    ZQCustomMenuTableView *table = page->contentTable();
    EXPECT_EQ(table->rowHeight(0), 22.0) << "the sectioned table's default header";
    EXPECT_EQ(page->itemAtTableRow(2)->title(), QStringLiteral("Avocado"));
    auto *cell = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(table->viewAtColumn(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->centerTextView()->text(), QStringLiteral("Mara Field"));
    EXPECT_EQ(cell->rightTextView()->text(), QStringLiteral("2 songs"));
    EXPECT_EQ(cell->normalTextColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_EQ(table->tableViewFooter(), nullptr) << "all loaded";

    // Double-clicking a header does nothing; a row plays (opens) its own item.
    const int opens = sentCount("GetSelectRadioList");
    // Row 3 is the "[B]" header, between Avocado at row 2 and Banana at row 4. Settling before the
    // count is compared gives a wrong command time to show up.
    table->selectRowIndexes({3}, false);
    table->sectionedTableViewController()->doubleClick();
    settle();
    EXPECT_EQ(sentCount("GetSelectRadioList"), opens);
    table->selectRowIndexes({2}, false);
    table->sectionedTableViewController()->doubleClick();
    EXPECT_EQ(lastValues("GetSelectRadioList", opens + 1).value(0), QStringLiteral("c2")) << "Avocado";

    // The header row: the index bar under the key, white at 0.6.
    auto header = std::dynamic_pointer_cast<ZQTableSectionView>(table->rowViewAtRow(3, true));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), QStringLiteral("B"));
    // The selection left by the double-clicks is removed before drawing, so that the colours read
    // below are those of rows at rest.
    table->deselectAll();
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("amazon_albums_sections"));
    const QImage shot = qm::test::renderImage(table->viewport());
    const QRect headerRect = table->rectOfRow(3);
    const QColor bar = shot.pixelColor(headerRect.right() - 4, headerRect.top() + 4);
    EXPECT_NEAR(bar.red(), 0x2b, 6) << "amazon_index_bar_02's top";
    EXPECT_NEAR(bar.blue(), 0x30, 6);
    // The bar is dark, so pixels above grey 110 in the leftmost 40 columns can only come from the
    // key's light text. More than eight are asked for, which allows for differences in fonts
    // without accepting an empty bar.
    int light = 0;
    for (int y = headerRect.top(); y <= headerRect.bottom(); ++y)
        for (int x = headerRect.left(); x < headerRect.left() + 40; ++x)
            light += qGray(shot.pixel(x, y)) > 110 ? 1 : 0;
    EXPECT_GT(light, 8) << "the key drawn on the bar";
    const QColor grey = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
    EXPECT_EQ(table->backgroundColor(), grey);
    EXPECT_EQ(table->viewport()->palette().color(QPalette::Window), grey);
}

TEST_F(AmazonAlphabeticPageTest, TheMoreRowLoadsTheNextPageIntoTheOpenSections)
{
    QStringList first;
    // Even numbers give Kiwi and odd ones Mango, 20 of each, so 40 entries make just two sections,
    // K then M.
    for (int i = 0; i < 40; ++i)
        first << QStringLiteral("%1 item %2").arg(i % 2 ? QStringLiteral("Mango") : QStringLiteral("Kiwi")).arg(i);
    show(std::make_unique<ZQAmazonArtistsListItemViewController>(QString(kZQContentTableView)), first, 0, 120);
    ZQCustomMenuTableView *table = page->contentTable();
    auto footer = std::dynamic_pointer_cast<ZQCustomTableRowView>(table->tableViewFooter());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->title(), QStringLiteral(">> More"));
    EXPECT_EQ(table->sectionedTableViewController()->sectionedDictionary().size(), 2u);

    const int pages = sentCount("GetCurrentRadioList");
    // The More row is the last row of the table, after all sections. A double-click on it asks
    // from the number of entries already loaded, 40, for another 40.
    table->selectRowIndexes({table->numberOfRows() - 1}, false);
    table->sectionedTableViewController()->doubleClick();
    EXPECT_EQ(lastValues("GetCurrentRadioList", pages + 1).mid(0, 2), (QStringList{"40", "40"}));

    // The second page: an "M" joins the open section, a new letter opens its own.
    show(nullptr, {"Melon", "Apple"}, 40, 120);
    // "Melon" brings the M section from 20 to 21 entries. "Apple" opens a third section, and it
    // stands last although A sorts before K and M: the sections shown already keep their places
    // when more is loaded.
    const auto &sections = table->sectionedTableViewController()->sectionedDictionary();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections.at(QStringLiteral("M")).size(), 21);
    EXPECT_EQ(sections.nth(2)->first, QStringLiteral("A"));
    EXPECT_NE(table->tableViewFooter(), nullptr) << "42 of 120";
}

TEST_F(AmazonAlphabeticPageTest, PlayArtistPlaysTheRowsArtistAndHeadersOfferNoMenu)
{
    show(std::make_unique<ZQAmazonArtistsListItemViewController>(QString(kZQContentTableView)),
         {"Avery Lane", "Corvid", "A Cloud Parade", "Bluebell Choir"});
    // Headers shift the table rows against the list: "A Cloud Parade" is entry 2 of the list but
    // table row 4, and "Bluebell Choir" is entry 3 but row 6. The menu checks below use table rows
    // and expect the list's ids, "c2" and "c3".
    EXPECT_EQ(rowTitles(), (QStringList{"[A]", "Avery Lane", "[C]", "Corvid", "A Cloud Parade", "[B]", "Bluebell Choir"}));
    ZQCustomMenuTableView *table = page->contentTable();
    ASSERT_NE(table->menu(), nullptr);
    EXPECT_EQ(table->menu()->actions().at(0)->text(), QStringLiteral("Play Artist"));
    EXPECT_EQ(table->menuForEvent(table->rectOfRow(2).center(), true), nullptr) << "a header";
    QMenu *menu = table->menuForEvent(table->rectOfRow(4).center(), true);
    // The table hands out the same menu object each time; what changes is the row it was asked
    // for. The action therefore has to play the row of the latest menuForEvent call, which the
    // second request with another row proves.
    ASSERT_EQ(menu, table->menu());
    const int plays = sentCount("SetPlaySelect");
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect", plays + 1), QStringList{QStringLiteral("c2")}) << "A Cloud Parade";
    menu = table->menuForEvent(table->rectOfRow(6).center(), true);
    ASSERT_EQ(menu, table->menu());
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect", plays + 2), QStringList{QStringLiteral("c3")}) << "Bluebell Choir";

    // The page with its menu as a person sees it.
    processEvents();
    QImage shot = qm::test::renderImage(window);
    QImage menuImage = qm::test::renderImage(menu);
    QPainter painter(&shot);
    const QPoint at = table->viewport()->mapTo(window, table->rectOfRow(6).center());
    painter.drawImage(at, menuImage);
    // Drawing on the image is finished here, before it is saved.
    painter.end();
    EXPECT_TRUE(shot.save(QDir(qm::test::renderDirectory()).filePath(QStringLiteral("amazon_artists_menu.png"))));
}

} // namespace
