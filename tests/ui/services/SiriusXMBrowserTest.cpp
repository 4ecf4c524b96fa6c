// The SiriusXM browser end to end over a fake speaker: the sub-menus asked at load (once the
// source is set) and at opening, tabs 0, 1, 2 standing for sub-menus 0, 1, 3, errors placed by
// their root-tab number, the page table, the Recent tab's return to its root list, the sign-out
// and the signed-out cover with its Sign in button.

#include "ui/services/ServiceBrowserFixtures.h"

#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceStationsItemViewController.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/services/ZQSiriusXMViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QPushButton>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

// Drives the SiriusXM root view against a scripted speaker and checks which commands go out and
// which tab, page or cover comes up. SetUp signs the source in, stores the sub-menu answer and
// shows the root; `open` then loads the service and waits for a tab to be selected. From there a
// test changes the stored answers, clicks a tab, pushes an event or sets the source's list by
// hand. Answers come back through queues, so each check on their effect follows a wait or a pump.
// `start` marks the request count before the root was shown, which makes the view load's own
// request part of what `namesSinceStart` returns.
const QString kSirius = QStringLiteral("SiriusXM");
// Position is the sub-menu number. There are four sub-menus but three tabs: "Other", at 2, has no
// tab, so tab 2 stands for position 3, "Favorites".
const QStringList kSiriusMenus = {"Channel", "Recent", "Other", "Favorites"};
// Matched to the names by position. The ids differ from the positions, so a command carrying "23"
// proves that the id was sent and not the index 3.
const QStringList kSiriusMenuIds = {"20", "21", "22", "23"};

// Builds the entries of one list answer, numbered from 0: a count of 2 gives "Channel 0" with
// media id s0 and "Channel 1" with s1. Callers pass the same count again to `serviceListAnswer` as
// the list's total, so the two must be changed together.
QString siriusChannels(int count, const QString &type = QStringLiteral("2"))
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(type, QStringLiteral("Channel %1").arg(i), QStringLiteral("%1").arg(i),
                             QStringLiteral("<description>Hits and more</description><mediaid>s%1</mediaid>").arg(i));
    return entries;
}

// The services menu's sign-in window, as the sign-in issue will register it.
class RecordingSignInWindow : public ZQShellComponent, public ZQSignInOutWindowRole
{
public:
    // Gives the component a real widget as its view, so that there is something to show when the
    // menu opens it.
    RecordingSignInWindow()
    {
        auto *window = new QWidget;
        window->resize(200, 100);
        setView(window);
    }
    // Keeps the source and drops the speaker, because the test compares the source alone.
    void setSourceAndSpeaker(const std::shared_ptr<ZQSource> &value, const std::shared_ptr<ZQSpeaker> &) override
    {
        source = value;
    }
    void setDelegate(ZQSignInOutWindowDelegate *) override {}
    void drawMiniPopup() override {}
    QWidget *minipopupwindowobj() override { return nullptr; }
    // Stays null until `setSourceAndSpeaker` is called, so a window that was made but never given
    // a source fails the comparison.
    std::shared_ptr<ZQSource> source;
};

class SiriusXMBrowserTest
    : public qm::test::ServiceRootWindowTest<ZQSiriusXMViewController, ZQSiriusXMStackedViewController>
{
protected:
    // Calls the speaker fixture's SetUp by name and stops if it failed: a fatal assertion leaves
    // only the function it stands in, so without the check the lines below would run on a
    // half-made speaker.
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        sirius = std::dynamic_pointer_cast<ZQSiriusXMCPMSource>(serviceSourceOf(speaker, ZQSourceIDSiriusXM));
        ASSERT_NE(sirius, nullptr);
        ASSERT_EQ(sirius->name(), kSirius);
        // Signed in before the root is shown, so the tests start on the browser itself; the
        // signed-out test turns this back before it loads the service.
        sirius->setSignedIn(true);
        // Stored before `showRoot`, because the view load already asks for the sub-menus.
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kSirius, kSiriusMenus, kSiriusMenuIds));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Taken before the root is shown, so the view load's GetCpSubMenu is counted. Moving it
        // below `showRoot` would break the tests that expect that request.
        start = fake().requests().size();
        ASSERT_NO_FATAL_FAILURE(showRoot(sirius));
    }
    QStringList namesSinceStart() { return names(fake(), start); }
    // Stores one answer for both the selection and the list read, so the same list arrives
    // whichever command the browser sends. The wait ends once a tab is selected; the pump after it
    // runs what is still queued for the pages.
    void open(const std::string &answer)
    {
        fake().setAnswer("SetSelectCpSubMenu", answer);
        fake().setAnswer("GetCurrentRadioList", answer);
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        pumpMainQueue();
        processEvents();
    }
    // Hides the base fixture's version and adds a pump, so that main-queue work started by the
    // click has run before the next check.
    void clickTab(int index)
    {
        ServiceRootWindowTest::clickTab(index);
        pumpMainQueue();
    }

    std::shared_ptr<ZQSiriusXMCPMSource> sirius;
};

