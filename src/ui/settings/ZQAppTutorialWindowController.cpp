/*
 * Builds the tutorial window with its screens hidden in one layout, then moves through it by
 * swapping the visible one. The Tutorial button leads from screen 0 through a network check to
 * page 1, or to a waiting screen whose Next repeats the check. Page buttons carry their page
 * number as a tag, which picks the screen to leave and the dot to switch. A close is answered
 * through the delegate: drawMiniPopup either agrees at once or opens a question whose buttons
 * answer later, depending on m_closingSelf and the stored first-launch flag.
 */
#include "ui/settings/ZQAppTutorialWindowController.h"

#include "model/ZQRequestConstants.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/Tag.h"
#include "ui/speakers/setup/ZQSpeakerWinDelegate.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kTutorialDotSize = 10;
const QColor kTutorialTextColor(60, 60, 60);

// Indexed by page number, entry 0 being the welcome screen. windowDidLoad reads kPages + 1
// entries, so raising kPages needs another key here and another picture below, or the loops read
// past the arrays.
const char *const kTutorialTextKeys[] = {
    "HTS_SID_WELCOME_QUICK_TUTORIAL_TO_HELP_ENJOY_VELMORA_QUILLMESH",
    "PC_APP_COM_SID_SELECT_THE_SPK_YOU_WANT_TO_USE_DOT",
    "HTS_SID_GROUPED_SPEAKERS_PLAY_SAME_MUSIC",
    "HTS_SID_ASSIGN_SEPARATE_SOUND_CHANNELS_FIVE_SPEAKER",
};

// The pictures of pages 1 to 3.
const char *const kTutorialPictures[] = {"tutorial_select_speaker", "tutorial_group_speakers", "tutorial_surround_channels"};

// Plain text keeps a localized string that contains markup characters from being rendered as rich
// text. The font is left to setFont, which finds these labels by type.
QLabel *tutorialTextField(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(label, kTutorialTextColor);
    return label;
}

// The tag is what the click handlers read back to learn which page the button belongs to, so it
// must equal that page's number. The caption is set later through setButtonProperty.
QPushButton *tutorialButton(QWidget *parent, const QString &name, int tag)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumWidth(100);
    qm::ui::setTag(button, tag);
    return button;
}

QPixmap tutorialDot(bool lit)
{
    return QPixmap::fromImage(qm::ui::imageNamed(lit ? QStringLiteral("pagecotrol_popup_1") : QStringLiteral("pagecotrol_popup_2"),
                                                 QSize(kTutorialDotSize, kTutorialDotSize)));
}

} // namespace

ZQAppTutorialWindowController::ZQAppTutorialWindowController(QObject *parent)
    : ZQAppTutorialWindowController(Environment(), parent)
{
}

// The order matters: buildWindow creates the widgets, setView hands the finished window to the
// base class, and windowDidLoad then writes into the labels buildWindow made. No screen is visible
// yet; the opener picks one with showWelcomeScreen or showAppTutorial.
ZQAppTutorialWindowController::ZQAppTutorialWindowController(Environment environment, QObject *parent)
    : ZQShellComponent(parent), m_environment(std::move(environment))
{
    setClassName(QString::fromLatin1(ZQShellClassNames::kAppTutorial));
    initWithWindow();
    buildWindow();
    setView(m_window);
    windowDidLoad();
}

// The observer goes first, so no network change is delivered to a half-destroyed controller. The
// confirmation is taken down before its two views are deleted. They have no parent while no
// confirmation shows them, so nothing else would free them; if they are already gone, the
// QPointers are null and the deletes do nothing.
ZQAppTutorialWindowController::~ZQAppTutorialWindowController()
{
    m_reachabilityToken.reset();
    dropPopup();
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    if (QWidget *content = ZQMiniPopupController::mainContentView())
        ZQDimViewController::removeLoaderFromView(content);
}

void ZQAppTutorialWindowController::initWithWindow()
{
    m_customButton = std::make_unique<ZQCustomButton>();
}

