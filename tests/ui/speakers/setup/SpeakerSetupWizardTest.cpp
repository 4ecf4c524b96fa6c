// The speaker set-up wizard: its pages and moves over a fake Wi-Fi and a recording model on a fake
// clock; the whole Wi-Fi route against a fake speaker in the registry (the commands decoded on
// the wire, the pass phrase nowhere else); opening it from the real main window's Home menu and
// closing it; renders of every page.

#include "ui/shell/ShellFixtures.h"
#include "ui/speakers/SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQWiFiAp.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/speakers/setup/ZQInputWiFiPwd.h"
#include "ui/speakers/setup/ZQPathToImageTransformer.h"
#include "ui/speakers/setup/ZQSpeakerSetupWindow.h"
#include "ui/speakers/setup/ZQSpeakerWinCell.h"
#include "ui/speakers/setup/ZQSpeakerWinController.h"
#include "ui/speakers/setup/ZQSpeakerWinDelegate.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace std::chrono_literals;

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Takes the place the main window has in the application. Callbacks are kept in the order they
// came, so a test checks both what was said and how often, for example {false, true} after Cancel
// and then OK. A request to quit is just counted, which lets the test process run on and look at
// the wizard afterwards.
class WizardRecordingDelegate : public ZQSpeakerWinDelegate
{
public:
    void newSpeakeradded(const std::shared_ptr<ZQSpeaker> &speaker) override { added.append(speaker); }
    void buttonPressedOnMiniPopup(bool answer) override { answers.append(answer); }
    void terminateApplication() override { ++terminations; }
    QList<std::shared_ptr<ZQSpeaker>> added;
    QList<bool> answers;
    int terminations = 0;
};

// One command as the wizard hands it to the model's send, before anything is encoded. Values are
// compared by position: {1, "pw-7fQ"} is the access point's index followed by the password. The
// shell tests further down check the same hand-over as it arrives at the fake speaker.
struct WizardSent
{
    QString templateName;
    QList<QVariant> values;
};

// Fills in just the hardware address and the name. Both may be empty: a speaker without an address
// lets a test hold the wizard at the point where it waits to identify the speaker, and one without
// a name keeps the password page waiting for it.
std::shared_ptr<ZQSpeaker> wizardSpeaker(const QString &mac, const QString &name)
{
    auto speaker = std::make_shared<ZQSpeaker>();
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setRealMacAddress(mac);
    speaker->setRemoteDeviceInfo(info);
    speaker->setName(name);
    return speaker;
}

// Searches the whole subtree and takes the last toast found, so that an earlier one still on the
// page does not hide a newer one. A null view, no toast or a toast without a label gives an empty
// string, which makes a comparison with the expected text fail rather than crash.
QString wizardLastToastOn(QWidget *view)
{
    const auto toasts = view ? view->findChildren<ZQToastPopup *>() : QList<ZQToastPopup *>();
    return toasts.isEmpty() || !toasts.last()->label() ? QString() : toasts.last()->label()->text();
}

// Looks at direct children alone, so a dimming layer that lies on a page deeper down is not taken
// for one over `view` itself. A null view counts as not dimmed.
bool wizardIsDimmed(QWidget *view)
{
    return view && !view->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// The wizard over a fake Wi-Fi on "Home" (its profile "/Settings/3") and a recording model, on a
// fake clock.
class SpeakerSetupWizardTest : public qm::test::WidgetTest
{
protected:
    // The starting point for the tests: the computer is on "Home" through a stored profile, and
    // one set-up network is in range. Tests that need a failing join empty the scan results; tests
    // of an open network change the security before they press Next.
    SpeakerSetupWizardTest()
    {
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("Home"));
        wifi->setScanResults({{QStringLiteral("Home"), true}, {QStringLiteral("Velmora_Speaker2013-AB"), true}});
        // True means that the first launch is over. With false the close button and the exit
        // question's OK ask the delegate to quit instead of closing the wizard, so the tests of
        // that path set it back themselves.
        qm::Defaults::standard().setBool(kFirstLaunchKey, true);
    }
    ~SpeakerSetupWizardTest() override
    {
        // The wizard goes while the fake Wi-Fi, the clock and the delegate still exist. Its
        // destruction can leave work queued, such as the way back to the home network, and
        // draining here runs that work inside this fixture and not in the next test.
        wizard.reset();
        drainQueues();
    }

    // Builds the wizard over a model made of lambdas and shows it. The fixture keeps ownership and
    // the returned pointer is good until the next make() or reset(). Assigning a new wizard builds
    // it before the old one is destroyed, so tests that loop reset and drain first, to keep two
    // wizards from listening to the same notifications.
    ZQSpeakerWinController *make(const ZQSpeakerSetupTimings &timings = {})
    {
        ZQSpeakerSetupModel model;
        // Reads the fixture's list at the time of the call, so a test changes what the wizard
        // finds by assigning or clearing `speakers`, also in the middle of a route.
        model.speakers = [this] { return speakers; };
        model.clearSpeakers = [this] { ++clears; };
        model.refreshDiscovery = [this] { ++refreshes; };
        model.selectSpeaker = [](const std::shared_ptr<ZQSpeaker> &) {};
        model.requestMainInfo = [this](const std::shared_ptr<ZQSpeaker> &s) { mainInfoAsked.append(s); };
        model.requestName = [this](const std::shared_ptr<ZQSpeaker> &) { ++namesAsked; };
        model.send = [this](const std::shared_ptr<ZQSpeaker> &, const QString &name, const QList<QVariant> &values) {
            sent.append({name, values});
        };
        ZQSpeakerWinController::Environment environment;
        environment.wifi = wifi;
        environment.model = model;
        environment.timings = timings;
        wizard = std::make_unique<ZQSpeakerWinController>(environment);
        wizard->setDelegate(&delegate);
        wizard->mainWindow()->show();
        pumpMainQueue();
        return wizard.get();
    }
    // Moves the fake time in one jump and then runs what became due. Tests that count attempts
    // call it in steps of 10 s, so that the work of one attempt is finished before the time moves
    // to the next.
    void run(std::chrono::milliseconds by)
    {
        clock.advance(by);
        drainQueues();
    }
    // Through the picker and the instructions (second family: no notice) onto the connecting page.
    void toConnectingPage()
    {
        wizard->goToSelectDeviveView();
        wizard->familyButton(1)->click();
        wizard->setupWifiView2Next()->click();
        drainQueues();
        // A fatal assertion leaves just this helper; the calling test goes on. Later checks in
        // that test may then fail as well, and the first reported failure is the one to read.
        ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView3());
    }
    // Onto the password page with a speaker of known address identified on the set-up network.
    std::shared_ptr<ZQSpeaker> toPasswordPage(const QString &name = QStringLiteral("Living"))
    {
        // Follows the order a real set-up has: Next, the first join after 10 s, then the speaker's
        // arrival. The returned speaker is the same object that the wizard was told about, so a
        // test can rename it or post further notifications for it.
        toConnectingPage();
        // The first join attempt comes 10 s after the connecting page is shown. After it the fake
        // Wi-Fi is on the set-up network.
        run(10s);
        auto speaker = wizardSpeaker(QStringLiteral("11:22:33:44:55:66"), name);
        // The list has to hold the speaker before the notification goes out, so that the wizard
        // finds it whichever of the two it looks at.
        speakers = {speaker};
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, speaker);
        drainQueues();
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView4());
        return speaker;
    }
    // The order of the names matters, as the hand-over names a network by its place in this list,
    // counted from 0: with {"Other", "Home"} the home network goes out as 1.
    static ZQWiFiApList aps(std::initializer_list<const char *> names)
    {
        ZQWiFiApList list;
        for (const char *name : names) {
            auto ap = std::make_shared<ZQWiFiAp>();
            ap->setName(QString::fromUtf8(name));
            list.append(ap);
        }
        return list;
    }
    void postApList(const std::shared_ptr<ZQSpeaker> &speaker, const ZQWiFiApList &list)
    {
        // Plays the speaker's reply to the access point request. The notification's object is the
        // speaker and the list travels under its tag name in the user info; draining lets the
        // wizard take it in before the test presses Connect.
        qm::NotificationCenter::defaultCenter().post(UICApListNotification, speaker,
                                                     {{kApListTagName, QVariant::fromValue(list)}});
        drainQueues();
    }

    // Members are built in this order and destroyed in reverse. The defaults and the clock come
    // first so that they are in place before anything uses them, and the wizard comes last because
    // it holds the Wi-Fi, a raw pointer to the delegate and lambdas that reach into the lists and
    // counters above it.
    qm::Defaults::TestScope defaults;
    qm::test::FakeClock clock;
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    WizardRecordingDelegate delegate;
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    QList<std::shared_ptr<ZQSpeaker>> mainInfoAsked;
    QList<WizardSent> sent;
    int namesAsked = 0;
    int clears = 0;
    int refreshes = 0;
    std::unique_ptr<ZQSpeakerWinController> wizard;
};