// The two requests are the view load's and the opening's. Waiting for the first before `open`
// shows that it does not depend on the opening.
TEST_F(SiriusXMBrowserTest, OpeningAsksForTheSubMenusTwiceThenSelectsTheFirst)
{
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu")) << "the view load's request went out with the source";
    open(serviceListAnswer(kSirius, "Channel", "Channel", true, siriusChannels(4), 4));
    // "20" is the id of sub-menu 0, which shows that the browser took it from the answer.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu"), (QStringList{"20", "0", "40"}));
    const QStringList sent = namesSinceStart();
    ASSERT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    // Compares the last sub-menu request with the first selection, so both requests must come
    // before it.
    EXPECT_LT(sent.lastIndexOf("GetCpSubMenu"), sent.indexOf("SetSelectCpSubMenu"));
    // The answer to the selection already carries the list, so opening needs no separate read.
    EXPECT_FALSE(sent.contains("GetCurrentRadioList"));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    auto *page = dynamic_cast<ZQSiriusXMBaseItemViewController *>(stack(0)->topViewController().get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->contentItems().size(), 4);
    EXPECT_EQ(stack(0)->title(), QStringLiteral("Channel"));
    EXPECT_EQ(stack(1)->title(), QStringLiteral("Recent"));
    EXPECT_EQ(stack(2)->title(), QStringLiteral("Favorites"));
    qm::test::renderToPng(window, QStringLiteral("siriusxm_channel_tab"));
}

TEST_F(SiriusXMBrowserTest, TabsStandForSubMenusZeroOneAndThreeAndErrorsGoByRootNumber)
{
    open(serviceListAnswer(kSirius, "Channel", "Channel", true, siriusChannels(2), 2));
    const std::string favorites = serviceListAnswer(kSirius, "Favorites", "Favorites", true, siriusChannels(3), 3);
    fake().setAnswer("SetSelectCpSubMenu", favorites);
    fake().setAnswer("GetCurrentRadioList", favorites);
    // Counted before the click, so `lists + 1` below means the read that the click itself causes.
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(2);
    // The 2 asks for the second selection: `open` sent the first, the click sends this one.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", 2), (QStringList{"23", "0", "40"})) << "Favorites is the fourth entry";
    EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "0", "0"})) << "the stack reads its list";
    // Favorites has three entries and Channel two, so a size of 3 cannot be the list left from
    // opening.
    ASSERT_TRUE(pumpUntil([&] { return stack(2)->topViewController()->contentItems().size() == 3; }));
    EXPECT_EQ(root->selectedTabIndex(), 2) << "sub-menu 3 shows in tab 2";

    struct Case
    {
        QString root;
        int tab;
    };
    // Each case leads to another tab than the one before it: from 2 to 1, 2, 0 and 1. A wait
    // therefore cannot pass on the tab left by the previous case, and reordering the cases could
    // lose that. Favorites goes to tab 1 here although its list shows in tab 2, because errors use
    // the root number.
    for (const Case &c : {Case{"Favorites", 1}, Case{"Search", 2}, Case{"Channel", 0}, Case{"Recent", 1}}) {
        fake().pushEvent(qm::test::serviceListErrorAnswer(kSirius, c.root, "Sorry"));
        EXPECT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == c.tab; })) << c.root.toStdString();
    }
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
}

