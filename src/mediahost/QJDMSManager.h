#pragma once
// The application's side of its media server: the start-up mode, start and stop on a background
// queue under the manager's lock, announcements, idle-sleep inhibition, the stored settings, the
// allowed and blocked devices and the shared folders with their watch and refresh. One per
// process (QJDMSSettingsAppController holds it); everything but the start job, the icon export,
// the alive sending and the refresh runs on the main thread.

#include "mediahost/MacDMSDelegate.h"
#include "mediahost/QJDMSFacade.h"
#include "mediahost/QJDMSManagerDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/SleepInhibitor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QFileSystemWatcher;

namespace qm {
class Defaults;
}

inline constexpr QLatin1String kQJDMSManagerDeviceListKey{"kQJDMSManagerDeviceListKey"};
inline constexpr QLatin1String kQJDMSManagerMusicLibraryKey{"kQJDMSManagerMusicLibraryKey"};
inline constexpr QLatin1String kSourceMediaType{"kSourceMediaType"};
inline constexpr QLatin1String kDMSDIsFirstAppLaunch{"kDMSDIsFirstAppLaunch"};
inline constexpr QLatin1String kQJDMSIsLibraryUpdated{"kQJDMSIsLibraryUpdated"};
inline constexpr QLatin1String kQJDMSUUIDKey{"DMS_UUID_KEY"};
// What the shared folders looked like when the database was last filled (sharedContentStamp):
// a start that would reuse the database rebuilds it when they look different now.
inline constexpr QLatin1String kQJDMSLibraryStampKey{"QJDMSLibraryStamp"};
inline constexpr QLatin1String kQJDMSManagerIPKey{"ip"};
inline constexpr QLatin1String kQJDMSManagerNameKey{"name"};
inline constexpr QLatin1String kQJDMSManagerAllowFlagKey{"flag"};
inline constexpr QLatin1String kQJDMSManagerUserFriendlyName{"userFriendlyName"};
inline constexpr QLatin1String kQJDMSManagerDataKey{"data"};
inline constexpr QLatin1String kQJDMSManagerVersionKey{"version"};
inline constexpr QLatin1String kDMSSpeakerPrefix{"VLM_HHP_"};
inline constexpr QLatin1String kQJDMSManagerAllowedAccess{"kQJDMSManagerAllowedAccess"};
// Posted on the main thread, object the manager, after every change of its device list.
inline constexpr QLatin1String kQJDMSDeviceListDidChange{"QJDMSDeviceListDidChange"};
// Posted on the main thread, object the manager, when the server started, stopped, or could not
// start (isAllowAccess() and currentStatus() tell how it stands).
inline constexpr QLatin1String kQJDMSStatusDidChange{"QJDMSStatusDidChange"};
// Start results and errors of a registration whose songs the database did not take: its disk is
// full, or the write failed otherwise (the facade's ZLT_HTTP_ERR_DISK_FULL, ZLT_HTTP_ERR_WRITE_FAILED).
inline constexpr int kQJDMSDiskFullError = -1008;
// The start's answer when there is nothing to share: no shared folder and no iTunes library.
inline constexpr int kQJDMSNoMediaPathError = -1001;
inline constexpr int kQJDMSWriteFailedError = -1009;
inline constexpr uint8_t kQJDMSLibraryAddDeviceAllowSuccessful = 0;
inline constexpr uint8_t kQJDMSLibraryAddDeviceAllowFailed = 1;
inline constexpr uint8_t kQJDMSLibraryRemoveDeviceAllowSuccessful = 1;
inline constexpr uint8_t kQJDMSLibraryRemoveDeviceAllowFailed = 0;
inline constexpr uint8_t kQJDMSLibrarySetMediaPathListSuccessful = 0;
inline constexpr uint8_t kQJDMSLibrarySetMediaPathListFailed = 1;

