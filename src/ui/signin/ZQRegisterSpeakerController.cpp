/*
 * Runs the sign-in form that a group of music services share, with each service described by a
 * constant Member record of names, text keys, links and messages. A subclass constructor picks a
 * record and calls setup, which builds the panel, fills in its texts, subscribes to the selected
 * speaker and puts the panel into the view. Sign in sends the typed name and password to the
 * speaker and covers the view with a loader; the answer comes back later as a notification. A
 * refusal is shown to the user, and a success goes to the delegate. MelOn, 7digital and Rdio
 * override single steps of this path, and the records stand at the end.
 */
#include "ui/signin/ZQRegisterSpeakerController.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/UrlOpener.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both the panel's fixed width and the length at which a label is elided come from this value.
constexpr int kRegisterSpeakerPanelWidth = 400;

// This text and the next are plain English sentences, not translation keys, so a record that uses
// one leaves failureIsKey false. They appear when the speaker's refusal brings no text of its own.
const char *const kRegisterSpeakerF1 = "The username and password you entered do not match an existing account. "
                                       "Please update your username and password and try again.";
const char *const kRegisterSpeakerF2 = "The ID or password is incorrect. Please check them and try again.";

// The alpha reaches only WindowText, which labels draw with; ButtonText stays opaque white.
void registerSpeakerWhiteText(QWidget *widget, qreal alpha = 1.0)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(alpha)));
    palette.setColor(QPalette::ButtonText, Qt::white);
    widget->setPalette(palette);
}

QPushButton *registerSpeakerLinkButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(90, 170, 255); border: none; text-decoration: underline; }"));
    return button;
}

// Elides a label's or a field's text at its tail.
void registerSpeakerTruncateTail(QWidget *widget)
{
    // The label's own text is replaced by the shortened one, so this must run after the final text
    // is set. The full text survives in the tooltip.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setWordWrap(false);
        label->setProperty("qmTruncatesTail", true);
        const QString full = label->text();
        label->setToolTip(full);
        label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, kRegisterSpeakerPanelWidth - 40));
    } else if (widget) {
        // A field gets just the property; its text and placeholder stay as they are.
        widget->setProperty("qmTruncatesTail", true);
    }
}

} // namespace

ZQRegisterSpeakerController::ZQRegisterSpeakerController(const Member &member, QObject *parent)
    : ZQShellComponent(parent), m_member(member)
{
    auto *view = new QWidget;
    // The view is named after the class without its last ten letters:
    // "ZQTidalRegisterSpeakerController" gives "ZQTidalRegisterSpeaker".
    view->setObjectName(QString::fromLatin1(member.className).chopped(int(qstrlen("Controller"))));
    view->installEventFilter(this);
    setView(view);
}

// Called from the constructor of the concrete class and not from the base constructor, where
// virtual calls would reach the base versions: 7digital's subscribe and Rdio's backgroundColor and
// awakeFromNib would be skipped. The flag makes a second call do nothing, so panels and observers
// are not doubled.
void ZQRegisterSpeakerController::setup()
{
    if (m_setUp)
        return;
    m_setUp = true;
    loadView();
    awakeFromNib();
}

ZQRegisterSpeakerController::~ZQRegisterSpeakerController()
{
    // The observers go first, then the event filter, so that neither an answer nor a Hide or
    // ParentChange of the closing view finds a half-destroyed controller.
    m_tokens.clear();
    if (QWidget *screen = view()) {
        screen->removeEventFilter(this);
        ZQLoaderView::removeLoaderFromView(screen);
    }
}

