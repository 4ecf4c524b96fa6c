// The fourteen user-name-and-password sign-in screens of the service roots: what each sends and
// which answers it takes, how a refusal shows, and the screen as a root shows it.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"

#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using SignInScreenMember = ZQRegisterSpeakerController::Member;

// Drives sign-in screens, made by class name, against a fake speaker and reads the outcome from
// the overlay count, the Sign in button, toasts, alerts and the delegate. Most steps post the
// speaker's answer directly as a notification, so its effect can be checked on the next line. The
// root test instead lets the fake speaker answer the real command, and therefore waits. Commands
// sent, toasts and the speaker's sources outlive a single screen within a test, so the steps
// compare against an earlier count, close old toasts and reset the source first.
class RecordingScreenDelegate : public ZQRegisterSpeakerControllerDelegate
{
public:
    void registerSpeakerControllerDidSignIn(ZQShellComponent *screen) override
    {
        ++signIns;
        last = screen;
    }
    // Counts calls, so a repeated report shows up as well as a missing one. The pointer beside it
    // is not owned and serves for comparing addresses.
    int signIns = 0;
    ZQShellComponent *last = nullptr;
};

class RegisterSpeakerScreensTest : public qm::test::SignInTest
{
protected:
    // Gives null when the registry makes no screen of that class, so callers assert on the result.
    // The screen gets the delegate as a raw pointer: declare the delegate before the screen, so
    // that it is destroyed after it.
    std::unique_ptr<ZQRegisterSpeakerController> screenOf(const SignInScreenMember &member, RecordingScreenDelegate *delegate)
    {
        return screenNamed<ZQRegisterSpeakerController>(QString::fromLatin1(member.className), delegate);
    }
    // Setting the text does not emit returnPressed, so filling the fields submits nothing. The
    // test still has to click Sign in or press Return.
    void type(ZQRegisterSpeakerController &screen, const QString &user, const QString &password)
    {
        screen.loginTextField()->setText(user);
        screen.passwordTextField()->setText(password);
    }
};

TEST_F(RegisterSpeakerScreensTest, EachMemberSendsItsNameAndTakesOnlyItsOwnAnswer)
{
    for (const SignInScreenMember *member : ZQRegisterSpeakerMembers::all()) {
        SCOPED_TRACE(member->className);
        RecordingScreenDelegate delegate;
        auto screen = screenOf(*member, &delegate);
        ASSERT_NE(screen, nullptr);
        // The view is named after the class without its last ten characters, the word Controller:
        // ZQTidalRegisterSpeakerController gives ZQTidalRegisterSpeaker.
        EXPECT_EQ(screen->view()->objectName(), QString::fromLatin1(member->className).chopped(10));
        EXPECT_EQ(screen->passwordTextField()->echoMode(), QLineEdit::Password);
        // Members without this flag are not held to these two texts.
        if (member->setsTexts) {
            EXPECT_EQ(screen->loginTextField()->placeholderText(), qm::localized(member->userNameKey));
            EXPECT_EQ(screen->signInButton()->text(), qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
        }
        auto source = sourceOf(speaker, QString(member->identifier));
        ASSERT_NE(source, nullptr);
        // The later steps depend on this start: signed out and without a name, so that any account
        // name found afterwards was put there by an answer.
        source->setSignedIn(false);
        source->setUsername(QString());
        // The fake speaker's record keeps growing from member to member, so the checks are
        // relative. A member that starts at 2 must reach 4: the empty attempt adds none and the
        // two Returns add one apiece.
        const int before = sentCount("SetSignIn");

        // An empty field: the member's toast, nothing sent, Sign in enabled again.
        closeToasts();
        type(*screen, QString(), QStringLiteral("pw"));
        screen->signInButton()->click();
        // The expected text is the member's own UTF-8 string, compared as it stands and not looked
        // up as a localization key.
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(member->emptyInput)});
        EXPECT_TRUE(screen->signInButton()->isEnabled());
        EXPECT_EQ(overlays(screen->view()), 0);

        // Blanks count as filled; Return twice sends twice under one overlay.
        type(*screen, QStringLiteral("  "), QStringLiteral("pw"));
        // The first Return already disables Sign in, yet the second one still sends. The key path
        // in the fields therefore must not depend on the button being enabled.
        QTest::keyClick(screen->loginTextField(), Qt::Key_Return);
        QTest::keyClick(screen->passwordTextField(), Qt::Key_Return);
        // Sending is not immediate, hence the wait. The assertion also protects the next line,
        // which takes the last element of the record.
        ASSERT_TRUE(waitSent(fake(), "SetSignIn", before + 2));
        // The order is service name, user name, password. The two blanks must arrive untrimmed.
        EXPECT_EQ(sent(fake(), "SetSignIn").last().values, (QStringList{QString(member->cpName), "  ", "pw"}));
        EXPECT_EQ(sentCount("SetSignIn"), before + 2) << "the empty attempt sent nothing";
        EXPECT_EQ(overlays(screen->view()), 1);
        EXPECT_FALSE(screen->signInButton()->isEnabled());

        // Another service's answer, one naming none, or another speaker's: nothing changes.
        postSignIn({{kZQCPIdentifier, QStringLiteral("999")}});
        postSignIn({});
        postSignIn({{kZQCPIdentifier, QString(member->identifier)}}, other);
        EXPECT_EQ(overlays(screen->view()), 1);
        EXPECT_FALSE(screen->signInButton()->isEnabled());
        EXPECT_EQ(delegate.signIns, 0);

        // Success: overlay down, Sign in back, the root told once. Reported not signed in, the
        // account name stays empty.
        postSignIn({{kZQCPIdentifier, QString(member->identifier)}});
        EXPECT_EQ(overlays(screen->view()), 0);
        EXPECT_TRUE(screen->signInButton()->isEnabled());
        EXPECT_EQ(delegate.signIns, 1);
        EXPECT_EQ(delegate.last, screen.get());
        EXPECT_TRUE(source->username().isEmpty());
        // Signed in without a name: the typed one; a name the speaker gave stays.
        source->setSignedIn(true);
        postSignIn({{kZQCPIdentifier, QString(member->identifier)}});
        EXPECT_EQ(source->username(), QStringLiteral("  "));
        source->setUsername(QStringLiteral("speaker-name"));
        postSignIn({{kZQCPIdentifier, QString(member->identifier)}});
        EXPECT_EQ(source->username(), QStringLiteral("speaker-name"));
        // One call came from the signed-out answer and two from the signed-in ones. No new attempt
        // was started in between, so a repeated answer reports again.
        EXPECT_EQ(delegate.signIns, 3);
        closeToasts();
    }
}

