/*
 * Drives the media server from stored settings to a running state and back. A start loads the
 * settings, chooses between making the library anew and reusing it, prepares the facade, runs the
 * slow part on a background queue and ends in startCompletion on the main queue. Starting and
 * stopping the engine are serialised by m_lock, while the server's callbacks use small mutexes of
 * their own and reach the delegate through the main queue. A stored flag and a stamp of the shared
 * content tell the next start whether the library can be reused.
 */
#include "mediahost/QJDMSManager.h"

#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace {

// The middleware vendor's address, given as the server's manufacturer and model URL.
const QString kVendorURL = QStringLiteral("http://www.zelta.com");

} // namespace

// Construction takes two steps because init hands out weak_from_this, which stays empty until a
// shared_ptr owns the object. Called from the constructor, it would give the observers dead
// pointers.
std::shared_ptr<QJDMSManager> QJDMSManager::create(QJDMSManagerEnvironment environment)
{
    std::shared_ptr<QJDMSManager> manager(new QJDMSManager(std::move(environment)));
    manager->init();
    return manager;
}

// Each part of the environment that was left empty gets the real service here, so a test supplies
// only the parts it wants to replace.
QJDMSManager::QJDMSManager(QJDMSManagerEnvironment environment) : m_env(std::move(environment))
{
    if (!m_env.facade)
        m_env.facade = QJDMSFacade::standard();
    if (!m_env.defaults)
        m_env.defaults = &qm::Defaults::standard();
    if (!m_env.isReachable)
        m_env.isReachable = [] { return qm::Reachability::internetConnectionIsReachable(); };
    if (!m_env.sleepInhibitor)
        m_env.sleepInhibitor = qm::SleepInhibitor::standard();
    if (m_env.globalCacheDirectory.isEmpty())
        m_env.globalCacheDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (m_env.iconResourceDirectory.isEmpty())
        m_env.iconResourceDirectory = QDir(qm::Resources::rootDirectory()).filePath(QStringLiteral("images/DMSIcons.bundle"));
    if (m_env.applicationVersion.isEmpty())
        m_env.applicationVersion = QCoreApplication::applicationVersion();
    if (m_env.hostName.isEmpty())
        m_env.hostName = QSysInfo::machineHostName();
    if (!m_env.iTunesLibraryPath)
        m_env.iTunesLibraryPath = [] { return qm::settings::iTunesLibraryPath(); };
    // The lambda copies the path function as it is now, so this must come after the default path
    // function is set; before that it would copy an empty one.
    if (!m_env.iTunesLibraryExists)
        m_env.iTunesLibraryExists = [path = m_env.iTunesLibraryPath] { return QFileInfo(path()).isFile(); };
    m_facade = m_env.facade;
}

// Needs the facade that the constructor chose, since making a UUID and loading the settings both
// call it.
void QJDMSManager::init()
{
    m_status = 0;
    m_facade->setLogOnOff(true);
    const QString stored = dmsUUID();
    if (stored.isEmpty()) {
        generateAndStoreDMSUUID();
    } else if (!isWholeUUID(stored)) {
        // A cut identifier would give the server a broken unique device name for good.
        qm::log(QStringLiteral("Stored server UUID [%1] is not valid: a new one replaces it").arg(stored));
        generateAndStoreDMSUUID();
    }
    loadDMSSettings();
    m_iconFileNames = {QStringLiteral("icon_l.png"), QStringLiteral("icon_l.jpg"), QStringLiteral("icon.png"),
                       QStringLiteral("icon.jpg")};
    m_contentIsChanged = false;

    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    auto &centre = qm::NotificationCenter::defaultCenter();
    // Observers hold the manager weakly: they neither keep it alive nor call one that is gone.
    // They are delivered on the main queue.
    m_observers.push_back(centre.addObserver(QStringLiteral("UICSpkNameNotification"), nullptr, &qm::mainQueue(),
                                             [weak](const qm::Notification &n) {
                                                 if (auto self = weak.lock())
                                                     self->speakerNameReceived(n);
                                             }));
    m_observers.push_back(centre.addObserver(QStringLiteral("UICSpkNameErrorNotification"), nullptr,
                                             &qm::mainQueue(), [weak](const qm::Notification &n) {
                                                 if (auto self = weak.lock())
                                                     self->speakerNameError(n);
                                             }));
    // The application's reachability notifier posts every change, from the system's backend or,
    // without one, from a look at the interfaces now and then; so a server that found no network
    // starts when one comes.
    if (m_env.watchReachability)
        m_observers.push_back(centre.addObserver(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification),
                                                 nullptr, &qm::mainQueue(), [weak](const qm::Notification &) {
                                                     if (auto self = weak.lock())
                                                         self->reachabilityChanged();
                                                 }));
}

