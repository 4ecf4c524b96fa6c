// The sign-in window of the Services menu on its own: the class table and each class's texts,
// the states and what the delegate hears, its close, and the maker's web sign-in (Wisp).

#include "ui/signin/SignInFixtures.h"

#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/signin/ZQWispRegistrationPage.h"

#include <QLineEdit>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Takes the source menu's place as the window's delegate: it counts closes and stopModalSession
// calls and notes the state at each change, with no menu or modal session behind it. The window
// gets a raw pointer to it, so the tests declare the delegate before the window, which makes the
// window go first at the end of the scope.
class RecordingWindowDelegate : public ZQSignInOutWindowDelegate
{
public:
    void signInOutViewControllerOnClose() override { ++closes; }
    void stopModalSession(ZQSignInOutWindowRole *) override { ++signOuts; }
    // The call carries no state, so the state is read from the controller when the call arrives. A
    // call delivered late therefore records the state of that moment, not that of the change which
    // caused it.
    void signInOutViewControllerStateChanged(ZQSignInOutWindowRole *controller) override
    {
        // A controller that is not a ZQSignInOutWindowController is recorded as -1, a state no
        // test expects, instead of being dereferenced as null.
        auto *window = dynamic_cast<ZQSignInOutWindowController *>(controller);
        states.push_back(window ? window->state() : -1);
    }
    int closes = 0;
    int signOuts = 0;
    std::vector<int> states;
};

// Adds to the sign-in fixture what these tests share: building a window without the menu, finding
// the request identifier of a sent command, and reading a label by its outlet name.
class SignInOutWindowTest : public qm::test::SignInTest
{
protected:
    // The window of the source `id` on `owner`, its delegate set as the source menu sets it.
    std::unique_ptr<ZQSignInOutWindowController> windowFor(const QString &id, RecordingWindowDelegate *delegate,
                                                           const std::shared_ptr<ZQSpeaker> &owner = nullptr)
    {
        // The same owner serves for the source lookup and as the window's speaker, so the two
        // cannot belong to different speakers. Without an owner it is the fixture's speaker.
        auto made = ZQSignInOutWindowController::controllerForSource(registry, sourceOf(owner ? owner : speaker, id),
                                                                     owner ? owner : speaker);
        // The factory's pointer may be null or of another type; the cast gives null in both cases,
        // and the early return then leaves `made` to delete whatever it holds.
        auto *window = dynamic_cast<ZQSignInOutWindowController *>(made.get());
        if (!window)
            return nullptr;
        // Released only after the cast has succeeded: from here the returned unique_ptr is the one
        // owner. Without the release both pointers would delete the window.
        made.release();
        window->setDelegate(delegate);
        // The delegate is set after the window was built, yet it still hears of the states set
        // while building, because those calls wait in the main queue until this pump. Callers thus
        // get a window whose creation has been fully reported.
        pumpMainQueue();
        return std::unique_ptr<ZQSignInOutWindowController>(window);
    }
    // The request identifier of the last command called `name` the fake received.
    std::string identifierOf(const std::string &name)
    {
        const auto requests = fake().requests();
        // Goes from the newest request to the oldest, because a command can be in the log more
        // than once: GetRadioInfo, for one, is already there from the speaker's first queries.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->name == name)
                return it->header("mobileUUID");
        // Without such a request the result is empty. The callers search it for a fragment, so a
        // command that was not sent fails their check just as one without an identifier does.
        return {};
    }
    static QString text(ZQSignInOutWindowController &window, const char *outlet)
    {
        auto *label = qobject_cast<QLabel *>(window.outlet(QString::fromLatin1(outlet)));
        return label ? label->text() : QStringLiteral("<none>");
    }

};

