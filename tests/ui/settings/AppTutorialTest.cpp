// The first-launch tutorial on the real main window over a fake Wi-Fi interface and a decided
// reachability: the welcome screen of a first start (through the application delegate), the
// Wi-Fi check and its screen, the pages and their dots, Done leading the first launch on, the
// close control's question (OK ends the first launch, Cancel keeps the tutorial), Home > Tutorial;
// and renders of the welcome, Wi-Fi and third screens with the exit question.

#include "../shell/ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/Tag.h"
#include "ui/settings/ZQAppTutorialWindowController.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace qm::test {
namespace {

// Drives a tutorial controller inside a main window controller and checks the current screen, the
// lit dots, the stored first-launch flag and what follows once the window goes. The fixture's
// factory notes the controller it builds in `made`; a test then opens the tutorial through the
// application delegate, showNotConnectedWiFiScreen() or the menu item, and clicks the controller's
// own buttons. A finished tutorial is destroyed later from the event queue, so tests watch it by
// QPointer and pump until that is null. The flag, the fake network name and `reachable` have to be
// set before the step that reads them.
class AppTutorialTest : public MainWindowTestBase
{
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        // The wizards made through this entry are counted in classes.wizardsMade, which is how the
        // tests tell whether the set-up wizard followed the tutorial.
        classes.addWizard();
        registerTutorial(classes.registry);
        // False means the first launch is still going on. OK to the exit question turns it to
        // true, so a test that wants the time after the first launch sets true itself.
        Defaults::standard().setBool(kFirstLaunchKey, false);
    }
    void registerTutorial(ZQShellClassRegistry &registry)
    {
        // The factory captures the fixture, so the registry must not build a tutorial after the
        // fixture is gone.
        registry.add(QString::fromLatin1(ZQShellClassNames::kAppTutorial), [this] {
            auto tutorial = std::make_unique<ZQAppTutorialWindowController>(ZQAppTutorialWindowController::Environment{wifi});
            // Taken before ownership passes to the caller. The fixture never owns the tutorial,
            // and nothing clears this pointer when the tutorial is destroyed.
            made = tutorial.get();
            return tutorial;
        });
    }
    // An empty name on the same interface stands for a Wi-Fi adapter that is present but has
    // joined no network.
    void leaveWifi() { wifi->setNetworkName(QStringLiteral("wlan0"), QString()); }
    void joinWifi() { wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home")); }
    void reachabilityChanged(bool any)
    {
        // Set before the post, so that an observer asking for the state while it handles the
        // notification already gets the new answer.
        reachable = any;
        post(QString::fromLatin1(kNetworkReachabilityChangedNotification));
    }
    // The pages whose dot is lit.
    static QList<int> litDots(ZQAppTutorialWindowController &tutorial)
    {
        // A list rather than a single number lets one comparison catch a missing dot and a surplus
        // one: on page 2 the result must be exactly {2}. Pages count from 1.
        QList<int> lit;
        for (int page = 1; page <= ZQAppTutorialWindowController::kPages; ++page)
            if (qm::ui::tag(tutorial.pageDot(page)) == 1)
                lit << page;
        return lit;
    }
    // The Tutorial button of the welcome screen, then the Wi-Fi check's answer.
    void startTutorial(ZQAppTutorialWindowController &tutorial, QWidget *expected)
    {
        // The click only starts the Wi-Fi check. Its outcome arrives through the event loop, so
        // the screen is awaited instead of being read straight after the click.
        tutorial.welcomeTutorial()->click();
        EXPECT_TRUE(pumpUntil([&] { return tutorial.currenView() == expected; }));
        // Lets work queued behind the screen change run before the caller looks at dots, texts or
        // observers.
        pumpMainQueue();
    }
    // The tutorial over the main window, with its question on top when one shows.
    void renderTutorial(ZQAppTutorialWindowController &tutorial, const QString &name)
    {
        QImage picture = renderImage(tutorial.window());
        // The question is a window of its own and so is missing from the picture of the tutorial.
        // It is rendered separately and painted in the middle: a 300 pixel wide question on a 700
        // pixel wide page starts at x = 200.
        if (QWidget *popup = tutorial.minipopupwindowobj()) {
            const QImage front = renderImage(popup);
            QPainter painter(&picture);
            painter.drawImage((picture.width() - front.width()) / 2, (picture.height() - front.height()) / 2, front);
        }
        // QImage::save() does not create directories, so the folder has to exist first. An
        // existing one is fine for mkpath().
        QDir().mkpath(renderDirectory());
        EXPECT_TRUE(picture.save(renderDirectory() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    // Closes by the close control and answers its question (OK or Cancel) once it shows; counts
    // how often it showed.
    bool closeAnswering(ZQAppTutorialWindowController &tutorial, bool ok, int *asked, std::function<void()> before = {})
    {
        // The retries run from timers, when the tutorial may already be destroyed; the QPointer
        // turns null then and the polling stops.
        QPointer<ZQAppTutorialWindowController> alive(&tutorial);
        // The function has to reschedule itself, so it lives behind a shared pointer and captures
        // itself only weakly. A strong capture would be a cycle that never frees it. Between tries
        // the pending timer's lambda holds the strong reference.
        auto answer = std::make_shared<std::function<void(int)>>();
        *answer = [alive, ok, asked, before, weak = std::weak_ptr<std::function<void(int)>>(answer)](int tries) {
            // Gives up after 201 looks 20 ms apart, about four seconds, without touching the
            // counter; the caller then sees `asked` still at its old value.
            if (!alive || tries > 200)
                return;
            QWidget *popup = alive->minipopupwindowobj();
            // The popup object may exist before it is on screen, and a click counts only once the
            // user could see the question.
            if (!popup || !popup->isVisible()) {
                if (const auto again = weak.lock())
                    QTimer::singleShot(20, [again, tries] { (*again)(tries + 1); });
                return;
            }
            // Counted before `before` runs and before the click, because the click may take the
            // tutorial away.
            ++*asked;
            // Runs while the question is still open, for looks and renders. A failed ASSERT inside
            // it leaves only that function, so the button below is still clicked and the close
            // still gets its answer.
            if (before)
                before();
            (ok ? alive->popupOkButton() : alive->popupCancelButton())->click();
        };
        // Has to be queued before close(): the result of close() already depends on the answer, so
        // the question must be answered while that call is still running.
        QTimer::singleShot(0, [answer] { (*answer)(0); });
        const bool closed = tutorial.window()->close();
        pumpMainQueue();
        return closed;
    }
    static bool isDimmed(QWidget *view)
    {
        // Only a dim view lying directly on `view` counts, not one deeper in the tree. A null view
        // is reported as not dimmed.
        return view && !view->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    }

    // The tutorial built last, not owned. Tests reset it to null before a second opening where a
    // later null check should prove that a new one was made.
    ZQAppTutorialWindowController *made = nullptr;
};

TEST_F(AppTutorialTest, AFirstStartShowsTheWelcomeScreenModally)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    // With no stored version the start counts as a first one, and finding 2.0.1 there later proves
    // that the delegate wrote it.
    Defaults::standard().remove(kAppVersionKey);
    ZQAppDelegate::Environment environment;
    // The environment holds plain addresses of fixture members, so the delegate has to be
    // destroyed before the fixture is.
    environment.speakers = &manager;
    environment.players = &players;
    environment.classes = &classes.registry;
    environment.redirectLogs = false;
    environment.screenWidth = [] { return std::optional<int>(1440); };
    auto delegate = std::make_unique<ZQAppDelegate>(environment);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    pumpMainQueue();
    // The tutorial is looked for only after the splash has ended, with the queue pumped after both
    // launch steps and again after this one.
    delegate->endSplash();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Defaults::standard().textValue(kAppVersionKey), QStringLiteral("2.0.1"));
    EXPECT_TRUE(made->window()->isVisible());
    // The modal session does not block: the window is already modal while control is back in the
    // test, which is why clicks can be made directly from here.
    EXPECT_EQ(delegate->mainWindowController()->modalSessionWindow(), made->window());
    EXPECT_EQ(made->delegate(), delegate->mainWindowController());
    EXPECT_EQ(made->currenView(), made->screen0());
    EXPECT_EQ(made->windowTitle()->text(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    EXPECT_EQ(made->screenTextField(0)->text(), qm::localized("HTS_SID_WELCOME_QUICK_TUTORIAL_TO_HELP_ENJOY_VELMORA_QUILLMESH"));
    EXPECT_EQ(made->welcomeTutorial()->text(), qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
    EXPECT_EQ(made->windowTitle()->font().pointSizeF(), 16);
    EXPECT_TRUE(made->windowTitle()->font().bold());
    EXPECT_EQ(made->screenTextField(0)->font().pointSizeF(), 12);
    EXPECT_FALSE(made->pageControl()->isVisible());
    ASSERT_TRUE(showAndWait(made->window()));
    renderTutorial(*made, QStringLiteral("tutorial_welcome"));
    // Cleared first, since nothing may reach the tutorial through the raw pointer once the
    // delegate that opened it is torn down. The pump afterwards runs deferred deletions while the
    // fixture's objects still exist.
    made = nullptr;
    delegate.reset();
    pumpMainQueue();
}

TEST_F(AppTutorialTest, WithWifiTheTutorialWalksThePagesAndDoneLeadsTheFirstLaunchOn)
{
    build();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    ZQAppTutorialWindowController &tutorial = *made;
    // Checked while the welcome screen is up: the main window's content lies under a dim view as
    // long as the tutorial is modal over it.
    EXPECT_TRUE(isDimmed(ZQMiniPopupController::mainContentView()));
    startTutorial(tutorial, tutorial.screen(1));
    EXPECT_EQ(tutorial.windowTitle()->text(), qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
    EXPECT_TRUE(tutorial.pageControl()->isVisible());
    EXPECT_EQ(litDots(tutorial), QList<int>{1});
    EXPECT_EQ(tutorial.nextButton(1)->text(), qm::localized("COM_SID_NEXT"));
    EXPECT_EQ(tutorial.reachabilityObservers(), 0) << "no Wi-Fi screen, no observer";

    // Turning a page happens inside the click, so the new page and its dot can be checked at once,
    // unlike the first step with its Wi-Fi check.
    tutorial.nextButton(1)->click();
    EXPECT_EQ(tutorial.currenView(), tutorial.screen(2));
    EXPECT_EQ(litDots(tutorial), QList<int>{2});
    EXPECT_EQ(tutorial.nextButton(2)->text(), qm::localized("COM_SID_NEXT"));
    EXPECT_EQ(tutorial.previousButton(2)->text(), qm::localized("COM_SID_PREVIOUS"));
    tutorial.previousButton(2)->click();
    EXPECT_EQ(tutorial.currenView(), tutorial.screen(1));
    EXPECT_EQ(litDots(tutorial), QList<int>{1});
    EXPECT_EQ(tutorial.pageControlNumber(), 1);
    tutorial.nextButton(1)->click();
    tutorial.nextButton(2)->click();
    EXPECT_EQ(tutorial.currenView(), tutorial.screen(3));
    EXPECT_EQ(litDots(tutorial), QList<int>{3});
    EXPECT_EQ(tutorial.nextButton(3)->text(), qm::localized("COM_TV_SID_DONE"));
    EXPECT_EQ(tutorial.screenTextField(3)->text(), qm::localized("HTS_SID_ASSIGN_SEPARATE_SOUND_CHANNELS_FIVE_SPEAKER"));

    // The close control asks; Cancel keeps the tutorial in its modal session.
    int asked = 0;
    QPointer<ZQAppTutorialWindowController> alive(&tutorial);
    // The ASSERT needs a function returning void and leaves just this lambda. The outcome of the
    // close is checked separately below.
    auto look = [&] {
        ASSERT_TRUE(alive && alive->minipopupwindowobj());
        EXPECT_EQ(alive->exitSetupTextField()->text(), qm::localized("HTS_SID_WANT_TO_EXIT"));
        EXPECT_EQ(alive->popupOkButton()->text(), qm::localized("COM_TV_SID_OK"));
        EXPECT_EQ(alive->popupCancelButton()->text(), qm::localized("COM_SID_CANCEL"));
        renderTutorial(*alive, QStringLiteral("tutorial_page3_exit_question"));
    };
    // False means that the window refused to close.
    EXPECT_FALSE(closeAnswering(tutorial, false, &asked, look));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(tutorial.window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), tutorial.window());
    EXPECT_FALSE(Defaults::standard().boolValue(kFirstLaunchKey));

    // Done closes without asking and, with no speaker known, the set-up wizard follows.
    tutorial.nextButton(3)->click();
    // Done only starts the closing; the tutorial is destroyed later from the queue, and the wizard
    // is awaited in the same way.
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(pumpUntil([&] { return classes.wizardsMade == 1; }));
    // Done does not end the first launch: the flag is still false here because the wizard belongs
    // to it too. Only the exit paths set it.
    EXPECT_FALSE(Defaults::standard().boolValue(kFirstLaunchKey));
}

TEST_F(AppTutorialTest, WithoutAnyNetworkTheWifiScreenShowsNextDisabledUntilANetworkComes)
{
    // Both conditions matter. With Wi-Fi gone but `reachable` true, the check would pass and the
    // Wi-Fi screen would not show.
    leaveWifi();
    reachable = false;
    build();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    ZQAppTutorialWindowController &tutorial = *made;
    startTutorial(tutorial, tutorial.notConnectedWiFiScreen());
    EXPECT_EQ(tutorial.window()->windowTitle(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    QPushButton *next = tutorial.wiFiNotConnectedNextButton();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->text(), qm::localized("COM_SID_NEXT"));
    // The three texts go into one arg() call, which replaces all markers in a single pass, so a
    // percent sign with a digit in a translation is not taken for a marker.
    EXPECT_EQ(tutorial.wirelessSettingHelpText()->text(),
              QStringLiteral("%1\n%2\n%3")
                  .arg(qm::localized("HTS_SID_GO_COM_WIRELESS_WIFI_NETWORK_CONNECTED"),
                       qm::localized("HTS_SID_RETURN_TO_THIS_PROGRAM_UPON_COMPLETION"),
                       qm::localized("HTS_SID_IF_COMPUTER_NOT_SUPPORT_WI_FIINITIAL_SETUP_USING_THE_MOBILE_APP")));
    // Showing the Wi-Fi screen is what registers the observer; the test with Wi-Fi joined expects
    // none.
    EXPECT_EQ(tutorial.reachabilityObservers(), 1);
    ASSERT_TRUE(showAndWait(tutorial.window()));
    renderTutorial(tutorial, QStringLiteral("tutorial_wifi"));
    // A disabled Next is drawn as such: none of the enabled button's blue fill.
    const auto blueShare = [next] {
        // The share of pixels that match the fill colour exactly, so smoothed title edges do not
        // count. For a 100 by 30 button the bounds below mean fewer than 150 such pixels when
        // disabled and more than 1500 when enabled.
        const QImage image = renderImage(next);
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blue += image.pixelColor(x, y) == ZQCustomButton::fillColor() ? 1 : 0;
        return double(blue) / (image.width() * image.height());
    };
    EXPECT_LT(blueShare(), 0.05);

    // The notification alone must not enable Next; the reachability it reports decides.
    reachabilityChanged(false);
    EXPECT_FALSE(next->isEnabled());
    // Any network (a wired one here: still no Wi-Fi) enables Next, and Next leads on.
    reachabilityChanged(true);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_GT(blueShare(), 0.5);
    next->click();
    EXPECT_TRUE(pumpUntil([&] { return tutorial.currenView() == tutorial.screen(1); }));
    EXPECT_EQ(litDots(tutorial), QList<int>{1});
    // The one observer stays registered after the Wi-Fi screen is left, and passing the check
    // again adds none.
    EXPECT_EQ(tutorial.reachabilityObservers(), 1) << "no second observer";
}

// A desktop on a wired connection, no Wi-Fi joined, with a speaker found: the check passes at
// once, and the first start goes on to the music library settings and then the main window.
TEST_F(AppTutorialTest, OnAWiredConnectionTheFirstStartPassesTheCheckAndGoesOn)
{
    leaveWifi();
    reachable = true;
    // A known speaker is what sends Done to the music library settings. Without one the set-up
    // wizard would follow, as in the test before.
    manager.appendSpeaker(ZQSpeaker::speakerWithInfo(std::make_shared<ZQRemoteDeviceInfo>()));
    int dmsShown = 0;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow), [&dmsShown] {
        // Stands in for the settings window: it has an empty view to satisfy the shell and counts
        // the request to show itself instead of opening anything.
        struct Recording : ZQShellComponent, ZQDMSSettingsWindowRole
        {
            explicit Recording(int *shown) : shown(shown) { setView(new QWidget); }
            void displayMainWindow() override { ++*shown; }
            int *shown;
        };
        return std::make_unique<Recording>(&dmsShown);
    });
    build();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    QPointer<ZQAppTutorialWindowController> alive(made);
    startTutorial(*made, made->screen(1));
    EXPECT_EQ(made->reachabilityObservers(), 0) << "the Wi-Fi screen never showed";
    made->nextButton(1)->click();
    made->nextButton(2)->click();
    made->nextButton(3)->click();
    EXPECT_TRUE(pumpUntil([&] { return dmsShown == 1; }));
    // By the time the settings are asked to show, the tutorial is already destroyed, not merely
    // hidden.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(classes.wizardsMade, 0);
}

TEST_F(AppTutorialTest, OkToTheQuestionEndsTheFirstLaunchAndClosesWithoutAskingAgain)
{
    manager.appendSpeaker(ZQSpeaker::speakerWithInfo(std::make_shared<ZQRemoteDeviceInfo>()));
    int dmsShown = 0;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow), [&dmsShown] {
        struct Recording : ZQShellComponent, ZQDMSSettingsWindowRole
        {
            explicit Recording(int *shown) : shown(shown) { setView(new QWidget); }
            void displayMainWindow() override { ++*shown; }
            int *shown;
        };
        return std::make_unique<Recording>(&dmsShown);
    });
    build();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    QPointer<ZQAppTutorialWindowController> alive(made);
    // Created before the close so that the notification, posted while the tutorial goes away, is
    // not missed.
    NotificationRecorder shown({QStringLiteral("initBrowserWindow")});
    int asked = 0;
    EXPECT_TRUE(closeAnswering(*made, true, &asked));
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Defaults::standard().boolValue(kFirstLaunchKey));
    // Runs whatever is still queued, so the zeros below mean that no further step came, not that
    // it had yet to come.
    pumpMainQueue();
    EXPECT_EQ(shown.count(), 1) << "the main window comes up";
    EXPECT_EQ(dmsShown, 0) << "the first launch takes no further step";
    EXPECT_EQ(classes.wizardsMade, 0);
    EXPECT_EQ(controller->modalSession(), 0u);

    // Done with a speaker known leads on to the media-server settings.
    Defaults::standard().setBool(kFirstLaunchKey, false);
    // OK has set the flag to true, so it is put back to replay a first launch on the same main
    // window and reach the other way out.
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    alive = made;
    made->welcomeTutorial()->click();
    // An ASSERT, because the clicks below go through `alive` and need the first page to be up.
    ASSERT_TRUE(pumpUntil([&] { return alive && alive->currenView() == alive->screen(1); }));
    alive->nextButton(1)->click();
    alive->nextButton(2)->click();
    alive->nextButton(3)->click();
    // The count was still 0 after the exit by OK, so this 1 comes from Done alone.
    EXPECT_TRUE(pumpUntil([&] { return dmsShown == 1; }));
    EXPECT_TRUE(alive.isNull());
}

TEST_F(AppTutorialTest, HomeTutorialOpensTheFirstPageWithoutTheWifiCheck)
{
    // With no Wi-Fi joined, a first page that opens directly shows that this way in skips the
    // check.
    leaveWifi();
    Defaults::standard().setBool(kFirstLaunchKey, true);
    build();
    QAction *item = controller->menuItem(QStringLiteral("menuItemTutorial"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
    item->trigger();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->currenView(), made->screen(1));
    EXPECT_EQ(litDots(*made), QList<int>{1});
    EXPECT_EQ(controller->modalSessionWindow(), made->window());
    QPointer<ZQAppTutorialWindowController> alive(made);
    NotificationRecorder shown({QStringLiteral("initBrowserWindow")});
    made->nextButton(1)->click();
    made->nextButton(2)->click();
    made->nextButton(3)->click();
    // Waiting for the destruction and then pumping once more gives any follow-up its chance to run
    // before the counts are required to be 0.
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    pumpMainQueue();
    EXPECT_EQ(classes.wizardsMade, 0) << "after the first launch nothing follows";
    EXPECT_EQ(shown.count(), 0);
    // The application's own table holds the tutorial.
    EXPECT_NE(dynamic_cast<ZQAppTutorialWindowController *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kAppTutorial)).get()),
              nullptr);
    // The tutorial built for the check above died at the end of that statement; this runs what it
    // may have left in the queue.
    pumpMainQueue();
}

