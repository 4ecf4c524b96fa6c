/*
 * Registers a speaker with Pandora, iHeartRadio or Amazon by means of a code shown in the sign-in
 * and sign-out window. A button asks the speaker for a code, the device-information answer brings
 * it, and the window swaps to a scene showing it. Pandora and iHeartRadio share one flow, in which
 * Continue asks the speaker whether registration is complete and a done or error notification
 * settles it; Amazon has its own scenes and follows status notifications instead. Answers count
 * only if they concern this window's speaker, and m_codeRequestOut marks a request still waiting,
 * because some answers carry no service name.
 */
#include "ui/signin/ZQSignInOutCodeControllers.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain-text format matters here because some of these lines show text received from the speaker,
// which must not be read as markup. The label is not put in a layout; the caller places it.
QLabel *signInOutCodeLine(const QString &name, QWidget *parent, int points)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(qm::ui::regularGuiFont(points));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// The button comes without a title or a place in a layout: the builders position it, and the text
// steps that run later title it.
QPushButton *signInOutCodeButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumHeight(32);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(36, 98, 197); color: white; border: none; padding: 0 18px; }"
                                         "QPushButton:disabled { background: rgb(70, 80, 100); color: rgb(170, 170, 170); }"));
    return button;
}

} // namespace

// ---- the common flow

ZQSignInOutActivationController::ZQSignInOutActivationController(const QString &className, const CodeService &code,
                                                                 QObject *parent)
    : ZQSignInOutWindowController(className, ZQSignInOutServices::serviceNamed(className), parent), m_code(code)
{
}

// Looked up by object name through outlet(). The result is null if there is no such outlet or it
// is not a push button, so callers test it.
QPushButton *ZQSignInOutActivationController::registerButton() const
{
    return qobject_cast<QPushButton *>(outlet(QStringLiteral("registerButton")));
}

// Adds the code widgets to the register screen once. Without a register screen nothing is marked,
// so a later call can still build.
void ZQSignInOutActivationController::buildCodeScene()
{
    if (m_codeSceneBuilt || !registerScreen())
        return;
    // Set before the layout is checked: a scene whose layout is not a QVBoxLayout gets no code
    // widgets and is not tried again. The widget pointers then stay unset, which is why
    // windowDidLoad() tests the two buttons before titling them.
    m_codeSceneBuilt = true;
    QWidget *scene = registerScreen();
    auto *column = qobject_cast<QVBoxLayout *>(scene->layout());
    if (!column)
        return;
    m_infoText1 = new ZQHyperlinkTextField(scene);
    m_infoText1->setObjectName(QStringLiteral("infoText1"));
    m_infoText1->setAlignment(Qt::AlignCenter);
    m_infoText1->setWordWrap(true);
    m_infoText1->setFont(qm::ui::regularGuiFont(13));
    QPalette palette = m_infoText1->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_infoText1->setPalette(palette);
    column->addStretch(1);
    column->addWidget(m_infoText1);
    // The service's own lines go in at this point, so they sit between the instruction above and
    // the Cancel and Continue row below.
    buildCodeLines(column);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = signInOutCodeButton(QStringLiteral("cancelButton"), scene);
    m_continueButton = signInOutCodeButton(QStringLiteral("continueButton"), scene);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_continueButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { onRegisterContinue(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onRegisterCancel(); });
}

// The code scene is built first, so its widgets exist when the base's step runs. The titles and
// the service's texts follow, as they need both the widgets and the register button.
void ZQSignInOutActivationController::windowDidLoad()
{
    buildCodeScene();
    ZQSignInOutWindowController::windowDidLoad();
    if (QPushButton *button = registerButton()) {
        button->setText(qm::localized(m_code.registerKey));
        button->show();
    }
    if (m_continueButton)
        m_continueButton->setText(qm::localized("Continue"));
    if (m_cancelButton)
        m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    setCodeTexts();
}