// Finds a widget by object name, first in the view, then in the sign-in panel, and a root itself
// counts as a match. Returns null when the form has no such widget, so callers have to test the
// result. The names must be the ones buildSignInView gives.
QWidget *ZQRegisterSpeakerController::outlet(const QString &name) const
{
    // The panels are not in the view until presented.
    for (QWidget *root : {view(), static_cast<QWidget *>(m_signInView.data())}) {
        if (!root)
            continue;
        if (root->objectName() == name)
            return root;
        if (QWidget *found = root->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

// Builds the widgets from the record, mostly without texts, which loadView adds afterwards. The
// panel has no parent yet and becomes part of the screen in setPresentedView.
void ZQRegisterSpeakerController::buildSignInView()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("signInView"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // A form without an introduction line names its service above the fields.
    if (m_member.lines.isEmpty() && m_member.setsTexts) {
        // Tidal, for example, has no lines and gets its name here. TuneIn has a line and gets
        // none; Rdio has no line either, but its setsTexts is false, so its form starts with the
        // fields.
        auto *name = new QLabel(QString(m_member.cpName));
        name->setObjectName(QStringLiteral("serviceNameTextField"));
        name->setAlignment(Qt::AlignCenter);
        name->setTextFormat(Qt::PlainText);
        name->setFont(qm::ui::boldGuiFont(16));
        registerSpeakerWhiteText(name);
        column->addWidget(name);
    }
    for (const Line &line : m_member.lines) {
        auto *label = new QLabel;
        label->setObjectName(QString::fromLatin1(line.outlet));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setFont(qm::ui::regularGuiFont(13));
        registerSpeakerWhiteText(label);
        column->addWidget(label);
    }
    m_loginTextField = new QLineEdit;
    m_loginTextField->setObjectName(QStringLiteral("loginTextField"));
    m_passwordTextField = new QLineEdit;
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    // Always masked, never offered to other programs.
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : {m_loginTextField.data(), m_passwordTextField.data()}) {
        field->setMinimumHeight(30);
        column->addWidget(field);
    }
    m_signInButton = new QPushButton;
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    m_signInButton->setMinimumHeight(32);
    // The grey disabled look is what shows in the form that a request is out, because
    // requestCPSignIn disables the button until an answer, a timeout or a rejected input.
    m_signInButton->setStyleSheet(QStringLiteral("QPushButton { background: rgb(36, 98, 197); color: white; border: none; }"
                                                 "QPushButton:disabled { background: rgb(70, 80, 100); color: rgb(170, 170, 170); }"));
    column->addWidget(m_signInButton);

    auto *accountRow = new QHBoxLayout;
    accountRow->addStretch(1);
    if (m_member.noAccountLine) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("noAccountTextField"));
        label->setTextFormat(Qt::PlainText);
        registerSpeakerWhiteText(label, 0.7);
        accountRow->addWidget(label);
    }
    for (const Link &link : m_member.links) {
        const QString name = QString::fromLatin1(link.outlet);
        QPushButton *button = registerSpeakerLinkButton(name);
        // A link without a page gives an empty string, which openPage ignores. The click handler
        // keeps its own copy of the name and does not capture the controller, so openPage has to
        // stay static.
        const QString page = link.page ? QString::fromLatin1(link.page) : QString();
        connect(button, &QPushButton::clicked, this, [page] { openPage(page); });
        if (name == QLatin1String("signUpButton"))
            accountRow->addWidget(button);
        else
            column->addWidget(button, 0, Qt::AlignHCenter);
    }
    accountRow->addStretch(1);
    // The row is added after the loop, so it ends up below the links that went straight into the
    // column. For 7digital the order is password reset, terms, then the row with the sign-up
    // button, although sign-up is second in the record.
    column->addLayout(accountRow);
    panel->setFixedWidth(kRegisterSpeakerPanelWidth);
    m_signInView = panel;

    connect(m_signInButton, &QPushButton::clicked, this, [this] { onSignInClick(); });
    // Return in either field signs in; the field's own handling goes on.
    connect(m_loginTextField, &QLineEdit::returnPressed, this, [this] { returnPressedInField(); });
    connect(m_passwordTextField, &QLineEdit::returnPressed, this, [this] { returnPressedInField(); });
}