QJDMSManager::~QJDMSManager()
{
    invalidateFSEventStream();
}

// ---------------------------------------------------------------- start

bool QJDMSManager::startDMS()
{
    // Folders, device permissions and content type are read again at each start, so a change made
    // in the store since the last one takes effect. This comes before the mode is chosen, because
    // loading can also change the content type.
    loadDMSSettings();
    if (m_userStoppedDMS)
        return false;
    dmsStartupModeDetermine();
    return startEngine(m_dmsStartupMode, m_sourceContentType);
}

// Chooses mode 1, which makes the library anew, or mode 2, which reuses it. The restart flag is
// for restartEngineWithForceFlag: a first launch needs mode 1 but no restart. If a scan was cut
// short, the updated flag is still false, so the next call gives mode 1 with a restart.
void QJDMSManager::dmsStartupModeDetermine()
{
    if (isFirstLaunchApp()) {
        m_dmsStartupMode = 1;
        m_dmsRestartRequired = false;
    } else if (!isMusicLibraryUpdated() || m_sourceContentTypeChanged) {
        m_dmsStartupMode = 1;
        m_dmsRestartRequired = true;
    } else {
        m_dmsStartupMode = 2;
        m_dmsRestartRequired = false;
    }
}

// True means that the start was queued, not that the server runs; the outcome arrives in
// startCompletion. False means that it already runs or that there is no network.
bool QJDMSManager::startEngine(int startupMode, int contentType)
{
    if (m_facade->ZLT_DMS_GetCurrentStatus() == 1) {
        qm::log("Log:DMS alredy running.");
        return false;
    }
    if (!m_env.isReachable()) {
        qm::log("Log:Network not reachable: the media server does not start; it starts when the network comes");
        m_allowAccess = false;
        postStatusChange();
        return false;
    }
    // Status 1 stands for a start under way; startCompletion turns it into 3 for running or 0 for
    // failed.
    m_status = 1;
    // Shared folders without a folder fall back to the iTunes library, where there is one: without
    // it the choice would turn to a library that is not there and lock the folder button.
    if ((contentType == 1 || contentType == 3) && m_musicLibraryPathList.isEmpty() && m_env.iTunesLibraryExists())
        setRegisteredContentType(2);
    else
        setRegisteredContentType(contentType);

    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    // Set before the engine starts, so that reports from the scan already find a receiver.
    m_facade->setDelegate(weak_from_this());
    if (!m_musicLibraryPathList.isEmpty()) {
        qm::log(QStringLiteral("Log:self.musicLibraryPathList: %1").arg(m_musicLibraryPathList.join(QStringLiteral(", "))));
        const QList<QUrl> urls = getMusicLibraryURLList();
        m_facade->ZLT_DMS_SetMediaPathList(urls);
        watchFoldersForChanges(urls);
    }
    QStringList fromLib;
    // The folders are read back from the facade only to log what it accepted.
    for (const QUrl &url : m_facade->ZLT_DMS_GetMediaPath())
        fromLib << url.toString();
    qm::log(QStringLiteral("Log:mediaPathFromLib: %1").arg(fromLib.join(QStringLiteral(", "))));

    // A refused description is logged and the start goes on.
    if (m_facade->ZLT_DMS_SetInfo(m_env.hostName, QStringLiteral("Zelta inc"), kVendorURL,
                                  QStringLiteral("Zelta_MacOS_DMS"), QStringLiteral("zelta Mac OS digital media server"),
                                  QStringLiteral("1.0"), kVendorURL, QStringLiteral("123456-00000-00000"), dmsUUID())
        != 0)
        qm::log("Error:Can't set DMS description info.");

    const QString iconFolder = applicationCacheDirectory();
    m_facade->ZLT_DMS_AddDeviceIcon(iconFolder);
    qm::log(QStringLiteral("Log:======================== Add device icon : %1").arg(iconFolder));

    // Mode 2 shows no update here, but the background job may still turn it into mode 1 and then
    // announces the update itself.
    if (startupMode < 2 && m_delegate)
        m_delegate->mediaLibraryStartUpdating();

    // The engine reads the icon folder when it starts, so the export runs first, in the same job
    // (a job waiting for another on the same pool could wait for ever on a small pool).
    const QStringList folders = m_musicLibraryPathList;
    // Read after setRegisteredContentType, which may just have switched the type to 2. The job
    // works on these copies, so a later change of the settings cannot mix two states in one scan.
    const int registeredType = m_sourceContentType;
    qm::globalQueue().async([weak, startupMode, folders, registeredType] {
        auto self = weak.lock();
        if (!self)
            return;
        self->imageResourceExport();
        int mode = startupMode;
        // Songs added while the program was not running (the watch starts now) are found here.
        if (mode == 2 && !self->libraryMatchesSharedContent(folders, registeredType)) {
            qm::log("Log:The shared content changed since the library was made: it is made again");
            mode = 1;
            qm::mainQueue().async([weak] {
                if (auto s = weak.lock(); s && s->m_delegate)
                    s->m_delegate->mediaLibraryStartUpdating();
            });
        }
        int result = self->startDMSWithContentMode(mode, folders, registeredType);
        self->m_lastErrorCode = result;
        // A library that cannot be used as it stands is made anew, once. If mode 2 gives -1101 and
        // mode 1 then gives 0, the completion receives 0 with rebuilt true; a second failure is
        // passed on as it is.
        if (result == -1101) {
            mode = 1;
            result = self->startDMSWithContentMode(mode, folders, registeredType);
            self->m_lastErrorCode = result;
        }
        // Taken after both places that can change the mode, so it describes the attempt that
        // counted.
        const bool rebuilt = mode != 2;
        qm::mainQueue().async([weak, result, rebuilt] {
            if (auto s = weak.lock())
                s->startCompletion(result, rebuilt);
        });
    });
    // Set while the job is still queued, so it shows the wish to share; startCompletion sets it
    // again if the start fails.
    m_allowAccess = true;
    return true;
}