// Adds the service's two registration notifications to what the base observes. Their names come
// from the CodeService table, so a service using this flow supplies names rather than handlers.
void ZQSignInOutActivationController::performInitActions()
{
    ZQSignInOutWindowController::performInitActions();
    observe(m_code.registrationErrorNotification, [this](const qm::Notification &n) { registrationErrorReceived(n); });
    observe(m_code.registrationNotification, [this](const qm::Notification &n) { registrationDoneReceived(n); });
}

// A signed-in source outranks a registration in progress: with both true the state is SignedIn. A
// missing source counts as signed out, leaving Register or SignIn according to
// m_registrationInProgress.
void ZQSignInOutActivationController::standardStateUpdate()
{
    const auto src = source();
    if (src && src->isSignedIn())
        setState(SignedIn);
    else if (m_registrationInProgress)
        setState(Register);
    else
        setState(SignIn);
}

// Requests a code; the answer arrives in deviceInfoRecieved(). The loader is handed a closure that
// repeats this same call.
void ZQSignInOutActivationController::onRegister()
{
    showLoader([this] { onRegister(); });
    // Raised before the request goes out, so that even an answer delivered during the call is
    // recognised when it names no service.
    m_codeRequestOut = true;
    if (const auto own = speaker(); own && source())
        own->performActionWithTemplateAndParams(kCPMRegisterDeviceWithCPName, {source()->name()});
    // From here standardStateUpdate() chooses Register for a source that is not signed in, until
    // onRegisterCancel() or a registration error clears the flag.
    m_registrationInProgress = true;
}

// An absent name reads as an empty string, so callers that must tell "no name" from "another
// service" check for the key first, as deviceInfoRecieved() does.
bool ZQSignInOutActivationController::namesService(const QVariantMap &info) const
{
    return info.value(kZQCPName).toString() == QString(m_code.cpName);
}

// Sorts the answer in a fixed order: error, maintenance, no code, code. The first two only show a
// toast and leave the state as it was; the last brings up the register screen.
void ZQSignInOutActivationController::deviceInfoRecieved(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    // An answer that names a service must name this one, whether or not a request is waiting. An
    // answer without a name is taken only while a request is out; otherwise it may belong to
    // another service's request.
    if (info.contains(kZQCPName) ? !namesService(info) : !m_codeRequestOut)
        return;
    // One request accepts one nameless answer: after this, a second one is ignored until
    // onRegister() runs again.
    m_codeRequestOut = false;
    removeLoader();
    const QString code = info.value(kZQRegistrationCodeKey).toString();
    const QString address = info.value(kRegistrationURLTagName).toString();
    // Pandora keeps the address of every answer.
    if (info.contains(kZQCPName))
        showCode(QString(), address);
    if (info.contains(kZQResponseErrorCodeKey)) {
        ZQToastPopup::showToastPopupWithMessage(QStringLiteral("Request error."), mainWindowContentView());
        return;
    }
    // The value "1000" in the code field is a maintenance signal, not a code to enter. It has to
    // be caught before showCode(), or the user would be shown 1000 as an activation code.
    if (code == QLatin1String("1000")) {
        ZQToastPopup::showToastPopupWithMessage(QString::fromUtf8(m_code.maintenanceText), mainWindowContentView());
        return;
    }
    if (code.isEmpty()) {
        // No code: the speaker's sign-in flag decides.
        standardStateUpdate();
        return;
    }
    // The texts are filled in before the screen is presented, so it does not appear with the
    // previous code.
    showCode(code, address);
    setState(Register);
    setPresentedView(registerScreen());
}

// Asks the speaker whether the user has finished registering with the code. The result comes back
// through registrationDoneReceived() or registrationErrorReceived(), and both take the loader
// down.
void ZQSignInOutActivationController::onRegisterContinue()
{
    if (const auto own = speaker())
        own->performActionWithTemplateAndParams(kCPMCheckRegistrationComplete, {QString(m_code.cpName)});
    showLoader([this] { onRegisterContinue(); });
}

