#pragma once
// The sign-in window of the Services menu: signs one speaker in to one outside service by user
// name and password, shows the signed-in account, and signs out after a confirmation. The source
// menu opens it (controllerForSource) and runs it in a modal session; the window tells it of
// state changes, of a sign-out request (the confirmation runs modally in its place) and of its
// close.
//
// States: 0 undefined, 1 sign-in, 2 signed in, 3 register (the code flows), 4 error ("Speaker
// undefined", "Service undefined", or the speaker disconnected). setState stores a new value and
// queues two blocks on the main queue: the scene of the state current when it runs, and the
// delegate's state change; so a window's creation (4, then 1 or 2) tells its delegate twice.
// The state is re-derived from the source's sign-in flag (standardStateUpdate) on creation, on
// the speaker's sign-in, sign-out, service-information and device-information notifications
// (whose handlers set the flag before they post), and after a Wisp sign-in.
//
// Replies are taken only from the window's speaker (by address) and for its service (a
// kZQCPIdentifier, when there is one, equal to its source's); it closes only with its own window.
// The password lives in its field until "CPMSetSignIn" goes (its log line masks it); both fields
// are emptied when the window closes. The maker's service (Wisp) signs in on its registration
// page in the user's browser (ZQWispRegistrationPage), opened once per Sign in press.
//
// One class per service (Part tables in ZQSignInOutServices: title, texts, pages, introduction
// lines and user-name placeholder), chosen by the source's identifier from a closed table
// (controllerClassForSource) and made by name through the shell's registry.
//
// Hooks for the windows with code flows (Pandora, iHeartRadio, Amazon):
// - the constructor of a subclass passes its class name to the protected constructor and calls
//   setup(), which builds the window and its scenes (registerScreen, the state-3 scene, is an
//   empty panel for the subclass to fill), runs windowDidLoad() and the texts, then
//   performInitActions() (the observers; extend it to add more);
// - standardStateUpdate() derives the state (override for a flow of one's own), sceneForState()
//   picks the scene a state shows, onRegister() is the register button's action;
// - signInOutStatusDidChange(), deviceInfoRecieved() and speakerDidDisconnect() are the
//   handlers; concerns() says whether a notification is about the window's speaker;
// - outlet(name) reaches any widget by its objectName.
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/signin/ZQWispRegistrationPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <memory>
#include <vector>

class ZQCPMSource;
class ZQMiniPopupController;

// What a service class answers (null texts and pages: the base's answer).
struct ZQSignInOutService
{
    const char *className;
    const char *title;
    const char *emptyInput;   // literal English, or nullptr
    const char *failure;      // literal English, or nullptr
    const char *customRegisterButtonText;
    const char *registerPage; // page name of the settings, or nullptr
    const char *resetPage;
    const char *line1Key;     // introduction lines and user-name placeholder keys, or nullptr
    const char *line2Key;
    const char *placeholderKey;
};

class ZQSignInOutWindowController : public ZQShellComponent, public ZQSignInOutWindowRole
{
    Q_OBJECT
public:
    enum State { Undefined = 0, SignIn = 1, SignedIn = 2, Register = 3, Error = 4 };

    // The base window (a service outside the class table).
    explicit ZQSignInOutWindowController(QObject *parent = nullptr);
    ~ZQSignInOutWindowController() override;

    // The window class of a source by its identifier; empty for Spotify (no window), the base's
    // name for any service outside the table.
    static QString controllerClassForSource(const std::shared_ptr<ZQSource> &source);
    // The window of `source`'s class from `registry`, with its speaker and then its source set;
    // null when the class gives none.
    static std::unique_ptr<ZQShellComponent> controllerForSource(const ZQShellClassRegistry &registry,
                                                                 const std::shared_ptr<ZQSource> &source,
                                                                 const std::shared_ptr<ZQSpeaker> &speaker);

    // ---- ZQSignInOutWindowRole
    void setSourceAndSpeaker(const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQSpeaker> &speaker) override;
    void setDelegate(ZQSignInOutWindowDelegate *delegate) override { m_delegate = delegate; }
    void drawMiniPopup() override;
    QWidget *minipopupwindowobj() override;