// Page 0 gets only the Tutorial button; the others get a picture, a forward button and, from page
// 2 on, a back button. For page 2 the picture is kTutorialPictures[1], both buttons have tag 2,
// and they are stored at index 1 of their arrays. The screen is returned hidden, so adding it to
// the layout shows nothing.
QWidget *ZQAppTutorialWindowController::buildPage(int page)
{
    auto *screen = new QWidget(m_contentView);
    screen->setObjectName(QStringLiteral("screen_%1").arg(page));
    qm::ui::setTag(screen, page);
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 16, 32, 16);
    m_screenTextFields[page] = tutorialTextField(screen, QStringLiteral("screen%1TextField").arg(page));
    column->addWidget(m_screenTextFields[page]);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (page == 0) {
        column->addStretch(1);
        m_welcomeTutorial = tutorialButton(screen, QStringLiteral("welcomeTutorial"), 0);
        connect(m_welcomeTutorial, &QPushButton::clicked, this, [this] { startTutorial(m_welcomeTutorial); });
        buttons->addWidget(m_welcomeTutorial);
    } else {
        auto *picture = new QLabel(screen);
        picture->setObjectName(QStringLiteral("screen%1Image").arg(page));
        picture->setAlignment(Qt::AlignCenter);
        picture->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(kTutorialPictures[page - 1]))));
        column->addWidget(picture, 1);
        // Page 1 has nothing to go back to, so m_previousButtons[0] stays null and callers of
        // previousButton must allow for that.
        if (page > 1) {
            QPushButton *previous = tutorialButton(screen, QStringLiteral("tutorialScreen%1Previous").arg(page), page);
            connect(previous, &QPushButton::clicked, this, [this, previous] { previousScreen(previous); });
            buttons->addWidget(previous);
            m_previousButtons[page - 1] = previous;
        }
        QPushButton *next = tutorialButton(screen, QStringLiteral("tutorialScreen%1Next").arg(page), page);
        // The last page's forward button ends the tutorial instead of advancing; nextScreen would
        // ignore its tag of 3 anyway.
        if (page == kPages)
            connect(next, &QPushButton::clicked, this, &ZQAppTutorialWindowController::closeAppTutorial);
        else
            connect(next, &QPushButton::clicked, this, [this, next] { nextScreen(next); });
        buttons->addWidget(next);
        m_nextButtons[page - 1] = next;
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    screen->hide();
    return screen;
}

