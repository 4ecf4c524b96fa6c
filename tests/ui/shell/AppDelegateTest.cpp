// The application delegate on a fake clock: the splash and its progress, the version check and
// the first launch, reopening, the narrow-screen warning, quitting; and the log file.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Log.h"
#include "platform/ProcessSignals.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalOverlay.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQExitConfirmationViewController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQWindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Expected as the last character of the home menu's title, after the localized text; the clock and
// settings titles are compared without it.
constexpr QChar kEscape(0x1B);

// Builds the delegate on recording collaborators and a clock that moves only when a test advances
// it. Each advance is followed by pumping the main queue, because the work that falls due runs
// from there; an expectation placed between the two would still see the old state.
class AppDelegateTest : public qm::test::ShellSpeakersTest
{
protected:
    // The version is process-wide. It has to be set before launch(), which stores it as the last
    // version seen, and the version table below expects exactly this text.
    AppDelegateTest() { QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1")); }

    // By default this prepares a returning user: the current version and the first-launch flag are
    // stored before the delegate starts, so the main window follows the splash. With false the
    // settings stay as the test left them. The returned reference is valid until the delegate is
    // reset or replaced.
    ZQAppDelegate &launch(bool firstLaunchDone = true)
    {
        auto &store = qm::Defaults::standard();
        if (firstLaunchDone) {
            store.setText(kAppVersionKey, QCoreApplication::applicationVersion());
            store.setBool(kFirstLaunchKey, true);
        }
        ZQAppDelegate::Environment environment;
        environment.speakers = &manager;
        environment.players = &players;
        environment.classes = &classes.registry;
        environment.redirectLogs = false;
        // Captures the fixture rather than the value, so a test can change screenWidth after the
        // launch and the delegate sees the new width the next time it asks.
        environment.screenWidth = [this] { return screenWidth; };
        delegate = std::make_unique<ZQAppDelegate>(environment);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        qm::test::pumpMainQueue();
        return *delegate;
    }
    // The delegate goes first, while the clock, the class table and the managers it points to
    // still exist. The pump then runs what its destruction left in the queue, before the base
    // class takes down its own part.
    void TearDown() override
    {
        delegate.reset();
        qm::test::pumpMainQueue();
        ShellSpeakersTest::TearDown();
    }
    // Moves the clock in splash ticks, letting each one run.
    void tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(ZQAppDelegate::kProgressTick);
            qm::test::pumpMainQueue();
        }
    }
    // Jumps over the whole splash in one step; tests that look at the progress use tick() instead.
    void finishSplash()
    {
        clock.advance(ZQAppDelegate::kSplashDuration);
        qm::test::pumpMainQueue();
    }
    // A closed overlay can remain a child of the window for a while, so the dismissed ones are
    // filtered out and only warnings still in force are counted.
    QList<qm::ui::ModalOverlay *> warnings() const
    {
        QList<qm::ui::ModalOverlay *> shown;
        for (auto *overlay : delegate->window()->findChildren<qm::ui::ModalOverlay *>())
            if (!overlay->isDismissed())
                shown << overlay;
        return shown;
    }
    // True only when all three menus are visible. A false result therefore says that at least one
    // is hidden, not that all are.
    bool menusVisible() const
    {
        return delegate->menuItem()->isVisible() && delegate->clockMenu()->isVisible() && delegate->settingsMenuItem()->isVisible();
    }

    qm::test::FakeClock clock;
    qm::test::RecordingShellClasses classes;
    qm::test::RecordingPlayersManager players;
    // Wide enough to give no warning, since the limit tested below is 1200. An empty value stands
    // for having no main screen.
    std::optional<int> screenWidth = 1440;
    // Declared last so that it is destroyed before the members its environment points to.
    std::unique_ptr<ZQAppDelegate> delegate;
};

