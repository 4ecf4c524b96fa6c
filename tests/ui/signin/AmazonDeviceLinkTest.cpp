// Amazon's device link: the sign-in window's code flow and unlink question, the device-link
// screen as a root on the skeleton shows it, and the pop-up variant.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/signin/ZQAmazonRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutCodeControllers.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QImage>
#include <QTest>
#include <QTextDocument>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Counts only the close callbacks and ignores the other two, so a test can tell that the window
// asked to be closed exactly once. The window gets a plain pointer to it. The test declares the
// delegate before the window, so that the window is destroyed first and is never left with a dead
// delegate.
class AmazonLinkWindowDelegate : public ZQSignInOutWindowDelegate
{
public:
    void signInOutViewControllerOnClose() override { ++closes; }
    void stopModalSession(ZQSignInOutWindowRole *) override {}
    void signInOutViewControllerStateChanged(ZQSignInOutWindowRole *) override {}
    int closes = 0;
};

// Keeps sign-ins and codes in separate counters because one answer can carry both a code and the
// status "1". A single total could not show which of the two the screen made of it.
class AmazonLinkScreenDelegate : public ZQRegisterSpeakerControllerDelegate
{
public:
    void registerSpeakerControllerDidSignIn(ZQShellComponent *) override { ++signIns; }
    void registerSpeakerControllerCodeRecieved(ZQShellComponent *) override { ++codes; }
    int signIns = 0;
    int codes = 0;
};

// A root on the skeleton with the Amazon screen as its sign-in gate.
class AmazonLinkTestRoot : public ZQCPMServiceViewController
{
public:
    explicit AmazonLinkTestRoot(const ZQShellClassRegistry *classes) : ZQCPMServiceViewController(classes) {}
    ServiceNotifications serviceNotifications() const override { return {}; }
    QString serviceIdentifier() const override { return ZQSourceIDAmazon; }
    // Without tab pages the root has nothing of its own to load, so the test sees only how it puts
    // up and removes the sign-in gate.
    QList<Page> makeTabStacks() override { return {}; }
    // The class is given by name, and the test casts the controller it gets back to that same
    // type, so this string and the cast have to change together.
    QString registerSpeakerControllerClass() const override { return QStringLiteral("ZQAmazonRegisterSpeakerController"); }
};

// Builds the answer that carries a registration code: amazonLinkCode("XX") gives the name
// "Amazon", the code "XX" and the status "0", all as strings. Tests that need another service,
// another status or no code at all write the map out themselves.
QVariantMap amazonLinkCode(const QString &code)
{
    return {{kZQCPName, QStringLiteral("Amazon")}, {kZQRegistrationCodeKey, code}, {kZQSignInStatus, QStringLiteral("0")}};
}

class AmazonDeviceLinkTest : public qm::test::SignInTest
{
protected:
    // Makes the window through the same factory call for any source and hands it over as the
    // concrete Amazon type. The result is null if the factory chose another class, so callers have
    // to assert on it before use.
    std::unique_ptr<ZQSignInOutAmazonController> amazonWindow(AmazonLinkWindowDelegate *delegate)
    {
        auto made = ZQSignInOutWindowController::controllerForSource(registry, sourceOf(speaker, ZQSourceIDAmazon), speaker);
        auto *window = dynamic_cast<ZQSignInOutAmazonController *>(made.get());
        if (!window)
            return nullptr;
        // Ownership is given up only after the cast has succeeded. On the early return above, made
        // still owns the object and deletes it. The raw pointer is wrapped again in the return
        // statement.
        made.release();
        window->setDelegate(delegate);
        // Work that was queued while the window was made runs now, so the test starts from a
        // settled scene.
        pumpMainQueue();
        return std::unique_ptr<ZQSignInOutAmazonController>(window);
    }
    // The screen class is given twice, as a type and as a name, and the two have to match. Callers
    // assert that the result is not null.
    template<class Screen>
    std::unique_ptr<Screen> amazonScreen(const char *name, AmazonLinkScreenDelegate *delegate)
    {
        return screenNamed<Screen>(QString::fromLatin1(name), delegate);
    }
    // Uses isHidden() rather than !isVisible(), because a child of a window that is not on screen
    // is never visible. This way a widget counts as shown unless it was itself hidden. Null counts
    // as not shown.
    static bool shows(QWidget *widget) { return widget && !widget->isHidden(); }

};