// Puts the translated texts into the widgets, then fixes the panel's size. The order matters:
// eliding needs the final text, and the height depends on how the texts wrap.
void ZQRegisterSpeakerController::loadView()
{
    buildSignInView();
    if (!m_signInView)
        return;
    // Rdio is the one record with setsTexts false. Its button and password texts come out the same
    // as in this branch; what it goes without is the heading, the eliding and the starting focus.
    if (m_member.setsTexts) {
        if (m_signInButton)
            m_signInButton->setText(qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
        if (m_loginTextField)
            m_loginTextField->setPlaceholderText(qm::localized(m_member.userNameKey));
        if (m_passwordTextField)
            m_passwordTextField->setPlaceholderText(qm::localized("OSD_PASSWORD"));
    } else {
        // The panel's own texts.
        m_signInButton->setText(qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
        m_loginTextField->setPlaceholderText(qm::localized("COM_SID_USERNAME"));
        m_passwordTextField->setPlaceholderText(qm::localized("OSD_PASSWORD"));
    }
    // A link whose button is not found, or is not a push button, is passed over without an error;
    // the same holds for the lines below.
    for (const Link &link : m_member.links)
        if (auto *button = qobject_cast<QPushButton *>(outlet(QString::fromLatin1(link.outlet))))
            button->setText(qm::localized(link.key));
    for (const Line &line : m_member.lines)
        if (auto *label = qobject_cast<QLabel *>(outlet(QString::fromLatin1(line.outlet))))
            label->setText(qm::localized(line.key));
    if (auto *label = qobject_cast<QLabel *>(outlet(QStringLiteral("noAccountTextField"))))
        label->setText(qm::localized("HTS_SID_DON_T_ACCOUNT"));
    // For TuneIn this names the introduction line, which is cut to a single line. For Tidal and
    // SiriusXM it names the user-name field, which only receives the property.
    if (m_member.truncates && m_member.setsTexts)
        registerSpeakerTruncateTail(outlet(QString::fromLatin1(m_member.truncates)));
    // With every text in place, the layout can tell how tall the panel has to be at the fixed
    // width. setPresentedView later relies on this size.
    m_signInView->adjustSize();
    m_signInView->setFixedSize(kRegisterSpeakerPanelWidth, m_signInView->sizeHint().height());
    if (m_member.setsTexts) {
        // Typing starts in the user-name field once the screen is up.
        QPointer<QLineEdit> field = m_loginTextField;
        // The focus call is queued because the panel joins the view only in awakeFromNib, after
        // this method. The task holds a guarded pointer, so it does nothing if the field is
        // deleted before it runs.
        qm::mainQueue().async([field] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void ZQRegisterSpeakerController::awakeFromNib()
{
    subscribe();
    QWidget *screen = view();
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // background colour set below would not show.
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, backgroundColor());
    screen->setPalette(palette);
    setPresentedView(m_signInView);
}

QColor ZQRegisterSpeakerController::backgroundColor() const
{
    return qm::ui::colorWithRed(0.2, 0.2, 0.2, 1.0);
}

// Remembers the speaker selected at setup. Status answers are taken from this speaker, and
// memberSource reads its sources, even if another speaker is selected afterwards.
void ZQRegisterSpeakerController::subscribe()
{
    m_observedSpeaker = ZQServiceViewController::selectedSpeaker();
    // The cast to const void yields the address of the whole object, whichever base class the
    // pointer has. Comparing senders needs that, since a base pointer may hold a different
    // address.
    const void *object = m_observedSpeaker ? dynamic_cast<const void *>(m_observedSpeaker.get()) : nullptr;
    // With no speaker selected nothing can answer this screen.
    if (!object)
        return;
    observe(kCPMSignInStatusNotification, object, [this](const qm::Notification &n) { signStatusChanged(n); });
}

// Handlers run on the main queue, possibly some time after posting. They capture a bare this, so
// the guarded pointer is checked before each call. A null object means that notifications from any
// sender are accepted, and the handler must then check the sender itself.
void ZQRegisterSpeakerController::observe(const QString &name, const void *object,
                                          std::function<void(const qm::Notification &)> handler)
{
    QPointer<ZQRegisterSpeakerController> self(this);
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        name, object, &qm::mainQueue(), [self, handler](const qm::Notification &n) {
            if (self)
                handler(n);
        }));
}

void ZQRegisterSpeakerController::setPresentedView(QWidget *panel)
{
    // A null panel would leave the screen empty, and presenting the current panel again would
    // detach and re-add it for nothing.
    if (!panel || panel == m_presentedView)
        return;
    if (m_presentedView) {
        m_presentedView->hide();
        // The old panel is detached, not deleted, so it can be presented again; whoever holds it
        // stays responsible for it.
        m_presentedView->setParent(nullptr);
    }
    m_presentedView = panel;
    QWidget *screen = view();
    if (m_member.framed) {
        // The panel keeps its size and half the spare room goes to each side: in a view of 1000 by
        // 600, a panel of 400 by 300 goes to 300, 150.
        const QSize size = panel->size();
        panel->setGeometry(int((screen->width() - size.width()) * 0.5), int((screen->height() - size.height()) * 0.5),
                           size.width(), size.height());
    }
    panel->setFixedSize(panel->size());
    qm::ui::centre(screen, panel);
    // Qt keeps a widget hidden when it is given to a parent that is already visible, so it has to
    // be shown explicitly.
    panel->show();
}

// Sends one sign-in request. The button is disabled first and comes back in one of three ways:
// with the speaker's answer, through the overlay's callback, or at once when a field is empty. A
// blank name with a password is sent, an empty name with a password is not.
void ZQRegisterSpeakerController::requestCPSignIn()
{
    if (!m_signInButton || !m_loginTextField || !m_passwordTextField)
        return;
    m_signInButton->setEnabled(false);
    const auto speaker = ZQServiceViewController::selectedSpeaker();
    // Blanks count: the texts go as typed.
    if (!m_loginTextField->text().isEmpty() && !m_passwordTextField->text().isEmpty()) {
        // The three values are positional: service name, user name, password. Without a selected
        // speaker nothing is sent, but the overlay still goes up and its callback ends the wait.
        if (speaker)
            speaker->performActionWithTemplateAndParams(
                kCPMSetSignIn, {QString(m_member.cpName), m_loginTextField->text(), m_passwordTextField->text()});
        // The overlay's callback may run after the controller is gone, so it goes through a
        // guarded pointer.
        QPointer<ZQRegisterSpeakerController> self(this);
        ZQLoaderView::showLoaderOnView(view(), [self] { self ? self->speakerDidNotRespond() : void(); });
        return;
    }
    // Reached only with an empty field: nothing was sent and no overlay is up, so no answer would
    // enable the button again.
    m_signInButton->setEnabled(true);
    ZQToastPopup::showToastPopupWithMessage(emptyInputMessage(), mainWindowContentView());
}

void ZQRegisterSpeakerController::returnPressedInField()
{
    requestCPSignIn();
}

// The typed name and password stay in their fields, so the user can simply try again.
void ZQRegisterSpeakerController::speakerDidNotRespond()
{
    if (m_signInButton)
        m_signInButton->setEnabled(true);
}

QString ZQRegisterSpeakerController::emptyInputMessage() const
{
    // The record holds this as an English sentence, not as a key, so it is shown without a
    // translation lookup.
    return QString::fromUtf8(m_member.emptyInput);
}

QString ZQRegisterSpeakerController::signinFailedMessage() const
{
    // 8tracks is the one record whose failure text is a key to translate; the others hold the
    // sentence itself.
    return m_member.failureIsKey ? qm::localized(m_member.failure) : QString::fromUtf8(m_member.failure);
}

// Null when there is no observed speaker, no source set, no source with this identifier, or one of
// another type. Callers test it before use.
std::shared_ptr<ZQCPMSource> ZQRegisterSpeakerController::memberSource() const
{
    const auto set = m_observedSpeaker ? m_observedSpeaker->cpmSources() : nullptr;
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(QString(m_member.identifier))) : nullptr;
}

// Handles the speaker's answer to a sign-in. Answers about other services are dropped before the
// overlay is touched, so they cannot end this form's wait. The test for an empty identifier
// matters because a notification without one also reads as empty and would otherwise match.
void ZQRegisterSpeakerController::signStatusChanged(const qm::Notification &notification)
{
    const QString identifier = notification.userInfo.value(kZQCPIdentifier).toString();
    if (notification.name != kCPMSignInStatusNotification || m_member.identifier.isEmpty()
        || identifier != QString(m_member.identifier))
        return;
    ZQLoaderView::removeLoaderFromView(view());
    // The presence of the error code marks a refusal; its value is not looked at.
    if (notification.userInfo.contains(kZQResponseErrorCodeKey)) {
        // Enabled before the refusal is shown, because the alert blocks this method until the user
        // closes it.
        if (m_signInButton)
            m_signInButton->setEnabled(true);
        // The speaker's own message wins if there is one. Qobuz with an empty message falls back
        // to its record's sentence, while 8tracks shows its own text whatever the speaker sent.
        QString text = notification.userInfo.value(kZQResponseErrorMessageKey).toString();
        if (text.isEmpty() || m_member.refusal == Refusal::AlertFailureText)
            text = signinFailedMessage();
        showRefusal(text);
        return;
    }
    // The source can already be signed in without knowing a user name; the typed one then fills
    // the gap. A name that is already there is not overwritten.
    if (const auto source = memberSource(); source && source->username().isEmpty() && source->isSignedIn()
                                            && m_loginTextField)
        source->setUsername(m_loginTextField->text());
    if (m_signInButton)
        m_signInButton->setEnabled(true);
    // Told last, when the source and the form are up to date, since the delegate may react by
    // taking the screen away.
    tellDelegateDidSignIn();
}

// Shows the refusal in a modal alert. exec runs its own event loop, so other events are still
// handled while this method waits for the user.
void ZQRegisterSpeakerController::showRefusal(const QString &text)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("signInRefusedAlert"));
    // A window of its own says whose sign-in it refuses.
    box.setWindowTitle(QString(m_member.cpName));
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(qm::localized("COM_DID_MAIN_NOTICE"));
    // Must come before the label is looked up: QMessageBox creates its informative label only when
    // it is given such a text. The format set above covers the main text alone.
    box.setInformativeText(text);
    // The speaker's text is shown as it came, never as markup.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(qm::localized(m_member.alertButtonKey), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

