// The browsing bases: a page's empty-list cover, sorting and its source through the parent; the
// page stack's pushing and popping, its answers to a real control panel, Add to queue of a library
// album (real library source over a fake library) and the add-to-playlist sheet closed unchosen.

#include "ui/player/PlayerFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Tag.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

using qm::test::WidgetTest;

// The title doubles as the media id, so two items with one title also share an id. Length and
// artist default to zero and empty, which lets a case set just the key it sorts by.
std::shared_ptr<ZQMusicItem> titled(const QString &title, double length = 0, const QString &artist = {})
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setTitle(title);
    item->setMediaId(title);
    item->setLength(length);
    item->setArtist(artist);
    return item;
}

// A page with a focusable list inside a holder, so the cover has a superview to go on.
class ListPage : public ZQItemViewController, public ZQPageListReceiving
{
public:
    // Answers shouldCheckReloadState. While it is false, an empty list puts no cover on the page.
    bool checks = true;
    // Counts the lists handed to this page. The speaker that comes with them is ignored, so a test
    // may pass null.
    int lists = 0;
    bool shouldCheckReloadState() const override { return checks; }
    QWidget *responderView() const override { return m_list; }
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &) override { ++lists; }

protected:
    // Builds page, holder and list, in that nesting. Until this has run m_list is null, and so is
    // the answer of responderView, hence the loadViewIfNeeded call before a test reloads content.
    void loadView() override
    {
        auto *page = new QWidget;
        auto *holder = new QWidget(page);
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(holder);
        m_list = new QLabel(QStringLiteral("list"));
        qm::ui::fill(holder, m_list);
        setView(page);
    }

private:
    QLabel *m_list = nullptr;
};

// Counts the tagged widgets below root, at any depth but without root itself. A number rather than
// a yes or no is what lets a test tell one cover from two.
int coversIn(QWidget *root)
{
    int n = 0;
    for (QWidget *w : root->findChildren<QWidget *>())
        n += qm::ui::tag(w) == kCapViewTag ? 1 : 0;
    return n;
}

class BrowsingPageTest : public WidgetTest
{
};

TEST_F(BrowsingPageTest, EmptyListShowsOneCoverAndAFullOneRemovesIt)
{
    ListPage page;
    page.loadViewIfNeeded();
    page.reloadContent({});
    EXPECT_EQ(coversIn(page.view()), 1);
    page.reloadContent({});
    EXPECT_EQ(coversIn(page.view()), 1) << "a repeat adds no second cover";
    page.reloadContent({zqValueFromMusicItem(titled(QStringLiteral("a")))});
    // Events run before the count, so a removal that is finished in the event loop has had its
    // chance to happen.
    processEvents();
    EXPECT_EQ(coversIn(page.view()), 0);

    ListPage quiet;
    quiet.checks = false;
    quiet.loadViewIfNeeded();
    quiet.reloadContent({});
    EXPECT_EQ(coversIn(quiet.view()), 0) << "a page that does not check never shows the cover";
}

TEST_F(BrowsingPageTest, CoverIsTheDarkNoMusicView)
{
    ListPage page;
    page.loadViewIfNeeded();
    // The view is not in a shown window, so it gets a size by hand; the cover needs some area for
    // the pixel check and the picture below.
    page.view()->resize(200, 100);
    page.reloadContent({});
    auto *cover = qobject_cast<ZQCapView *>(page.capView());
    ASSERT_NE(cover, nullptr);
    // The number is written out here, while coversIn goes by the constant, so a change of the
    // constant's value fails this test and not the counting ones.
    EXPECT_EQ(cover->tag(), 100501);
    // The tolerance allows for the colour storing its alpha as a rounded integer, which need not
    // give back 0.6 exactly.
    EXPECT_NEAR(cover->infoTextField()->palette().color(QPalette::WindowText).alphaF(), 0.6, 0.01);
    const QImage image = cover->grab().toImage();
    // A point two pixels in from the corner shows the background, clear of the text.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(33, 34, 35));
    qm::test::renderToPng(page.view(), QStringLiteral("browsing_empty_list_cover"));
}