// Walks from the welcome page through the picker, then clicks the families one after the other in
// the same wizard. Going through all three in a row also shows that the image and text of the
// family before do not stay behind.
TEST_F(SpeakerSetupWizardTest, WelcomePickerAndInstructionsShowTheirTextsAndTheFirstFamilyGetsTheNotice)
{
    make();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupView());
    EXPECT_EQ(wizard->windowTitle()->text(), qm::localized("COM_STR_SETUP"));
    EXPECT_EQ(wizard->welcomeMessagePart1Text()->text(), qm::localized("HTS_SID_CONNECT_VELMORA_FERROLYN_QUILLMESH"));
    EXPECT_EQ(wizard->connectingMsg()->text(), qm::localized("HTS_SID_CONNECTING_PC_AND_SPEAKER") + QLatin1Char('\n')
                                                   + qm::localized("COM_SID_PLEASE_WAIT_KR_DOT"));
    EXPECT_EQ(wizard->windowTitle()->font().pointSizeF(), 16);
    EXPECT_TRUE(wizard->windowTitle()->font().bold());
    EXPECT_TRUE(wizard->selectSpeakerScreenText()->font().bold());
    EXPECT_EQ(wizard->speakerSetupText()->font().pointSizeF(), 12);

    wizard->goToSelectDeviceView1()->click();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView1());
    EXPECT_EQ(wizard->windowTitle()->text(), qm::localized("HTS_SID_SETUP_WIFI"));

    // Each family: its device type, its image alone, its text; only the first gets the notice.
    struct FamilyCase
    {
        int button;
        int deviceType;
        QString text;
        bool notice;
    };
    // The replacement works on the second text alone, since the call binds to that operand before
    // the sum is formed. The %@ placeholder is filled with the quoted phrase, and the two texts
    // are joined with a line break.
    const QString first = qm::localized("HTS_SID_PRESS_HOLD_BUTTON_FIVE_SEC") + QLatin1Char('\n')
                          + qm::localized("HTS_SID_MIX_WHEN_U_HEAR_TAP_NEXT")
                                .replace(QLatin1String("%@"), QStringLiteral("\"Wi-Fi setup is ready\""));
    // The device type is the button's index plus 4, so buttons 0, 1 and 2 store 4, 5 and 6. The
    // type is what later decides which instructions are shown when the user comes back from
    // another page.
    const FamilyCase cases[] = {
        {0, 4, first, true},
        {1, 5, qm::localized("HTS_SID_SPEAKER_NOT_WIFI_WPS_SETUP_BUTTON_5SEC_NEW"), false},
        {2, 6, qm::localized("HTS_SID_WPS_WIFI_SETUP_BUTTON_5_SEC_NET_NEW"), false},
    };
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.deviceType);
        wizard->previousWifiSetupView1();
        wizard->familyButton(c.button)->click();
        pumpMainQueue();
        EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView2());
        EXPECT_EQ(wizard->settings().deviceType(), c.deviceType);
        EXPECT_EQ(wizard->speakerSetupText()->text(), c.text);
        // The button's caption is broken over lines to fit; the stored choice is the same caption
        // with spaces in place of the line breaks.
        EXPECT_EQ(wizard->speakerSelected(), wizard->familyButton(c.button)->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // Checks the two hidden images as well as the shown one. isVisibleTo asks whether the
        // image would show if the main window did, so the result does not hang on the window's own
        // state on the screen.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wizard->familyImage(i)->isVisibleTo(wizard->mainWindow()), i == c.button);
        // Compares both ways: a missing notice for the first family fails, and so does a notice
        // for one of the others. It is fatal because the block below uses the pop-up.
        ASSERT_EQ(wizard->miniPopup() != nullptr, c.notice);
        if (c.notice) {
            QWidget *popup = wizard->minipopupwindowobj();
            EXPECT_TRUE(popup->isVisible());
            EXPECT_EQ(wizard->exitConfirmationText()->text(), qm::localized("HTS_SID_DONT_TOUCH_SPK_WHEN_TOUCHED_INITIAL_FAIL"));
            // The notice and the exit question share one pop-up and its text field. What tells
            // them apart is the button shown: the notice has its own OK, and the question's OK has
            // to stay hidden.
            EXPECT_TRUE(wizard->noticeOkButton()->isVisibleTo(popup));
            EXPECT_FALSE(wizard->miniOk()->isVisibleTo(popup));
            popup->resize(420, 220);
            // The notice's text is drawn, dark on the pop-up's white, between the title and OK.
            const QImage shot = qm::test::renderImage(popup);
            // Counts dark pixels, with lightness under 100 of 255, between 40 points from the top
            // and 50 from the bottom. The title and the button row lie outside that band, so more
            // than 30 dark pixels have to come from the notice's own text.
            int dark = 0;
            for (int y = 40; y < shot.height() - 50; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    dark += shot.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            EXPECT_GT(dark, 30);
            EXPECT_FALSE(qm::test::renderToPng(popup, QStringLiteral("setup_wizard_notice")).isEmpty());
            wizard->noticeOkButton()->click();
            pumpMainQueue();
            EXPECT_EQ(wizard->miniPopup(), nullptr);
        }
    }

    // Another device type leaves the page as it was.
    const QString before = wizard->speakerSetupText()->text();
    // 9 is none of the three types 4, 5 and 6. Going back from the manual page shows the
    // instructions for the stored type, and with no match the text of the family clicked last has
    // to stay.
    wizard->settings().setDeviceType(9);
    wizard->previousWifiSetupView1();
    wizard->setupWifiManualViewPrevious(); // shows the instructions of the stored type
    EXPECT_EQ(wizard->speakerSetupText()->text(), before);
}

// Goes through the reasons that stop Next, one at a time and on the same page, and then lets it
// pass. The button has to be usable again after each refusal, or the second and third press would
// do nothing.
TEST_F(SpeakerSetupWizardTest, NextNeedsANetworkAndTheRadioAndRemembersTheHomeNetwork)
{
    // Takes the part of the application's main window. The toast about the switched-off radio is
    // looked for here, and the one about the missing network on the wizard's own page.
    QWidget host;
    host.resize(400, 300);
    ZQMiniPopupController::setApplicationMainWindow(&host);
    make();
    wizard->goToSelectDeviveView();
    wizard->secondFamilyClick();

    // The interface stays and only its network name is empty: a computer with a Wi-Fi card that is
    // not connected to a network.
    wifi->setNetworkName(QStringLiteral("wlan0"), QString());
    wizard->setupWifiView2Next()->click();
    // Looked at before the queues are drained. Next switches itself off at once and does its
    // checks in queued work, which keeps a second press from starting them twice; after the drain
    // it is on again because the check failed.
    EXPECT_FALSE(wizard->setupWifiView2Next()->isEnabled());
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView2());
    EXPECT_TRUE(wizard->setupWifiView2Next()->isEnabled());
    EXPECT_EQ(wizardLastToastOn(wizard->setupWifiView2()), qm::localized("Please connect to prefered wifi AP."));

    wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
    wifi->setPowerOn(false);
    wizard->setupWifiView2Next()->click();
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView2());
    EXPECT_TRUE(wizard->setupWifiView2Next()->isEnabled());
    EXPECT_EQ(wizardLastToastOn(&host), qm::localized("wireless card has been turn off"));

    wifi->setPowerOn(true);
    wifi->setSecurity(qm::kWifiSecurityOpen);
    wizard->setupWifiView2Next()->click();
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView3());
    // The open security set above is remembered when Next goes through, together with the
    // network's name and its stored profile. They are taken here because the computer leaves the
    // home network right after, and the profile is the way back.
    EXPECT_TRUE(wizard->unsecured());
    EXPECT_EQ(wizard->previousWiFiApName(), QStringLiteral("Home"));
    EXPECT_EQ(wizard->flow()->joiner().homeConnection(), QStringLiteral("/Settings/3"));
    // `host` is a local and is destroyed when the test returns, so the wizard goes first and the
    // shared pointer to the host is cleared after it. This test has no fatal assertions of its
    // own, so these lines are reached also after a failed check.
    wizard.reset();
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