TEST_F(SiriusXMBrowserTest, EachStackOpensItsPageForEachKindOfList)
{
    auto item = [](const QString &type) { return qm::test::serviceItem(QStringLiteral("x"), type, kSirius); };
    struct Case
    {
        int tab;
        QString type; // null: an empty list
        QString page;
    };
    const QString categories = QStringLiteral("ZQSiriusXMCategoriesItemViewController");
    // The page depends on both the tab and the kind of list. An empty list opens nothing in tab 0
    // but a categories page in tabs 1 and 2, and a container list gets its own page class in tab
    // 1.
    const Case cases[] = {
        {0, QString(), QString()},
        {1, QString(), categories},
        {2, QString(), categories},
        {0, "container", "ZQSiriusXMBaseItemViewController"},
        {1, "container", "ZQSiriusXMRecentBaseItemViewController"},
        {2, "container", "ZQSiriusXMBaseItemViewController"},
        {0, "audio", categories},
        {1, "radio", categories},
        {2, "11", categories},
    };
    // Starting point for the loop, where each call must add one sub-menu request, even the call
    // that returns no page.
    int subMenus = sentCount("GetCpSubMenu");
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("tab %1, %2").arg(c.tab).arg(c.type).toStdString());
        sirius->setCurrentRadioList(c.type.isNull() ? ZQCPMSource::Items() : ZQCPMSource::Items{item(c.type)});
        auto page = stack(c.tab)->subControllerForCategoryName(QStringLiteral("Name"));
        EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", ++subMenus));
        // A missing page is compared as an empty class name, which matches the null `page` of the
        // first case.
        EXPECT_EQ(page ? page->className() : QString(), c.page);
        if (page) {
            EXPECT_EQ(page->nibName(), QString(kZQSubContentTableView));
        }
    }
    // The stacks' root lists, unlike the pages opened above, use the full content interface file,
    // and tab 1 has its own class there too.
    EXPECT_EQ(stack(1)->browserList()->className(), QStringLiteral("ZQSiriusXMRecentBaseItemViewController"));
    EXPECT_EQ(stack(2)->browserList()->nibName(), QString(kZQContentTableView));
}

TEST_F(SiriusXMBrowserTest, AListUnderARecentPageReturnsToTheRootListAfterTwoSeconds)
{
    open(serviceListAnswer(kSirius, "Channel", "Channel", true, siriusChannels(2), 2));
    fake().setAnswer("SetSelectCpSubMenu", serviceListAnswer(kSirius, "Recent", "Recent", true, siriusChannels(2, "0"), 2));
    fake().setAnswer("GetCurrentRadioList", serviceListAnswer(kSirius, "Recent", "Recent", true, siriusChannels(2, "0"), 2));
    // The tab's sub-menu selection and its stack's read are both answered with the Recent list;
    // the second answer must land before the test sets its own list.
    qm::test::NotificationRecorder lists({kCPMSiriusXMRadioListNotification});
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return stack(1)->browserList()->contentItems().size() == 2; }));
    // Two notifications, one for the selection's answer and one for the stack's read. The page
    // size alone would be satisfied by the first, and the second could then overwrite the list set
    // below.
    ASSERT_TRUE(lists.waitForCount(2));
    drainQueues();
    pumpMainQueue();
    qm::test::FakeClock clock;
    // A list of channels arrives while the Recent root page is on top.
    sirius->setCurrentRadioList({qm::test::serviceItem("Jazz", "audio", kSirius), qm::test::serviceItem("Pop", "audio", kSirius)});
    sirius->setCurrentItemsCount(2);
    sirius->setTotalItemsCount(2);
    // Not a root list and named "Genres": this is what makes the stack push a page for it instead
    // of filling the root page.
    sirius->setCategoryRoot(false);
    sirius->setCategoryName(QStringLiteral("Genres"));
    // The source was filled by hand, so the notification that a parsed answer would bring has to
    // be posted by hand as well.
    post(kCPMSiriusXMRadioListNotification);
    ASSERT_EQ(stack(1)->viewControllers().size(), 2);
    EXPECT_EQ(stack(1)->topViewController()->className(), QStringLiteral("ZQSiriusXMCategoriesItemViewController"));
    // 1900 ms is just short of the two seconds, so the page must still be there; the 200 ms below
    // bring the total to 2100 and the return must have happened.
    clock.advance(std::chrono::milliseconds(1900));
    pumpMainQueue();
    EXPECT_EQ(stack(1)->viewControllers().size(), 2);
    clock.advance(std::chrono::milliseconds(200));
    pumpMainQueue();
    ASSERT_EQ(stack(1)->viewControllers().size(), 1);
    EXPECT_EQ(stack(1)->browserList()->contentItems().size(), 2);
    // Both lists hold two items, so the size proves nothing by itself. The title does: "Jazz" is
    // from the new list, while the old one began with "Channel 0".
    EXPECT_EQ(zqMusicItemFromValue(stack(1)->browserList()->contentItems().at(0))->title(), QStringLiteral("Jazz"))
        << "the root list page shows the list";
}

