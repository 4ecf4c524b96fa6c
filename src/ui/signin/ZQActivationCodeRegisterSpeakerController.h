#pragma once
// The sign-in screens of the services that also activate a speaker by a code (Pandora,
// iHeartRadio). Beside the user-name-and-password panel of the base, the code button sends
// "CPMRegisterDeviceWithCPName" with the service's CP name to the selected speaker; the speaker's
// device information brings the code (and, for Pandora, the activation page's address), which
// the code panel shows with a link to the page; Continue has the speaker check the registration
// ("CPMCheckRegistrationComplete") and a reported registration tells the root.
//
// Answers are taken from the selected speaker only, and a device-information answer only when it
// names this service; a failed one (which names none) only while this screen has a code request
// out. Codes, addresses and error texts from the speaker are plain text; a link opens only http
// or https, so another address shows as text without a link.
// Main thread only.

#include "ui/signin/ZQRegisterSpeakerController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>


namespace ZQActivationCode {

// The colour of the activation-page link: red 40, green 157, blue 253.
QColor linkColor();
// Pandora's instruction with the partner page's address replaced by a placeholder: every
// occurrence of `withScheme` by "%@", else every occurrence of `withoutScheme` by "%@ ".
QString pandoraTemplate(const QString &joined, const QString &withScheme, const QString &withoutScheme);
// The same from the localised texts and the partner page's address (the setting
// "ServicePagePandoraPartnerRegistration"), joined with one blank.
QString pandoraTemplate();
// The template with the received address in place of its placeholder.
QString fillTemplate(const QString &templateText, const QString &address);
// The Pandora rule for an error text: the error table's comment for `code`, else `fallback`.
QString pandoraErrorText(const QString &code, const QString &fallback);
// The iHeartRadio activation page's address without its scheme, as the instruction names it.
QString iHeartActivationAddress();
// The iHeartRadio instruction (its key is the English sentence).
QString iHeartInstruction();
// Sets `label` to `text` in the label's own colour and font with a link over the first occurrence
// of `linkText` to `target` in linkColor(), single underline. Without `linkText` in the text, or
// with a target that is not http or https, the text shows without a link.
void makeLinkInLabel(ZQHyperlinkTextField *label, const QString &text, const QString &linkText, const QString &target,
                     const QColor &color);

} // namespace ZQActivationCode

class ZQActivationCodeRegisterSpeakerController : public ZQRegisterSpeakerController
{
    Q_OBJECT
public:
    // The code panel and its outlets.
    QWidget *codeRecievedView() const { return m_codeRecievedView; }
    ZQHyperlinkTextField *codeRecievedTopLabel() const { return m_codeRecievedTopLabel; }
    QPushButton *codeButton() const { return m_codeButton; }
    QPushButton *continueButton() const { return m_continueButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // Whether a code request is out (set by the code button, cleared by the answer).
    bool codeRequestOut() const { return m_codeRequestOut; }

    void getCode();
    void onContinueClick();
    void onCancelClick();
    void deviceInfoRecieved(const qm::Notification &notification);
    void registrationDoneReceived(const qm::Notification &notification);
    void registrationErrorReceived(const qm::Notification &notification);

protected:
    struct CodeMember
    {
        QLatin1String registrationNotification;
        QLatin1String registrationErrorNotification;
        const char *codeButton; // outlet of the button that asks for a code
        bool toastOnlyWhileKey; // registration-error toast only while the screen's window is key
    };
    ZQActivationCodeRegisterSpeakerController(const Member &member, const CodeMember &code, QObject *parent);

    void buildSignInView() override;
    void loadView() override;
    void subscribe() override;
    // Builds the service's lines of the code panel into `column` (above Continue and Cancel).
    virtual void buildCodeLines(QLayout *column) = 0;
    // Shows a received code (and address) on the code panel.
    virtual void showCode(const QString &code, const QString &address) = 0;
    // The text of a registration error.
    virtual QString registrationErrorText(const qm::Notification &notification) const;
    // The window toasts go to: the main window's content view when the screen is in that window.
    QWidget *toastHost() const;
    bool fromSelectedSpeaker(const qm::Notification &notification) const;
    // Sizes the code panel to its texts.
    void fitCodePanel();

    QPointer<QWidget> m_codeRecievedView;
    QPointer<ZQHyperlinkTextField> m_codeRecievedTopLabel;
    QPointer<QPushButton> m_codeButton;
    QPointer<QPushButton> m_continueButton;
    QPointer<QPushButton> m_cancelButton;

private:
    CodeMember m_code;
    bool m_codeRequestOut = false;
};

class ZQPandoraRegisterSpeakerController : public ZQActivationCodeRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQPandoraRegisterSpeakerController(QObject *parent = nullptr);

    QLabel *infoText2() const { return m_infoText2; }
    QLabel *infoText3() const { return m_infoText3; }
    QString pandoraLink() const { return m_pandoraLink; }
    QString labelTemplate() const { return m_template; }
    // A refused password sign-in, announced apart from the sign-in status.
    void pandoraSignInErrorReceived(const qm::Notification &notification);

protected:
    void loadView() override;
    void subscribe() override;
    void buildCodeLines(QLayout *column) override;
    void showCode(const QString &code, const QString &address) override;
    QString registrationErrorText(const qm::Notification &notification) const override;

private:
    friend class ZQActivationCodeRegisterSpeakerController;
    QPointer<QLabel> m_infoText2;
    QPointer<QLabel> m_infoText3;
    QString m_pandoraLink;
    QString m_template;
};

class ZQiHeartRadioRegisterSpeakerController : public ZQActivationCodeRegisterSpeakerController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioRegisterSpeakerController(QObject *parent = nullptr);

    QLabel *codeLabel() const { return m_codeLabel; }

protected:
    void awakeFromNib() override;
    void buildCodeLines(QLayout *column) override;
    void showCode(const QString &code, const QString &address) override;

private:
    QPointer<QLabel> m_codeLabel;
};

namespace ZQRegisterSpeakerMembers {
const ZQRegisterSpeakerController::Member &pandora();
const ZQRegisterSpeakerController::Member &iHeartRadio();
} // namespace ZQRegisterSpeakerMembers