// With nothing in range, the attempts at 10, 20, 30 and 40 s each scan once and leave the page as
// it is. The step to 50 s makes no fifth scan but ends the wait on the failure page, which offers
// the manual route and not the wired one.
TEST_F(SpeakerSetupWizardTest, FailingJoinsEndOnTheManualFailurePageAtFiftySecondsAndRetryGoesToThePicker)
{
    wifi->setScanResults({});
    make();
    toConnectingPage();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        run(10s);
        EXPECT_EQ(wifi->scanCount(), attempt) << "the attempt at " << attempt * 10 << " s";
        EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView3());
    }
    run(10s);
    // Still 4: the last step is the end of the wait and not another attempt.
    EXPECT_EQ(wifi->scanCount(), 4);
    ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->connectionFailed());
    EXPECT_EQ(wizard->windowTitle()->text(), qm::localized("PC_APP_PENDING_STRING87"));
    EXPECT_TRUE(wizard->connectionFailedManualButton()->isVisibleTo(wizard->mainWindow()));
    EXPECT_FALSE(wizard->connectionFailedWiredButton()->isVisibleTo(wizard->mainWindow()));

    // The manual route: the set-up networks and their pass phrase, Next once on one of them.
    wizard->connectionFailedManualButton()->click();
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiManualView());
    EXPECT_EQ(wizard->state(), ZQSpeakerSetupFlow::kStateManual);
    EXPECT_FALSE(wizard->setupWifiManualViewNextButton()->isEnabled());
    // The second label holds what the user has to look for in the system's Wi-Fi menu: the set-up
    // networks' names, one to a line, and their pass phrase.
    const QString names = wizard->wifiManualViewInfoLabel(1)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("Velmora FerrolynXXXX\nVelmora_Speaker2013\n[Velmora] SPEAKER-WIFI-A")));
    EXPECT_TRUE(names.contains(qm::settings::setupNetworkPassphrase()));
    wizard->setupWifiManualViewPreviousButton()->click();
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView2());
    EXPECT_EQ(wizard->state(), ZQSpeakerSetupFlow::kStateWifi);

    // Shows the manual form of the failure page directly, without another 50 s of failing joins,
    // since just its Retry button is of interest here.
    wizard->showFailurePage(false);
    wizard->connectionFailedRetryButton()->click();
    drainQueues();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView1());
}

// A click as the window system delivers it, at the middle of `widget`.
void wizardClickThroughWindow(QWidget *widget)
{
    // Sends the click to the native window and lets Qt find the widget under that point. A widget
    // that is covered, hidden or outside the window then does not get it, whereas calling click()
    // on the button would work regardless.
    QWidget *top = widget->window();
    // The native window exists once the window has been shown. Without it there is nothing to send
    // the event to, so the helper stops.
    ASSERT_TRUE(top->windowHandle());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
    QApplication::processEvents();
}

// The connecting page's wait, clicked into through the window: a bar that moves and the seconds
// waited while the joins fail, then the failure page with words for what happened and its way on.
TEST_F(SpeakerSetupWizardTest, TheConnectingWaitShowsThatItWaitsAndEndsWithWordsAndAWayOn)
{
    wifi->setScanResults({});
    make();
    QWidget *window = wizard->mainWindow();
    window->activateWindow();
    // Waits in real time, apart from the fake clock. The clicks and the Escape key at the end are
    // sent as window events, and the key needs an active window to arrive where a user's would.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    wizardClickThroughWindow(wizard->goToSelectDeviceView1());
    wizardClickThroughWindow(wizard->familyButton(1));
    wizardClickThroughWindow(wizard->setupWifiView2Next());
    drainQueues();
    ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView3());
    qm::test::renderToPng(window, QStringLiteral("setup_wizard_connecting"));

    auto *busy = window->findChild<QProgressBar *>(QStringLiteral("connectingBusy"));
    ASSERT_NE(busy, nullptr) << "nothing on the page shows that it waits";
    EXPECT_TRUE(busy->isVisible());
    // Qt shows a progress bar whose minimum and maximum are both 0 as a busy indicator, without a
    // percentage. No progress could be stated here, as nobody knows when the speaker will answer.
    EXPECT_EQ(busy->maximum(), 0) << "a busy bar that moves by itself";
    auto *waited = window->findChild<QLabel *>(QStringLiteral("connectingWaited"));
    ASSERT_NE(waited, nullptr);
    EXPECT_TRUE(waited->isVisible());
    // The wording is left open: the text must differ after 10 s and contain the number 10, which
    // holds in any translation that writes the seconds as digits.
    const QString atStart = waited->text();
    run(10s);
    EXPECT_NE(waited->text(), atStart) << "the time waited moves on";
    EXPECT_TRUE(waited->text().contains(QStringLiteral("10"))) << waited->text().toStdString();

    // The joins every 10 s; the fifth run gives up.
    for (int run10 = 0; run10 < 4; ++run10)
        run(10s);
    ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->connectionFailed());
    EXPECT_EQ(wizard->connectionFailedLabel()->text(), qm::localized("PC_APP_SETUP_FAILED_NOT_FOUND_MANUAL"))
        << "no password was typed: the words say what did happen";
    EXPECT_TRUE(wizard->connectionFailedRetryButton()->isVisible());
    EXPECT_TRUE(wizard->connectionFailedManualButton()->isVisible());
    // Another 10 s, the length of one join interval, show that no attempt is left running that
    // would take the user off the failure page.
    run(10s);
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->connectionFailed()) << "the page stays for the user";

    // Escape leaves the set-up, as its close button does.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    drainQueues();
    EXPECT_FALSE(window->isVisible());
}

// The failure page's words by how the attempt ended: the network name and password only when
// they were handed to the speaker.
TEST_F(SpeakerSetupWizardTest, TheFailurePageSaysWhatFailed)
{
    // Steps by 5 s until the failure page shows, for at most 60 steps or 300 s of fake time. The
    // limit ends a route that never fails, and the ASSERT in the loop below then reports it
    // instead of the test hanging.
    const auto runUntilFailure = [this] {
        for (int i = 0; i < 60 && wizard->speakerSetupCurrentView() != wizard->connectionFailed(); ++i)
            run(5s);
    };
    // One way for an attempt to end. `words` is the key of the expected text and not the text
    // itself, and `wired` tells whether the page has to offer the wired route.
    struct Road
    {
        const char *name;
        std::function<void()> go;
        const char *words;
        bool wired;
    };
    const Road roads[] = {
        {"the speaker connects but never tells its address",
         [this, runUntilFailure] {
             toConnectingPage();
             run(10s);
             // An empty hardware address: the speaker is connected, but the wizard can't identify
             // it and goes on waiting for its main information until the time is up.
             auto speaker = wizardSpeaker(QString(), QStringLiteral("Living"));
             speakers = {speaker};
             qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, speaker);
             drainQueues();
             runUntilFailure();
         },
         "PC_APP_SETUP_FAILED_NOT_ANSWERING_WIRED", true},
        {"the home network was handed over and the speaker never came home",
         [this, runUntilFailure] {
             const auto speaker = toPasswordPage();
             postApList(speaker, aps({"Other", "Home"}));
             wizard->setupWifiView4SecurePass()->setText(QStringLiteral("pw-7fQ"));
             wizard->setupWifiView4ConnectButton()->click();
             drainQueues();
             // Emptied after the hand-over, so the wizard finds nobody once the computer is home
             // again. With the speaker still listed, the set-up could complete.
             speakers.clear();
             runUntilFailure();
         },
         "HTS_SID_PROBLEM_SETTING_SPEAKER_PW_NAME_MSG", true},
        {"the wired route's wait found no speaker",
         [this, runUntilFailure] {
             wizard->showFailurePage(true);
             wizard->connectionFailedWiredButton()->click();
             // The list belongs to the fixture and outlives each wizard. Clearing it here keeps
             // this case independent of what an earlier one left in it.
             speakers.clear();
             wizard->wiredSetupOkButton()->click();
             drainQueues();
             runUntilFailure();
         },
         "PC_APP_SETUP_FAILED_WIRED_NOT_FOUND", true},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        make();
        road.go();
        ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->connectionFailed());
        EXPECT_EQ(wizard->connectionFailedLabel()->text(), qm::localized(road.words));
        EXPECT_EQ(wizard->connectionFailedWiredButton()->isVisibleTo(wizard->mainWindow()), road.wired);
        // Ends this wizard and its queued work before the next make(), so that it can't react to
        // the notifications posted for the following case.
        wizard.reset();
        drainQueues();
    }
}

