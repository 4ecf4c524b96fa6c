// The maker's own service's sign-in screen: Sign In has the speaker register itself, its answer's
// registration page opens in the browser once per press, a reported sign-in asks for the
// service's CP information, and the fields' text never leaves the screen.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/signin/ZQWispMusicRegisterSpeakerController.h"

#include <QTest>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Runs the register-speaker screen against a fake speaker and watches three places: the commands
// the fake recorded, the pages handed to the browser and the panel on show. Answers reach the
// screen as a handler's reply to a command, as an event the speaker pushes or as a notification
// posted directly. The fixture makes a new screen for each test, with a delegate that counts the
// sign-ins it is told of. Commands travel asynchronously, so a check that something was sent waits
// for it, and the check that Sign Up sends nothing puts a marker command behind the press.
class WispScreenDelegate : public ZQRegisterSpeakerControllerDelegate
{
public:
    void registerSpeakerControllerDidSignIn(ZQShellComponent *) override { ++signIns; }
    int signIns = 0;
};

class WispScreenTest : public qm::test::SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so without this
        // check the screen would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        screen = screenNamed<ZQWispMusicRegisterSpeakerController>(QStringLiteral("ZQWispMusicRegisterSpeakerController"),
                                                                   &delegate);
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        // The screen goes while what the base fixture set up still stands; left to the destructor,
        // it would go after the base tear-down.
        screen.reset();
        SignInTest::TearDown();
    }
    // Every command text the speaker received so far.
    QString allSent()
    {
        QString out;
        // The line break keeps a search from matching text that runs across two commands.
        for (const auto &request : fake().requests())
            out += QString::fromStdString(request.text) + QLatin1Char('\n');
        return out;
    }

    // The screen is given this object's address, so it is declared first and destroyed after the
    // screen.
    WispScreenDelegate delegate;
    std::unique_ptr<ZQWispMusicRegisterSpeakerController> screen;
};

TEST_F(WispScreenTest, SignInOpensTheSpeakersPageOnceAndNeverSendsTheFields)
{
    sourceOf(speaker, ZQSourceIDWispMusic)->setSignedIn(false);
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    EXPECT_EQ(screen->signInButton()->text(), qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
    EXPECT_EQ(screen->signUpButton()->text(), qm::localized("COM_BUTTON_SIGN_UP"));
    processEvents();
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_wisp"));

    // Both texts are unusual enough that finding either among the sent commands at the end could
    // only mean that a field leaked.
    screen->loginTextField()->setText(QStringLiteral("user-typed-name"));
    screen->passwordTextField()->setText(QStringLiteral("typed-secret"));
    // The ampersand has to survive the trip through the answer's text, since the opened address is
    // compared whole.
    const QString page = QStringLiteral("https://account.example/register?token=a&b=1");
    fake().setAnswerHandler([page](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "RegisterDevice")
            return {qm::test::deviceInfoAnswer(QStringLiteral("Wisp Music"), QStringLiteral("0"), page)};
        return {};
    });
    // Return in the password field takes the keyboard's way to the same sign-in; the later presses
    // use the button.
    QTest::keyClick(screen->passwordTextField(), Qt::Key_Return);
    ASSERT_TRUE(waitSent(fake(), "RegisterDevice"));
    EXPECT_TRUE(sent(fake(), "RegisterDevice").last().values.isEmpty());
    // The wait ends at the first opened page. The extra pump after it gives a second, still queued
    // opening the chance to show up in the comparison.
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }));
    pumpMainQueue();
    EXPECT_EQ(opened, QStringList{page});
    EXPECT_EQ(screen->presentedView(), screen->waitingScene());
    EXPECT_EQ(screen->waitingScene()->address(), page);
    EXPECT_EQ(overlays(screen->view()), 0);
    processEvents();
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_wisp_waiting"));
    // With no handler the next RegisterDevice gets no page from the fake, so the notification
    // posted below is what the screen reacts to.
    fake().setAnswerHandler({});

    // The same answer again, another speaker's, another service's: no second page.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kRegistrationURLTagName, page}});
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kRegistrationURLTagName, page}}, other);
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}, {kRegistrationURLTagName, page}});
    EXPECT_EQ(opened.size(), 1);

    // A page of another scheme is not opened: the sign-in panel again.
    screen->signInButton()->click();
    // Recorded requests add up over the test: the Return key made the first, this click the
    // second.
    ASSERT_TRUE(waitSent(fake(), "RegisterDevice", 2)) << "the press asks again";
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kRegistrationURLTagName, QStringLiteral("file:///etc/passwd")}});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    // The button has to work again as well, or the user could not retry after a rejected page.
    EXPECT_TRUE(screen->signInButton()->isEnabled());

    // Sign Up opens its page and sends nothing.
    const auto before = fake().requests().size();
    // The number of requests was noted just before this press, so the later check looks at what
    // came after it.
    screen->signUpButton()->click();
    EXPECT_EQ(opened.last(), QStringLiteral("https://www.example.com/services/WispSignUp"));
    qm::test::drainQueues();
    // A marker sent behind anything the press sent, on the same connection: what came before it arrived.
    settleSends(speaker);
    // GetVolume is the marker itself. A command sent by the press would stand before it in this
    // list.
    EXPECT_EQ(names(fake(), before), QStringList{QStringLiteral("GetVolume")});

    const QString everything = allSent();
    EXPECT_FALSE(everything.contains(QStringLiteral("typed-secret")));
    EXPECT_FALSE(everything.contains(QStringLiteral("user-typed-name")));
}

