/*
 * Builds and runs the window that signs a speaker in to a music service, signs it out and reports
 * failures. setup() builds hidden scenes on a shelf, registers the observers and fills the texts
 * from a per-service table; controllerForSource() picks the class and then hands it the source and
 * speaker. Buttons send requests to the speaker and put a loader on the scene. The answers come
 * back as notifications, are matched to the window's speaker, and lead through
 * standardStateUpdate() and setState() to another scene. State changes reach the scene and the
 * delegate a main-queue turn later, so those callbacks check that the window still exists.
 */
#include "ui/signin/ZQSignInOutWindowController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/services/ZQNoAnswerView.h"
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"
#include "ui/signin/ZQAmazonRegisterSpeakerController.h"
#include "ui/signin/ZQRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutCodeControllers.h"
#include "ui/signin/ZQWispMusicRegisterSpeakerController.h"
#include "ui/signin/ZQWispRegistrationPage.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The other widths follow from this one: the content area is 440 + 20 = 460, and the window is 440
// + 60 = 500, which leaves exactly the column's margins of 20 on each side. Changing a margin
// means changing these sums too.
constexpr int kSignInOutSceneWidth = 440;

// Both texts are fallbacks: signInOutStatusDidChange shows one only when the answer has an error
// code but no message of its own.
const char *const kSignInOutF1 = "The username and password you entered do not match an existing account. "
                                 "Please update your username and password and try again.";
const char *const kSignInOutF2 = "The ID or password is incorrect. Please check them and try again.";

// Works on a copy of the widget's own palette, so its other roles stay as they were. WindowText is
// the role a QLabel draws its text with.
void signInOutTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *signInOutLabel(const QString &name, QWidget *parent, int points = 13)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Account names and the speaker's error texts end up in these labels. Plain text keeps any
    // markup in them from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(qm::ui::regularGuiFont(points));
    signInOutTextColor(label, Qt::white);
    return label;
}

QPushButton *signInOutButton(const QString &name, QWidget *parent, bool filled)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    if (filled) {
        button->setMinimumHeight(32);
        button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(36, 98, 197); color: white; border: none; padding: 0 18px; }"
                                             "QPushButton:disabled { background: rgb(70, 80, 100); color: rgb(170, 170, 170); }"));
    } else {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(90, 170, 255); border: none; text-decoration: underline; }"));
    }
    return button;
}

// A fixed-size scene with a centred column.
QWidget *signInOutScene(const QString &name, QWidget *shelf, QVBoxLayout **column)
{
    // The scene starts as a child of the shelf, which is never shown, so it stays off screen until
    // setPresentedView moves it to the content area.
    auto *scene = new QWidget(shelf);
    scene->setObjectName(name);
    auto *layout = new QVBoxLayout(scene);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    *column = layout;
    return scene;
}

void signInOutFix(QWidget *scene, int height)
{
    scene->setFixedSize(kSignInOutSceneWidth, height);
}

QString signInOutFormat(const QString &format, const QString &value)
{
    // One pass: the value is never read as a format.
    QString out = format;
    // Only the first placeholder is filled. With the format "Leave %@?" and the value "A%@", the
    // result is "Leave A%@?": the inserted text is not searched again. A format without a
    // placeholder comes back unchanged, and the value is dropped.
    const qsizetype at = out.indexOf(QLatin1String("%@"));
    return at < 0 ? out : out.replace(at, 2, value);
}

} // namespace

// ---- creation

ZQSignInOutWindowController::ZQSignInOutWindowController(QObject *parent)
    : ZQSignInOutWindowController(QString::fromLatin1(ZQShellClassNames::kSignInOutWindow), nullptr, parent)
{
    // The constructor this one delegates to does not call setup(). Each concrete class calls it
    // from its own constructor body, because a virtual call made during construction reaches only
    // the class being constructed; from the base constructor, the overrides of windowDidLoad and
    // performInitActions would be missed.
    setup();
}

ZQSignInOutWindowController::ZQSignInOutWindowController(const QString &className, const ZQSignInOutService *service,
                                                         QObject *parent)
    : ZQShellComponent(parent), m_windowClassName(className), m_service(service)
{
}

ZQSignInOutWindowController::~ZQSignInOutWindowController()
{
    // The observers go first, so no notification can run a handler while the views are being
    // deleted.
    m_tokens.clear();
    // The pop-up gives its two views back before it goes; they are ours.
    dropMiniPopup();
    delete m_miniUpperView;
    delete m_miniDownView;
    delete m_shelf;
}

void ZQSignInOutWindowController::setup()
{
    // Guards against a second run, which would build another window and register each observer
    // twice.
    if (m_setUp)
        return;
    m_setUp = true;
    buildWindow();
    // Set before windowDidLoad, because setState queues a change of scene only for a loaded window
    // and setSource refreshes the header only then.
    m_windowLoaded = true;
    windowDidLoad();
    QWidget *window = view();
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, qm::ui::rgb255(33, 34, 35));
    window->setPalette(palette);
    performInitActions();
    m_windowTitle->setText(title());
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_signInButton->setText(qm::localized("COM_IDWS_MOIP_SKYPE_SIGNIN_KR_DO"));
    m_signUpButton->setText(qm::localized("COM_BUTTON_SIGN_UP"));
    m_registerButton->setText(qm::localized("COM_SID_REGISTER"));
    m_signOutButton->setText(qm::localized("COM_IDWS_MOIP_POPUP_EXIT_SIGN_OUT"));
    m_passwordTextField->setPlaceholderText(qm::localized("OSD_PASSWORD"));
    if (auto *label = qobject_cast<QLabel *>(outlet(QStringLiteral("noAccountTextField"))))
        label->setText(qm::localized("HTS_SID_DON_T_ACCOUNT"));
    if (auto *label = qobject_cast<QLabel *>(outlet(QStringLiteral("termsAndConditionsTextField"))))
        label->setText(qm::localized("COM_TERMS_N_CONDITIONS"));
    m_passwordResetButton->setProperty("qmTruncatesTail", true);
    m_passwordResetButton->setText(qm::localized("COM_TV_SID_RESET_PASSWORD"));
    if (auto *label = qobject_cast<QLabel *>(outlet(QStringLiteral("wispMusicTextField"))))
        label->setText(QStringLiteral("%1\n%2\n%3")
                           .arg(qm::localized("HTS_SID_SIGN_IN_VELMORA_ACCOUNT"), qm::localized("HTS_SID_MUSIC_EXTENSION_OF_YOU"),
                                qm::localized("HTS_SID_WISP_MUSIC_SYNC_VELMORA_ACCOUNT")));
    if (QWidget *line = outlet(QStringLiteral("signScreenLine1TextField")))
        line->setProperty("qmTruncatesTail", true);
    m_registerButton->setProperty("qmTruncatesTail", true);
    // Has to follow the general texts above: for Pandora it replaces the register button's title
    // that was set a few lines earlier.
    setScreenLineTextWithWindowName(m_windowClassName);
    // Decided by the class name and not by isWisp(): setup() runs inside the constructor, before
    // setSource, so there is no source to ask yet.
    const bool wisp = m_windowClassName == QLatin1String("ZQSignInOutWispController");
    // Wisp signs in on its page: its scene has the introduction and Sign in only.
    for (QWidget *field : {static_cast<QWidget *>(m_loginTextField.data()), static_cast<QWidget *>(m_passwordTextField.data()),
                           static_cast<QWidget *>(m_passwordResetButton.data())})
        field->setVisible(!wisp);
    if (QWidget *intro = outlet(QStringLiteral("wispMusicTextField")))
        intro->setVisible(wisp);
    if (QWidget *terms = outlet(QStringLiteral("termsAndConditionsTextField")))
        terms->setVisible(m_windowClassName == QLatin1String("ZQSignInOut7DigitalController"));
    // A link without a page would do nothing: not shown.
    m_passwordResetButton->setVisible(!wisp && !passwordResetURL().isEmpty());
    // The sign-up link and the "no account" text stand or fall together. SiriusXM has a register
    // page, so both show, while its missing reset page hides the reset link. iHeartRadio has
    // neither page, so all three are hidden.
    const bool registers = !urlStringForRegister().isEmpty();
    m_signUpButton->setVisible(registers);
    if (QWidget *noAccount = outlet(QStringLiteral("noAccountTextField")))
        noAccount->setVisible(registers);
    for (QLabel *line : {qobject_cast<QLabel *>(outlet(QStringLiteral("signScreenLine1TextField"))),
                         qobject_cast<QLabel *>(outlet(QStringLiteral("signScreenLine2TextField")))})
        if (line)
            line->setVisible(!line->text().isEmpty());
}

