/*
 * Runs the application's life from launch to quit: it owns the main window, its controller, the
 * speaker list and the splash. Launching shows the splash with a timed progress bar; endSplash()
 * then records the version and leads either to the first-launch screen or to the main window.
 * Quitting goes through terminate(), which may ask first, or terminateNow(), which does not; both
 * end in quitRequested. Delayed work checks m_life, so a callback that outlives the object does
 * nothing. The last part sends standard output and standard error to a log file.
 */
#include "ui/shell/ZQAppDelegate.h"

#include "mediahost/QJDMSManagerLink.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/ModalOverlay.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The notification that ends the first-launch screens; showWelcomeScreen() waits for it before it
// opens the main window.
const QString kInitBrowserWindow = QStringLiteral("initBrowserWindow");
constexpr QChar kEscape(0x1B);

// An environment may bring its own manager; without one the shared instance is used. The result is
// a reference, so a supplied manager must outlive the delegate.
ZQSpeakersManager &speakersOf(const ZQAppDelegate::Environment &environment)
{
    return environment.speakers ? *environment.speakers : ZQSpeakersManager::sharedInstance();
}

// write() may take just part of the bytes, so the loop advances by what was taken: 100 bytes of
// which 60 are accepted leave 40 for the next round. An interrupted call is repeated; another
// failure drops the rest silently, as there is nowhere left to report it.
void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

// The splash: a dark plate with the product's name, the searching text and the progress bar.
class SplashPlate : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints the rounded plate alone. The splash window has a translucent background, so the
    // corners outside the curve stay see-through.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(qm::ui::darkListColor());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

ZQAppDelegate::ZQAppDelegate(Environment environment)
    : m_environment(std::move(environment)), m_speakers(speakersOf(m_environment))
{
    const ZQShellClassRegistry &classes = m_environment.classes ? *m_environment.classes : sharedShellClassRegistry();

    // What the main interface holds: the windows, the main window's controller, the speaker list.
    m_window = new ZQWindow;
    m_window->setWindowTitle(QStringLiteral("Quillmesh"));
    m_window->setObjectName(QStringLiteral("mainWindow"));
    // Escape ends a sheet of the main window, never the window itself.
    m_window->setClosesOnEscape(false);
    m_window->resize(1200, 760);
    // Smaller, the panes would be cut or drawn over each other.
    m_window->setMinimumSize(ZQMainWindowController::kLeastWindowWidth, ZQMainWindowController::kLeastWindowHeight);
    m_nowPlaingWindow = new ZQWindow;
    buildSplash();

    // Made before the menu actions are fetched, since the menus belong to the controller, and
    // after the window that it is handed.
    m_mainWindowController = std::make_unique<ZQMainWindowController>(m_speakers, m_environment.players, classes);
    m_mainWindowController->setWindow(m_window);
    m_menuItem = m_mainWindowController->homeMenu()->menuAction();
    m_clockMenu = m_mainWindowController->clockMenu()->menuAction();
    m_settingsMenuItem = m_mainWindowController->settingsMenu()->menuAction();
    // The Exit Program item (with the quit shortcut) asks through terminationRequested, like the
    // confirmation's Yes, after the call that raised it has returned.
    m_quitItem = m_mainWindowController->menuItem(QStringLiteral("menuItemExitProgram"));
    connect(m_mainWindowController.get(), &ZQMainWindowController::terminationRequested, this, &ZQAppDelegate::terminate,
            Qt::QueuedConnection);

    m_speakerList = std::make_unique<ZQSpeakerListViewController>(m_speakers);
    m_speakerList->starttUpnpInittialy();
    m_mainWindowController->setSpeakerListView(m_speakerList->view());

    // Published last, so whoever reaches the delegate through the link finds the windows and
    // controllers already made.
    ZQAppDelegateLink::setShared(this);
}

ZQAppDelegate::~ZQAppDelegate()
{
    // The link is cleared only if it still points here; another delegate may have taken its place.
    if (ZQAppDelegateLink::shared() == this)
        ZQAppDelegateLink::setShared(nullptr);
    for (const auto &connection : m_displayConnections)
        disconnect(connection);
    // The timer and the notification token go first, because their handlers use the members
    // destroyed below. The splash pointer is already null after endSplash(), and deleting null
    // does nothing.
    m_searchTimer.reset();
    m_initBrowserWindowToken.reset();
    delete m_longPlayInfoViewController.data();
    m_speakerList.reset();
    m_mainWindowController.reset();
    delete m_window.data();
    delete m_nowPlaingWindow.data();
    delete m_splashWindow.data();
}