TEST_F(AppTutorialTest, TheCloseActionQuitsDuringTheFirstLaunchAndClosesAfterIt)
{
    build();
    int quits = 0;
    QObject::connect(controller.get(), &ZQMainWindowController::terminationRequested, [&quits] { ++quits; });
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    QPointer<ZQAppTutorialWindowController> alive(made);
    // With the flag still false this asks for termination and sets the flag, but leaves the window
    // open.
    made->drawMiniPopupOnClose();
    pumpMainQueue();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(Defaults::standard().boolValue(kFirstLaunchKey));
    ASSERT_TRUE(alive);
    EXPECT_TRUE(made->window()->isVisible());
    // The same call now finds the flag true, so it closes the tutorial and asks for no second
    // termination.
    made->drawMiniPopupOnClose();
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(quits, 1);
}

// The welcome screen (a first start) and the tutorial (Home > Tutorial) name their window, and
// draw a dark title on their white page; the exit question names its window too, stands out from
// the page by its frame and shows its question dark on white.
TEST_F(AppTutorialTest, TheTutorialWindowsAndTheirQuestionAreTitledAndReadable)
{
    // The darkest and the lightest grey inside `rect` of `image`.
    const auto greys = [](const QImage &image, const QRect &rect) {
        // The start values are swapped so that the first pixel replaces both. QRect's right() and
        // bottom() are inclusive, hence the <= in the loops: a rectangle at x = 10 of width 5
        // covers 10 to 14.
        int darkest = 255, lightest = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        return std::pair{darkest, lightest};
    };
    // A failed ASSERT leaves only this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    const auto expectTitledWhitePage = [&](const QString &title) {
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(showAndWait(made->window()));
        EXPECT_FALSE(made->window()->windowTitle().isEmpty());
        EXPECT_EQ(made->window()->windowTitle(), title);
        EXPECT_EQ(made->windowTitle()->text(), title);
        // Said once, by the page's title line: the title bar keeps it for the window manager only.
        auto *own = qobject_cast<ZQWindow *>(made->window());
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(own->titleBar()->drawsTitle()) << "the title is shown twice";
        const QImage page = renderImage(made->window());
        // The page's ground, below the title bar, at its left edge.
        EXPECT_GT(qGray(page.pixel(4, page.height() - 4)), 235);
        QLabel *line = made->windowTitle();
        // The label's rectangle is mapped into window coordinates because the picture covers the
        // whole window. Dark and light pixels must both occur in it, which a blank or a solid line
        // would fail.
        const auto [darkest, lightest] = greys(page, QRect(line->mapTo(made->window(), QPoint(0, 0)), line->size()));
        EXPECT_LT(darkest, 90) << "the title line is not drawn dark";
        EXPECT_GT(lightest, 235);
    };

    build();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NO_FATAL_FAILURE(expectTitledWhitePage(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH")));

    // The exit question: asked and answered Cancel.
    int asked = 0;
    QPointer<ZQAppTutorialWindowController> alive(made);
    auto look = [&] {
        ASSERT_TRUE(alive);
        QWidget *popup = alive->minipopupwindowobj();
        ASSERT_TRUE(popup && popup->isVisible());
        EXPECT_EQ(popup->windowTitle(), qm::localized("COM_STR_SETUP"));
        const QImage shot = renderImage(popup);
        // A frame round a white ground.
        const int edge = qGray(shot.pixel(0, shot.height() / 2));
        // Column 0 lies on the frame and column 6 inside it, at half height. With a ground of 255
        // the frame must be darker than 215.
        const int ground = qGray(shot.pixel(6, shot.height() / 2));
        EXPECT_GT(ground, 235);
        EXPECT_LT(edge, ground - 40) << "no frame";
        QLabel *question = alive->exitSetupTextField();
        ASSERT_TRUE(question->isVisible());
        EXPECT_EQ(question->text(), qm::localized("HTS_SID_WANT_TO_EXIT"));
        const QFontMetrics metrics(question->font());
        // Leaves room for wrapping: a question 300 pixels long on one line needs a label at least
        // 100 wide.
        EXPECT_GE(question->width(), metrics.horizontalAdvance(question->text()) / 3) << "squeezed";
        const auto [darkest, lightest] = greys(shot, QRect(question->mapTo(popup, QPoint(0, 0)), question->size()));
        EXPECT_LT(darkest, 90) << "the question is not drawn dark";
        EXPECT_GT(lightest, 235);
    };
    EXPECT_FALSE(closeAnswering(*made, false, &asked, look));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(alive);
    // With the flag true the close action closes the window; during the first launch it would ask
    // the application to quit.
    Defaults::standard().setBool(kFirstLaunchKey, true);
    made->drawMiniPopupOnClose();
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    // Reset so that the null check in expectTitledWhitePage() proves that the menu item built a
    // new tutorial.
    made = nullptr;
    pumpMainQueue();

    controller->menuItem(QStringLiteral("menuItemTutorial"))->trigger();
    pumpMainQueue();
    ASSERT_NO_FATAL_FAILURE(expectTitledWhitePage(qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK")));
    renderTutorial(*made, QStringLiteral("tutorial_from_home"));
    alive = made;
    made->drawMiniPopupOnClose();
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    made = nullptr;
}

TEST(TutorialBandAndInformationImages, EveryImageTheseWindowsNameResolves)
{
    // The names are lookup keys and must stay spelled exactly as the resources are, "pagecotrol"
    // included.
    for (const char *name : {"pagecotrol_popup_1", "pagecotrol_popup_2", "tutorial_select_speaker", "tutorial_group_speakers",
                             "tutorial_surround_channels", "settings_radio_nor", "settings_radio_sel", "amazon_index_bar_02"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(name)).isNull()) << name;
}

} // namespace
} // namespace qm::test