void ZQAppTutorialWindowController::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQAppTutorialWindowController"));
    m_window->customize();
    // The pages' own title line says it; the bar's copy would say it twice.
    m_window->titleBar()->setDrawsTitle(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("tutorialContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 16);
    m_windowTitle = new QLabel(content);
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    m_windowTitle->setTextFormat(Qt::PlainText);
    m_windowTitle->setAlignment(Qt::AlignCenter);
    qm::ui::setTextColor(m_windowTitle, Qt::black);
    column->addWidget(m_windowTitle);
    m_contentView = new QWidget(content);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // All pages and the Wi-Fi screen share this layout. Hidden widgets take no room in it, so the
    // one visible screen fills the area; two visible at once would be stacked and squeezed.
    auto *screens = new QVBoxLayout(m_contentView);
    screens->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_contentView, 1);
    for (int page = 0; page <= kPages; ++page) {
        m_screens[page] = buildPage(page);
        screens->addWidget(m_screens[page]);
    }

    m_notConnectedWiFiScreen = new QWidget(m_contentView);
    m_notConnectedWiFiScreen->setObjectName(QStringLiteral("notConnectedWiFiScreen"));
    auto *wifiColumn = new QVBoxLayout(m_notConnectedWiFiScreen);
    wifiColumn->setContentsMargins(32, 16, 32, 16);
    m_wirelessSettingHelpText = tutorialTextField(m_notConnectedWiFiScreen, QStringLiteral("wirelessSettingHelpText"));
    wifiColumn->addWidget(m_wirelessSettingHelpText, 1);
    auto *wifiButtons = new QHBoxLayout;
    wifiButtons->addStretch(1);
    m_wiFiNotConnectedNext = tutorialButton(m_notConnectedWiFiScreen, QStringLiteral("wiFiNotConnectedNext"), 0);
    connect(m_wiFiNotConnectedNext, &QPushButton::clicked, this, &ZQAppTutorialWindowController::wiFiNotConnectedNext);
    wifiButtons->addWidget(m_wiFiNotConnectedNext);
    wifiButtons->addStretch(1);
    wifiColumn->addLayout(wifiButtons);
    m_notConnectedWiFiScreen->hide();
    screens->addWidget(m_notConnectedWiFiScreen);

    m_pageControl = new QWidget(content);
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    auto *dots = new QHBoxLayout(m_pageControl);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(8);
    dots->addStretch(1);
    for (int page = 1; page <= kPages; ++page) {
        auto *dot = new QLabel(m_pageControl);
        dot->setObjectName(QStringLiteral("image_%1").arg(page));
        dot->setFixedSize(kTutorialDotSize, kTutorialDotSize);
        dot->setPixmap(tutorialDot(false));
        // Tag 0 means dark and 1 means lit. It has to agree with the picture set here, because
        // changePageControlStateByTag decides from the tag alone.
        qm::ui::setTag(dot, 0);
        dots->addWidget(dot);
        m_pageDots[page - 1] = dot;
    }
    dots->addStretch(1);
    // Hidden until showAppTutorial, since the welcome and Wi-Fi screens are not among the numbered
    // pages.
    m_pageControl->hide();
    column->addWidget(m_pageControl);

    m_window->setContentView(content);
    // The title bar's height is added so that the content itself gets the full kWindowHeight.
    m_window->resize(kWindowWidth, kWindowHeight + m_window->titleBarHeight());

    // The exit confirmation's own views, kept here while no confirmation shows them.
    JQCommon::MiniPopupViews popup = JQCommon::makeMiniPopupViews(QStringLiteral("exitSetupTextField"),
                                                                 {QStringLiteral("popupCancel"), QStringLiteral("popupOk")});
    m_miniUpperView = popup.upper;
    m_miniDownView = popup.lower;
    m_exitSetupTextField = popup.text;
    // The buttons come in the order of the names passed above: 0 is Cancel, 1 is OK. Swapping the
    // names would swap what the answers do.
    m_popupCancel = popup.buttons.value(0);
    m_popupOk = popup.buttons.value(1);
    qm::ui::setTextColor(m_exitSetupTextField, Qt::black);
    connect(m_popupCancel, &QPushButton::clicked, this, &ZQAppTutorialWindowController::popupCancel);
    connect(m_popupOk, &QPushButton::clicked, this, &ZQAppTutorialWindowController::popupOk);
}

// Fills in the texts that stay the same for the window's life. Button captions and the title are
// set when their screen appears.
void ZQAppTutorialWindowController::windowDidLoad()
{
    m_window->setBackgroundColor(Qt::white);
    dimMainWindow();
    for (int page = 0; page <= kPages; ++page)
        m_screenTextFields[page]->setText(qm::localized(kTutorialTextKeys[page]));
    m_exitSetupTextField->setText(qm::localized("HTS_SID_WANT_TO_EXIT"));
    // The three-argument form of arg replaces all markers in one pass, so a percent marker inside
    // a translated text is not filled in by the next one.
    m_wirelessSettingHelpText->setText(QStringLiteral("%1\n%2\n%3").arg(
        qm::localized("HTS_SID_GO_COM_WIRELESS_WIFI_NETWORK_CONNECTED"), qm::localized("HTS_SID_RETURN_TO_THIS_PROGRAM_UPON_COMPLETION"),
        qm::localized("HTS_SID_IF_COMPUTER_NOT_SUPPORT_WI_FIINITIAL_SETUP_USING_THE_MOBILE_APP")));
    setFont();
}

// The search is recursive and covers the labels of the pages and of the Wi-Fi screen. The window
// title lies outside m_contentView and the exit question belongs to the popup's views, so both are
// set by hand. A label added to a page later, after this call, needs its own font.
void ZQAppTutorialWindowController::setFont()
{
    for (QLabel *label : m_contentView->findChildren<QLabel *>())
        label->setFont(qm::ui::regularGuiFont(12));
    m_exitSetupTextField->setFont(qm::ui::regularGuiFont(12));
    m_windowTitle->setFont(qm::ui::boldGuiFont(16));
}

// Does nothing when there is no main content view, or when that view lies in the tutorial's own
// window, which would otherwise dim itself.
void ZQAppTutorialWindowController::dimMainWindow()
{
    QWidget *content = ZQMiniPopupController::mainContentView();
    if (content && content->window() != m_window)
        ZQDimViewController::presentLoaderOnView(content);
}