TEST_F(SpeakerSetupWizardTest, ThePasswordPageShortensNamesWaitsForTheSpeakersNameAndSwapsFields)
{
    // The limit is ten characters: a name of exactly ten stays whole, and one of eleven is cut to
    // its first ten with three dots after them.
    EXPECT_EQ(ZQSpeakerWinController::shortenedName(QStringLiteral("0123456789")), QStringLiteral("0123456789"));
    EXPECT_EQ(ZQSpeakerWinController::shortenedName(QStringLiteral("0123456789A")), QStringLiteral("0123456789..."));

    make();
    wizard->flow()->setPreviousWiFiApName(QStringLiteral("HomeNetwork"));
    // The home network's name is taken again on Next: this one has 11 characters.
    wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("HomeNetwork"));
    wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("HomeNetwork"));
    // No name yet, so the label shows the general word "speaker" and the wizard asks for the name.
    // Arriving on the page also sends one command, the request for the access point list.
    const auto speaker = toPasswordPage(QString());
    EXPECT_EQ(wizard->windowTitle()->text(), qm::localized("HTS_SID_SETUP_WIFI"));
    EXPECT_EQ(wizard->apNameLabel()->text(), QStringLiteral("HomeNetwor..."));
    EXPECT_EQ(wizard->setupWifiView4ApName()->text(),
              qm::localized("COM_MIX_ENTER_THE_PASSWORD_FOR").replace(QLatin1String("%@"), QStringLiteral("HomeNetwor...")));
    EXPECT_EQ(wizard->speakerNameLabel()->text(), QStringLiteral("speaker"));
    EXPECT_GE(namesAsked, 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].templateName, QStringLiteral("UICGetApList"));

    // The first non-empty name ends the wait.
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, speaker);
    drainQueues();
    EXPECT_EQ(wizard->speakerNameLabel()->text(), QStringLiteral("speaker"));
    speaker->setName(QStringLiteral("Living Room 2"));
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, speaker);
    drainQueues();
    EXPECT_EQ(wizard->speakerNameLabel()->text(), QStringLiteral("Living Roo..."));
    speaker->setName(QStringLiteral("Other"));
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, speaker);
    drainQueues();
    EXPECT_EQ(wizard->speakerNameLabel()->text(), QStringLiteral("Living Roo..."));

    // Secured: the masked field is shown; Connect follows the shown field's text.
    QLineEdit *secure = wizard->setupWifiView4SecurePass();
    QLineEdit *plain = wizard->setupWifiView4Pass();
    EXPECT_EQ(secure->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secure->isVisibleTo(wizard->mainWindow()));
    EXPECT_FALSE(plain->isVisibleTo(wizard->mainWindow()));
    EXPECT_FALSE(wizard->setupWifiView4ConnectButton()->isEnabled());
    secure->setText(QStringLiteral("pw-7fQ"));
    EXPECT_TRUE(wizard->setupWifiView4ConnectButton()->isEnabled());
    wizard->setupWifiView4ShowPasswordBox()->click();
    EXPECT_TRUE(plain->isVisibleTo(wizard->mainWindow()));
    EXPECT_FALSE(secure->isVisibleTo(wizard->mainWindow()));
    EXPECT_EQ(plain->text(), QStringLiteral("pw-7fQ"));
    EXPECT_EQ(plain->placeholderText(), qm::localized("COM_TV_SID_INPUT_PASSWORD"));
    wizard->setupWifiView4ShowPasswordBox()->click();
    EXPECT_EQ(secure->text(), QStringLiteral("pw-7fQ"));
    EXPECT_TRUE(plain->text().isEmpty());
    // Emptying the shown field turns Connect off again, so the button follows the text in both
    // directions and not just the first entry.
    secure->clear();
    EXPECT_FALSE(wizard->setupWifiView4ConnectButton()->isEnabled());
    EXPECT_FALSE(qm::test::renderToPng(wizard->mainWindow(), QStringLiteral("setup_wizard_password")).isEmpty());
}

// With an open home network there is nothing to type: the fields and the check box are off, and
// Connect is on from the start.
TEST_F(SpeakerSetupWizardTest, AnOpenHomeNetworkNeedsNoPasswordAndIsHandedOverOnce)
{
    wifi->setSecurity(qm::kWifiSecurityOpen);
    make();
    const auto speaker = toPasswordPage();
    EXPECT_TRUE(wizard->setupWifiView4ConnectButton()->isEnabled());
    EXPECT_FALSE(wizard->setupWifiView4SecurePass()->isEnabled());
    EXPECT_FALSE(wizard->setupWifiView4Pass()->isEnabled());
    EXPECT_FALSE(wizard->setupWifiView4ShowPasswordBox()->isEnabled());
    // "Home" stands at 1 and 2, as when two access points carry the same name. The first match is
    // used, and one command goes out and not one for each entry.
    postApList(speaker, aps({"Other", "Home", "Home"}));
    // Drops the access point request sent on arrival, so that the count below covers what Connect
    // sent.
    sent.clear();
    wizard->setupWifiView4ConnectButton()->click();
    drainQueues();
    // The command is out but the computer is not home yet. The button stays off and the page
    // dimmed for that time, which keeps the user from handing the network over a second time.
    EXPECT_FALSE(wizard->setupWifiView4ConnectButton()->isEnabled());
    EXPECT_TRUE(wizardIsDimmed(wizard->setupWifiView4()));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].templateName, QStringLiteral("UICSetApUnsecured"));
    EXPECT_EQ(sent[0].values, QList<QVariant>{1});
}

TEST_F(SpeakerSetupWizardTest, ABlankPasswordSendsNothingAndLeavesThePageReadyForAnotherTry)
{
    make();
    const auto speaker = toPasswordPage();
    postApList(speaker, aps({"Other", "Home"}));
    sent.clear();
    // Blanks are enough to turn Connect on, since that goes by whether the field is empty. The
    // check for a password of nothing but blanks comes at the press, which is why the refusal is a
    // toast and not a disabled button.
    wizard->setupWifiView4SecurePass()->setText(QStringLiteral("   "));
    wizard->setupWifiView4ConnectButton()->click();
    drainQueues();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(wizardLastToastOn(wizard->setupWifiView4()), qm::localized("Password can't be empty."));
    EXPECT_TRUE(wizard->setupWifiView4ConnectButton()->isEnabled());
    EXPECT_FALSE(wizardIsDimmed(wizard->setupWifiView4()));

    // A real one then goes out once, at the home network's index, and leaves no copy behind.
    wizard->setupWifiView4SecurePass()->setText(QStringLiteral("pw-7fQ"));
    wizard->setupWifiView4ConnectButton()->click();
    drainQueues();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].templateName, QStringLiteral("UICSetApSecured"));
    EXPECT_EQ(sent[0].values, (QList<QVariant>{1, QStringLiteral("pw-7fQ")}));
    // Both fields are checked, since the password could sit in either of them depending on the
    // check box.
    EXPECT_TRUE(wizard->setupWifiView4SecurePass()->text().isEmpty());
    EXPECT_TRUE(wizard->setupWifiView4Pass()->text().isEmpty());
}

TEST_F(SpeakerSetupWizardTest, CompletionShowsTheNameTellsTheDelegateOnceAndYesStartsAgainAtThePicker)
{
    make();
    const auto speaker = toPasswordPage();
    postApList(speaker, aps({"Home"}));
    wizard->setupWifiView4SecurePass()->setText(QStringLiteral("pw-7fQ"));
    wizard->setupWifiView4ConnectButton()->click();
    drainQueues();
    run(1s); // the rejoin: the computer is home already
    // The same speaker reports again, now with the computer on the home network, and this is what
    // completes the set-up. The first report, inside toPasswordPage, was the one on the set-up
    // network.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, speaker);
    drainQueues();
    ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView7());
    EXPECT_EQ(wizard->windowTitle()->text(), qm::localized("HTS_SID_CONNECTION_COMPLETE"));
    EXPECT_EQ(wizard->setupCompleteSpeakerName()->text(),
              qm::localized("HTS_SID_MIX_SPEAKER_NAME").replace(QLatin1String("%@"), QStringLiteral("Living")));
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kNewSpeakerFound));
    ASSERT_EQ(delegate.added.size(), 1);
    EXPECT_EQ(delegate.added[0], speaker);
    // A later final check changes nothing.
    run(60s);
    EXPECT_EQ(delegate.added.size(), 1);
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView7());

    // Yes sets up another speaker: it goes to the picker and not to the welcome page, with the
    // home network's name still remembered.
    wizard->setupCompleteYES()->click();
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView1());
    EXPECT_EQ(wizard->previousWiFiApName(), QStringLiteral("Home"));
}

TEST_F(SpeakerSetupWizardTest, ClosingOnTheSetUpNetworkTakesTheComputerHomeAndTheFirstLaunchAsksToQuit)
{
    make();
    toPasswordPage();
    // The fake Wi-Fi moves to a network it joins successfully, so this shows that the computer has
    // really left home, which the rest of the test relies on.
    EXPECT_EQ(wifi->currentNetworkName(QStringLiteral("wlan0")).value_or(QString()), QStringLiteral("Velmora_Speaker2013-AB"));

    // The first launch: the key is set, the application asked to quit, the wizard stays.
    qm::Defaults::standard().setBool(kFirstLaunchKey, false);
    wizard->closeButton()->click();
    drainQueues();
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kFirstLaunchKey));
    EXPECT_EQ(delegate.terminations, 1);
    EXPECT_TRUE(wizard->mainWindow()->isVisible());
    EXPECT_TRUE(wifi->activations().isEmpty());

    // Afterwards the close button closes; the home profile comes back, nothing else.
    wizard->closeButton()->click();
    drainQueues();
    EXPECT_FALSE(wizard->mainWindow()->isVisible());
    // Home comes back by activating the stored profile. The count of joins stays at 1, the set-up
    // network's own, so no password for the home network is needed or asked for.
    EXPECT_EQ(wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    EXPECT_EQ(wifi->currentNetworkName(QStringLiteral("wlan0")).value_or(QString()), QStringLiteral("Home"));
    EXPECT_EQ(wifi->joins().size(), 1);
}

