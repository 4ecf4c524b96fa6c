#pragma once
// The sign-in screens a service root lays over its area while the selected speaker is signed out
// of the service: a centred panel with a user-name field, a password field, Sign in and the
// service's links over an opaque grey. Sign in (or Return in a field) sends "CPMSetSignIn" with
// the service's CP name, the user name and the password to the selected speaker and shows the
// busy overlay; the speaker's sign-in answer for the service takes it down again: a refusal is
// shown (an application-modal alert by default), a success is reported to the root
// (registerSpeakerControllerDidSignIn), which takes the screen off and browses.
//
// One class per service (ZQTidalRegisterSpeakerController, ...), made by name through the shell's
// registry (registerSignInClasses); each is the base with its member table (Member: CP name sent,
// identifier compared, outlets, keys, links, texts, presentation) and, for a few, one overridden
// reaction. Outlets are the widgets' objectNames ("loginTextField", "passwordTextField",
// "signInButton", "signUpButton", ...), so a root reaches them by name.
//
// Secrets: the password field always masks; the password lives only in its field until
// "CPMSetSignIn" goes (whose log line masks it) and is emptied when the screen leaves view with
// the service signed in. Texts from the speaker are shown as plain text.
//
// Hooks for the screens built on this one (activation code, device link, the maker's web sign-in):
// - setup() runs loadView() then awakeFromNib(), as the platform did; each concrete class calls
//   it from its constructor (the base's does not, so overrides take part); a subclass that
//   builds its own panels overrides buildSignInView() (called from loadView) and adds its
//   subscriptions in subscribe() (the base's subscribes the sign-in answer for the speaker selected
//   at waking);
// - setPresentedView() shows one panel centred (a framed member also sets its centred frame);
//   the grey comes from backgroundColor();
// - requestCPSignIn(), signStatusChanged(), showRefusal() and speakerDidNotRespond() are the
//   steps of the flow; tellDelegateDidSignIn() reports a success to the root, and a screen that
//   receives a code reports it with tellDelegateCodeRecieved();
// - openPage() opens a page of the member by its page name (a setting, http or https only).
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/services/ZQServiceViewController.h"

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <memory>

class ZQCPMSource;

class ZQRegisterSpeakerController : public ZQShellComponent, public ZQRegisterSpeakerRole
{
    Q_OBJECT
public:
    // How a refused sign-in is shown.
    enum class Refusal {
        Alert,            // alert with the speaker's text, else the failure text
        AlertFailureText, // alert with the failure text always
        Toast,            // toast over the main window's content view
    };
    // A text line (outlet, localisation key).
    struct Line
    {
        const char *outlet;
        const char *key;
    };
    // A link button (outlet, localisation key of its title, page name; no page: does nothing).
    struct Link
    {
        const char *outlet;
        const char *key;
        const char *page;
    };
    struct Member
    {
        const char *className;
        QLatin1String cpName;     // sent as the first value of "CPMSetSignIn"
        QLatin1String identifier; // the answer's kZQCPIdentifier must equal it
        const char *userNameKey;  // placeholder key of the user-name field
        QList<Line> lines;        // introduction and terms lines
        QList<Link> links;        // sign-up, join, register, reset-password, terms
        bool noAccountLine;       // "HTS_SID_DON_T_ACCOUNT" beside the sign-up button
        const char *truncates;    // outlet whose text elides at its tail, or nullptr
        const char *emptyInput;   // literal English
        const char *failure;      // literal English, or a key when failureIsKey
        bool failureIsKey;
        const char *alertButtonKey;
        bool framed;
        Refusal refusal;
        bool setsTexts; // false: the panel keeps its own texts (Rdio)
    };

    // The view exists; its panels and subscriptions come with setup().
    explicit ZQRegisterSpeakerController(const Member &member, QObject *parent = nullptr);
    ~ZQRegisterSpeakerController() override;
    // loadView, then awakeFromNib; once.
    void setup();

    const Member &member() const { return m_member; }

    // ---- ZQRegisterSpeakerRole
    void setDelegate(ZQRegisterSpeakerControllerDelegate *delegate) override { m_delegate = delegate; }
    ZQRegisterSpeakerControllerDelegate *delegate() const { return m_delegate; }

