// Waits of the service browsers as a user meets them in the real main window: a tab that asks
// for nothing is not covered, a wait the watchdog ends says so and offers Retry, a first list that
// never comes leaves the first tab marked under those words, and a chosen service is browsed by
// one root.

#include "ui/services/ServiceFixtures.h"

#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/player/ZQBasePlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/services/ZQCPMItemViewController.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQDeezerViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQMurfieViewController.h"
#include "ui/services/ZQNoAnswerView.h"
#include "ui/services/ZQTidalViewController.h"
#include "ui/services/ZQSiriusXMViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQTabBarItem.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

using namespace std::chrono_literals;
using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

const QString kWaitsTidalName = QStringLiteral("Tidal HiFi");

// The root name serves as the list's own name and as the start of its titles: "New" with 2 gives
// "New 0" and "New 1", with ids f0 and f1. The count passed on equals the entries built, so the
// list is complete.
std::string waitsTidalList(const QString &root, int count)
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += qm::test::menuEntry(QStringLiteral("0"), QStringLiteral("%1 %2").arg(root).arg(i), QStringLiteral("f%1").arg(i));
    return qm::test::serviceListAnswer(kWaitsTidalName, root, root, true, entries, count);
}

// The same for any service. The name has to be the one the speaker's source goes by, or the list
// would not count as that service's.
std::string waitsNamedList(const QString &service, const QString &root, int count)
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += qm::test::menuEntry(QStringLiteral("0"), QStringLiteral("%1 %2").arg(root).arg(i), QStringLiteral("n%1").arg(i));
    return qm::test::serviceListAnswer(service, root, root, true, entries, count);
}

// One station in a preset list. The title goes into the XML as it stands, so it must hold no
// markup characters.
std::string waitsPresetsAnswer(const QString &title)
{
    return qm::test::cpmAnswerText(
        QStringLiteral("PresetList"),
        QStringLiteral("<presetlisttype>all</presetlisttype><presetlist><preset><kind>station</kind><title>%1</title>"
                       "<description>About</description><contentid>p1</contentid><mediaid>m1</mediaid></preset></presetlist>")
            .arg(title));
}

// A real main window over the fixture's speaker. The tests choose a service from the source list,
// hold back or push the speaker's answers, and read from the widgets whether a wait is covered,
// given up or over.
class ServiceWaitsMainWindowTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The registry is filled before the window controller is made, because the controller
        // builds its panes from it.
        registerShellClassesWithRecordingPanes(registry);
        // Signed in: listed at once (MelOn and the others ask for their sub-menus when given their source).
        for (const QString &id : {QString(ZQSourceIDTidalHiFi), QString(ZQSourceIDMelon), QString(ZQSourceIDiHeart),
                                  QString(ZQSourceIDPandora), QString(ZQSourceID8Tracks)})
            if (auto source = serviceSourceOf(speaker, id))
                source->setSignedIn(true);
        // Murfie's row asks for its sub-menus whenever its icon is drawn: kept out of the list.
        if (auto murfie = serviceSourceOf(speaker, ZQSourceIDMurfie))
            murfie->setSignedIn(false);
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
        // `playersForWindow` is virtual and called from SetUp, not from a constructor, so a
        // derived fixture's version is the one used here.
        controller = std::make_unique<ZQMainWindowController>(manager, playersForWindow(), registry);
        window = showMainWindow(*controller);
        ASSERT_NE(window, nullptr);
        // Both pointers look into the controller, which owns what they point to. The casts give
        // null if the registry supplied some other class, and the asserts then stop the test.
        list = dynamic_cast<ZQSourceListViewController *>(controller->sourceListViewController());
        menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
        ASSERT_NE(list, nullptr);
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the speaker and the manager it was built on still exist.
        // `window`, `list` and `menu` are not usable after this.
        controller.reset();
        ServiceSpeakerTest::TearDown();
    }
    // The players the window is given; recording ones unless a test needs the real manager.
    virtual ZQPlayersManagerRole *playersForWindow() { return &players; }
    // Gives -1 for a service that is not listed. Rows without a source are passed over, so the
    // result is an index into all rows and not only into the services.
    int rowOf(const QString &identifier) const
    {
        const auto &rows = list->sourceArray();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].source && rows[i].source->identifier() == identifier)
                return i;
        return -1;
    }
    // Clicks the service's row and waits for its root to show.
    template<class Root>
    Root *choose(const QString &identifier, const char *rootClass)
    {
        const int row = rowOf(identifier);
        // EXPECT with a plain return, because ASSERT cannot be used in a function that returns a
        // value. The caller asserts on the null.
        EXPECT_GE(row, 0) << identifier.toStdString();
        if (row < 0)
            return nullptr;
        list->columnChangeSelected(row);
        // The earlier service's root may still be the active one right after the click, so the
        // wait is for the class name and not just for a controller. Null comes back on a timeout,
        // and also when `Root` does not fit the controller found.
        if (!pumpUntil([&] {
                return menu->activeSourceController()
                       && menu->activeSourceController()->className() == QLatin1String(rootClass);
            }))
            return nullptr;
        return dynamic_cast<Root *>(menu->activeSourceController());
    }
    // Whether a busy overlay shows anywhere over the root.
    static bool covered(ZQServiceViewController *root)
    {
        // The search goes through all levels, so an overlay on a tab's stack counts as much as one
        // on the root. Visibility is taken relative to the root's view, so a root that is itself
        // hidden does not hide its overlay from this check.
        for (ZQLoaderView *overlay : root->view()->findChildren<ZQLoaderView *>())
            if (overlay->isVisibleTo(root->view()))
                return true;
        return false;
    }
    static void clickTab(ZQServiceViewController *root, int index)
    {
        // The index must be that of an existing tab. The click goes straight to the item, whatever
        // may lie over it.
        ZQTabBarItem *item = root->tabBarController()->tabBar()->items().at(index);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    }
    static bool showsNoAnswer(ZQServiceViewController *root)
    {
        // The view may not exist yet, which counts as no message.
        ZQNoAnswerView *shown = root->noAnswerView();
        return shown && shown->isVisible();
    }
    // A click on `target` through the main window, as the window system delivers it.
    void clickThroughWindow(QWidget *target)
    {
        // The click is given to the native window at the target's place in it, and Qt finds the
        // widget under that point. Anything lying over the target would take the click, which a
        // click sent to the widget itself would not reveal. A failed assert leaves this helper
        // only.
        ASSERT_NE(window->windowHandle(), nullptr);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
    }
    // The tabs whose items show marked.
    static QList<int> markedTabs(ZQServiceViewController *root)
    {
        // Read from the tab items rather than from the selected index, so the two can be checked
        // against each other. Returning a list lets no mark, or more than one, show up as well.
        QList<int> marked;
        const auto items = root->tabBarController()->tabBar()->items();
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i)->isChecked())
                marked << i;
        return marked;
    }

    // The registry and the players are declared before the controller that is given them, so they
    // are destroyed after it.
    ZQShellClassRegistry registry;
    qm::test::RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    ZQWindow *window = nullptr;
    ZQSourceListViewController *list = nullptr;
    ZQSourceMenuViewController *menu = nullptr;
};