TEST_F(SpeakerSetupWizardTest, DestroyingTheWizardAwayFromHomeTakesTheComputerHome)
{
    make();
    toPasswordPage();
    // No close button here: the destructor has to start the way home by itself, and draining the
    // queues lets it finish.
    wizard.reset();
    drainQueues();
    EXPECT_EQ(wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
}

TEST_F(SpeakerSetupWizardTest, ClosingAwayFromHomeOnAnyPageTakesTheComputerHome)
{
    // `page` is a member function and not a widget, because each case runs on a new wizard and the
    // widgets of the one before are gone. The lambdas read the fixture's `wizard` when called, for
    // the same reason.
    struct Case
    {
        const char *label;
        std::function<void()> leaveHome; // ends on the page the wizard is closed on
        QWidget *(ZQSpeakerWinController::*page)() const;
    };
    const Case cases[] = {
        {"connecting, the set-up network joined", [this] {
             toConnectingPage();
             run(10s);
         }, &ZQSpeakerWinController::setupWifiView3},
        {"manual, the set-up network joined by hand", [this] {
             // No set-up network in range: the joins fail and the failure page offers Manual.
             wifi->setScanResults({{QStringLiteral("Home"), true}});
             toConnectingPage();
             for (int run10 = 0; run10 < 5; ++run10)
                 run(10s);
             ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->connectionFailed());
             // Puts the set-up network back in range. The fake Wi-Fi is shared by the cases, and
             // the one after this needs a join that succeeds.
             wifi->setScanResults({{QStringLiteral("Home"), true}, {QStringLiteral("Velmora_Speaker2013-AB"), true}});
             wizard->connectionFailedManualButton()->click();
             drainQueues();
             // The user picks the set-up network in the system's menu: the name changes without
             // the wizard's doing, and the reachability notification is how it hears of it.
             wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("[Velmora] M7"));
             qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification));
             drainQueues();
         }, &ZQSpeakerWinController::setupWifiManualView},
        {"password, the hand-over sent and home not rejoined yet", [this] {
             const auto speaker = toPasswordPage();
             postApList(speaker, aps({"Home"}));
             wizard->setupWifiView4SecurePass()->setText(QStringLiteral("pw-7fQ"));
             wizard->setupWifiView4ConnectButton()->click();
             drainQueues();
         }, &ZQSpeakerWinController::setupWifiView4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        make();
        // The list of activations grows over the cases, because they share the fake Wi-Fi. It
        // holds 0 entries before the first case and 1 before the second, so the checks below look
        // at what comes after this mark.
        const qsizetype before = wifi->activations().size();
        c.leaveHome();
        ASSERT_EQ(wizard->speakerSetupCurrentView(), (wizard.get()->*c.page)());
        ASSERT_NE(wifi->currentNetworkName(QStringLiteral("wlan0")).value_or(QString()), QStringLiteral("Home"));
        // Makes sure that no profile has been activated on the way to this page, so the one found
        // afterwards was caused by closing.
        ASSERT_EQ(wifi->activations().size(), before);
        wizard->closeButton()->click();
        drainQueues();
        EXPECT_FALSE(wizard->mainWindow()->isVisible());
        EXPECT_EQ(wifi->activations().mid(before), QStringList{QStringLiteral("/Settings/3")});
        EXPECT_EQ(wifi->currentNetworkName(QStringLiteral("wlan0")).value_or(QString()), QStringLiteral("Home"));
        // Nothing left over runs later (no rejoin of the hand-over, no wait).
        run(60s);
        EXPECT_EQ(wifi->activations().size(), before + 1);
        wizard.reset();
        drainQueues();
    }
}

TEST_F(SpeakerSetupWizardTest, EmptiedPasswordFieldsLeaveNothingToUndo)
{
    // Each case empties the password in its own way. The fields are looked at after that,
    // whichever page the wizard is on by then, since a hidden field could still give the password
    // back.
    struct Case
    {
        const char *label;
        std::function<void()> empty;
    };
    const Case cases[] = {
        {"the hand-over", [this] { wizard->setupWifiView4ConnectButton()->click(); }},
        {"the check box turned off again", [this] { wizard->setupWifiView4ShowPasswordBox()->click(); }},
        {"Previous", [this] { wizard->setupWifiView4PreviousButton()->click(); }},
        {"closing", [this] { wizard->closeButton()->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        make();
        const auto speaker = toPasswordPage();
        postApList(speaker, aps({"Home"}));
        // Typed as a person types it, in the plain field.
        wizard->setupWifiView4ShowPasswordBox()->click();
        QLineEdit *plain = wizard->setupWifiView4Pass();
        QLineEdit *secure = wizard->setupWifiView4SecurePass();
        ASSERT_TRUE(plain->isVisibleTo(wizard->mainWindow()));
        // Typed key by key on purpose: setText clears a line edit's undo history, while typed
        // characters fill it. Without typing there would be nothing to undo and the check would
        // pass for any way of emptying the field.
        QTest::keyClicks(plain, QStringLiteral("pw-7fQ"));
        ASSERT_EQ(plain->text(), QStringLiteral("pw-7fQ"));
        c.empty();
        drainQueues();
        for (QLineEdit *field : {plain, secure}) {
            SCOPED_TRACE(field->objectName().toStdString());
            // Undo is really carried out and not just asked about, as it is what would bring the
            // typed password back into the field.
            field->undo();
            EXPECT_TRUE(field->text().isEmpty()) << "undo brought back " << field->text().toStdString();
            EXPECT_FALSE(field->isUndoAvailable());
        }
        wizard.reset();
        drainQueues();
    }
}

TEST_F(SpeakerSetupWizardTest, TheWiredPagesOverlayGoesAfterItsInjectedWait)
{
    ZQSpeakerSetupTimings timings;
    // Set by the test so that the limit is known exactly. At 2999 ms the overlay must still be
    // there, and the one further millisecond that makes 3000 has to take it away.
    timings.wiredOverlayWait = 3s;
    make(timings);
    wizard->showFailurePage(true);
    wizard->connectionFailedWiredButton()->click();
    ASSERT_EQ(wizard->speakerSetupCurrentView(), wizard->wiredSetupView());
    wizard->wiredSetupOkButton()->click();
    drainQueues();
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(wizard->wiredSetupView()));
    run(2999ms);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(wizard->wiredSetupView()));
    run(1ms);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(wizard->wiredSetupView()));
}

// Opens the exit question directly and presses both of its buttons, first with the first launch
// over and then during it. The delegate's list shows the sequence: false for Cancel, true for OK,
// and false again for the OK that quits the application instead of closing the window.
TEST_F(SpeakerSetupWizardTest, TheWindowSystemsCloseAsksFirstAndCancelKeepsTheWizard)
{
    make();
    wizard->drawMiniPopup();
    ASSERT_NE(wizard->minipopupwindowobj(), nullptr);
    EXPECT_EQ(wizard->exitConfirmationText()->text(), qm::localized("HTS_SID_WANT_TO_EXIT"));
    EXPECT_EQ(wizard->miniOk()->text(), qm::localized("COM_TV_SID_OK"));
    EXPECT_EQ(wizard->miniCancel()->text(), qm::localized("COM_SID_CANCEL"));
    wizard->miniCancel()->click();
    EXPECT_EQ(delegate.answers, QList<bool>{false});
    // The pop-up is gone after an answer, so the next drawMiniPopup() starts a new one with its
    // own buttons.
    EXPECT_EQ(wizard->miniPopup(), nullptr);
    wizard->drawMiniPopup();
    wizard->miniOk()->click();
    EXPECT_EQ(delegate.answers, (QList<bool>{false, true}));
    EXPECT_TRUE(wizard->shouldCloseTopWindow());
    // On the first launch OK leaves the application instead.
    qm::Defaults::standard().setBool(kFirstLaunchKey, false);
    wizard->drawMiniPopup();
    wizard->miniOk()->click();
    drainQueues();
    EXPECT_EQ(delegate.answers, (QList<bool>{false, true, false}));
    EXPECT_EQ(delegate.terminations, 1);
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kFirstLaunchKey));
}