// Takes one window through its whole life: first scene, request, code, replaced code, linked,
// unlink question, closed. Each step starts from the scene and the command counts that the step
// before it left, so steps cannot be moved or dropped on their own.
TEST_F(AmazonDeviceLinkTest, WindowLinksByCodeAndFollowsTheSourceWhateverTheState)
{
    auto source = sourceOf(speaker, ZQSourceIDAmazon);
    // The source is signed out before the window is made, since the first check already expects
    // the sign-in scene.
    source->setSignedIn(false);
    AmazonLinkWindowDelegate delegate;
    auto window = amazonWindow(&delegate);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->presentedView(), window->signInView());
    // A code service: no password panel.
    EXPECT_TRUE(window->loginTextField()->isHidden());
    EXPECT_TRUE(window->signInButton()->isHidden());
    EXPECT_TRUE(shows(window->getStarted()));
    EXPECT_EQ(window->getStarted()->text(), qm::localized("HTS_SID_GETSTARTED"));
    EXPECT_EQ(window->amazonText(1)->text(), qm::localized("HTS_SID_YOUR_MUSIC_EVERYWHERE"));
    EXPECT_EQ(window->getNewCode()->text(), qm::localized("HTS_SID_GET_NEW_CODE"));
    window->view()->resize(window->view()->size());
    processEvents();
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_amazon_first"));

    window->getStarted()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("Amazon")});
    // The overlay marks the open request. It has to outlast the answers below that do not belong
    // to this window, and go with the one that does.
    EXPECT_EQ(overlays(window->presentedView()), 1);
    // Another speaker's answer, another service's, a failed one naming nothing once answered: nothing.
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("XX")), other);
    // Here the speaker is the right one and only the service differs, while the answer before it
    // had the right service and the wrong speaker. Each of the two conditions is thus tested
    // alone.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("YY")}});
    EXPECT_EQ(overlays(window->presentedView()), 1);
    EXPECT_EQ(window->presentedView(), window->signInView());

    // The code, as received.
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("ab 12-Cd")));
    EXPECT_EQ(window->presentedView(), window->codeRecivedView());
    // The space, the hyphen and the mixed case of "ab 12-Cd" would each reveal trimming or a
    // change of case on the way to the label.
    EXPECT_EQ(window->amzonCode()->text(), QStringLiteral("ab 12-Cd"));
    EXPECT_EQ(overlays(window->codeRecivedView()), 0);
    processEvents();
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_amazon_code"));
    // This failure names no service, so only an open request could tie it to the window. The code
    // received above has already closed that request, so no toast may appear.
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("3")}});
    EXPECT_TRUE(toasts().isEmpty()) << "a failed answer while nothing was asked";
    window->getNewCode()->click();
    // Get New Code sends the same command as Get Started, which makes this the second one in the
    // test, hence the 2.
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName", 2), QStringList{QStringLiteral("Amazon")});
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("NEW1")));
    EXPECT_EQ(window->amzonCode()->text(), QStringLiteral("NEW1"));

    // A sign-out answer about Amazon while the code shows, still not linked: the first scene.
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDAmazon)}});
    // The window goes by the source's own flag, which is still false, and not by the kind of
    // notification that arrived.
    EXPECT_EQ(window->presentedView(), window->signInView());

    // Linked: the signed-in scene whatever the state.
    source->setSignedIn(true);
    // The flag is already true here, yet the scene must not change until a notification comes for
    // the window's own speaker. The other speaker's has to be posted first: once the scene has
    // switched, it could no longer show that it is ignored.
    post(kCPMSignInStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDAmazon)}}, other);
    // The queue is pumped before checking that nothing happened. Otherwise a scene change still
    // waiting in it would go unnoticed.
    pumpMainQueue();
    EXPECT_EQ(window->presentedView(), window->signInView()) << "another speaker's";
    post(kCPMSignInStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDAmazon)}});
    pumpMainQueue();
    EXPECT_EQ(window->presentedView(), window->signOutView());
    // Even the Error state must not bring back another scene while the source is linked.
    window->setState(ZQSignInOutWindowController::Error);
    pumpMainQueue();
    EXPECT_EQ(window->presentedView(), window->signOutView());
    EXPECT_EQ(window->signOutInfoLabel()->text(), qm::localized("Tap below to de-authorize your Velmora speaker from Amazon Music."));

    // The unlink question; Cancel restores the line, the button and the picture, and sends nothing.
    const int unlinks = sentCount("UnregisterDevice");
    // The first click only asks. The command count taken just before it is compared again after
    // Cancel, to show that neither click sent anything.
    window->deauthorizeButton()->click();
    EXPECT_EQ(window->signOutInfoLabel()->text(),
              qm::localized("Are you sure you want to unlink this device from your Amazon account?"));
    EXPECT_FALSE(shows(window->deauthorizeButton()));
    EXPECT_FALSE(shows(window->amazonImage()));
    EXPECT_TRUE(shows(window->okButton()));
    EXPECT_TRUE(shows(window->cancelButton()));
    processEvents();
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_amazon_unlink_question"));
    window->cancelButton()->click();
    EXPECT_EQ(window->signOutInfoLabel()->text(), qm::localized("Tap below to de-authorize your Velmora speaker from Amazon Music."));
    EXPECT_TRUE(shows(window->deauthorizeButton()));
    EXPECT_TRUE(shows(window->amazonImage()));
    EXPECT_FALSE(shows(window->okButton()));
    EXPECT_FALSE(shows(window->cancelButton()));
    EXPECT_EQ(sentCount("UnregisterDevice"), unlinks);

    // OK: "UICUnregisterDevice" without values, the window closes and hears nothing more.
    window->deauthorizeButton()->click();
    window->okButton()->click();
    // Has to be an assertion that stops the test, because last() below needs a list that is not
    // empty.
    ASSERT_TRUE(waitSent(fake(), "UnregisterDevice", unlinks + 1));
    EXPECT_TRUE(sent(fake(), "UnregisterDevice").last().values.isEmpty());
    EXPECT_EQ(sent(fake(), "UnregisterDevice").last().family, QStringLiteral("UIC"));
    pumpMainQueue();
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_FALSE(window->view()->isVisible());
    // Earlier a sign-out notification with the flag at false led back to the first scene. The same
    // pair is repeated here, so a window that still listened would leave signOutView() and be
    // caught.
    source->setSignedIn(false);
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDAmazon)}});
    EXPECT_EQ(window->presentedView(), window->signOutView()) << "no observer is left";
}

