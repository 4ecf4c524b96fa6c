#pragma once
// The media-server settings window: its main page switches the server and lists the devices
// that reached it, its second page chooses the content type and the shared folders. It is the
// manager's settings delegate (indicator, alerts, start errors) and, on the first launch, a
// set-up step whose closing leads on to the main window. One per process, reached through
// shared(); the shell opens it through the component registered as "QJDMSSettingsWindowController".
// Main thread only, except that the manager may ask for the indicator from the thread that stops
// the server (the request moves to the main queue).

#include "mediahost/QJDMSManager.h"
#include "mediahost/QJDMSManagerDelegate.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQWindow.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QJBackgroundView;
class QJDMSMainContentViewController;
class QJDMSSharedFolderContentViewController;
class ZQMiniPopupController;

namespace qm {
class Defaults;
}

inline constexpr QLatin1String kQJDMSFirstLaunchKey{"First_Launch_Key"};
inline constexpr QLatin1String kQJDMSNewSpeakerFound{"NewSpeakerFound"};
inline constexpr QLatin1String kQJDMSInitBrowserWindow{"initBrowserWindow"};

class QJDMSSettingsWindowController : public QObject, public QJDMSManagerDelegate
{
    Q_OBJECT
public:
    static constexpr int kRefreshXPosLater = 232;
    static constexpr int kNextEndLater = 242;
    // The interface's own positions, used while Skip is shown.
    static constexpr int kRefreshXPosFirstLaunch = 172;
    static constexpr int kNextEndFirstLaunch = 302;
    static constexpr float kRefreshIndicatorSeconds = 1.0f;

    // The controller of the process, over the settings module's manager; installs itself as the
    // manager's settings delegate.
    static std::shared_ptr<QJDMSSettingsWindowController> shared();
    // A controller over a manager and a store of the caller's (tests); the caller installs it.
    QJDMSSettingsWindowController(std::shared_ptr<QJDMSManager> manager, qm::Defaults *defaults);
    ~QJDMSSettingsWindowController() override;

    // Shows the window on its main page as the application's modal window (a modal session:
    // the caller goes on at once).
    void displayMainWindow();

    // ---- the window's operations
    void awakeFromNib();
    void windowDidLoad();
    void showMainView();
    void showSharedFolderView();
    void nextClick();
    void backClick();
    void completeClick();
    void closeWindow();
    void closeClick();
    void skipClick();
    void refreshWindow();
    void startDMS();
    void restartDMS();
    void setFont();
    void miniPopup(QWidget *upper, QWidget *lower, const QString &text);
    void popupOk();

    // ---- QJDMSManagerDelegate
    void mediaLibraryStartUpdating() override;
    void mediaLibraryUpdated() override;
    void errorHappened(const QJDMSError &error) override;
    void showAlertWithError(const QJDMSError &error) override;
    void mediaLibraryStarted() override;
    void showLoadingIndicatorScheduleTimer(bool timerFlag, float interval) override;
    void hideLoadingIndicator() override;

    // ---- outlets and state
    int state() const { return m_state; }
    ZQWindow *window() const { return m_window; }
    QJBackgroundView *backgroundView() const { return m_backgroundView; }
    QJBackgroundView *topHolderView() const { return m_topHolderView; }
    QJBackgroundView *centerHolderView() const { return m_centerHolderView; }
    QJBackgroundView *bottomHolderView() const { return m_bottomHolderView; }
    QJDMSMainContentViewController *centerViewController() const { return m_centerViewController.get(); }
    QJDMSSharedFolderContentViewController *sharedFolderViewController() const { return m_sharedFolderViewController.get(); }
    QLabel *windowTitle() const { return m_windowTitle; }
    QPushButton *nextButton() const { return m_nextButton; }
    QPushButton *completeButton() const { return m_completeButton; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *skipButton() const { return m_skipButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    ZQMiniPopupController *miniPopupController() const { return m_miniPopup.get(); }
    QWidget *miniUpperView() const { return m_miniUpperView; }
    QWidget *miniDownView() const { return m_miniDownView; }
    QPushButton *popupOkButton() const { return m_popupOk; }
    QLabel *popupText() const { return m_popupText; }
    int refreshButtonXPos() const { return m_refreshButtonXPos; }
    int nextButtonEndFromBottomHolder() const { return m_nextButtonEnd; }
    std::shared_ptr<QJDMSManager> dmsManager() const { return m_manager; }
    bool isLoaded() const { return m_loaded; }
    // The modal session of the window while it is shown as the modal window.
    bool isModal() const;

private:
    void load();
    void coreShowMainView();
    void coreShowSharedFolderView();
    void placeButtons();
    void continueFirstLaunchFlow();
    void endWindow();
    void windowWillClose(const qm::Notification &notification);
    void windowDidBecomeMain(const qm::Notification &notification);
    void dropMiniPopup();
    void runMiniPopup();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<QJDMSManager> m_manager;
    qm::Defaults *m_defaults;
    bool m_loaded = false;
    int m_state = 0;
    QPointer<ZQWindow> m_window;
    QJBackgroundView *m_backgroundView = nullptr;
    QJBackgroundView *m_topHolderView = nullptr;
    QJBackgroundView *m_centerHolderView = nullptr;
    QJBackgroundView *m_bottomHolderView = nullptr;
    std::unique_ptr<QJDMSMainContentViewController> m_centerViewController;
    std::unique_ptr<QJDMSSharedFolderContentViewController> m_sharedFolderViewController;
    QLabel *m_windowTitle = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_completeButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_skipButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPointer<QPushButton> m_popupOk;
    QPointer<QLabel> m_popupText;
    int m_refreshButtonXPos = kRefreshXPosFirstLaunch;
    int m_nextButtonEnd = kNextEndFirstLaunch;
    qm::ui::ModalRunner::Session m_session = 0;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    // The window is being ended by one of its own flows (its close event is not a new request).
    bool m_ending = false;
    qm::ObserverToken m_willClose;
    qm::ObserverToken m_becameMain;
};

// What the shell creates by class name: it shows the controller of the process. The window
// belongs to that controller and outlives the component.
class QJDMSSettingsWindowComponent : public ZQShellComponent, public ZQDMSSettingsWindowRole
{
    Q_OBJECT
public:
    QJDMSSettingsWindowComponent();
    ~QJDMSSettingsWindowComponent() override;
    void displayMainWindow() override;

private:
    std::shared_ptr<QJDMSSettingsWindowController> m_controller;
};
