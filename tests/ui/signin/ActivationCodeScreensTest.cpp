// The activation-code sign-in screens (Pandora, iHeartRadio): the code request, the answers they
// take and those they leave, the link to the activation page, Continue and the registration
// answers, and the screens as a root shows them.

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "platform/Settings.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QImage>
#include <QTest>
#include <QTextDocument>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Stands in for the root that owns a sign-in screen and counts the two reports a screen can make,
// so a test can tell a received code from a completed sign-in.
class ActivationCodeDelegate : public ZQRegisterSpeakerControllerDelegate
{
public:
    void registerSpeakerControllerDidSignIn(ZQShellComponent *) override { ++signIns; }
    void registerSpeakerControllerCodeRecieved(ZQShellComponent *) override { ++codes; }
    int signIns = 0;
    int codes = 0;
};

// Builds the speaker's DeviceInfo answer. The code and the address are escaped so that markup
// characters in them stay text inside the XML; the service name and the status are inserted as
// they are. The four values go in with a single arg() call, so a percent sign and digit inside one
// value are not taken for another placeholder.
std::string activationCodeDeviceInfo(const QString &cpname, const QString &code, const QString &status,
                                     const QString &address)
{
    return qm::test::cpmAnswerText(QStringLiteral("DeviceInfo"),
                                   QStringLiteral("<cpname>%1</cpname><registrationcode>%2</registrationcode>"
                                                  "<signinstatus>%3</signinstatus><registrationurl>%4</registrationurl>")
                                       .arg(cpname, code.toHtmlEscaped(), status, address.toHtmlEscaped()));
}

class ActivationCodeScreensTest : public qm::test::SignInTest
{
protected:
    // Sets up the base fixture first, because the players manager needs its registry.
    void SetUp() override
    {
        SignInTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function only, so this one has to
        // check for it and stop as well.
        if (HasFatalFailure())
            return;
        // The Pandora error table is read through the players manager.
        players = std::make_unique<ZQPlayersManager>(&registry);
    }
    // The players manager holds a pointer to the base fixture's registry, so it goes first.
    void TearDown() override
    {
        players.reset();
        SignInTest::TearDown();
    }
    template<class Screen>
    std::unique_ptr<Screen> screenNamed(const char *name)
    {
        // Hands the fixture's counting delegate to the screen, so that its reports land in
        // `delegate`.
        return SignInTest::screenNamed<Screen>(QString::fromLatin1(name), &delegate);
    }
    // The link rectangle's centre in the label, or (-1, -1).
    static QPoint linkCentre(ZQHyperlinkTextField *label)
    {
        const auto infos = label->hyperlinkInfos();
        // The point (-1, -1) lies outside the label, so a click there hits no link and a missing
        // link shows up as a failed check.
        return infos.empty() ? QPoint(-1, -1) : infos.front().rect.center().toPoint();
    }
    // Runs the label's HTML through a text document, so that the comparison is with the text a
    // user reads, free of tags and entities.
    static QString plainOf(QLabel *label)
    {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }

    ActivationCodeDelegate delegate;
    // Null until SetUp() has got past the base fixture.
    std::unique_ptr<ZQPlayersManager> players;
};

TEST(ActivationCodeTemplate, PlaceholderTakesTheAddressWithSchemeWithoutOrNotAtAll)
{
    const QString with = QStringLiteral("http://www.example.com/p");
    const QString without = QStringLiteral("www.example.com/p");
    struct Row
    {
        QString joined;
        QString templ;
        QString filled;
    };
    // The first row replaces the address with its scheme. The second finds it without the scheme,
    // and the placeholder then brings an extra space after it. The third holds both forms: the one
    // with the scheme wins and the bare one stays as text. The last has no address, so the
    // template equals the text and filling it changes nothing.
    const QList<Row> rows = {
        {"Go to http://www.example.com/p now", "Go to %@ now", "Go to https://partner.example/act now"},
        {"Go to www.example.com/p now", "Go to %@  now", "Go to https://partner.example/act  now"},
        {"Go to www.example.com/p or http://www.example.com/p", "Go to www.example.com/p or %@",
         "Go to www.example.com/p or https://partner.example/act"},
        {"No address here", "No address here", "No address here"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.joined.toStdString());
        const QString templ = ZQActivationCode::pandoraTemplate(row.joined, with, without);
        EXPECT_EQ(templ, row.templ);
        // Filling is checked on the template just made, so the two steps are also shown to fit
        // together.
        EXPECT_EQ(ZQActivationCode::fillTemplate(templ, QStringLiteral("https://partner.example/act")), row.filled);
    }
}