TEST_F(SpeakerSetupWizardTest, RendersOfEveryPage)
{
    make();
    // Draws the window into an image, checks it roughly and saves it under the page's name. The
    // checks catch an empty or wrongly coloured page, and the picture is for looking at.
    const auto render = [this](const char *name) {
        const QImage image = qm::test::renderImage(wizard->mainWindow());
        // White behind the page, and something drawn on it.
        EXPECT_EQ(image.pixelColor(4, image.height() - 4), QColor(Qt::white)) << name;
        // Takes every second pixel in both directions, a quarter of them all, and wants more than
        // 50 dark ones. An all-white page has none.
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        EXPECT_GT(dark, 50) << name << ": the page shows its texts";
        EXPECT_FALSE(qm::test::renderToPng(wizard->mainWindow(), QStringLiteral("setup_wizard_%1").arg(QLatin1String(name)))
                         .isEmpty());
    };
    render("welcome");
    wizard->goToSelectDeviveView();
    render("device_picker");
    wizard->thirdFamilyClick();
    render("instructions");
    wizard->setupWifiView2Next()->click();
    drainQueues();
    render("connecting");
    // The pages are called up directly from here on, one after another in a single wizard. What
    // matters is how each looks, and the routes that lead to them are tested above.
    wizard->showFailurePage(false);
    render("failure_manual");
    wizard->connectionFailedManual();
    drainQueues();
    render("manual");
    wizard->showFailurePage(true);
    render("failure_wired");
    wizard->connectionFailedWired();
    render("wired");
    wizard->showCompletionPage(QStringLiteral("Kitchen"));
    render("completion");
}

TEST(SpeakerSetupWizardPieces, ImagesResolveAndTheCellAndPasswordSheetWork)
{
    // Names work with and without the .png ending. A null value and an unknown name give a null
    // result, so a caller can tell a missing image from a loaded one.
    for (const char *name : {"settings_ic_wifi_lock.png", "settings_ic_wifi.png", "setup_family_touch_panel",
                             "setup_family_wifi_setup_button", "setup_family_wps_button"})
        EXPECT_FALSE(ZQPathToImageTransformer::transformedValue(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(ZQPathToImageTransformer::transformedValue(QVariant()).isNull());
    EXPECT_TRUE(ZQPathToImageTransformer::transformedValue(QStringLiteral("no_such_image.png")).isNull());
    EXPECT_TRUE(ZQPathToImageTransformer::allowsReverseTransformation());

    ZQSpeakerWinCell cell;
    auto ap = std::make_shared<ZQWiFiAp>();
    // A network's name is chosen by whoever runs it and may look like markup. The label has to be
    // set to plain text: text() returns the raw string in either case, so the check of textFormat
    // is what shows that a user sees the name letter by letter.
    ap->setName(QStringLiteral("<b>Café</b>"));
    ap->setLockstatus(QStringLiteral("Security enabled network"));
    ap->setLockimage(QStringLiteral("settings_ic_wifi_lock.png"));
    cell.setAccessPoint(ap);
    EXPECT_EQ(cell.wifiApsname()->text(), QStringLiteral("<b>Café</b>"));
    EXPECT_EQ(cell.wifiApsname()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(cell.wifiImage()->pixmap().isNull());

    // The password is edited in both fields in turn: "pw-7fQ" goes from the masked to the plain
    // field, becomes "pw-8" there, and goes back and forth once more. Connect then hands over the
    // last text exactly once.
    ZQInputWiFiPwd sheet;
    QString handed;
    int calls = 0;
    sheet.setConnectBlock([&](const QString &password) {
        handed = password;
        ++calls;
    });
    sheet.password()->setText(QStringLiteral("pw-7fQ"));
    sheet.showPassword()->click();
    EXPECT_EQ(sheet.nonSecurePassword()->text(), QStringLiteral("pw-7fQ"));
    sheet.nonSecurePassword()->setText(QStringLiteral("pw-8"));
    sheet.showPassword()->click();
    EXPECT_EQ(sheet.password()->text(), QStringLiteral("pw-8"));
    sheet.showPassword()->click();
    sheet.connectButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed, QStringLiteral("pw-8"));
    // The hand-over empties the sheet, and Cancel afterwards closes it without calling the block
    // again.
    EXPECT_TRUE(sheet.password()->text().isEmpty());
    sheet.cancelButton()->click();
    EXPECT_EQ(calls, 1);
}

// ---- the whole route against a fake speaker, and the real main window

class SpeakerSetupWizardShellTest : public qm::test::MainWindowTestBase
{
protected:
    // Just the set-up network is in range here. These tests run in real time over the base
    // fixture's main window, managers and class table, so the waits are shortened in
    // quickEnvironment() and not skipped by a fake clock.
    SpeakerSetupWizardShellTest()
    {
        wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("Home"));
        wifi->setScanResults({{QStringLiteral("Velmora_Speaker2013-AB"), true}});
        qm::Defaults::standard().setBool(kFirstLaunchKey, true);
    }
    // Short waits, the real model over the fake-speaker registry.
    ZQSpeakerWinController::Environment quickEnvironment()
    {
        ZQSpeakerWinController::Environment environment;
        environment.wifi = wifi;
        // The wizard looks up other windows in the test's own class table, which is how a test
        // puts a recording media-server window in place of the real one.
        environment.classes = &classes.registry;
        environment.model = ZQSpeakerSetupModel::withManagers(manager, groups, [this] { discovery.refreshUPnP(); });
        ZQSpeakerSetupTimings &t = environment.timings;
        // Intervals the tests have to sit through are a few hundred milliseconds or less. The
        // waits for a speaker's answers stay at 5 s, because those go over a real socket to the
        // fake and a slow machine must not run into them.
        t.joinAttemptInterval = 100ms;
        t.speakerWait = 5s;
        t.mainInfoWait = 5s;
        t.apListWait = 5s;
        t.rejoinDelay = 50ms;
        t.rejoinInterval = 300ms;
        t.homeSpeakerWait = 300ms;
        t.finalCheckDelay = 100ms;
        return environment;
    }
    // A wizard on the Wi-Fi route (second family) with Next pressed: it goes on to join the
    // set-up network.
    static std::unique_ptr<ZQSpeakerWinController> startWifiRoute(const ZQSpeakerWinController::Environment &environment)
    {
        // Returns as soon as Next is pressed. The join and what follows are queued or timed, so
        // the caller has to pump before it looks at the page or the Wi-Fi.
        auto wizard = std::make_unique<ZQSpeakerWinController>(environment);
        wizard->mainWindow()->show();
        wizard->goToSelectDeviveView();
        wizard->secondFamilyClick();
        wizard->setupWifiView2Next()->click();
        return wizard;
    }
};

// Everything written to standard error while it lives (the log), also when the test stops early.
class WizardStderrCapture
{
public:
    // GoogleTest allows one capture of standard error at a time, so just one of these may be
    // alive, and it has to be ended before the next one starts.
    WizardStderrCapture() { testing::internal::CaptureStderr(); }
    // A failed test shows what was logged.
    ~WizardStderrCapture()
    {
        // Ends the capture also when a fatal assertion left the test early. Otherwise the
        // following output would vanish into it and the next capture would abort.
        take();
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "%s", m_text.c_str());
    }
    std::string take()
    {
        // May be called more than once: the first call ends the capture and keeps the text, later
        // ones return what was kept. That lets a test read the log and leave the destructor's own
        // call without effect.
        if (!m_open)
            return m_text;
        m_open = false;
        m_text = testing::internal::GetCapturedStderr();
        return m_text;
    }

private:
    bool m_open = true;
    std::string m_text;
};

// Counts how often it is shown. The count lives in the test and is reached through a pointer,
// because the window is owned by whoever asked the class table for it and may be gone when the
// test looks.
class WizardRecordingDMSWindow : public ZQShellComponent, public ZQDMSSettingsWindowRole
{
public:
    explicit WizardRecordingDMSWindow(int *shown) : m_shown(shown) { setView(new QWidget); }
    void displayMainWindow() override { ++*m_shown; }

private:
    int *m_shown;
};