int QJDMSManager::startDMSWithContentMode(int mode, const QStringList &folders, int contentType)
{
    // Holds off a stop, or a second start, until this one has returned.
    std::lock_guard lock(m_lock);
    // Asked again under the lock, because another start may have finished since startEngine asked.
    // The 0 returned leads the completion through its success path.
    if (m_facade->ZLT_DMS_GetCurrentStatus() == 1) {
        qm::log("Log:======================== Try to start engine, but engine already started!");
        return 0;
    }
    // Must come before ZLT_DMS_Start: the registration it sets off ends in methodCallResponse,
    // which expects the new stamp to be waiting.
    if (mode != 2)
        beginRebuild(folders, contentType);
    qm::log(QStringLiteral("Log:======================== Try to start DMS with content mode: %1").arg(mode));
    const int result = m_facade->ZLT_DMS_Start(mode);
    if (result == 0) {
        // Cleared only on success, so after a failed start the changed content type and the first
        // launch still count at the next attempt.
        m_sourceContentTypeChanged = false;
        firstLaunchComplete();
    }
    qm::log(QStringLiteral("Log:======================== ZLT_DMS_Start return result: %1").arg(result));
    // Access for all is switched on only by the completion, after the stored permissions are in
    // the server's table, so a blocked device is never served in between.
    return result;
}