TEST_F(ActivationCodeScreensTest, PandoraShowsTheCodeFromItsOwnAnswerAndLinksTheAddress)
{
    auto screen = screenNamed<ZQPandoraRegisterSpeakerController>("ZQPandoraRegisterSpeakerController");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    EXPECT_EQ(screen->codeButton()->text(), qm::localized("HTS_REGISTER_FOR_FREE"));
    EXPECT_EQ(screen->continueButton()->text(), qm::localized("Continue"));
    EXPECT_EQ(screen->cancelButton()->text(), qm::localized("COM_SID_CANCEL"));
    EXPECT_EQ(screen->infoText2()->text(), qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"));
    EXPECT_EQ(screen->infoText3()->text(), qm::localized("PC_APP_PANDORA_REGISTERMESSAGE_3"));
    // The placeholder shows that the address was found in the localized text; without it a later
    // address would have no place to go.
    EXPECT_TRUE(screen->labelTemplate().contains(QStringLiteral("%@"))) << screen->labelTemplate().toStdString();
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_pandora_signin"));

    screen->codeButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("Pandora")});
    // The overlay marks the request as pending and stays until an answer meant for this screen
    // comes in.
    EXPECT_EQ(overlays(screen->view()), 1);
    EXPECT_TRUE(opened.isEmpty()) << "the code button opens no page";

    // Another speaker's answer, or one naming another service: nothing, the overlay stays.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("XX")},
                                      {kRegistrationURLTagName, QStringLiteral("https://x.example/")}}, other);
    // The right speaker but the wrong service: both have to match before an answer is taken.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Amazon")}, {kZQRegistrationCodeKey, QStringLiteral("YY")},
                                      {kRegistrationURLTagName, QStringLiteral("https://y.example/")}});
    EXPECT_EQ(overlays(screen->view()), 1);
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    EXPECT_EQ(delegate.codes, 0);

    // Its own answer, decoded on the speaker's side, with the sign-in status "1": the code, no sign-in.
    qm::test::NotificationRecorder infos({QString(kCPMDeviceInfoNotification)});
    // Sent as raw text from the fake speaker and not posted as a notification, so the decoding of
    // the answer is covered too. The status is "1" on purpose, to show that a code in the answer
    // takes precedence over it.
    fake().pushEvent(activationCodeDeviceInfo(QStringLiteral("Pandora"), QStringLiteral("AB12"), QStringLiteral("1"),
                                              QStringLiteral("https://partner.example/act")));
    // The recorder shows that the notification was posted; the main queue is then emptied so that
    // the screen has handled it as well before anything is checked.
    ASSERT_TRUE(infos.waitForCount(1));
    pumpMainQueue();
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_EQ(screen->presentedView(), screen->codeRecievedView());
    // The code follows the localized text after one space.
    EXPECT_EQ(screen->infoText2()->text(),
              QStringLiteral("%1 AB12").arg(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE")));
    EXPECT_EQ(screen->pandoraLink(), QStringLiteral("https://partner.example/act"));
    EXPECT_EQ(delegate.codes, 1);
    // The same status without a code does count as a sign-in, as the failed-answers test below
    // shows.
    EXPECT_EQ(delegate.signIns, 0);
    ZQHyperlinkTextField *label = screen->codeRecievedTopLabel();
    EXPECT_EQ(plainOf(label), ZQActivationCode::fillTemplate(screen->labelTemplate(), QStringLiteral("https://partner.example/act")));
    const auto links = label->hyperlinkInfos();
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front().url, QStringLiteral("https://partner.example/act"));
    const QPoint at = linkCentre(label);
    // The pointer shape and the click are both tested at the link's own rectangle, so the link
    // must be laid out where it reports itself to be.
    EXPECT_EQ(label->cursorShapeAt(at), Qt::PointingHandCursor);
    QTest::mouseClick(label, Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://partner.example/act")});

    // Pending layout and paint events are handled first, so the picture shows the code view and
    // not the state before the switch.
    processEvents();
    const QImage image = qm::test::renderImage(screen->view());
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_pandora_code"));
    // The link's colour is drawn under the link.
    const QPoint inView = label->mapTo(screen->view(), links.front().rect.toRect().topLeft());
    const QRect linkRect(inView, links.front().rect.size().toSize());
    bool linkColoured = false;
    for (int y = linkRect.top(); y <= linkRect.bottom() && !linkColoured; ++y)
        for (int x = linkRect.left(); x <= linkRect.right() && !linkColoured; ++x) {
            // Turns view points into image pixels, since the picture can be larger than the view:
            // at twice the size, point 10 reads pixel 20. Multiplying before the integer division
            // keeps the fraction from being lost.
            const QColor c = image.pixelColor(x * image.width() / screen->view()->width(),
                                              y * image.height() / screen->view()->height());
            // A pixel matches when red, green and blue each lie within 25 of 40, 157 and 253. The
            // margin allows for blended letter edges, and one match is enough.
            linkColoured = qAbs(c.red() - 40) < 25 && qAbs(c.green() - 157) < 25 && qAbs(c.blue() - 253) < 25;
        }
    EXPECT_TRUE(linkColoured);

    // A second code with a new address: the label is made again from the kept template.
    screen->codeButton()->click();
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("CD34")},
                                      {kRegistrationURLTagName, QStringLiteral("https://other.example/go")}});
    // After the first answer the label's text holds a real address and no placeholder, so the
    // second can be put in only by starting from the kept template again.
    EXPECT_EQ(plainOf(label), ZQActivationCode::fillTemplate(screen->labelTemplate(), QStringLiteral("https://other.example/go")));
    ASSERT_FALSE(label->hyperlinkInfos().empty());
    EXPECT_EQ(label->hyperlinkInfos().front().url, QStringLiteral("https://other.example/go"));
    EXPECT_TRUE(screen->infoText2()->text().endsWith(QStringLiteral(" CD34")));
    // A repeated code is reported again and not treated as already known.
    EXPECT_EQ(delegate.codes, 2);

    // An address that is not a web page, or markup in a code: plain text, no link.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("<b>E5</b>")},
                                      {kRegistrationURLTagName, QStringLiteral("javascript:alert(1)")}});
    // No new request was made before this answer: a matching answer that carries a code is taken
    // at any time. Its address still appears as text, so the user can see what the speaker sent.
    EXPECT_TRUE(label->hyperlinkInfos().empty());
    EXPECT_TRUE(plainOf(label).contains(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(screen->infoText2()->text().endsWith(QStringLiteral(" <b>E5</b>")));
    // The plain text format is what makes the tags in the code appear as characters and not as
    // bold type.
    EXPECT_EQ(screen->infoText2()->textFormat(), Qt::PlainText);
}

TEST_F(ActivationCodeScreensTest, FailedAnswersCountOnlyWhileACodeWasAskedFor)
{
    auto screen = screenNamed<ZQPandoraRegisterSpeakerController>("ZQPandoraRegisterSpeakerController");
    ASSERT_NE(screen, nullptr);
    // The failed answer names no service, so the screen can tie it to itself only by having a
    // request of its own out.
    const QVariantMap failed{{kZQResponseErrorCodeKey, QStringLiteral("7")}, {kZQResponseErrorMessageKey, QStringLiteral("No code")}};
    // No request is out yet, so the same answer that raises a toast further down is ignored here.
    post(kCPMDeviceInfoNotification, failed);
    EXPECT_TRUE(toasts().isEmpty());
    screen->codeButton()->click();
    post(kCPMDeviceInfoNotification, failed);
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("No code")});
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    // The failure ends the request, so another failed answer would again be ignored.
    EXPECT_FALSE(screen->codeRequestOut());
    closeToasts();
    // Without a code, the status "1" tells the root of a sign-in.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQSignInStatus, QStringLiteral("1")}});
    // With no code in it, the answer's status decides, and it says the device is already
    // registered.
    EXPECT_EQ(delegate.signIns, 1);
    EXPECT_EQ(delegate.codes, 0);
}