// Builds the splash without showing it or setting the searching text;
// applicationDidFinishLaunching() does both. The label and the progress bar are kept in members
// for the later steps.
void ZQAppDelegate::buildSplash()
{
    auto *splash = new ZQWindowWithoutTitleBar;
    splash->setObjectName(QStringLiteral("splashWindow"));
    splash->setAttribute(Qt::WA_TranslucentBackground);
    splash->resize(480, 300);
    auto *column = new QVBoxLayout(splash);
    column->setContentsMargins(0, 0, 0, 0);
    auto *plate = new SplashPlate;
    column->addWidget(plate);
    auto *inner = new QVBoxLayout(plate);
    inner->setContentsMargins(60, 70, 60, 48);
    inner->setSpacing(18);
    auto *name = new QLabel(QStringLiteral("Quillmesh"));
    name->setObjectName(QStringLiteral("productName"));
    name->setAlignment(Qt::AlignCenter);
    name->setFont(qm::ui::boldGuiFont(34));
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("searchingSpeakerTextView"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(qm::ui::regularGuiFont(14));
    for (QLabel *label : {name, text})
        qm::ui::setTextColor(label, Qt::white);
    auto *progress = new QWTCustomProgressIndicator;
    progress->setObjectName(QStringLiteral("progress"));
    progress->setFixedHeight(8);
    inner->addStretch(1);
    inner->addWidget(name);
    inner->addWidget(text);
    inner->addStretch(1);
    inner->addWidget(progress);
    m_splashWindow = splash;
    m_searchingSpeakerTextView = text;
    m_progress = progress;
}

// ---- launching

void ZQAppDelegate::applicationWillFinishLaunching()
{
    // Comes first so that what is logged during the rest of the launch reaches the file.
    if (m_environment.redirectLogs)
        redirectLogsToDocuments();
    m_window->customize();
    // The menus stay hidden during the splash and the first-launch screens; showAppWindow() brings
    // them back.
    setMenusVisible(false);
    m_menuItem->setText(qm::localized("HTS_SID_HOME"));

    m_progressValue = 0;
    m_progress->setProgress(0);
    m_progress->setCustomProgressIndicatorHeight(2.0);
    m_progress->setCustomProgressIndicatorTickHeight(6.0);
    m_progress->setShowsTickMark(true);
    m_progress->setIndicatorForegoundColor(Qt::white);
    m_progress->setIndicatorBackgroundColor(Qt::darkGray);
    m_progress->setTickMarkColor(Qt::white);

    m_window->hide();
    // The optional media-information library of the other platform is not used here.
    qm::mainQueue().async([] { qm::log(QStringLiteral("%1").arg(QStringLiteral("libmediainfo is not loaded"))); });
}

void ZQAppDelegate::applicationDidFinishLaunching()
{
    // An overlay left from before is removed, so that showResolutionInformation() is free to show
    // a new one.
    if (m_playErrorOverlay) {
        m_playErrorOverlay->dismiss();
        m_playErrorOverlay = nullptr;
    }
    m_searchingSpeakerTextView->setText(qm::localized("PC_APP_PENDING_STRING88"));
    m_splashWindow->setWindowOpacity(1.0);
    // Moves the top left corner so that the two centres meet. On an available area of 1920 by 1080
    // at the origin, a 480 by 300 splash goes to 720, 390.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_splashWindow->move(screen->availableGeometry().center() - m_splashWindow->rect().center());
    m_splashWindow->show();
    m_splashWindow->raise();
    m_splashWindow->activateWindow();

    m_searchTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    m_searchTimer->setHandler([this] { increaseProgressState(); });
    m_searchTimer->start(kProgressTick);

    // The splash's end is queued with a delay and cannot be taken back, so the callback checks
    // that the object still exists before it uses it.
    std::weak_ptr<char> alive = m_life;
    qm::mainQueue().after(kSplashDuration, [this, alive] {
        if (alive.lock())
            endSplash();
    });
    observeDisplays();
}

// One tick of the splash's timer. The bar and the splash end independently: a full bar stops the
// timer, while kSplashDuration decides when the window closes.
void ZQAppDelegate::increaseProgressState()
{
    m_progressValue = float(double(m_progressValue) + double(kProgressStep));
    if (m_progress)
        m_progress->setProgress(m_progressValue);
    if (m_progressValue >= 1.0f && m_searchTimer) {
        m_searchTimer->cancel();
        // Dropped on the next turn: this call runs inside the timer's own handler.
        qm::mainQueue().async([timer = std::shared_ptr<qm::DispatchTimer>(std::move(m_searchTimer))] {});
    }
}

void ZQAppDelegate::endSplash()
{
    // Must precede showWelcomeScreen(): showAppWindow() returns early while m_splashWindow is set,
    // and the main window would not appear. deleteLater() leaves the destruction to the event
    // loop.
    if (m_splashWindow) {
        m_splashWindow->hide();
        m_splashWindow->close();
        m_splashWindow->deleteLater();
        m_splashWindow = nullptr;
    }
    auto &defaults = qm::Defaults::standard();
    const QString stored = defaults.textValue(kAppVersionKey);
    const QString version = QCoreApplication::applicationVersion();
    // A missing version means a first start, a different one a changed version; both clear
    // kFirstLaunchKey. With "1.0" stored and "1.1" running, the flag becomes false and "1.1" is
    // stored. With equal versions the flag keeps its value, so first-launch screens that were not
    // completed can come again.
    if (stored.isNull()) {
        defaults.setText(kAppVersionKey, version);
        defaults.setBool(kFirstLaunchKey, false);
    } else if (stored != version) {
        defaults.setBool(kFirstLaunchKey, false);
        defaults.setText(kAppVersionKey, version);
    }
    defaults.sync();
    showWelcomeScreen();
    defaults.setBool(kNewSpeakerFound, false);
    defaults.sync();
}

// ---- the first-launch windows or the main window

void ZQAppDelegate::showWelcomeScreen()
{
    // Reads the flag that endSplash() has just settled, so it has to run after that. True goes
    // straight to the main window, as does an environment that wants no first-launch windows.
    if (qm::Defaults::standard().boolValue(kFirstLaunchKey) || !m_environment.firstLaunchWindows) {
        showBrowserWindow();
        return;
    }
    // Registered once: with a second observer, one notification would open the main window twice.
    // The handler uses this object, which is why the destructor drops the token.
    if (!m_initBrowserWindowToken.isActive())
        m_initBrowserWindowToken = qm::NotificationCenter::defaultCenter().addObserver(
            kInitBrowserWindow, nullptr, &qm::mainQueue(), [this](const qm::Notification &) { showBrowserWindow(); });
    qm::log("First start of this version: the tutorial comes before the main window");
    m_mainWindowController->showNotConnectedWiFiScreen();
}

void ZQAppDelegate::showBrowserWindow()
{
    initWindows();
    showWarning();
}

void ZQAppDelegate::initWindows()
{
    // Mode 0 makes currentMainWindowWidget() answer with the main window rather than the playing
    // window.
    if (m_environment.players)
        m_environment.players->setCurrentPlayerMode(0);
    showAppWindow();
}

void ZQAppDelegate::setMenusVisible(bool visible)
{
    for (QAction *item : {m_menuItem.data(), m_settingsMenuItem.data(), m_clockMenu.data()})
        if (item)
            item->setVisible(visible);
}

void ZQAppDelegate::showAppWindow()
{
    // A request during the splash, for example from reopening the application, is ignored;
    // endSplash() takes care of what comes next.
    if (m_splashWindow)
        return;
    setMenusVisible(true);
    // The escape character keeps the platform from replacing the first menu's title by the
    // application's name.
    m_mainWindowController->homeMenu()->setTitle(qm::localized("HTS_SID_HOME") + kEscape);
    m_mainWindowController->clockMenu()->setTitle(qm::localized("COM_TV_SID_CLOCK"));
    m_mainWindowController->settingsMenu()->setTitle(qm::localized("OSD_HOME_SETTINGS"));
    // Centred the first time only, so a window the user has moved stays where it was put when it
    // is shown again.
    if (!m_windowPlaced) {
        m_windowPlaced = true;
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    emit mainWindowShown();
}

// ---- the narrow-screen warning

std::optional<int> ZQAppDelegate::mainScreenWidth() const
{
    // A supplied function replaces the real measurement. An empty result means that there is no
    // screen, which is not the same as a width of 0.
    if (m_environment.screenWidth)
        return m_environment.screenWidth();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry().width();
}

// Checks the width on a later turn of the main queue, after the display change or window start
// that called for it. An unknown width counts as too narrow, and a width of exactly
// kMinimumScreenWidth is enough.
void ZQAppDelegate::showWarning()
{
    std::weak_ptr<char> alive = m_life;
    qm::mainQueue().async([this, alive] {
        if (!alive.lock())
            return;
        const std::optional<int> width = mainScreenWidth();
        if (!width || *width < kMinimumScreenWidth)
            showResolutionInformation();
    });
}

void ZQAppDelegate::showResolutionInformation()
{
    // One display change can raise several signals, each ending here; the test keeps a second
    // notice from covering the first.
    if (m_playErrorOverlay || !m_window)
        return;
    auto *info = new ZQPopupTextInfoViewController;
    info->setTitleText(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    info->setInfoText(qm::localized("PC_APP_DEFAULT_RESOLUTION"));
    info->viewDidLoad();
    info->titleView()->setFixedHeight(32);
    info->view()->setFixedSize(440, 190);
    m_longPlayInfoViewController = info;

    auto *overlay = new qm::ui::ModalOverlay(info->view());
    overlay->setAnimationDirection(qm::ui::ModalOverlay::FromTop);
    overlay->setClosesOnBackgroundClick(false);
    overlay->setBackgroundColor(Qt::transparent);
    overlay->setAllowsResizing(true);
    m_playErrorOverlay = overlay;
    // The overlay may be gone before the completion runs, so it is held by a guarded pointer. The
    // members are cleared only if they still refer to this notice, and deleteLater() keeps info
    // alive until the completion, which info itself holds, has returned.
    QPointer<qm::ui::ModalOverlay> shown(overlay);
    info->setCompletion([this, shown, info](bool) {
        if (shown)
            shown->dismiss();
        if (m_playErrorOverlay == shown)
            m_playErrorOverlay = nullptr;
        if (m_longPlayInfoViewController == info)
            m_longPlayInfoViewController = nullptr;
        info->deleteLater();
    });
    // Over the content, the title bar left free.
    overlay->showOn(m_window->contentView());
}

void ZQAppDelegate::displayReconfigurationCallback()
{
    showWarning();
}

void ZQAppDelegate::observeDisplays()
{
    // A second call would connect each signal again and double every width check.
    if (!m_displayConnections.empty())
        return;
    auto watch = [this](QScreen *screen) {
        m_displayConnections.push_back(connect(screen, &QScreen::geometryChanged, this, [this] { displayReconfigurationCallback(); }));
        m_displayConnections.push_back(
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { displayReconfigurationCallback(); }));
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    auto *app = qGuiApp;
    if (!app)
        return;
    // A screen plugged in later has no connections yet, so it is watched first and the width is
    // then checked. The lambda keeps its own copy of watch, because the local one ends with this
    // method.
    m_displayConnections.push_back(connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        displayReconfigurationCallback();
    }));
    m_displayConnections.push_back(connect(app, &QGuiApplication::screenRemoved, this, [this] { displayReconfigurationCallback(); }));
    m_displayConnections.push_back(
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { displayReconfigurationCallback(); }));
}

