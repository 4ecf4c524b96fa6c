/*
 * SetUp seeds the store and installs hooks that write what the windows ask for into members, where
 * tests read it or prepare the answer. environment() describes the fakes to a manager, and
 * makeWindow() joins that manager to a settings window as its delegate. Work passes through
 * queues, so the helpers drain them before a test looks at results. TearDown breaks up window and
 * manager first and only then resets the hooks.
 */
#pragma once
// The media-server settings windows over the real manager with its fake facade, a store and
// folders of the test's own, and recording answers for alerts and the folder panel.

#include "mediahost/ManagerFixture.h"
#include "support/MainQueuePump.h"
#include "support/ui/WidgetFixture.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/mediaserver/QJDMSSettingsWindowController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>

namespace qm::test {

// Holds copies of the alert's texts, so they can be checked after the alert itself is gone.
struct RecordedAlert
{
    QMessageBox::Icon icon;
    QString text;
    QString informative;
};

class MediaServerSettingsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        store = std::make_unique<Defaults>(scratch.path() + QStringLiteral("/settings.ini"));
        // The server ran before, sharing folders.
        store->setBool(kDMSDIsFirstAppLaunch, false);
        store->setInt(kSourceMediaType, 1);
        // The hooks are shared by the whole process and capture this fixture, so TearDown has to
        // reset them before the fixture is destroyed. The alert is recorded, not run, so no test
        // waits for a user.
        QJDMSSettingsHooks::current().runAlert = [this](QMessageBox &alert) {
            alerts.push_back({alert.icon(), alert.text(), alert.informativeText()});
            if (pressFirstAlertButton && !alert.buttons().isEmpty())
                alert.buttons().first()->click();
            return 0;
        };
        QJDMSSettingsHooks::current().runFolderPanel = [this](QFileDialog &panel) {
            ++panelRuns;
            if (panelAnswer.isEmpty())
                return int(QDialog::Rejected);
            // An empty answer above means the user cancelled. Otherwise the signal is sent by
            // hand, since the panel is never shown, and listeners see the path before the panel
            // counts as accepted.
            emit panel.currentChanged(panelAnswer);
            panel.selectFile(panelAnswer);
            return int(QDialog::Accepted);
        };
        QJDMSSettingsHooks::current().openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
    }
    // The manager holds its settings window, which holds the manager.
    void dropWindowAndManager()
    {
        if (manager)
            manager->setDelegate(nullptr);
        // With the delegate link cut, the window goes before the manager. Draining after each step
        // lets jobs already queued finish before the next object is released.
        window.reset();
        drainQueues();
        manager.reset();
        drainQueues();
    }
    void TearDown() override
    {
        // Done while the hooks are still installed, so an alert raised during shutdown is recorded
        // and not shown.
        dropWindowAndManager();
        QJDMSSettingsHooks::reset();
        WidgetTest::TearDown();
    }

    QJDMSManagerEnvironment environment()
    {
        QJDMSManagerEnvironment env;
        env.facade = facade;
        env.defaults = store.get();
        // Read at each call, so a test can change the flag after the manager has been made.
        env.isReachable = [this] { return reachable; };
        env.sleepInhibitor = inhibitor;
        env.arpTablePath = scratch.path() + QStringLiteral("/arp");
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.iconResourceDirectory = QStringLiteral(QM_TEST_SOURCE_DIR "/../resources/images/DMSIcons.bundle");
        env.applicationVersion = QStringLiteral("2.4");
        env.hostName = QStringLiteral("testhost");
        env.iTunesLibraryExists = [this] { return iTunesLibraryPresent; };
        env.pauseLibrarySpeakers = [] {};
        env.watchReachability = false;
        return env;
    }
    // The manager and the window over it; the window loads (which starts the server) and settles.
    void makeWindow()
    {
        if (!manager)
            manager = QJDMSManager::create(environment());
        // A manager made earlier by the test is kept, so its state can be prepared before the
        // window appears.
        window = std::make_shared<QJDMSSettingsWindowController>(manager, store.get());
        manager->setDelegate(window);
        window->showMainView();
        ASSERT_TRUE(drainQueues());
    }
    void settle()
    {
        drainQueues();
        // Handling events may queue further jobs, hence the second drain.
        processEvents();
        drainQueues();
    }
    // A device asks the server for content, as the host's allow callback reports it.
    void deviceAsks(const QString &ip, const QString &agent)
    {
        manager->notifiedAllowDeviceInfo(ip, agent);
        settle();
    }

    // Members are destroyed in reverse order: the manager goes before the store it points to, and
    // the store before the folder that holds its file.
    ScratchFolder scratch;
    std::unique_ptr<Defaults> store;
    std::shared_ptr<FakeFacade> facade = std::make_shared<FakeFacade>();
    std::shared_ptr<FakeInhibitor> inhibitor = std::make_shared<FakeInhibitor>();
    std::shared_ptr<QJDMSManager> manager;
    std::shared_ptr<QJDMSSettingsWindowController> window;
    std::vector<RecordedAlert> alerts;
    bool reachable = true;
    bool pressFirstAlertButton = false;
    bool iTunesLibraryPresent = true;
    QString panelAnswer;
    int panelRuns = 0;
    QList<QUrl> opened;
};

} // namespace qm::test
