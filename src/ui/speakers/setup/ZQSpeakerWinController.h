#pragma once
// The new-speaker set-up wizard: puts a speaker in set-up mode on the user's home Wi-Fi network.
// Its window shows one page at a time: welcome, device picker (three speaker families), the
// family's instructions, connecting (the computer joins the speaker's set-up network and finds
// the speaker there), the home network's password, completion, and the failure page with the
// manual route (the user joins the set-up network by hand) and the wired route (a network cable).
// The network work runs in ZQSpeakerSetupFlow; this controller shows what it asks for.
//
// The main window makes it by class name, becomes its delegate and runs its window in a modal
// session. Closing the window (other than by the wizard's own close button or its No) asks
// "HTS_SID_WANT_TO_EXIT" first. Whatever ends the wizard, the computer goes back to the network
// it was on, and the typed home pass phrase is dropped.
//
// Threads: main thread only. Every duration is injectable (Environment::timings).

#include "model/speaker/ZQSpeakerSetup.h"
#include "model/speaker/ZQSpeakerSetupFlow.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/setup/ZQSpeakerSetupWindow.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class ZQCustomButton;
class ZQMiniPopupController;
class ZQSpeakerWinDelegate;

class ZQSpeakerWinController : public ZQShellComponent,
                               public ZQConfirmingWindowRole,
                               public ZQSpeakerSetupWizardRole,
                               public ZQSpeakerSetupFlowView
{
    Q_OBJECT
public:
    // The device types of the three families.
    static constexpr int kFirstFamilyDeviceType = 4;
    static constexpr int kSecondFamilyDeviceType = 5;
    static constexpr int kThirdFamilyDeviceType = 6;
    // Names longer than this are shown shortened ("%@...").
    static constexpr int kShortNameLength = 10;
    static constexpr int kWindowWidth = 560;
    static constexpr int kWindowHeight = 440;

    struct Environment
    {
        std::shared_ptr<qm::WifiInterface> wifi;   // null: the platform's current one
        std::optional<ZQSpeakerSetupModel> model;  // none: the process's managers
        ZQSpeakerSetupTimings timings;
        // Where the media-server settings window is made by name; null: the process's table.
        const ZQShellClassRegistry *classes = nullptr;
    };

    explicit ZQSpeakerWinController(QObject *parent = nullptr);
    explicit ZQSpeakerWinController(Environment environment, QObject *parent = nullptr);
    ~ZQSpeakerWinController() override;

    // ---- ZQSpeakerSetupWizardRole, ZQConfirmingWindowRole
    void setDelegate(ZQSpeakerWinDelegate *delegate) override { m_delegate = delegate; }
    ZQSpeakerWinDelegate *delegate() const { return m_delegate; }
    void drawMiniPopup() override;
    QWidget *minipopupwindowobj() override;

    // ---- the actions
    void goToSelectDeviveView();
    void firstFamilyClick();
    void secondFamilyClick();
    void thirdFamilyClick();
    void previousWifiSetupView1();
    void nextWifiSetupView3();
    void setupWifiView4Connect();
    void setupWifiView4Previous();
    void setupWifiView4ShowPassword();
    void connectionFailedRetry();
    void connectionFailedWired();
    void connectionFailedManual();
    void wiredSetupCancel();
    void wiredSetupOk();
    void setupWifiManualViewNext();
    void setupWifiManualViewPrevious();
    void setupWifiView7Yes();
    void setupWifiView7No();
    void noticeOk();
    void popupOk();
    void popupCancel();
    void closeWindow();

    // ---- pages and state (for the main window and tests)
    ZQSpeakerSetupWindow *mainWindow() const { return m_mainWindow; }
    QWidget *mainView() const { return m_mainView; }
    QWidget *speakerSetupCurrentView() const;
    QLabel *windowTitle() const { return m_windowTitle; }
    QPushButton *closeButton() const { return m_closeButton; }
    ZQSpeakerSetup &settings() { return m_settings; }
    ZQSpeakerSetupFlow *flow() const { return m_flow.get(); }
    int state() const { return m_flow->state(); }
    bool unsecured() const { return m_unsecured; }
    QString previousWiFiApName() const { return m_flow->previousWiFiApName(); }
    QString speakerSelected() const { return m_speakerSelected; }
    bool shouldCloseTopWindow() const { return m_shouldCloseTopWindow; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    // "%@..." with the first ten characters of a longer name.
    static QString shortenedName(const QString &name);

    QWidget *setupView() const { return m_setupView; }
    QWidget *setupWifiView1() const { return m_setupWifiView1; }
    QWidget *setupWifiView2() const { return m_setupWifiView2; }
    QWidget *setupWifiView3() const { return m_setupWifiView3; }
    QWidget *setupWifiView4() const { return m_setupWifiView4; }
    QWidget *setupWifiManualView() const { return m_setupWifiManualView; }
    QWidget *connectionFailed() const { return m_connectionFailed; }
    QWidget *wiredSetupView() const { return m_wiredSetupView; }
    QWidget *setupWifiView7() const { return m_setupWifiView7; }
    QWidget *miniUpperView() const { return m_miniUpperView; }
    QWidget *miniDownView() const { return m_miniDownView; }
    QWidget *noticeDownView() const { return m_noticeDownView; }

    QLabel *welcomeMessagePart1Text() const { return m_welcomeMessagePart1Text; }
    QLabel *welcomeMessagePart2Text() const { return m_welcomeMessagePart2Text; }
    QPushButton *goToSelectDeviceView1() const { return m_goToSelectDeviceView1; }
    QLabel *selectSpeakerScreenText() const { return m_selectSpeakerScreenText; }
    QToolButton *familyButton(int index) const { return m_familyButtons[index]; }
    QLabel *familyImage(int index) const { return m_familyImages[index]; }
    QLabel *wifiView2SpeakerInfoLabel() const { return m_wifiView2SpeakerInfoLabel; }
    QLabel *speakerSetupText() const { return m_speakerSetupText; }
    QPushButton *setupWifiView2Next() const { return m_setupWifiView2Next; }
    QPushButton *setupWifiView2Previous() const { return m_setupWifiView2Previous; }
    QLabel *connectingMsg() const { return m_connectingMsg; }
    QProgressBar *connectingBusy() const { return m_connectingBusy; }
    QLabel *connectingWaited() const { return m_connectingWaited; }
    QLabel *setupWifiView4ApName() const { return m_setupWifiView4ApName; }
    QLabel *apNameLabel() const { return m_apNameLabel; }
    QLabel *speakerNameLabel() const { return m_speakerNameLabel; }
    QLineEdit *setupWifiView4SecurePass() const { return m_setupWifiView4SecurePass; }
    QLineEdit *setupWifiView4Pass() const { return m_setupWifiView4Pass; }
    QCheckBox *setupWifiView4ShowPasswordBox() const { return m_setupWifiView4ShowPassword; }
    QPushButton *setupWifiView4ConnectButton() const { return m_setupWifiView4Connect; }
    QPushButton *setupWifiView4PreviousButton() const { return m_setupWifiView4Previous; }
    QLabel *wifiManualViewInfoLabel(int index) const { return m_wifiManualViewInfoLabels[index]; }
    QPushButton *setupWifiManualViewNextButton() const { return m_setupWifiManualViewNext; }
    QPushButton *setupWifiManualViewPreviousButton() const { return m_setupWifiManualViewPrevious; }
    QLabel *connectionFailedLabel() const { return m_connectionFailedLabel; }
    QPushButton *connectionFailedRetryButton() const { return m_connectionFailedRetry; }
    QPushButton *connectionFailedWiredButton() const { return m_connectionFailedWired; }
    QPushButton *connectionFailedManualButton() const { return m_connectionFailedManual; }
    QLabel *wiredSetupLabel() const { return m_wiredSetupLabel; }
    QPushButton *wiredSetupCancelButton() const { return m_wiredSetupCancel; }
    QPushButton *wiredSetupOkButton() const { return m_wiredSetupOk; }
    QLabel *setupCompleteSpeakerName() const { return m_setupCompleteSpeakerName; }
    QLabel *setupCompleteLABEL1() const { return m_setupCompleteLABEL1; }
    QLabel *setupCompleteLABEL2() const { return m_setupCompleteLABEL2; }
    QPushButton *setupCompleteYES() const { return m_setupCompleteYES; }
    QPushButton *setupCompleteNO() const { return m_setupCompleteNO; }
    QLabel *exitConfirmationText() const { return m_exitConfirmationText; }
    QPushButton *miniOk() const { return m_miniOk; }
    QPushButton *miniCancel() const { return m_miniCancel; }
    QPushButton *noticeOkButton() const { return m_noticeOk; }

    // ---- ZQSpeakerSetupFlowView
    void showFailurePage(bool wired) override;
    void showInstructionsPage() override;
    void showPasswordPage() override;
    bool isPasswordPageShown() const override;
    void setManualNextEnabled(bool enabled) override;
    void showToast(ZQSpeakerSetupToast toast) override;
    void passwordAttemptEnded() override;
    void clearPasswords() override;
    void removeDim() override;
    void showCompletionPage(const QString &speakerName) override;
    void speakerAdded(const std::shared_ptr<ZQSpeaker> &speaker) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setup();
    void buildWindow();
    void buildPopupViews();
    void windowDidLoad();
    void setFonts();
    void makeFlow();
    void showPage(QWidget *page);
    void setTitle(const QString &text);
    void showWelcomePage();
    void showDevicePicker();
    void chooseFamily(int deviceType);
    void showInstructions();
    void showConnectingPage();
    void showConnectingTime();
    void showSetupWifiView4();
    void setSpeakerNameLabel();
    void updateConnectEnabled();
    QLineEdit *shownPasswordField() const;
    void showManualPage();
    void showWiredPage();
    void showNotice();
    bool openPopup(const QString &message, QWidget *upper, QWidget *lower, const QString &title);
    void dropPopup();
    void dimMainWindow();
    void undimMainWindow();
    // The window closes for good: every wait stops and the computer goes home.
    void windowClosing();
    void closeWithoutAsking();
    void toastOn(QWidget *host, const QString &text);

    Environment m_environment;
    std::shared_ptr<qm::WifiInterface> m_wifi;
    ZQSpeakerSetup m_settings;
    std::unique_ptr<ZQCustomButton> m_customButton;
    std::unique_ptr<ZQSpeakerSetupFlow> m_flow;
    ZQSpeakerWinDelegate *m_delegate = nullptr;
    bool m_unsecured = false;
    bool m_shouldCloseTopWindow = false;
    bool m_closingSelf = false; // the close button or No closes: nothing more to ask
    bool m_closed = false;
    bool m_attemptInFlight = false; // Connect pressed: the hand-over is under way
    QString m_speakerSelected;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    qm::ObserverToken m_nameObserver;

    QPointer<ZQSpeakerSetupWindow> m_mainWindow;
    QWidget *m_mainView = nullptr;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_windowTitle = nullptr;
    QPushButton *m_closeButton = nullptr;

    QWidget *m_setupView = nullptr;
    QWidget *m_setupWifiView1 = nullptr;
    QWidget *m_setupWifiView2 = nullptr;
    QWidget *m_setupWifiView3 = nullptr;
    QWidget *m_setupWifiView4 = nullptr;
    QWidget *m_setupWifiManualView = nullptr;
    QWidget *m_connectionFailed = nullptr;
    QWidget *m_wiredSetupView = nullptr;
    QWidget *m_setupWifiView7 = nullptr;
    // The pop-up's parts: no parent while no pop-up shows them.
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPointer<QWidget> m_noticeDownView;

    QLabel *m_welcomeMessagePart1Text = nullptr;
    QLabel *m_welcomeMessagePart2Text = nullptr;
    QPushButton *m_goToSelectDeviceView1 = nullptr;
    QLabel *m_selectSpeakerScreenText = nullptr;
    QToolButton *m_familyButtons[3] = {};
    QLabel *m_familyImages[3] = {};
    QLabel *m_wifiView2SpeakerInfoLabel = nullptr;
    QLabel *m_speakerSetupText = nullptr;
    QPushButton *m_setupWifiView2Next = nullptr;
    QPushButton *m_setupWifiView2Previous = nullptr;
    QLabel *m_connectingMsg = nullptr;
    QProgressBar *m_connectingBusy = nullptr;
    QLabel *m_connectingWaited = nullptr;
    // Counts the seconds on the connecting page while it shows.
    std::unique_ptr<qm::DispatchTimer> m_connectingClock;
    qm::Clock::TimePoint m_connectingSince;
    QLabel *m_setupWifiView4ApName = nullptr;
    QLabel *m_apNameLabel = nullptr;
    QLabel *m_speakerNameLabel = nullptr;
    QLabel *m_speakerNameLabels[3] = {};
    QLineEdit *m_setupWifiView4SecurePass = nullptr;
    QLineEdit *m_setupWifiView4Pass = nullptr;
    QCheckBox *m_setupWifiView4ShowPassword = nullptr;
    QPushButton *m_setupWifiView4Connect = nullptr;
    QPushButton *m_setupWifiView4Previous = nullptr;
    QLabel *m_wifiManualViewInfoLabels[3] = {};
    QPushButton *m_setupWifiManualViewNext = nullptr;
    QPushButton *m_setupWifiManualViewPrevious = nullptr;
    QLabel *m_connectionFailedLabel = nullptr;
    QPushButton *m_connectionFailedRetry = nullptr;
    QPushButton *m_connectionFailedWired = nullptr;
    QPushButton *m_connectionFailedManual = nullptr;
    QLabel *m_wiredSetupLabel = nullptr;
    QPushButton *m_wiredSetupCancel = nullptr;
    QPushButton *m_wiredSetupOk = nullptr;
    QLabel *m_setupCompleteSpeakerName = nullptr;
    QLabel *m_setupCompleteLABEL1 = nullptr;
    QLabel *m_setupCompleteLABEL2 = nullptr;
    QPushButton *m_setupCompleteYES = nullptr;
    QPushButton *m_setupCompleteNO = nullptr;
    QLabel *m_exitConfirmationText = nullptr;
    QPushButton *m_miniOk = nullptr;
    QPushButton *m_miniCancel = nullptr;
    QPushButton *m_noticeOk = nullptr;
};