TEST_F(ServiceWaitsMainWindowTest, ATidalTabThatSelectsNoSubMenuIsNotCovered)
{
    auto *root = choose<ZQTidalViewController>(ZQSourceIDTidalHiFi, "ZQTidalViewController");
    ASSERT_NE(root, nullptr);
    auto tidal = serviceSourceOf(speaker, ZQSourceIDTidalHiFi);
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu"));
    // The speaker has not listed its sub-menus, but a list comes: the opening's overlay goes.
    fake().pushEvent(waitsTidalList(QStringLiteral("New"), 2));
    ASSERT_TRUE(pumpUntil([&] { return !covered(root); }));
    // The case depends on this: with sub-menus listed, the click below would have one to select.
    ASSERT_TRUE(tidal->submenus().isEmpty());

    clickTab(root, 2);
    pumpMainQueue();
    EXPECT_EQ(root->selectedTabIndex(), 2);
    EXPECT_EQ(sentCount("SetSelectCpSubMenu"), 0);
    EXPECT_FALSE(covered(root)) << "nothing was asked: no overlay before the sub-menus are listed";

    // Three sub-menus listed: the opening's selection goes out; a tab past the last asks nothing.
    fake().pushEvent(qm::test::subMenuAnswer(kWaitsTidalName, {"New", "TIDAL Rising", "TIDAL Discovery"}, {"10", "11", "12"}));
    ASSERT_TRUE(pumpUntil([&] { return tidal->submenus().size() == 3; }));
    // The selection the opening could not make without sub-menus is sent now, without another
    // click.
    ASSERT_TRUE(waitSent(fake(), "SetSelectCpSubMenu", 1));
    drainQueues();
    // Taken after the queues are drained, so the opening's selection is part of the baseline.
    // Three sub-menus have indexes 0 to 2, so tab 4 has none and the number must stay as it is.
    const int selections = sentCount("SetSelectCpSubMenu");
    clickTab(root, 4);
    pumpMainQueue();
    EXPECT_EQ(root->selectedTabIndex(), 4);
    // Drained before counting: a command still on its way would otherwise be missed and the check
    // would pass too early.
    drainQueues();
    EXPECT_EQ(sentCount("SetSelectCpSubMenu"), selections);
    EXPECT_FALSE(covered(root)) << "past the last sub-menu: no overlay";
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("main_window_tidal_tab_without_sub_menu"));

    // A tab that does select its sub-menu is covered until the answer.
    clickTab(root, 1);
    // Checked straight after the click with no pumping in between, so the overlay has to come up
    // with the click and not with a later answer.
    EXPECT_TRUE(covered(root));
    // Tab 1 is the second sub-menu, TIDAL Rising, so its id 11 is sent.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", selections + 1), (QStringList{"11", "0", "40"}));
}