TEST_F(BrowsingPageTest, SortTable)
{
    struct Case
    {
        const char *name;
        QVariantList items;
        bool ascending;
        QString column;
        QStringList expected; // titles; "text" for a text value; empty: never completes
    };
    const auto v = [](const std::shared_ptr<ZQMusicItem> &item) { return zqValueFromMusicItem(item); };
    const QVariant text = QStringLiteral("a text row");
    // Three rules are easy to break here. Capital B sorts before a because its character code is
    // lower (66 against 97). Three equal lengths sorted descending must give 1, 2, 3, which an
    // ascending sort read backwards would turn into 3, 2, 1. And a text in first place stops the
    // whole sort, although a text further down is merely moved to the end in both directions.
    const std::vector<Case> cases = {
        {"playtime ascending", {v(titled("long", 200.5)), v(titled("short", 90.0))}, true, "Playtime", {"short", "long"}},
        {"playtime descending", {v(titled("short", 90.0)), v(titled("long", 200.5))}, false, "Playtime", {"long", "short"}},
        {"texts last ascending", {v(titled("b")), text, v(titled("a"))}, true, "Song", {"a", "b", "text"}},
        {"texts last descending", {v(titled("a")), text, v(titled("b"))}, false, "Song", {"b", "a", "text"}},
        {"case-sensitive titles", {v(titled("b")), v(titled("B")), v(titled("a"))}, true, "Song", {"B", "a", "b"}},
        {"artist", {v(titled("x", 0, "Zed")), v(titled("y", 0, "Abe"))}, true, "Artist", {"y", "x"}},
        {"equal keys keep list order", {v(titled("1", 5)), v(titled("2", 5)), v(titled("3", 5))}, false, "Playtime", {"1", "2", "3"}},
        {"unknown column keeps order", {v(titled("b")), v(titled("a"))}, true, "Genre", {"b", "a"}},
        {"empty list never completes", {}, true, "Song", {}},
        {"text first never completes", {text, v(titled("a"))}, true, "Song", {}},
    };
    for (const Case &c : cases) {
        bool completed = false;
        QStringList got;
        // The handler writes to locals by reference and the result is read straight after the
        // call, so the sort has to finish, or decline, before it returns.
        ZQItemViewController::sortContentItems(c.items, c.ascending, c.column, [&](const QVariantList &sorted) {
            completed = true;
            for (const QVariant &value : sorted) {
                auto item = zqMusicItemFromValue(value);
                got << (item ? item->title() : QStringLiteral("text"));
            }
        });
        // Checks both directions: a sortable list must complete, and one with no expected titles
        // must leave the handler uncalled.
        EXPECT_EQ(completed, !c.expected.isEmpty()) << c.name;
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(got, c.expected) << c.name;
        }
    }
}

TEST_F(BrowsingPageTest, ParentsSourceStaysAfterTheParentGoes)
{
    ListPage page;
    auto source = std::make_shared<ZQSource>(QStringLiteral("S"), QStringLiteral("s"));
    {
        // The stack lives just for this block, so its end is the moment the page loses its parent.
        auto stack = std::make_shared<ZQStackedViewController>();
        stack->setSource(source);
        page.initWithParentViewController(stack.get());
        EXPECT_EQ(page.source(), source);
    }
    EXPECT_EQ(page.parentViewController(), nullptr);
    // The stack is gone and can't be asked any more, so the page has to have kept the source it
    // got through it.
    EXPECT_EQ(page.source(), source);
    // Forwarded questions without a parent answer NO or 0.
    EXPECT_FALSE(page.shouldShowSearchControls());
    // Zero here means there is nobody to ask. A stack whose top page has nothing ticked answers 1
    // instead, as the tests further down show.
    EXPECT_EQ(page.playControlButtonsState(), 0u);
}

// ---- the stack

class PageStackTest : public WidgetTest
{
protected:
    // Pages for the stack tests start without the empty-list check, so no cover gets in the way of
    // what is shown.
    std::shared_ptr<ListPage> page()
    {
        auto p = std::make_shared<ListPage>();
        p->checks = false;
        return p;
    }
    // The stack is not in a shown window here, so isVisible would be false for each page.
    // Visibility relative to the parent tells whether the page itself was hidden. A page without a
    // view counts as not shown.
    static bool shown(const std::shared_ptr<ListPage> &p) { return p->view() && p->view()->isVisibleTo(p->view()->parentWidget()); }
};