TEST_F(SiriusXMBrowserTest, ASignOutWithChannelShownCoversTheRootAndAsksForThePresets)
{
    open(serviceListAnswer(kSirius, "Channel", "Channel", true, siriusChannels(2), 2));
    ASSERT_EQ(root->selectedTabIndex(), 0);
    // Counted before the sign-outs, so `presets + 1` is the request caused by the SiriusXM one.
    const int presets = sentCount("GetPresetList");
    // Another service's sign-out changes nothing.
    fake().pushEvent(qm::test::signOutAnswer(QStringLiteral("Tidal HiFi")));
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(root->view()->findChild<ZQSignInStandInView *>(), nullptr);
    EXPECT_TRUE(sirius->isSignedIn());
    fake().pushEvent(qm::test::signOutAnswer(kSirius));
    EXPECT_EQ(lastValues("GetPresetList", presets + 1), (QStringList{"0", "0"}));
    EXPECT_FALSE(sirius->isSignedIn());
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->view()->parentWidget(), root->view());
    EXPECT_TRUE(cover->view()->isVisible());
}

TEST_F(SiriusXMBrowserTest, SignedOutTheCoverAloneShowsAndItsButtonOpensTheSignInWindow)
{
    sirius->setSignedIn(false);
    // Waits for the view load's request first, since the exact comparison of sent commands below
    // needs it to have arrived.
    ASSERT_TRUE(waitSent(fake(), "GetCpSubMenu"));
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *cover = dynamic_cast<ZQSignInStandInController *>(root->registerSpeakerController());
    ASSERT_NE(cover, nullptr);
    ZQSignInStandInView *view = cover->standInView();
    EXPECT_EQ(view->parentWidget(), root->view());
    // The cover fills the whole root view, so no tab or list shows beside it.
    EXPECT_EQ(view->geometry(), root->view()->rect());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("SiriusXM"));
    EXPECT_EQ(view->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->signInButton()->text(), QStringLiteral("Sign in"));
    drainQueues();
    pumpMainQueue();
    const QStringList sent = namesSinceStart();
    // Compares the complete list, so a selection, a list read or a second sub-menu request would
    // fail it. The queues are drained first to let late commands arrive.
    EXPECT_EQ(sent, QStringList{"GetCpSubMenu"}) << "only the view load's sub-menu request";
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("signed_out_cover"));
    // The button is drawn: its face differs from the cover's grey around it.
    const QImage shot = qm::test::renderImage(window);
    const QRect button = QRect(view->signInButton()->mapTo(window, QPoint(0, 0)), view->signInButton()->size());
    // Samples the cover 20 pixels left of the button at mid-height, as the colour to compare the
    // button's middle row with.
    const QColor background = shot.pixelColor(button.left() - 20, button.center().y());
    int differing = 0;
    for (int x = button.left(); x < button.right(); ++x)
        differing += shot.pixelColor(x, button.center().y()) != background ? 1 : 0;
    // More than a quarter of the row must differ: for a button 200 pixels wide, at least 51. A
    // button drawn in the background colour with nothing but its caption showing could fall below
    // that.
    EXPECT_GT(differing, button.width() / 4);

    // Sign in opens the services menu's sign-in window for SiriusXM.
    RecordingSignInWindow *made = nullptr;
    // The factory hands ownership to its caller and leaves a plain pointer in `made`, which stays
    // null if the window is never asked for.
    classes.add(QStringLiteral("ZQSignInOutSiriusXMController"), [&made] {
        auto window = std::make_unique<RecordingSignInWindow>();
        made = window.get();
        return window;
    });
    ZQSourceMenuViewController menu(&classes);
    view->signInButton()->click();
    ASSERT_NE(made, nullptr);
    // Compares pointers, so the window must have received this very source object and not another
    // one with the same name.
    EXPECT_EQ(made->source, std::static_pointer_cast<ZQSource>(sirius));
}

} // namespace
