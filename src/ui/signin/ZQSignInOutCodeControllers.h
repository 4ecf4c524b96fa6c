#pragma once
// The sign-in windows of the services that sign a speaker in by a code.
//
// Pandora and iHeartRadio activate the speaker by a code beside the password:
// beside the password, Register asks the window's speaker for an activation code
// ("CPMRegisterDeviceWithCPName" with the source's name); the code scene (state 3) shows the code
// and a link to the service's activation page; Continue has the speaker check the registration
// ("CPMCheckRegistrationComplete") and a reported registration moves the window to signed in.
//
// State: 2 when the source is signed in, else 3 while a code was asked for and neither cancelled
// nor refused (registrationInProgress), else 1; a disconnection still gives 4.
// Answers are taken from the window's speaker only; device information only when it names the
// window's service, a failed one (naming none) only while a code request is out. Codes, addresses
// and error texts from the speaker are plain text; a link opens only http or https.
//
// Amazon links the speaker to the user's account by a code: Get Started (and Get New Code on the
// code scene) sends "CPMRegisterDeviceWithCPName" "Amazon" to the window's speaker, the code scene
// shows the code as received, and the speaker's report of the link (device information with the
// sign-in status "1", or a sign-in, sign-out or service-information answer naming Amazon) shows
// the signed-in scene. There the user may unlink after a question: OK sends "UICUnregisterDevice"
// and closes the window (its session ends); no answer is awaited. The scene follows the source's
// sign-in flag only, whatever the state.
// Main thread only.

#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>


class ZQSignInOutActivationController : public ZQSignInOutWindowController
{
    Q_OBJECT
public:
    bool registrationInProgress() const { return m_registrationInProgress; }
    bool codeRequestOut() const { return m_codeRequestOut; }
    ZQHyperlinkTextField *infoText1() const { return m_infoText1; }
    QPushButton *registerButton() const;
    QPushButton *continueButton() const { return m_continueButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void standardStateUpdate() override;
    void onRegister() override;
    void onRegisterContinue();
    void onRegisterCancel();
    void deviceInfoRecieved(const qm::Notification &notification) override;
    void registrationDoneReceived(const qm::Notification &notification);
    void registrationErrorReceived(const qm::Notification &notification);

protected:
    struct CodeService
    {
        QLatin1String cpName; // sent with Continue
        QLatin1String registrationNotification;
        QLatin1String registrationErrorNotification;
        const char *registerKey;     // the register button's title
        const char *maintenanceText; // the toast for the code "1000"
    };
    ZQSignInOutActivationController(const QString &className, const CodeService &code, QObject *parent);

    void windowDidLoad() override;
    void performInitActions() override;
    // Builds the service's lines of the code scene into `column` (above the buttons).
    virtual void buildCodeLines(QLayout *column) = 0;
    virtual void setCodeTexts() = 0;
    virtual void showCode(const QString &code, const QString &address) = 0;
    virtual QString registrationErrorText(const qm::Notification &notification) const;
    // Names the window's service (a failed answer names none).
    bool namesService(const QVariantMap &info) const;

    QPointer<ZQHyperlinkTextField> m_infoText1;
    QPointer<QPushButton> m_continueButton;
    QPointer<QPushButton> m_cancelButton;

private:
    void buildCodeScene();

    CodeService m_code;
    bool m_registrationInProgress = false;
    bool m_codeRequestOut = false;
    bool m_codeSceneBuilt = false;
};

class ZQSignInOutPandoraController : public ZQSignInOutActivationController
{
    Q_OBJECT
public:
    explicit ZQSignInOutPandoraController(QObject *parent = nullptr);

    QLabel *infoText2() const { return m_infoText2; }
    QLabel *infoText3() const { return m_infoText3; }
    QPushButton *poupCancelButton() const { return m_poupCancelButton; }
    QString pandoraLink() const { return m_pandoraLink; }
    QString labelTemplate() const { return m_template; }
    void pandoraSignInErrorReceived(const qm::Notification &notification);

protected:
    void performInitActions() override;
    void buildCodeLines(QLayout *column) override;
    void setCodeTexts() override;
    void showCode(const QString &code, const QString &address) override;
    QString registrationErrorText(const qm::Notification &notification) const override;

private:
    QPointer<QLabel> m_infoText2;
    QPointer<QLabel> m_infoText3;
    QPointer<QPushButton> m_poupCancelButton;
    QString m_pandoraLink;
    QString m_template;
};

class ZQSignInOutiHeartRadioController : public ZQSignInOutActivationController
{
    Q_OBJECT
public:
    explicit ZQSignInOutiHeartRadioController(QObject *parent = nullptr);

    QLabel *codeText() const { return m_codeText; }

protected:
    void buildCodeLines(QLayout *column) override;
    void setCodeTexts() override;
    void showCode(const QString &code, const QString &address) override;

private:
    QPointer<QLabel> m_codeText;
};

class ZQSignInOutAmazonController : public ZQSignInOutWindowController
{
    Q_OBJECT
public:
    explicit ZQSignInOutAmazonController(QObject *parent = nullptr);

    QWidget *codeRecivedView() const { return m_codeRecivedView; }
    QLabel *amzonCode() const { return m_amzonCode; }
    QLabel *amazonText(int n) const; // 1 to 4
    QLabel *signOutInfoLabel() const { return m_signOutInfoLabel; }
    QPushButton *getNewCode() const { return m_getNewCode; }
    QPushButton *getStarted() const { return m_getStarted; }
    QPushButton *deauthorizeButton() const { return m_deauthorizeButton; }
    QPushButton *okButton() const { return m_unlinkOk; }
    QPushButton *cancelButton() const { return m_unlinkCancel; }
    QLabel *amazonImage() const { return m_amazonImage; }
    bool codeRequestOut() const { return m_codeRequestOut; }

    void getCode();
    void deviceInfoRecieved(const qm::Notification &notification) override;
    void amazonDidSignStatusChanged(const qm::Notification &notification);
    // The scene of the source's sign-in flag, the overlay off.
    void update();
    void deAutorize();
    void unlinkConfirmed();
    void unlinkCancelled();

protected:
    void performInitActions() override;

private:
    void buildAmazonScenes();
    void setAmazonTexts();

    QPointer<QWidget> m_codeRecivedView;
    QPointer<QLabel> m_amzonCode;
    QPointer<QLabel> m_amazonText[4];
    QPointer<QLabel> m_signOutInfoLabel;
    QPointer<QLabel> m_amazonImage;
    QPointer<QPushButton> m_getNewCode, m_getStarted, m_deauthorizeButton, m_unlinkOk, m_unlinkCancel;
    bool m_codeRequestOut = false;
};