// ---- activation, reopening, quitting

void ZQAppDelegate::applicationDidBecomeActive()
{
    // The manager is looked up when the queued call runs, not when it is queued, and may be null.
    // The engine is restarted only if it asks for that, without force.
    qm::mainQueue().async([] {
        QJDMSManagerLink *manager = QJDMSManagerLink::shared();
        if (manager && manager->dmsRestartRequired())
            manager->restartEngineWithForceFlag(false);
    });
}

bool ZQAppDelegate::applicationShouldHandleReopen()
{
    showAppWindow();
    return true;
}

// True lets the quit go on. Otherwise the exit question is put up and the answer is false for now;
// once shouldExit() is true, a new terminate() passes.
bool ZQAppDelegate::applicationShouldTerminate()
{
    if (m_mainWindowController->shouldExit())
        return true;
    m_mainWindowController->showAppExitPopUp();
    return false;
}

void ZQAppDelegate::terminate()
{
    // m_terminating is tested first, so a repeated request neither asks again nor runs the closing
    // steps twice.
    if (m_terminating || !applicationShouldTerminate())
        return;
    m_terminating = true;
    applicationWillTerminate();
    emit quitRequested();
}

void ZQAppDelegate::terminateNow()
{
    // Both flags are set before the open questions are aborted, so code that resumes when its
    // modal session ends already sees that the application is to exit.
    m_quitWithoutAsking = true;
    m_mainWindowController->setShouldExit(true);
    // A question already up (a window asking before it closes) is left unanswered.
    qm::ui::ModalRunner::instance().abortAll();
    if (!m_terminating) {
        m_terminating = true;
        applicationWillTerminate();
    }
    // Sent even if terminating had begun, while the closing steps above run once at most.
    emit quitRequested();
}

