// The code flows of the Pandora and iHeartRadio sign-in windows: Register, the code scene and its
// link, the maintenance and request-error texts, Continue, refused registrations, Cancel, and the
// state rule that keeps the code scene while a registration is in progress.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutCodeControllers.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QTextDocument>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Walks the windows made by controllerForSource through their scenes by clicking buttons and
// posting the speaker's notifications by hand, then reads state, presented view, overlays and
// toasts. The path is SignIn (1), Register (3) once a code arrives, and SignedIn (2) once the
// registration is confirmed. The state follows both the source's signed-in flag and the window's
// registration in progress, so tests set the flag before posting the matching notification. Queued
// work is pumped before a state is read.
class SignInOutCodeWindowsTest : public qm::test::SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // before anything is built on the fixture.
        if (HasFatalFailure())
            return;
        // The Pandora error table is read through the players manager.
        players = std::make_unique<ZQPlayersManager>(&registry);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the manager goes while the base fixture is still
        // intact.
        players.reset();
        SignInTest::TearDown();
    }
    // Makes the window through the same factory call for every service and returns null if the
    // class is not the expected one. The pump lets work queued during creation finish before a
    // test looks at the window.
    template<class Window>
    std::unique_ptr<Window> windowFor(const QString &id)
    {
        auto made = ZQSignInOutWindowController::controllerForSource(registry, sourceOf(speaker, id), speaker);
        auto *window = dynamic_cast<Window *>(made.get());
        if (!window)
            return nullptr;
        // Released only once the cast has succeeded. On a mismatch the first pointer still owns
        // the window and deletes it.
        made.release();
        pumpMainQueue();
        return std::unique_ptr<Window>(window);
    }
    // Parses the label's HTML and drops the tags, so the visible words can be compared with a
    // plain template. The link target is lost here and needs its own check.
    static QString plainOf(QLabel *label)
    {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }
    // The same shape serves for a real code and for the maintenance code 1000. Status 0 says that
    // the device is not signed in yet.
    QVariantMap pandoraCode(const QString &code, const QString &address) const
    {
        return {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, code}, {kRegistrationURLTagName, address},
                {kZQSignInStatus, QStringLiteral("0")}};
    }

    std::unique_ptr<ZQPlayersManager> players;
};

TEST_F(SignInOutCodeWindowsTest, PandoraRegistersByCodeAndKeepsTheCodeSceneWhileInProgress)
{
    auto source = sourceOf(speaker, ZQSourceIDPandora);
    // Must come before the window is made, which is expected to open in the sign-in state.
    source->setSignedIn(false);
    auto window = windowFor<ZQSignInOutPandoraController>(ZQSourceIDPandora);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::SignIn);
    ASSERT_NE(window->registerButton(), nullptr);
    EXPECT_FALSE(window->registerButton()->isHidden());
    EXPECT_EQ(window->registerButton()->text(), qm::localized("HTS_REGISTER_FOR_FREE"));
    EXPECT_EQ(window->infoText2()->text(), qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"));

    window->registerButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("Pandora")});
    // Both effects come from the click itself, before any answer has arrived.
    EXPECT_TRUE(window->registrationInProgress());
    EXPECT_EQ(overlays(window->presentedView()), 1);

    // Another speaker's or another service's answer: nothing.
    post(kCPMDeviceInfoNotification, pandoraCode(QStringLiteral("XX"), QStringLiteral("https://x.example/")), other);
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Amazon")}, {kZQRegistrationCodeKey, QStringLiteral("YY")}});
    EXPECT_EQ(overlays(window->presentedView()), 1);

    // The maintenance code and a request error: their toasts, the scene stays.
    post(kCPMDeviceInfoNotification, pandoraCode(QStringLiteral("1000"), QString()));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Pandora\u2019s server carry out preventive works and new user cannot be created")});
    closeToasts();
    // The previous answer ended that attempt, so a new one is started for the next case.
    window->registerButton()->click();
    // This answer names no service and is still taken as the reply. Its own message, x, is not
    // shown; the fixed text is.
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("3")}, {kZQResponseErrorMessageKey, QStringLiteral("x")}});
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Request error.")});
    closeToasts();
    EXPECT_EQ(window->presentedView(), window->signInView());

    // A code: state 3, the code and the link from the template.
    window->registerButton()->click();
    // Any code other than the maintenance one opens the code scene. The address in the answer
    // becomes the link.
    post(kCPMDeviceInfoNotification, pandoraCode(QStringLiteral("AB12"), QStringLiteral("https://partner.example/act")));
    pumpMainQueue();
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::Register);
    EXPECT_EQ(window->presentedView(), window->registerScreen());
    EXPECT_EQ(window->infoText2()->text(), QStringLiteral("%1 AB12").arg(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE")));
    // The expected words are built from the window's own template, so this checks the filling in
    // and not the wording. The target is checked separately below.
    EXPECT_EQ(plainOf(window->infoText1()),
              ZQActivationCode::fillTemplate(window->labelTemplate(), QStringLiteral("https://partner.example/act")));
    // Fatal, because taking the front of an empty list on the next line is undefined.
    ASSERT_FALSE(window->infoText1()->hyperlinkInfos().empty());
    EXPECT_EQ(window->infoText1()->hyperlinkInfos().front().url, QStringLiteral("https://partner.example/act"));
    window->view()->resize(window->view()->size());
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_pandora_code"));

    // Continue; a refused registration: the table's comment (unknown code: the message), state 3.
    window->continueButton()->click();
    EXPECT_EQ(lastValues("CheckRegistrationComplete"), QStringList{QStringLiteral("Pandora")});
    post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("not yet")}, {kZQErrorCodeKey, QStringLiteral("-99999")}});
    pumpMainQueue();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("not yet")});
    closeToasts();
    // The refusal ends the registration in progress but must not throw the user out of the code
    // scene, where the code is still readable.
    EXPECT_FALSE(window->registrationInProgress());
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::Register);
    const QVariantMap &table = players->pandoraErrorList();
    // The first key is taken next, which an empty map does not have, so the table case is skipped
    // when no table was loaded.
    if (!table.isEmpty()) {
        const QString code = table.firstKey();
        post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("not yet")}, {kZQErrorCodeKey, code}});
        // The expected text comes from the same lookup the window should use, which keeps the test
        // independent of the table's wording.
        EXPECT_EQ(toasts(), QStringList{players->pandoraMessage(code, QStringLiteral("not yet"))});
        closeToasts();
    }

    // Registered: state 2; a sign-out afterwards returns to the code scene while in progress.
    window->registerButton()->click();
    post(kCPMDeviceInfoNotification, pandoraCode(QStringLiteral("CD34"), QStringLiteral("https://other.example/go")));
    // The new address must take the place of the old link and not be added behind it.
    EXPECT_EQ(window->infoText1()->hyperlinkInfos().front().url, QStringLiteral("https://other.example/go"));
    window->continueButton()->click();
    source->setSignedIn(true);
    post(kCPMPandoraRegistrationNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQSignInStatus, QStringLiteral("1")}});
    pumpMainQueue();
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::SignedIn);
    // The flag changes first and the notice follows. With the source signed out and the
    // registration still in progress, the window goes to state 3 and not to state 1.
    source->setSignedIn(false);
    post(kCPMSignOutStatusNotification, {{kZQCPIdentifier, QString(ZQSourceIDPandora)}});
    pumpMainQueue();
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::Register);

    // Cancel: state 1, Sign in enabled.
    window->signInButton()->setEnabled(false);
    window->cancelButton()->click();
    pumpMainQueue();
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::SignIn);
    EXPECT_TRUE(window->signInButton()->isEnabled());
    EXPECT_FALSE(window->registrationInProgress());
}