// Creates everything once and keeps it for the window's life; later code only moves scenes and
// changes texts. The object names matter, since outlet() finds widgets by them and setup() skips a
// name it can't find without a word.
void ZQSignInOutWindowController::buildWindow()
{
    // A parentless widget that is never shown and holds the scenes not on display. The destructor
    // deletes it, and the scenes still on it go with it.
    m_shelf = new QWidget;
    // Without the window manager's frame: the window's own close (and Escape) is its one close.
    auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName(m_windowClassName);
    window->setWindowTitle(qm::localized("COM_SID_SERVICES_KR_MUSIC"));
    // Closing only hides the window. The controller keeps using view() afterwards, for instance to
    // compare it with the window named in a closing notice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    setView(window);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    m_windowTitle = signInOutLabel(QStringLiteral("windowTitle"), window, 14);
    m_windowTitle->setFont(qm::ui::boldGuiFont(14));
    auto *close = signInOutButton(QStringLiteral("closeWindowButton"), window, false);
    close->setText(QStringLiteral("\u2715"));
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 16px; }"));
    titleRow->addSpacing(24);
    titleRow->addWidget(m_windowTitle, 1);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    auto *header = new QHBoxLayout;
    header->addStretch(1);
    m_iconView = new QLabel(window);
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_iconView->setFixedSize(48, 48);
    m_iconView->setScaledContents(true);
    m_signInTitleLabel = signInOutLabel(QStringLiteral("signInTitleLabel"), window, 18);
    m_signInTitleLabel->setWordWrap(false);
    m_signInTitleLabel->setFont(qm::ui::boldGuiFont(18));
    header->addWidget(m_iconView);
    header->addWidget(m_signInTitleLabel);
    header->addStretch(1);
    column->addLayout(header);

    m_contentView = new QWidget(window);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // At 460 by 330 this must hold the largest scene, which is 440 by 320. A taller scene needs
    // this height, and probably the window's 460, raised as well.
    m_contentView->setFixedSize(kSignInOutSceneWidth + 20, 330);
    column->addWidget(m_contentView, 0, Qt::AlignHCenter);

    // One pointer serves all the scenes: each signInOutScene call sets it to the new scene's
    // column. Widgets for a scene must therefore be added before the next scene is made.
    QVBoxLayout *layout = nullptr;
    m_undefinedView = signInOutScene(QStringLiteral("undefinedView"), m_shelf, &layout);
    signInOutFix(m_undefinedView, 300);

    m_signInView = signInOutScene(QStringLiteral("signInView"), m_shelf, &layout);
    for (const char *name : {"signScreenLine1TextField", "signScreenLine2TextField"})
        layout->addWidget(signInOutLabel(QString::fromLatin1(name), m_signInView));
    layout->addWidget(signInOutLabel(QStringLiteral("wispMusicTextField"), m_signInView));
    m_loginTextField = new QLineEdit(m_signInView);
    m_loginTextField->setObjectName(QStringLiteral("loginTextField"));
    m_passwordTextField = new QLineEdit(m_signInView);
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : {m_loginTextField.data(), m_passwordTextField.data()}) {
        field->setMinimumHeight(30);
        layout->addWidget(field);
    }
    m_signInButton = signInOutButton(QStringLiteral("signInButton"), m_signInView, true);
    layout->addWidget(m_signInButton);
    m_passwordResetButton = signInOutButton(QStringLiteral("passwordResetButton"), m_signInView, false);
    layout->addWidget(m_passwordResetButton, 0, Qt::AlignHCenter);
    auto *accountRow = new QHBoxLayout;
    accountRow->addStretch(1);
    auto *noAccount = signInOutLabel(QStringLiteral("noAccountTextField"), m_signInView, 12);
    noAccount->setWordWrap(false);
    signInOutTextColor(noAccount, QColor::fromRgbF(1, 1, 1, 0.7f));
    accountRow->addWidget(noAccount);
    m_signUpButton = signInOutButton(QStringLiteral("signUpButton"), m_signInView, false);
    accountRow->addWidget(m_signUpButton);
    accountRow->addStretch(1);
    layout->addLayout(accountRow);
    m_registerButton = signInOutButton(QStringLiteral("registerButton"), m_signInView, false);
    // Starts hidden, and setup() gives it a title without showing it. The ordinary services use
    // the sign-up link instead, which leads to the same onRegister().
    m_registerButton->hide();
    layout->addWidget(m_registerButton, 0, Qt::AlignHCenter);
    layout->addWidget(signInOutLabel(QStringLiteral("termsAndConditionsTextField"), m_signInView, 11));
    layout->addStretch(1);
    signInOutFix(m_signInView, 320);

    m_signOutView = signInOutScene(QStringLiteral("signOutView"), m_shelf, &layout);
    layout->addStretch(1);
    m_signOutLabel = signInOutLabel(QStringLiteral("signOutLabel"), m_signOutView, 14);
    layout->addWidget(m_signOutLabel);
    m_signOutButton = signInOutButton(QStringLiteral("signOutButton"), m_signOutView, true);
    layout->addWidget(m_signOutButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    signInOutFix(m_signOutView, 220);

    // Left empty here. It is the scene of the state Register, which this class's own
    // standardStateUpdate never chooses; the controllers that sign in by a code use that state.
    m_registerScreen = signInOutScene(QStringLiteral("registerScreen"), m_shelf, &layout);
    signInOutFix(m_registerScreen, 320);

    m_errorView = signInOutScene(QStringLiteral("errorView"), m_shelf, &layout);
    m_errorTextField = signInOutLabel(QStringLiteral("errorTextField"), m_errorView, 14);
    layout->addStretch(1);
    layout->addWidget(m_errorTextField);
    layout->addStretch(1);
    signInOutFix(m_errorView, 200);

    m_wispWaitingScene = new ZQWispWaitingScene(m_shelf);

    JQCommon::MiniPopupViews mini = JQCommon::makeMiniPopupViews(QStringLiteral("signOutConfirmationLabel"),
                                                                {QStringLiteral("okButton"), QStringLiteral("cancelButton")});
    m_miniUpperView = mini.upper;
    m_miniDownView = mini.lower;
    m_signOutConfirmationLabel = mini.text;
    m_signOutConfirmationLabel->setTextFormat(Qt::PlainText);
    // Dark on the pop-up's white.
    signInOutTextColor(m_signOutConfirmationLabel, Qt::black);
    // The positions follow the order of the two names passed to makeMiniPopupViews above: OK is 0
    // and Cancel is 1. Swapping the names alone would make Cancel sign the user out.
    m_okButton = mini.buttons.value(0);
    m_cancelButton = mini.buttons.value(1);

    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // Escape clicks the close button instead of closing by itself, so both ways run through
    // closeWindow().
    connect(escape, &QShortcut::activated, close, &QPushButton::click);
    connect(m_signInButton, &QPushButton::clicked, this, [this] { onSignIn(); });
    // Both register buttons call the virtual onRegister(): the base opens a web page, while a
    // controller that signs in by a code overrides it to ask the speaker for one.
    connect(m_signUpButton, &QPushButton::clicked, this, [this] { onRegister(); });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { onRegister(); });
    connect(m_passwordResetButton, &QPushButton::clicked, this, [this] { onPasswordReset(); });
    connect(m_signOutButton, &QPushButton::clicked, this, [this] { onSignOut(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { popupOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { popupCancel(); });
    connect(m_loginTextField, &QLineEdit::returnPressed, this, [this] { returnPressedInLogin(); });
    connect(m_passwordTextField, &QLineEdit::returnPressed, this, [this] { returnPressedInPassword(); });
    window->setFixedSize(kSignInOutSceneWidth + 60, 460);
}

// This runs from setup(), before a speaker or source is given, so the base state update ends in
// Error with "Speaker undefined". The scene is also shown directly here, so the window has content
// before the queued change gets its turn.
void ZQSignInOutWindowController::windowDidLoad()
{
    standardStateUpdate();
    updateUIWithNewSource();
    showSceneOfState();
}

void ZQSignInOutWindowController::performInitActions()
{
    // Installed before the closing notice is observed below; windowWillClose relies on windows
    // posting that notice.
    qm::ui::WindowNotifications::install();
    observe(kZQSpeakerDidDisconnect, [this](const qm::Notification &n) { speakerDidDisconnect(n); });
    // One handler serves three kinds of answer. signInOutStatusDidChange tells them apart by what
    // the answer carries, not by the notification's name.
    for (const QString &name : {QString(kCPMSignInStatusNotification), QString(kCPMSignOutStatusNotification),
                               QString(kCPMCpInfoNotification)})
        observe(name, [this](const qm::Notification &n) { signInOutStatusDidChange(n); });
    observe(QString::fromLatin1(qm::ui::kWindowWillCloseNotification), [this](const qm::Notification &n) { windowWillClose(n); });
    observe(kCPMDeviceInfoNotification, [this](const qm::Notification &n) { deviceInfoRecieved(n); });
    // requestCPSignIn disables Sign in while it waits; the end of the loader gives it back.
    observe(kZQLoaderRemoveNotification, [this](const qm::Notification &) {
        if (m_signInButton)
            m_signInButton->setEnabled(true);
    });
}

void ZQSignInOutWindowController::observe(const QString &name, std::function<void(const qm::Notification &)> handler)
{
    // The handlers passed in capture a bare this. The guarded pointer is tested before they run,
    // so a notification delivered after the window is destroyed does nothing.
    QPointer<ZQSignInOutWindowController> self(this);
    // Delivered where posted (the main thread for all of these), so that a window closing
    // now is seen now.
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(name, nullptr, nullptr,
                                                                           [self, handler](const qm::Notification &n) {
                                                                               if (self)
                                                                                   handler(n);
                                                                           }));
}

// ---- the class table

QString ZQSignInOutWindowController::controllerClassForSource(const std::shared_ptr<ZQSource> &source)
{
    // Maps a source's identifier to the class that the registry creates. The empty name for
    // Spotify is a deliberate entry and means no window at all, unlike an identifier missing from
    // the table, which gets the general window. A new service needs its entry here, a row in the
    // service table and a registration, all with the same spelling.
    static const QHash<QString, QString> table = {
        {ZQSourceIDAmazon, QStringLiteral("ZQSignInOutAmazonController")},
        {ZQSourceIDRhapsody, QStringLiteral("ZQSignInOutRhapsodyController")},
        {ZQSourceIDPandora, QStringLiteral("ZQSignInOutPandoraController")},
        {ZQSourceIDTuneIn, QStringLiteral("ZQSignInOutTuneInController")},
        {ZQSourceID8Tracks, QStringLiteral("ZQSignInOut8TracksController")},
        {ZQSourceIDMurfie, QStringLiteral("ZQSignInOutMurfieController")},
        {ZQSourceIDBugsMusic, QStringLiteral("ZQSignInOutBugsController")},
        {ZQSourceIDDeezer, QStringLiteral("ZQSignInOutDeezerController")},
        {ZQSourceIDWispMusic, QStringLiteral("ZQSignInOutWispController")},
        {ZQSourceIDNapster, QStringLiteral("ZQSignInOutNapsterController")},
        {ZQSourceIDQobuz, QStringLiteral("ZQSignInOutQobuzController")},
        {ZQSourceIDRdio, QStringLiteral("ZQSignInOutRdioController")},
        {ZQSourceIDStitcher, QStringLiteral("ZQSignInOutStitcherController")},
        {ZQSourceID7digital, QStringLiteral("ZQSignInOut7DigitalController")},
        {ZQSourceIDMelon, QStringLiteral("ZQSignInOutMelOnController")},
        {ZQSourceIDSpotify, QString()},
        {ZQSourceIDJuke, QStringLiteral("ZQSignInOutJukeController")},
        {ZQSourceIDiHeart, QStringLiteral("ZQSignInOutiHeartRadioController")},
        {ZQSourceIDTidalHiFi, QStringLiteral("ZQSignInOutTidalController")},
        {ZQSourceIDSiriusXM, QStringLiteral("ZQSignInOutSiriusXMController")},
    };
    const QString identifier = source ? source->identifier() : QString();
    const auto found = table.constFind(identifier);
    return found != table.constEnd() ? *found : QString::fromLatin1(ZQShellClassNames::kSignInOutWindow);
}

// Returns a window that the caller owns, or null after a log line when the service has no window
// or its class can't be created. The source and speaker are handed over only after construction,
// so the window has already been set up once without them.
std::unique_ptr<ZQShellComponent> ZQSignInOutWindowController::controllerForSource(const ZQShellClassRegistry &registry,
                                                                                  const std::shared_ptr<ZQSource> &source,
                                                                                  const std::shared_ptr<ZQSpeaker> &speaker)
{
    const QString className = controllerClassForSource(source);
    if (className.isEmpty()) {
        qm::log(QStringLiteral("No sign-in window for the service %1").arg(source ? source->identifier() : QString()));
        return nullptr;
    }
    auto window = createShellComponent(registry, className);
    // Also covers a failed creation: a dynamic_cast of a null pointer gives null, so an unknown
    // class and a component that is not a sign-in window end in the same branch.
    auto *role = dynamic_cast<ZQSignInOutWindowRole *>(window.get());
    if (!role) {
        qm::log(QStringLiteral("No sign-in window class %1").arg(className));
        return nullptr;
    }
    role->setSourceAndSpeaker(source, speaker);
    return window;
}

// ---- speaker, source, state

void ZQSignInOutWindowController::setSourceAndSpeaker(const std::shared_ptr<ZQSource> &source,
                                                      const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The speaker has to come first. setSource selects the Wisp service on the speaker, and with
    // none set selectWispService returns at once; setting the speaker later would not repeat the
    // selection.
    setSpeaker(speaker);
    // A source of another kind becomes null through the cast, and the window then stands in Error
    // with "Service undefined".
    setSource(std::dynamic_pointer_cast<ZQCPMSource>(source));
}

void ZQSignInOutWindowController::setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker == m_speaker)
        return;
    m_speaker = speaker;
    if (m_windowLoaded)
        standardStateUpdate();
}