TEST_F(ServiceWaitsMainWindowTest, AMelOnTabBeforeItsSubMenusAreListedIsNotCoveredEither)
{
    auto *root = choose<ZQMelOnViewController>(ZQSourceIDMelon, "ZQMelOnViewController");
    ASSERT_NE(root, nullptr);
    auto melon = serviceSourceOf(speaker, ZQSourceIDMelon);
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
    const QString name = QString(ZQSourceNameMelon);
    fake().pushEvent(qm::test::serviceListAnswer(name, QStringLiteral("Latest"), QStringLiteral("Latest"), true,
                                                 qm::test::menuEntry(QStringLiteral("0"), QStringLiteral("Chart"), QStringLiteral("c1")), 1));
    // Both conditions are needed: the overlay must be gone and the list must have marked a tab, so
    // that the click below acts on an opening that is finished.
    ASSERT_TRUE(pumpUntil([&] { return !covered(root) && root->selectedTabIndex() >= 0; }));
    // As with Tidal, an empty list of sub-menus is what this part is about.
    ASSERT_TRUE(melon->submenus().isEmpty());

    // The tab's stack waits for the root's selection, which cannot go out yet.
    clickTab(root, 2);
    pumpMainQueue();
    EXPECT_EQ(root->selectedTabIndex(), 2);
    drainQueues();
    EXPECT_EQ(sentCount("SetSelectCpSubMenu"), 0);
    EXPECT_FALSE(covered(root)) << "neither the root nor the tab's stack is covered";

    // Once listed, the tab's selection goes out and its stack waits for it.
    fake().pushEvent(qm::test::subMenuAnswer(name, {"Latest", "Chart", "DJ", "My"}, {"1", "2", "3", "4"}));
    ASSERT_TRUE(pumpUntil([&] { return melon->submenus().size() == 4; }));
    // Now the same kind of click has something to select: tab 1 is Chart, with id 2, and the
    // overlay returns until its list arrives.
    clickTab(root, 1);
    EXPECT_TRUE(covered(root));
    EXPECT_EQ(lastValues("SetSelectCpSubMenu"), (QStringList{"2", "0", "40"}));
}