TEST_F(SpeakerSetupWizardShellTest, AddSpeakerOpensTheWizardOverTheDimmedWindowAndClosingAsks)
{
    // The application's own table holds the wizard.
    EXPECT_NE(dynamic_cast<ZQSpeakerWinController *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kSetupWizard)).get()),
              nullptr);
    drainQueues();

    // Noted by the factory below when the main window asks for its wizard. The main window owns
    // it, so this pointer is good until the wizard has been closed.
    ZQSpeakerWinController *made = nullptr;
    // Replaces the entry for the wizard before the main window is built, so that the menu item
    // creates one with the fake Wi-Fi and the short waits.
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSetupWizard), [this, &made] {
        auto wizard = std::make_unique<ZQSpeakerWinController>(quickEnvironment());
        made = wizard.get();
        return wizard;
    });
    build();
    controller->menuItem(QStringLiteral("menuItemAddSpeaker"))->trigger();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    QWidget *wizardWindow = made->mainWindow();
    EXPECT_TRUE(wizardWindow->isVisible());
    EXPECT_NE(qobject_cast<ZQSpeakerSetupWindow *>(wizardWindow), nullptr);
    EXPECT_EQ(controller->modalSessionWindow(), wizardWindow);
    EXPECT_EQ(made->delegate(), controller.get());
    EXPECT_TRUE(wizardIsDimmed(window->contentView()));

    // Over the dimmed window, as a person sees it.
    QImage picture = qm::test::renderImage(window);
    {
        // The wizard is a window of its own and does not appear in the main window's render, so
        // the two are drawn separately and the wizard's is painted over the middle of the other.
        const QImage front = qm::test::renderImage(wizardWindow);
        QPainter painter(&picture);
        painter.drawImage((picture.width() - front.width()) / 2, (picture.height() - front.height()) / 2, front);
    }
    // QImage::save doesn't create directories, so the folder has to exist first.
    QDir().mkpath(qm::test::renderDirectory());
    EXPECT_TRUE(picture.save(qm::test::renderDirectory() + QStringLiteral("/setup_wizard_over_main_window.png")));

    made->goToSelectDeviveView();
    made->firstFamilyClick();
    pumpMainQueue();
    ASSERT_NE(made->minipopupwindowobj(), nullptr);
    EXPECT_TRUE(made->minipopupwindowobj()->isVisible());
    made->noticeOkButton()->click();
    pumpMainQueue();
    // The notice dims and undims for itself. Closing it must not take away the dimming that
    // belongs to the wizard as a whole.
    EXPECT_TRUE(wizardIsDimmed(window->contentView())) << "the notice leaves the main window dimmed";

    // The window system's close asks; Cancel keeps the wizard, OK closes it.
    qm::mainQueue().async([made] { made->miniCancel()->click(); });
    wizardWindow->close();
    pumpMainQueue();
    EXPECT_TRUE(wizardWindow->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), wizardWindow);
    qm::mainQueue().async([made] { made->miniOk()->click(); });
    // A QPointer turns null when its object is destroyed, which makes it the way to see the wizard
    // go. `made` itself would keep the old address and must not be used after this.
    QPointer<ZQSpeakerWinController> alive(made);
    wizardWindow->close();
    pumpUntil([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull()) << "the main window drops the wizard once it closed";
    // Waited for on its own, since the dimming may go in a later turn of the queue than the
    // wizard.
    pumpUntil([&] { return !wizardIsDimmed(window->contentView()); });
    EXPECT_FALSE(wizardIsDimmed(window->contentView()));
}

// Add Speaker on a computer without a Wi-Fi network: the toast on the instructions page is as tall
// as its text's lines, inside the page, and every line is drawn.
TEST_F(SpeakerSetupWizardShellTest, TheNoNetworkToastOfAddSpeakerShowsEveryLineOfItsText)
{
    ZQSpeakerWinController *made = nullptr;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSetupWizard), [this, &made] {
        auto wizard = std::make_unique<ZQSpeakerWinController>(quickEnvironment());
        made = wizard.get();
        return wizard;
    });
    wifi->setNetworkName(QStringLiteral("wlan0"), QString());
    build();
    controller->menuItem(QStringLiteral("menuItemAddSpeaker"))->trigger();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    made->goToSelectDeviveView();
    made->secondFamilyClick();
    made->setupWifiView2Next()->click();
    drainQueues();
    QWidget *page = made->setupWifiView2();
    const auto toasts = page->findChildren<ZQToastPopup *>();
    ASSERT_EQ(toasts.size(), 1);
    ZQToastPopup *toast = toasts.first();
    QLabel *label = toast->label();
    ASSERT_EQ(label->text(), qm::localized("Please connect to prefered wifi AP."));
    // Lets pending layout and resize events through, so the sizes measured next are the final
    // ones.
    QApplication::processEvents();

    const QRect room = label->contentsRect();
    // The height the text takes when wrapped at the label's own width. The 10000 is just a limit
    // high enough not to cut it off, so the result is the space really needed.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                           Qt::TextWordWrap | Qt::AlignCenter, label->text());
    EXPECT_GE(room.height(), needed.height()) << "the text needs " << needed.height() << " points, the label has "
                                              << room.height();
    EXPECT_GE(room.width(), needed.width());
    // The label lies inside its toast, and the toast inside the page.
    EXPECT_TRUE(toast->rect().contains(QRect(label->mapTo(toast, QPoint(0, 0)), label->size())));
    EXPECT_TRUE(page->rect().contains(QRect(toast->mapTo(page, QPoint(0, 0)), toast->size())));

    // Drawn in white on the dark plate down to its last line: the lowest text row lies in the
    // last line's band. The plate is faded in by then.
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(toast->backgroundView()->graphicsEffect()))
        fade->setOpacity(1);
    const QImage shot = qm::test::renderImage(made->mainWindow());
    qm::test::renderToPng(made->mainWindow(), QStringLiteral("setup_wizard_no_network_toast"));
    const QRect frame(label->mapTo(made->mainWindow(), room.topLeft()), room.size());
    int lowest = -1, highest = -1;
    // Goes down the label's area row by row and stops in a row at its first bright pixel. The
    // first such row is kept in `highest` and the latest in `lowest`, and -1 is left if no text
    // was drawn.
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            if (shot.pixelColor(x, y).lightness() > 180) {
                highest = highest < 0 ? y : highest;
                lowest = y;
                break;
            }
    ASSERT_GE(highest, 0) << "no text drawn";
    // Glyphs don't fill their first and last line to the edge, so one line's height is allowed
    // for. With three lines of 16 points the text needs 48 and the drawn rows must span at least
    // 32, which two lines alone do not reach.
    EXPECT_GE(lowest - highest + 1, needed.height() - label->fontMetrics().height())
        << "the drawn text spans " << lowest - highest + 1 << " points of " << needed.height();
}

TEST_F(SpeakerSetupWizardShellTest, TheWifiRouteHandsTheHomeNetworkToAFakeSpeakerAndKeepsThePassPhraseNowhereElse)
{
    // Declared before the wizard and the registry entry use it, as the recording window counts
    // through a reference to it.
    int settingsShown = 0;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow),
                         [&settingsShown] { return std::make_unique<WizardRecordingDMSWindow>(&settingsShown); });
    // Started before the wizard exists, so the search for the password covers the whole route,
    // from the first page to the wizard's destruction.
    WizardStderrCapture capture;
    WizardRecordingDelegate recorder;
    auto wizard = startWifiRoute(quickEnvironment());
    wizard->setDelegate(&recorder);
    ASSERT_TRUE(pumpUntil([&] { return wizard->speakerSetupCurrentView() == wizard->setupWifiView3(); }));
    // The join: a volatile connection to the set-up network with the set-up pass phrase.
    ASSERT_TRUE(pumpUntil([&] { return !wifi->joins().isEmpty(); }));
    // The set-up network is joined with its own published pass phrase, and never with something
    // the user typed: at this point nobody has typed anything.
    EXPECT_EQ(wifi->joins()[0], qMakePair(QStringLiteral("Velmora_Speaker2013-AB"), qm::settings::setupNetworkPassphrase()));
    drainQueues();

    // The speaker there, with its access points [Other, Home, Home].
    const auto arrived = arrive(7);
    auto &fake = fakeOf(arrived);
    // Three entries, with "Home" at 1 and 2. The route has to pick index 1, and the repeated name
    // must not lead to a second command.
    fake.setAnswer("GetApList",
                   qm::test::speakerAnswer("ApList", "<aplist><ap><apname>Other</apname><lockstatus>lock</lockstatus></ap>"
                                                     "<ap><apname>Home</apname><lockstatus>lock</lockstatus></ap>"
                                                     "<ap><apname>Home</apname><lockstatus>lock</lockstatus></ap></aplist>"));
    ASSERT_TRUE(pumpUntil([&] { return wizard->speakerSetupCurrentView() == wizard->setupWifiView4(); }, 15s));
    EXPECT_TRUE(fake.waitForCommand("GetApList"));
    pumpMainQueue();
    EXPECT_EQ(wizard->speakerNameLabel()->text(), QStringLiteral("Room 7"));

    wizard->setupWifiView4SecurePass()->setText(QStringLiteral("pw-7fQ"));
    wizard->setupWifiView4ConnectButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fake, "SetApSecured") > 0; }, 10s));
    pumpMainQueue();
    EXPECT_EQ(commandsNamed(fake, "SetApSecured"), 1);
    EXPECT_EQ(commandsNamed(fake, "SetApManual"), 0);
    // Looks at the request's text as it came over the socket, which covers the encoding as well as
    // the values: the index as 1 and the password unchanged.
    for (const auto &request : fake.requests()) {
        if (request.name != "SetApSecured")
            continue;
        EXPECT_NE(request.text.find("name=\"index\" val=\"1\""), std::string::npos) << request.text;
        EXPECT_NE(request.text.find("val=\"pw-7fQ\""), std::string::npos) << request.text;
    }
    EXPECT_TRUE(wizard->setupWifiView4SecurePass()->text().isEmpty());
    EXPECT_TRUE(wizard->setupWifiView4Pass()->text().isEmpty());

    // Home again through the remembered profile; the speaker is found there by its address.
    ASSERT_TRUE(pumpUntil([&] { return wizard->speakerSetupCurrentView() == wizard->setupWifiView7(); }, 10s));
    EXPECT_EQ(wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    EXPECT_EQ(recorder.added.size(), 1);
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kNewSpeakerFound));

    // No: the wizard closes and the media-server settings window is shown.
    wizard->setupCompleteNO()->click();
    pumpMainQueue();
    EXPECT_FALSE(wizard->mainWindow()->isVisible());
    EXPECT_EQ(settingsShown, 1);
    // Destroyed before the log is taken, so that lines written during the wizard's destruction are
    // searched too.
    wizard.reset();
    drainQueues();
    const std::string log = capture.take();
    EXPECT_EQ(log.find("pw-7fQ"), std::string::npos) << "the pass phrase is in the log";
    QFile settingsFile(defaults.filePath());
    // The settings file may not have been written at all, and then there is nothing to search.
    if (settingsFile.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(settingsFile.readAll().contains("pw-7fQ"));
    }
    // The home network is reached through its stored profile, so the typed password must not turn
    // up in a join either.
    for (const auto &join : wifi->joins())
        EXPECT_NE(join.second, QStringLiteral("pw-7fQ"));
}