// Both flags are cleared before the state is worked out: with m_registrationInProgress still set,
// standardStateUpdate() would go straight back to Register. Clearing m_codeRequestOut makes a late
// answer without a service name be ignored, though one naming this service is still handled.
void ZQSignInOutActivationController::onRegisterCancel()
{
    m_registrationInProgress = false;
    m_codeRequestOut = false;
    standardStateUpdate();
    // Nothing is waiting for a sign-in now.
    if (QPushButton *button = signInButton())
        button->setEnabled(true);
}

// Only status "1" completes the registration. With another status just the loader goes, so the
// code stays in view and Continue can be pressed again.
void ZQSignInOutActivationController::registrationDoneReceived(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    removeLoader();
    if (notification.userInfo.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        syncSignOutLabelAndModelUsername();
        setState(SignedIn);
    }
}

// The default is the speaker's message unchanged, which is empty if the notification has none.
// Pandora overrides this to take the error code into account as well.
QString ZQSignInOutActivationController::registrationErrorText(const qm::Notification &notification) const
{
    return notification.userInfo.value(kZQErrorMessageKey).toString();
}

void ZQSignInOutActivationController::registrationErrorReceived(const qm::Notification &notification)
{
    removeLoader();
    if (!concerns(notification))
        return;
    ZQToastPopup::showToastPopupWithMessage(registrationErrorText(notification), mainWindowContentView());
    // The state set next keeps the code scene, but a later standardStateUpdate() will choose
    // SignIn for a source that is still signed out.
    m_registrationInProgress = false;
    setState(Register);
}

// ---- Pandora

ZQSignInOutPandoraController::ZQSignInOutPandoraController(QObject *parent)
    : ZQSignInOutActivationController(
          QStringLiteral("ZQSignInOutPandoraController"),
          CodeService{ZQSourceNamePandora, kCPMPandoraRegistrationNotification, kCPMPandoraRegistrationErrorNotification,
                      QT_TRID_NOOP("HTS_REGISTER_FOR_FREE"),
                      "Pandora\u2019s server carry out preventive works and new user cannot be created"},
          parent)
{
    // Called here and not in the shared base constructor because virtual calls made during a base
    // constructor do not reach this class's overrides, such as buildCodeLines() and
    // setCodeTexts().
    setup();
}

// infoText2 is the large line that later carries the code; its text can be selected with the mouse
// so the user can copy it.
void ZQSignInOutPandoraController::buildCodeLines(QLayout *column)
{
    QWidget *scene = registerScreen();
    m_infoText2 = signInOutCodeLine(QStringLiteral("infoText2"), scene, 30);
    m_infoText2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_infoText3 = signInOutCodeLine(QStringLiteral("infoText3"), scene, 14);
    column->addWidget(m_infoText2);
    column->addWidget(m_infoText3);
    m_poupCancelButton = signInOutCodeButton(QStringLiteral("poupCancelButton"), scene);
    m_poupCancelButton->hide();
    connect(m_poupCancelButton, &QPushButton::clicked, this, [this] { onRegisterCancel(); });
}