TEST_F(ServiceWaitsMainWindowTest, AWaitTheWatchdogEndsSaysSoAndRetryAsksAgain)
{
    struct Case
    {
        const char *what;
        // Opens the wait, counting the command's sends just before it starts.
        std::function<ZQServiceViewController *(int &before)> open;
        // The command whose sends are counted, whose values Retry must repeat, and whose wait the
        // clock runs out.
        std::string command;
        // Makes the speaker answer that command from now on.
        std::function<void()> answer;
    };
    // Made before a service is opened, so the watchdogs started below run on it and 46 seconds
    // pass without waiting.
    qm::test::FakeClock clock;
    // Declared outside the loop because the part after it goes on with the last case's root. That
    // part selects tabs through sub-menus, so the Tidal case has to stay last.
    ZQServiceViewController *root = nullptr;
    // The cases run in this order on one window and one fake speaker, so the answers set in one
    // remain for the next. That is why a case sets the answers its own opening needs instead of
    // relying on a fresh start.
    const std::vector<Case> cases = {
        {"TuneIn's Following at opening",
         [&](int &before) -> ZQServiceViewController * {
             fake().setAnswer("GetPresetList", std::string());
             drainQueues();
             // Counted after draining and just before the service is chosen, so `before` + 1 is
             // the opening's own request.
             before = sentCount("GetPresetList");
             return choose<ZQTuneInViewController>(ZQSourceIDTuneIn, "ZQTuneInViewController");
         },
         "GetPresetList", [&] { fake().setAnswer("GetPresetList", waitsPresetsAnswer(QStringLiteral("Jazz FM"))); }},
        {"an Amazon tab's sub-menu",
         [&](int &before) -> ZQServiceViewController * {
             serviceSourceOf(speaker, ZQSourceIDAmazon)->setSignedIn(true);
             fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(QStringLiteral("Amazon"), {"Songs", "Albums", "Artists"},
                                                                      {"81", "82", "83"}));
             // The opening's list is named Artists while the click below is on Albums, so the
             // answer to the opening cannot be mistaken for the answer to the click.
             fake().setAnswer("GetCurrentRadioList", waitsNamedList(QStringLiteral("Amazon"), QStringLiteral("Artists"), 2));
             fake().setAnswer("SetSelectCpSubMenu", std::string());
             auto *amazon = choose<ZQAmazonViewController>(ZQSourceIDAmazon, "ZQAmazonViewController");
             // The opening has to be over first. Its own overlay would otherwise be taken for the
             // wait of the tab clicked below.
             if (!amazon || !pumpUntil([&] { return !covered(amazon) && amazon->selectedTabIndex() >= 0; }))
                 return nullptr;
             drainQueues();
             settleAnswers();
             before = sentCount("SetSelectCpSubMenu");
             // The tab is found by its identifier, so the case does not depend on the order of
             // Amazon's tabs.
             clickTab(amazon, amazon->stackedControllerIndexWithIdenificator(QStringLiteral("Albums")));
             return amazon;
         },
         "SetSelectCpSubMenu",
         [&] { fake().setAnswer("SetSelectCpSubMenu", waitsNamedList(QStringLiteral("Amazon"), QStringLiteral("Albums"), 2)); }},
        {"a MelOn tab's stack",
         [&](int &before) -> ZQServiceViewController * {
             const QString name = QString(ZQSourceNameMelon);
             fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(name, {"Latest", "Chart", "DJ", "My"}, {"1", "2", "3", "4"}));
             fake().setAnswer("GetCurrentRadioList", waitsNamedList(name, QStringLiteral("Latest"), 1));
             fake().setAnswer("SetSelectCpSubMenu", waitsNamedList(name, QStringLiteral("Latest"), 1));
             auto *melon = choose<ZQMelOnViewController>(ZQSourceIDMelon, "ZQMelOnViewController");
             // The four sub-menus are waited for as well: a MelOn tab clicked before they are
             // listed sends nothing, and there would be no wait to end.
             if (!melon || !pumpUntil([&] {
                     return !covered(melon) && melon->selectedTabIndex() >= 0
                            && serviceSourceOf(speaker, ZQSourceIDMelon)->submenus().size() == 4;
                 }))
                 return nullptr;
             // Changed only now, since the opening needed the earlier answer to finish. From here
             // on the tab's selection is left waiting.
             fake().setAnswer("SetSelectCpSubMenu", std::string());
             drainQueues();
             settleAnswers();
             before = sentCount("SetSelectCpSubMenu");
             clickTab(melon, 1);
             return melon;
         },
         "SetSelectCpSubMenu",
         [&] { fake().setAnswer("SetSelectCpSubMenu", waitsNamedList(QString(ZQSourceNameMelon), QStringLiteral("Chart"), 2)); }},
        {"a Tidal tab's sub-menu",
         [&](int &before) -> ZQServiceViewController * {
             fake().setAnswer("GetCpSubMenu",
                              qm::test::subMenuAnswer(kWaitsTidalName, {"New", "TIDAL Rising", "TIDAL Discovery"}, {"10", "11", "12"}));
             fake().setAnswer("SetSelectCpSubMenu", waitsTidalList(QStringLiteral("New"), 2));
             auto *tidal = choose<ZQTidalViewController>(ZQSourceIDTidalHiFi, "ZQTidalViewController");
             // Waits for tab 0 in particular, so the click on tab 2 is sure to be a change of tab.
             if (!tidal || !pumpUntil([&] { return !covered(tidal) && tidal->selectedTabIndex() == 0; }))
                 return nullptr;
             fake().setAnswer("SetSelectCpSubMenu", std::string());
             drainQueues();
             before = sentCount("SetSelectCpSubMenu");
             clickTab(tidal, 2);
             return tidal;
         },
         "SetSelectCpSubMenu",
         [&] { fake().setAnswer("SetSelectCpSubMenu", waitsTidalList(QStringLiteral("TIDAL Discovery"), 3)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int before = 0;
        // `before` is the baseline for the whole case: the opening makes it `before` + 1, the
        // first Retry + 2 and the second + 3. A Retry that sent twice or not at all would upset
        // the steps that follow.
        root = c.open(before);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(waitSent(fake(), c.command, before + 1));
        // Kept to compare with what Retry sends: it has to repeat the same request and not open
        // the service afresh.
        const QStringList asked = sent(fake(), c.command).last().values;
        ASSERT_TRUE(covered(root));
        EXPECT_FALSE(showsNoAnswer(root));

        // Longer than the watchdog waits, so one step is enough to end the wait.
        clock.advance(46s);
        ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
        EXPECT_FALSE(covered(root));
        ZQNoAnswerView *message = root->noAnswerView();
        EXPECT_EQ(message->messageLabel()->text(), QStringLiteral("No answer from the speaker"));
        EXPECT_EQ(message->retryButton()->text(), qm::localized("COM_SID_RETRY"));
        EXPECT_TRUE(message->retryButton()->isVisible());
        QWidget *tabs = root->tabBarController()->tabBar();
        // The tab bar and the message have different parents, so both rectangles are brought into
        // the window's coordinates before they are compared.
        EXPECT_FALSE(QRect(tabs->mapTo(window, QPoint()), tabs->size())
                         .intersects(QRect(message->mapTo(window, QPoint()), message->size())))
            << "the tabs stay within reach";
        // A toast might be raised by work still queued, so the queues are emptied before its
        // absence is checked.
        drainQueues();
        processEvents();
        EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window)) << "one message, the page's: no toast over it";
        qm::test::renderToPng(window, QStringLiteral("main_window_no_answer_%1").arg(c.command.c_str()));

        // Retry asks the same again and waits again.
        QTest::mouseClick(message->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitSent(fake(), c.command, before + 2));
        EXPECT_EQ(sent(fake(), c.command).last().values, asked);
        EXPECT_TRUE(covered(root));
        EXPECT_FALSE(showsNoAnswer(root));

        // Still nothing: the message again; this time the speaker answers the retry.
        clock.advance(46s);
        ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
        // The answer is put in place before the click, so that the request this Retry sends is the
        // one that gets it.
        c.answer();
        QTest::mouseClick(root->noAnswerView()->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitSent(fake(), c.command, before + 3));
        ASSERT_TRUE(pumpUntil([&] { return !covered(root); }));
        EXPECT_FALSE(showsNoAnswer(root));
        // Its watchdog was stopped by the answer: time passing brings no message.
        clock.advance(46s);
        drainQueues();
        // A watchdog still running from the answered wait would have put the message back by now.
        EXPECT_FALSE(showsNoAnswer(root));
    }

    // Another tab instead of Retry: the message goes.
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    // The root is Tidal's from the last case. Tab 1 starts a new wait, which is then left to run
    // out like the others.
    clickTab(root, 1);
    clock.advance(46s);
    ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
    clickTab(root, 0);
    // Checked without pumping: the message has to go with the click itself, before the new tab's
    // own request could be answered.
    EXPECT_FALSE(showsNoAnswer(root));
}