void ZQSignInOutWindowController::setSource(const std::shared_ptr<ZQCPMSource> &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Runs even before the window is loaded, since the state does not depend on widgets. The
    // header is refreshed only when its labels exist.
    standardStateUpdate();
    if (m_windowLoaded)
        updateUIWithNewSource();
    if (isWisp())
        selectWispService();
}

// Asks the source, so it is false until setSource has run, even in the window of the Wisp class.
bool ZQSignInOutWindowController::isWisp() const
{
    return m_source && m_source->identifier() == ZQSourceIDWispMusic;
}

void ZQSignInOutWindowController::selectWispService()
{
    // The window's own speaker throughout: the one it signs in.
    if (!m_speaker)
        return;
    // Uses m_source without a check: setSource calls this only after isWisp() has returned true,
    // which needs a source. Another caller must make sure of the same.
    m_speaker->performActionWithTemplateAndParams(kCPMSetCpService, {m_source->identifier()});
    ZQSpeakerAction::startActionWithTemplate(kCPMGetRadioInfo, {QString(ZQSourceNameWispMusic)}, m_speaker);
}

// Works out the state anew from the speaker, the source and the source's sign-in flag, so any
// handler may call it at any time. A missing speaker is reported before a missing service.
void ZQSignInOutWindowController::standardStateUpdate()
{
    if (!m_speaker) {
        if (m_errorTextField)
            m_errorTextField->setText(QStringLiteral("Speaker undefined"));
        setState(Error);
        return;
    }
    if (!m_source) {
        if (m_errorTextField)
            m_errorTextField->setText(QStringLiteral("Service undefined"));
        setState(Error);
        return;
    }
    setState(m_source->isSignedIn() ? SignedIn : SignIn);
}