void ZQSignInOutPandoraController::setCodeTexts()
{
    if (QPushButton *button = registerButton())
        button->setProperty("qmTruncatesTail", true);
    if (m_poupCancelButton)
        m_poupCancelButton->setText(qm::localized("COM_SID_CANCEL"));
    if (m_infoText2)
        m_infoText2->setText(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"));
    if (m_infoText3)
        m_infoText3->setText(qm::localized("PC_APP_PANDORA_REGISTERMESSAGE_3"));
    // Kept unfilled, so showCode() puts a new address into the original wording and not into a
    // text that already holds an older address.
    m_template = ZQActivationCode::pandoraTemplate();
    if (m_infoText1) {
        // Until an address arrives the template is shown as plain text; showCode() replaces it
        // with the version holding the link.
        m_infoText1->setTextFormat(Qt::PlainText);
        m_infoText1->setText(m_template);
    }
}

// Adds the two Pandora failures outside the registration flow. A failed sign-out only takes the
// loader down, while a failed sign-in is also explained to the user.
void ZQSignInOutPandoraController::performInitActions()
{
    ZQSignInOutActivationController::performInitActions();
    observe(kCPMPandoraSignOutErrorNotification, [this](const qm::Notification &n) {
        if (concerns(n))
            removeLoader();
    });
    observe(kCPMPandoraSignInErrorNotification, [this](const qm::Notification &n) { pandoraSignInErrorReceived(n); });
}

// The address is stored before the code is tested, because deviceInfoRecieved() also calls this
// with an empty code just to record the address. In that case the labels keep what they show.
void ZQSignInOutPandoraController::showCode(const QString &code, const QString &address)
{
    m_pandoraLink = address;
    if (code.isEmpty())
        return;
    // The two-argument arg() replaces both places in one pass, so a percent sequence inside the
    // label or the code is not expanded again. A label "Code:" with the code "AB12" gives "Code:
    // AB12".
    if (m_infoText2)
        m_infoText2->setText(QStringLiteral("%1 %2").arg(qm::localized("PC_APP_PANDORA_REGISTER_ACTIVATIONCODE"), code));
    ZQActivationCode::makeLinkInLabel(m_infoText1, ZQActivationCode::fillTemplate(m_template, address), address, address,
                                      ZQActivationCode::linkColor());
}

// Builds the text from the error code and the speaker's message together.
// pandoraSignInErrorReceived() uses it too and allows for an empty result.
QString ZQSignInOutPandoraController::registrationErrorText(const qm::Notification &notification) const
{
    return ZQActivationCode::pandoraErrorText(notification.userInfo.value(kZQErrorCodeKey).toString(),
                                              notification.userInfo.value(kZQErrorMessageKey).toString());
}

// Makes the window usable again, with the loader gone and the sign-in button enabled, before the
// toast. If there is no specific text, the general sign-in failure message is shown.
void ZQSignInOutPandoraController::pandoraSignInErrorReceived(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    removeLoader();
    if (QPushButton *button = signInButton())
        button->setEnabled(true);
    QString text = registrationErrorText(notification);
    ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? signinFailedMessage() : text, mainWindowContentView());
}

// ---- iHeartRadio

ZQSignInOutiHeartRadioController::ZQSignInOutiHeartRadioController(QObject *parent)
    : ZQSignInOutActivationController(
          QStringLiteral("ZQSignInOutiHeartRadioController"),
          CodeService{ZQSourceNameiHeart, kCPMiHeartRegistrationNotification, kCPMiHeartRegistrationErrorNotification,
                      QT_TRID_NOOP("COM_SID_REGISTER"),
                      "iHeart\u2019s server carry out preventive works and new user cannot be created"},
          parent)
{
    setup();
}

// One selectable line is enough here: the instruction with its address is in infoText1, above it.
void ZQSignInOutiHeartRadioController::buildCodeLines(QLayout *column)
{
    m_codeText = signInOutCodeLine(QStringLiteral("codeText"), registerScreen(), 30);
    m_codeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_codeText);
}

// The address is fixed and not taken from the speaker's answer, so the whole instruction can be
// set at load time. The visible text has no scheme, so the link target gets one prefixed.
void ZQSignInOutiHeartRadioController::setCodeTexts()
{
    const QString address = ZQActivationCode::iHeartActivationAddress();
    ZQActivationCode::makeLinkInLabel(m_infoText1, ZQActivationCode::iHeartInstruction(), address,
                                      QStringLiteral("http://") + address, ZQActivationCode::linkColor());
}

// The address is ignored because setCodeTexts() has already set the link. An empty code leaves the
// line alone, which matters because deviceInfoRecieved() passes one with every answer that names
// the service.
void ZQSignInOutiHeartRadioController::showCode(const QString &code, const QString &address)
{
    (void)address;
    if (m_codeText && !code.isEmpty())
        m_codeText->setText(code);
}

// ---- Amazon

