/*
 * Lets the selected speaker be activated by a code as well as by a user name and password. A click
 * on the code button puts up a loader and sends the request; the speaker's answer comes back as a
 * device-information notification, which fills and presents the code panel, reports a finished
 * sign-in to the delegate or shows a toast. The shared class runs this flow and leaves the panel's
 * own lines and the display of the code to the two service classes through virtual methods, so
 * each concrete constructor calls setup() itself. The flag m_codeRequestOut ties a nameless answer
 * to a request made here.
 */
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/UrlOpener.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/widgets/AttributedText.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Both the built panel and fitCodePanel use this width; with side margins of 24 the lines wrap at
// 400 - 48 = 352.
constexpr int kActivationCodePanelWidth = 400;
const char *const kActivationCodeFailure = "The username and password you entered do not match an existing account. "
                                           "Please update your username and password and try again.";
// The English sentence doubles as the translation key, so any edit here makes the lookup miss its
// translations.
const char *const kActivationCodeIHeartKey = QT_TRID_NOOP(
    "To activate iHeart on this device, go to www.example.com/services/iHeartRadioActivation and enter the code below.");

QString activationCodeBare(const QString &address)
{
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return address.mid(scheme.size());
    return address;
}

// Makes a centred white line with no parent; the layout it is added to hands it to the panel.
// Plain text keeps tags in a received code from being interpreted as markup.
QLabel *activationCodeLine(const QString &name, int size)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(qm::ui::regularGuiFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QPushButton *activationCodeButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumHeight(32);
    // The disabled state needs colours of its own, since the fixed background would otherwise look
    // the same in both states.
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(36, 98, 197); color: white; border: none; padding: 0 16px; }"
                                         "QPushButton:disabled { background: rgb(70, 80, 100); color: rgb(170, 170, 170); }"));
    return button;
}

} // namespace

// ---- helpers

namespace ZQActivationCode {

QColor linkColor()
{
    return QColor(40, 157, 253);
}

QString pandoraTemplate(const QString &joined, const QString &withScheme, const QString &withoutScheme)
{
    QString text = joined;
    if (!withScheme.isEmpty() && text.contains(withScheme))
        return text.replace(withScheme, QStringLiteral("%@"));
    if (!withoutScheme.isEmpty())
        text.replace(withoutScheme, QStringLiteral("%@ "));
    return text;
}

QString pandoraTemplate()
{
    const QString joined = QStringLiteral("%1 %2").arg(qm::localized("PC_APP_PANDORA_REGISTERMESSAGE_1"),
                                                       qm::localized("PC_APP_PANDORA_REGISTERMESSAGE_2"));
    const QString page = qm::settings::servicePageAddress(QStringLiteral("PandoraPartnerRegistration"));
    const QString bare = activationCodeBare(page);
    return pandoraTemplate(joined, QStringLiteral("http://") + bare, bare);
}

QString fillTemplate(const QString &templateText, const QString &address)
{
    // Replaces every placeholder, and does so literally: an address with "%20" in it goes in
    // unchanged. A template without "%@" comes back as it was.
    QString text = templateText;
    return text.replace(QStringLiteral("%@"), address);
}

QString pandoraErrorText(const QString &code, const QString &fallback)
{
    // Without a players manager there is no table to look in, so the fallback is returned as it
    // is.
    ZQPlayersManager *players = ZQPlayersManager::sharedInstance();
    return players ? players->pandoraMessage(code, fallback) : fallback;
}

QString iHeartActivationAddress()
{
    return activationCodeBare(qm::settings::servicePageAddress(QStringLiteral("iHeartRadioActivation")));
}

QString iHeartInstruction()
{
    return qm::localized(kActivationCodeIHeartKey);
}

void makeLinkInLabel(ZQHyperlinkTextField *label, const QString &text, const QString &linkText, const QString &target,
                     const QColor &color)
{
    if (!label)
        return;
    qm::ui::TextAttributes attributes;
    attributes.font = label->font();
    attributes.color = label->palette().color(QPalette::WindowText);
    // An empty link text is sent to -1 by hand, since indexOf would find it at 0 and lay a link of
    // no length. Example: "see a.b/c" with the link text "a.b/c" gives position 4 and a link of 5
    // characters.
    const int at = linkText.isEmpty() ? -1 : int(text.indexOf(linkText));
    // Only a page the browser may open becomes a link.
    const bool linked = at >= 0 && qm::ui::isOpenableUrl(QUrl(target));
    // Position and length count characters of the unmarked text; the centring wrapper is added
    // afterwards, so they stay right.
    QString html = linked ? qm::ui::attributedStringWithLink(text, attributes, at, int(linkText.size()), target, color)
                          : qm::ui::attributedString(text, attributes);
    // Rich text takes its alignment from its paragraph, not from the label.
    if (label->alignment() & Qt::AlignHCenter)
        html = QStringLiteral("<div align=\"center\">%1</div>").arg(html);
    label->clear();
    // Switched explicitly, because Pandora's loadView leaves the label in plain text, where the
    // tags would be printed as they are.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->update();
}

} // namespace ZQActivationCode