TEST_F(ActivationCodeScreensTest, ContinueChecksTheRegistrationAndOnlyTheSelectedSpeakerAnswers)
{
    auto screen = screenNamed<ZQPandoraRegisterSpeakerController>("ZQPandoraRegisterSpeakerController");
    ASSERT_NE(screen, nullptr);
    // Brings the screen to its code view, where Continue applies.
    screen->codeButton()->click();
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("AB12")},
                                      {kRegistrationURLTagName, QStringLiteral("https://partner.example/act")}});
    screen->continueButton()->click();
    EXPECT_EQ(lastValues("CheckRegistrationComplete"), QStringList{QStringLiteral("Pandora")});
    EXPECT_EQ(overlays(screen->view()), 1);

    // Another speaker's registration: nothing; its error: the overlay goes, no toast.
    post(kCPMPandoraRegistrationNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQSignInStatus, QStringLiteral("1")}}, other);
    EXPECT_EQ(overlays(screen->view()), 1);
    EXPECT_EQ(delegate.signIns, 0);
    // Errors differ from registrations here: one from another speaker still ends the waiting, but
    // its text is not shown.
    post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("other")}, {kZQErrorCodeKey, QStringLiteral("1")}}, other);
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_TRUE(toasts().isEmpty());

    // Its own error: the toast only while its window is key, with the error table's comment.
    auto *elsewhere = make<QWidget>();
    elsewhere->resize(200, 100);
    ASSERT_TRUE(showAndWait(elsewhere));
    elsewhere->activateWindow();
    // Activation is asynchronous, so the test waits until the other window is active and the host
    // no longer is; checking too early would find the screen's window still key.
    ASSERT_TRUE(pumpUntil([&] { return elsewhere->isActiveWindow() && !host->isActiveWindow(); }));
    post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("while away")}, {kZQErrorCodeKey, QStringLiteral("-99999")}});
    EXPECT_TRUE(toasts().isEmpty()) << "another window is key";
    // Also checks that the toast was not put on the window that is key instead.
    EXPECT_TRUE(elsewhere->findChildren<ZQToastPopup *>().isEmpty());
    host->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return host->isActiveWindow(); }));
    post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("speaker text")}, {kZQErrorCodeKey, QStringLiteral("-99999")}});
    // The error table has no entry for this code, so the lookup falls back to the speaker's own
    // text.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("speaker text")}) << "an unknown code shows the message";
    closeToasts();
    const QVariantMap &table = players->pandoraErrorList();
    // firstKey() requires a non-empty map, so the check with a known code runs only when the table
    // has loaded entries.
    if (!table.isEmpty()) {
        const QString code = table.firstKey();
        post(kCPMPandoraRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("speaker text")}, {kZQErrorCodeKey, code}});
        // The expected text comes from the same lookup, with the speaker's text as its fallback,
        // so the test does not depend on the wording in the table.
        EXPECT_EQ(toasts(), QStringList{players->pandoraMessage(code, QStringLiteral("speaker text"))});
        closeToasts();
    }
    EXPECT_EQ(screen->presentedView(), screen->codeRecievedView()) << "the code view stays";

    // Status other than "1": the code view stays; "1" tells the root.
    screen->continueButton()->click();
    // Any answer to Continue takes the overlay off, but a status of "0" reports no sign-in and
    // leaves the user on the code view to try again.
    post(kCPMPandoraRegistrationNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQSignInStatus, QStringLiteral("0")}});
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_EQ(delegate.signIns, 0);
    // Continue was not pressed again: the answer counts although no overlay is up any more.
    post(kCPMPandoraRegistrationNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQSignInStatus, QStringLiteral("1")}});
    EXPECT_EQ(delegate.signIns, 1);

    // Cancel: back to the sign-in panel with Sign in enabled, nothing sent.
    ASSERT_TRUE(waitSent(fake(), "CheckRegistrationComplete", 2));
    const int sentBefore = int(fake().requests().size());
    // Disabled by hand so that the check below proves Cancel enables it again.
    screen->signInButton()->setEnabled(false);
    screen->cancelButton()->click();
    EXPECT_EQ(screen->presentedView(), screen->signInView());
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    // Gives anything Cancel might have queued the chance to go out before the count is compared.
    pumpMainQueue();
    EXPECT_EQ(int(fake().requests().size()), sentBefore);
}