TEST_F(WispScreenTest, AReportedSignInAsksForTheServiceAndTellsTheRoot)
{
    sourceOf(speaker, ZQSourceIDWispMusic)->setSignedIn(false);
    screen->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDevice"));
    // Whatever the press still had queued is let through first, so that the GetCpInfo count taken
    // next is a true starting point.
    qm::test::drainQueues();
    const int cpInfos = sentCount("GetCpInfo");
    // The second value is "1" here and was "0" in the first test: "1" leads to a sign-in and no
    // page, "0" to the page.
    fake().pushEvent(qm::test::deviceInfoAnswer(QStringLiteral("Wisp Music"), QStringLiteral("1"),
                                                QStringLiteral("https://account.example/r")));
    ASSERT_TRUE(waitSent(fake(), "GetCpInfo", cpInfos + 1));
    EXPECT_EQ(sent(fake(), "GetCpInfo").last().values, QStringList{QStringLiteral("Wisp Music")});
    std::string identifier;
    // The loop runs to the end and keeps the last match, which is the identifier of the newest
    // GetCpInfo.
    for (const auto &request : fake().requests())
        if (request.name == "GetCpInfo")
            identifier = request.header("mobileUUID");
    EXPECT_NE(identifier.find("GetCpInfo"), std::string::npos) << "sent with a request identifier: " << identifier;
    ASSERT_TRUE(pumpUntil([&] { return delegate.signIns == 1; }));
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    EXPECT_TRUE(pumpUntil([&] { return overlays(screen->view()) == 0; }));
    EXPECT_TRUE(opened.isEmpty()) << "signed in already: no page";

    // A failed answer counts only while asked; a refused sign-in is an alert.
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("7")}, {kZQResponseErrorMessageKey, QStringLiteral("nope")}});
    // The sign-in above ended the asking, so this error has nothing to belong to. After the next
    // press the same notification shows its message.
    EXPECT_TRUE(toasts().isEmpty());
    screen->signInButton()->click();
    post(kCPMDeviceInfoNotification, {{kZQResponseErrorCodeKey, QStringLiteral("7")}, {kZQResponseErrorMessageKey, QStringLiteral("nope")}});
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("nope")});
    closeToasts();
    const qm::test::CaughtAlert alert = qm::test::catchAlert([&] {
        postSignIn({{kZQCPIdentifier, QString(ZQSourceIDWispMusic)}, {kZQResponseErrorCodeKey, QStringLiteral("2")}});
    });
    EXPECT_TRUE(alert.shown);
    EXPECT_EQ(alert.informative, screen->signinFailedMessage());
    EXPECT_EQ(alert.button, qm::localized("COM_TV_SID_OK"));
    // The refusal carried an error code and left the count at 1; the same notification without a
    // code raises it to 2.
    EXPECT_EQ(delegate.signIns, 1);
    postSignIn({{kZQCPIdentifier, QString(ZQSourceIDWispMusic)}});
    EXPECT_EQ(delegate.signIns, 2);
    EXPECT_TRUE(sourceOf(speaker, ZQSourceIDWispMusic)->username().isEmpty()) << "the fields give no user name";
}

} // namespace