// ---- the common flow

ZQActivationCodeRegisterSpeakerController::ZQActivationCodeRegisterSpeakerController(const Member &member,
                                                                                     const CodeMember &code,
                                                                                     QObject *parent)
    : ZQRegisterSpeakerController(member, parent), m_code(code)
{
}

void ZQActivationCodeRegisterSpeakerController::buildSignInView()
{
    // The base goes first, as the code button is looked up among the outlets it has built.
    ZQRegisterSpeakerController::buildSignInView();
    // The code button asks the speaker, it opens no page.
    m_codeButton = qobject_cast<QPushButton *>(outlet(QString::fromLatin1(m_code.codeButton)));
    if (m_codeButton) {
        // Drops the click handlers that the base connected to this object; otherwise a click would
        // run them as well as the request below.
        disconnect(m_codeButton, &QPushButton::clicked, this, nullptr);
        connect(m_codeButton, &QPushButton::clicked, this, [this] {
            // The loader may call back after this controller is gone, hence the guarded pointer
            // instead of a bare this.
            QPointer<ZQActivationCodeRegisterSpeakerController> self(this);
            ZQLoaderView::showLoaderOnView(view(), [self] { self ? self->speakerDidNotRespond() : void(); });
            getCode();
        });
    }

    // The panel is built without a parent and is put in view by setPresentedView when a code has
    // come. Its column runs from the instruction over the service's own lines to the buttons, so
    // buildCodeLines must be called between the two.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("codeRecievedView"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    m_codeRecievedTopLabel = new ZQHyperlinkTextField;
    m_codeRecievedTopLabel->setObjectName(QStringLiteral("codeRecievedTopLabel"));
    m_codeRecievedTopLabel->setAlignment(Qt::AlignCenter);
    m_codeRecievedTopLabel->setWordWrap(true);
    m_codeRecievedTopLabel->setFont(qm::ui::regularGuiFont(13));
    QPalette palette = m_codeRecievedTopLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_codeRecievedTopLabel->setPalette(palette);
    column->addWidget(m_codeRecievedTopLabel);
    buildCodeLines(column);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = activationCodeButton(QStringLiteral("cancelButton"));
    m_continueButton = activationCodeButton(QStringLiteral("continueButton"));
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_continueButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    panel->setFixedWidth(kActivationCodePanelWidth);
    m_codeRecievedView = panel;
    connect(m_continueButton, &QPushButton::clicked, this, [this] { onContinueClick(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancelClick(); });
}

void ZQActivationCodeRegisterSpeakerController::loadView()
{
    ZQRegisterSpeakerController::loadView();
    if (m_continueButton)
        m_continueButton->setText(qm::localized("Continue"));
    if (m_cancelButton)
        m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    // A first fit only: deviceInfoRecieved fits the panel again, because the code and the address
    // change the wrapping.
    fitCodePanel();
}

void ZQActivationCodeRegisterSpeakerController::fitCodePanel()
{
    if (!m_codeRecievedView || !m_codeRecievedView->layout())
        return;
    // The panel keeps its width; its wrapped lines decide its height.
    m_codeRecievedView->layout()->activate();
    // A layout that cannot give a height for a width answers -1, and then the height of the size
    // hint is used.
    const int height = m_codeRecievedView->layout()->totalHeightForWidth(kActivationCodePanelWidth);
    m_codeRecievedView->setFixedSize(kActivationCodePanelWidth,
                                     height > 0 ? height : m_codeRecievedView->sizeHint().height());
}

void ZQActivationCodeRegisterSpeakerController::subscribe()
{
    ZQRegisterSpeakerController::subscribe();
    // No sender is named in these three, so the handlers compare the sender with the speaker
    // selected at that moment. A change of selection thus needs no new subscription.
    observe(kCPMDeviceInfoNotification, nullptr, [this](const qm::Notification &n) { deviceInfoRecieved(n); });
    observe(m_code.registrationErrorNotification, nullptr,
            [this](const qm::Notification &n) { registrationErrorReceived(n); });
    observe(m_code.registrationNotification, nullptr, [this](const qm::Notification &n) { registrationDoneReceived(n); });
}

bool ZQActivationCodeRegisterSpeakerController::fromSelectedSpeaker(const qm::Notification &notification) const
{
    // The cast to const void * yields the start of the complete object, so the comparison holds
    // whichever base class the pointer is typed as. With no speaker selected the result is false.
    const auto selected = ZQServiceViewController::selectedSpeaker();
    return selected && notification.object.get() == dynamic_cast<const void *>(selected.get());
}

QWidget *ZQActivationCodeRegisterSpeakerController::toastHost() const
{
    // The main content view is taken when the screen is in the main window or in no window yet; a
    // screen in a window of its own gets its toasts there. With neither present the result is
    // null.
    QWidget *main = mainWindowContentView();
    QWidget *window = view() ? view()->window() : nullptr;
    if (main && (!window || main->window() == window))
        return main;
    return window;
}

void ZQActivationCodeRegisterSpeakerController::getCode()
{
    // Raised before sending, so that an answer arriving during the call is already taken as this
    // screen's.
    m_codeRequestOut = true;
    if (const auto speaker = ZQServiceViewController::selectedSpeaker())
        speaker->performActionWithTemplateAndParams(kCPMRegisterDeviceWithCPName, {QString(member().cpName)});
}

void ZQActivationCodeRegisterSpeakerController::onContinueClick()
{
    // Continue does not raise m_codeRequestOut: its outcome comes through the two registration
    // handlers, which take the loader off.
    QPointer<ZQActivationCodeRegisterSpeakerController> self(this);
    ZQLoaderView::showLoaderOnView(view(), [self] { self ? self->speakerDidNotRespond() : void(); });
    if (const auto speaker = ZQServiceViewController::selectedSpeaker())
        speaker->performActionWithTemplateAndParams(kCPMCheckRegistrationComplete, {QString(member().cpName)});
}

void ZQActivationCodeRegisterSpeakerController::onCancelClick()
{
    // Nothing is sent to the speaker: a code it has already given is not withdrawn from here.
    setPresentedView(m_signInView);
    // Nothing is waiting for a sign-in here.
    if (m_signInButton)
        m_signInButton->setEnabled(true);
}

void ZQActivationCodeRegisterSpeakerController::deviceInfoRecieved(const qm::Notification &notification)
{
    if (!fromSelectedSpeaker(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    // Three cases: an answer naming another service is ignored even while a request is out, one
    // naming this service is accepted even without a request, and a nameless one depends on the
    // flag.
    if (info.contains(kZQCPName)) {
        if (info.value(kZQCPName).toString() != QString(member().cpName))
            return;
    } else if (!m_codeRequestOut) {
        // A failed answer names no service: it is this screen's only while it asked.
        return;
    }
    // From here on the answer belongs to this screen and settles the request whatever it holds, so
    // flag and loader go before the branches below.
    m_codeRequestOut = false;
    ZQLoaderView::removeLoaderFromView(view());
    // The presence of the error key decides, not its value; an empty message is replaced by a
    // fixed text so that the toast has something to say.
    if (info.contains(kZQResponseErrorCodeKey)) {
        const QString text = info.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? QStringLiteral("Request error.") : text, toastHost());
        return;
    }
    const QString address = info.value(kRegistrationURLTagName).toString();
    // Stored before the code is looked at, so pandoraLink() follows the latest accepted answer
    // without an error, even when that brings no address.
    if (auto *pandora = dynamic_cast<ZQPandoraRegisterSpeakerController *>(this))
        pandora->m_pandoraLink = address;
    const QString code = info.value(kZQRegistrationCodeKey).toString();
    // A code takes precedence over the sign-in status. Its text goes in first, since the panel's
    // height is measured from it, and then the panel is presented.
    if (!code.isEmpty()) {
        showCode(code, address);
        fitCodePanel();
        setPresentedView(m_codeRecievedView);
        tellDelegateCodeRecieved();
        return;
    }
    // Without a code, status "1" means the sign-in is done already, so the code panel is skipped.
    // Any other status just ends the wait.
    if (info.value(kZQSignInStatus).toString() == QLatin1String("1"))
        tellDelegateDidSignIn();
}

void ZQActivationCodeRegisterSpeakerController::registrationDoneReceived(const qm::Notification &notification)
{
    if (!fromSelectedSpeaker(notification))
        return;
    ZQLoaderView::removeLoaderFromView(view());
    // Any status but the text "1", or none at all, takes the loader off and leaves the panel as it
    // is.
    if (notification.userInfo.value(kZQSignInStatus).toString() == QLatin1String("1"))
        tellDelegateDidSignIn();
}

QString ZQActivationCodeRegisterSpeakerController::registrationErrorText(const qm::Notification &notification) const
{
    return notification.userInfo.value(kZQErrorMessageKey).toString();
}

void ZQActivationCodeRegisterSpeakerController::registrationErrorReceived(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    if (!fromSelectedSpeaker(notification))
        return;
    // With the flag set, as for Pandora, the toast is dropped unless the screen sits in the active
    // window; iHeartRadio shows it regardless.
    if (m_code.toastOnlyWhileKey && !(view() && view()->window() && view()->window()->isActiveWindow()))
        return;
    ZQToastPopup::showToastPopupWithMessage(registrationErrorText(notification), toastHost());
}

// ---- Pandora

ZQPandoraRegisterSpeakerController::ZQPandoraRegisterSpeakerController(QObject *parent)
    : ZQActivationCodeRegisterSpeakerController(
          ZQRegisterSpeakerMembers::pandora(),
          CodeMember{kCPMPandoraRegistrationNotification, kCPMPandoraRegistrationErrorNotification, "registerButton", true},
          parent)
{
    // Called here and not in a base constructor, where virtual calls would not yet reach this
    // class's overrides such as buildCodeLines.
    setup();
}

void ZQPandoraRegisterSpeakerController::buildCodeLines(QLayout *column)
{
    m_infoText2 = activationCodeLine(QStringLiteral("infoText2"), 30);
    m_infoText3 = activationCodeLine(QStringLiteral("infoText3"), 14);
    // A code is shown as it came, and may be copied.
    m_infoText2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_infoText2);
    column->addWidget(m_infoText3);
}

void ZQPandoraRegisterSpeakerController::loadView()
{
    ZQActivationCodeRegisterSpeakerController::loadView();
    // The caption alone for now; showCode rewrites the line as caption, blank and code.
    if (m_infoText2)
        m_infoText2->setText(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"));
    if (m_infoText3)
        m_infoText3->setText(qm::localized("PC_APP_PANDORA_REGISTERMESSAGE_3"));
    m_template = ZQActivationCode::pandoraTemplate();
    if (m_codeRecievedTopLabel) {
        m_codeRecievedTopLabel->setTextFormat(Qt::PlainText);
        m_codeRecievedTopLabel->setText(m_template);
    }
}

void ZQPandoraRegisterSpeakerController::subscribe()
{
    ZQActivationCodeRegisterSpeakerController::subscribe();
    // Unlike the base's observers, this one is tied to the speaker known at subscription, so its
    // handler does not check the sender. Without a speaker it is not added.
    const auto speaker = observedSpeaker();
    if (speaker)
        observe(kCPMPandoraSignInErrorNotification, dynamic_cast<const void *>(speaker.get()),
                [this](const qm::Notification &n) { pandoraSignInErrorReceived(n); });
}

// The address serves three times: it fills the template, is the link text searched for in the
// result, and is the link's target. An empty one therefore gives no link.
void ZQPandoraRegisterSpeakerController::showCode(const QString &code, const QString &address)
{
    // Both arguments are filled in one pass, so a code holding "%1" would still be shown
    // unchanged.
    if (m_infoText2)
        m_infoText2->setText(QStringLiteral("%1 %2").arg(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"), code));
    // The template stays for the next code.
    ZQActivationCode::makeLinkInLabel(m_codeRecievedTopLabel, ZQActivationCode::fillTemplate(m_template, address), address,
                                      address, ZQActivationCode::linkColor());
}

QString ZQPandoraRegisterSpeakerController::registrationErrorText(const qm::Notification &notification) const
{
    return ZQActivationCode::pandoraErrorText(notification.userInfo.value(kZQErrorCodeKey).toString(),
                                              notification.userInfo.value(kZQErrorMessageKey).toString());
}

void ZQPandoraRegisterSpeakerController::pandoraSignInErrorReceived(const qm::Notification &)
{
    // Ends the wait and frees the sign-in button for another attempt.
    ZQLoaderView::removeLoaderFromView(view());
    if (m_signInButton)
        m_signInButton->setEnabled(true);
    // The Pandora browser the screen shows in toasts the refusal's text itself: one message, not two.
}

// ---- iHeartRadio

ZQiHeartRadioRegisterSpeakerController::ZQiHeartRadioRegisterSpeakerController(QObject *parent)
    : ZQActivationCodeRegisterSpeakerController(
          ZQRegisterSpeakerMembers::iHeartRadio(),
          CodeMember{kCPMiHeartRegistrationNotification, kCPMiHeartRegistrationErrorNotification, "signUpButton", false},
          parent)
{
    setup();
}

void ZQiHeartRadioRegisterSpeakerController::buildCodeLines(QLayout *column)
{
    m_codeLabel = activationCodeLine(QStringLiteral("codeLabel"), 30);
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_codeLabel);
}

void ZQiHeartRadioRegisterSpeakerController::awakeFromNib()
{
    ZQActivationCodeRegisterSpeakerController::awakeFromNib();
    // The page comes from a setting and not from the speaker's answer, so the link is made once
    // here and showCode needs only the code. It appears only if the localised sentence contains
    // the bare address exactly; the scheme is added to the target alone.
    const QString address = ZQActivationCode::iHeartActivationAddress();
    ZQActivationCode::makeLinkInLabel(m_codeRecievedTopLabel, ZQActivationCode::iHeartInstruction(), address,
                                      QStringLiteral("http://") + address, ZQActivationCode::linkColor());
}

void ZQiHeartRadioRegisterSpeakerController::showCode(const QString &code, const QString &address)
{
    (void)address;
    if (m_codeLabel)
        m_codeLabel->setText(code);
}

// ---- the member tables

namespace ZQRegisterSpeakerMembers {

const ZQRegisterSpeakerController::Member &pandora()
{
    // Built on the first call and kept for the life of the program, so the reference stays valid.
    // The values are matched by position and must follow the field order of Member.
    // "registerButton" has to equal the codeButton name given in the controller's constructor,
    // otherwise buildSignInView finds no button to connect to getCode.
    static const ZQRegisterSpeakerController::Member m{
        "ZQPandoraRegisterSpeakerController", ZQSourceNamePandora, ZQSourceIDPandora,
        QT_TRID_NOOP("COM_TV_SID_EMAIL_KR_E"),
        {{"signInScreenTextField", QT_TRID_NOOP("HTS_LOG_IN_PANDORA_MUSIC_JOIN")}},
        {{"registerButton", QT_TRID_NOOP("HTS_REGISTER_FOR_FREE"), nullptr}},
        false, "registerButton", "Please, enter your Pandora ID and password.", kActivationCodeFailure,
        false, QT_TRID_NOOP("Ok"), true, ZQRegisterSpeakerController::Refusal::Alert, true};
    return m;
}

const ZQRegisterSpeakerController::Member &iHeartRadio()
{
    // The same rules as for Pandora hold; here "signUpButton" is the name that both places must
    // share.
    static const ZQRegisterSpeakerController::Member m{
        "ZQiHeartRadioRegisterSpeakerController", ZQSourceNameiHeart, ZQSourceIDiHeart,
        QT_TRID_NOOP("COM_TV_SID_EMAIL_KR_E"), {},
        {{"signUpButton", QT_TRID_NOOP("COM_BUTTON_SIGN_UP"), nullptr}},
        true, nullptr, "Enter your iHeartRadio ID and password.", kActivationCodeFailure,
        false, QT_TRID_NOOP("COM_TV_SID_OK"), false, ZQRegisterSpeakerController::Refusal::Alert, true};
    return m;
}

} // namespace ZQRegisterSpeakerMembers
