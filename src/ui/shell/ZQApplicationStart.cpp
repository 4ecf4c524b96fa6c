#include "ui/shell/ZQApplicationStart.h"

#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "platform/Log.h"
#include "platform/ProcessSignals.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "platform/SingleInstance.h"
#include "platform/WifiInterface.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQShellComponents.h"

#include <QApplication>

namespace qm::shell {

void prepareApplication()
{
    installBrokenPipeLogger();
    ui::prepareAppearance();
}

int runApplication(QApplication &app, const StartOptions &options)
{
    // Settings, state and runtime files go under this name, whatever the binary is called.
    QCoreApplication::setApplicationName(QStringLiteral("Quillmesh"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmesh"));
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral(QM_PROJECT_VERSION));
    // Closing the main window leaves the application running; a second start shows it again.
    app.setQuitOnLastWindowClosed(false);
    Resources::installTranslations();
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
    if (options.smokeTest)
        QObject::connect(&delegate, &ZQAppDelegate::mainWindowShown, &delegate, [&delegate] {
            log("Smoke start: the main window is shown");
            delegate.terminateNow();
        });

    delegate.applicationWillFinishLaunching();
    mainQueue().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}

} // namespace qm::shell