TEST_F(PageStackTest, OnlyTheTopPageShowsThroughPushAndPop)
{
    ZQStackedViewController stack;
    stack.loadViewIfNeeded();
    auto p1 = page(), p2 = page(), p3 = page();
    stack.pushItemViewController(p1);
    stack.pushItemViewController(p2);
    stack.pushItemViewController(p3);
    ASSERT_EQ(stack.viewControllers().size(), 3);
    EXPECT_TRUE(shown(p3));
    EXPECT_FALSE(shown(p2));
    EXPECT_FALSE(shown(p1));
    EXPECT_EQ(p3->parentViewController(), &stack);

    // The page on top is pushed a second time; the count must stay at three.
    stack.pushItemViewController(p3);
    EXPECT_EQ(stack.viewControllers().size(), 3) << "no double entry";

    stack.popItemViewController();
    EXPECT_EQ(stack.topViewController(), p2);
    EXPECT_TRUE(shown(p2));

    // Back to three pages, so that going to the root has to drop two at once and not just the top
    // one.
    stack.pushItemViewController(p3);
    stack.popToRootViewController();
    ASSERT_EQ(stack.viewControllers().size(), 1);
    EXPECT_TRUE(shown(p1));

    // A candidate waits beside the stack without being on it. Popping is refused for the last
    // page, yet must still drop the candidate, or a later list would push a page the user has
    // already turned away from.
    stack.setCandidateItemViewController(page());
    stack.popItemViewController();
    EXPECT_EQ(stack.topViewController(), p1) << "the only page stays";
    EXPECT_EQ(stack.candidateItemViewController(), nullptr) << "and the candidate is cleared";
}

TEST_F(PageStackTest, ListsGoToTheTopPageAndTheCandidateIsPushedOnce)
{
    ZQStackedViewController stack;
    stack.loadViewIfNeeded();
    auto root = page(), candidate = page();
    stack.pushItemViewController(root);
    stack.didReceiveMusicList(nullptr);
    EXPECT_EQ(root->lists, 1) << "no candidate: the top page gets it";

    // Naming a candidate does not push it; the push comes with the next list, which then goes to
    // the candidate and not to the root.
    stack.setCandidateItemViewController(candidate);
    stack.didReceiveMusicList(nullptr);
    EXPECT_EQ(stack.topViewController(), candidate);
    EXPECT_EQ(candidate->lists, 1);
    // The candidate is now the top page already, so this list must reach it without a second
    // entry: two pages on the stack, two lists counted.
    stack.setCandidateItemViewController(candidate);
    stack.didReceiveMusicList(nullptr);
    EXPECT_EQ(stack.viewControllers().size(), 2) << "a candidate on screen is not pushed again";
    EXPECT_EQ(candidate->lists, 2);
}

TEST_F(PageStackTest, ControlPanelStateFollowsTheTopPagesTicks)
{
    ZQStackedViewController stack;
    stack.loadViewIfNeeded();
    auto top = page();
    stack.pushItemViewController(top);
    // The state is 1 with nothing ticked and 0 once the top page has a selected item, so the
    // larger number is the one that turns the buttons off.
    EXPECT_EQ(stack.playControlButtonsState(), 1u);
    EXPECT_EQ(stack.deleteButtonState(), 1u);
    EXPECT_TRUE(stack.shouldShowSearchControls());
    top->setSelectedItems({titled(QStringLiteral("a"))});
    EXPECT_EQ(stack.playControlButtonsState(), 0u);
    EXPECT_EQ(stack.deleteButtonState(), 0u);
    // A page asks its stack.
    EXPECT_EQ(top->playControlButtonsState(), 0u);
}

// A page that searches, recording what the bar's field sent it.
class SearchingPage : public ListPage, public ZQSearchProtocol
{
public:
    void searchWithQuery(const QString &query) override { queries << query; }
    void clearSearchState() override { ++clears; }
    void refreshSearch() override { ++refreshes; }
    QStringList queries;
    int clears = 0;
    int refreshes = 0;
};

// A stack whose view shows its own bar, as the service tabs do.
class BarStack : public ZQStackedViewController
{
protected:
    // Delete is left out of the set on purpose for the test: the panel must then have no delete
    // button at all, rather than a hidden one.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        return ZQControlPanelViewController::Play | ZQControlPanelViewController::AddToQueue
               | ZQControlPanelViewController::Search | ZQControlPanelViewController::Refresh;
    }
};