// The last step of a start, run on the main queue for success and failure alike. It tells the
// delegate first that updating has ended, so a progress display closes before an error or the
// started state is shown.
void QJDMSManager::startCompletion(int result, bool rebuilt)
{
    flushScanErrors();
    if (m_delegate)
        m_delegate->mediaLibraryUpdated();
    // Waiting applies to one case only: the engine found no media path, no folder is chosen and
    // there is no iTunes library. Any other failure clears it, so startWaitingServer then does
    // nothing.
    m_waitingForSharedContent = result == kQJDMSNoMediaPathError && m_musicLibraryPathList.isEmpty()
                                && !m_env.iTunesLibraryExists();
    if (result != 0) {
        const QJDMSError error = errorWithResult(result);
        qm::log("Error:DMS can't start");
        qm::log(QStringLiteral("Error:Error: %1").arg(error.localizedDescription()));
        m_status = 0;
        // The server does not run: whatever access was meant for, nothing is served.
        m_facade->ZLT_DMS_SetAccessAllDevice(1);
        // With nothing to share yet sharing stays on, and the server starts once there is
        // something (startWaitingServer); otherwise the switch shows it off.
        m_allowAccess = m_waitingForSharedContent && !m_userStoppedDMS;
        if (m_waitingForSharedContent)
            qm::log("Log:Nothing to share yet: the media server starts once a folder is chosen");
        postStatusChange();
        if (m_delegate)
            m_delegate->errorHappened(error);
        return;
    }
    // Only a running server keeps the computer awake; a new start ends the earlier activity.
    endActivity();
    m_activity = m_env.sleepInhibitor->begin(QStringLiteral("start DMS"));
    // Set before the notification and the delegate call below, so whoever asks for the status from
    // there sees a running server.
    m_status = 3;
    loadAndSetDevicePermissions();
    m_facade->ZLT_DMS_SetAccessAllDevice(1);
    isSharedFoldersLimitReached();
    postStatusChange();
    if (m_delegate)
        m_delegate->mediaLibraryStarted();
    // The database was filled anew: the library's views read it again, as after a refresh.
    if (rebuilt)
        qm::NotificationCenter::defaultCenter().post(QStringLiteral("kDMSRefreshContentsDone"));
}

// Starts the server once a folder or an iTunes library has appeared after a start that had nothing
// to share. The waiting mark is cleared first, so one change leads to one start; if there is still
// nothing, startCompletion sets it again.
bool QJDMSManager::startWaitingServer()
{
    if (!m_waitingForSharedContent || m_userStoppedDMS)
        return false;
    if (m_musicLibraryPathList.isEmpty() && !m_env.iTunesLibraryExists())
        return false;
    m_waitingForSharedContent = false;
    qm::log("Log:Something to share now: the media server starts");
    return startDMS();
}

void QJDMSManager::postStatusChange()
{
    // Stops run on background queues; observers hear of every change on the main thread.
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    // The strong pointer taken in the job keeps the manager alive while the observers run.
    qm::mainQueue().async([weak] {
        if (auto self = weak.lock())
            qm::NotificationCenter::defaultCenter().post(kQJDMSStatusDidChange, qm::unowned(self.get()));
    });
}

// Resetting the handle makes a repeated call harmless: a stop and each successful start both come
// through here.
void QJDMSManager::endActivity()
{
    if (m_activity) {
        m_env.sleepInhibitor->end(m_activity);
        m_activity.reset();
    }
}

// ---------------------------------------------------------------- stop and restart

void QJDMSManager::stopEngineScheduleTimer(bool showIndicatorWithTimer, float interval)
{
    std::lock_guard lock(m_lock);
    // The indicator is asked for before the stop, while the status still says 3; a server that was
    // not running shows none.
    if (m_delegate && currentStatus() == 3)
        m_delegate->showLoadingIndicatorScheduleTimer(showIndicatorWithTimer, interval);
    // Sleep inhibition, access and status change only when there was an engine to stop, so a
    // repeated call posts no second status change.
    if (m_facade->ZLT_DMS_GetCurrentStatus() != 0) {
        m_facade->ZLT_DMS_Stop();
        endActivity();
        m_allowAccess = false;
        m_status = 0;
        postStatusChange();
    } else {
        qm::log("Log:======================== Try to stop engine, but engine already stopped!");
    }
}

// Without force the restart happens only when the library is out of date or the content type
// changed; with force the mode is left for startDMS to work out.
void QJDMSManager::restartEngineWithForceFlag(bool force)
{
    if (!force) {
        dmsStartupModeDetermine();
        if (!m_dmsRestartRequired)
            return;
    }
    restartEngine();
}

// The stop must come first, as startEngine refuses while the engine runs. After a stop by the user
// this only makes sure that the engine is down and does not start it again.
void QJDMSManager::restartEngine()
{
    if (m_userStoppedDMS) {
        stopEngineScheduleTimer(true, 5.0f);
        return;
    }
    stopEngineScheduleTimer(false, 0.0f);
    startDMS();
}