TEST_F(ServiceWaitsMainWindowTest, AFirstListThatNeverComesMarksTheFirstTabOnceTheWaitGivesUp)
{
    struct Case
    {
        const char *what;
        // Opens the service, counting the command's sends just before.
        std::function<ZQCPMServiceViewController *(int &before)> open;
        // The command the first list depends on. For SiriusXM it is the selection of a sub-menu,
        // since its sub-menus are answered and the wait begins one step later.
        std::string command;
        // The service's name and the root of its first list, for the answer that ends the case.
        QString service, listRoot;
    };
    qm::test::FakeClock clock;
    const std::vector<Case> cases = {
        {"Deezer's current list",
         [&](int &before) -> ZQCPMServiceViewController * {
             // Not among the services signed in by SetUp, so it is signed in here, and its row is
             // waited for before `choose` looks for it.
             serviceSourceOf(speaker, ZQSourceIDDeezer)->setSignedIn(true);
             list->updateContent(); // as when the speaker reports its services again
             if (!pumpUntil([&] { return rowOf(ZQSourceIDDeezer) >= 0; }))
                 return nullptr;
             // The list request is held back before the service is chosen, so not even the
             // opening's first request brings a list.
             fake().setAnswer("GetCurrentRadioList", std::string());
             drainQueues();
             before = sentCount("GetCurrentRadioList");
             return choose<ZQDeezerViewController>(ZQSourceIDDeezer, "ZQDeezerViewController");
         },
         "GetCurrentRadioList", QStringLiteral("Deezer"), QStringLiteral("What's Hot")},
        // Its opening keeps any tab that is marked: Retry must ask all the same.
        {"iHeartRadio's current list",
         [&](int &before) -> ZQCPMServiceViewController * {
             fake().setAnswer("GetCurrentRadioList", std::string());
             drainQueues();
             before = sentCount("GetCurrentRadioList");
             return choose<ZQiHeartRadioViewController>(ZQSourceIDiHeart, "ZQiHeartRadioViewController");
         },
         "GetCurrentRadioList", QStringLiteral("iHeartRadio"), QStringLiteral("Discover")},
        {"SiriusXM's first sub-menu",
         [&](int &before) -> ZQCPMServiceViewController * {
             serviceSourceOf(speaker, ZQSourceIDSiriusXM)->setSignedIn(true);
             list->updateContent(); // as when the speaker reports its services again
             if (!pumpUntil([&] { return rowOf(ZQSourceIDSiriusXM) >= 0; }))
                 return nullptr;
             // The sub-menus do arrive, and the opening goes on to select the first of them. That
             // selection is what stays without a list.
             fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(QStringLiteral("SiriusXM"),
                                                                      {"Channel", "Recent", "Other", "Favorites"},
                                                                      {"20", "21", "22", "23"}));
             fake().setAnswer("SetSelectCpSubMenu", std::string());
             drainQueues();
             before = sentCount("SetSelectCpSubMenu");
             return choose<ZQSiriusXMViewController>(ZQSourceIDSiriusXM, "ZQSiriusXMViewController");
         },
         "SetSelectCpSubMenu", QStringLiteral("SiriusXM"), QStringLiteral("Channel")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int before = 0;
        ZQCPMServiceViewController *root = c.open(before);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(waitSent(fake(), c.command, before + 1));
        // The request as the opening sent it. Both the service and its arguments must be the same
        // when Retry sends it again.
        const QStringList asked = sent(fake(), c.command).last().values;
        processEvents();
        ASSERT_TRUE(covered(root));
        // The index and the marks are checked separately: an index of -1 alone would not show a
        // tab item left marked from before.
        EXPECT_EQ(root->selectedTabIndex(), -1) << "no tab is marked while the first list is awaited";
        EXPECT_TRUE(markedTabs(root).isEmpty());

        // The wait gives up: the words show under the first tab, marked.
        clock.advance(46s);
        ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
        processEvents();
        EXPECT_FALSE(covered(root));
        // No list has named a tab here. The first one is chosen because the wait ended, and its
        // index and its mark must agree.
        EXPECT_EQ(root->selectedTabIndex(), 0);
        EXPECT_EQ(markedTabs(root), QList<int>{0});
        ZQNoAnswerView *message = root->noAnswerView();
        EXPECT_EQ(message->messageLabel()->text(), QStringLiteral("No answer from the speaker"));
        ASSERT_TRUE(message->retryButton()->isVisible());
        drainQueues();
        processEvents();
        EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window)) << "one message, the page's: no toast over it";
        // The class name keeps the pictures of the three services apart, two of which wait on the
        // same command.
        qm::test::renderToPng(window, QStringLiteral("main_window_no_first_list_%1").arg(root->className()));

        // Retry, clicked through the window, asks the speaker again and waits again.
        clickThroughWindow(message->retryButton());
        ASSERT_TRUE(waitSent(fake(), c.command, before + 2)) << "Retry asks again";
        EXPECT_EQ(sent(fake(), c.command).last().values, asked);
        processEvents();
        EXPECT_TRUE(covered(root));
        EXPECT_FALSE(showsNoAnswer(root));

        // Still nothing: the words again, the first tab still marked, and Retry asks once more.
        clock.advance(46s);
        ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
        drainQueues();
        processEvents();
        // The mark set by the first message has outlived Retry and a second wait, and is neither
        // lost nor doubled.
        EXPECT_EQ(markedTabs(root), QList<int>{0});
        clickThroughWindow(root->noAnswerView()->retryButton());
        ASSERT_TRUE(waitSent(fake(), c.command, before + 3));

        // The list comes at last: it shows in the first tab and the wait is over.
        fake().pushEvent(waitsNamedList(c.service, c.listRoot, 2));
        // The list is pushed as an event and not given as the reply to the last Retry, so its
        // arrival alone must end the wait. Its root is the name of the first tab's list, so the
        // mark stays on tab 0.
        ASSERT_TRUE(pumpUntil([&] { return !covered(root); }));
        EXPECT_FALSE(showsNoAnswer(root));
        EXPECT_EQ(markedTabs(root), QList<int>{0});
    }
}

