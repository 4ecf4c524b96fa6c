/*
 * Gives manager tests a set of collaborators that a test can steer and read back. A test sets a
 * result or flag on a fake, drives the manager, lets its queued work run, then reads what the
 * fakes recorded. A refresh may be held on another thread while the test goes on, so the fake
 * facade keeps its call list, paths and release flag behind one mutex and its counters atomic.
 * SetUp has to make the store before makeManager hands its address to the manager, and TearDown
 * drops the manager before it drains the queues.
 */
#pragma once
// A media-server manager over a fake facade, a fake sleep inhibitor, a store of its own and
// recording delegates.

#include "ScratchFolder.h"

#include "mediahost/QJDMSManager.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace qm::test {

// Runs no server: a successful ZLT_DMS_Start and ZLT_DMS_Stop just flip m_running, and the status,
// the UDN and the allow-table answers follow that flag.
class FakeFacade : public QJDMSFacade
{
public:
    // The calls in order, as "name arg,arg".
    QStringList calls() const
    {
        std::lock_guard lock(m);
        return m_calls;
    }
    // Matches the bare name or the name and a space, so "SendAlive" does not also pick up
    // "SendAliveMac aa:bb". The mutex is not recursive: calls() takes it, so this method must not
    // hold it.
    QStringList callsNamed(const QString &name) const
    {
        QStringList out;
        for (const QString &c : calls())
            if (c == name || c.startsWith(name + QLatin1Char(' ')))
                out << c;
        return out;
    }
    void clearCalls()
    {
        std::lock_guard lock(m);
        m_calls.clear();
    }
    // Sets the state without recording a Start or Stop, for a test that needs the server back
    // after the manager stopped it.
    void setRunning(bool running) { m_running = running; }
    bool running() const { return m_running; }

    // Results to give, in order, for ZLT_DMS_Start (then 0).
    std::vector<int> startResults;
    int setInfoResult = 0;
    int pathListResult = 0;
    int typeResult = 0;
    // While true ZLT_DMS_RefreshContents waits for release().
    bool blockRefresh = false;
    // What ZLT_DMS_RefreshContents answers.
    std::atomic<int> refreshResult{0};
    // Allow-table answers: without a started server every change fails.
    bool allowTableWorks() const { return m_running; }

    // Lets one blocked refresh through. The flag stays set until a refresh uses it up, so a
    // release that comes early is not lost, but two early ones count as one.
    void release()
    {
        std::lock_guard lock(m);
        m_released = true;
        m_cv.notify_all();
    }
    int refreshesRunning() const { return m_refreshing.load(); }
    int maxConcurrentRefreshes() const { return m_maxRefreshing.load(); }
    int refreshCount() const { return m_refreshCount.load(); }
    QList<QUrl> lastPathList() const
    {
        std::lock_guard lock(m);
        return m_paths;
    }