// What the manager works with; every part has a real default, tests replace them.
struct QJDMSManagerEnvironment
{
    std::shared_ptr<QJDMSFacade> facade;            // default: the real facade
    qm::Defaults *defaults = nullptr;               // default: the application's store
    std::function<bool()> isReachable;              // default: a default route is there
    std::shared_ptr<qm::SleepInhibitor> sleepInhibitor; // default: logind
    QString arpTablePath = QStringLiteral("/proc/net/arp");
    QString globalCacheDirectory;                   // default: the user's caches folder
    QString iconResourceDirectory;                  // default: the resource folder "DMSIcons.bundle"
    QString applicationVersion;                     // default: the application's version
    QString hostName;                               // default: the computer's host name
    // Whether an iTunes library file is there; default: the file of the iTunes settings.
    std::function<bool()> iTunesLibraryExists;
    // The iTunes library file the facade registers; default: the one of the iTunes settings.
    std::function<QString()> iTunesLibraryPath;
    // Pauses every speaker that plays from this computer's library before a refresh rebuilds the
    // database (the settings module passes the speakers manager's); without one none is paused.
    std::function<void()> pauseLibrarySpeakers;
    // Shows a toast on the main window (the views install it); without one the text is logged.
    std::function<void(const QString &)> showToast;
    std::chrono::milliseconds aliveDelay{3000};
    std::chrono::milliseconds folderEventLatency{1000};
    // Follow the reachability notifier's changes (off in tests: they call reachabilityChanged()).
    bool watchReachability = true;
};

class QJDMSManager : public MacDMSDelegate, public std::enable_shared_from_this<QJDMSManager>
{
public:
    static std::shared_ptr<QJDMSManager> create(QJDMSManagerEnvironment environment = {});
    ~QJDMSManager() override;
    QJDMSManager(const QJDMSManager &) = delete;
    QJDMSManager &operator=(const QJDMSManager &) = delete;

    // ---- life cycle ----
    bool startDMS();
    void dmsStartupModeDetermine();
    bool startEngine(int startupMode, int contentType);
    // folders and contentType: what the start registers (taken on the main thread).
    int startDMSWithContentMode(int mode, const QStringList &folders, int contentType);
    void stopEngineScheduleTimer(bool showIndicatorWithTimer, float interval);
    void restartEngineWithForceFlag(bool force);
    void restartEngine();
    // The last start found nothing to share (no folder, no iTunes library) while sharing is on:
    // nothing failed, the server waits for a folder.
    bool isWaitingForSharedContent() const { return m_waitingForSharedContent; }
    // Starts a server that waited for something to share once there is something (a folder was
    // chosen); true when it started one. The settings window calls it as it closes.
    bool startWaitingServer();
    void stopDMS();
    int currentStatus();
    void sendAlive();
    void sheduleSendAlive();
    void reachabilityChanged();
    void sheduleReachabilityCheck();
    void methodCallResponse(int result) override;
    void processErrorResponse(int errorCode) override;
    void notifiedAllowDeviceInfo(const QString &ip, const QString &agent) override;
    static QJDMSError errorWithResult(int result);
    // The facade's codes for a registration the database could not take (a full disk, another
    // write failure): the library is not complete.
    static bool isLibraryWriteFailure(int result);
    static QJDMSError alertError(const QString &message, const QString &informative, bool updateLink = false);
    void updateSliderAndTurnOnAllowAccess(bool on) { setAllowAccess(on); }
    void imageResourceExport();
    QString applicationCacheDirectory() const;
    QString globalCacheDirectory() const;

    // ---- settings ----
    void loadDMSSettings();
    void initializeSettingsAtFirstLaunch();
    bool isFirstLaunchApp();
    void firstLaunchComplete();
    void setRegisteredContentType(int type);
    bool isMusicLibraryUpdated() const;
    void setIsMusicLibraryUpdated(bool updated);
    // Whether this computer has an iTunes library file to share.
    bool iTunesLibraryExists() const { return m_env.iTunesLibraryExists(); }
    // Stores a whole identifier only: when the facade's is not one, a random one takes its place.
    void generateAndStoreDMSUUID();
    QString dmsUUID() const;
    // 36 characters in groups of 8, 4, 4, 4 and 12 hexadecimal digits.
    static bool isWholeUUID(const QString &text);
    const QList<QVariantMap> &getDeviceList() const { return m_deviceList; }
    const QList<QVariantMap> &deviceList() const { return m_deviceList; }
    const QStringList &getMusicLibraryPathList() const { return m_musicLibraryPathList; }
    const QStringList &musicLibraryPathList() const { return m_musicLibraryPathList; }
    void setMusicLibraryPathList(const QStringList &list);
    QList<QUrl> getLibraryMediaPath() const;