namespace {

// These serve as localisation keys: the macro only marks them for translation, and the lookup
// happens through qm::localized() where they are shown. The same label shows the information first
// and the question once unlinking is requested.
const char *const kSignInOutAmazonUnlinkInfo = QT_TRID_NOOP("Tap below to de-authorize your Velmora speaker from Amazon Music.");
const char *const kSignInOutAmazonUnlinkQuestion =
    QT_TRID_NOOP("Are you sure you want to unlink this device from your Amazon account?");

} // namespace

ZQSignInOutAmazonController::ZQSignInOutAmazonController(QObject *parent)
    : ZQSignInOutWindowController(QStringLiteral("ZQSignInOutAmazonController"),
                                  ZQSignInOutServices::serviceNamed(QStringLiteral("ZQSignInOutAmazonController")), parent)
{
    setup();
    // After the base's set-up, which decides the visibility of its own sign-in widgets.
    buildAmazonScenes();
    // Has to follow buildAmazonScenes(), since it uses the widgets created there without testing
    // them.
    setAmazonTexts();
}

// Counts from 1 like the object names: amazonText(1) is m_amazonText[0], and 0 or 5 gives null.
QLabel *ZQSignInOutAmazonController::amazonText(int n) const
{
    return n >= 1 && n <= 4 ? m_amazonText[n - 1].data() : nullptr;
}

// Makes three scenes: the start lines in the sign-in panel, a separate view for the code, and the
// unlink question in the signed-out panel's place. Both existing panels must have a QVBoxLayout,
// as the casts are used unchecked.
void ZQSignInOutAmazonController::buildAmazonScenes()
{
    // Amazon signs in by a code only: the password panel's widgets give way to its lines.
    QWidget *signIn = signInView();
    // Hidden and not deleted, so pointers to these widgets stay valid. This must run before the
    // new widgets are created, or it would hide them as well.
    for (QWidget *child : signIn->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->hide();
    auto *column = qobject_cast<QVBoxLayout *>(signIn->layout());
    // Counts the insert position so the new items go ahead of the panel's existing ones: stretch
    // at 0, the two lines at 1 and 2, the button at 3.
    int at = 0;
    column->insertStretch(at++, 1);
    for (int i = 0; i < 4; ++i) {
        const bool onSignIn = i < 2;
        QWidget *scene = onSignIn ? signIn : nullptr;
        m_amazonText[i] = signInOutCodeLine(QStringLiteral("amazonText%1").arg(i + 1), scene, 14);
        if (onSignIn)
            column->insertWidget(at++, m_amazonText[i]);
    }
    m_amazonText[0]->setFont(qm::ui::boldGuiFont(16));
    m_getStarted = signInOutCodeButton(QStringLiteral("getStarted"), signIn);
    column->insertWidget(at++, m_getStarted, 0, Qt::AlignHCenter);

    // Stays hidden until deviceInfoRecieved() receives a code and presents it.
    m_codeRecivedView = new QWidget(shelf());
    m_codeRecivedView->setObjectName(QStringLiteral("codeRecivedView"));
    m_codeRecivedView->hide();
    auto *codeColumn = new QVBoxLayout(m_codeRecivedView);
    codeColumn->setContentsMargins(20, 16, 20, 16);
    codeColumn->setSpacing(12);
    codeColumn->addStretch(1);
    m_amazonText[2]->setParent(m_codeRecivedView);
    codeColumn->addWidget(m_amazonText[2]);
    m_amzonCode = signInOutCodeLine(QStringLiteral("amzonCode"), m_codeRecivedView, 30);
    // Shown as received, and may be copied.
    m_amzonCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeColumn->addWidget(m_amzonCode);
    m_amazonText[3]->setParent(m_codeRecivedView);
    codeColumn->addWidget(m_amazonText[3]);
    m_getNewCode = signInOutCodeButton(QStringLiteral("getNewCode"), m_codeRecivedView);
    codeColumn->addWidget(m_getNewCode, 0, Qt::AlignHCenter);
    codeColumn->addStretch(1);
    // Takes the sign-in panel's size as it is now, so switching between the scenes does not change
    // the panel's dimensions; the signed-in scene is given the same size below.
    m_codeRecivedView->setFixedSize(signIn->size());

    // The signed-in scene: the picture, the line that becomes the question, and the unlink button
    // that OK and Cancel replace.
    QWidget *signOut = signOutView();
    for (QWidget *child : signOut->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->hide();
    auto *outColumn = qobject_cast<QVBoxLayout *>(signOut->layout());
    at = 1; // after the leading stretch
    m_amazonImage = new QLabel(signOut);
    m_amazonImage->setObjectName(QStringLiteral("amazonImage"));
    m_amazonImage->setAlignment(Qt::AlignCenter);
    m_amazonImage->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("icon_s_service_amazon"), QSize(64, 64))));
    outColumn->insertWidget(at++, m_amazonImage, 0, Qt::AlignHCenter);
    m_signOutInfoLabel = signInOutCodeLine(QStringLiteral("signOutInfoLabel"), signOut, 14);
    outColumn->insertWidget(at++, m_signOutInfoLabel);
    m_deauthorizeButton = signInOutCodeButton(QStringLiteral("deauthorizeButton"), signOut);
    outColumn->insertWidget(at++, m_deauthorizeButton, 0, Qt::AlignHCenter);
    auto *answers = new QHBoxLayout;
    answers->addStretch(1);
    m_unlinkCancel = signInOutCodeButton(QStringLiteral("cancelButton"), signOut);
    m_unlinkOk = signInOutCodeButton(QStringLiteral("okButton"), signOut);
    answers->addWidget(m_unlinkCancel);
    answers->addWidget(m_unlinkOk);
    answers->addStretch(1);
    outColumn->insertLayout(at++, answers);
    // The unlink button shows first; deAutorize() swaps it for these two and unlinkCancelled()
    // swaps them back.
    m_unlinkOk->hide();
    m_unlinkCancel->hide();
    signOut->setFixedSize(signIn->size());

    connect(m_getStarted, &QPushButton::clicked, this, [this] { getCode(); });
    // A new code takes the same path as the first one, and its answer overwrites the code on show.
    connect(m_getNewCode, &QPushButton::clicked, this, [this] { getCode(); });
    connect(m_deauthorizeButton, &QPushButton::clicked, this, [this] { deAutorize(); });
    connect(m_unlinkOk, &QPushButton::clicked, this, [this] { unlinkConfirmed(); });
    connect(m_unlinkCancel, &QPushButton::clicked, this, [this] { unlinkCancelled(); });
}