// Runs the screen inside a service root, which creates it, shows it as the gate and removes it
// once the source is linked. The next test covers the screen alone with a delegate.
TEST_F(AmazonDeviceLinkTest, ScreenUnderItsRootShowsCodesThatReplaceEachOther)
{
    auto source = sourceOf(speaker, ZQSourceIDAmazon);
    source->setSignedIn(false);
    auto root = std::make_unique<AmazonLinkTestRoot>(&registry);
    root->initWithDefaultNib();
    root->setSource(source);
    QWidget *rootView = root->view();
    // QWidget::setParent() hides the widget, so show() has to come after it. The root's view is in
    // place and visible before serviceDidLoad() is called, and the screen is expected to become
    // visible within it.
    rootView->setParent(host);
    rootView->setGeometry(host->rect());
    rootView->show();
    root->serviceDidLoad();
    auto *screen = dynamic_cast<ZQAmazonRegisterSpeakerController *>(root->registerSpeakerController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->parentWidget(), rootView);
    // The screen may come up only after some turns of the event loop, so the test waits for it
    // instead of checking once.
    ASSERT_TRUE(pumpUntil([&] { return screen->view()->isVisible(); }));
    EXPECT_EQ(screen->presentedView(), screen->getStartedView());
    EXPECT_EQ(screen->getStartedButton()->text(), qm::localized("HTS_SID_GETSTARTED"));
    EXPECT_EQ(screen->codeLabel()->font().pointSizeF(), 30);
    EXPECT_EQ(screen->statictext(2)->font().pointSizeF(), 14);
    EXPECT_EQ(screen->statictext(4)->text(), qm::localized("HTS_ONCE_REGISTERED_SCREEN_AUTOMATICALLY_UPDATE"));
    processEvents();
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_amazon_first"));

    // The link over the device-link page, in the code's colour, opening "http://" and the address.
    const auto links = screen->codeRecievedTopLabel()->hyperlinkInfos();
    // Stops the test when there is no link, since front() on an empty list is undefined. The first
    // entry is used again below for its rectangle.
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front().url, QStringLiteral("http://") + ZQAmazonDeviceLinkController::deviceLinkAddress());

    screen->getStartedButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("Amazon")});
    EXPECT_EQ(overlays(screen->view()), 1);
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("OTHER")), other);
    EXPECT_EQ(overlays(screen->view()), 1) << "another speaker's answer changes nothing";
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("K7 Q2")));
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_EQ(screen->presentedView(), screen->codeRecievedView());
    EXPECT_EQ(screen->codeLabel()->text(), QStringLiteral("K7 Q2"));
    processEvents();
    // The picture has to be taken while the code panel is presented, and after pending events have
    // been handled, or the link searched for below would not be in it.
    const QImage shot = qm::test::renderImage(screen->view());
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_amazon_code"));
    // The link is drawn: its underline in the code's white over the grey.
    {
        // The link's rectangle is relative to the label, while the picture covers the whole screen
        // view. With the label at (40, 60), a link starting at (10, 0) is looked for from (50,
        // 60).
        const QRect link = links.front().rect.toRect().translated(
            screen->codeRecievedTopLabel()->mapTo(screen->view(), QPoint(0, 0)));
        // Counts the bright pixels within the link. qGray() runs from 0 to 255, so white text at
        // 255 is counted and a mid grey such as 128 is not. QRect's right() and bottom() are the
        // last pixels inside, which is why both loops include them.
        int light = 0;
        for (int x = link.left(); x <= link.right(); ++x)
            for (int y = link.top(); y <= link.bottom(); ++y)
                if (qGray(shot.pixel(x, y)) > 200)
                    ++light;
        EXPECT_GT(light, 20) << "the link's text";
    }

    // Get New Code: a new code replaces the shown one; nothing leads back to the first panel.
    screen->getNewCodeButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName", 2), QStringList{QStringLiteral("Amazon")});
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("Z9")));
    EXPECT_EQ(screen->codeLabel()->text(), QStringLiteral("Z9"));
    EXPECT_EQ(screen->presentedView(), screen->codeRecievedView());

    // Linked: the status "1" without a code takes the screen off and shows the content.
    source->setSignedIn(true);
    // The missing code is what makes this a sign-in. The next test sends the status "1" together
    // with a code, and there it counts as a code only.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Amazon")}, {kZQSignInStatus, QStringLiteral("1")}});
    pumpMainQueue();
    // Having no parent shows that the view was taken out of the root and not just hidden.
    EXPECT_EQ(screen->view()->parentWidget(), nullptr);
    root.reset();
}