TEST_F(SignInOutCodeWindowsTest, PandoraRefusedPasswordTakesTheOverlayOff)
{
    // The password path on the same window: no code is requested, and the refusal comes as its own
    // notification.
    sourceOf(speaker, ZQSourceIDPandora)->setSignedIn(false);
    auto window = windowFor<ZQSignInOutPandoraController>(ZQSourceIDPandora);
    ASSERT_NE(window, nullptr);
    window->loginTextField()->setText(QStringLiteral("me"));
    window->passwordTextField()->setText(QStringLiteral("pw"));
    window->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetSignIn"));
    EXPECT_EQ(overlays(window->presentedView()), 1);
    // The same refusal is posted twice, differing only in the speaker. The first must leave the
    // overlay alone, so that the second is what removes it.
    post(kCPMPandoraSignInErrorNotification, {{kZQErrorMessageKey, QStringLiteral("Wrong password")}, {kZQErrorCodeKey, QStringLiteral("-99999")}}, other);
    EXPECT_EQ(overlays(window->presentedView()), 1) << "another speaker's refusal";
    post(kCPMPandoraSignInErrorNotification, {{kZQErrorMessageKey, QStringLiteral("Wrong password")}, {kZQErrorCodeKey, QStringLiteral("-99999")}});
    EXPECT_EQ(overlays(window->presentedView()), 0);
    EXPECT_TRUE(window->signInButton()->isEnabled());
    // The code is the one used above as unknown to the error table, so the speaker's message is
    // shown unchanged.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Wrong password")});
    closeToasts();
}

TEST_F(SignInOutCodeWindowsTest, IHeartRadioShowsTheCodeAloneAndLinksItsPage)
{
    sourceOf(speaker, ZQSourceIDiHeart)->setSignedIn(false);
    auto window = windowFor<ZQSignInOutiHeartRadioController>(ZQSourceIDiHeart);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->registerButton()->text(), qm::localized("COM_SID_REGISTER"));
    // Unlike the Pandora link, which is filled in from the answer, this one is there before
    // Register is pressed and comes from a fixed address.
    ASSERT_FALSE(window->infoText1()->hyperlinkInfos().empty());
    EXPECT_EQ(window->infoText1()->hyperlinkInfos().front().url,
              QStringLiteral("http://") + ZQActivationCode::iHeartActivationAddress());
    window->registerButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("iHeartRadio")});
    // Carries neither an address nor a status, so this window must manage with the service name
    // and the code.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("iHeartRadio")}, {kZQRegistrationCodeKey, QStringLiteral("1000")}});
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("iHeart\u2019s server carry out preventive works and new user cannot be created")});
    closeToasts();
    window->registerButton()->click();
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("iHeartRadio")}, {kZQRegistrationCodeKey, QStringLiteral("zz-9")}});
    pumpMainQueue();
    EXPECT_EQ(window->state(), ZQSignInOutWindowController::Register);
    // The code stands alone in its own label, whereas Pandora's is appended to a sentence.
    EXPECT_EQ(window->codeText()->text(), QStringLiteral("zz-9"));
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_iheartradio_code"));
    window->continueButton()->click();
    EXPECT_EQ(lastValues("CheckRegistrationComplete"), QStringList{QStringLiteral("iHeartRadio")});
    // There is no error code here, so the message goes to the toast as it is.
    post(kCPMiHeartRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("iHeart says no")}});
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("iHeart says no")});
    closeToasts();
}

} // namespace