void ZQSignInOutAmazonController::setAmazonTexts()
{
    // The casts bring labels and buttons to one pointer type, without which the braced list could
    // not be deduced for the loop.
    for (QWidget *widget : {static_cast<QWidget *>(m_amazonText[0].data()), static_cast<QWidget *>(m_amazonText[3].data()),
                            static_cast<QWidget *>(m_getNewCode.data()), static_cast<QWidget *>(m_getStarted.data())})
        widget->setProperty("qmTruncatesTail", true);
    // The order must match m_amazonText: the first two keys are for the sign-in panel, the last
    // two for the lines above and below the code.
    const char *const keys[4] = {QT_TRID_NOOP("HTS_SID_YOUR_MUSIC_EVERYWHERE"), QT_TRID_NOOP("HTS_SID_PLAY_ALL_MUSIC_AMAZON_IMPORTED"),
                                 QT_TRID_NOOP("HTS_SID_BEGIN_AMAZON_MUSIC_URL_CODE_BELOW"),
                                 QT_TRID_NOOP("HTS_ONCE_REGISTERED_SCREEN_AUTOMATICALLY_UPDATE")};
    for (int i = 0; i < 4; ++i)
        m_amazonText[i]->setText(qm::localized(keys[i]));
    m_signOutInfoLabel->setText(qm::localized(kSignInOutAmazonUnlinkInfo));
    m_getNewCode->setText(qm::localized("HTS_SID_GET_NEW_CODE"));
    m_getStarted->setText(qm::localized("HTS_SID_GETSTARTED"));
    m_deauthorizeButton->setText(qm::localized("De-authorize"));
    m_unlinkOk->setText(qm::localized("COM_TV_SID_OK"));
    m_unlinkCancel->setText(qm::localized("COM_SID_CANCEL"));
}