TEST_F(PageStackTest, ItsOwnBarFollowsTheTopPageAndSendsItTheSearch)
{
    BarStack stack;
    stack.loadViewIfNeeded();
    stack.view()->resize(400, 300);
    ZQControlPanelViewController *panel = stack.controlPanelViewController();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->playButton(), nullptr);
    EXPECT_EQ(panel->deleteButton(), nullptr) << "only the buttons the stack names";
    EXPECT_TRUE(stack.view()->isAncestorOf(panel->view()));

    auto top = std::make_shared<SearchingPage>();
    top->checks = false;
    stack.pushItemViewController(top);
    EXPECT_FALSE(top->view()->isAncestorOf(panel->view())) << "pages go below the bar";
    EXPECT_EQ(top->controlPanelViewController(), panel) << "a page reaches its stack's bar";
    EXPECT_EQ(panel->playButtonsState(), 1u) << "nothing ticked";
    EXPECT_FALSE(panel->playButton()->isVisibleTo(stack.view()));
    EXPECT_FALSE(panel->playButton()->isEnabled());

    top->setSelectedItems({titled(QStringLiteral("a"))});
    panel->updateState(); // what a page does after a tick
    EXPECT_EQ(panel->playButtonsState(), 0u);
    EXPECT_TRUE(panel->playButton()->isVisibleTo(stack.view()));
    EXPECT_TRUE(panel->searchField()->isVisibleTo(stack.view())) << "a stack shows the search controls";

    // Characters with a meaning in markup have to reach the page exactly as typed, neither escaped
    // nor stripped.
    panel->searchField()->setText(QStringLiteral("jazz & <b>"));
    panel->search();
    EXPECT_EQ(top->queries, QStringList{QStringLiteral("jazz & <b>")});
    panel->refreshButton()->click();
    EXPECT_EQ(top->refreshes, 1);
    panel->searchField()->setText(QString());
    panel->search();
    EXPECT_EQ(top->clears, 1) << "an empty field cancels";
    // The count is still one, so the empty text was not passed on as a query as well.
    EXPECT_EQ(top->queries.size(), 1);
}

TEST_F(PageStackTest, AGivenPanelIsAnsweredUntilTheStackGoesOrHandsItOn)
{
    // Declared before both stacks so that it outlives them; their destructors may still reach for
    // the panel they were given.
    ZQControlPanelViewController panel;
    // Held by pointer so the test can destroy this stack at a chosen moment, while the panel lives
    // on.
    auto first = std::make_unique<ZQStackedViewController>();
    first->loadViewIfNeeded();
    first->setControlPanelViewController(&panel);
    auto top = page();
    first->pushItemViewController(top);
    EXPECT_EQ(panel.playButtonsState(), 1u);
    top->setSelectedItems({titled(QStringLiteral("a"))});
    panel.updateState();
    EXPECT_EQ(panel.playButtonsState(), 0u);

    // A second stack takes the panel; the first letting go does not take it from the second.
    ZQStackedViewController second;
    second.loadViewIfNeeded();
    second.setControlPanelViewController(&panel);
    // By now the panel's delegate is the second stack. Letting go must clear the delegate just
    // when it is still the one letting go, otherwise the second stack would lose its panel here.
    first->setControlPanelViewController(nullptr);
    ASSERT_NE(panel.panelDelegate(), nullptr);
    panel.updateState();
    // The first stack's page still has its tick and would give 0, so 1 can come from the second
    // stack alone.
    EXPECT_EQ(panel.playButtonsState(), 1u) << "the second stack, with no page ticked, answers";

    first->setControlPanelViewController(&panel);
    first.reset();
    EXPECT_EQ(panel.panelDelegate(), nullptr) << "a stack that goes leaves no delegate behind";
    // No delegate is left to ask. There is nothing to compare afterwards; the test is that both
    // calls return.
    panel.play();
    panel.updateState();
}

