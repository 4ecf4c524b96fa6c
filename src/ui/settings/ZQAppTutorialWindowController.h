#pragma once
// The first-launch tutorial: the welcome screen at the first start of each version, the Wi-Fi
// check (the computer must be on a Wi-Fi network before the tutorial goes on) and three pages
// about the application with their page dots. Home > Tutorial opens it on the first page without
// the Wi-Fi check. The main window makes it by class name, becomes its delegate and runs it in a
// modal session.
//
// "Local Wi-Fi reachable" is the Wi-Fi interface (NetworkManager) reporting a network it is
// joined to; "any network reachable" is qm::Reachability. The Wi-Fi screen's Next is enabled once
// any network is reachable, and leads on only once the Wi-Fi is.
//
// Closing by the window's close control asks "HTS_SID_WANT_TO_EXIT" (the main window runs the
// question, drawMiniPopup / minipopupwindowobj): OK sets "First_Launch_Key", so the first launch
// takes no further step, and lets the close go on; Cancel keeps the tutorial. Page 3's Done closes
// without asking and leaves the flag, so the first launch goes on. The answer reaches the delegate
// (ZQSpeakerWinDelegate::buttonPressedOnMiniPopup).
//
// Main thread only.

#include "platform/NotificationCenter.h"
#include "platform/WifiInterface.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQShellComponents.h"

#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class ZQCustomButton;
class ZQMiniPopupController;
class ZQSpeakerWinDelegate;
class ZQWindow;

class ZQAppTutorialWindowController : public ZQShellComponent, public ZQAppTutorialRole, public ZQConfirmingWindowRole
{
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 560;
    static constexpr int kWindowHeight = 420;
    static constexpr int kPages = 3;

    struct Environment
    {
        // Null: the platform's current interface.
        std::shared_ptr<qm::WifiInterface> wifi;
    };

    explicit ZQAppTutorialWindowController(QObject *parent = nullptr);
    explicit ZQAppTutorialWindowController(Environment environment, QObject *parent = nullptr);
    // Stops observing and takes the dimming off the main window.
    ~ZQAppTutorialWindowController() override;

    // ---- ZQAppTutorialRole, ZQConfirmingWindowRole
    void setDelegate(ZQSpeakerWinDelegate *delegate) override { m_delegate = delegate; }
    ZQSpeakerWinDelegate *delegate() const { return m_delegate; }
    void showWelcomeScreen() override;
    void showAppTutorial() override;
    void drawMiniPopup() override;
    QWidget *minipopupwindowobj() override;

    // ---- actions
    // The Tutorial button (tag 0).
    void startTutorial(QAbstractButton *sender);
    void wifiNotConnected();
    void didChangeNetworkState();
    void wiFiNotConnectedNext();
    // The page buttons; the sender's tag is the page shown.
    void nextScreen(QAbstractButton *sender);
    void previousScreen(QAbstractButton *sender);
    void changePageControlStateByTag(int page);
    void closeAppTutorial();
    void popupOk();
    void popupCancel();
    void drawMiniPopupOnClose();

    // Screen 0 to 3; null for any other number.
    QWidget *viewByTag(int tag) const;

    // ---- state and outlets
    ZQWindow *window() const { return m_window; }
    QWidget *currenView() const { return m_currenView; }
    int pageControlNumber() const { return m_pageControlNumber; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    // How often the reachability change was subscribed to.
    int reachabilityObservers() const { return m_reachabilityObservers; }
    QWidget *screen0() const { return m_screens[0]; }
    QWidget *screen(int page) const { return viewByTag(page); }
    QWidget *notConnectedWiFiScreen() const { return m_notConnectedWiFiScreen; }
    QWidget *pageControl() const { return m_pageControl; }
    QLabel *pageDot(int page) const;
    QLabel *windowTitle() const { return m_windowTitle; }
    QLabel *screenTextField(int page) const;
    QLabel *wirelessSettingHelpText() const { return m_wirelessSettingHelpText; }
    QLabel *exitSetupTextField() const { return m_exitSetupTextField; }
    QPushButton *welcomeTutorial() const { return m_welcomeTutorial; }
    QPushButton *wiFiNotConnectedNextButton() const { return m_wiFiNotConnectedNext; }
    // Page n's forward and back buttons (page 1 has no back button).
    QPushButton *nextButton(int page) const;
    QPushButton *previousButton(int page) const;
    QPushButton *popupOkButton() const { return m_popupOk; }
    QPushButton *popupCancelButton() const { return m_popupCancel; }

private:
    void initWithWindow();
    void buildWindow();
    void windowDidLoad();
    QWidget *buildPage(int page);
    void showScreen(QWidget *screen);
    void removeScreen(QWidget *screen);
    void setFont();
    void dimMainWindow();
    void dropPopup();
    // Closes the window without the exit question.
    void closeWithoutAsking();

    Environment m_environment;
    ZQSpeakerWinDelegate *m_delegate = nullptr;
    std::unique_ptr<ZQCustomButton> m_customButton;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    qm::ObserverToken m_reachabilityToken;
    int m_reachabilityObservers = 0;
    bool m_closingSelf = false;
    bool m_wifiCheckPending = false;
    int m_pageControlNumber = 0;

    QPointer<ZQWindow> m_window;
    QLabel *m_windowTitle = nullptr;
    QWidget *m_contentView = nullptr;
    QPointer<QWidget> m_currenView;
    QWidget *m_screens[kPages + 1] = {};
    QLabel *m_screenTextFields[kPages + 1] = {};
    QWidget *m_notConnectedWiFiScreen = nullptr;
    QLabel *m_wirelessSettingHelpText = nullptr;
    QWidget *m_pageControl = nullptr;
    QLabel *m_pageDots[kPages] = {};
    QPushButton *m_welcomeTutorial = nullptr;
    QPushButton *m_wiFiNotConnectedNext = nullptr;
    QPushButton *m_nextButtons[kPages] = {};
    QPushButton *m_previousButtons[kPages] = {};
    // The confirmation's parts: no parent while no confirmation shows them.
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QLabel *m_exitSetupTextField = nullptr;
    QPushButton *m_popupOk = nullptr;
    QPushButton *m_popupCancel = nullptr;
};