// ---- screens

QWidget *ZQAppTutorialWindowController::viewByTag(int tag) const
{
    return tag >= 0 && tag <= kPages ? m_screens[tag] : nullptr;
}

// Dots and page buttons exist for pages 1 to kPages and are stored at page - 1, while screens and
// their texts are stored at the page number itself because they include page 0.
QLabel *ZQAppTutorialWindowController::pageDot(int page) const
{
    return page >= 1 && page <= kPages ? m_pageDots[page - 1] : nullptr;
}

QLabel *ZQAppTutorialWindowController::screenTextField(int page) const
{
    return page >= 0 && page <= kPages ? m_screenTextFields[page] : nullptr;
}

QPushButton *ZQAppTutorialWindowController::nextButton(int page) const
{
    return page >= 1 && page <= kPages ? m_nextButtons[page - 1] : nullptr;
}

QPushButton *ZQAppTutorialWindowController::previousButton(int page) const
{
    return page >= 1 && page <= kPages ? m_previousButtons[page - 1] : nullptr;
}

// Keeps at most one screen visible by hiding the previous one first. Passing null hides the
// current screen and leaves none. Screens should be switched through here or removeScreen, since
// m_currenView is how the next call knows what to hide.
void ZQAppTutorialWindowController::showScreen(QWidget *screen)
{
    if (m_currenView && m_currenView != screen)
        m_currenView->hide();
    m_currenView = screen;
    if (screen)
        screen->show();
}

// Accepts null, so the result of viewByTag can be passed on unchecked. The current screen is
// forgotten only if it is the one being hidden.
void ZQAppTutorialWindowController::removeScreen(QWidget *screen)
{
    if (!screen)
        return;
    screen->hide();
    if (m_currenView == screen)
        m_currenView = nullptr;
}

