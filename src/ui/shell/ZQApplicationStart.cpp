#include "ui/shell/ZQApplicationStart.h"

#include "mediahost/QJDMSManagerLink.h"
#include "mediahost/QJDMSSettingsAppController.h"
#include "ui/library/ZQLibraryContent.h"

#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZQLocalBrowseBridge.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQOtherSourcesListManager.h"
#include "platform/Log.h"
#include "platform/ProcessSignals.h"
#include "platform/Reachability.h"
#include "platform/SingleInstance.h"
#include "platform/WifiInterface.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQPlaylistsManagerLink.h"
#include "ui/shell/ZQShellComponents.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace qm::shell {

namespace {

// The shell's view of the media-server manager of the settings module.
class DMSManagerLink : public QJDMSManagerLink
{
public:
    bool startDMS() override { return manager()->startDMS(); }
    bool dmsRestartRequired() const override { return manager()->dmsRestartRequired(); }
    void restartEngineWithForceFlag(bool force) override { manager()->restartEngineWithForceFlag(force); }

private:
    static std::shared_ptr<QJDMSManager> manager() { return QJDMSSettingsAppController::sharedInstance().dmsManager(); }
};

// Runs `done` once, when `window` is exposed on screen: at once when it already is, else at its
// platform window's first expose.
class ExposeWait : public QObject
{
public:
    ExposeWait(QWidget *window, std::function<void()> done) : QObject(window), m_done(std::move(done))
    {
        QWindow *handle = window->windowHandle();
        if (handle && handle->isExposed()) {
            finish();
            return;
        }
        if (handle)
            handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            finish();
        return false;
    }

private:
    void finish()
    {
        if (!m_done)
            return;
        // Queued: the expose may come while show() runs, before the event loop does.
        QMetaObject::invokeMethod(this, [done = std::move(m_done)] { done(); }, Qt::QueuedConnection);
        m_done = nullptr;
    }

    std::function<void()> m_done;
};

} // namespace

void prepareApplication()
{
    installBrokenPipeLogger();
    ui::prepareAppearance();
}

int runApplication(QApplication &app, const StartOptions &options)
{
    // Settings, state and runtime files go under this name, whatever the binary is called.
    QCoreApplication::setApplicationName(QStringLiteral("Quillmesh"));
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral(QM_PROJECT_VERSION));
    // Closing the main window leaves the application running; a second start shows it again.
    app.setQuitOnLastWindowClosed(false);
    ui::installAppearance();
    ui::WindowNotifications::install();

    SingleInstance instance;
    if (instance.acquire() == SingleInstance::Result::AlreadyRunning) {
        const bool shown = instance.sendReopenRequest();
        log(shown ? "Quillmesh is already running: its window is shown" : "Quillmesh is already running and did not answer");
        return options.smokeTest ? 1 : 0;
    }

    ZQSpeakersManager &speakers = ZQSpeakersManager::sharedInstance();
    ZQGroupsManager::sharedInstance();
    // A smoke start never searches the network it happens to run on, unless asked to.
    if (!options.smokeTest || options.smokeTestSearches)
        ZQSearchDeviceLink::setShared(&ZQSearchDeviceManager::sharedInstance().link());
    // This computer's library and the speakers' inputs, which the views reach through their links.
    ZQLocalBrowseBridge::installShared();
    ZQLocalSourceLink::setShared(&ZQLocalSource::link());
    ZQLibraryContent::installContainerExpander();
    ZQOtherSourcesLink::setShared(&ZQOtherSourcesListManager::sharedInstance());
    // The stored playlists, for the add-to-playlist menus and pop-up.
    static ZQPlaylistsManagerLink playlistsLink(ZQPlaylistsManager::sharedInstance());
    ZQPlaylistsLink::setShared(&playlistsLink);
    // The media server announces itself on the network: like the search, not on a smoke start
    // unless asked to.
    static DMSManagerLink dmsLink;
    if (!options.smokeTest || options.smokeTestSearches)
        QJDMSManagerLink::setShared(&dmsLink);
    const ZQShellClassRegistry &classes = sharedShellClassRegistry();
    std::unique_ptr<ZQShellComponent> playersManager =
        createShellComponent(classes, QString::fromLatin1(ZQShellClassNames::kPlayersManager));
    auto *players = dynamic_cast<ZQPlayersManagerRole *>(playersManager.get());
    if (!players)
        log("No players manager: the player pane stays empty");

    ReachabilityNotifier reachability;
    reachability.start();
    WifiNotifier wifi;
    if (!wifi.start())
        log("No system bus: Wi-Fi changes are not followed");

    ZQAppDelegate::Environment environment;
    environment.speakers = &speakers;
    environment.players = players;
    environment.classes = &classes;
    // A smoke start reports on standard error, where its caller looks.
    environment.redirectLogs = !options.smokeTest;
    ZQAppDelegate delegate(environment);

    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate, [&delegate](int signalNumber) {
        log(QStringLiteral("Signal %1: quitting").arg(signalNumber));
        delegate.terminateNow();
    });
    QObject::connect(&delegate, &ZQAppDelegate::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            delegate.applicationDidBecomeActive();
    });
    if (options.smokeTest) {
        auto waiting = std::make_shared<bool>(false);
        QObject::connect(&delegate, &ZQAppDelegate::mainWindowShown, &delegate, [&delegate, &options, waiting] {
            QPointer<QWidget> window = delegate.currentMainWindowWidget();
            if (*waiting || !window)
                return;
            *waiting = true;
            new ExposeWait(window, [&delegate, &options, window] {
                if (options.mainWindowShown && window)
                    options.mainWindowShown(window);
                log("Smoke test: main window shown");
                delegate.terminateNow();
            });
        });
        QTimer::singleShot(options.smokeTestLimit, &delegate, [limit = options.smokeTestLimit] {
            log(QStringLiteral("Smoke test: the main window was not shown within %1 s")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
            QCoreApplication::exit(kSmokeTestFailedStatus);
        });
    }

    delegate.applicationWillFinishLaunching();
    // Once the log is in its file and before the media server starts: what earlier starts left
    // outside the XDG folders moves in.
    if (!options.smokeTest || options.smokeTestSearches)
        ZELTA_MAC_DMS_Lib::moveFilesOfEarlierStarts();
    mainQueue().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = app.exec();
    // The players send what the user set last while their views, in the main window, still exist.
    playersManager.reset();
    ZQPlaylistsLink::setShared(nullptr);
    return status;
}

} // namespace qm::shell