// Stops the engine alone and posts no status change; stopEngineScheduleTimer is the one that also
// updates the manager's state.
void QJDMSManager::stopDMS()
{
    std::lock_guard lock(m_lock);
    m_facade->ZLT_DMS_Stop();
}

// Not a plain getter: when the facade reports -1, the stored status is reset to 0 as well.
int QJDMSManager::currentStatus()
{
    if (m_facade->current_status() == -1) {
        m_status = 0;
        return 0;
    }
    return m_status;
}

void QJDMSManager::reachabilityChanged()
{
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        qm::log("Log:Network reachability changed");
        // A restart now would cut the refresh short.
        if (self->m_refreshContentsInProgress)
            return;
        // Allowed records are forgotten; blocked ones stay, so a block outlives a network change.
        QList<QVariantMap> kept;
        for (const QVariantMap &record : std::as_const(self->m_deviceList))
            if (!record.value(kQJDMSManagerAllowFlagKey).toBool())
                kept << record;
        self->m_deviceList = kept;
        // Has to be stored before the restart, because startDMS clears the list and loads it from
        // the store again; otherwise the dropped records would come back. With two allowed devices
        // and one blocked, only the blocked one is left.
        self->storeDeviceList(false);
        self->restartEngineWithForceFlag(true);
    });
}

void QJDMSManager::sheduleReachabilityCheck()
{
    qm::log("Log:Network reachability - Stop engine");
    // Goes on only when the network is gone and the server is running, so the alert appears once
    // per loss: the stop below takes the status away from 3.
    if (m_env.isReachable() || m_status != 3)
        return;
    if (m_delegate)
        m_delegate->showAlertWithError(alertError(
            QStringLiteral("Error"), QStringLiteral("Network is not connected. Check the Network Settings to use Devices.")));
    stopEngineScheduleTimer(true, 5.0f);
    m_networkConditionsStoppedDMS = true;
}

// ---------------------------------------------------------------- facade callbacks

void QJDMSManager::methodCallResponse(int)
{
    // The engine's 1 becomes the manager's 3 and its 0 stays 0; any other answer leaves the status
    // as it was.
    const int status = m_facade->ZLT_DMS_GetCurrentStatus();
    if (status == 1)
        m_status = 3;
    else if (status == 0)
        m_status = 0;
    QString stamp;
    {
        std::lock_guard lock(m_stampMutex);
        // Swapping takes the stamp and empties the pending one in a single step, so each scan's
        // stamp is stored once. When a refresh ends with none pending, the stored stamp stays.
        std::swap(stamp, m_pendingStamp);
    }
    // Written only when the scan has ended, so a stamp in the store never describes a scan that
    // was cut short.
    if (!stamp.isEmpty())
        defaults().setText(kQJDMSLibraryStampKey, stamp);
    setIsMusicLibraryUpdated(true);
    flushScanErrors();
}

void QJDMSManager::beginRebuild(const QStringList &folders, int contentType)
{
    // Taken before the scan: what changes while it runs makes the next start scan again.
    const QString stamp = sharedContentStamp(folders, contentType, m_env.iTunesLibraryPath());
    {
        std::lock_guard lock(m_stampMutex);
        m_pendingStamp = stamp;
    }
    // Cleared and written out before the scan: if the program dies halfway, the next start finds
    // false and makes the library anew. methodCallResponse sets it to true again.
    defaults().setBool(kQJDMSIsLibraryUpdated, false);
    defaults().sync();
}

bool QJDMSManager::libraryMatchesSharedContent(const QStringList &folders, int contentType) const
{
    const QString stored = defaults().textValue(kQJDMSLibraryStampKey);
    // With no stamp stored nothing is known about the library, so it counts as not matching and
    // the start goes to mode 1.
    return !stored.isEmpty() && stored == sharedContentStamp(folders, contentType, m_env.iTunesLibraryPath());
}

bool QJDMSManager::isLibraryWriteFailure(int result)
{
    return result == kQJDMSDiskFullError || result == kQJDMSWriteFailedError;
}