TEST_F(SignInOutWindowTest, TheClassTableGivesEachServiceItsClassAndTexts)
{
    // The expected texts f1 and f2 are spelled out, so a change of wording in the windows shows up
    // here. The base class's failure text below is looked up by its key instead and follows the
    // resources.
    const QString f1 = QStringLiteral("The username and password you entered do not match an existing account. "
                                      "Please update your username and password and try again.");
    const QString f2 = QStringLiteral("The ID or password is incorrect. Please check them and try again.");
    const QString baseEmpty = QStringLiteral("Please, enter your ID and password.");
    const QString baseFailed = qm::localized("COM_SID_EMAIL_PASSWORD_INCORRECT_PLZ_CHECK_TRY_AGAIN_KR_OR");
    struct Row
    {
        QString id;
        QString className;
        QString title;
        QString empty;
        QString failed;
        // A null line1 or placeholder means that the row does not check that text, not that the
        // window shows none.
        const char *line1;
        const char *placeholder;
    };
    // Rhapsody and Pandora expect the base class's empty-input text, and Pandora its failure text
    // too. The titles cannot be used to derive the messages: the title "Melon" goes with "MelOn"
    // in the message, "SiriusXM" with "Sirius XM", and "7Digital" with "7digital".
    const QList<Row> rows = {
        {ZQSourceIDAmazon, "ZQSignInOutAmazonController", "Amazon Music", "Enter your Amazon ID and password.", f1, nullptr, nullptr},
        {ZQSourceIDRhapsody, "ZQSignInOutRhapsodyController", "Rhapsody", baseEmpty, f1, "HTS_SID_A_VAILD_RHAPSODY_ACCOUNT_IS_REQUIRED_FOR_ACCESS", "COM_EMAIL_ADDRESS"},
        {ZQSourceIDPandora, "ZQSignInOutPandoraController", "Pandora", baseEmpty, baseFailed, "HTS_LOG_IN_PANDORA_MUSIC_JOIN", "COM_TV_SID_EMAIL_KR_E"},
        {ZQSourceIDTuneIn, "ZQSignInOutTuneInController", "TuneIn", "Enter your Tunein ID and password.", f2, "HTS_SID_TUNEIN_ACCOUNT_SIGNIN_SAVE_ACESS", "HTS_SID_USERNAME_OR_EMAIL"},
        {ZQSourceID8Tracks, "ZQSignInOut8TracksController", "8tracks", "Enter your 8Tracks ID and password.", f2, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
        {ZQSourceIDMurfie, "ZQSignInOutMurfieController", "Murfie", "Enter your Murfie ID and password.", f1, "HTS_SID_KICK_CD_MURFIE_YOU_WANT", "COM_TV_SID_EMAIL_KR_E"},
        {ZQSourceIDBugsMusic, "ZQSignInOutBugsController", "Bugs Music", "Enter your Bugs ID and password.", f1, nullptr, "Email / ID"},
        {ZQSourceIDDeezer, "ZQSignInOutDeezerController", "Deezer", "Enter your Deezer ID and password.", f1, "HTS_SID_WELCOME_TO_DEEZER", "COM_TV_SID_EMAIL_KR_E"},
        {ZQSourceIDWispMusic, "ZQSignInOutWispController", "Velmora Wisp Music", "Enter your Wisp Music ID and password.", f1, nullptr, nullptr},
        {ZQSourceIDNapster, "ZQSignInOutNapsterController", "Napster", "Enter your Napster ID and password.", f1, "A valid Napster account is required for access.", "COM_EMAIL_ADDRESS"},
        {ZQSourceIDQobuz, "ZQSignInOutQobuzController", "Qobuz", "Enter your Qobuz ID and password.", f1, "HTS_SID_MUSIC_IS_BACK", "COM_EMAIL_ADDRESS"},
        {ZQSourceIDRdio, "ZQSignInOutRdioController", "Rdio", "Enter your Rdio ID and password.", f1, nullptr, nullptr},
        {ZQSourceIDStitcher, "ZQSignInOutStitcherController", "Stitcher", "Enter your STITCHER ID and password.", f1, nullptr, nullptr},
        {ZQSourceID7digital, "ZQSignInOut7DigitalController", "7Digital", "Enter your 7digital ID and password.", f1, nullptr, "COM_EMAIL_ADDRESS"},
        {ZQSourceIDMelon, "ZQSignInOutMelOnController", "Melon", "Enter your MelOn ID and password.", f1, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
        {ZQSourceIDJuke, "ZQSignInOutJukeController", "JUKE", "Enter your JUKE ID and password.", f1, nullptr, "COM_TV_SID_EMAIL_KR_E"},
        {ZQSourceIDiHeart, "ZQSignInOutiHeartRadioController", "iHeartRadio", "Enter your iHeartRadio ID and password.", f1, nullptr, "COM_TV_SID_EMAIL_KR_E"},
        {ZQSourceIDTidalHiFi, "ZQSignInOutTidalController", "TIDAL", "Enter your Tidal ID and password.", f1, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
        {ZQSourceIDSiriusXM, "ZQSignInOutSiriusXMController", "SiriusXM", "Enter your Sirius XM ID and password.", f1, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
    };
    // Bugs' placeholder key reads as its own words.
    EXPECT_EQ(qm::localized("Email / ID"), QStringLiteral("Email / ID"));
    for (const Row &row : rows) {
        // Adds the class name to each failure in this pass, since the rows share the same lines of
        // checks.
        SCOPED_TRACE(row.className.toStdString());
        auto source = sourceOf(speaker, row.id);
        // The name is checked in three places: here from the source alone, before a window exists,
        // then on the finished window and on its view's object name.
        EXPECT_EQ(ZQSignInOutWindowController::controllerClassForSource(source), row.className);
        RecordingWindowDelegate delegate;
        auto window = windowFor(row.id, &delegate);
        // A window that is missing ends the whole test, not just this row, because the checks
        // below dereference it.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->className(), row.className);
        EXPECT_EQ(window->view()->objectName(), row.className);
        EXPECT_EQ(text(*window, "windowTitle"), row.title);
        EXPECT_EQ(window->emptyInputMessage(), row.empty);
        EXPECT_EQ(window->signinFailedMessage(), row.failed);
        EXPECT_EQ(window->passwordTextField()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(window->passwordTextField()->placeholderText(), qm::localized("OSD_PASSWORD"));
        if (row.line1) {
            EXPECT_EQ(text(*window, "signScreenLine1TextField"), qm::localized(row.line1));
        }
        if (row.placeholder) {
            EXPECT_EQ(window->loginTextField()->placeholderText(), qm::localized(row.placeholder));
        }
        // Only 7digital's reset button opens a page.
        opened.clear();
        // The list of opened pages belongs to the fixture and outlives a row. Were it not emptied
        // just before, the page 7digital opens would still be counted for Melon and the rows after
        // it, giving 1 where 0 is expected.
        qobject_cast<QPushButton *>(window->outlet(QStringLiteral("passwordResetButton")))->click();
        EXPECT_EQ(opened.size(), row.id == ZQSourceID7digital ? 1 : 0);
    }
    // The window here is a temporary that lives until the comparison is done, so the button still
    // exists when its text is read. It is also the one window built without a delegate, so its
    // creation must cope with a null one.
    EXPECT_EQ(qobject_cast<QPushButton *>(windowFor(ZQSourceIDPandora, nullptr)->outlet(QStringLiteral("registerButton")))->text(),
              qm::localized("HTS_REGISTER_FOR_FREE"));

    // Outside the table: the base window; Spotify: none.
    auto unknown = std::make_shared<ZQCPMSource>(QStringLiteral("Other"), QStringLiteral("99"));
    // The source has to be among the speaker's own before windowFor is called, since that looks it
    // up by its id, here "99".
    speaker->cpmSources()->insertSource(unknown);
    EXPECT_EQ(ZQSignInOutWindowController::controllerClassForSource(unknown), QStringLiteral("ZQSignInOutWindowController"));
    RecordingWindowDelegate delegate;
    auto base = windowFor(QStringLiteral("99"), &delegate);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(text(*base, "windowTitle"), QString());
    EXPECT_EQ(base->emptyInputMessage(), baseEmpty);
    EXPECT_EQ(base->signinFailedMessage(), baseFailed);
    opened.clear();
    // The base window must have all three outlets as push buttons: the result of the cast is used
    // unchecked. They can be clicked, but no page belongs to them.
    for (const char *button : {"signUpButton", "registerButton", "passwordResetButton"})
        qobject_cast<QPushButton *>(base->outlet(QString::fromLatin1(button)))->click();
    EXPECT_TRUE(opened.isEmpty()) << "inert links";

    // An empty class name is how the table says that a source has no sign-in window, unlike an
    // unknown source, which gets the base class's name.
    EXPECT_EQ(ZQSignInOutWindowController::controllerClassForSource(sourceOf(speaker, ZQSourceIDSpotify)), QString());
    // The capture surrounds just the factory call, so the log line looked for below must come from
    // it. Google Test allows one capture at a time, so it has to be fetched before another starts.
    testing::internal::CaptureStderr();
    // Calls the factory directly, because windowFor also returns null when its cast fails and
    // could not show that the factory itself made nothing.
    auto spotify = ZQSignInOutWindowController::controllerForSource(registry, sourceOf(speaker, ZQSourceIDSpotify), speaker);
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(spotify, nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("No sign-in window"))) << log.toStdString();

    // Links open the settings' pages, only as http or https.
    RecordingWindowDelegate tidalDelegate;
    auto tidal = windowFor(ZQSourceIDTidalHiFi, &tidalDelegate);
    opened.clear();
    qobject_cast<QPushButton *>(tidal->outlet(QStringLiteral("signUpButton")))->click();
    // Comparing the whole list checks the address and also that one click opens exactly one page.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.com/services/TidalHome")});
}

TEST_F(SignInOutWindowTest, CreationTellsTheDelegateTwiceAndShowsTheFinalScene)
{
    // Set before the window is built, as the window takes its first lasting state from the source:
    // signed out gives state 1.
    sourceOf(speaker, ZQSourceIDDeezer)->setSignedIn(false);
    RecordingWindowDelegate delegate;
    auto window = windowFor(ZQSourceIDDeezer, &delegate);
    ASSERT_NE(window, nullptr);
    // 4 ("Speaker undefined", then "Service undefined"), then 1: told twice, each time of the
    // state current when the block runs.
    EXPECT_EQ(delegate.states, (std::vector<int>{1, 1}));
    EXPECT_EQ(window->state(), 1);
    EXPECT_EQ(window->presentedView(), window->signInView());
    // The text set on the way through state 4 stays in the error field after the change to state
    // 1. It does not show, because the sign-in view is the one presented.
    EXPECT_EQ(window->errorTextField()->text(), QStringLiteral("Service undefined"));
    EXPECT_EQ(text(*window, "signInTitleLabel"), QStringLiteral("Deezer"));
    // The same state twice queues nothing.
    window->setState(1);
    // Without this pump a call queued by mistake would still be waiting, and the count below would
    // be 2 either way.
    pumpMainQueue();
    EXPECT_EQ(delegate.states.size(), 2u);
    // The speaker's device information re-derives the state from the source.
    sourceOf(speaker, ZQSourceIDDeezer)->setSignedIn(true);
    // The source already says signed in, but the window does not notice that by itself: it stays
    // in state 1 until its own speaker's notification arrives.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}}, other);
    EXPECT_EQ(window->state(), 1) << "another speaker's";
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}});
    EXPECT_EQ(window->state(), 2);
    EXPECT_EQ(window->presentedView(), window->signOutView());
    EXPECT_EQ(delegate.states.back(), 2);

    // Amazon's scene follows its source, whatever the state.
    RecordingWindowDelegate amazonDelegate;
    auto amazon = windowFor(ZQSourceIDAmazon, &amazonDelegate);
    sourceOf(speaker, ZQSourceIDAmazon)->setSignedIn(false);
    // State 4 leads other windows to the error view. Amazon's window must show the sign-in view
    // even so, because its source is signed out.
    amazon->setState(4);
    pumpMainQueue();
    EXPECT_EQ(amazon->presentedView(), amazon->signInView());
    EXPECT_EQ(text(*amazon, "signInTitleLabel"), QStringLiteral("Amazon Music"));
}

TEST_F(SignInOutWindowTest, ItClosesOnlyWithItsOwnWindowAndEmptiesItsFields)
{
    qm::ui::WindowNotifications::install();
    RecordingWindowDelegate delegate;
    auto window = windowFor(ZQSourceIDQobuz, &delegate);
    ASSERT_TRUE(showAndWait(window->view()));
    auto *another = make<QWidget>();
    ASSERT_TRUE(showAndWait(another));
    another->close();
    // Gives a wrongly reported close the chance to arrive before the count is checked.
    pumpMainQueue();
    EXPECT_EQ(delegate.closes, 0) << "another window's close";
    window->loginTextField()->setText(QStringLiteral("bob"));
    window->passwordTextField()->setText(QStringLiteral("secret"));
    // The recording delegate does not drop the window when it hears of the close, so the test
    // still owns it and can read the emptied fields afterwards.
    qobject_cast<QPushButton *>(window->outlet(QStringLiteral("closeWindowButton")))->click();
    pumpMainQueue();
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_TRUE(window->loginTextField()->text().isEmpty());
    EXPECT_TRUE(window->passwordTextField()->text().isEmpty());
}

TEST_F(SignInOutWindowTest, WispSignsInOnItsPageInTheBrowser)
{
    auto wisp = sourceOf(speaker, ZQSourceIDWispMusic);
    wisp->setSignedIn(false);
    // The number of requests logged so far, used as a start index: names() then lists what was
    // sent from here on and leaves out the speaker's earlier queries.
    const auto from = fake().requests().size();
    // The speaker's first queries asked for its radio information already.
    const int radioInfos = sentCount("GetRadioInfo");
    RecordingWindowDelegate delegate;
    auto window = windowFor(ZQSourceIDWispMusic, &delegate);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(showAndWait(window->view()));
    // Selecting the source selects the service on the window's speaker.
    ASSERT_TRUE(waitSent(fake(), "GetRadioInfo", radioInfos + 1));
    // The whole list is compared, so the order counts and no further command may slip in. Waiting
    // for the new GetRadioInfo first makes sure that the later of the two has arrived.
    EXPECT_EQ(names(fake(), from), (QStringList{"SetCpService", "GetRadioInfo"}));
    EXPECT_EQ(sent(fake(), "SetCpService").last().values, QStringList{"17"});
    EXPECT_EQ(sent(fake(), "GetRadioInfo").last().values, QStringList{"Wisp Music"});
    // Looks for a fragment of the header, as the identifier may hold more than the command's name.
    EXPECT_NE(identifierOf("GetRadioInfo").find("\"requestName\":\"GetRadioInfo\""), std::string::npos)
        << "sent with a request identifier";
    // isVisibleTo asks whether the widget would show if the sign-in view did, so a field hidden on
    // its own account is told apart from one inside a view that is not presented.
    EXPECT_FALSE(window->loginTextField()->isVisibleTo(window->signInView()));
    EXPECT_TRUE(window->outlet(QStringLiteral("wispMusicTextField"))->isVisibleTo(window->signInView()));
    EXPECT_EQ(text(*window, "wispMusicTextField"),
              QStringLiteral("%1\n%2\n%3").arg(qm::localized("HTS_SID_SIGN_IN_VELMORA_ACCOUNT"),
                                               qm::localized("HTS_SID_MUSIC_EXTENSION_OF_YOU"),
                                               qm::localized("HTS_SID_WISP_MUSIC_SYNC_VELMORA_ACCOUNT")));

    // An answer before any Sign in press opens nothing.
    qm::test::NotificationRecorder infos({QString(kCPMDeviceInfoNotification)});
    fake().pushEvent(qm::test::deviceInfoAnswer(QStringLiteral("Wisp Music"), QStringLiteral("0"),
                                                QStringLiteral("https://account.example.com/register?a=1&b=2")));
    // Once the recorder has its notification, the answer has been through the speaker. Without
    // this wait the empty list below could just mean that it had not come in yet.
    ASSERT_TRUE(infos.waitForCount(1));
    pumpMainQueue();
    EXPECT_TRUE(opened.isEmpty());

    // The press is what makes the window act on the next address: the answer pushed below is the
    // same as the one ignored above.
    window->signInButton()->click();
    ASSERT_TRUE(waitSent(fake(), "RegisterDevice"));
    EXPECT_EQ(sent(fake(), "RegisterDevice").last().values, QStringList{});
    // Another service's or another speaker's information does nothing.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Deezer")}, {kRegistrationURLTagName, QStringLiteral("https://a.example.com/")}});
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kZQSignInStatus, QStringLiteral("0")},
                                      {kRegistrationURLTagName, QStringLiteral("https://b.example.com/")}}, other);
    // Neither notification may use up the press either. The speaker's own answer, pushed next,
    // must still find it pending and open its page.
    EXPECT_TRUE(opened.isEmpty());
    fake().pushEvent(qm::test::deviceInfoAnswer(QStringLiteral("Wisp Music"), QStringLiteral("0"),
                                                QStringLiteral("https://account.example.com/register?a=1&b=2")));
    // The pushed answer arrives over the fake speaker's connection at no fixed time, hence the
    // loop. The address must come through with its & intact, both in the opened page and on the
    // waiting scene.
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://account.example.com/register?a=1&b=2")});
    EXPECT_EQ(window->presentedView(), window->wispWaitingScene());
    EXPECT_EQ(window->wispWaitingScene()->address(), QStringLiteral("https://account.example.com/register?a=1&b=2"));
    processEvents();
    qm::test::renderToPng(window->view(), QStringLiteral("signin_window_wisp_waiting"));
    // Once per press.
    post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kZQSignInStatus, QStringLiteral("0")},
                                      {kRegistrationURLTagName, QStringLiteral("https://account.example.com/again")}});
    EXPECT_EQ(opened.size(), 1);

    // Addresses that are not web pages open nothing.
    for (const QString &address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)")}) {
        SCOPED_TRACE(address.toStdString());
        // Each address needs a press of its own. Without one the answer would be ignored whatever
        // its address, and the refusal would not be tested.
        window->signInButton()->click();
        testing::internal::CaptureStderr();
        post(kCPMDeviceInfoNotification, {{kZQCPName, QStringLiteral("Wisp Music")}, {kZQSignInStatus, QStringLiteral("0")},
                                          {kRegistrationURLTagName, address}});
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        // Still 1: the count is that of the proper page opened earlier, and neither address may
        // add to it.
        EXPECT_EQ(opened.size(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("refused"))) << log.toStdString();
        // In the first pass the waiting scene from the earlier press may still be up. A refusal
        // must bring back the form with its button enabled, or the user would wait for a page that
        // never opened.
        EXPECT_EQ(window->presentedView(), window->signInView());
        EXPECT_TRUE(window->signInButton()->isEnabled());
    }

    // Signed in: the speaker is asked for the service's information, the window shows the account.
    const int cpInfos = sentCount("GetCpInfo");
    // The status is now "1" where the earlier answers had "0". The test itself last set the source
    // to signed out, so the isSignedIn() checked at the end can only come from this answer.
    fake().pushEvent(qm::test::deviceInfoAnswer(QStringLiteral("Wisp Music"), QStringLiteral("1"), QStringLiteral("https://c.example.com/")));
    ASSERT_TRUE(waitSent(fake(), "GetCpInfo", cpInfos + 1));
    EXPECT_EQ(sent(fake(), "GetCpInfo").last().values, QStringList{"Wisp Music"});
    EXPECT_NE(identifierOf("GetCpInfo").find("\"requestName\":\"GetCpInfo\""), std::string::npos)
        << "sent with a request identifier";
    ASSERT_TRUE(pumpUntil([&] { return window->state() == 2; }));
    EXPECT_EQ(opened.size(), 1) << "an answer already signed in opens no page";
    EXPECT_TRUE(wisp->isSignedIn());
}

} // namespace
