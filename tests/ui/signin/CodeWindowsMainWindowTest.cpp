// The code flows of the sign-in windows as a user reaches them: the real main window with the
// application's class table, Home > Services > Pandora, iHeartRadio or Amazon on a fake speaker
// that answers the real commands.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/signin/ZQSignInOutCodeControllers.h"

#include <QTest>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Builds the speaker's answer with a code, always with the sign-in status 0. Code and address are
// escaped because a character such as the ampersand in "a=1&b=2" would break the XML. All three
// values go into one arg() call, so a "%3" inside a code is not taken for a placeholder. An empty
// address leaves an empty element.
std::string codeWindowDeviceInfo(const QString &cpname, const QString &code, const QString &address)
{
    return qm::test::cpmAnswerText(QStringLiteral("DeviceInfo"),
                                   QStringLiteral("<cpname>%1</cpname><registrationcode>%2</registrationcode>"
                                                  "<signinstatus>0</signinstatus><registrationurl>%3</registrationurl>")
                                       .arg(cpname, code.toHtmlEscaped(), address.toHtmlEscaped()));
}

// Builds a refusal: the "ng" at the end is what sets it apart from the two other builders, which
// leave that argument out. The method depends on what was asked: the tests use DeviceInfo for a
// code request, RegisterStatus for Continue and SignInStatus for a password.
std::string codeWindowFailure(const QString &method, const QString &cpname, const QString &code, const QString &message)
{
    return qm::test::cpmAnswerText(method,
                                   QStringLiteral("<cpname>%1</cpname><errcode>%2</errcode><errmessage>%3</errmessage>")
                                       .arg(cpname, code, message.toHtmlEscaped()),
                                   QStringLiteral("ng"));
}

// The good answer to CheckRegistrationComplete, with the registration status fixed at 1.
std::string codeWindowRegistered(const QString &cpname)
{
    return qm::test::cpmAnswerText(QStringLiteral("RegisterStatus"),
                                   QStringLiteral("<cpname>%1</cpname><registrationstatus>1</registrationstatus>").arg(cpname));
}

class CodeWindowsMainWindowTest : public qm::test::SignInMainWindowTest
{
protected:
    void SetUp() override
    {
        SignInMainWindowTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so without this
        // check the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // All three services are signed out before the main window opens, so each test finds its
        // window at the start of the code flow.
        for (const QString &id : {QString(ZQSourceIDPandora), QString(ZQSourceIDiHeart), QString(ZQSourceIDAmazon)})
            sourceOf(speaker, id)->setSignedIn(false);
        // The Pandora error table is read through the players manager.
        pandoraTable = std::make_unique<ZQPlayersManager>(&registry);
        openMainWindow();
    }
    void TearDown() override
    {
        // The handler goes first, so the speaker gives no more scripted answers while the objects
        // are torn down. The controller then goes before the players manager, which SetUp() made
        // before opening the main window.
        fake().setAnswerHandler({});
        controller.reset();
        pandoraTable.reset();
        SignInMainWindowTest::TearDown();
    }
    // Home > Services > the service of `id`: its window, shown.
    template<class Window>
    Window *chooseService(const QString &id)
    {
        // The qualified name is needed because this template hides the base function of the same
        // name, which does the actual navigation.
        if (!SignInMainWindowTest::chooseService(id))
            return nullptr;
        // The cast gives null both when there is no window and when it is of another class. The
        // condition below then skips the wait and null is returned. The window stays the menu's,
        // so the pointer is good only as long as the menu keeps it.
        auto *shown = dynamic_cast<Window *>(menu->loginWindow());
        if (shown && !pumpUntil([&] { return shown->view()->isVisible(); }))
            return nullptr;
        pumpMainQueue();
        return shown;
    }
    // The speaker answers `command` with `answer` from now on.
    void answer(const std::string &command, const std::string &answerText)
    {
        // Both strings are captured by value because the handler outlives this call. Each call
        // replaces the previous handler, so only one command has a scripted answer at a time and
        // all others get an empty list.
        fake().setAnswerHandler([command, answerText](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
            if (request.name == command)
                return {answerText};
            return {};
        });
    }