void QJDMSManager::processErrorResponse(int errorCode)
{
    if (isLibraryWriteFailure(errorCode)) {
        // Registration stopped (a start in mode 0): not a file refused but the library cut short.
        const QJDMSError error = errorWithResult(errorCode);
        qm::log(QStringLiteral("Error:Error: %1").arg(error.localizedDescription()));
        // While this flag is false dmsStartupModeDetermine picks mode 1, so a half-written library
        // is not reused.
        setIsMusicLibraryUpdated(false);
        std::weak_ptr<QJDMSManager> weak = weak_from_this();
        qm::mainQueue().async([weak, error] {
            if (auto self = weak.lock(); self && self->m_delegate)
                self->m_delegate->errorHappened(error);
        });
        return;
    }
    // A scan can refuse thousands of files: they reach the settings window once, counted, when
    // the registration ends.
    const QJDMSError error = errorWithResult(errorCode);
    qm::log(QStringLiteral("Error:Error: %1").arg(error.localizedDescription()));
    std::lock_guard lock(m_scanErrorsMutex);
    // Only the first code is kept, with a count of all. Refusals of -2001, -2002 and -2001 are
    // reported once, as -2001 with count 3.
    if (m_scanErrorCount++ == 0)
        m_scanErrorCode = errorCode;
}

// Called from both startCompletion and methodCallResponse, as either can come last. Count and code
// are taken together under the mutex, which the server's threads also use, and the counter goes
// back to 0, so a call with nothing new reports nothing.
void QJDMSManager::flushScanErrors()
{
    int count = 0;
    int code = 0;
    {
        std::lock_guard lock(m_scanErrorsMutex);
        std::swap(count, m_scanErrorCount);
        code = m_scanErrorCode;
    }
    if (count == 0)
        return;
    QJDMSError error = errorWithResult(code);
    error.userInfo.insert(kDMSErrorCount, count);
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().async([weak, error] {
        if (auto self = weak.lock(); self && self->m_delegate)
            self->m_delegate->errorHappened(error);
    });
}

// Pairs a result code with its text. A code that is not listed keeps its number and gets "Unknown
// error.", so the number still reaches the receiver.
QJDMSError QJDMSManager::errorWithResult(int result)
{
    QString text;
    switch (result) {
    case 0: text = QStringLiteral("Success"); break;
    case -1: text = QStringLiteral("Error (DMS Engine status is Running)"); break;
    case -1001: text = QStringLiteral("Error (MediaPath is not exist. )"); break;
    case -1002: text = QStringLiteral("Network not connected"); break;
    case -1003: text = QStringLiteral("DMS Engine is not initialized"); break;
    case -1004: text = QStringLiteral("Internal error (file & directory add)"); break;
    case -1005: text = QStringLiteral("Internal error (null parameter)"); break;
    case -1006: text = QStringLiteral("Internal error (web server error)"); break;
    case -1007: text = QStringLiteral("Internal error (dms device error)"); break;
    case -1101: text = QStringLiteral("Database Error (in case, mode = \"ONLY\")"); break;
    case kQJDMSDiskFullError:
        text = QStringLiteral("Database Error (the disk is full: the music library could not be saved)");
        break;
    case kQJDMSWriteFailedError: text = QStringLiteral("Database Error (the music library could not be saved)"); break;
    case -2001: text = QStringLiteral("Audio file not Added : The file path length is long"); break;
    case -2002: text = QStringLiteral("Audio file not Added : The file name length is long"); break;
    default: text = QStringLiteral("Unknown error."); break;
    }
    QJDMSError error;
    error.code = result;
    error.userInfo.insert(QStringLiteral("NSLocalizedDescription"), text);
    return error;
}

// Builds a message for the user in the same form as an engine error. The link entry is present
// only when asked for, so receivers test for the key.
QJDMSError QJDMSManager::alertError(const QString &message, const QString &informative, bool updateLink)
{
    QJDMSError error;
    error.code = 1;
    error.userInfo.insert(kDMSErrorMessageText, message);
    error.userInfo.insert(kDMSErrorInformativeText, informative);
    if (updateLink)
        error.userInfo.insert(kDMSUpdateLink, QStringLiteral("YES"));
    return error;
}

// ---------------------------------------------------------------- alive