void ZQAppTutorialWindowController::showWelcomeScreen()
{
    m_windowTitle->setText(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    m_window->setWindowTitle(m_windowTitle->text());
    showScreen(m_screens[0]);
    m_customButton->setButtonProperty(m_welcomeTutorial, qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
}

// Screen 0 is hidden before the check has answered, so no screen shows until wifiNotConnected
// picks page 1 or the Wi-Fi screen.
void ZQAppTutorialWindowController::startTutorial(QAbstractButton *sender)
{
    removeScreen(viewByTag(int(qm::ui::tag(sender))));
    wifiNotConnected();
}

// Runs the network check and acts on its result: page 1 when it passes, the Wi-Fi screen when it
// does not. Both the Tutorial button and the Wi-Fi screen's Next come here, so the result handler
// must cope with either screen having been current.
void ZQAppTutorialWindowController::wifiNotConnected()
{
    // The interface is asked off the main thread; a check already under way answers for this one.
    if (m_wifiCheckPending)
        return;
    m_wifiCheckPending = true;
    QPointer<ZQAppTutorialWindowController> self(this);
    // A wired connection is a connection too: the check passes on Wi-Fi or on any network the
    // system reaches, also where the computer has no Wi-Fi at all.
    const auto checked = [self](bool wifiReachable) {
        if (!self)
            return;
        // Cleared before either outcome is handled, so that Next can start a fresh check
        // afterwards.
        self->m_wifiCheckPending = false;
        // With Wi-Fi switched off but a cable connected, wifiReachable is false and the second
        // test still lets the tutorial go on.
        if (wifiReachable || qm::Reachability::anyNetworkIsReachable()) {
            self->removeScreen(self->m_currenView);
            self->showAppTutorial();
            return;
        }
        // A failed retry leaves the Wi-Fi screen as it is. Going on would disable Next again, and
        // it would then stay so until another network change arrived.
        if (self->m_currenView == self->m_notConnectedWiFiScreen)
            return;
        self->m_window->setWindowTitle(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
        self->showScreen(self->m_notConnectedWiFiScreen);
        self->m_wiFiNotConnectedNext->setEnabled(false);
        self->m_customButton->setButtonProperty(self->m_wiFiNotConnectedNext, qm::localized("COM_SID_NEXT"));
        // One subscription serves the controller's whole life, however often the check fails. The
        // token ends it in the destructor.
        if (!self->m_reachabilityToken.isActive()) {
            ++self->m_reachabilityObservers;
            self->m_reachabilityToken = qm::NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(qm::kNetworkReachabilityChangedNotification), nullptr, &qm::mainQueue(),
                [self](const qm::Notification &) {
                    if (self)
                        self->didChangeNetworkState();
                });
        }
    };
    // An interface given in the environment takes precedence over the platform's. With neither,
    // the result counts as no Wi-Fi, and the check can still pass on another network.
    const auto wifi = m_environment.wifi ? m_environment.wifi : qm::WifiInterface::current();
    if (!wifi) {
        checked(false);
        return;
    }
    // Wi-Fi counts only when it is powered on and joined to a network with a non-empty name. The
    // name is tested for presence before it is read.
    qm::requestWifiState(wifi, QString(), [checked](qm::WifiState state) {
        checked(state.powerOn && state.networkName && !state.networkName->isEmpty());
    });
}

// Only ever enables Next; losing the network again does not disable it. That is harmless to the
// flow because pressing Next repeats the whole check.
void ZQAppTutorialWindowController::didChangeNetworkState()
{
    if (qm::Reachability::anyNetworkIsReachable())
        m_wiFiNotConnectedNext->setEnabled(true);
}

void ZQAppTutorialWindowController::wiFiNotConnectedNext()
{
    wifiNotConnected();
}

// Entered after a passed check or directly by the opener. Switching dot 1 here is the entry half
// of a pair; nextScreen switches it back when page 1 is left.
void ZQAppTutorialWindowController::showAppTutorial()
{
    m_windowTitle->setText(qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
    m_window->setWindowTitle(m_windowTitle->text());
    m_pageControl->show();
    showScreen(m_screens[1]);
    m_customButton->setButtonProperty(m_nextButtons[0], qm::localized("COM_SID_NEXT"));
    changePageControlStateByTag(1);
}

// Leaving page 1 runs as follows: dot 1 goes dark, screen 1 is hidden, screen 2 is shown, dot 2
// lights and m_pageControlNumber becomes 2. Tags outside 1 to kPages - 1 are ignored, so there is
// always a following page.
void ZQAppTutorialWindowController::nextScreen(QAbstractButton *sender)
{
    const int page = int(qm::ui::tag(sender));
    if (page < 1 || page >= kPages)
        return;
    changePageControlStateByTag(page);
    removeScreen(viewByTag(page));
    showScreen(viewByTag(page + 1));
    changePageControlStateByTag(page + 1);
}

// The mirror of nextScreen: from page 3, dot 3 goes dark and dot 2 lights. Page 1 and tags out of
// range are ignored.
void ZQAppTutorialWindowController::previousScreen(QAbstractButton *sender)
{
    const int page = int(qm::ui::tag(sender));
    if (page <= 1 || page > kPages)
        return;
    changePageControlStateByTag(page);
    removeScreen(viewByTag(page));
    showScreen(viewByTag(page - 1));
    changePageControlStateByTag(page - 1);
}

// This toggles the dot rather than setting it, so each page needs exactly one call on entry and
// one on leaving; an extra call would leave the wrong dot lit. It also renews the captions of that
// page's buttons, where the last page's forward button reads Done.
void ZQAppTutorialWindowController::changePageControlStateByTag(int page)
{
    // Entering a page lights its dot, leaving it darkens it.
    if (QLabel *dot = pageDot(page)) {
        const bool lit = qm::ui::tag(dot) == 0;
        qm::ui::setTag(dot, lit ? 1 : 0);
        dot->setPixmap(tutorialDot(lit));
    }
    if (QPushButton *next = nextButton(page))
        m_customButton->setButtonProperty(next, qm::localized(page == kPages ? "COM_TV_SID_DONE" : "COM_SID_NEXT"));
    if (QPushButton *previous = previousButton(page))
        m_customButton->setButtonProperty(previous, qm::localized("COM_SID_PREVIOUS"));
    m_pageControlNumber = page;
}

void ZQAppTutorialWindowController::closeAppTutorial()
{
    closeWithoutAsking();
}

// The flag is raised before close() because the close may ask drawMiniPopup while it runs, and
// that must agree without a question. If the window refuses to close, the flag is lowered again so
// that a later close by the user still asks.
void ZQAppTutorialWindowController::closeWithoutAsking()
{
    m_closingSelf = true;
    if (m_window && !m_window->close())
        m_closingSelf = false;
}

// ---- the exit confirmation

void ZQAppTutorialWindowController::drawMiniPopup()
{
    // Done, a close the tutorial makes itself, or any close once the first launch is over (the
    // tutorial from the Home menu leaves no set-up to exit): nothing to ask.
    if (m_closingSelf || qm::Defaults::standard().boolValue(kFirstLaunchKey)) {
        if (m_delegate)
            m_delegate->buttonPressedOnMiniPopup(true);
        return;
    }
    dimMainWindow();
    // On failure it stops here, before m_miniPopup is used. The delegate gets no answer in that
    // case.
    if (!JQCommon::openMiniPopup(m_miniPopup, m_miniUpperView, m_miniDownView, qm::localized("COM_STR_SETUP")))
        return;
    m_miniPopup->closeButton()->hide();
    m_customButton->setButtonProperty(m_popupCancel, qm::localized("COM_SID_CANCEL"));
    m_customButton->setButtonProperty(m_popupOk, qm::localized("COM_TV_SID_OK"));
    // As any question: Escape is Cancel, Return is OK.
    if (QWidget *question = m_miniPopup->mainWindow()) {
        // The shortcuts are children of the question's window and go away with it, so they neither
        // pile up nor act on the tutorial itself.
        auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), question);
        connect(cancel, &QShortcut::activated, this, &ZQAppTutorialWindowController::popupCancel);
        m_popupOk->setDefault(true);
        // Return is the main keyboard's key and Enter the keypad's; Qt reports them separately.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto *ok = new QShortcut(QKeySequence(key), question);
            connect(ok, &QShortcut::activated, this, &ZQAppTutorialWindowController::popupOk);
        }
    }
}