TEST_F(AmazonDeviceLinkTest, ScreenTellsItsDelegateAndAskedFailuresOnly)
{
    sourceOf(speaker, ZQSourceIDAmazon)->setSignedIn(false);
    AmazonLinkScreenDelegate delegate;
    auto screen = amazonScreen<ZQAmazonRegisterSpeakerController>("ZQAmazonRegisterSpeakerController", &delegate);
    ASSERT_NE(screen, nullptr);
    // A code with the status "1": the code, no sign-in.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Amazon")}, {kZQRegistrationCodeKey, QStringLiteral("C1")},
                                      {kZQSignInStatus, QStringLiteral("1")}});
    // Nothing was requested from this screen yet, and still the code is accepted. Failures are
    // treated differently: the one posted next is ignored because no request is open.
    EXPECT_EQ(delegate.codes, 1);
    EXPECT_EQ(delegate.signIns, 0);
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("3")}, {kZQResponseErrorMessageKey, QStringLiteral("no")}});
    EXPECT_TRUE(toasts().isEmpty()) << "not asked";
    screen->getStartedButton()->click();
    // The same error as before, but now with a request open, so it has to remove the overlay and
    // show its message. The tags in the text check that the message reaches the toast unchanged.
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("3")}, {kZQResponseErrorMessageKey, QStringLiteral("<b>no</b>")}});
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("<b>no</b>")});
    closeToasts();
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Amazon")}, {kZQSignInStatus, QStringLiteral("1")}});
    // A total of one also confirms that the first answer, with both a code and the status "1", was
    // never counted as a sign-in.
    EXPECT_EQ(delegate.signIns, 1);
}