// A tick is 10 ms: the 1001 ticks of the loop plus 5 more make the 10.06 s noted below. The bar is
// thus full at 10.01 s, and the splash stays for another 0.99 s with the progress standing still.
TEST_F(AppDelegateTest, TheSplashFillsInAThousandAndOneTicksAndEndsAtElevenSeconds)
{
    // Set beforehand so that the last expectation proves the start cleared the flag; without this
    // it would pass on an empty store.
    qm::Defaults::standard().setBool(kNewSpeakerFound, true);
    ZQAppDelegate &app = launch();
    EXPECT_EQ(app.searchingSpeakerTextView()->text(), qm::localized("PC_APP_PENDING_STRING88"));
    EXPECT_FALSE(menusVisible());
    EXPECT_EQ(app.progress()->customProgressIndicatorHeight(), 2.0);
    EXPECT_EQ(app.progress()->customProgressIndicatorTickHeight(), 6.0);
    qm::test::renderToPng(app.splashWindow(), "splash");

    int ticks = 0;
    // The limit of 2000 ends the loop if the search timer never stops, and the count below then
    // fails instead of the test hanging.
    while (app.isSearchTimerRunning() && ticks < 2000) {
        tick(1);
        ++ticks;
    }
    EXPECT_EQ(ticks, 1001);
    ASSERT_TRUE(app.splashWindow());
    EXPECT_GE(app.progressValue(), 1.0f);
    EXPECT_LT(app.progressValue(), 1.001f);
    const float full = app.progressValue();
    tick(5); // the timer stays stopped
    // Exact comparison of floats is right here: with the timer stopped nothing may write the value
    // again.
    EXPECT_EQ(app.progressValue(), full);
    qm::test::renderToPng(app.splashWindow(), "splash-full");

    // 10.06 s have passed; the splash is still up at 10.99 s, and a reopen does nothing.
    clock.advance(930ms);
    qm::test::pumpMainQueue();
    ASSERT_TRUE(app.splashWindow());
    // The return value is true after the splash as well, so it does not tell whether the reopen
    // did anything; the window and the menus do.
    EXPECT_TRUE(app.applicationShouldHandleReopen());
    EXPECT_FALSE(app.window()->isVisible());
    EXPECT_FALSE(menusVisible());
    // 10.06 s + 0.93 s + 0.01 s is exactly 11 s, so together with the check at 10.99 s this pins
    // the end of the splash to one tick.
    clock.advance(10ms);
    qm::test::pumpMainQueue();
    EXPECT_FALSE(app.splashWindow());
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_TRUE(menusVisible());
    EXPECT_FALSE(qm::Defaults::standard().boolValue(kNewSpeakerFound));
}

TEST_F(AppDelegateTest, AfterTheSplashAReopenShowsTheWindowAndTheMenusAlsoDuringTheFirstLaunch)
{
    classes.addTutorial(); // the first launch waits on its tutorial
    ZQAppDelegate &app = launch(false);
    finishSplash();
    EXPECT_EQ(classes.tutorialsMade, 1);
    EXPECT_FALSE(app.window()->isVisible());
    EXPECT_FALSE(menusVisible());
    EXPECT_TRUE(app.applicationShouldHandleReopen());
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_TRUE(menusVisible());
    ZQMainWindowController *controller = app.mainWindowController();
    EXPECT_EQ(controller->homeMenu()->title(), qm::localized("HTS_SID_HOME") + kEscape);
    EXPECT_EQ(controller->clockMenu()->title(), qm::localized("COM_TV_SID_CLOCK"));
    EXPECT_EQ(controller->settingsMenu()->title(), qm::localized("OSD_HOME_SETTINGS"));
    // Stops the test on a wrong count, because the at() calls below need three entries.
    ASSERT_EQ(controller->menuBar()->actions().size(), 3);
    EXPECT_EQ(controller->menuBar()->actions().at(0), app.menuItem());
    EXPECT_EQ(controller->menuBar()->actions().at(1), app.clockMenu());
    EXPECT_EQ(controller->menuBar()->actions().at(2), app.settingsMenuItem());
}

