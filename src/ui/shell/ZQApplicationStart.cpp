#include "ui/shell/ZQApplicationStart.h"

#include "mediahost/QJDMSManagerLink.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQMyMacPlaylistsViewController.h"
#include "ui/mediaserver/QJDMSSettingsAppController.h"

#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalBrowseBridge.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQOtherSourcesListManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/ProcessSignals.h"
#include "platform/Reachability.h"
#include "platform/SingleInstance.h"
#include "platform/WifiInterface.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/FocusRing.h"
#include "ui/platform/WalkProbe.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQPlaylistsManagerLink.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQCustomSpeakerButton.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <thread>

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

// The live smoke start's two checks, polled until both hold: a speaker that discovery found has
// its button in the window's speaker bar, and the media server answers its own description.
class LiveSmokeCheck : public QObject
{
public:
    LiveSmokeCheck(QWidget *window, std::function<void()> done)
        : QObject(window), m_window(window), m_done(std::move(done))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(250);
        poll();
    }

private:
    void poll()
    {
        if (!m_speakerShown)
            m_speakerShown = checkSpeakerShown();
        if (!m_described && !m_fetching)
            fetchDescription();
        if (m_speakerShown && m_described && m_done) {
            m_poll.stop();
            auto done = std::move(m_done);
            m_done = nullptr;
            done();
        }
    }

    bool checkSpeakerShown() const
    {
        if (!m_window)
            return false;
        for (const auto &speaker : ZQSpeakersManager::sharedInstance().speakersList()) {
            if (!speaker || speaker->name().isEmpty())
                continue;
            for (ZQCustomSpeakerButton *button : m_window->findChildren<ZQCustomSpeakerButton *>()) {
                const auto item = button->speakerItem();
                const auto shown = item ? item->speaker() : nullptr;
                if (button->isVisible() && shown && shown->isEqualToSpeaker(*speaker)) {
                    log(QStringLiteral("Smoke test: speaker %1 (%2) found and shown").arg(speaker->name(), speaker->ipAddress()));
                    return true;
                }
            }
        }
        return false;
    }

    void fetchDescription()
    {
        char url[256];
        if (ZLT_HTTP_GetDescriptionURL(url, sizeof url) != 0)
            return;
        m_fetching = true;
        QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(QString::fromLatin1(url))));
        connect(reply, &QNetworkReply::finished, this, [this, reply, address = QString::fromLatin1(url)] {
            reply->deleteLater();
            m_fetching = false;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            const char *udn = ZLT_HTTP_GetUUID();
            if (status == 200 && body.contains("urn:schemas-upnp-org:device:MediaServer:1") && udn
                && body.contains(QByteArray(udn))) {
                log(QStringLiteral("Smoke test: the media server answered its description at %1").arg(address));
                m_described = true;
            } else if (!m_failureLogged) {
                m_failureLogged = true;
                log(QStringLiteral("Smoke test: the media server's description at %1 gave %2 (%3 bytes): trying again")
                        .arg(address).arg(status).arg(body.size()));
            }
        });
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_done;
    QTimer m_poll;
    QNetworkAccessManager m_network;
    bool m_speakerShown = false;
    bool m_described = false;
    bool m_fetching = false;
    bool m_failureLogged = false;
};

// The threads discovery and the media server start are named "qm-cp-..." and "qm-upnp" (the
// media server's stack), "qm-dms-..." (its scans).
// Every thread of the process, "name" each.
QStringList processThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLatin1(comm.readAll()).trimmed();
    }
    return names;
}

QStringList discoveryAndMediaServerThreads()
{
    QStringList names = processThreadNames();
    names.removeIf([](const QString &name) {
        return !name.startsWith(QLatin1String("qm-cp-")) && name != QLatin1String("qm-upnp")
               && !name.startsWith(QLatin1String("qm-dms-"));
    });
    return names;
}