    // ---- devices ----
    bool setDevice(const QString &ip, const QString &name, bool allow);
    bool isDevicePresentWithIP(const QString &ip, const QString &name);
    // Allowed devices in the stored list: addresses with an allowed record, each counted once
    // (one address sending several agent texts is one device). At most 10 are allowed.
    int deviceAllowedCount() const;
    // Whether a record of this address may be allowed now: fewer than 10 devices are allowed,
    // or the address is one of them already.
    bool canAllowDeviceWithIP(const QString &ip) const;
    std::optional<QVariantMap> getDeviceWithIP(const QString &ip, const QString &name) const;
    std::optional<QVariantMap> getDeviceWithIP(const QString &ip) const;
    static QString userFriendlyNameFrom(const QString &name);
    void removeDeviceWithIP(const QString &ip, const QString &name);
    void removeAllDevices();
    void removeOldDeviceWithIP(const QString &ip, const QString &name);
    bool removeDeviceWithDictionary(const QVariantMap &record);
    void loadAndSetDevicePermissions();
    void convertIp2MacSendAlive(const QString &ip);
    std::optional<QString> convertIp2Mac(const QString &ip) const;
    std::optional<QString> ip2mac(quint32 ipv4HostOrder) const;
    void speakerNameReceived(const qm::Notification &notification);
    void speakerNameError(const qm::Notification &notification);
    void checkSpeakerSoftwareVersion(const QString &text, bool hasPrefix);
    // The leading decimal number of a text as (whole, fraction digits), compared exactly.
    static bool versionExceedsByMoreThanOne(const QString &speaker, const QString &application);

    // ---- shared folders ----
    bool addMusicLibraryPath(const QString &path);
    bool removeMusicLibraryPath(const QString &path);
    static int compareFolderPath(const QString &newPath, const QString &sharedPath);
    QList<QUrl> getMusicLibraryURLList() const;
    bool isSharedFoldersLimitReached();
    void watchFoldersForChanges(const QList<QUrl> &urls);
    void invalidateFSEventStream();
    void restartFSEventStream();
    void refreshContents();
    // A digest of the shared content as a scan would find it, at the level of folders: every
    // folder below the shared ones with its modification time, and the iTunes library file's
    // time and size, as the content type uses them. Cheap: no file inside a folder is looked at.
    static QString sharedContentStamp(const QStringList &folders, int contentType, const QString &iTunesLibrary);
    // Folders the watch covers now (shared folders and their sub-folders).
    QStringList watchedFolders() const;
    bool isWatching() const { return m_watcher != nullptr; }