void QJDMSManager::sendAlive()
{
    qm::log("Log:======================== SendAlive");
    // The job holds the facade itself, so it can finish even if the manager is gone by then.
    std::shared_ptr<QJDMSFacade> facade = m_facade;
    qm::globalQueue().async([facade] { facade->ZLT_DMS_SendAlive(); });
}

void QJDMSManager::sheduleSendAlive()
{
    // Each call makes the earlier waiting ones void, so a burst sends once, after the last call's
    // delay. If three calls raise the number from 4 to 7, the jobs holding 5 and 6 find 7 and do
    // nothing.
    const quint64 generation = ++m_aliveGeneration;
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().after(m_env.aliveDelay, [weak, generation] {
        if (auto self = weak.lock(); self && self->m_aliveGeneration == generation)
            self->sendAlive();
    });
}

// ---------------------------------------------------------------- icons and cache folders

void QJDMSManager::imageResourceExport()
{
    // Earlier starts copied the icons into <caches>/Velmora, outside the application's folder:
    // they are made again below, so only our own files there go.
    const QString earlier = globalCacheDirectory() + QStringLiteral("/Velmora");
    if (QFileInfo(earlier).isDir()) {
        for (const QString &name : std::as_const(m_iconFileNames))
            QFile::remove(earlier + QLatin1Char('/') + name);
        // rmdir removes only an empty folder, so one that holds anything else stays.
        if (QDir().rmdir(earlier))
            qm::log(QStringLiteral("Removed the icons an earlier start left in %1").arg(earlier));
    }
    // Emptying the folder first makes each start export fresh icons; the call on the next line
    // creates the folder again.
    QDir(applicationCacheDirectory()).removeRecursively();
    const QString folder = applicationCacheDirectory();
    for (const QString &name : std::as_const(m_iconFileNames)) {
        const QString target = folder + QLatin1Char('/') + name;
        // QFile::copy does not overwrite, so an existing target would be logged as an error.
        if (QFileInfo::exists(target))
            continue;
        QFile source(m_env.iconResourceDirectory + QLatin1Char('/') + name);
        if (!source.copy(target))
            qm::log(QStringLiteral("Error:Can't copy DMS icon file:%1 with error:%2").arg(name, source.errorString()));
    }
}

QString QJDMSManager::globalCacheDirectory() const
{
    return m_env.globalCacheDirectory;
}

// Creates the folder on demand, so callers may use the path at once. A plain file standing in its
// place is removed first, since mkpath could not get past it. The path is returned even when
// creation fails; the failure is only logged.
QString QJDMSManager::applicationCacheDirectory() const
{
    const QString path = globalCacheDirectory() + QStringLiteral("/Quillmesh/server-icons");
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (info.exists())
            QFile::remove(path);
        if (!QDir().mkpath(path))
            qm::log(QStringLiteral("Error:Can't create directory in Cache: %1").arg(path));
    }
    return path;
}

// ---------------------------------------------------------------- settings store

void QJDMSManager::loadDMSSettings()
{
    // Access is switched on at the first load only; later loads leave it as a stop or a failed
    // start set it.
    if (!m_settingsLoadedOnce) {
        m_settingsLoadedOnce = true;
        m_allowAccess = true;
    }
    // Comes before the content type is read below, because at a first launch it writes that very
    // value.
    initializeSettingsAtFirstLaunch();
    m_deviceList.clear();
    for (const QVariant &record : defaults().listValue(kQJDMSManagerDeviceListKey))
        m_deviceList << record.toMap();
    QStringList folders;
    for (const QVariant &path : defaults().listValue(kQJDMSManagerMusicLibraryKey))
        folders << path.toString();
    // Goes through the setter, so the facade receives the folders together with the manager.
    setMusicLibraryPathList(folders);
    m_sourceContentType = defaults().intValue(kSourceMediaType);
    m_selectedMediaType = m_sourceContentType;
}

void QJDMSManager::initializeSettingsAtFirstLaunch()
{
    // The first-launch mark lasts until a start succeeds, so until then the default type is chosen
    // at each load.
    if (!isFirstLaunchApp())
        return;
    // The iTunes library where there is one; else the shared folders, which the user can choose
    // at once (with the iTunes choice their button is off).
    const bool iTunes = m_env.iTunesLibraryExists();
    if (!iTunes)
        qm::log("No iTunes library: the media server starts with the shared folders");
    setRegisteredContentType(iTunes ? 2 : 1);
}

