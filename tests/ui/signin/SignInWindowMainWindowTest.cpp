// The sign-in window as a user reaches it: the real main window with the application's class
// table, Home > Services > Deezer on a fake speaker, the speaker's real answers.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/services/ZQNoAnswerView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Runs the sign-in window inside the real main window. The menu owns the window here, so the tests
// take a plain pointer from menu->loginWindow() and must not use it once the window has closed and
// the queues have run.
class SignInWindowMainWindowTest : public qm::test::SignInMainWindowTest
{
protected:
    void SetUp() override
    {
        SignInMainWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // the code below would go on with a speaker that may not have been set up.
        if (HasFatalFailure())
            return;
        deezer = sourceOf(speaker, ZQSourceIDDeezer);
        // Signed out before the main window opens, so that Deezer's window starts with its form in
        // state 1.
        deezer->setSignedIn(false);
        openMainWindow();
    }

    std::shared_ptr<ZQCPMSource> deezer;
};

TEST_F(SignInWindowMainWindowTest, HomeServicesDeezerSignsInAndOutOnTheSpeaker)
{
    chooseService(ZQSourceIDDeezer);
    // A window that did not open, or one of another type, comes out as null and is caught by the
    // assertion below.
    auto *signIn = dynamic_cast<ZQSignInOutWindowController *>(menu->loginWindow());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->className(), QStringLiteral("ZQSignInOutDeezerController"));
    EXPECT_TRUE(qm::ui::ModalRunner::instance().hasSession(menu->modalSession()));
    EXPECT_EQ(signIn->speaker(), speaker);
    EXPECT_EQ(signIn->source(), deezer);
    ASSERT_TRUE(pumpUntil([&] { return signIn->view()->isVisible(); }));
    pumpMainQueue();
    EXPECT_EQ(signIn->state(), 1);
    processEvents();
    qm::test::renderToPng(signIn->view(), QStringLiteral("signin_window_state1_deezer"));
    {
        // Samples the window's background near the lower left corner. The row is counted from the
        // image's own height: in an image 400 high it is pixel (3, 397).
        const QImage shot = qm::test::renderImage(signIn->view());
        EXPECT_EQ(shot.pixelColor(3, shot.height() - 3).rgb(), QColor(33, 34, 35).rgb());
    }

    // Return in an empty user-name field moves to the password field.
    signIn->loginTextField()->setFocus();
    QTest::keyClick(signIn->loginTextField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), signIn->passwordTextField());
    // A user name without password: the empty-input toast, nothing sent.
    closeWindowToasts();
    // Toasts are compared as a whole list below, so the ones left from before are closed first.
    // With a name in the field, Return now tries to sign in instead of moving the focus.
    signIn->loginTextField()->setText(QStringLiteral("bob"));
    QTest::keyClick(signIn->loginTextField(), Qt::Key_Return);
    EXPECT_EQ(windowToasts(), QStringList{QStringLiteral("Enter your Deezer ID and password.")});
    EXPECT_EQ(sentCount("SetSignIn"), 0);

    // Refused: its text as a toast, the password emptied and focused; an empty text gives F1.
    struct Refusal
    {
        // What the speaker sends, against what the toast must then say. The two differ just for
        // the empty message, where the window's own failure text takes its place.
        QString message;
        QString shown;
    };
    const QString f1 = signIn->signinFailedMessage();
    // Counts the SetSignIn requests over the whole test, as waitSent compares with the total: 1
    // and 2 in the loop, 3 for the sign-in that another speaker's refusal must not end.
    int signIns = 0;
    // The first text has to appear exactly as sent: the tags are not turned into bold type, and
    // the %@ is not taken for a placeholder to fill.
    for (const Refusal &r : {Refusal{QStringLiteral("Wrong <b>password</b> %@"), QStringLiteral("Wrong <b>password</b> %@")},
                             Refusal{QString(), f1}}) {
        closeWindowToasts();
        // The refusal is captured by copy, because the fake keeps the handler after this pass has
        // ended and a reference would then dangle.
        fake().setAnswerHandler([r](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
            if (request.name == "SetSignIn")
                return {qm::test::signInRefusal(QStringLiteral("Deezer"), r.message)};
            return {};
        });
        // Typed anew in each pass, since a refusal empties the field; an empty one would give the
        // empty-input toast and send nothing. The user name stays from before.
        signIn->passwordTextField()->setText(QStringLiteral("pw"));
        QTest::keyClick(signIn->passwordTextField(), Qt::Key_Return);
        ASSERT_TRUE(waitSent(fake(), "SetSignIn", ++signIns));
        EXPECT_EQ(sent(fake(), "SetSignIn").last().values, (QStringList{"Deezer", "bob", "pw"}));
        ASSERT_TRUE(pumpUntil([&] { return !windowToasts().isEmpty(); }));
        EXPECT_EQ(windowToasts(), QStringList{r.shown});
        EXPECT_TRUE(signIn->passwordTextField()->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), signIn->passwordTextField());
        EXPECT_TRUE(signIn->signInButton()->isEnabled());
        EXPECT_EQ(signIn->state(), 1);
    }
    // Taken away so that the next sign-in is not refused: it must still be waiting when the other
    // speaker's refusal comes in.
    fake().setAnswerHandler({});
    // Another speaker's refusal does nothing here.
    closeWindowToasts();
    signIn->passwordTextField()->setText(QStringLiteral("pw"));
    signIn->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetSignIn", ++signIns));
    qm::test::NotificationRecorder answers({QString(kCPMSignInStatusNotification)});
    fakeOf(other).pushEvent(qm::test::signInRefusal(QStringLiteral("Deezer"), QStringLiteral("not yours")));
    ASSERT_TRUE(answers.waitForCount(1));
    // The cast to a void pointer gives the address of the complete object, whichever base class
    // the speaker's pointer is typed as, so it can be compared with the recorded sender.
    EXPECT_EQ(answers.records()[0].object, dynamic_cast<const void *>(other.get()));
    pumpMainQueue();
    EXPECT_TRUE(windowToasts().isEmpty());
    // The earlier refusal's overlay may still be on its way out on a loaded machine: the wait's
    // own overlay is the one that stays.
    EXPECT_TRUE(pumpUntil([&] { return overlays(signIn->presentedView()) == 1; }))
        << overlays(signIn->presentedView()) << " overlays";

    // Accepted: the account line.
    fake().pushEvent(qm::test::signInAnswer(QStringLiteral("Deezer"), true, QStringLiteral("bob@example.com")));
    ASSERT_TRUE(pumpUntil([&] { return signIn->state() == 2; }));
    pumpMainQueue();
    EXPECT_EQ(signIn->presentedView(), signIn->signOutView());
    EXPECT_EQ(signIn->signOutLabel()->text(), qm::localized("HTS_SID_MIX_ACCOUNT").replace(QLatin1String("%@"), QLatin1String("bob@example.com")));
    processEvents();
    qm::test::renderToPng(signIn->view(), QStringLiteral("signin_window_state2_deezer"));

    // Sign out, Cancel: nothing sent, the state stays; OK: "CPMSetSignOut" with the name.
    auto *signOut = qobject_cast<QPushButton *>(signIn->outlet(QStringLiteral("signOutButton")));
    ASSERT_NE(signOut, nullptr);
    // Must be called before the click on Sign out: the timer answers the confirmation while it is
    // up, and the lines after the click already expect it to be gone.
    const auto answerIn = [&](const char *button, bool render) {
        // The button's name and the render flag are copied, because this call's parameters no
        // longer exist when the timer fires 50 ms later.
        QTimer::singleShot(50, [&, button, render] {
            QWidget *popup = signIn->minipopupwindowobj();
            if (!popup)
                return;
            if (render)
                qm::test::renderToPng(popup, QStringLiteral("signin_window_signout_confirmation"));
            if (auto *b = qobject_cast<QPushButton *>(signIn->outlet(QString::fromLatin1(button))))
                b->click();
        });
    };
    answerIn("cancelButton", true);
    signOut->click();
    pumpMainQueue();
    EXPECT_EQ(signIn->miniPopup(), nullptr);
    EXPECT_EQ(sentCount("SetSignOut"), 0);
    EXPECT_EQ(signIn->state(), 2);
    // The label outlives the popup, so its text can still be read after Cancel.
    EXPECT_EQ(signIn->signOutConfirmationLabel()->text(),
              qm::localized("COM_SID_ARE_U_WANT_SIGN_OUT").replace(QLatin1String("%@"), QLatin1String("Deezer")));
    // Cancel ends the confirmation alone; the sign-in window's own modal session goes on.
    EXPECT_TRUE(qm::ui::ModalRunner::instance().hasSession(menu->modalSession()));

    // Created after the sign-in, so that its first record is the change made by signing out and
    // not an earlier one.
    qm::test::NotificationRecorder stateChanges({QString(ksignInOutViewControllerStateChangedNotificationForSourceList)});
    fake().setAnswerHandler([](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "SetSignOut")
            return {qm::test::signOutAnswer(QStringLiteral("Deezer"))};
        return {};
    });
    answerIn("okButton", false);
    signOut->click();
    ASSERT_TRUE(waitSent(fake(), "SetSignOut"));
    EXPECT_EQ(sent(fake(), "SetSignOut").last().values, QStringList{"Deezer"});
    ASSERT_TRUE(pumpUntil([&] { return signIn->state() == 1; }));
    ASSERT_TRUE(stateChanges.waitForCount(1));
    // Cast to the role first, since the address of a base class part can differ from that of the
    // whole controller, and the recorded one is the role's.
    EXPECT_EQ(stateChanges.records()[0].object, static_cast<const void *>(static_cast<ZQSignInOutWindowRole *>(signIn)));
    EXPECT_FALSE(deezer->isSignedIn());

    // Its speaker gone: state 4.
    post(kZQSpeakerDidDisconnect, {}, other);
    EXPECT_EQ(signIn->state(), 1) << "another speaker's";
    post(kZQSpeakerDidDisconnect);
    // The state is read at once, the error view only after the main queue has run.
    EXPECT_EQ(signIn->state(), 4);
    pumpMainQueue();
    EXPECT_EQ(signIn->presentedView(), signIn->errorView());
    processEvents();
    qm::test::renderToPng(signIn->view(), QStringLiteral("signin_window_state4_deezer"));

    // Closing ends the session and drops the window.
    signIn->closeWindow();
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(menu->loginWindow(), nullptr);
    EXPECT_EQ(menu->modalSession(), 0u);
}