TEST_F(RegisterSpeakerScreensTest, RefusalsShowTheMembersWay)
{
    struct Case
    {
        const SignInScreenMember *member;
        QString message;      // the speaker's text
        bool alert;
        QString shown;        // the alert's informative text or the toast
        QString button;
    };
    // Text that would change if it were used as a format string or drawn as rich text. It must
    // come through to the user exactly as written.
    const QString markup = QStringLiteral("%@ <b>x</b>");
    const QString f1 = QString::fromUtf8(ZQRegisterSpeakerMembers::deezer().failure);
    // The rows cover the ways a refusal can differ: the speaker's text under either button label,
    // a fixed text that replaces the speaker's, the member's own failure text when the speaker
    // sends an empty message, and a toast in place of an alert.
    const QList<Case> cases = {
        {&ZQRegisterSpeakerMembers::tidal(), markup, true, markup, qm::localized("COM_TV_SID_OK")},
        {&ZQRegisterSpeakerMembers::siriusXM(), markup, true, markup, qm::localized("Ok")},
        {&ZQRegisterSpeakerMembers::eightTracks(), markup, true,
         qm::localized("COM_SID_EMAIL_PASSWORD_INCORRECT_PLZ_CHECK_TRY_AGAIN_KR_OR"), qm::localized("COM_TV_SID_OK")},
        {&ZQRegisterSpeakerMembers::deezer(), QString(), true, f1, qm::localized("COM_TV_SID_OK")},
        {&ZQRegisterSpeakerMembers::rdio(), markup, true, markup, qm::localized("COM_TV_SID_OK")},
        {&ZQRegisterSpeakerMembers::melOn(), markup, false, markup, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member->className);
        RecordingScreenDelegate delegate;
        auto screen = screenOf(*c.member, &delegate);
        ASSERT_NE(screen, nullptr);
        closeToasts();
        type(*screen, QStringLiteral("bob"), QStringLiteral("pw"));
        screen->signInButton()->click();
        // The overlay has to be up first, otherwise finding none after the refusal would prove
        // nothing.
        ASSERT_EQ(overlays(screen->view()), 1);
        // The catcher reads the box from a timer that runs only during this call, so an alert is
        // seen only if posting the answer runs an event loop while the box is open. For the toast
        // row nothing may be caught.
        const qm::test::CaughtAlert alert = qm::test::catchAlert([&] {
            postSignIn({{kZQCPIdentifier, QString(c.member->identifier)},
                        {kZQResponseErrorCodeKey, 5},
                        {kZQResponseErrorMessageKey, c.message}});
        });
        EXPECT_EQ(alert.shown, c.alert);
        if (c.alert) {
            EXPECT_EQ(alert.text, qm::localized("COM_DID_MAIN_NOTICE"));
            EXPECT_EQ(alert.informative, c.shown);
            // The informative text reads back with its tags whether or not they are interpreted,
            // so the label's format is what proves that they are shown literally.
            EXPECT_EQ(alert.informativeFormat, Qt::PlainText);
            EXPECT_EQ(alert.button, c.button);
            EXPECT_EQ(alert.buttons, 1);
            EXPECT_EQ(alert.modality, Qt::ApplicationModal);
            // A member that raises an alert must not add a toast for the same refusal.
            EXPECT_TRUE(toasts().isEmpty());
        } else {
            EXPECT_EQ(toasts(), QStringList{c.shown});
        }
        EXPECT_EQ(overlays(screen->view()), 0);
        EXPECT_TRUE(screen->signInButton()->isEnabled());
        EXPECT_EQ(screen->loginTextField()->text(), QStringLiteral("bob")) << "the fields keep what was typed";
        EXPECT_EQ(delegate.signIns, 0);
    }

    // MelOn under the content view called "melonSignoutWindow": no message at all.
    RecordingScreenDelegate delegate;
    auto melon = screenOf(ZQRegisterSpeakerMembers::melOn(), &delegate);
    closeToasts();
    // Renamed after the table has run, since the MelOn row above needs the usual name to get its
    // toast. The screen already exists here, so it has to look the name up when the refusal
    // arrives.
    host->setObjectName(QStringLiteral("melonSignoutWindow"));
    type(*melon, QStringLiteral("bob"), QStringLiteral("pw"));
    melon->signInButton()->click();
    postSignIn({{kZQCPIdentifier, QString(ZQSourceIDMelon)}, {kZQResponseErrorCodeKey, 5},
                {kZQResponseErrorMessageKey, QStringLiteral("no")}});
    EXPECT_TRUE(toasts().isEmpty());
    // Only the message is suppressed. The attempt still ends, and the user can try again.
    EXPECT_EQ(overlays(melon->view()), 0);
    EXPECT_TRUE(melon->signInButton()->isEnabled());
}