// The pop-up differs from the screen in two ways checked here: its request names no service, and
// its close buttons only post a notification, leaving the closing to whoever shows it.
TEST_F(AmazonDeviceLinkTest, PopUpAsksWithoutServiceAndItsCloseButtonsPostForTheHost)
{
    sourceOf(speaker, ZQSourceIDAmazon)->setSignedIn(false);
    AmazonLinkScreenDelegate delegate;
    auto popUp = amazonScreen<ZQAmazonRegisterSpeakerSettingsPopUpController>("ZQAmazonRegisterSpeakerSettingsPopUpController",
                                                                             &delegate);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->closeButtonGetStarted()->text(), popUp->closeButton()->text());
    for (QPushButton *button : {popUp->closeButton(), popUp->closeButtonGetStarted(), popUp->getStartedButton()}) {
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::white));
        EXPECT_EQ(button->font().pointSizeF(), 14);
    }
    const int before = sentCount("RegisterDeviceWithCPName");
    popUp->getStartedButton()->click();
    // Waiting for this command first gives the next count its meaning: by then the click has taken
    // effect, so an unchanged number shows that the variant with a service name was not used.
    ASSERT_TRUE(waitSent(fake(), "RegisterDevice"));
    EXPECT_TRUE(sent(fake(), "RegisterDevice").last().values.isEmpty());
    EXPECT_EQ(sentCount("RegisterDeviceWithCPName"), before);
    post(kCPMDeviceInfoNotification, amazonLinkCode(QStringLiteral("P0P")));
    EXPECT_EQ(popUp->codeLabel()->text(), QStringLiteral("P0P"));
    EXPECT_EQ(delegate.codes, 1);

    // The recorder has to exist before the clicks to hear what they post. Both buttons post the
    // same notification, so two records are expected.
    qm::test::NotificationRecorder closes({QString(kCloseAmazonPopUpNotification)});
    popUp->closeButton()->click();
    popUp->closeButtonGetStarted()->click();
    ASSERT_TRUE(closes.waitForCount(2));
    EXPECT_EQ(closes.records()[0].object, nullptr);
    EXPECT_TRUE(popUp->view()->isVisible()) << "the host closes it";
}

} // namespace