// The real players manager: its play button's watchdog ends the wait for a play.
class ServicePlayWaitMainWindowTest : public ServiceWaitsMainWindowTest
{
protected:
    // Called once, from the base SetUp, which has filled the registry by then. This fixture keeps
    // ownership and the window gets a plain pointer.
    ZQPlayersManagerRole *playersForWindow() override
    {
        realPlayers = std::make_unique<ZQPlayersManager>(&registry);
        return realPlayers.get();
    }
    void TearDown() override
    {
        // The controller holds a pointer to the players manager, so it is destroyed first. The
        // base TearDown resets it again, which does nothing to an empty pointer.
        controller.reset();
        realPlayers.reset();
        ServiceWaitsMainWindowTest::TearDown();
    }
    // Null while the pane shows no player, or one of another class. The tests therefore ask again
    // on each turn of a wait and keep no pointer.
    ZQBasePlayerViewController *player() const
    {
        return dynamic_cast<ZQBasePlayerViewController *>(controller->playerViewController());
    }
    // The track is the same whatever the status, so two reports differ only in whether it is
    // stopped or playing.
    std::string radioInfo(const char *status)
    {
        return "<CPM><method>RadioInfo</method><version>1.0</version><user_identifier></user_identifier>"
               "<response result=\"ok\"><cpname>Tidal HiFi</cpname><mediaid>m1</mediaid><title>Tide</title>"
               "<artist>Sea</artist><playstatus>"
               + std::string(status) + "</playstatus></response></CPM>";
    }