TEST_F(SpeakerSetupWizardShellTest, EveryWayOfHandingOverIsDecodedOnTheFakeSpeaker)
{
    const std::string listed = "<aplist><ap><apname>Other</apname><lockstatus>lock</lockstatus></ap>"
                               "<ap><apname>Home</apname><lockstatus>lock</lockstatus></ap>"
                               "<ap><apname>Home</apname><lockstatus>lock</lockstatus></ap></aplist>";
    const std::string other = "<aplist><ap><apname>Other</apname><lockstatus>lock</lockstatus></ap></aplist>";
    // One way to hand the home network over: what the speaker lists, what is typed, and what has
    // to arrive. An empty `command` means that nothing may go out; an empty `aplist` means that
    // the speaker is given no answer for its list.
    struct Case
    {
        const char *label;
        bool open;              // the home network has no security
        std::string aplist;     // the speaker's access points; empty: it never answers
        const char *password;
        std::string command;    // what goes out on the wire; empty: nothing
        QStringList values;
        QString toast;          // on the password page, or "" for none
    };
    const QString manualToast = QStringLiteral("showSetupFailDueToApListNotResponding");
    // A listed network goes by its index, with the password if it is secured. One that is not in
    // the list, or whose list did not come in time, goes by name with password and security type;
    // the second of these also shows a toast.
    const Case cases[] = {
        {"secured, listed twice", false, listed, "pw-7fQ", "SetApSecured", {"1", "pw-7fQ"}, QString()},
        {"open, listed twice", true, listed, "", "SetApUnsecured", {"1"}, QString()},
        {"not in the speaker's list", false, other, "pw-7fQ", "SetApManual", {"Home", "pw-7fQ", "WPA/WPA2/FT PSK"}, QString()},
        {"blanks", false, listed, "   ", "", {}, qm::localized("Password can't be empty.")},
        {"no list within the wait", false, "", "pw-7fQ", "SetApManual", {"Home", "pw-7fQ", "WPA/WPA2/FT PSK"}, manualToast},
    };
    // Raised before each use, so the five cases get the speakers 31 to 35. A number of its own
    // keeps a case from meeting the speaker of the one before.
    int host = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share the fake Wi-Fi, which the previous route may have left elsewhere. The
        // wizard takes the home network's name and security on Next, so both are set before the
        // route starts.
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        wifi->setSecurity(c.open ? qm::kWifiSecurityOpen : qm::kWifiSecuritySecured);
        ZQSpeakerWinController::Environment environment = quickEnvironment();
        environment.timings.apListWait = 2s;
        auto wizard = startWifiRoute(environment);
        // The speaker may arrive only after the computer is on the set-up network, because that is
        // where the wizard expects to find a new one.
        ASSERT_TRUE(pumpUntil([&] { return wifi->currentNetworkName(QStringLiteral("wlan0")) == QStringLiteral("Velmora_Speaker2013-AB"); }));
        drainQueues();

        const auto arrived = arrive(++host);
        auto &fake = fakeOf(arrived);
        if (!c.aplist.empty())
            fake.setAnswer("GetApList", qm::test::speakerAnswer("ApList", c.aplist));
        ASSERT_TRUE(pumpUntil([&] { return wizard->speakerSetupCurrentView() == wizard->setupWifiView4(); }, 15s));
        EXPECT_EQ(wizard->setupWifiView4ConnectButton()->isEnabled(), c.open);
        if (!c.open)
            wizard->setupWifiView4SecurePass()->setText(QString::fromLatin1(c.password));
        wizard->setupWifiView4ConnectButton()->click();
        if (!c.command.empty()) {
            ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fake, c.command) > 0; }, 10s));
        } else {
            // With nothing on the wire to wait for, Connect being enabled again is the sign that
            // the press was dealt with.
            ASSERT_TRUE(pumpUntil([&] { return wizard->setupWifiView4ConnectButton()->isEnabled(); }, 10s));
        }
        settleSends(arrived); // everything sent before has reached the fake
        // Writes down each of the three commands as often as it arrived. A wrong command, two
        // different ones or the same one twice all make this list differ from the single expected
        // name.
        QStringList handedOver;
        for (const char *name : {"SetApSecured", "SetApUnsecured", "SetApManual"})
            for (int i = 0; i < commandsNamed(fake, name); ++i)
                handedOver << QString::fromLatin1(name);
        EXPECT_EQ(handedOver, c.command.empty() ? QStringList() : QStringList{QString::fromStdString(c.command)});
        if (!c.command.empty()) {
            const auto sent = qm::test::decodedCommands(fake, c.command);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().values, c.values);
        }
        QStringList toasts;
        // The wizard may have moved on from the password page by now, so the current page is
        // searched as well. When both are the same page each toast is found twice, which is why
        // duplicates are removed before the comparison.
        for (QWidget *page : {wizard->setupWifiView4(), wizard->speakerSetupCurrentView()})
            for (ZQToastPopup *toast : page->findChildren<ZQToastPopup *>())
                if (toast->label())
                    toasts << toast->label()->text();
        toasts.removeDuplicates();
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        if (!c.command.empty()) {
            EXPECT_TRUE(wizard->setupWifiView4SecurePass()->text().isEmpty());
            EXPECT_TRUE(wizard->setupWifiView4Pass()->text().isEmpty());
        }
        wizard.reset();
        drainQueues();
        // Ends this case's connection, so that no traffic from it reaches the next one.
        arrived->closeSocket();
    }
}

TEST_F(SpeakerSetupWizardShellTest, ASpeakerWhoseAddressNeverComesIsAskedThenTheWiredFailureAtHome)
{
    ZQSpeakerWinController::Environment environment = quickEnvironment();
    environment.timings.mainInfoWait = 2s;
    auto wizard = startWifiRoute(environment);
    ASSERT_TRUE(pumpUntil([&] { return !wifi->joins().isEmpty(); }));
    drainQueues();

    // A speaker on the set-up network that answers its name but never its main information, so
    // its hardware address stays unknown.
    peers.emplace_back(9);
    qm::test::ShellPeer &peer = peers.back();
    peer.fake.setAnswer("GetMainInfo", "");
    ASSERT_TRUE(peer.fake.start(peer.ip));
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QString::fromStdString(peer.ip));
    info->setSpeakerType(1);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    // The fake listens on a port of its own choosing, known once it has started, so the speaker is
    // pointed at it before it is announced to the manager.
    speaker->clientSocket()->setPort(peer.fake.port());
    manager.speakerDiscovered(speaker);
    // The speaker's own start-up query and the wizard's.
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(peer.fake, "GetMainInfo") >= 2; }, 10s));
    EXPECT_EQ(wizard->speakerSetupCurrentView(), wizard->setupWifiView3());
    // While the question is open, the computer stays on the set-up network; going home now would
    // cut it off from the speaker it is asking.
    EXPECT_TRUE(wifi->activations().isEmpty());

    ASSERT_TRUE(pumpUntil([&] { return wizard->speakerSetupCurrentView() == wizard->connectionFailed(); }, 10s));
    EXPECT_TRUE(wizard->connectionFailedWiredButton()->isVisibleTo(wizard->mainWindow()));
    EXPECT_FALSE(wizard->connectionFailedManualButton()->isVisibleTo(wizard->mainWindow()));
    // The way home runs in its own time and need not be finished when the failure page appears, so
    // it is waited for separately.
    EXPECT_TRUE(pumpUntil([&] { return !wifi->activations().isEmpty(); }));
    EXPECT_EQ(wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    // A speaker that was never identified gets no network name and no password.
    EXPECT_EQ(commandsNamed(peer.fake, "SetApSecured") + commandsNamed(peer.fake, "SetApManual"), 0);
    speaker->closeSocket();
}

} // namespace