    std::unique_ptr<ZQPlayersManager> pandoraTable;
};

// Goes through Pandora's flow on one window: failed requests, a code, refused and accepted
// registration, sign-out, Cancel and a refused password. State carries over from step to step, so
// the order matters.
TEST_F(CodeWindowsMainWindowTest, PandoraActivatesByCodeOnTheSpeaker)
{
    auto *pandora = chooseService<ZQSignInOutPandoraController>(ZQSourceIDPandora);
    ASSERT_NE(pandora, nullptr);
    EXPECT_TRUE(qm::ui::ModalRunner::instance().hasSession(menu->modalSession()));
    EXPECT_EQ(pandora->state(), ZQSignInOutWindowController::SignIn);
    // Running total of register commands. Raising it before each wait makes waitSent() look for
    // the new command and not be satisfied by an earlier one.
    int registers = 0;

    // A request error, then the maintenance code: their toasts; the sign-in scene stays.
    struct Toast
    {
        std::string answer;
        QString shown;
    };
    // The two rows fail in different ways. The first is a refusal with error code 2. The second is
    // a normal answer whose code is "1000", which must be taken as a maintenance notice and never
    // shown as an activation code.
    for (const Toast &t : {Toast{codeWindowFailure(QStringLiteral("DeviceInfo"), QStringLiteral("Pandora"), QStringLiteral("2"), QStringLiteral("bad")),
                                 QStringLiteral("Request error.")},
                           Toast{codeWindowDeviceInfo(QStringLiteral("Pandora"), QStringLiteral("1000"), QString()),
                                 QStringLiteral("Pandora\u2019s server carry out preventive works and new user cannot be created")}}) {
        // Old toasts are closed before each round, so the wait below cannot end on the previous
        // one and the list holds just the new text.
        closeWindowToasts();
        answer("RegisterDeviceWithCPName", t.answer);
        pandora->registerButton()->click();
        ASSERT_TRUE(waitSent(fake(), "RegisterDeviceWithCPName", ++registers));
        ASSERT_TRUE(pumpUntil([&] { return !windowToasts().isEmpty(); }));
        EXPECT_EQ(windowToasts(), QStringList{t.shown});
        // The overlay may go a little later than the toast comes, so its removal is waited for.
        EXPECT_TRUE(pumpUntil([&] { return overlays(pandora->presentedView()) == 0; }));
        EXPECT_EQ(pandora->presentedView(), pandora->signInView());
    }
    closeWindowToasts();

    // Register: the speaker's code, state 3.
    answer("RegisterDeviceWithCPName", codeWindowDeviceInfo(QStringLiteral("Pandora"), QStringLiteral("AB12"),
                                                             QStringLiteral("https://partner.example/act")));
    pandora->registerButton()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDeviceWithCPName", ++registers));
    EXPECT_EQ(sent(fake(), "RegisterDeviceWithCPName").last().values, QStringList{QStringLiteral("Pandora")});
    // The state is waited for first and the queue pumped after it, because the scene may follow
    // the state with a delay.
    ASSERT_TRUE(pumpUntil([&] { return pandora->state() == ZQSignInOutWindowController::Register; }));
    pumpMainQueue();
    EXPECT_EQ(pandora->presentedView(), pandora->registerScreen());
    // Pandora's label puts the localized caption and a space before the code. The iHeartRadio
    // window below shows the bare code.
    EXPECT_EQ(pandora->infoText2()->text(), QStringLiteral("%1 AB12").arg(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE")));
    ASSERT_FALSE(pandora->infoText1()->hyperlinkInfos().empty());
    EXPECT_EQ(pandora->infoText1()->hyperlinkInfos().front().url, QStringLiteral("https://partner.example/act"));
    processEvents();
    qm::test::renderToPng(pandora->view(), QStringLiteral("signin_window_main_pandora_code"));

    // Continue refused: the table's comment for a known code, the message for an unknown one.
    const QVariantMap &table = pandoraTable->pandoraErrorList();
    // firstKey() below needs a map that is not empty, so the test has to stop here if the table
    // was not loaded.
    ASSERT_FALSE(table.isEmpty()) << "the Pandora error table";
    struct Refusal
    {
        QString code;
        QString shown;
    };
    const QString known = table.firstKey();
    // The expected text for the known code comes from the table itself, so the test does not
    // depend on its wording. The code "-99999" stands for one the table lacks, and there the
    // speaker's own "not yet" must appear.
    for (const Refusal &r : {Refusal{known, pandoraTable->pandoraMessage(known, QStringLiteral("not yet"))},
                             Refusal{QStringLiteral("-99999"), QStringLiteral("not yet")}}) {
        closeWindowToasts();
        answer("CheckRegistrationComplete", codeWindowFailure(QStringLiteral("RegisterStatus"), QStringLiteral("Pandora"), r.code,
                                                              QStringLiteral("not yet")));
        // Counted anew in each round, since the second refusal has to be matched to the second
        // command.
        const int checks = sentCount("CheckRegistrationComplete");
        pandora->continueButton()->click();
        ASSERT_TRUE(waitSent(fake(), "CheckRegistrationComplete", checks + 1));
        EXPECT_EQ(sent(fake(), "CheckRegistrationComplete").last().values, QStringList{QStringLiteral("Pandora")});
        ASSERT_TRUE(pumpUntil([&] { return !windowToasts().isEmpty(); }));
        EXPECT_EQ(windowToasts(), QStringList{r.shown});
        // A refusal leaves the window in the code scene with nothing in progress, so Continue can
        // be pressed again, as the second round does.
        EXPECT_EQ(pandora->state(), ZQSignInOutWindowController::Register);
        EXPECT_FALSE(pandora->registrationInProgress());
    }
    closeWindowToasts();

    // Registered: state 2; signed out afterwards, the code scene again while in progress.
    answer("RegisterDeviceWithCPName", codeWindowDeviceInfo(QStringLiteral("Pandora"), QStringLiteral("CD34"),
                                                             QStringLiteral("https://partner.example/two")));
    pandora->registerButton()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDeviceWithCPName", ++registers));
    // The state is already Register from the first code and would prove nothing, so the new code
    // in the text is what is waited for. Only then is the handler replaced, or the pending
    // register answer could be lost.
    ASSERT_TRUE(pumpUntil([&] { return pandora->infoText2()->text().endsWith(QLatin1String("CD34")); }));
    answer("CheckRegistrationComplete", codeWindowRegistered(QStringLiteral("Pandora")));
    pandora->continueButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return pandora->state() == ZQSignInOutWindowController::SignedIn; }));
    EXPECT_TRUE(sourceOf(speaker, ZQSourceIDPandora)->isSignedIn());
    // Nobody asked for this sign-out: the speaker reports it on its own. The window goes back to
    // the code scene and not to the password panel, which only Cancel brings up below.
    fake().pushEvent(qm::test::signOutAnswer(QStringLiteral("Pandora")));
    ASSERT_TRUE(pumpUntil([&] { return pandora->state() == ZQSignInOutWindowController::Register; }));

    // Cancel: state 1, Sign in enabled.
    pandora->cancelButton()->click();
    pumpMainQueue();
    EXPECT_EQ(pandora->state(), ZQSignInOutWindowController::SignIn);
    EXPECT_TRUE(pandora->signInButton()->isEnabled());

    // A refused password sign-in: the overlay off, its text.
    closeWindowToasts();
    // The same unknown error code as above, so the toast again has to show the speaker's own
    // message.
    answer("SetSignIn", codeWindowFailure(QStringLiteral("SignInStatus"), QStringLiteral("Pandora"), QStringLiteral("-99999"),
                                          QStringLiteral("Wrong password")));
    pandora->loginTextField()->setText(QStringLiteral("me"));
    pandora->passwordTextField()->setText(QStringLiteral("pw"));
    pandora->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "SetSignIn"));
    ASSERT_TRUE(pumpUntil([&] { return !windowToasts().isEmpty(); }));
    EXPECT_EQ(windowToasts(), QStringList{QStringLiteral("Wrong password")});
    EXPECT_TRUE(pumpUntil([&] { return overlays(pandora->presentedView()) == 0; }));
    // After a refusal the button has to be usable for another try.
    EXPECT_TRUE(pandora->signInButton()->isEnabled());
}