    std::unique_ptr<ZQPlayersManager> realPlayers;
};

TEST_F(ServicePlayWaitMainWindowTest, APlayTheSpeakerDoesNotAnswerSaysSoAndRetrySendsItAgain)
{
    qm::test::FakeClock clock;
    // Something stopped on the speaker: the pane shows a player with its play button.
    fake().pushEvent(radioInfo("stop"));
    // Events are processed within the wait because the button becomes visible through them. The
    // player and its button are checked for null first, as neither has to be there yet.
    ASSERT_TRUE(pumpUntil([&] {
        processEvents();
        return player() && player()->playPauseBtn() && player()->playPauseBtn()->isVisible();
    }));

    fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kWaitsTidalName, {"New", "TIDAL Rising"}, {"10", "11"}));
    fake().setAnswer("SetSelectCpSubMenu",
                     qm::test::serviceListAnswer(kWaitsTidalName, QStringLiteral("New"), QStringLiteral("New"), true,
                                                 qm::test::menuEntry(QStringLiteral("1"), QStringLiteral("Track 7"), QStringLiteral("7"),
                                                                     QStringLiteral("<mediaid>m7</mediaid>"))
                                                     + qm::test::menuEntry(QStringLiteral("1"), QStringLiteral("Track 8"), QStringLiteral("8"),
                                                                           QStringLiteral("<mediaid>m8</mediaid>")),
                                                 2));
    // Held back before the service is opened, so the play sent further down stays without an
    // answer.
    fake().setAnswer("SetPlaySelect", std::string());
    auto *root = choose<ZQTidalViewController>(ZQSourceIDTidalHiFi, "ZQTidalViewController");
    ASSERT_NE(root, nullptr);
    // Looked up again at each call, since the page on top may be replaced when a list arrives.
    // Null means that the tab has no stack or no page of this kind yet.
    auto top = [&] {
        auto *stack = dynamic_cast<ZQStackedViewController *>(root->stackAt(0).get());
        return stack ? dynamic_cast<ZQCPMItemViewController *>(stack->topViewController().get()) : nullptr;
    };
    // The second row is waited for as well, because the double click below needs its rectangle.
    ASSERT_TRUE(pumpUntil([&] { return !covered(root) && top() && top()->itemAtTableRow(1); }));
    processEvents();

    // The second track is played: the play button waits, the speaker never answers.
    ZQCustomMenuTableView *table = top()->contentTable();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    ASSERT_TRUE(waitSent(fake(), "SetPlaySelect", 1));
    const QStringList played = sent(fake(), "SetPlaySelect").last().values;
    // The two tracks have ids 7 and 8, so an 8 shows that the row clicked was the row played.
    EXPECT_EQ(played, QStringList{QStringLiteral("8")});
    // A hidden play button is how the player shows that it is waiting. Its watchdog, and not one
    // started by a list request, must bring the message to the page.
    ASSERT_TRUE(pumpUntil([&] { return !player()->playPauseBtn()->isVisible(); })) << "the play button waits";
    EXPECT_FALSE(showsNoAnswer(root));

    clock.advance(46s);
    ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
    ZQNoAnswerView *message = root->noAnswerView();
    EXPECT_EQ(message->messageLabel()->text(), QStringLiteral("No answer from the speaker"));
    EXPECT_EQ(message->retryButton()->text(), qm::localized("COM_SID_RETRY"));
    EXPECT_TRUE(message->retryButton()->isVisible());
    drainQueues();
    processEvents();
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window)) << "one message, the page's: no toast over it";
    qm::test::renderToPng(window, QStringLiteral("main_window_no_answer_play"));

    // Retry plays the same track again and waits again.
    QTest::mouseClick(message->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitSent(fake(), "SetPlaySelect", 2));
    EXPECT_EQ(sent(fake(), "SetPlaySelect").last().values, played);
    EXPECT_FALSE(showsNoAnswer(root));
    // Retry starts the button's wait anew too. The clock may be moved again only once that is so,
    // or there would be no watchdog to run out.
    ASSERT_TRUE(pumpUntil([&] { return !player()->playPauseBtn()->isVisible(); }));

    // Still nothing: said again; then the speaker reports the track playing and the message goes.
    clock.advance(46s);
    ASSERT_TRUE(pumpUntil([&] { return showsNoAnswer(root); }));
    // The report names Tide and not Track 8, and the message goes all the same: a speaker that
    // reports itself playing is answer enough.
    fake().pushEvent(radioInfo("play"));
    ASSERT_TRUE(pumpUntil([&] { return !showsNoAnswer(root); }));
    clock.advance(46s);
    drainQueues();
    EXPECT_FALSE(showsNoAnswer(root)) << "the answer ended the wait";

    // A play the page did not send (the player's own button) is not offered again as this one.
    ASSERT_TRUE(pumpUntil([&] {
        processEvents();
        return player() && player()->playPauseBtn() && player()->playPauseBtn()->isVisible();
    }));
    // This play comes from the player, so the page has no request of its own to repeat.
    QTest::mouseClick(player()->playPauseBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitSent(fake(), "SetPlaybackControl", 1));
    ASSERT_TRUE(pumpUntil([&] { return !player()->playPauseBtn()->isVisible(); }));
    clock.advance(46s);
    // The button's return shows that this wait has been given up. Without waiting for it, the
    // missing message below might just be one that is yet to come.
    ASSERT_TRUE(pumpUntil([&] { return player()->playPauseBtn()->isVisible(); }));
    drainQueues();
    EXPECT_FALSE(showsNoAnswer(root));
    // The double click and its one Retry; the player's button added none.
    EXPECT_EQ(sentCount("SetPlaySelect"), 2);
}