// The text is the Pandora browser's toast; the screen adds no alert of its own.
TEST_F(ActivationCodeScreensTest, PandoraRefusedPasswordTakesTheOverlayOffAndEnablesSignIn)
{
    auto screen = screenNamed<ZQPandoraRegisterSpeakerController>("ZQPandoraRegisterSpeakerController");
    ASSERT_NE(screen, nullptr);
    screen->loginTextField()->setText(QStringLiteral("me"));
    screen->passwordTextField()->setText(QStringLiteral("pw"));
    screen->signInButton()->click();
    // The values go out in the order service, user name, password.
    EXPECT_EQ(lastValues("SetSignIn"), (QStringList{"Pandora", "me", "pw"}));
    // Sign in stays disabled while the answer is awaited, which keeps a second press from sending
    // the command again.
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    // The error is posted inside catchAlert() so that an alert raised by it would be noticed and
    // not left open over the test.
    const auto alert = qm::test::catchAlert([&] {
        post(kCPMPandoraSignInErrorNotification, {{kZQErrorMessageKey, QStringLiteral("Wrong password")}, {kZQErrorCodeKey, QStringLiteral("-99999")}});
    });
    EXPECT_FALSE(alert.shown);
    EXPECT_EQ(overlays(screen->view()), 0);
    EXPECT_TRUE(screen->signInButton()->isEnabled());
}