TEST_F(SignInWindowMainWindowTest, ThePasswordIsInNoLogLineAndNoFieldOnceTheWindowClosed)
{
    chooseService(ZQSourceIDDeezer);
    auto *signIn = dynamic_cast<ZQSignInOutWindowController *>(menu->loginWindow());
    ASSERT_NE(signIn, nullptr);
    QPointer<QLineEdit> password = signIn->passwordTextField();
    // Holds characters that XML escapes, and a %@. It must reach the speaker unchanged, neither
    // left escaped nor filled in as a format.
    const QString secret = QStringLiteral("p\"<&'x%@");
    testing::internal::CaptureStderr();
    signIn->loginTextField()->setText(QStringLiteral("bob"));
    password->setText(secret);
    signIn->signInButton()->click();
    // Kept in a variable and asserted later: an assertion failing here would leave the test with
    // the capture still running. Draining the queues next lets late log lines come in before the
    // log is read.
    const bool sentIt = waitSent(fake(), "SetSignIn");
    qm::test::drainQueues();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(sentIt);
    EXPECT_EQ(sent(fake(), "SetSignIn").last().values, (QStringList{"Deezer", "bob", secret}));
    // Both ends of the password are looked for, because an escaped copy would not match as a
    // whole: p&quot;&lt;&amp;'x%@ lacks the p" but still contains x%@.
    EXPECT_FALSE(log.contains(QStringLiteral("x%@"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("p\""))) << log.toStdString();
    // Closed: its fields hold nothing (the window is dropped later).
    signIn->view()->close();
    // Read straight after the close, while the field still exists; once the queues have run, the
    // window and its fields may be gone.
    EXPECT_TRUE(password->text().isEmpty());
    pumpMainQueue();
    processEvents();
    EXPECT_EQ(menu->loginWindow(), nullptr);
}

TEST_F(SignInWindowMainWindowTest, ASignInTheSpeakerDoesNotAnswerSaysSoAndRetrySendsItAgain)
{
    using namespace std::chrono_literals;
    // Made before the sign-in, so that the wait is measured on this clock and the test can pass
    // over it with advance() instead of really waiting.
    qm::test::FakeClock clock;
    auto sirius = sourceOf(speaker, ZQSourceIDSiriusXM);
    sirius->setSignedIn(false);
    fake().setAnswer("SetSignIn", std::string());
    ASSERT_TRUE(chooseService(ZQSourceIDSiriusXM));
    auto *signIn = dynamic_cast<ZQSignInOutWindowController *>(menu->loginWindow());
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return signIn->view()->isVisible(); }));
    pumpMainQueue();
    // Kept because presentedView() changes with the state: after the sign-in it is another view,
    // and the checks at the end look at both.
    QWidget *form = signIn->presentedView();
    ASSERT_NE(form, nullptr);
    signIn->loginTextField()->setText(QStringLiteral("ann"));
    signIn->passwordTextField()->setText(QStringLiteral("pw"));
    signIn->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetSignIn", 1));
    // Saved as the measure for the retry, which has to send the same values without the user
    // typing them again.
    const QStringList asked = sent(fake(), "SetSignIn").last().values;
    EXPECT_EQ(overlays(form), 1);
    EXPECT_EQ(ZQNoAnswerView::shownOnView(form), nullptr);

    // The watchdog ends the wait: the form says why instead of coming back as if nothing was asked.
    clock.advance(46s);
    ASSERT_TRUE(pumpUntil([&] { return ZQNoAnswerView::shownOnView(form) != nullptr; }));
    ZQNoAnswerView *message = ZQNoAnswerView::shownOnView(form);
    EXPECT_TRUE(message->isVisible());
    // The message covers the whole form, so it takes the place of the fields until Retry is
    // pressed.
    EXPECT_EQ(message->geometry(), form->rect());
    EXPECT_EQ(message->messageLabel()->text(), QStringLiteral("No answer from the speaker"));
    EXPECT_TRUE(message->retryButton()->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return overlays(form) == 0; }));
    processEvents();
    qm::test::renderToPng(signIn->view(), QStringLiteral("signin_window_no_answer_siriusxm"));

    // Retry sends the same sign-in again; this time the speaker answers it.
    fake().setAnswer("SetSignIn", qm::test::signInAnswer(sirius->name(), true, QStringLiteral("ann")));
    QTest::mouseClick(message->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitSent(fake(), "SetSignIn", 2));
    EXPECT_EQ(sent(fake(), "SetSignIn").last().values, asked);
    // The message leaves the form as soon as the retry is sent, so `message` is not used from here
    // on.
    EXPECT_EQ(ZQNoAnswerView::shownOnView(form), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return signIn->state() == 2; }));
    EXPECT_EQ(ZQNoAnswerView::shownOnView(signIn->presentedView()), nullptr);
    // Passes the watchdog's time once more after the success: a wait left over from either sign-in
    // would run out now and put its message on one of the two views.
    clock.advance(46s);
    qm::test::drainQueues();
    EXPECT_EQ(ZQNoAnswerView::shownOnView(signIn->presentedView()), nullptr);
    EXPECT_EQ(ZQNoAnswerView::shownOnView(form), nullptr);
}

TEST_F(SignInWindowMainWindowTest, SpotifyOpensNoWindow)
{
    controller->configureServicesSettingsMenu();
    // The log is needed beside the null window: without a line in it, a notification that nobody
    // heard would look just like a refusal to open.
    testing::internal::CaptureStderr();
    qm::NotificationCenter::defaultCenter().post(kZQServicesMenuSettingsNotification,
                                             std::static_pointer_cast<ZQSource>(sourceOf(speaker, ZQSourceIDSpotify)));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(menu->loginWindow(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("No sign-in window"))) << log.toStdString();
}

} // namespace