// Only a stored version equal to the running one together with a set flag skips the first launch.
// With 1.9.9 stored and the flag set, for example, the flag is cleared, one tutorial is made, the
// main window stays hidden, and 2.0.1 is stored.
TEST_F(AppDelegateTest, TheVersionCheckDecidesTheFirstLaunch)
{
    struct Case
    {
        const char *what;
        QString stored;      // null: nothing stored
        bool firstLaunchDone;
        // The flag as it stands right after the splash, while the tutorial is still open; it is
        // false wherever the first launch has begun but not finished.
        bool firstLaunchAfter;
        bool mainWindowAtOnce;
    };
    const QString version = QStringLiteral("2.0.1");
    const Case cases[] = {
        {"nothing stored", QString(), true, false, false},
        {"another version", QStringLiteral("1.9.9"), true, false, false},
        {"same version, done", version, true, true, true},
        {"same version, not done", version, false, false, false},
    };
    classes.addTutorial();
    for (const Case &c : cases) {
        // Settings of its own for each case; otherwise the version written by one start would
        // decide the next, and "nothing stored" could not be tested.
        qm::Defaults::TestScope scope;
        auto &store = qm::Defaults::standard();
        if (!c.stored.isNull())
            store.setText(kAppVersionKey, c.stored);
        store.setBool(kFirstLaunchKey, c.firstLaunchDone);
        store.setBool(kNewSpeakerFound, true);
        // The counter runs on across the cases, so each one compares the difference from here.
        const int tutorials = classes.tutorialsMade;
        // False keeps the helper from overwriting the version and flag just stored for this case.
        launch(false);
        delegate->endSplash();
        qm::test::pumpMainQueue();
        EXPECT_EQ(store.textValue(kAppVersionKey), version) << c.what;
        EXPECT_EQ(store.boolValue(kFirstLaunchKey), c.firstLaunchAfter) << c.what;
        EXPECT_EQ(delegate->window()->isVisible(), c.mainWindowAtOnce) << c.what;
        EXPECT_EQ(classes.tutorialsMade - tutorials, c.mainWindowAtOnce ? 0 : 1) << c.what;
        EXPECT_FALSE(store.boolValue(kNewSpeakerFound)) << c.what;
        // Ends this start inside the loop, while the settings scope of the case is still in place,
        // so that late work cannot touch the settings of the next one.
        delegate.reset();
        qm::test::pumpMainQueue();
    }
}

// No tutorial is registered here, unlike in the tests above. The first launch then has nothing to
// wait for: it completes at once, sets its flag and goes on to the main window.
TEST_F(AppDelegateTest, AFreshStartWithoutTheFirstLaunchWindowsReachesTheMainWindow)
{
    qm::Defaults::standard().remove(kAppVersionKey);
    ZQAppDelegate &app = launch(false);
    finishSplash();
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_TRUE(menusVisible());
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kFirstLaunchKey));
    EXPECT_EQ(players.mode, 0);
}