    // ---- fields ----
    bool isAllowAccess() const { return m_allowAccess.load(); }
    void setAllowAccess(bool v) { m_allowAccess = v; }
    bool userStoppedDMS() const { return m_userStoppedDMS; }
    void setUserStoppedDMS(bool v) { m_userStoppedDMS = v; }
    bool contentIsChanged() const { return m_contentIsChanged; }
    void setContentIsChanged(bool v) { m_contentIsChanged = v; }
    bool dmsRestartRequired() const { return m_dmsRestartRequired; }
    bool sourceContentTypeChanged() const { return m_sourceContentTypeChanged.load(); }
    void setSourceContentTypeChanged(bool v) { m_sourceContentTypeChanged = v; }
    bool refreshContentsInProgress() const { return m_refreshContentsInProgress.load(); }
    bool networkConditionsStoppedDMS() const { return m_networkConditionsStoppedDMS; }
    bool isMediaLibraryUpdating() const { return false; }
    int sourceContentType() const { return m_sourceContentType.load(); }
    void setSourceContentType(int v) { m_sourceContentType = v; }
    int selectedMediaType() const { return m_selectedMediaType; }
    void setSelectedMediaType(int v) { m_selectedMediaType = v; }
    int lastErrorCode() const { return m_lastErrorCode.load(); }
    int dmsStartupMode() const { return m_dmsStartupMode; }
    std::shared_ptr<QJDMSManagerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<QJDMSManagerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<DMSUIUpdateDelegate> uiDelegate() const { return m_uiDelegate; }
    void setUiDelegate(std::shared_ptr<DMSUIUpdateDelegate> d) { m_uiDelegate = std::move(d); }
    std::shared_ptr<DMSUILoaderDelegate> loaderDelegate() const { return m_loaderDelegate; }
    void setLoaderDelegate(std::shared_ptr<DMSUILoaderDelegate> d) { m_loaderDelegate = std::move(d); }
    const QStringList &iconFileNames() const { return m_iconFileNames; }
    // The facade the manager drives (the real one unless its environment gave another).
    const std::shared_ptr<QJDMSFacade> &facade() const { return m_facade; }

private:
    explicit QJDMSManager(QJDMSManagerEnvironment environment);
    void init();
    qm::Defaults &defaults() const { return *m_env.defaults; }
    // `rebuilt`: the start filled the database anew.
    void startCompletion(int result, bool rebuilt);
    void postStatusChange();
    void storeDeviceList(bool synchronize);
    void endActivity();
    void scheduleWatchedChange();
    void updateWatchedFolders();
    void refreshFinished(int result);
    // Before the database is emptied and filled again (any thread): the library is out of date
    // until the registration finishes, on disk at once so that a kill meanwhile rescans.
    void beginRebuild(const QStringList &folders, int contentType);
    // Whether the database was filled from the shared content as it is now.
    bool libraryMatchesSharedContent(const QStringList &folders, int contentType) const;
    void reportLibraryWriteFailure(int code);
    void flushScanErrors();
    int indexOfDevice(const QString &ip, const QString &name) const;

    QJDMSManagerEnvironment m_env;
    std::shared_ptr<QJDMSFacade> m_facade;
    QStringList m_iconFileNames;
    std::atomic<int> m_status{0};
    std::atomic<bool> m_allowAccess{false};
    bool m_userStoppedDMS = false;
    bool m_contentIsChanged = false;
    bool m_dmsRestartRequired = false;
    std::atomic<bool> m_sourceContentTypeChanged{false};
    std::atomic<bool> m_refreshContentsInProgress{false};
    bool m_networkConditionsStoppedDMS = false;
    bool m_waitingForSharedContent = false;
    std::atomic<int> m_sourceContentType{0};
    int m_selectedMediaType = 0;
    std::atomic<int> m_lastErrorCode{0};
    int m_dmsStartupMode = 0;
    bool m_settingsLoadedOnce = false;
    bool m_updateWarningShown = false;
    std::shared_ptr<QJDMSManagerDelegate> m_delegate;
    std::shared_ptr<DMSUIUpdateDelegate> m_uiDelegate;
    std::shared_ptr<DMSUILoaderDelegate> m_loaderDelegate;
    QStringList m_musicLibraryPathList;
    QList<QVariantMap> m_deviceList;
    // Addresses whose blocked record was just replaced for a new agent: the new one stays blocked.
    QSet<QString> m_replacedBlockedIPs;
    std::shared_ptr<qm::SleepInhibitor::Token> m_activity;
    // The pending alive: only the newest scheduled one sends.
    quint64 m_aliveGeneration = 0;
    // The manager's lock over start and stop.
    std::recursive_mutex m_lock;
    QFileSystemWatcher *m_watcher = nullptr;
    quint64 m_watchGeneration = 0;
    bool m_watchEventPending = false;
    // A refresh job runs (main thread); another was asked for meanwhile.
    bool m_refreshRunning = false;
    bool m_refreshAgain = false;
    // Files refused by the running scan: how many, and the first one's code.
    std::mutex m_scanErrorsMutex;
    int m_scanErrorCount = 0;
    int m_scanErrorCode = 0;
    // The stamp of the content the running registration reads, stored once it finishes.
    std::mutex m_stampMutex;
    QString m_pendingStamp;
    std::vector<qm::ObserverToken> m_observers;
};