    void setLogOnOff(bool) override {}
    void setDelegate(const std::weak_ptr<MacDMSDelegate> &) override {}
    int current_status() const override { return m_running ? 1 : 0; }
    int ZLT_DMS_GetCurrentStatus() override { return m_running ? 1 : 0; }
    // What ZLT_DMS_generateUUID gives.
    QString generatedUUID = QStringLiteral("12345678-9abc-def0-1234-56789abcdef0");
    QString ZLT_DMS_generateUUID() override { return generatedUUID; }
    int ZLT_DMS_SetInfo(const QString &name, const QString &, const QString &, const QString &modelName,
                        const QString &, const QString &, const QString &, const QString &, const QString &uuid) override
    {
        record(QStringLiteral("SetInfo %1,%2,%3").arg(name, modelName, uuid));
        return setInfoResult;
    }
    int ZLT_DMS_AddDeviceIcon(const QString &folder) override
    {
        record(QStringLiteral("AddDeviceIcon ") + folder);
        return 0;
    }
    int ZLT_DMS_SetMediaPathList(const QList<QUrl> &folders) override
    {
        QStringList t;
        for (const QUrl &u : folders)
            t << u.toString();
        // Recorded before the lock is taken, since record() locks the same mutex. A refused list
        // is recorded too, yet leaves m_paths as it was.
        record(QStringLiteral("SetMediaPathList ") + t.join(QLatin1Char(',')));
        std::lock_guard lock(m);
        if (pathListResult == 0)
            m_paths = folders;
        return pathListResult;
    }
    QList<QUrl> ZLT_DMS_GetMediaPath() const override { return lastPathList(); }
    int ZLT_DMS_SetRegisterContentType(int type) override
    {
        record(QStringLiteral("SetRegisterContentType %1").arg(type));
        return typeResult;
    }
    // Takes the next result from startResults. With {5} the first start answers 5 and leaves
    // m_running alone, and the second answers 0 and sets it. The call is recorded in both cases,
    // so a failed start still shows its mode.
    int ZLT_DMS_Start(int mode) override
    {
        record(QStringLiteral("Start %1").arg(mode));
        int result = 0;
        {
            std::lock_guard lock(m);
            if (!startResults.empty()) {
                result = startResults.front();
                startResults.erase(startResults.begin());
            }
        }
        if (result == 0)
            m_running = true;
        return result;
    }
    int ZLT_DMS_Stop() override
    {
        record(QStringLiteral("Stop"));
        m_running = false;
        return 0;
    }
    // A fixed value while running: changing generatedUUID does not change it.
    QString ZLT_DMS_getUDN() const override
    {
        return m_running ? QStringLiteral("uuid:12345678-9abc-def0-1234-56789abcdef0") : QString();
    }
    int ZLT_DMS_RefreshContents() override
    {
        record(QStringLiteral("RefreshContents"));
        const int now = ++m_refreshing;
        // Raises the maximum to `now` if that is higher. When another thread gets in between, the
        // failed exchange reloads `seen` and the comparison is made again, so a higher value is
        // not overwritten by a lower one.
        int seen = m_maxRefreshing.load();
        while (now > seen && !m_maxRefreshing.compare_exchange_weak(seen, now)) {
        }
        // The call is already recorded and counted as running here, so a test can wait for
        // refreshesRunning() to be 1 and know that the refresh has begun.
        if (blockRefresh) {
            std::unique_lock lock(m);
            m_cv.wait(lock, [this] { return m_released; });
            m_released = false;
        }
        // Counted at the end: a refresh that is still held shows in refreshesRunning() but not in
        // refreshCount().
        ++m_refreshCount;
        --m_refreshing;
        return refreshResult;
    }
    int ZLT_DMS_AddDeviceAllowed(const QString &ip, const QString &agent, int allow) override
    {
        record(QStringLiteral("AddDeviceAllowed %1,%2,%3").arg(ip, agent).arg(allow));
        return allowTableWorks() ? 0 : -1;
    }
    int ZLT_DMS_UpdateDeviceAllowed(const QString &ip, const QString &agent, int allow) override
    {
        record(QStringLiteral("UpdateDeviceAllowed %1,%2,%3").arg(ip, agent).arg(allow));
        return allowTableWorks() ? 0 : -1;
    }
    // Success is 1 here, but 0 for adding and updating. All three answer -1 while stopped, and the
    // attempt is recorded either way.
    int ZLT_DMS_RemoveDeviceAllowed(const QString &ip, const QString &agent) override
    {
        record(QStringLiteral("RemoveDeviceAllowed %1,%2").arg(ip, agent));
        return allowTableWorks() ? 1 : -1;
    }
    void ZLT_DMS_SetAccessAllDevice(int flag) override { record(QStringLiteral("SetAccessAllDevice %1").arg(flag)); }
    int ZLT_DMS_SendAlive() override
    {
        record(QStringLiteral("SendAlive"));
        return 0;
    }
    int ZLT_DMS_SendAliveMac(const QString &mac) override
    {
        record(QStringLiteral("SendAliveMac ") + mac);
        return 0;
    }

private:
    // Must be called without m held, because it takes the lock itself.
    void record(const QString &call)
    {
        std::lock_guard lock(m);
        m_calls << call;
    }
    mutable std::mutex m;
    std::condition_variable m_cv;
    bool m_released = false;
    QStringList m_calls;
    QList<QUrl> m_paths;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_refreshing{0};
    std::atomic<int> m_maxRefreshing{0};
    std::atomic<int> m_refreshCount{0};
};

// Counts begins and ends. `active` is their difference, so 0 after a test means that they were
// balanced.
class FakeInhibitor : public SleepInhibitor
{
public:
    std::shared_ptr<Token> begin(const QString &reason) override
    {
        ++begun;
        lastReason = reason;
        ++active;
        return std::make_shared<Token>();
    }
    // The token is not looked at: ending one token twice would lower `active` twice.
    void end(const std::shared_ptr<Token> &) override
    {
        ++ended;
        --active;
    }
    int begun = 0;
    int ended = 0;
    int active = 0;
    QString lastReason;
};