// The new state can be read at once, but the scene and the delegate follow through the main queue.
// If the state goes to Error and then to SignIn in one turn, two scene updates are queued; both
// read SignIn when they run, and the second finds that scene already in place. Setting the same
// state again does nothing, so the delegate hears of real changes only.
void ZQSignInOutWindowController::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    QPointer<ZQSignInOutWindowController> self(this);
    if (m_windowLoaded)
        qm::mainQueue().async([self] {
            if (self)
                self->showSceneOfState();
        });
    // The delegate is told even when the window is not loaded, and after the scene change queued
    // above.
    qm::mainQueue().async([self] {
        if (self && self->m_delegate)
            self->m_delegate->signInOutViewControllerStateChanged(self);
    });
}

// Amazon is decided before the state is looked at, so a disconnection does not bring up its error
// scene. An unknown state gives null, and showSceneOfState then leaves the present scene where it
// is.
QWidget *ZQSignInOutWindowController::sceneForState(int state) const
{
    if (m_source && m_source->identifier() == ZQSourceIDAmazon)
        return m_source->isSignedIn() ? m_signOutView : m_signInView;
    switch (state) {
    case Undefined: return m_undefinedView;
    case SignIn: return m_signInView;
    case SignedIn: return m_signOutView;
    case Register: return m_registerScreen;
    case Error: return m_errorView;
    default: return nullptr;
    }
}

void ZQSignInOutWindowController::showSceneOfState()
{
    if (QWidget *scene = sceneForState(m_state))
        setPresentedView(scene);
}

// Moves one scene in and the former one back to the shelf. It does not touch the state, so
// handlers may use it for a scene that has no state of its own. A null scene or the one already on
// display is ignored.
void ZQSignInOutWindowController::setPresentedView(QWidget *scene)
{
    if (!scene || scene == m_presentedView || !m_contentView)
        return;
    if (m_presentedView) {
        // Taken off first, or the "no answer" view would travel to the shelf with the scene and
        // still be there when the scene comes back.
        ZQNoAnswerView::removeFromView(m_presentedView);
        m_presentedView->hide();
        m_presentedView->setParent(m_shelf);
    }
    m_presentedView = scene;
    qm::ui::centre(m_contentView, scene);
    // Needed for a scene that has been on display before: it was hidden explicitly on its way to
    // the shelf.
    scene->show();
}

// ---- texts

QString ZQSignInOutWindowController::displayNameForSource(const QString &name)
{
    // Only the heading uses these names. Requests carry the source's own name: the heading reads
    // "TIDAL", while the sign-in request still sends "Tidal HiFi".
    if (name == QLatin1String("Wisp Music"))
        return QStringLiteral("Velmora Wisp Music");
    if (name == QLatin1String("Tidal HiFi"))
        return QStringLiteral("TIDAL");
    if (name == QLatin1String("Amazon"))
        return QStringLiteral("Amazon Music");
    return name;
}

void ZQSignInOutWindowController::updateUIWithNewSource()
{
    if (!m_signInTitleLabel)
        return;
    m_signInTitleLabel->setText(m_source ? displayNameForSource(m_source->name()) : QString());
    const QImage icon = m_source ? qm::ui::imageNamed(m_source->iconName()) : QImage();
    m_iconView->setPixmap(QPixmap::fromImage(icon));
    // Without an image the fixed 48 by 48 label would keep its space and push the title off
    // centre, so it is hidden.
    m_iconView->setVisible(!icon.isNull());
    syncSignOutLabelAndModelUsername();
}

void ZQSignInOutWindowController::syncSignOutLabelAndModelUsername()
{
    if (!m_source || !m_signOutLabel)
        return;
    // When the source is signed in but has no user name, the name typed in the login field is
    // taken over. With "ann" typed, the sign-out scene then names "ann". A name the source already
    // has is never overwritten.
    if (m_source->username().isEmpty() && m_source->isSignedIn()) {
        m_source->setUsername(m_loginTextField->text());
        m_signInButton->setEnabled(true);
    }
    m_signOutLabel->setFont(qm::ui::regularGuiFont(14));
    signInOutTextColor(m_signOutLabel, QColor::fromRgbF(1, 1, 1, 0.6f));
    m_signOutLabel->setText(signInOutFormat(qm::localized("HTS_SID_MIX_ACCOUNT"), m_source->username()));
    m_signOutConfirmationLabel->setFont(qm::ui::regularGuiFont(14));
    m_signOutConfirmationLabel->setText(signInOutFormat(qm::localized("COM_SID_ARE_U_WANT_SIGN_OUT"), m_source->name()));
}