TEST_F(ServiceWaitsMainWindowTest, AChosenServiceIsBrowsedByOneRootThatAsksForItsSubMenusOnce)
{
    // The signed-in services listed: no root is shown, so nothing asks for sub-menus yet.
    ASSERT_TRUE(pumpUntil([&] { return rowOf(ZQSourceIDMelon) >= 0 && rowOf(ZQSourceIDPandora) >= 0; }));
    // Murfie has to be out of the list here, since drawing its row would send the very command
    // counted below.
    ASSERT_EQ(rowOf(ZQSourceIDMurfie), -1);
    settleAnswers();
    drainQueues();
    EXPECT_EQ(sentCount("GetCpSubMenu"), 0) << "no root shown, no sub-menus asked for";
    // Collects the roots the list holds for one service. Entries may be null or have no source,
    // and both are passed over.
    auto rootsOf = [&](const QString &id) {
        ZQServiceViewControllers roots;
        for (const auto &root : list->viewControllers())
            if (root && root->source() && root->source()->identifier() == id)
                roots.append(root);
        return roots;
    };

    struct Case
    {
        QString id;
        const char *root;
        int subMenuRequests;
    };
    // Tidal asks at its gate; MelOn when its view and source are there, and at its gate.
    for (const Case &c : {Case{ZQSourceIDTidalHiFi, "ZQTidalViewController", 1},
                          Case{ZQSourceIDMelon, "ZQMelOnViewController", 2},
                          Case{ZQSourceIDTidalHiFi, "ZQTidalViewController", 1}}) {
        SCOPED_TRACE(c.id.toStdString());
        drainQueues();
        // Counted anew in each case, so the requests of the service shown before are not charged
        // to this one.
        const int before = sentCount("GetCpSubMenu");
        auto *shown = choose<ZQServiceViewController>(c.id, c.root);
        ASSERT_NE(shown, nullptr);
        const ZQServiceViewControllers roots = rootsOf(c.id);
        // Exactly one: a second root for the same service would react to the same lists and send
        // its requests twice.
        ASSERT_EQ(roots.size(), 1);
        EXPECT_EQ(roots.front().get(), shown) << "the root shown is the list's own";
        // This waits until enough requests are there; the check after settling shows that no more
        // followed. Tidal's second turn also allows just one, so coming back to a service costs no
        // more than opening it.
        ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu", before + c.subMenuRequests));
        settleAnswers();
        drainQueues();
        EXPECT_EQ(sentCount("GetCpSubMenu"), before + c.subMenuRequests);
        // The check below needs Tidal to have been shown and then replaced, which is so only in
        // the MelOn case, between Tidal's two turns.
        if (c.id != ZQSourceIDMelon)
            continue;
        // Tidal's root, hidden now, no longer answers: a failed Tidal search would make a live
        // Tidal root read its list again.
        const int lists = sentCount("GetCurrentRadioList");
        fake().pushEvent(qm::test::serviceListErrorAnswer(kWaitsTidalName, "Search", "down"));
        settleAnswers();
        drainQueues();
        // The count is compared after settling and draining, so that a request set off late by the
        // failed search would still be seen.
        EXPECT_EQ(sentCount("GetCurrentRadioList"), lists) << "a hidden root asks nothing";
    }
}

} // namespace