void ZQAppDelegate::applicationWillTerminate()
{
    // Pushes out what the C library still buffers, such as a last line without its line break.
    std::fflush(stdout);
    std::fflush(stderr);
}

ZQMainWindowLink *ZQAppDelegate::currentMainWindow() const
{
    // The delegate itself serves as the link to whichever window is current; null means that this
    // window no longer exists. The cast is needed because the method is const and the link is not.
    return currentMainWindowWidget() ? const_cast<ZQAppDelegate *>(this) : nullptr;
}

ZQWindow *ZQAppDelegate::currentMainWindowWidget() const
{
    // Without players the mode counts as 0, which selects the main window; any other mode selects
    // the playing window.
    const int mode = m_environment.players ? m_environment.players->currentPlayerMode() : 0;
    return mode != 0 ? m_nowPlaingWindow : m_window;
}

void ZQAppDelegate::makeFirstResponderNil()
{
    ZQWindow *window = currentMainWindowWidget();
    if (QWidget *focus = window ? window->focusWidget() : nullptr)
        focus->clearFocus();
}

// ---- the log file

QString ZQAppDelegate::generateFileNameWithExtension(const QString &extension) const
{
    // The hour on the 24-hour clock: on a 12-hour clock without a morning or afternoon mark the
    // starts of 02:05 and 14:05 would share one file and the names of a day would not sort.
    const QString stamp = m_environment.now().toString(QStringLiteral("dd-MM-yyyy-HH-mm-ss"));
    // The extension is appended as given, so callers pass its dot, as in ".log".
    return QStringLiteral("QuillmeshPCController-%1%2").arg(stamp, extension);
}