// Fills only the texts that the class's table row gives; a null key leaves the widget as it was.
// The general window has no row and returns at once.
void ZQSignInOutWindowController::setScreenLineTextWithWindowName(const QString &className)
{
    const ZQSignInOutService *service = ZQSignInOutServices::serviceNamed(className);
    if (!service)
        return;
    if (service->line1Key)
        if (auto *line = qobject_cast<QLabel *>(outlet(QStringLiteral("signScreenLine1TextField"))))
            line->setText(qm::localized(service->line1Key));
    if (service->line2Key)
        if (auto *line = qobject_cast<QLabel *>(outlet(QStringLiteral("signScreenLine2TextField"))))
            line->setText(qm::localized(service->line2Key));
    if (service->placeholderKey && m_loginTextField)
        m_loginTextField->setPlaceholderText(qm::localized(service->placeholderKey));
    if (className == QLatin1String("ZQSignInOutPandoraController") && m_registerButton)
        m_registerButton->setText(qm::localized("HTS_REGISTER_FOR_FREE"));
}

QString ZQSignInOutWindowController::title() const
{
    return m_service ? QString::fromUtf8(m_service->title) : QString();
}

// A null entry in the row falls back to the general text. Rhapsody's row has none, so its empty
// form answers with "Please, enter your ID and password."
QString ZQSignInOutWindowController::emptyInputMessage() const
{
    return m_service && m_service->emptyInput ? QString::fromUtf8(m_service->emptyInput)
                                              : QStringLiteral("Please, enter your ID and password.");
}

// Also used for a refused Wisp registration. Pandora's row has no text of its own and gets the
// localized fallback.
QString ZQSignInOutWindowController::signinFailedMessage() const
{
    return m_service && m_service->failure ? QString::fromUtf8(m_service->failure)
                                           : qm::localized("COM_SID_EMAIL_PASSWORD_INCORRECT_PLZ_CHECK_TRY_AGAIN_KR_OR");
}

QString ZQSignInOutWindowController::customRegisterButtonText() const
{
    return m_service && m_service->customRegisterButtonText ? QString::fromUtf8(m_service->customRegisterButtonText)
                                                            : QString();
}

// Returns the table's name for a page, such as "QobuzSignUp", which onRegister hands to openPage.
// An empty result also makes setup() hide the sign-up link.
QString ZQSignInOutWindowController::urlStringForRegister() const
{
    return m_service && m_service->registerPage ? QString::fromLatin1(m_service->registerPage) : QString();
}

QString ZQSignInOutWindowController::passwordResetURL() const
{
    return m_service && m_service->resetPage ? QString::fromLatin1(m_service->resetPage) : QString();
}

// ---- actions

void ZQSignInOutWindowController::requestCPSignIn()
{
    // Disabled before anything is checked, so a second click can't send the request twice. A path
    // that ends without waiting for the speaker must enable the button again, as the empty form
    // does below.
    m_signInButton->setEnabled(false);
    if (isWisp()) {
        if (m_speaker)
            m_speaker->performActionWithTemplateAndParams(kCPMRegisterDevice);
        // Marks that the user asked for the registration page. deviceInfoRecieved opens a page
        // only while this is set, so an answer nobody asked for opens nothing.
        m_wispPageWanted = true;
        showLoader([this] { requestCPSignIn(); });
        return;
    }
    // Either field being empty stops the request. The texts are not trimmed, so a single space
    // counts as input and is sent to the speaker as typed.
    if (m_loginTextField->text().isEmpty() || m_passwordTextField->text().isEmpty()) {
        m_signInButton->setEnabled(true);
        ZQToastPopup::showToastPopupWithMessage(emptyInputMessage(), mainWindowContentView());
        return;
    }
    if (m_speaker && m_source)
        m_speaker->performActionWithTemplateAndParams(
            kCPMSetSignIn, {m_source->name(), m_loginTextField->text(), m_passwordTextField->text()});
    showLoader([this] { requestCPSignIn(); });
}

void ZQSignInOutWindowController::returnPressedInLogin()
{
    if (m_loginTextField->text().isEmpty()) {
        m_passwordTextField->setFocus(Qt::TabFocusReason);
        return;
    }
    // The password may still be empty here; requestCPSignIn checks both fields and answers with
    // the toast.
    requestCPSignIn();
}

void ZQSignInOutWindowController::returnPressedInPassword()
{
    // Return in an empty password field does nothing at all, not even a toast.
    if (!m_passwordTextField->text().isEmpty())
        requestCPSignIn();
}

void ZQSignInOutWindowController::onRegister()
{
    ZQRegisterSpeakerController::openPage(urlStringForRegister());
}

void ZQSignInOutWindowController::onPasswordReset()
{
    ZQRegisterSpeakerController::openPage(passwordResetURL());
}

// Sends nothing to the speaker. The delegate takes over from here, and the request leaves in
// signOut() once popupOk() has confirmed it.
void ZQSignInOutWindowController::onSignOut()
{
    if (m_delegate)
        m_delegate->stopModalSession(this);
}

// Closing leads to the window's closing notice. The fields are cleared and the delegate is told in
// windowWillClose, so neither is done here.
void ZQSignInOutWindowController::closeWindow()
{
    if (view())
        view()->close();
}

void ZQSignInOutWindowController::drawMiniPopup()
{
    // One question at a time: a second call while the pop-up is open is ignored, since its two
    // views can be in one pop-up only.
    if (m_miniPopup)
        return;
    // Refreshes the question first, so that it names the current source.
    syncSignOutLabelAndModelUsername();
    JQCommon::openMiniPopup(m_miniPopup, m_miniUpperView, m_miniDownView, qm::localized("COM_IDWS_MOIP_POPUP_EXIT_SIGN_OUT"));
}

QWidget *ZQSignInOutWindowController::minipopupwindowobj()
{
    return m_miniPopup ? m_miniPopup->mainWindow() : nullptr;
}

// Takes the pop-up down but keeps its two views for the next drawMiniPopup. This class holds no
// modal session of its own and passes 0; popupOk and popupCancel stop the modal run themselves.
void ZQSignInOutWindowController::dropMiniPopup()
{
    qm::ui::ModalRunner::Session none = 0;
    JQCommon::dropMiniPopup(m_miniPopup, none, {m_miniUpperView, m_miniDownView});
}

// The pop-up goes first, then the request is sent and its loader is placed on the scene, and last
// the modal run that waited for the answer is stopped.
void ZQSignInOutWindowController::popupOk()
{
    dropMiniPopup();
    signOut();
    qm::ui::ModalRunner::instance().stopModal();
}

void ZQSignInOutWindowController::popupCancel()
{
    dropMiniPopup();
    qm::ui::ModalRunner::instance().stopModal();
}

// Asks nothing: the user has confirmed by now. A retry from the "no answer" view comes straight
// back here, so the question is not put again.
void ZQSignInOutWindowController::signOut()
{
    if (m_speaker && m_source)
        m_speaker->performActionWithTemplateAndParams(kCPMSetSignOut, {m_source->name()});
    showLoader([this] { signOut(); });
}