void ZQRegisterSpeakerController::tellDelegateDidSignIn()
{
    if (m_delegate)
        m_delegate->registerSpeakerControllerDidSignIn(this);
}

void ZQRegisterSpeakerController::tellDelegateCodeRecieved()
{
    if (m_delegate)
        m_delegate->registerSpeakerControllerCodeRecieved(this);
}

void ZQRegisterSpeakerController::openPage(const QString &page)
{
    if (page.isEmpty())
        return;
    // The page is a short name such as "TidalSignUp", and the settings turn it into the address to
    // open.
    qm::ui::openUrl(QUrl(qm::settings::servicePageAddress(page)));
}

QWidget *ZQRegisterSpeakerController::mainWindowContentView()
{
    return ZQMiniPopupController::mainContentView();
}

// Clears the password when the view is hidden or loses its parent, provided the service is signed
// in. A move to another parent keeps it, and so does leaving while signed out, which lets the user
// go on with the typed text. The event is passed on in either case.
bool ZQRegisterSpeakerController::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving view signed in: the password has no business staying in its field.
    if (watched == view() && (event->type() == QEvent::Hide || event->type() == QEvent::ParentChange)
        && m_passwordTextField && (event->type() == QEvent::Hide || !view()->parentWidget())) {
        if (const auto source = memberSource(); source && source->isSignedIn())
            m_passwordTextField->clear();
    }
    return ZQShellComponent::eventFilter(watched, event);
}