TEST_F(RegisterSpeakerScreensTest, SevenDigitalHearsDeviceInformationAndTheWatchdogEnablesSignIn)
{
    RecordingScreenDelegate delegate;
    auto screen = screenOf(ZQRegisterSpeakerMembers::sevenDigital(), &delegate);
    ASSERT_NE(screen, nullptr);
    type(*screen, QStringLiteral("bob"), QStringLiteral("pw"));
    screen->signInButton()->click();
    // Another speaker's information changes nothing; the selected one's takes the overlay down.
    post(kCPMDeviceInfoNotification, {{kZQSignInStatus, QStringLiteral("1")}}, other);
    EXPECT_EQ(overlays(screen->view()), 1);
    // The answer names Deezer although this is the 7digital screen, so the service name plays no
    // part. Status 0 ends the attempt without telling the root.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}, {kZQSignInStatus, QStringLiteral("0")}});
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_EQ(delegate.signIns, 0);
    // Status "1", for any service: the root re-runs its gate.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}, {kZQSignInStatus, QStringLiteral("1")}});
    EXPECT_EQ(delegate.signIns, 1);

    // No answer: the 45 s watchdog takes the overlay and Sign in comes back.
    qm::test::FakeClock clock;
    type(*screen, QStringLiteral("bob"), QStringLiteral("pw"));
    screen->signInButton()->click();
    ASSERT_FALSE(screen->signInButton()->isEnabled());
    // 44 s stays just short of the limit and must change nothing; the 2 s that follow make 46 and
    // pass the 45 s mark.
    clock.advance(44s);
    pumpMainQueue();
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    clock.advance(2s);
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_TRUE(screen->signInButton()->isEnabled());
}