QString ZQAppDelegate::logDirectory() const
{
    if (!m_environment.logDirectory.isEmpty())
        return m_environment.logDirectory;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME counts: "state" would depend on the working directory and is
    // replaced by .local/state in the home folder.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("Quillmesh");
    return state + QLatin1Char('/') + application;
}

bool ZQAppDelegate::redirectLogsToDocuments()
{
    const QString directory = logDirectory();
    const QByteArray encoded = QFile::encodeName(directory);
    // The mode is set even if the folder already existed, so an older, wider one is narrowed to
    // its owner. If either step fails, the message goes straight to descriptor 2 and logging is
    // left as it was.
    if (!QDir().mkpath(directory) || ::chmod(encoded.constData(), 0700) != 0) {
        writeAll(2, QStringLiteral("The log folder %1 cannot be made (%2): the log stays on standard error\n")
                        .arg(directory, QString::fromLocal8Bit(std::strerror(errno)))
                        .toLocal8Bit());
        return false;
    }
    return redirectLogsToFile(directory + QLatin1Char('/') + generateFileNameWithExtension(QStringLiteral(".log")), 2, 1);
}

bool ZQAppDelegate::redirectLogsToFile(const QString &path, int errorFd, int outputFd)
{
    // Appending keeps what an existing file holds, and O_NOFOLLOW makes the call fail if the last
    // part of the path is a symbolic link. O_CLOEXEC applies to this descriptor alone: the copies
    // dup2() makes below do not carry it, so child processes inherit the redirected output.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        writeAll(errorFd, QStringLiteral("The log file %1 cannot be opened (%2): the log stays on standard error\n")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                              .toLocal8Bit());
        return false;
    }
    // Only its owner reads the log, also when an older file was left wider open.
    ::fchmod(fd, 0600);
    const QByteArray stars(43, '*');
    // Written before the descriptors are switched, so the place of the log file is told on the old
    // standard error and not inside the file.
    writeAll(errorFd, stars + "\n        Log File in Redirected to " + QFile::encodeName(path) + "\n" + stars + "\n");
    // Text still buffered belongs to the old destination; without the flush it would come out in
    // the file after the switch.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(fd, errorFd);
    ::dup2(fd, outputFd);
    ::close(fd);
    // Output to a file is usually held back until a large buffer fills. Line buffering lets each
    // finished line reach the log at once, in better step with standard error.
    if (outputFd == STDOUT_FILENO)
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}