// A sheet that never chooses, and a playlist store that records.
class UnchosenSheet : public ZQAddToPlaylistSheet
{
public:
    void setMusicItemsToAdd(const ZQMusicItemList &items) override { given = items; }
    // The view may have been deleted along with the dialog that showed it. The QPointer is null in
    // that case, and deleting null does nothing.
    ~UnchosenSheet() override { delete m_view; }
    QWidget *view() override { return m_view; }
    // Minus one stands for no playlist chosen, the answer the stack gets when the sheet closes.
    int selectedPlaylist() const override { return -1; }
    ZQMusicItemList given;

private:
    QPointer<QWidget> m_view = new QWidget;
};

class RecordingPlaylists : public ZQPlaylistsLink
{
public:
    // Registers itself as the shared store for its own lifetime. The destructor clears the entry
    // again, so a later test doesn't reach a dead object.
    RecordingPlaylists() { ZQPlaylistsLink::setShared(this); }
    ~RecordingPlaylists() override { ZQPlaylistsLink::setShared(nullptr); }
    QList<Playlist> playlists() const override { return {Playlist{QStringLiteral("Mine"), 0, nullptr}}; }
    int addPlaylist(const QString &) override { return -1; }
    void addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs) override { added.append({playlist, songs}); }
    ZQMusicItemArray contentFromSource(const std::shared_ptr<ZQMusicItem> &item) override { return {item}; }
    QList<QPair<int, ZQMusicItemArray>> added;
};

class PageStackSpeakerTest : public qm::test::PlayerSpeakersTest
{
};

TEST_F(PageStackSpeakerTest, AddToQueueOfALibraryAlbumAppendsItsTracksAndToasts)
{
    qm::fakes::FakeLocalLibrary library;
    library.addSong(QStringLiteral("One"), QStringLiteral("A"), QStringLiteral("Blue"));
    library.addSong(QStringLiteral("Two"), QStringLiteral("A"), QStringLiteral("Blue"));
    library.addSong(QStringLiteral("Other"), QStringLiteral("B"), QStringLiteral("Red"));
    auto speaker = arrive(2);
    select(speaker);

    auto *window = make<QWidget>();
    window->resize(400, 300);
    ZQStackedViewController stack;
    stack.loadViewIfNeeded();
    stack.view()->setParent(window);
    ASSERT_TRUE(showAndWait(window));
    auto top = std::make_shared<ListPage>();
    stack.pushItemViewController(top);
    auto album = titled(QStringLiteral("Blue"));
    album->setType(QStringLiteral("album"));
    // The library source finds the tracks through this id, so it has to name the album added
    // above.
    album->setContentId(QStringLiteral("album:Blue"));
    top->setSelectedItems({album});

    // The speaker's queue may hold items already, so the new tracks are looked for from this
    // position on.
    const auto before = speaker->queuelist()->items().size();
    stack.didClickAddToQueue();
    const auto items = speaker->queuelist()->items();
    ASSERT_EQ(items.size(), before + 2);
    EXPECT_EQ(items.at(before)->title(), QStringLiteral("One"));
    EXPECT_EQ(items.at(before + 1)->title(), QStringLiteral("Two"));
    for (const auto &item : items)
        EXPECT_NE(item->title(), QStringLiteral("Blue")) << "the album itself is not queued";
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));

    // The add-to-playlist sheet closed without a choice adds nothing.
    RecordingPlaylists playlists;
    // A plain pointer to a sheet the stack owns. It is read before the sheet closes and must not
    // be used after that.
    UnchosenSheet *made = nullptr;
    ZQStackedViewController::setSheetFactory([&made] {
        auto sheet = std::make_unique<UnchosenSheet>();
        made = sheet.get();
        return sheet;
    });
    window->activateWindow();
    stack.didClickAddToPlayList();
    ASSERT_NE(made, nullptr);
    // The sheet is handed the ticked album as one item, not its two tracks.
    EXPECT_EQ(made->given.size(), 1);
    QDialog *sheet = TQVSheetManager::getModalSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    processEvents();
    EXPECT_TRUE(playlists.added.isEmpty());
    EXPECT_EQ(stack.choosePlaylistController(), nullptr) << "the next use makes a fresh sheet";
    // The factory is static and its lambda refers to a local of this test, so it has to be removed
    // before the test returns.
    ZQStackedViewController::setSheetFactory(nullptr);
    // A Qt parent deletes the children it still has, so the stack's view leaves the window before
    // the stack itself is destroyed.
    stack.view()->setParent(nullptr);
}

} // namespace