// The first question stores the mark as true, and it stays so until firstLaunchComplete. All
// callers during the first launch therefore get the same answer, however often they ask.
bool QJDMSManager::isFirstLaunchApp()
{
    if (!defaults().contains(kDMSDIsFirstAppLaunch)) {
        defaults().setBool(kDMSDIsFirstAppLaunch, true);
        return true;
    }
    return defaults().boolValue(kDMSDIsFirstAppLaunch);
}

void QJDMSManager::firstLaunchComplete()
{
    defaults().setBool(kDMSDIsFirstAppLaunch, false);
}

void QJDMSManager::setRegisteredContentType(int type)
{
    // The facade decides first: a type it refuses is neither stored nor taken over, so store,
    // manager and engine keep the same value.
    if (m_facade->ZLT_DMS_SetRegisterContentType(type) != 0)
        return;
    qm::log(QStringLiteral("Log:Set content type to: %1").arg(type));
    defaults().setInt(kSourceMediaType, type);
    defaults().sync();
    // Compared before the new type is assigned on the next line; the other way round it would
    // always be false. Going from 2 to 1 gives true, and dmsStartupModeDetermine then asks for
    // mode 1.
    m_sourceContentTypeChanged = type != m_sourceContentType;
    m_sourceContentType = type;
}

bool QJDMSManager::isMusicLibraryUpdated() const
{
    return defaults().boolValue(kQJDMSIsLibraryUpdated);
}

void QJDMSManager::setIsMusicLibraryUpdated(bool updated)
{
    defaults().setBool(kQJDMSIsLibraryUpdated, updated);
}

void QJDMSManager::generateAndStoreDMSUUID()
{
    QString uuid = m_facade->ZLT_DMS_generateUUID();
    if (!isWholeUUID(uuid)) {
        qm::log(QStringLiteral("Made server UUID [%1] is not valid: a random one is stored").arg(uuid));
        // Without braces the text has the 36 characters that isWholeUUID asks for, so the next
        // launch accepts it and the server keeps its identity.
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    defaults().setText(kQJDMSUUIDKey, uuid);
    defaults().sync();
    qm::log(QStringLiteral("Server UUID stored: %1").arg(uuid));
}

// Accepts the 8-4-4-4-12 form: 32 hex digits in either case plus dashes at 8, 13, 18 and 23 make
// 36. Text in braces has 38 characters and fails at the length.
bool QJDMSManager::isWholeUUID(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                   && !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return false;
        }
    }
    return true;
}

// Empty when none is stored, which init takes as the sign to make one.
QString QJDMSManager::dmsUUID() const
{
    return defaults().textValue(kQJDMSUUIDKey);
}

void QJDMSManager::setMusicLibraryPathList(const QStringList &list)
{
    m_musicLibraryPathList = list;
    // The manager keeps the new list even when the facade refuses it; the refusal is only logged.
    if (m_facade->ZLT_DMS_SetMediaPathList(getMusicLibraryURLList()) != 0)
        qm::log(QStringLiteral("Error:FAIL: add music library: %1").arg(list.join(QStringLiteral(", "))));
}

// Asks the facade and not the manager's own list, so it shows what the engine will really share.
QList<QUrl> QJDMSManager::getLibraryMediaPath() const
{
    const QList<QUrl> paths = m_facade->ZLT_DMS_GetMediaPath();
    QStringList texts;
    for (const QUrl &url : paths)
        texts << url.toString();
    qm::log(QStringLiteral("Log:media path list: %1").arg(texts.join(QStringLiteral(", "))));
    return paths;
}

// Writes the whole list, replacing the stored one, and tells observers each time. Passing false
// leaves out the immediate sync.
void QJDMSManager::storeDeviceList(bool synchronize)
{
    QVariantList stored;
    for (const QVariantMap &record : std::as_const(m_deviceList))
        stored << record;
    defaults().setList(kQJDMSManagerDeviceListKey, stored);
    if (synchronize)
        defaults().sync();
    qm::NotificationCenter::defaultCenter().post(kQJDMSDeviceListDidChange, qm::unowned(this));
}