// ---- MelOn

ZQMelOnRegisterSpeakerController::ZQMelOnRegisterSpeakerController(QObject *parent)
    : ZQRegisterSpeakerController(ZQRegisterSpeakerMembers::melOn(), parent)
{
    setup();
}

// Uses a toast where the base class uses an alert. While the main content view is the sign-out
// window the refusal is dropped without a message; signStatusChanged has already removed the
// overlay and enabled the button.
void ZQMelOnRegisterSpeakerController::showRefusal(const QString &text)
{
    QWidget *host = mainWindowContentView();
    if (host && host->objectName() == QLatin1String("melonSignoutWindow"))
        return;
    ZQToastPopup::showToastPopupWithMessage(text, host);
}

void ZQMelOnRegisterSpeakerController::returnPressedInField()
{
    qm::log(QStringLiteral("Selector method is (insertNewline:)"));
    ZQRegisterSpeakerController::returnPressedInField();
}

// ---- 7digital

ZQ7DigitalRegisterSpeakerController::ZQ7DigitalRegisterSpeakerController(QObject *parent)
    : ZQRegisterSpeakerController(ZQRegisterSpeakerMembers::sevenDigital(), parent)
{
    setup();
}

// Adds device information as a second way to learn of the sign-in. It is observed from any sender,
// even if no speaker was selected at setup, so the handler has to check where it came from.
void ZQ7DigitalRegisterSpeakerController::subscribe()
{
    ZQRegisterSpeakerController::subscribe();
    observe(kCPMDeviceInfoNotification, nullptr, [this](const qm::Notification &n) { deviceInfoRecieved(n); });
}