// Null while no confirmation is open, which the caller has to check: drawMiniPopup may have
// answered at once without opening one.
QWidget *ZQAppTutorialWindowController::minipopupwindowobj()
{
    return m_miniPopup ? m_miniPopup->mainWindow() : nullptr;
}

// The question's modal run is ended and its views taken back before the delegate hears the answer.
// The flag is also stored by then, so a close that asks again during that call is agreed to
// without a second question.
void ZQAppTutorialWindowController::popupOk()
{
    qm::ui::ModalRunner::instance().stopModal();
    dropPopup();
    auto &defaults = qm::Defaults::standard();
    defaults.setBool(kFirstLaunchKey, true);
    defaults.sync();
    // The close that asked goes on; closing from here would ask again.
    if (m_delegate)
        m_delegate->buttonPressedOnMiniPopup(true);
}

// Tells the delegate to keep the window, then ends the question. The first-launch flag is left
// alone, so the next close asks again.
void ZQAppTutorialWindowController::popupCancel()
{
    if (m_delegate)
        m_delegate->buttonPressedOnMiniPopup(false);
    qm::ui::ModalRunner::instance().stopModal();
    dropPopup();
    // The confirmation took the main window's dim with it; the tutorial is still in front of it.
    QPointer<ZQAppTutorialWindowController> self(this);
    // Queued rather than called directly, so the dim is put back after the current call has
    // finished. The controller may be gone by then, hence the guarded pointer.
    qm::mainQueue().async([self] {
        if (self)
            self->dimMainWindow();
    });
}

// Shared by both answers and the destructor. The two views are handed over so that they survive
// for the next confirmation, as they are built only once.
void ZQAppTutorialWindowController::dropPopup()
{
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.data(), m_miniDownView.data()});
}

// Once the first launch is over this simply closes the window. Otherwise the flag is stored before
// the delegate is asked to terminate, so a drawMiniPopup call made during termination agrees at
// once instead of adding the tutorial's own question.
void ZQAppTutorialWindowController::drawMiniPopupOnClose()
{
    auto &defaults = qm::Defaults::standard();
    if (defaults.boolValue(kFirstLaunchKey)) {
        closeWithoutAsking();
        return;
    }
    defaults.setBool(kFirstLaunchKey, true);
    defaults.sync();
    // Leaving the first launch leaves the application, which asks first.
    if (m_delegate)
        m_delegate->terminateApplication();
}