// Stops discovery and the media server, then waits (within bounds) for their threads to end.
// True when none is left.
bool stopDiscoveryAndMediaServer()
{
    ZQSearchDeviceManager &discovery = ZQSearchDeviceManager::sharedInstance();
    if (discovery.isStartedUpnp())
        discovery.stopUPnP();
    if (const auto manager = QJDMSSettingsAppController::sharedInstance().dmsManager())
        manager->stopEngineScheduleTimer(false, 0.0f);
    QStringList left;
    for (int i = 0; i < 100; ++i) {
        left = discoveryAndMediaServerThreads();
        if (left.isEmpty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    log(QStringLiteral("Threads still running after the stop: %1 (of all: %2)")
            .arg(left.join(QStringLiteral(", ")), processThreadNames().join(QStringLiteral(", "))));
    return false;
}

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
    ui::FocusRing::install();
    ui::WindowNotifications::install();

    SingleInstance instance;
    if (instance.acquire() == SingleInstance::Result::AlreadyRunning) {
        const bool shown = instance.sendReopenRequest();
        log(shown ? "Quillmesh is already running: its window is shown" : "Quillmesh is already running and did not answer");
        return options.smokeTest ? 1 : 0;
    }
    if (ui::WalkProbe::wanted())
        ui::WalkProbe::install(instance);

    ZQSpeakersManager &speakers = ZQSpeakersManager::sharedInstance();
    ZQGroupsManager::sharedInstance();
    // A smoke start never searches the network it happens to run on, unless asked to.
    const bool searches = !options.smokeTest || options.smokeTestSearches || options.smokeTestLive;
    if (searches)
        ZQSearchDeviceLink::setShared(&ZQSearchDeviceManager::sharedInstance().link());
    // This computer's library and the speakers' inputs, which the views reach through their links.
    ZQLocalBrowseBridge::installShared();
    ZQLocalSourceLink::setShared(&ZQLocalSource::link());
    ZQLibraryContent::installContainerExpander();
    ZQOtherSourcesLink::setShared(&ZQOtherSourcesListManager::sharedInstance());
    // The stored playlists, for the add-to-playlist menus and pop-up.
    static ZQPlaylistsManagerLink playlistsLink(ZQPlaylistsManager::sharedInstance());
    ZQPlaylistsLink::setShared(&playlistsLink);
    // The page stacks' add-to-playlist sheet.
    ZQStackedViewController::setSheetFactory([] { return std::make_unique<ZQAddToPlaylistSheetController>(); });
    // The media server announces itself on the network: like the search, not on a smoke start
    // unless asked to.
    static DMSManagerLink dmsLink;
    if (searches)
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
    environment.firstLaunchWindows = !options.smokeTest;
    ZQAppDelegate delegate(environment);

    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate, [&delegate](int signalNumber) {
        log(QStringLiteral("Signal %1: quitting").arg(signalNumber));
        delegate.terminateNow();
    });
    QObject::connect(
        &delegate, &ZQAppDelegate::quitRequested, &app,
        [&delegate] {
            // quit() first asks every window to close, and a window may ask the user; a
            // termination signal ends every event loop at once instead.
            if (delegate.quitsWithoutAsking())
                QCoreApplication::exit(0);
            else
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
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
                if (options.smokeTestLive && window)
                    new LiveSmokeCheck(window, [&delegate] { delegate.terminateNow(); });
                else
                    delegate.terminateNow();
            });
        });
        QTimer::singleShot(options.smokeTestLimit, &delegate, [limit = options.smokeTestLimit, live = options.smokeTestLive] {
            log((live ? QStringLiteral("Smoke test: the main window, a found speaker and the media server's description "
                                       "were not all there within %1 s")
                      : QStringLiteral("Smoke test: the main window was not shown within %1 s"))
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
            QCoreApplication::exit(kSmokeTestFailedStatus);
        });
    }

    delegate.applicationWillFinishLaunching();
    // Once the log is in its file and before the media server starts: what earlier starts left
    // outside the XDG folders moves in.
    if (searches)
        ZELTA_MAC_DMS_Lib::moveFilesOfEarlierStarts();
    mainQueue().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    int status = app.exec();
    // The players send what the user set last while their views, in the main window, still exist.
    playersManager.reset();
    ZQPlaylistsLink::setShared(nullptr);
    ZQStackedViewController::setSheetFactory({});
    // Their threads would otherwise run on into the destruction of what they call.
    if (searches) {
        const bool stopped = stopDiscoveryAndMediaServer();
        if (options.smokeTestLive && status == 0) {
            log(stopped ? "Smoke test: discovery and the media server stopped, no thread of theirs left"
                        : "Smoke test: discovery or the media server left threads running");
            if (!stopped)
                status = kSmokeTestFailedStatus;
        }
    }
    return status;
}

} // namespace qm::shell