void ZQ7DigitalRegisterSpeakerController::deviceInfoRecieved(const qm::Notification &notification)
{
    // Compared with the speaker selected at this moment, not with the one remembered at setup, so
    // this check follows a change of selection.
    const auto selected = ZQServiceViewController::selectedSpeaker();
    if (!selected || notification.object.get() != dynamic_cast<const void *>(selected.get()))
        return;
    // Any device information from the selected speaker ends the wait, even if it carries neither a
    // sign-in status nor an error.
    ZQLoaderView::removeLoaderFromView(view());
    // The overlay is down: Sign in works again.
    if (m_signInButton)
        m_signInButton->setEnabled(true);
    // The value is compared as text, so a number 1 matches as well as the string "1". A signed-in
    // status is tested first and wins over an error code in the same notification.
    if (notification.userInfo.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        tellDelegateDidSignIn();
        return;
    }
    if (notification.userInfo.contains(kZQResponseErrorCodeKey)) {
        const QString text = notification.userInfo.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? signinFailedMessage() : text, mainWindowContentView());
    }
}

// ---- Rdio

ZQRdioRegisterSpeakerController::ZQRdioRegisterSpeakerController(QObject *parent)
    : ZQRegisterSpeakerController(ZQRegisterSpeakerMembers::rdio(), parent)
{
    setup();
}

QColor ZQRdioRegisterSpeakerController::backgroundColor() const
{
    return qm::ui::colorWithRed(0.43, 0.4, 0.4, 1.0);
}

void ZQRdioRegisterSpeakerController::awakeFromNib()
{
    ZQRegisterSpeakerController::awakeFromNib();
    for (const char *name : {"signInButton", "signUpButton"})
        if (QWidget *button = outlet(QString::fromLatin1(name))) {
            // The rule is appended, not put in place of the old sheet: being later it wins over
            // the link button's blue, while the background and underline remain. The disabled rule
            // of the sign-in button is more specific and keeps its grey.
            button->setStyleSheet(button->styleSheet() + QStringLiteral(" QPushButton { color: white; }"));
            registerSpeakerWhiteText(button);
        }
}

// ---- the member tables