TEST_F(AppDelegateTest, NarrowScreensAreWarnedOnceAtATime)
{
    ZQAppDelegate &app = launch();
    finishSplash();
    struct Case
    {
        const char *what;
        std::optional<int> width;
        bool warned;
    };
    // The limit itself is still wide enough: 1200 passes and 1199 warns. A missing screen counts
    // as narrow.
    const Case cases[] = {{"1200 points", 1200, false}, {"1199 points", 1199, true}, {"no main screen", std::nullopt, true}};
    for (const Case &c : cases) {
        screenWidth = c.width;
        app.displayReconfigurationCallback();
        app.displayReconfigurationCallback(); // every change tests again, one warning at most
        qm::test::pumpMainQueue();
        // Must stop the test on a mismatch, since front() below needs an entry. The count is also
        // meaningful only because each warned case closes its overlay before the next case starts.
        ASSERT_EQ(warnings().size(), c.warned ? 1 : 0) << c.what;
        if (!c.warned)
            continue;
        qm::ui::ModalOverlay *overlay = warnings().front();
        EXPECT_EQ(overlay->parentWidget(), app.window()->contentView()) << c.what; // the title bar stays free
        EXPECT_FALSE(overlay->closesOnBackgroundClick()) << c.what;
        EXPECT_EQ(overlay->animationDirection(), 2) << c.what;
        EXPECT_EQ(overlay->backgroundColor().alpha(), 0) << c.what;
        ZQPopupTextInfoViewController *info = app.longPlayInfoViewController();
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->titleTextField()->text(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH")) << c.what;
        EXPECT_EQ(info->descTextField()->text(), qm::localized("PC_APP_DEFAULT_RESOLUTION")) << c.what;
        // The picture is taken only after the overlay's animation has ended, so it shows the final
        // state.
        EXPECT_TRUE(waitForAnimations(app.window())) << c.what;
        qm::test::renderToPng(app.window(), "narrow-screen-warning");
        // Closing it lets the next change warn again.
        QTest::mouseClick(info->okButton(), Qt::LeftButton);
        qm::test::pumpMainQueue();
        processEvents();
        EXPECT_TRUE(warnings().isEmpty()) << c.what;
        EXPECT_FALSE(app.playErrorOverlay()) << c.what;
    }
}

// The first request is refused and merely opens the confirmation. Yes sets shouldExit at once,
// while quitRequested arrives later through the event loop, which is why the test pumps for it.
TEST_F(AppDelegateTest, QuittingAsksTheMainWindowAndSignalsEndInOrder)
{
    ZQAppDelegate &app = launch();
    finishSplash();
    int quits = 0;
    QObject::connect(&app, &ZQAppDelegate::quitRequested, [&] { ++quits; });
    EXPECT_FALSE(app.mainWindowController()->shouldExit());
    EXPECT_FALSE(app.applicationShouldTerminate()); // asks first
    EXPECT_FALSE(app.mainWindowController()->shouldExit());
    ASSERT_NE(app.mainWindowController()->miniPopup(), nullptr);
    app.mainWindowController()->popupOk(); // the exit confirmation's Yes
    EXPECT_TRUE(app.mainWindowController()->shouldExit());
    qm::test::pumpUntil([&] { return quits == 1; });
    EXPECT_EQ(quits, 1);

    // SIGTERM ends without asking.
    ZQAppDelegate::Environment environment;
    environment.speakers = &manager;
    environment.classes = &classes.registry;
    environment.redirectLogs = false;
    // The assignment destroys the first delegate, so the reference app must not be used after this
    // line. The new delegate is never launched: ending on a signal has to work without a main
    // window.
    delegate = std::make_unique<ZQAppDelegate>(environment);
    int ended = 0;
    QObject::connect(delegate.get(), &ZQAppDelegate::quitRequested, [&] { ++ended; });
    qm::TerminationSignals termination;
    // Essential before the raise below: without an installed handler, SIGTERM would end the whole
    // test process.
    ASSERT_TRUE(termination.isInstalled());
    QObject::connect(&termination, &qm::TerminationSignals::terminationRequested, delegate.get(), &ZQAppDelegate::terminateNow);
    ::raise(SIGTERM);
    // The signal reaches the delegate through the event loop, so the request is waited for rather
    // than expected at once.
    EXPECT_TRUE(qm::test::pumpUntil([&] { return ended == 1; }));
}

// The user's quit has begun and a window asks before it closes (the first start's tutorial does):
// a termination signal then ends that question unanswered and the event loop without asking.
TEST_F(AppDelegateTest, ASignalWhileAQuitAsksEndsTheQuestionAndQuitsWithoutAsking)
{
    ZQAppDelegate &app = launch();
    finishSplash();
    int quits = 0;
    QObject::connect(&app, &ZQAppDelegate::quitRequested, [&] { ++quits; });
    EXPECT_FALSE(app.applicationShouldTerminate());
    app.mainWindowController()->popupOk();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return quits == 1; }));
    EXPECT_FALSE(app.quitsWithoutAsking()); // the windows are asked to close

    auto &modal = qm::ui::ModalRunner::instance();
    QWidget question;
    // Queued before runModal(), which blocks: the call runs inside the modal loop, and so while
    // the question is still open.
    QTimer::singleShot(0, &app, [&app] { app.terminateNow(); });
    // Only bounds a failing run, which would otherwise wait for an answer for ever.
    QTimer unanswered;
    unanswered.setSingleShot(true);
    QObject::connect(&unanswered, &QTimer::timeout, [&modal] { modal.stopModal(); });
    unanswered.start(60s);
    // The abort response shows that terminateNow() ended the question, not an answer from the
    // user.
    EXPECT_EQ(modal.runModal(&question), qm::ui::ModalRunner::kResponseAbort);
    unanswered.stop();
    // The count goes from 1 to 2: the signal requests a quit of its own although the user's
    // request was already made.
    EXPECT_TRUE(qm::test::pumpUntil([&] { return quits == 2; }));
    EXPECT_TRUE(app.quitsWithoutAsking());
    EXPECT_TRUE(app.mainWindowController()->shouldExit());
}