TEST_F(ActivationCodeScreensTest, IHeartRadioShowsTheCodeAloneUnderItsFixedLink)
{
    auto screen = screenNamed<ZQiHeartRadioRegisterSpeakerController>("ZQiHeartRadioRegisterSpeakerController");
    ASSERT_NE(screen, nullptr);
    // The shared code button goes by the name signUpButton on this screen.
    EXPECT_EQ(screen->codeButton()->objectName(), QStringLiteral("signUpButton"));
    EXPECT_EQ(screen->codeButton()->text(), qm::localized("COM_BUTTON_SIGN_UP"));
    ZQHyperlinkTextField *label = screen->codeRecievedTopLabel();
    const auto links = label->hyperlinkInfos();
    ASSERT_FALSE(links.empty()) << label->text().toStdString();
    // The link is there before any code arrives, since its address is fixed. The address is kept
    // without a scheme, so one is put in front to make it a link.
    EXPECT_EQ(links.front().url, QStringLiteral("http://") + ZQActivationCode::iHeartActivationAddress());

    screen->codeButton()->click();
    EXPECT_EQ(lastValues("RegisterDeviceWithCPName"), QStringList{QStringLiteral("iHeartRadio")});
    // Both services use the same notification, so this screen has to leave Pandora's answer alone
    // and keep waiting.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Pandora")}, {kZQRegistrationCodeKey, QStringLiteral("NO")}});
    EXPECT_EQ(overlays(screen->view()), 1);
    // No address comes with this answer and none is needed. The spaces around and inside the code
    // are there to catch any trimming.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("iHeartRadio")}, {kZQRegistrationCodeKey, QStringLiteral(" ab 12 ")}});
    EXPECT_EQ(screen->presentedView(), screen->codeRecievedView());
    EXPECT_EQ(screen->codeLabel()->text(), QStringLiteral(" ab 12 ")) << "shown as received";
    EXPECT_EQ(delegate.codes, 1);
    processEvents();
    qm::test::renderToPng(screen->view(), QStringLiteral("signin_screen_iheartradio_code"));

    // iHeartRadio's registration-error toast shows whether or not its window is key.
    post(kCPMiHeartRegistrationErrorNotification, {{kZQErrorMessageKey, QStringLiteral("iHeart says no")}});
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("iHeart says no")});
    closeToasts();
}