namespace ZQRegisterSpeakerMembers {

using Member = ZQRegisterSpeakerController::Member;
using Refusal = ZQRegisterSpeakerController::Refusal;

// The shared outlet name is what sends the button to the bottom row in buildSignInView.
// QT_TRID_NOOP only marks the key for the translation tools; the lookup happens in loadView.
#define QM_SIGN_UP(page) ZQRegisterSpeakerController::Link{"signUpButton", QT_TRID_NOOP("COM_BUTTON_SIGN_UP"), page}

// Each record is a local static, built on first use and kept until the program ends, so references
// and the pointers from all() stay valid.
const Member &tuneIn()
{
    static const Member m{"ZQTuneInRegisterSpeakerController", ZQSourceNameTuneIn, ZQSourceIDTuneIn,
                          QT_TRID_NOOP("COM_SID_USERNAME"),
                          {{"signScreenLine1TextField", QT_TRID_NOOP("HTS_SID_TUNEIN_ACCOUNT_SIGNIN_SAVE_ACESS")}},
                          {{"joinButton", QT_TRID_NOOP("HTS_JOIN_TUNEIN"), "TuneInHome"}},
                          false, "signScreenLine1TextField", "Enter your Tunein ID and password.", kRegisterSpeakerF1,
                          false, QT_TRID_NOOP("COM_TV_SID_OK"), false, Refusal::Alert, true};
    return m;
}

const Member &tidal()
{
    // Keys without QT_TRID_NOOP, such as "COM_TV_SID_OK" here, are marked in another record, and
    // one mark is enough for the tools. Before removing a record, move its marks to one that still
    // uses the keys.
    static const Member m{"ZQTidalRegisterSpeakerController", ZQSourceNameTidalHiFi, ZQSourceIDTidalHiFi,
                          QT_TRID_NOOP("HTS_SID_USERNAME_OR_EMAIL"), {}, {QM_SIGN_UP("TidalSignUp")},
                          true, "loginTextField", "Please, enter your Tidal Hi - Fi ID and password.", kRegisterSpeakerF2,
                          false, "COM_TV_SID_OK", false, Refusal::Alert, true};
    return m;
}

const Member &siriusXM()
{
    static const Member m{"ZQSiriusXMRegisterSpeakerController", ZQSourceNameSiriusXM, ZQSourceIDSiriusXM,
                          "HTS_SID_USERNAME_OR_EMAIL", {}, {QM_SIGN_UP("SiriusXMAccountLookUp")},
                          true, "loginTextField", "Please, enter your SiriusXM ID and password.", kRegisterSpeakerF2,
                          false, QT_TRID_NOOP("Ok"), false, Refusal::Alert, true};
    return m;
}

const Member &sevenDigital()
{
    static const Member m{"ZQ7DigitalRegisterSpeakerController", ZQSourceName7digital, ZQSourceID7digital,
                          QT_TRID_NOOP("COM_EMAIL_ADDRESS"), {},
                          {{"forgotPasswordButton", QT_TRID_NOOP("COM_TV_SID_RESET_PASSWORD"), "7digitalPasswordReset"},
                           QM_SIGN_UP("7digitalSignUp"),
                           {"termsAndConditionsTextField", QT_TRID_NOOP("COM_TERMS_N_CONDITIONS"), "7digitalTerms"}},
                          true, nullptr, "Enter your 7digital ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", true, Refusal::Alert, true};
    return m;
}

const Member &bugs()
{
    // "Email / ID" is a key as well, although it reads like finished text; loadView looks it up
    // like the others.
    static const Member m{"ZQBugsMusicRegisterSpeakerController", ZQSourceNameBugsMusic, ZQSourceIDBugsMusic,
                          QT_TRID_NOOP("Email / ID"), {}, {QM_SIGN_UP("BugsJoin")},
                          true, nullptr, "Please, enter your BugsMusic ID and password.", kRegisterSpeakerF2,
                          false, "COM_TV_SID_OK", false, Refusal::Alert, true};
    return m;
}

const Member &juke()
{
    static const Member m{"ZQJUKERegisterSpeakerController", ZQSourceNameJuke, ZQSourceIDJuke,
                          QT_TRID_NOOP("COM_TV_SID_EMAIL_KR_E"), {}, {QM_SIGN_UP("JukeHome")},
                          true, nullptr, "Please, enter your JUKE ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", false, Refusal::Alert, true};
    return m;
}

const Member &eightTracks()
{
    // The failure text is a key, so failureIsKey has to stay true with it, and AlertFailureText
    // makes it replace even a message from the speaker.
    static const Member m{"ZQ8tracksRegisterSpeakerController", ZQSourceName8Tracks, ZQSourceID8Tracks,
                          "HTS_SID_USERNAME_OR_EMAIL", {}, {QM_SIGN_UP("8tracksSignUp")},
                          true, nullptr, "Please, enter your 8tracks ID and password.",
                          QT_TRID_NOOP("COM_SID_EMAIL_PASSWORD_INCORRECT_PLZ_CHECK_TRY_AGAIN_KR_OR"), true,
                          "COM_TV_SID_OK", true, Refusal::AlertFailureText, true};
    return m;
}

const Member &rhapsody()
{
    static const Member m{"ZQRhapsodyRegisterSpeakerController", ZQSourceNameRhapsody, ZQSourceIDRhapsody,
                          "COM_EMAIL_ADDRESS",
                          {{"signInScreenTextField", QT_TRID_NOOP("HTS_SID_A_VAILD_RHAPSODY_ACCOUNT_IS_REQUIRED_FOR_ACCESS")}},
                          {}, false, nullptr, "Please, enter your Rhapsody ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", true, Refusal::Alert, true};
    return m;
}

const Member &melOn()
{
    // The toast itself comes from the class's override of showRefusal; the shared code compares
    // the refusal value only with AlertFailureText.
    static const Member m{"ZQMelOnRegisterSpeakerController", ZQSourceNameMelon, ZQSourceIDMelon,
                          "HTS_SID_USERNAME_OR_EMAIL", {}, {QM_SIGN_UP("MelOnHome")},
                          true, nullptr, "Please, enter your MelOn ID and password.", kRegisterSpeakerF2,
                          false, "COM_TV_SID_OK", true, Refusal::Toast, true};
    return m;
}

const Member &qobuz()
{
    // The two lines appear above the fields in this order, and because there are lines the form
    // has no heading with the service name.
    static const Member m{"ZQQobuzRegisterSpeakerController", ZQSourceNameQobuz, ZQSourceIDQobuz,
                          "COM_EMAIL_ADDRESS",
                          {{"signScreenLine1TextField", QT_TRID_NOOP("HTS_SID_MUSIC_IS_BACK")},
                           {"signScreenLine2TextField", QT_TRID_NOOP("HTS_SID_QOBUZ_LEADING_HIGH_FIDELITY_MUSIC_SERVICE")}},
                          {QM_SIGN_UP("QobuzSignUp")},
                          true, nullptr, "Please, enter your Qobuz ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", false, Refusal::Alert, true};
    return m;
}

const Member &napster()
{
    static const Member m{"ZQNapsterRegisterSpeakerController", ZQSourceNameNapster, ZQSourceIDNapster,
                          "COM_EMAIL_ADDRESS",
                          {{"signInScreenTextField", QT_TRID_NOOP("A valid Napster account is required for access.")}},
                          {}, false, nullptr, "Please, enter your Napster ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", true, Refusal::Alert, true};
    return m;
}

const Member &deezer()
{
    // The link is named registerButton, not signUpButton, so it is centred in the column instead
    // of going to the bottom row.
    static const Member m{"ZQDeezerRegisterSpeakerController", ZQSourceNameDeezer, ZQSourceIDDeezer,
                          "COM_TV_SID_EMAIL_KR_E",
                          {{"signScreenLine1TextField", QT_TRID_NOOP("HTS_SID_WELCOME_TO_DEEZER")},
                           {"signScreenLine2TextField", QT_TRID_NOOP("HTS_SID_UNLIMITED_MUSIC_MOBILE_TABLET_COMPUTER")}},
                          {{"registerButton", QT_TRID_NOOP("COM_SID_REGISTER"), "DeezerPremiumOffer"}},
                          false, nullptr, "Please, enter your Deezer ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", true, Refusal::Alert, true};
    return m;
}

const Member &murfie()
{
    static const Member m{"ZQMurfieRegisterSpeakerController", ZQSourceNameMurfie, ZQSourceIDMurfie,
                          "COM_TV_SID_EMAIL_KR_E",
                          {{"signScreenLine1TextField", QT_TRID_NOOP("HTS_SID_KICK_CD_MURFIE_YOU_WANT")}},
                          {QM_SIGN_UP("MurfieSignUp")},
                          true, nullptr, "Please, enter your Murfie ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", false, Refusal::Alert, true};
    return m;
}

const Member &rdio()
{
    // Its panel keeps its own texts; its answer is handled as every member's.
    static const Member m{"ZQRdioRegisterSpeakerController", ZQSourceNameRdio, ZQSourceIDRdio,
                          "COM_SID_USERNAME", {}, {QM_SIGN_UP("RdioHome")},
                          false, nullptr, "Enter your Rdio ID and password.", kRegisterSpeakerF1,
                          false, "COM_TV_SID_OK", true, Refusal::Alert, false};
    return m;
}

#undef QM_SIGN_UP

// The list is kept by hand: a record that is not added here is missing for whoever goes through
// the services this way. The first call builds the records not used before.
QList<const Member *> all()
{
    return {&tuneIn(), &tidal(),   &siriusXM(), &sevenDigital(), &bugs(),  &juke(),   &eightTracks(),
            &rhapsody(), &melOn(), &qobuz(),    &napster(),      &deezer(), &murfie(), &rdio()};
}

} // namespace ZQRegisterSpeakerMembers