TEST_F(RegisterSpeakerScreensTest, ThePasswordReachesTheSpeakerUnchangedAndLeavesWithTheScreen)
{
    // The screen under a root, as the gate shows it.
    auto root = std::make_unique<qm::test::SignInScreenRoot>(&registry, QStringLiteral("ZQTidalRegisterSpeakerController"),
                                                 QString(ZQSourceIDTidalHiFi));
    root->initWithDefaultNib();
    auto tidal = sourceOf(speaker, ZQSourceIDTidalHiFi);
    // The source is made signed out and handed over before the service loads, because the gate's
    // screen is expected as soon as serviceDidLoad returns.
    tidal->setSignedIn(false);
    root->setSource(tidal);
    QWidget *rootView = root->view();
    rootView->setParent(host);
    rootView->setGeometry(host->rect());
    rootView->show();
    root->serviceDidLoad();
    auto *screen = dynamic_cast<ZQRegisterSpeakerController *>(root->registerSpeakerController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->parentWidget(), rootView);
    EXPECT_TRUE(screen->view()->isVisible());
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(QApplication::focusWidget(), screen->loginTextField()) << "typing starts in the user-name field";

    // The speaker answers the real command.
    const QString password = QStringLiteral("p\"<&'x%@");
    // Set before Return is pressed. The answer carries an empty user name, so the name found on
    // the source later can only be the typed one.
    fake().setAnswerHandler([](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "SetSignIn")
            return {qm::test::signInAnswer(QStringLiteral("Tidal HiFi"), true, QString())};
        return {};
    });
    QString log;
    // No assertion that leaves the function may stand between here and the end of the capture, or
    // stderr would stay captured and the answer handler installed. The results are therefore kept
    // in variables and checked afterwards.
    testing::internal::CaptureStderr();
    type(*screen, QStringLiteral("bob"), password);
    QTest::keyClick(screen->passwordTextField(), Qt::Key_Return);
    const bool sentIt = waitSent(fake(), "SetSignIn");
    const bool answered = pumpUntil([&] { return tidal->isSignedIn() && overlays(screen->view()) == 0; });
    pumpMainQueue();
    log = QString::fromStdString(testing::internal::GetCapturedStderr());
    fake().setAnswerHandler({});
    ASSERT_TRUE(sentIt);
    EXPECT_EQ(sent(fake(), "SetSignIn").last().values, (QStringList{"Tidal HiFi", "bob", password}));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(log.contains(QStringLiteral("SetSignIn"))) << "the command is logged";
    // Two fragments are looked for because escaping could hide one: with the quotation mark
    // written as &quot; the first no longer matches, but the tail x%@ still does.
    EXPECT_FALSE(log.contains(QStringLiteral("p\""))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("x%@"))) << log.toStdString();
    EXPECT_EQ(tidal->username(), QStringLiteral("bob"));

    // Signed in, the root took the screen off: no field holds the password any more.
    EXPECT_EQ(screen->view()->parentWidget(), nullptr);
    EXPECT_TRUE(screen->passwordTextField()->text().isEmpty());
    EXPECT_EQ(screen->loginTextField()->text(), QStringLiteral("bob"));
    // A QWidget deletes its children, so the view is taken out of the host before the root goes.
    rootView->setParent(nullptr);
}

TEST_F(RegisterSpeakerScreensTest, TheScreensAreDrawnGreyAndRdioInItsOwnColour)
{
    struct Shot
    {
        const SignInScreenMember *member;
        QColor grey;
        const char *render;
    };
    for (const Shot &shot : {Shot{&ZQRegisterSpeakerMembers::tidal(), QColor(51, 51, 51), "signin_screen_tidal"},
                             Shot{&ZQRegisterSpeakerMembers::deezer(), QColor(51, 51, 51), "signin_screen_deezer"},
                             Shot{&ZQRegisterSpeakerMembers::rdio(), QColor(110, 102, 102), "signin_screen_rdio"}}) {
        SCOPED_TRACE(shot.member->className);
        RecordingScreenDelegate delegate;
        auto screen = screenOf(*shot.member, &delegate);
        ASSERT_NE(screen, nullptr);
        processEvents();
        qm::test::renderToPng(screen->view(), QString::fromLatin1(shot.render));
        const QImage image = qm::test::renderImage(screen->view());
        // The point lies near the corner, away from the centred panel, so it shows the background.
        // Both colours are compared as packed 8-bit channels.
        EXPECT_EQ(image.pixelColor(5, 5).rgb(), shot.grey.rgb());
        // The panel sits in the middle, the size it was made.
        QWidget *panel = screen->signInView();
        EXPECT_EQ(screen->presentedView(), panel);
        // One pixel is allowed for integer rounding. In a view 900 wide, whose centre is 449, a
        // panel 301 wide can start at 299 or 300, which puts its centre at 449 or 450.
        EXPECT_LE(std::abs(panel->geometry().center().x() - screen->view()->rect().center().x()), 1);
        EXPECT_LE(std::abs(panel->geometry().center().y() - screen->view()->rect().center().y()), 1);
        // Presenting the panel that is already shown must leave it in place.
        screen->setPresentedView(panel);
        EXPECT_EQ(screen->presentedView(), panel);
    }
    // Deezer's introduction and register link; no sign-up line.
    RecordingScreenDelegate delegate;
    auto deezer = screenOf(ZQRegisterSpeakerMembers::deezer(), &delegate);
    EXPECT_EQ(qobject_cast<QLabel *>(deezer->outlet(QStringLiteral("signScreenLine1TextField")))->text(),
              qm::localized("HTS_SID_WELCOME_TO_DEEZER"));
    // An outlet the screen does not have is reported as null, which is how the missing sign-up
    // line is recognised.
    EXPECT_NE(deezer->outlet(QStringLiteral("registerButton")), nullptr);
    EXPECT_EQ(deezer->outlet(QStringLiteral("signUpButton")), nullptr);
    EXPECT_EQ(deezer->outlet(QStringLiteral("noAccountTextField")), nullptr);
}

} // namespace