// Covers the present scene while the speaker is asked. The argument is the whole request and not
// just the loader, so a retry sends it again and starts a new wait.
void ZQSignInOutWindowController::showLoader(std::function<void()> again)
{
    QPointer<ZQSignInOutWindowController> self(this);
    // The scene is remembered as it is now. If another is on display when the wait runs out, the
    // "no answer" view still goes to the one that had the loader. The guarded pointer becomes null
    // if the scene is deleted meanwhile.
    QPointer<QWidget> scene = m_presentedView;
    ZQNoAnswerView::removeFromView(scene);
    // The watchdog's removal posts no removal notice: enable Sign in here, and say that the
    // speaker did not answer rather than leave the form as if nothing had been asked.
    ZQLoaderView::showLoaderOnView(m_presentedView, [self, scene, again] {
        if (!self)
            return;
        if (self->m_signInButton)
            self->m_signInButton->setEnabled(true);
        // The window is tested again when the user retries, which may be long after the view
        // appeared.
        ZQNoAnswerView::showOnView(scene, [self, again] {
            if (self)
                again();
        });
    });
}

// Works on the scene now on display, so it must be called before the scene changes. The handlers
// below therefore call it ahead of standardStateUpdate and setPresentedView; the other way round,
// the loader would stay on the scene sent to the shelf.
void ZQSignInOutWindowController::removeLoader()
{
    ZQLoaderView::removeLoaderFromView(m_presentedView);
    ZQNoAnswerView::removeFromView(m_presentedView);
}

// ---- handlers

bool ZQSignInOutWindowController::concerns(const qm::Notification &notification) const
{
    // An answer without a sender concerns no window, and neither does any answer while the window
    // has no speaker.
    if (!m_speaker || !notification.object)
        return false;
    // Casting to const void * gives the address of the complete object. A plain ZQSpeaker pointer
    // could differ from it if the speaker's class has several bases.
    if (notification.object.get() == dynamic_cast<const void *>(m_speaker.get()))
        return true;
    // Another object for the same speaker: compared by address.
    auto *manager = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared());
    if (!manager)
        return false;
    // The sender is known only as an untyped address, so it is never cast to a speaker. It is
    // looked up in the manager's list instead, and the listed speaker's IP address is compared. A
    // sender that is not in the list does not concern this window.
    for (const auto &speaker : manager->speakersList())
        if (speaker && notification.object.get() == dynamic_cast<const void *>(speaker.get()))
            return speaker->ipAddress() == m_speaker->ipAddress();
    return false;
}

void ZQSignInOutWindowController::signInOutStatusDidChange(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    // Service-information answers name no service; the others must name this one.
    if (notification.userInfo.contains(kZQCPIdentifier)
        && (!m_source || notification.userInfo.value(kZQCPIdentifier).toString() != m_source->identifier()))
        return;
    // The loader goes before the state update, which may bring in another scene.
    removeLoader();
    standardStateUpdate();
    syncSignOutLabelAndModelUsername();
    // Without an error code the answer was a success or plain information, and the updates above
    // are all it needs. With one, the rest gives the form back to the user.
    if (!notification.userInfo.contains(kZQResponseErrorCodeKey))
        return;
    m_signInButton->setEnabled(true);
    QString text = notification.userInfo.value(kZQResponseErrorMessageKey).toString();
    if (text.isEmpty())
        text = signinFailedMessage();
    ZQToastPopup::showToastPopupWithMessage(text, mainWindowContentView());
    // The login stays, so that after a mistyped password only the password has to be entered
    // again.
    m_passwordTextField->clear();
    m_passwordTextField->setFocus(Qt::OtherFocusReason);
}

void ZQSignInOutWindowController::speakerDidDisconnect(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    // Say why, rather than keep the text of the window's creation.
    if (m_errorTextField)
        m_errorTextField->setText(qm::localized("Disconnected speaker"));
    // Set directly, because standardStateUpdate looks only at whether there is a speaker object.
    // That object still exists after a disconnection, so it would choose a sign-in state.
    setState(Error);
}

// For most services this only refreshes the state. For Wisp it is the answer to the registration
// request and has three outcomes: an error returns to the sign-in scene, status "1" completes the
// sign-in, and anything else is taken to bring the address of the registration page.
void ZQSignInOutWindowController::deviceInfoRecieved(const qm::Notification &notification)
{
    if (!concerns(notification))
        return;
    if (!isWisp()) {
        standardStateUpdate();
        return;
    }
    const QVariantMap &info = notification.userInfo;
    if (info.contains(kZQResponseErrorCodeKey)) {
        // A refused registration: say so instead of waiting for the watchdog.
        if (!m_wispPageWanted)
            return;
        // Cleared at the first answer, so a repeated error does not raise a second toast.
        m_wispPageWanted = false;
        removeLoader();
        const QString text = info.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? signinFailedMessage() : text, mainWindowContentView());
        // Shown directly: the state is normally still SignIn at this point, and setState would
        // ignore an unchanged state.
        setPresentedView(m_signInView);
        m_signInButton->setEnabled(true);
        return;
    }
    // Checked after the error branch, so an error counts even when it does not name the service.
    // Other answers must name Wisp.
    if (info.value(kZQCPName).toString() != ZQSourceNameWispMusic)
        return;
    // Accepted whether or not a page was asked for, because the registration is completed outside
    // this window and its report can come long after the flag was cleared.
    if (info.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        m_wispPageWanted = false;
        removeLoader();
        // Asks for the service's details as well. A service-information notification runs
        // signInOutStatusDidChange, which updates the state and the user name again.
        ZQSpeakerAction::startActionWithTemplate(kCPMGetCpInfo, {QString(ZQSourceNameWispMusic)}, m_speaker);
        standardStateUpdate();
        syncSignOutLabelAndModelUsername();
        return;
    }
    // One press opens one page. If the speaker sends the address twice, the first answer clears
    // the flag and opens the page, and the second stops here.
    if (!m_wispPageWanted)
        return;
    m_wispPageWanted = false;
    removeLoader();
    const QString address = info.value(kRegistrationURLTagName).toString();
    // The waiting scene belongs to no state: the state stays SignIn while it is shown, and the
    // later change to SignedIn replaces it. If the page can't be opened, the form comes back with
    // Sign in enabled, so the user can try again.
    if (ZQWispRegistrationPage::open(address)) {
        m_wispWaitingScene->setAddress(address);
        setPresentedView(m_wispWaitingScene);
    } else {
        setPresentedView(m_signInView);
        m_signInButton->setEnabled(true);
    }
}

void ZQSignInOutWindowController::windowWillClose(const qm::Notification &notification)
{
    // The closing notice is observed for all windows, so the sender is compared with this one. The
    // flag keeps a second notice from telling the delegate twice.
    if (!view() || notification.object.get() != static_cast<const void *>(view()) || m_closing)
        return;
    m_closing = true;
    // A closed window is only hidden, so without this the login and password would stay in its
    // fields.
    m_loginTextField->clear();
    m_passwordTextField->clear();
    QPointer<ZQSignInOutWindowController> self(this);
    // Told a turn later, when the close has finished, so that a delegate which lets go of the
    // controller does not destroy it in the middle of its own handler.
    qm::mainQueue().async([self] {
        if (self && self->m_delegate)
            self->m_delegate->signInOutViewControllerOnClose();
    });
}