void ZQSignInOutAmazonController::performInitActions()
{
    // The base's device-information observer reaches deviceInfoRecieved below.
    ZQSignInOutWindowController::performInitActions();
    // The three notifications share one handler because it does not rely on which one came: it
    // reads the current sign-in state from the source.
    for (const QString &name : {QString(kCPMSignInStatusNotification), QString(kCPMSignOutStatusNotification),
                               QString(kCPMCpInfoNotification)})
        observe(name, [this](const qm::Notification &n) { amazonDidSignStatusChanged(n); });
}

void ZQSignInOutAmazonController::getCode()
{
    showLoader([this] { getCode(); });
    // Raised before sending, so a failed answer, which names no service, is still recognised as
    // the reply to this request.
    m_codeRequestOut = true;
    if (const auto own = speaker())
        own->performActionWithTemplateAndParams(kCPMRegisterDeviceWithCPName, {QString(ZQSourceNameAmazon)});
}

// Checks for a code first, then for a signed-in status, then for an error, so a code is shown even
// if the answer also carries status "1". An answer with none of them only takes the loader down.
void ZQSignInOutAmazonController::deviceInfoRecieved(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    const QVariantMap &info = notification.userInfo;
    // A failed answer names no service: it is this window's only while it asked.
    if (info.contains(kZQCPName) ? info.value(kZQCPName).toString() != QString(ZQSourceNameAmazon) : !m_codeRequestOut)
        return;
    m_codeRequestOut = false;
    removeLoader();
    const QString code = info.value(kZQRegistrationCodeKey).toString();
    if (!code.isEmpty()) {
        m_amzonCode->setText(code);
        setPresentedView(m_codeRecivedView);
        return;
    }
    if (info.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        update();
        return;
    }
    if (info.contains(kZQResponseErrorCodeKey)) {
        const QString text = info.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? QStringLiteral("Request error.") : text,
                                                mainWindowContentView());
    }
}

// These notifications are matched by service identifier, not by the service name that
// deviceInfoRecieved() compares; the two constants are not interchangeable.
void ZQSignInOutAmazonController::amazonDidSignStatusChanged(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    if (notification.userInfo.value(kZQCPIdentifier).toString() == QString(ZQSourceIDAmazon))
        update();
}

// Brings the window in line with the source: besides setting the state it presents a panel
// explicitly, which also takes the code view away once sign-in succeeds. A missing source counts
// as signed out.
void ZQSignInOutAmazonController::update()
{
    removeLoader();
    standardStateUpdate();
    const auto src = source();
    setPresentedView(src && src->isSignedIn() ? signOutView() : signInView());
}

// Only asks the question; nothing is sent to the speaker until unlinkConfirmed().
void ZQSignInOutAmazonController::deAutorize()
{
    m_signOutInfoLabel->setText(qm::localized(kSignInOutAmazonUnlinkQuestion));
    m_deauthorizeButton->hide();
    m_amazonImage->hide();
    m_unlinkOk->show();
    m_unlinkCancel->show();
}

// Sends the unregister request without naming a service, then closes at once: this method does not
// wait for the speaker's answer.
void ZQSignInOutAmazonController::unlinkConfirmed()
{
    showLoader([this] { unlinkConfirmed(); });
    if (const auto own = speaker())
        own->performActionWithTemplateAndParams(kUICUnregisterDevice);
    closeWithoutObserving();
}

// Undoes exactly what deAutorize() changed, namely the text, the unlink button, the picture and
// the two answers. A widget added to one of these methods needs its counterpart in the other.
void ZQSignInOutAmazonController::unlinkCancelled()
{
    m_signOutInfoLabel->setText(qm::localized(kSignInOutAmazonUnlinkInfo));
    m_deauthorizeButton->show();
    m_amazonImage->show();
    m_unlinkOk->hide();
    m_unlinkCancel->hide();
}