    // ---- outlets
    QWidget *signInView() const { return m_signInView; }
    QWidget *presentedView() const { return m_presentedView; }
    QLineEdit *loginTextField() const { return m_loginTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QPushButton *signInButton() const { return m_signInButton; }
    // Any outlet of the screen by its name; null when the member lacks it.
    QWidget *outlet(const QString &name) const;

    // ---- the flow
    void setPresentedView(QWidget *panel);
    void onSignInClick() { requestCPSignIn(); }
    virtual void requestCPSignIn();
    virtual QString emptyInputMessage() const;
    virtual QString signinFailedMessage() const;
    virtual void signStatusChanged(const qm::Notification &notification);
    // Opens the member's page `page` in the browser; nothing for an empty name.
    static void openPage(const QString &page);

    // The content view of the application's main window, where toasts go.
    static QWidget *mainWindowContentView();
    // The speaker the answers are taken from (selected when the screen woke).
    std::shared_ptr<ZQSpeaker> observedSpeaker() const { return m_observedSpeaker; }

protected:
    virtual void loadView();
    virtual void buildSignInView();
    virtual void awakeFromNib();
    virtual void subscribe();
    virtual QColor backgroundColor() const;
    virtual void showRefusal(const QString &text);
    // The overlay's watchdog took an overlay away.
    virtual void speakerDidNotRespond();
    // Return in the user-name or password field.
    virtual void returnPressedInField();
    void tellDelegateDidSignIn();
    void tellDelegateCodeRecieved();
    // Keeps an observation for the screen's life.
    void observe(const QString &name, const void *object, std::function<void(const qm::Notification &)> handler);
    // The member's source on the observed speaker.
    std::shared_ptr<ZQCPMSource> memberSource() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_signInView;
    QPointer<QWidget> m_presentedView;
    QPointer<QLineEdit> m_loginTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QPushButton> m_signInButton;

private:
    Member m_member;
    ZQRegisterSpeakerControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<ZQSpeaker> m_observedSpeaker;
    std::vector<qm::ObserverToken> m_tokens;
    bool m_setUp = false;
};

// The members without a reaction of their own.
#define QM_REGISTER_SPEAKER_SCREEN(Class, memberTable)                                            \
    class Class : public ZQRegisterSpeakerController                                              \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(QObject *parent = nullptr)                                                 \
            : ZQRegisterSpeakerController(ZQRegisterSpeakerMembers::memberTable(), parent)        \
        {                                                                                         \
            setup();                                                                              \
        }                                                                                         \
    };

namespace ZQRegisterSpeakerMembers {
const ZQRegisterSpeakerController::Member &tuneIn();
const ZQRegisterSpeakerController::Member &tidal();
const ZQRegisterSpeakerController::Member &siriusXM();
const ZQRegisterSpeakerController::Member &sevenDigital();
const ZQRegisterSpeakerController::Member &bugs();
const ZQRegisterSpeakerController::Member &juke();
const ZQRegisterSpeakerController::Member &eightTracks();
const ZQRegisterSpeakerController::Member &rhapsody();
const ZQRegisterSpeakerController::Member &melOn();
const ZQRegisterSpeakerController::Member &qobuz();
const ZQRegisterSpeakerController::Member &napster();
const ZQRegisterSpeakerController::Member &deezer();
const ZQRegisterSpeakerController::Member &murfie();
const ZQRegisterSpeakerController::Member &rdio();
// All fourteen, in the order above.
QList<const ZQRegisterSpeakerController::Member *> all();
} // namespace ZQRegisterSpeakerMembers

QM_REGISTER_SPEAKER_SCREEN(ZQTuneInRegisterSpeakerController, tuneIn)
QM_REGISTER_SPEAKER_SCREEN(ZQTidalRegisterSpeakerController, tidal)
QM_REGISTER_SPEAKER_SCREEN(ZQSiriusXMRegisterSpeakerController, siriusXM)
QM_REGISTER_SPEAKER_SCREEN(ZQBugsMusicRegisterSpeakerController, bugs)
QM_REGISTER_SPEAKER_SCREEN(ZQJUKERegisterSpeakerController, juke)
QM_REGISTER_SPEAKER_SCREEN(ZQ8tracksRegisterSpeakerController, eightTracks)
QM_REGISTER_SPEAKER_SCREEN(ZQRhapsodyRegisterSpeakerController, rhapsody)
QM_REGISTER_SPEAKER_SCREEN(ZQQobuzRegisterSpeakerController, qobuz)
QM_REGISTER_SPEAKER_SCREEN(ZQNapsterRegisterSpeakerController, napster)
QM_REGISTER_SPEAKER_SCREEN(ZQDeezerRegisterSpeakerController, deezer)
QM_REGISTER_SPEAKER_SCREEN(ZQMurfieRegisterSpeakerController, murfie)
#undef QM_REGISTER_SPEAKER_SCREEN

// MelOn: a refusal is a toast (none while the main window's content view is "melonSignoutWindow").
class ZQMelOnRegisterSpeakerController : public ZQRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQMelOnRegisterSpeakerController(QObject *parent = nullptr);

protected:
    void showRefusal(const QString &text) override;
    void returnPressedInField() override;
};

// 7digital: also takes the device information of the selected speaker: its overlay goes, and a
// sign-in status "1" re-runs the root's gate.
class ZQ7DigitalRegisterSpeakerController : public ZQRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalRegisterSpeakerController(QObject *parent = nullptr);
    void deviceInfoRecieved(const qm::Notification &notification);

protected:
    void subscribe() override;
};

// Rdio: its own colours and texts; white button titles.
class ZQRdioRegisterSpeakerController : public ZQRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQRdioRegisterSpeakerController(QObject *parent = nullptr);

protected:
    void awakeFromNib() override;
    QColor backgroundColor() const override;
};