TEST_F(AppDelegateTest, DiscoveryStartsAndNoSpeakerFoundAfterTenSeconds)
{
    // Created before the launch so that a notification sent too early would be counted as well.
    qm::test::NotificationRecorder none({kZQNoSpeakersFound});
    ZQAppDelegate &app = launch();
    // Discovery starts outside this thread's direct control, hence the atomic counter and the
    // polling.
    EXPECT_TRUE(qm::test::pumpUntil([&] { return discovery.starts.load() == 1; }));
    clock.advance(9999ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(none.count(), 0);
    // 9999 ms + 1 ms is exactly 10 s after the launch. The splash lasts 11 s, so the search time
    // runs from the start and not from the appearance of the main window.
    clock.advance(1ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(none.count(), 1);
    EXPECT_FALSE(app.speakerList()->hasNoDeviceFoundTimer());
}

TEST_F(AppDelegateTest, TheExitConfirmationAsksAndAnswersThroughItsCompletion)
{
    ZQExitConfirmationViewController confirmation;
    std::vector<bool> answers;
    confirmation.setCompletion([&](bool yes) { answers.push_back(yes); });
    // Called by hand because nothing presents the controller here; the texts are checked after it.
    confirmation.viewDidLoad();
    EXPECT_EQ(confirmation.descTextField()->text(), qm::localized("HTS_SID_WANT_TO_EXIT"));
    EXPECT_FALSE(confirmation.titleTextField()->text().isEmpty());
    confirmation.okeyButton();
    confirmation.cancelButton();
    // Both answers arrive, in order: the completion stays set after the first one and is called
    // again.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// ---- the log file

TEST_F(AppDelegateTest, LogFileNamesUseTheTwentyFourHourClock)
{
    struct Case
    {
        QTime time;
        const char *name;
    };
    const Case cases[] = {
        {QTime(14, 5, 9), "QuillmeshPCController-03-03-2025-14-05-09.log"},
        {QTime(2, 5, 9), "QuillmeshPCController-03-03-2025-02-05-09.log"},
        {QTime(0, 30, 0), "QuillmeshPCController-03-03-2025-00-30-00.log"},
        {QTime(12, 0, 1), "QuillmeshPCController-03-03-2025-12-00-01.log"},
        {QTime(23, 59, 59), "QuillmeshPCController-03-03-2025-23-59-59.log"},
    };
    for (const Case &c : cases) {
        ZQAppDelegate::Environment environment;
        environment.speakers = &manager;
        environment.classes = &classes.registry;
        environment.now = [&c] { return QDateTime(QDate(2025, 3, 3), c.time); };
        ZQAppDelegate app(environment);
        EXPECT_EQ(app.generateFileNameWithExtension(QStringLiteral(".log")), QString::fromLatin1(c.name))
            << c.time.toString().toStdString();
    }
}

// Standard error and output of this process go to the log until the test ends.
class RedirectedStreams
{
public:
    // Keeps duplicates of the original descriptors, since the redirection replaces what 1 and 2
    // refer to. The object owns both duplicates and closes them when it ends.
    RedirectedStreams() : m_err(::dup(2)), m_out(::dup(1)) {}
    ~RedirectedStreams()
    {
        // Flushing comes before the restoring: text still buffered belongs to the log and would
        // otherwise come out on the original stream.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_err, 2);
        ::dup2(m_out, 1);
        ::close(m_err);
        ::close(m_out);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }

private:
    int m_err;
    int m_out;
};

TEST_F(AppDelegateTest, TheLogTakesLaterStandardErrorAndOutputAndSurvivesABrokenPipe)
{
    QTemporaryDir state;
    const QString folder = state.path() + QStringLiteral("/Quillmesh");
    QString path;
    // Two starts within the same second share the file: the second appends.
    for (const int start : {1, 2}) {
        const QTime time(14, 5, 9);
        // Stands before the delegate, so it is destroyed after it and the streams return at the
        // end of each round. The expectations after the loop therefore report to the original
        // streams.
        RedirectedStreams streams;
        ZQAppDelegate::Environment environment;
        environment.speakers = &manager;
        environment.classes = &classes.registry;
        // The folder does not exist yet; creating it, with access for the owner only, is part of
        // what is tested.
        environment.logDirectory = folder;
        environment.now = [time] { return QDateTime(QDate(2025, 3, 3), time); };
        ZQAppDelegate app(environment);
        ASSERT_TRUE(app.redirectLogsToDocuments());
        path = folder + QLatin1Char('/') + app.generateFileNameWithExtension(QStringLiteral(".log"));
        std::fprintf(stderr, "error of start %d\n", start);
        std::printf("output of start %d\n", start);
        qm::log(QStringLiteral("log line of start %1").arg(start));
        // Standard output may be buffered, so its line is pushed into the file before the round
        // goes on.
        std::fflush(stdout);
        if (start == 2) {
            // A write to a connection whose peer has gone.
            struct sigaction previous{};
            ::sigaction(SIGPIPE, nullptr, &previous);
            // By default SIGPIPE ends the process. With the logger installed the write below
            // merely fails, and the handler's line lands in the log. The handler is process-wide,
            // so the earlier one is saved first and put back afterwards.
            qm::installBrokenPipeLogger();
            int pair[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            ::close(pair[1]);
            EXPECT_LT(::write(pair[0], "x", 1), 0);
            ::close(pair[0]);
            ::sigaction(SIGPIPE, &previous, nullptr);
        }
    }
    EXPECT_TRUE(path.endsWith(QStringLiteral("QuillmeshPCController-03-03-2025-14-05-09.log")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char *line : {"error of start 1", "output of start 1", "log line of start 1", "error of start 2",
                             "output of start 2", "log line of start 2", "SigPipe Occured"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(text.contains(QStringLiteral("Log File in Redirected"))); // the banner went to the old stream
    // Compares first occurrences. If the second start had truncated the file, the lines of the
    // first would be missing, which the loop above already checks.
    EXPECT_LT(text.indexOf(QStringLiteral("start 1")), text.indexOf(QStringLiteral("start 2"))); // appended
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type bits from the mode, leaving the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppDelegateTest, ALogThatCannotBeOpenedLeavesStandardErrorWithAReason)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // No folder can be created under /proc, so opening fails whatever the user's rights. The pipe
    // stands in for the stream that gets the reason, which lets the test read it and leaves the
    // real standard error alone.
    EXPECT_FALSE(ZQAppDelegate::redirectLogsToFile(QStringLiteral("/proc/no-such-folder/x.log"), pipe[1], pipe[1]));
    ::close(pipe[1]);
    // Zeroed and read with one byte to spare, so the text is terminated even when the message
    // fills the buffer. The writing end is closed by then, so the read returns at once even if
    // nothing was written.
    char buffer[512] = {};
    const auto n = ::read(pipe[0], buffer, sizeof buffer - 1);
    ::close(pipe[0]);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buffer).find("stays on standard error"), std::string::npos) << buffer;
}

} // namespace