// The short form of the code flow. The answer carries an empty address, so the code must appear
// without one, and "x7-K9" shows that its case and hyphen are kept.
TEST_F(CodeWindowsMainWindowTest, IHeartRadioShowsTheSpeakersCode)
{
    auto *iheart = chooseService<ZQSignInOutiHeartRadioController>(ZQSourceIDiHeart);
    ASSERT_NE(iheart, nullptr);
    answer("RegisterDeviceWithCPName", codeWindowDeviceInfo(QStringLiteral("iHeartRadio"), QStringLiteral("x7-K9"), QString()));
    iheart->registerButton()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDeviceWithCPName"));
    EXPECT_EQ(sent(fake(), "RegisterDeviceWithCPName").last().values, QStringList{QStringLiteral("iHeartRadio")});
    ASSERT_TRUE(pumpUntil([&] { return iheart->state() == ZQSignInOutWindowController::Register; }));
    pumpMainQueue();
    EXPECT_EQ(iheart->codeText()->text(), QStringLiteral("x7-K9"));
    processEvents();
    qm::test::renderToPng(iheart->view(), QStringLiteral("signin_window_main_iheartradio_code"));
    // Set only once the code has arrived, because it replaces the handler that answers the
    // register command.
    answer("CheckRegistrationComplete", codeWindowRegistered(QStringLiteral("iHeartRadio")));
    iheart->continueButton()->click();
    ASSERT_TRUE(waitSent(fake(), "CheckRegistrationComplete"));
    EXPECT_EQ(sent(fake(), "CheckRegistrationComplete").last().values, QStringList{QStringLiteral("iHeartRadio")});
    ASSERT_TRUE(pumpUntil([&] { return iheart->state() == ZQSignInOutWindowController::SignedIn; }));
}