TEST_F(ActivationCodeScreensTest, RootsCoverTheirAreaWithTheScreenUntilTheCodeRegisters)
{
    // What differs between the two services; the steps in the loop are the same for both.
    struct Row
    {
        const char *screen;
        QString identifier;
        QString cpname;
    };
    for (const Row &row : {Row{"ZQPandoraRegisterSpeakerController", ZQSourceIDPandora, QStringLiteral("Pandora")},
                           Row{"ZQiHeartRadioRegisterSpeakerController", ZQSourceIDiHeart, QStringLiteral("iHeartRadio")}}) {
        SCOPED_TRACE(row.screen);
        auto source = sourceOf(speaker, row.identifier);
        // Starts signed out, so that the signed-in state at the end can only come from the
        // registration answer.
        source->setSignedIn(false);
        auto root = std::make_unique<qm::test::SignInScreenRoot>(&registry, QString::fromLatin1(row.screen), row.identifier);
        // The root is prepared in order: its view and source first, then a visible place in the
        // host window, and serviceDidLoad() last, which is when the sign-in screen is put up.
        root->initWithDefaultNib();
        root->setSource(source);
        QWidget *rootView = root->view();
        rootView->setParent(host);
        rootView->setGeometry(host->rect());
        rootView->show();
        root->serviceDidLoad();
        // Both screens share this base class, so one loop can drive either of them.
        auto *screen = dynamic_cast<ZQActivationCodeRegisterSpeakerController *>(root->registerSpeakerController());
        ASSERT_NE(screen, nullptr);
        // The screen appears through the event loop and not within the call above, so its
        // visibility is waited for.
        ASSERT_TRUE(pumpUntil([&] { return screen->view()->isVisible(); }));
        EXPECT_EQ(screen->view()->parentWidget(), rootView);

        // The speaker answers the real commands.
        fake().setAnswerHandler([&row](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
            // The handler answers by command name, so the test runs the whole way from a button
            // through the speaker's text and back, with no notification posted by hand. The first
            // answer carries a code with status "0", the second confirms the registration with
            // status 1.
            if (request.name == "RegisterDeviceWithCPName")
                return {activationCodeDeviceInfo(row.cpname, QStringLiteral("R00T"), QStringLiteral("0"),
                                                 QStringLiteral("https://partner.example/act"))};
            if (request.name == "CheckRegistrationComplete")
                return {qm::test::cpmAnswerText(QStringLiteral("RegisterStatus"),
                                                QStringLiteral("<cpname>%1</cpname><registrationstatus>1</registrationstatus>")
                                                    .arg(row.cpname))};
            // Other commands get no answer.
            return {};
        });
        screen->codeButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return screen->presentedView() == screen->codeRecievedView(); }));
        screen->continueButton()->click();
        // Waits for both effects of the registration: the source is marked signed in, and the root
        // has taken the screen's view out of its own. The screen object is still alive at this
        // point, as the root holds it.
        ASSERT_TRUE(pumpUntil([&] { return source->isSignedIn() && !screen->view()->parentWidget(); }));
        // The handler refers to this pass's row, so it is removed before the loop moves on.
        fake().setAnswerHandler({});
        // The root goes at the end of the pass, so that the next service starts with an uncovered
        // host window.
        root.reset();
    }
}

} // namespace