void ZQSignInOutWindowController::closeWithoutObserving()
{
    // With the observers gone, the close below can't come back through windowWillClose, and no
    // late answer can change the window. That is why the clearing and the delegate's notice are
    // repeated here.
    m_tokens.clear();
    // When the window is already closing, windowWillClose has cleared the fields and queued the
    // delegate's notice.
    if (m_closing)
        return;
    m_closing = true;
    m_loginTextField->clear();
    m_passwordTextField->clear();
    if (view())
        view()->close();
    QPointer<ZQSignInOutWindowController> self(this);
    qm::mainQueue().async([self] {
        if (self && self->m_delegate)
            self->m_delegate->signInOutViewControllerOnClose();
    });
}

QWidget *ZQSignInOutWindowController::outlet(const QString &name) const
{
    // A scene is found whether it is on display or on the shelf, and so are the two pop-up views.
    // The first match in this order wins, so a name used twice hides the later widget.
    for (QWidget *root : {view(), m_shelf, m_miniUpperView, m_miniDownView}) {
        if (!root)
            continue;
        // Tested separately because findChild looks at descendants only, never at the widget it is
        // called on.
        if (root->objectName() == name)
            return root;
        if (QWidget *found = root->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

QWidget *ZQSignInOutWindowController::mainWindowContentView()
{
    // Toasts are placed on the main window, not on the sign-in window.
    return ZQMiniPopupController::mainContentView();
}

// ---- the service classes

namespace ZQSignInOutServices {

namespace {
// clang-format off
const ZQSignInOutService kSignInOutServiceTable[] = {
    {"ZQSignInOut7DigitalController", "7Digital", "Enter your 7digital ID and password.", kSignInOutF1, "Join 7digital", "7digitalSignUp", "7digitalPasswordReset", nullptr, nullptr, QT_TRID_NOOP("COM_EMAIL_ADDRESS")},
    {"ZQSignInOutSiriusXMController", "SiriusXM", "Enter your Sirius XM ID and password.", kSignInOutF1, "Join Sirius XM", "SiriusXMSignUp", nullptr, nullptr, nullptr, QT_TRID_NOOP("HTS_SID_USERNAME_OR_EMAIL")},
    {"ZQSignInOutQobuzController", "Qobuz", "Enter your Qobuz ID and password.", kSignInOutF1, "Join Qobuz", "QobuzSignUp", nullptr, QT_TRID_NOOP("HTS_SID_MUSIC_IS_BACK"), QT_TRID_NOOP("HTS_SID_QOBUZ_LEADING_HIGH_FIDELITY_MUSIC_SERVICE"), "COM_EMAIL_ADDRESS"},
    {"ZQSignInOutMurfieController", "Murfie", "Enter your Murfie ID and password.", kSignInOutF1, "Join Murfie", "MurfieSignUp", nullptr, QT_TRID_NOOP("HTS_SID_KICK_CD_MURFIE_YOU_WANT"), nullptr, QT_TRID_NOOP("COM_TV_SID_EMAIL_KR_E")},
    {"ZQSignInOutTuneInController", "TuneIn", "Enter your Tunein ID and password.", kSignInOutF2, nullptr, "TuneInSignUp", nullptr, QT_TRID_NOOP("HTS_SID_TUNEIN_ACCOUNT_SIGNIN_SAVE_ACESS"), nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
    {"ZQSignInOutJukeController", "JUKE", "Enter your JUKE ID and password.", kSignInOutF1, "Join JUKE", "JukeHome", nullptr, nullptr, nullptr, "COM_TV_SID_EMAIL_KR_E"},
    {"ZQSignInOutTidalController", "TIDAL", "Enter your Tidal ID and password.", kSignInOutF1, "Join Tidal", "TidalHome", nullptr, nullptr, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
    {"ZQSignInOutBugsController", "Bugs Music", "Enter your Bugs ID and password.", kSignInOutF1, "Join Bugs", "BugsMembershipSignUp", nullptr, nullptr, nullptr, QT_TRID_NOOP("Email / ID")},
    {"ZQSignInOutStitcherController", "Stitcher", "Enter your STITCHER ID and password.", kSignInOutF1, "Join STITCHER", "StitcherLogIn", nullptr, nullptr, nullptr, nullptr},
    {"ZQSignInOutDeezerController", "Deezer", "Enter your Deezer ID and password.", kSignInOutF1, "Join Deezer", "DeezerPremiumOffer", nullptr, QT_TRID_NOOP("HTS_SID_WELCOME_TO_DEEZER"), QT_TRID_NOOP("HTS_SID_UNLIMITED_MUSIC_MOBILE_TABLET_COMPUTER"), "COM_TV_SID_EMAIL_KR_E"},
    {"ZQSignInOutNapsterController", "Napster", "Enter your Napster ID and password.", kSignInOutF1, "Join Napster", "NapsterHome", nullptr, QT_TRID_NOOP("A valid Napster account is required for access."), nullptr, "COM_EMAIL_ADDRESS"},
    {"ZQSignInOutMelOnController", "Melon", "Enter your MelOn ID and password.", kSignInOutF1, "Join MelOn", "MelOnHome", nullptr, nullptr, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
    {"ZQSignInOutRhapsodyController", "Rhapsody", nullptr, kSignInOutF1, "Join Rhapsody", "RhapsodyPricing", nullptr, "HTS_SID_A_VAILD_RHAPSODY_ACCOUNT_IS_REQUIRED_FOR_ACCESS", nullptr, "COM_EMAIL_ADDRESS"},
    {"ZQSignInOut8TracksController", "8tracks", "Enter your 8Tracks ID and password.", kSignInOutF2, nullptr, "8tracksSignUp", nullptr, nullptr, nullptr, "HTS_SID_USERNAME_OR_EMAIL"},
    {"ZQSignInOutWispController", "Velmora Wisp Music", "Enter your Wisp Music ID and password.", kSignInOutF1, "Join Wisp Music", "WispAccountSupport", nullptr, nullptr, nullptr, nullptr},
    {"ZQSignInOutRdioController", "Rdio", "Enter your Rdio ID and password.", kSignInOutF1, "Join Rdio", "RdioHome", nullptr, nullptr, nullptr, nullptr},
    {"ZQSignInOutPandoraController", "Pandora", nullptr, nullptr, nullptr, nullptr, nullptr, QT_TRID_NOOP("HTS_LOG_IN_PANDORA_MUSIC_JOIN"), nullptr, "COM_TV_SID_EMAIL_KR_E"},
    {"ZQSignInOutiHeartRadioController", "iHeartRadio", "Enter your iHeartRadio ID and password.", kSignInOutF1, "Join iHeartRadio", nullptr, nullptr, nullptr, nullptr, "COM_TV_SID_EMAIL_KR_E"},
    {"ZQSignInOutAmazonController", "Amazon Music", "Enter your Amazon ID and password.", kSignInOutF1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on
} // namespace

// Looks for an exact match of the class name. The result points into a constant table that lives
// as long as the program, so it may be kept and must not be deleted. Null means there is no row,
// as for the general window, and the text methods then use their fallbacks.
const ZQSignInOutService *serviceNamed(const QString &className)
{
    for (const ZQSignInOutService &service : kSignInOutServiceTable)
        if (className == QLatin1String(service.className))
            return &service;
    return nullptr;
}

// The rows in table order, as pointers into the table; the caller owns only the list.
QList<const ZQSignInOutService *> all()
{
    QList<const ZQSignInOutService *> out;
    for (const ZQSignInOutService &service : kSignInOutServiceTable)
        out << &service;
    return out;
}

} // namespace ZQSignInOutServices

// Defines the constructor of a service window that differs only by its table row. The class name
// itself becomes the string for the window's name and the table lookup, so a row with another
// spelling would silently give a window without service texts. setup() is called here, in the
// final class, for the virtual calls it makes.
#define QM_SIGN_IN_OUT_WINDOW_DEFINE(Class)                                                                  \
    Class::Class(QObject *parent)                                                                            \
        : ZQSignInOutWindowController(QStringLiteral(#Class), ZQSignInOutServices::serviceNamed(QStringLiteral(#Class)), \
                                      parent)                                                                \
    {                                                                                                        \
        setup();                                                                                             \
    }

// Pandora, iHeartRadio and Amazon have rows in the table but are not in this list: they sign in by
// a code and have constructors of their own.
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOut7DigitalController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutSiriusXMController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutQobuzController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutMurfieController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutTuneInController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutJukeController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutTidalController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutBugsController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutStitcherController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutDeezerController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutNapsterController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutMelOnController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutRhapsodyController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOut8TracksController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutWispController)
QM_SIGN_IN_OUT_WINDOW_DEFINE(ZQSignInOutRdioController)
#undef QM_SIGN_IN_OUT_WINDOW_DEFINE

// ---- registration

void registerSignInClasses(ZQShellClassRegistry &registry)
{
    // The strings must match those in controllerClassForSource letter for letter, since the
    // registry is searched by name. A class missing here makes controllerForSource log a line and
    // return null. This first entry is the general window used for sources without a class of
    // their own.
    registry.add<ZQSignInOutWindowController>(QString::fromLatin1(ZQShellClassNames::kSignInOutWindow));
    registry.add<ZQSignInOut7DigitalController>(QStringLiteral("ZQSignInOut7DigitalController"));
    registry.add<ZQSignInOutSiriusXMController>(QStringLiteral("ZQSignInOutSiriusXMController"));
    registry.add<ZQSignInOutQobuzController>(QStringLiteral("ZQSignInOutQobuzController"));
    registry.add<ZQSignInOutMurfieController>(QStringLiteral("ZQSignInOutMurfieController"));
    registry.add<ZQSignInOutTuneInController>(QStringLiteral("ZQSignInOutTuneInController"));
    registry.add<ZQSignInOutJukeController>(QStringLiteral("ZQSignInOutJukeController"));
    registry.add<ZQSignInOutTidalController>(QStringLiteral("ZQSignInOutTidalController"));
    registry.add<ZQSignInOutBugsController>(QStringLiteral("ZQSignInOutBugsController"));
    registry.add<ZQSignInOutStitcherController>(QStringLiteral("ZQSignInOutStitcherController"));
    registry.add<ZQSignInOutDeezerController>(QStringLiteral("ZQSignInOutDeezerController"));
    registry.add<ZQSignInOutNapsterController>(QStringLiteral("ZQSignInOutNapsterController"));
    registry.add<ZQSignInOutMelOnController>(QStringLiteral("ZQSignInOutMelOnController"));
    registry.add<ZQSignInOutRhapsodyController>(QStringLiteral("ZQSignInOutRhapsodyController"));
    registry.add<ZQSignInOut8TracksController>(QStringLiteral("ZQSignInOut8TracksController"));
    registry.add<ZQSignInOutWispController>(QStringLiteral("ZQSignInOutWispController"));
    registry.add<ZQSignInOutRdioController>(QStringLiteral("ZQSignInOutRdioController"));
    // The three windows that sign in by a code are registered like the others, so
    // controllerForSource needs no special case for them.
    registry.add<ZQSignInOutPandoraController>(QStringLiteral("ZQSignInOutPandoraController"));
    registry.add<ZQSignInOutiHeartRadioController>(QStringLiteral("ZQSignInOutiHeartRadioController"));
    registry.add<ZQSignInOutAmazonController>(QStringLiteral("ZQSignInOutAmazonController"));

    // The controllers for registering a speaker share the registry but are never chosen by
    // controllerClassForSource, whose table names sign-in windows only. They are created by asking
    // the registry for exactly these names.
    registry.add<ZQTuneInRegisterSpeakerController>(QStringLiteral("ZQTuneInRegisterSpeakerController"));
    registry.add<ZQTidalRegisterSpeakerController>(QStringLiteral("ZQTidalRegisterSpeakerController"));
    registry.add<ZQSiriusXMRegisterSpeakerController>(QStringLiteral("ZQSiriusXMRegisterSpeakerController"));
    registry.add<ZQ7DigitalRegisterSpeakerController>(QStringLiteral("ZQ7DigitalRegisterSpeakerController"));
    registry.add<ZQBugsMusicRegisterSpeakerController>(QStringLiteral("ZQBugsMusicRegisterSpeakerController"));
    registry.add<ZQJUKERegisterSpeakerController>(QStringLiteral("ZQJUKERegisterSpeakerController"));
    registry.add<ZQ8tracksRegisterSpeakerController>(QStringLiteral("ZQ8tracksRegisterSpeakerController"));
    registry.add<ZQRhapsodyRegisterSpeakerController>(QStringLiteral("ZQRhapsodyRegisterSpeakerController"));
    registry.add<ZQMelOnRegisterSpeakerController>(QStringLiteral("ZQMelOnRegisterSpeakerController"));
    registry.add<ZQQobuzRegisterSpeakerController>(QStringLiteral("ZQQobuzRegisterSpeakerController"));
    registry.add<ZQNapsterRegisterSpeakerController>(QStringLiteral("ZQNapsterRegisterSpeakerController"));
    registry.add<ZQDeezerRegisterSpeakerController>(QStringLiteral("ZQDeezerRegisterSpeakerController"));
    registry.add<ZQMurfieRegisterSpeakerController>(QStringLiteral("ZQMurfieRegisterSpeakerController"));
    registry.add<ZQRdioRegisterSpeakerController>(QStringLiteral("ZQRdioRegisterSpeakerController"));
    registry.add<ZQPandoraRegisterSpeakerController>(QStringLiteral("ZQPandoraRegisterSpeakerController"));
    registry.add<ZQiHeartRadioRegisterSpeakerController>(QStringLiteral("ZQiHeartRadioRegisterSpeakerController"));
    registry.add<ZQAmazonRegisterSpeakerController>(QStringLiteral("ZQAmazonRegisterSpeakerController"));
    registry.add<ZQAmazonRegisterSpeakerSettingsPopUpController>(
        QStringLiteral("ZQAmazonRegisterSpeakerSettingsPopUpController"));
    registry.add<ZQWispMusicRegisterSpeakerController>(QStringLiteral("ZQWispMusicRegisterSpeakerController"));
}
