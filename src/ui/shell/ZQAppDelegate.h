#pragma once
// The application delegate: the log file, the 11 s splash, the choice between the first-launch
// windows and the main window, the Home, Clock and Settings menus kept hidden until the main window
// is shown, the narrow-screen warning, the media server's restart on activation, the reopen request
// of a second start, and every request to quit. It owns the windows of the main interface (the main
// window, the now-playing window, the splash) and their controllers.
//
// Time runs on the dispatch clock (tests move a fake one); the wall clock that names the log file,
// the main screen's width and the log folder are injectable. Main thread only.

#include "model/ZQAppDelegateLink.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "ui/platform/ModalOverlay.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQDimViewController.h"

class QAction;
class QLabel;
class ZQMainWindowController;
class ZQSpeakerListViewController;
class ZQSpeakersManager;

class ZQAppDelegate : public QObject, public ZQAppDelegateLink, public ZQMainWindowLink
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSplashDuration{11000};
    static constexpr std::chrono::milliseconds kProgressTick{10};
    static constexpr float kProgressStep = 0.001f;
    // The width a main screen needs so that the main window fits.
    static constexpr int kMinimumScreenWidth = 1200;

    struct Environment
    {
        ZQSpeakersManager *speakers = nullptr;   // the registry; the shared one when null
        ZQPlayersManagerRole *players = nullptr; // none: the player pane stays empty
        const ZQShellClassRegistry *classes = nullptr; // the shared table when null
        // The local time that names the log file.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The visible width of the main screen; nothing when there is no main screen. Empty: QScreen.
        std::function<std::optional<int>()> screenWidth;
        // Where the log goes; empty: the application's folder under $XDG_STATE_HOME.
        QString logDirectory;
        // Off in tests that are not about the log (it would take the test's own output).
        bool redirectLogs = true;
        // Off for a smoke start: it checks the main window, and the first launch's windows (the
        // tutorial, the speaker set-up wizard) would wait for a person.
        bool firstLaunchWindows = true;
    };

    explicit ZQAppDelegate(Environment environment);
    // Takes itself out as the application delegate; drops its windows after their controllers.
    ~ZQAppDelegate() override;

    // ---- the platform's delegate operations
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // A reopen request (a second start): the main window, unless the splash is up.
    bool applicationShouldHandleReopen();
    void applicationDidBecomeActive();
    // True: terminate now. False: the exit confirmation is shown and the request cancelled.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // A request to quit: asks applicationShouldTerminate() and ends the event loop when it agrees.
    void terminate();
    // SIGTERM or SIGINT: ends in order, without asking, also while a quit is already asking.
    void terminateNow();
    // Set by terminateNow(): the event loop ends without asking any window to close.
    bool quitsWithoutAsking() const { return m_quitWithoutAsking; }

    // ---- ZQAppDelegateLink, ZQMainWindowLink
    ZQMainWindowLink *currentMainWindow() const override;
    void makeFirstResponderNil() override;
    // The window of the current player mode: the now-playing window in a mode other than 0.
    ZQWindow *currentMainWindowWidget() const;

    // ---- the first-launch windows or the main window
    void showWelcomeScreen();
    void showBrowserWindow();
    void initWindows();
    void showAppWindow();

    // ---- the narrow-screen warning
    void showWarning();
    void showResolutionInformation();
    // Every display change lands here (registered with the screens when launching has finished).
    void displayReconfigurationCallback();

    // ---- the splash
    void increaseProgressState();
    void endSplash();

    // ---- the log file: "QuillmeshPCController-dd-MM-yyyy-hh-mm-ss" (hour on the 12-hour clock)
    QString generateFileNameWithExtension(const QString &extension) const;
    // The folder of the log, made 0700 when it is missing.
    QString logDirectory() const;
    // Appends standard error and then standard output to the log (0600); false when it could not
    // be opened, which standard error then says.
    bool redirectLogsToDocuments();
    // The same onto two descriptors of the caller's choice (what the test uses); the banner goes
    // to `errorFd` before it is redirected.
    static bool redirectLogsToFile(const QString &path, int errorFd, int outputFd);

    // ---- outlets and state
    ZQWindow *window() const { return m_window; }
    ZQWindow *nowPlaingWindow() const { return m_nowPlaingWindow; }
    ZQMainWindowController *mainWindowController() const { return m_mainWindowController.get(); }
    QWidget *splashWindow() const { return m_splashWindow; }
    QWTCustomProgressIndicator *progress() const { return m_progress; }
    QLabel *searchingSpeakerTextView() const { return m_searchingSpeakerTextView; }
    QAction *menuItem() const { return m_menuItem; }
    QAction *settingsMenuItem() const { return m_settingsMenuItem; }
    QAction *clockMenu() const { return m_clockMenu; }
    QAction *quitMenuItem() const { return m_quitItem; }
    float progressValue() const { return m_progressValue; }
    bool isSearchTimerRunning() const { return m_searchTimer != nullptr; }
    qm::ui::ModalOverlay *playErrorOverlay() const { return m_playErrorOverlay; }
    ZQPopupTextInfoViewController *longPlayInfoViewController() const { return m_longPlayInfoViewController; }
    ZQSpeakerListViewController *speakerList() const { return m_speakerList.get(); }

signals:
    // The main window was shown (what the smoke start waits for).
    void mainWindowShown();
    // The event loop is to end.
    void quitRequested();

private:
    void buildSplash();
    void setMenusVisible(bool visible);
    void observeDisplays();
    std::optional<int> mainScreenWidth() const;

    Environment m_environment;
    ZQSpeakersManager &m_speakers;
    QPointer<ZQWindow> m_window;
    QPointer<ZQWindow> m_nowPlaingWindow;
    std::unique_ptr<ZQMainWindowController> m_mainWindowController;
    std::unique_ptr<ZQSpeakerListViewController> m_speakerList;
    QPointer<ZQWindowWithoutTitleBar> m_splashWindow;
    QPointer<QWTCustomProgressIndicator> m_progress;
    QPointer<QLabel> m_searchingSpeakerTextView;
    QPointer<QAction> m_menuItem;
    QPointer<QAction> m_settingsMenuItem;
    QPointer<QAction> m_clockMenu;
    QPointer<QAction> m_quitItem;
    float m_progressValue = 0;
    std::unique_ptr<qm::DispatchTimer> m_searchTimer;
    QPointer<qm::ui::ModalOverlay> m_playErrorOverlay;
    QPointer<ZQPopupTextInfoViewController> m_longPlayInfoViewController;
    qm::ObserverToken m_initBrowserWindowToken;
    std::vector<QMetaObject::Connection> m_displayConnections;
    bool m_terminating = false;
    bool m_quitWithoutAsking = false;
    bool m_windowPlaced = false; // centred on the screen the first time it is shown
    // Delayed blocks hold it weakly: one that runs after the delegate went does nothing.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