// Amazon's flow has no Continue step: the link is reported by the speaker, and the window follows
// the scene it presents, so the waits here look at presentedView() and not at state().
TEST_F(CodeWindowsMainWindowTest, AmazonLinksByCodeAndUnlinkClosesTheWindow)
{
    auto *amazon = chooseService<ZQSignInOutAmazonController>(ZQSourceIDAmazon);
    ASSERT_NE(amazon, nullptr);
    EXPECT_EQ(amazon->presentedView(), amazon->signInView());
    answer("RegisterDeviceWithCPName", codeWindowDeviceInfo(QStringLiteral("Amazon"), QStringLiteral("LINK-42"), QString()));
    amazon->getStarted()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDeviceWithCPName"));
    EXPECT_EQ(sent(fake(), "RegisterDeviceWithCPName").last().values, QStringList{QStringLiteral("Amazon")});
    ASSERT_TRUE(pumpUntil([&] { return amazon->presentedView() == amazon->codeRecivedView(); }));
    EXPECT_EQ(amazon->amzonCode()->text(), QStringLiteral("LINK-42"));
    processEvents();
    qm::test::renderToPng(amazon->view(), QStringLiteral("signin_window_main_amazon_code"));

    // The speaker reports the link.
    fake().setAnswerHandler({});
    // The link arrives as an event pushed by the speaker, after the scripted answers were cleared,
    // so nothing but this event can change the scene.
    fake().pushEvent(qm::test::signInAnswer(QStringLiteral("Amazon"), true, QStringLiteral("me@example.com")));
    ASSERT_TRUE(pumpUntil([&] { return amazon->presentedView() == amazon->signOutView(); }));

    // Unlink, OK: "UICUnregisterDevice", the window closes and its session ends.
    amazon->deauthorizeButton()->click();
    amazon->okButton()->click();
    ASSERT_TRUE(waitSent(fake(), "UnregisterDevice"));
    EXPECT_TRUE(sent(fake(), "UnregisterDevice").last().values.isEmpty());
    // Once the menu has let go of the window, the amazon pointer must not be used again, so the
    // remaining checks go through the menu.
    ASSERT_TRUE(pumpUntil([&] { return menu->loginWindow() == nullptr; }));
    processEvents();
    // A session number of 0 means that no modal session is left, so the main window is no longer
    // held by the closed one.
    EXPECT_EQ(menu->modalSession(), 0u);
}

} // namespace