    ZQSignInOutWindowDelegate *delegate() const { return m_delegate; }
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker; }
    std::shared_ptr<ZQCPMSource> source() const { return m_source; }
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void setSource(const std::shared_ptr<ZQCPMSource> &source);
    int state() const { return m_state; }
    void setState(int state);
    virtual void standardStateUpdate();

    // ---- per service
    const ZQSignInOutService *service() const { return m_service; }
    virtual QString title() const;
    virtual QString emptyInputMessage() const;
    virtual QString signinFailedMessage() const;
    virtual QString customRegisterButtonText() const;
    // Page names of the settings (empty: the button does nothing).
    virtual QString urlStringForRegister() const;
    virtual QString passwordResetURL() const;

    // ---- actions
    void onSignIn() { requestCPSignIn(); }
    virtual void onRegister();
    void onPasswordReset();
    void onSignOut();
    void closeWindow();
    void popupOk();
    void popupCancel();
    virtual void requestCPSignIn();
    void signOut();

    // ---- handlers
    virtual void signInOutStatusDidChange(const qm::Notification &notification);
    virtual void speakerDidDisconnect(const qm::Notification &notification);
    virtual void deviceInfoRecieved(const qm::Notification &notification);
    void windowWillClose(const qm::Notification &notification);

    // ---- outlets and scenes
    QWidget *window() const { return view(); }
    QWidget *outlet(const QString &name) const;
    QWidget *presentedView() const { return m_presentedView; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *signInView() const { return m_signInView; }
    QWidget *signOutView() const { return m_signOutView; }
    QWidget *undefinedView() const { return m_undefinedView; }
    QWidget *registerScreen() const { return m_registerScreen; }
    QWidget *errorView() const { return m_errorView; }
    ZQWispWaitingScene *wispWaitingScene() const { return m_wispWaitingScene; }
    QLineEdit *loginTextField() const { return m_loginTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QPushButton *signInButton() const { return m_signInButton; }
    QLabel *signOutLabel() const { return m_signOutLabel; }
    QLabel *signOutConfirmationLabel() const { return m_signOutConfirmationLabel; }
    QLabel *errorTextField() const { return m_errorTextField; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }

    void setPresentedView(QWidget *scene);
    void updateUIWithNewSource();
    void syncSignOutLabelAndModelUsername();
    // The name shown for a service.
    static QString displayNameForSource(const QString &name);

protected:
    ZQSignInOutWindowController(const QString &className, const ZQSignInOutService *service, QObject *parent);
    // Builds the window, then windowDidLoad, background, observers and texts; once.
    void setup();
    virtual void windowDidLoad();
    virtual void performInitActions();
    virtual QWidget *sceneForState(int state) const;
    void setScreenLineTextWithWindowName(const QString &className);
    // Whether the notification's object is the window's speaker (compared by address).
    bool concerns(const qm::Notification &notification) const;
    bool isWisp() const;
    void observe(const QString &name, std::function<void(const qm::Notification &)> handler);
    // Covers the scene while `again` (the request just sent) is awaited; no answer in time shows
    // the no-answer view, whose Retry runs `again`.
    void showLoader(std::function<void()> again);
    void removeLoader();
    static QWidget *mainWindowContentView();
    // Where the scenes not shown wait (a subclass parents its own scenes here).
    QWidget *shelf() const { return m_shelf; }
    // Stops observing every notification and closes the window through the delegate's close
    // (which ends its modal session), as a close of the window itself does.
    void closeWithoutObserving();

private:
    void buildWindow();
    void showSceneOfState();
    void selectWispService();
    void dropMiniPopup();
    void returnPressedInLogin();
    void returnPressedInPassword();

    const QString m_windowClassName;
    const ZQSignInOutService *m_service = nullptr;
    int m_state = Undefined;
    bool m_windowLoaded = false;
    bool m_setUp = false;
    bool m_closing = false;
    bool m_wispPageWanted = false;
    ZQSignInOutWindowDelegate *m_delegate = nullptr;
    std::shared_ptr<ZQSpeaker> m_speaker;
    std::shared_ptr<ZQCPMSource> m_source;
    std::vector<qm::ObserverToken> m_tokens;

    QWidget *m_shelf = nullptr; // holds the scenes not shown
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_presentedView;
    QPointer<QWidget> m_undefinedView, m_signInView, m_signOutView, m_registerScreen, m_errorView;
    QPointer<ZQWispWaitingScene> m_wispWaitingScene;
    QPointer<QLineEdit> m_loginTextField, m_passwordTextField;
    QPointer<QPushButton> m_signInButton, m_signUpButton, m_registerButton, m_passwordResetButton, m_signOutButton;
    QPointer<QLabel> m_signOutLabel, m_signInTitleLabel, m_iconView, m_errorTextField, m_windowTitle;
    QPointer<QLabel> m_signOutConfirmationLabel;
    QWidget *m_miniUpperView = nullptr;
    QWidget *m_miniDownView = nullptr;
    QPointer<QPushButton> m_okButton, m_cancelButton;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
};

// The service classes of the class table.
#define QM_SIGN_IN_OUT_WINDOW(Class)                                                              \
    class Class : public ZQSignInOutWindowController                                              \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(QObject *parent = nullptr);                                                \
    };

QM_SIGN_IN_OUT_WINDOW(ZQSignInOut7DigitalController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutSiriusXMController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutQobuzController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutMurfieController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutTuneInController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutJukeController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutTidalController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutBugsController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutStitcherController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutDeezerController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutNapsterController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutMelOnController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutRhapsodyController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOut8TracksController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutWispController)
QM_SIGN_IN_OUT_WINDOW(ZQSignInOutRdioController)
// Pandora, iHeartRadio and Amazon: ZQSignInOutCodeControllers.h.
#undef QM_SIGN_IN_OUT_WINDOW

namespace ZQSignInOutServices {
// The tables of the classes above; null for a name outside them.
const ZQSignInOutService *serviceNamed(const QString &className);
QList<const ZQSignInOutService *> all();
} // namespace ZQSignInOutServices

// Adds the sign-in screens and windows to the shell's class table.
void registerSignInClasses(ZQShellClassRegistry &registry);