// Keeps reported errors apart from alerts, so a test can tell which of the two ways a failure
// took. Hiding the loading indicator leaves no event.
class RecordingSettingsDelegate : public QJDMSManagerDelegate
{
public:
    void mediaLibraryStartUpdating() override { events << QStringLiteral("startUpdating"); }
    void mediaLibraryUpdated() override { events << QStringLiteral("updated"); }
    void errorHappened(const QJDMSError &error) override { errors.push_back(error); }
    void showAlertWithError(const QJDMSError &error) override { alerts.push_back(error); }
    void mediaLibraryStarted() override { events << QStringLiteral("started"); }
    void showLoadingIndicatorScheduleTimer(bool, float) override { events << QStringLiteral("indicator"); }
    void hideLoadingIndicator() override {}
    QStringList events;
    std::vector<QJDMSError> errors;
    std::vector<QJDMSError> alerts;
};

class RecordingLoader : public DMSUILoaderDelegate
{
public:
    void showLoader() override { events << QStringLiteral("show"); }
    void hideLoader() override { events << QStringLiteral("hide"); }
    void changeAddFolderButtonStatus(bool enabled) override { buttonStates << enabled; }
    QStringList events;
    QList<bool> buttonStates;
};

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        store = std::make_unique<Defaults>(scratch.path() + QStringLiteral("/settings.ini"));
    }
    void TearDown() override
    {
        // The manager goes first, while the store and the fakes still exist; then the work it left
        // in the queues gets its turn before the members are destroyed.
        manager.reset();
        drainQueues();
    }

    QJDMSManagerEnvironment environment()
    {
        QJDMSManagerEnvironment env;
        env.facade = facade;
        env.defaults = store.get();
        // The lambdas read the members when they are called, so a test can change `reachable` or
        // `iTunesLibraryPresent` after the manager was made.
        env.isReachable = [this] { return reachable; };
        env.sleepInhibitor = inhibitor;
        env.arpTablePath = scratch.path() + QStringLiteral("/arp");
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.iconResourceDirectory = QStringLiteral(QM_TEST_SOURCE_DIR "/../resources/images/DMSIcons.bundle");
        env.applicationVersion = QStringLiteral("2.4");
        env.hostName = QStringLiteral("testhost");
        env.iTunesLibraryExists = [this] { return iTunesLibraryPresent; };
        env.iTunesLibraryPath = [this] { return iTunesLibrary(); };
        // Notes how many refreshes had finished at the time of the pause: 0 means that the first
        // had not finished yet.
        env.pauseLibrarySpeakers = [this] { pauses << facade->refreshCount(); };
        env.watchReachability = false;
        return env;
    }
    std::shared_ptr<QJDMSManager> makeManager()
    {
        // Needs the store from SetUp. A second call makes a new manager over the same store and
        // fakes, as a restarted program would find its settings.
        manager = QJDMSManager::create(environment());
        manager->setDelegate(settings);
        manager->setLoaderDelegate(loader);
        return manager;
    }
    // The database as made from the shared content as it is now (what a finished registration stores).
    void markLibraryCurrent(const QStringList &folders, int contentType)
    {
        store->setBool(kQJDMSIsLibraryUpdated, true);
        // The stamp is taken now, so files must be in place before this call; a later change makes
        // the stored stamp stale. The library path has to be the one that environment() gives.
        store->setText(kQJDMSLibraryStampKey,
                       QJDMSManager::sharedContentStamp(folders, contentType, iTunesLibrary()));
    }
    // Just the path: the fixture writes no file there.
    QString iTunesLibrary() const { return scratch.path() + QStringLiteral("/iTunes Music Library.xml"); }
    // Start and run the start job and its completion.
    void startAndSettle()
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(manager->startDMS());
        ASSERT_TRUE(drainQueues());
    }

    ScratchFolder scratch;
    std::unique_ptr<Defaults> store;
    std::shared_ptr<FakeFacade> facade = std::make_shared<FakeFacade>();
    std::shared_ptr<FakeInhibitor> inhibitor = std::make_shared<FakeInhibitor>();
    std::shared_ptr<RecordingSettingsDelegate> settings = std::make_shared<RecordingSettingsDelegate>();
    std::shared_ptr<RecordingLoader> loader = std::make_shared<RecordingLoader>();
    bool reachable = true;
    // Whether the first launch finds an iTunes library file.
    bool iTunesLibraryPresent = true;
    // The refresh count at each pause of the library's speakers.
    QList<int> pauses;
    // Declared last and so destroyed first, before the store its environment points to.
    std::shared_ptr<QJDMSManager> manager;
};

} // namespace qm::test
