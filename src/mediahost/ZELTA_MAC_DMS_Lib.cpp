/*
 * Runs a DLNA media server engine through the ZLT_HTTP_ calls and has its database filled from the
 * user's folders and iTunes. Callers first set the identity, folders and content types on the
 * shared object. ZLT_DMS_Start takes one copy of the identity, configures and creates the engine,
 * then starts it before, after or without registration, depending on the start mode. Identity,
 * delegate and host calls are shared between threads under m_propertyMutex. Codes for a full disk
 * or a failed write are kept apart from other errors on their way up, because they cut
 * registration short.
 */
#include "mediahost/ZELTA_MAC_DMS_Lib.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {

constexpr int kServerPort = 49200;
// The application's folder in the XDG cache and data folders, and the thumbnails' folder in it.
constexpr char kDmsLibAppFolderName[] = "Quillmesh";
// Starts with a slash because it is appended directly to cacheFolder(), which ends without one.
constexpr char kDmsLibArtworkFolder[] = "/artwork";
constexpr int kEngineTypeMediaServer = 1;

// The bytes live as long as the returned array. Calls such as f(utf8(x).constData()) hold, since
// the temporary lasts until the whole expression ends; a pointer kept beyond that would dangle.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Qt gives an empty path when it cannot determine the location. The fallback is relative to the
// home folder: ".cache" becomes <home>/.cache.
QString folderOrHome(QStandardPaths::StandardLocation location, const char *fallback)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback) : path;
}

} // namespace

ZELTA_MAC_DMS_Lib::ZELTA_MAC_DMS_Lib()
{
    // These values stand until the setters replace them. The model name already carries the
    // "RZLT_" prefix that ZLT_DMS_SetInfo puts before later names.
    m_identity.devName = QStringLiteral("DMS Engine");
    m_identity.manufacture = QStringLiteral("ZELTA");
    m_identity.manufactureURL = qm::settings::makerWebSite();
    m_identity.modelName = QStringLiteral("RZLT_Digital Media Server");
    m_identity.modelDesc = QStringLiteral("DMS Engine");
    m_identity.modelNum = QStringLiteral("1.0");
    m_identity.modelUrl = qm::settings::makerWebSite();
    m_identity.serialNum = QStringLiteral("000000-00000-000000");
    m_identity.iconPath = QLatin1String("");
    m_identity.userDirPath = QStringLiteral("NOT_CHOICE");
    m_identity.devUUID = QStringLiteral("000000-0000-0000-00000000");
}

ZELTA_MAC_DMS_Lib &ZELTA_MAC_DMS_Lib::sharedInstance()
{
    // Never destroyed: registration threads and the stack's callbacks may still reach it at exit.
    static ZELTA_MAC_DMS_Lib *instance = new ZELTA_MAC_DMS_Lib;
    return *instance;
}

QString ZELTA_MAC_DMS_Lib::bundleIdentifier()
{
    return QStringLiteral(QM_BUNDLE_IDENTIFIER);
}

// ---- properties ----

int ZELTA_MAC_DMS_Lib::setCurrentStatus(int status)
{
    sharedInstance().m_currentStatus = status;
    return status;
}

// Hands out a strong reference, so the delegate cannot be destroyed while the caller uses it; null
// when none is set or it is already gone. The mutex is released on return, so the delegate's
// methods run without it and may use the property setters.
std::shared_ptr<MacDMSDelegate> ZELTA_MAC_DMS_Lib::delegate() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_delegate.lock();
}

void ZELTA_MAC_DMS_Lib::setDelegate(const std::weak_ptr<MacDMSDelegate> &delegate)
{
    QMutexLocker lock(&m_propertyMutex);
    m_delegate = delegate;
}

// Returns a copy made under the lock. Each zlt_ getter takes its own copy, so two getters in a row
// may straddle a change; code that needs fields that belong together should call this once.
ZELTA_MAC_DMS_Lib::Identity ZELTA_MAC_DMS_Lib::identity() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_identity;
}

QString ZELTA_MAC_DMS_Lib::zlt_devName() const { return identity().devName; }
QString ZELTA_MAC_DMS_Lib::zlt_manufacture() const { return identity().manufacture; }
QString ZELTA_MAC_DMS_Lib::zlt_manufactureURL() const { return identity().manufactureURL; }
QString ZELTA_MAC_DMS_Lib::zlt_modelName() const { return identity().modelName; }
QString ZELTA_MAC_DMS_Lib::zlt_modelDesc() const { return identity().modelDesc; }
QString ZELTA_MAC_DMS_Lib::zlt_modelNum() const { return identity().modelNum; }
QString ZELTA_MAC_DMS_Lib::zlt_modelUrl() const { return identity().modelUrl; }
QString ZELTA_MAC_DMS_Lib::zlt_SerialNum() const { return identity().serialNum; }
QString ZELTA_MAC_DMS_Lib::zlt_iconPath() const { return identity().iconPath; }
QString ZELTA_MAC_DMS_Lib::zlt_UserDirPath() const { return identity().userDirPath; }
QString ZELTA_MAC_DMS_Lib::zlt_devUUID() const { return identity().devUUID; }
QList<QUrl> ZELTA_MAC_DMS_Lib::zlt_UserDirPaths() const { return identity().userDirPaths; }

void ZELTA_MAC_DMS_Lib::setZlt_devName(const QString &v)
{
    QMutexLocker lock(&m_propertyMutex);
    m_identity.devName = v;
}

void ZELTA_MAC_DMS_Lib::setZlt_UserDirPath(const QString &v)
{
    QMutexLocker lock(&m_propertyMutex);
    m_identity.userDirPath = v;
}

void ZELTA_MAC_DMS_Lib::setHostCalls(std::shared_ptr<MediaHostCalls> calls)
{
    QMutexLocker lock(&m_propertyMutex);
    m_hostCalls = std::move(calls);
}

// Without a replacement the same default object is returned each time, and setting null goes back
// to it. Callers hold a shared pointer, so a set replaced in the middle of a registration stays
// alive until they finish.
std::shared_ptr<MediaHostCalls> ZELTA_MAC_DMS_Lib::hostCalls() const
{
    static const auto real = std::make_shared<MediaHostCalls>();
    QMutexLocker lock(&m_propertyMutex);
    return m_hostCalls ? m_hostCalls : real;
}

void ZELTA_MAC_DMS_Lib::tellDelegateDone()
{
    if (const auto d = delegate())
        d->methodCallResponse(0);
}

void ZELTA_MAC_DMS_Lib::tellDelegateError(int code)
{
    if (const auto d = delegate())
        d->processErrorResponse(code);
}

// ---- life cycle and identity ----

int ZELTA_MAC_DMS_Lib::ZLT_DMS_SetInfo(const QString &name, const QString &manufacture,
                                       const QString &manufactureUrl, const QString &modelName,
                                       const QString &modelDesc, const QString &modelNum, const QString &modelUrl,
                                       const QString &serialNum, const QString &uuid)
{
    // Checked before the first assignment, so a refused call leaves the identity as it was. The
    // uuid is not among the checked texts and may be empty.
    for (const QString *text : {&name, &manufacture, &manufactureUrl, &modelName, &modelDesc, &modelNum, &modelUrl,
                                &serialNum})
        if (text->isEmpty())
            return -1;
    QMutexLocker lock(&m_propertyMutex);
    m_identity.devName = name;
    m_identity.manufacture = manufacture;
    m_identity.manufactureURL = manufactureUrl;
    // Pass the bare name: "Player" is stored as "RZLT_Player", and passing a name read back from
    // zlt_modelName() would prefix it twice.
    m_identity.modelName = QStringLiteral("RZLT_") + modelName;
    m_identity.modelDesc = modelDesc;
    m_identity.modelNum = modelNum;
    m_identity.modelUrl = modelUrl;
    m_identity.serialNum = serialNum;
    m_identity.devUUID = uuid;
    return 0;
}

// Just remembers the path; the engine receives it at the next ZLT_DMS_Start.
int ZELTA_MAC_DMS_Lib::ZLT_DMS_AddDeviceIcon(const QString &iconFolder)
{
    if (iconFolder.isEmpty())
        return -1;
    {
        QMutexLocker lock(&m_propertyMutex);
        m_identity.iconPath = iconFolder;
    }
    qm::logf("AddIcon result is [%d]", 0);
    return 0;
}

// Replaces the whole list. An empty list is accepted here, but ZLT_DMS_Start answers -1001 to it
// when folders are to be registered and the mode is not 2.
int ZELTA_MAC_DMS_Lib::ZLT_DMS_SetMediaPathList(const QList<QUrl> &folders)
{
    QMutexLocker lock(&m_propertyMutex);
    m_identity.userDirPaths = folders;
    return 0;
}

QList<QUrl> ZELTA_MAC_DMS_Lib::ZLT_DMS_GetMediaPath() const
{
    return zlt_UserDirPaths();
}

// 1 selects the folders, 2 iTunes, 3 both; any other value selects neither, and the server then
// starts without registering content.
int ZELTA_MAC_DMS_Lib::ZLT_DMS_SetRegisterContentType(int type)
{
    m_usedFolder = type == 1 || type == 3 ? 1 : 0;
    m_usedItunes = type == 2 || type == 3 ? 1 : 0;
    return 0;
}

// Brings the object back to the stopped state after a start that failed once the engine existed.
// The status must return to 0, or the next ZLT_DMS_Start would refuse with -1 as already running.
void ZELTA_MAC_DMS_Lib::undoStart()
{
    ZLT_HTTP_StopEngine();
    ZLT_HTTP_TerminateEngine(1);
    m_currentStatus = 0;
}

int ZELTA_MAC_DMS_Lib::startEngineOrUndo()
{
    const int rc = ZLT_HTTP_StartEngine();
    if (rc == 0)
        return 0;
    qm::logf("> failed to start engine(%d)\n", rc);
    undoStart();
    return -1;
}

// Mode 0 starts the engine and registers in the background, 1 rebuilds the database before
// serving, 2 serves the existing database. Returns 0 on success, -1001 without folders, -1101 when
// mode 2 finds no usable database, -3 when creating the engine gives that code, a write failure's
// own code from mode 1, and -1 for other failures, including a server already running.
int ZELTA_MAC_DMS_Lib::ZLT_DMS_Start(int mode)
{
    qm::log("[Engine] Service Started.....\n");
    ZLT_DMS_GetLibVerInfo();
    if (m_currentStatus == 1)
        return -1;
    // One snapshot for the whole start, so a setter called meanwhile on another thread cannot mix
    // old and new identity fields.
    const Identity id = identity();
    if (mode != 2 && m_usedFolder == 1 && id.userDirPaths.isEmpty())
        return -1001;
    // A mode outside 0 to 2 keeps the one of the previous start: after a start with 1, passing -1
    // rebuilds again.
    if (mode >= 0 && mode <= 2)
        m_startMode = mode;
    // Both path calls also create their folders, so these exist before the engine is configured
    // with them.
    const QString localPath = generateiTunesThumbnailPath();
    qm::logf("ZLT_DMS_Start in localPath = %s", qPrintable(localPath));
    const QString dbFolder = generateDBfilePath();
    const int startMode = m_startMode;
    if (startMode == 2) {
        const QString dbFile = dbFolder + QStringLiteral("/zelta.db");
        qm::logf("DB_LocalPAth is [%s]", qPrintable(dbFile));
        // The file test comes first, so songs are counted only when there is a database file. Mode
        // 2 registers nothing, so a database without a song is refused as well.
        if (!QFileInfo::exists(dbFile) || ZLT_getAudio_tb_SongCount(utf8(dbFolder).constData()) < 1)
            return -1101;
    }

    const QByteArray name = utf8(id.devName), media = utf8(localPath), db = utf8(dbFolder);
    if (ZLT_HTTP_Setting("127.0.0.1", "127.0.0.1", "notusing", "", name.constData(), "allowList", media.constData(),
                         db.constData(), kServerPort, m_logOnOff ? 1 : 0, kEngineTypeMediaServer) < 0) {
        qm::log("> failed to setting configure\n");
        return -1;
    }
    // The device name already went in with ZLT_HTTP_Setting; the remaining identity fields are
    // handed over one by one before the engine is created.
    DLNAServerSetManufacture(id.manufacture);
    DLNAServerSetManufactureUrl(id.manufactureURL);
    DLNAServerSetModelName(id.modelName);
    DLNAServerSetModelDesc(id.modelDesc);
    DLNAServerSetModelNumber(id.modelNum);
    DLNAServerSetModelUrl(id.modelUrl);
    DLNAServerSetSerialNumber(id.serialNum);
    DLNAServerSetDeviceUDN(id.devUUID);

    ZLT_HTTP_setNotifyCB(NotifyCB);
    const int created = ZLT_HTTP_CreateEngine();
    // Of the negative results, -3 alone is passed on to the caller; the others become -1.
    if (created < 0) {
        qm::log("> failed to create engine\n");
        return created == -3 ? -3 : -1;
    }
    const DeviceAllowCallback allow = {DeviceCB, 0};
    ZLT_HTTP_setAllowCB(&allow, m_isAllow);
    // A path shorter than 11 characters is skipped, and the start goes on without an icon.
    if (id.iconPath.size() >= 11)
        ZLT_HTTP_AddIcon(utf8(id.iconPath).constData());
    // Set before the engine has started, so each failure below has to go through undoStart to take
    // it back.
    m_currentStatus = 1;

    const bool anyContent = m_usedFolder == 1 || m_usedItunes == 1;
    switch (startMode) {
    case 1:
        // The old rows and thumbnails go together, before anything new is registered. With
        // content, the engine is started by finishRegistration once the database is filled;
        // without content nothing gets that far, so it is started here.
        hostCalls()->rebuildDatabase();
        resetTmpUserFuction();
        if (!anyContent) {
            if (startEngineOrUndo() != 0)
                return -1;
        } else if (const int rc = innerProcess(); rc != 0) {
            // The engine could not start, or the database could not take the content: a library
            // cut short by a full disk is not served as if it were whole.
            undoStart();
            return rc;
        }
        break;
    case 2:
        if (startEngineOrUndo() != 0)
            return -1;
        break;
    default:
        // The engine serves while a thread fills the library. A return of 0 therefore says nothing
        // about the registration; the delegate is told how that ends when it completes or a write
        // fails.
        if (startEngineOrUndo() != 0)
            return -1;
        if (anyContent)
            AddContentWithThread();
        break;
    }
    hostCalls()->sendAlive();
    return 0;
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_Stop()
{
    // When the engine refuses to stop, it is not terminated and the status stays, so the call can
    // be repeated.
    if (ZLT_HTTP_StopEngine() < 0)
        return -1;
    ZLT_HTTP_TerminateEngine(1);
    m_currentStatus = 0;
    return 0;
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_GetCurrentStatus()
{
    // Overwrites the remembered status with the engine's own, which then decides whether the
    // allow-list calls and ZLT_DMS_getUDN do anything.
    m_currentStatus = ZLT_HTTP_GetCurrentStatus();
    return m_currentStatus;
}

QString ZELTA_MAC_DMS_Lib::ZLT_DMS_getUDN() const
{
    // Asked only while the status is not 0; otherwise the result is a null string. This pointer is
    // not freed, unlike the one ZLT_DMS_generateUUID receives.
    const char *uuid = m_currentStatus != 0 ? ZLT_HTTP_GetUUID() : nullptr;
    const QString udn = uuid ? QStringLiteral("uuid:") + QString::fromUtf8(uuid) : QString();
    qm::logf("UUID is [%s]", qPrintable(udn));
    return udn;
}

QString ZELTA_MAC_DMS_Lib::ZLT_DMS_generateUUID()
{
    char *uuid = ZLT_HTTP_GenerateUUID();
    const QString text = uuid ? QString::fromLatin1(uuid) : QString();
    // The text was copied above, so the C buffer can go; free accepts null, which covers a failed
    // generation.
    free(uuid);
    qm::logf("Make uuid is [%s]", qPrintable(text));
    return text;
}

// Rebuilds the library while the engine keeps running. Devices see the server leave and return
// around the rebuild. The sync state and m_dbRefresh must be reset whatever registration returned,
// so there is no early return between setting and clearing them.
int ZELTA_MAC_DMS_Lib::ZLT_DMS_RefreshContents()
{
    const std::shared_ptr<MediaHostCalls> host = hostCalls();
    host->sendByebye();
    m_dbRefresh = 1;
    // Descriptions are refused while the database is rebuilt (unless access is open to all);
    // media requests are still served.
    host->setSyncState(1);
    host->rebuildDatabase();
    resetTmpUserFuction();
    // iTunes is registered only if the folders gave 0 or were not selected.
    int rc = m_usedFolder == 1 ? registerUserFolders(false) : 0;
    if (rc == 0 && m_usedItunes == 1)
        rc = registerITunes(false);
    m_dbRefresh = 0;
    host->setSyncState(0);
    host->contentChanged();
    host->sendAlive();
    // Only a full disk or a failed write reaches the caller; other registration errors end as 0.
    return isWriteFailure(rc) ? rc : 0;
}

void ZELTA_MAC_DMS_Lib::ZLT_DMS_GetLibVerInfo() const
{
    static const char *const kBanner[] = {
        "========================================", " ZELTA_MAC_DMS_Lib",
        "----------------------------------------", " Version      : 1.0.1.4509",
        " Release date : 27 April 2015",             " Type         : debug library",
        "----------------------------------------", "========================================",
    };
    for (const char *line : kBanner)
        qm::log(line);
}

// ---- allowed devices and announcements ----

int ZELTA_MAC_DMS_Lib::allowCall(const QString &ip, const QString &agent,
                                 int (*call)(const char *, const char *, int), int flag)
{
    // The allow-list calls need a running server, an address longer than 4 characters and a
    // non-empty agent; otherwise the engine is not called.
    if (m_currentStatus == 0 || ip.size() <= 4 || agent.isEmpty())
        return -1;
    return call(utf8(ip).constData(), utf8(agent).constData(), flag);
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_AddDeviceAllowed(const QString &ip, const QString &agent, int isAllow)
{
    return allowCall(ip, agent, ZLT_HTTP_AddAllowDevice, isAllow);
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_UpdateDeviceAllowed(const QString &ip, const QString &agent, int isAllow)
{
    return allowCall(ip, agent, ZLT_HTTP_SetAllowDevice, isAllow);
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_RemoveDeviceAllowed(const QString &ip, const QString &agent)
{
    // The lambda fits the two-argument remove function to the three-argument pointer allowCall
    // takes; the 0 fills the unused flag. It must capture nothing, or it would not convert to a
    // plain function pointer.
    return allowCall(ip, agent, [](const char *i, const char *a, int) { return ZLT_HTTP_RemoveAllowDevice(i, a); }, 0);
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_RemoveAllDeviceAllowed()
{
    return m_currentStatus == 0 ? -1 : ZLT_HTTP_RemoveAllAllownDevices();
}

void ZELTA_MAC_DMS_Lib::ZLT_DMS_SetAccessAllDevice(int flag)
{
    if (m_currentStatus != 0)
        ZLT_HTTP_SetAllAllowanceAll(flag);
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_IsAllowedAccessAllDevices() const
{
    return ZLT_HTTP_isAllAllowanceAll();
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_SendAlive()
{
    qm::log("ZLT_DMS_SendAlive called");
    return ZLT_HTTP_SendAlive();
}

int ZELTA_MAC_DMS_Lib::ZLT_DMS_SendAliveMac(const QString &hwAddress)
{
    qm::log("ZLT_DMS_SendAliveMac called");
    // A null address is passed as a null pointer and an empty one as "", so the engine can tell
    // them apart.
    return ZLT_HTTP_SendAliveMac(hwAddress.isNull() ? nullptr : utf8(hwAddress).constData());
}

// ---- identity hand-over ----

int ZELTA_MAC_DMS_Lib::DLNAServerSetDevName(const QString &text)
{
    return ZLT_HTTP_SubSet_DeviceName(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetManufacture(const QString &text)
{
    return ZLT_HTTP_SubSet_Manufacture(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetManufactureUrl(const QString &text)
{
    return ZLT_HTTP_SubSet_ManufactureUrl(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetModelDesc(const QString &text)
{
    return ZLT_HTTP_SubSet_ModelDesc(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetModelName(const QString &text)
{
    return ZLT_HTTP_SubSet_ModelName(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetModelUrl(const QString &text)
{
    return ZLT_HTTP_SubSet_ModelUrl(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetModelNumber(const QString &text)
{
    return ZLT_HTTP_SubSet_ModelNumber(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetSerialNumber(const QString &text)
{
    return ZLT_HTTP_SubSet_SerialNumber(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerSetDeviceUDN(const QString &text)
{
    return ZLT_HTTP_SubSet_UDNValue(utf8(text).constData());
}

int ZELTA_MAC_DMS_Lib::DLNAServerCreate()
{
    if (ZLT_HTTP_CreateEngine() != 0) {
        qm::log("> failed to create engine\n");
        return -1;
    }
    return 0;
}

// Saves the name in the application's defaults, where DLNAServerGetDeviceName reads it; neither
// the engine nor m_identity changes. An empty name is stored, a null one refused.
int ZELTA_MAC_DMS_Lib::DLNAServerSetDeviceName(const QString &name)
{
    if (name.isNull())
        return -1;
    qm::Defaults::standard().setText(QStringLiteral("servName"), name);
    return 0;
}

QString ZELTA_MAC_DMS_Lib::DLNAServerGetDeviceName() const
{
    return qm::Defaults::standard().textValue(QStringLiteral("servName"));
}

QString ZELTA_MAC_DMS_Lib::ZLT_DMS_MakeMD5(const QString &text) const
{
    if (text.isNull())
        return QString();
    // The result is a C buffer owned by this method: copied into a QString, then freed, with null
    // giving a null string.
    char *md5 = ZLT_HTTP_MakeMD5(utf8(text).constData());
    const QString out = md5 ? QString::fromLatin1(md5) : QString();
    free(md5);
    return out;
}

// ---- folders ----

QString ZELTA_MAC_DMS_Lib::makeFolderPath(const QString &folder, const QString &name) const
{
    // Missing parents are made too: a fresh account may have no pictures or caches folder yet.
    const QString path = folder + QLatin1Char('/') + name;
    // The path is returned even when the folder could not be made, so a failure first shows when
    // the path is used.
    QDir().mkpath(path);
    return path;
}

QString ZELTA_MAC_DMS_Lib::cacheFolder()
{
    return folderOrHome(QStandardPaths::GenericCacheLocation, ".cache") + QLatin1Char('/') + QLatin1String(kDmsLibAppFolderName);
}

QString ZELTA_MAC_DMS_Lib::dataFolder()
{
    return folderOrHome(QStandardPaths::GenericDataLocation, ".local/share") + QLatin1Char('/') +
           QLatin1String(kDmsLibAppFolderName);
}

QString ZELTA_MAC_DMS_Lib::generateiTunesThumbnailPath() const
{
    return makeFolderPath(cacheFolder() + QLatin1String(kDmsLibArtworkFolder), QStringLiteral("itl"));
}

QString ZELTA_MAC_DMS_Lib::generateUsersThumbnailPath() const
{
    const QString path = makeFolderPath(cacheFolder() + QLatin1String(kDmsLibArtworkFolder), QStringLiteral("Users"));
    qm::logf("generateUsersThumbnailPath in iTunesUsersThumbnailPath is : %s", qPrintable(path));
    return path;
}

QString ZELTA_MAC_DMS_Lib::generateDBfilePath() const
{
    const QString path = makeFolderPath(dataFolder(), QStringLiteral("database"));
    qm::logf("generateDBfilePath in dbFilePath is : %s", qPrintable(path));
    return path;
}

namespace {

// Moves the entries of `from` into `to` one by one (a rename, or a copy and removal across file
// systems), leaving any entry that `to` already holds; then removes `from` when it is empty.
void dmsLibMoveFolderContents(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!source.exists())
        return;
    QDir().mkpath(to);
    // Hidden and system entries are listed too; any left out would stay behind unnoticed and keep
    // the final rmdir from removing the folder.
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (QFileInfo::exists(target)) {
            // Two real folders of the same name are merged: with a/x and b/x both present, the
            // entries of a/x move into b/x. A symbolic link to a folder is not entered, since that
            // would move files from outside the source tree.
            if (entry.isDir() && !entry.isSymLink() && QFileInfo(target).isDir()) {
                dmsLibMoveFolderContents(entry.filePath(), target);
                continue;
            }
            qm::logf("Left %s where it was: %s exists", qPrintable(entry.filePath()), qPrintable(target));
            continue;
        }
        bool moved = QFile::rename(entry.filePath(), target) || QDir().rename(entry.filePath(), target);
        // If the copy succeeds but the original cannot be removed, both remain and the entry is
        // logged as not moved.
        if (!moved && entry.isFile() && QFile::copy(entry.filePath(), target))
            moved = QFile::remove(entry.filePath());
        // A folder that cannot be renamed, for instance across file systems, is made anew at the
        // target and filled entry by entry. The inner call does its own logging, hence the
        // continue.
        if (!moved && entry.isDir() && !entry.isSymLink()) {
            dmsLibMoveFolderContents(entry.filePath(), target);
            continue;
        }
        if (moved)
            qm::logf("Moved %s to %s", qPrintable(entry.filePath()), qPrintable(target));
        else
            qm::logf("Could not move %s to %s", qPrintable(entry.filePath()), qPrintable(target));
    }
    // rmdir removes only an empty folder, so whatever was left behind keeps its place.
    if (QDir().rmdir(from))
        qm::logf("Removed the emptied folder %s", qPrintable(from));
}

} // namespace

// Call this before a new database is made in the data folder: entries the target already holds are
// not replaced, so the earlier database file would stay in the old place.
void ZELTA_MAC_DMS_Lib::moveFilesOfEarlierStarts()
{
    const QString pictures = folderOrHome(QStandardPaths::PicturesLocation, "Pictures") + QLatin1Char('/') + bundleIdentifier();
    const QString caches = folderOrHome(QStandardPaths::GenericCacheLocation, ".cache") + QLatin1Char('/') + bundleIdentifier();
    const QString artwork = cacheFolder() + QLatin1String(kDmsLibArtworkFolder);
    dmsLibMoveFolderContents(pictures + QStringLiteral("/itl"), artwork + QStringLiteral("/itl"));
    dmsLibMoveFolderContents(pictures + QStringLiteral("/Users"), artwork + QStringLiteral("/Users"));
    dmsLibMoveFolderContents(caches + QStringLiteral("/Documents"), dataFolder() + QStringLiteral("/database"));
    // Succeeds only for a folder that exists and is empty; files other than those moved above keep
    // it in place.
    for (const QString &folder : {pictures, caches})
        if (QDir().rmdir(folder))
            qm::logf("Removed the emptied folder %s", qPrintable(folder));
}

void ZELTA_MAC_DMS_Lib::removeAndMakePath(const QString &path) const
{
    if (!QDir(path).removeRecursively())
        qm::logf("removeAndMakeTempPath fail at %s", qPrintable(path));
    // Made again even when the removal was incomplete, so the path is there for the new
    // thumbnails.
    QDir().mkpath(path);
}

// Deletes the thumbnails of both sources. The callers here rebuild the database first, so no old
// row is left pointing at a deleted picture.
void ZELTA_MAC_DMS_Lib::resetTmpUserFuction() const
{
    removeAndMakePath(generateUsersThumbnailPath());
    removeAndMakePath(generateiTunesThumbnailPath());
}

int ZELTA_MAC_DMS_Lib::finishRegistration(bool startForm, const char *beforeCategories, const char *afterCategories)
{
    if (beforeCategories)
        qm::log(beforeCategories);
    // Only a write failure stops here; another non-zero result of the category update is passed
    // over.
    if (const int rc = hostCalls()->updateCategories(ZLT_DB_MAIN); isWriteFailure(rc)) {
        logWriteFailure(rc);
        return rc;
    }
    if (afterCategories)
        qm::log(afterCategories);
    // A rebuild start registers first and starts the engine once the database is filled.
    if (startForm && m_startMode == 1) {
        // m_startMode keeps its value after the start, so a later registration must come with
        // startForm false, or it would start the engine again. On failure the delegate is not told
        // of completion.
        const int rc = hostCalls()->startEngine();
        if (rc != 0) {
            qm::logf("> failed to start engine(%d)\n", rc);
            return -1;
        }
    }
    tellDelegateDone();
    return 0;
}

// Registers the selected sources in turn, folders first. An ordinary folder error does not hold
// back iTunes, and the first error is the one remembered.
int ZELTA_MAC_DMS_Lib::innerProcess()
{
    int rc = 0;
    if (m_usedFolder == 1)
        rc = addedUserFolderDatas();
    // After a failed write the rest would not fit either.
    if (m_usedItunes == 1 && !isWriteFailure(rc)) {
        const int iTunes = addedItunesData();
        if (rc == 0)
            rc = iTunes;
    }
    hostCalls()->contentChanged();
    // Write failures keep their code so that callers can recognise them; any other error becomes
    // -1, as when the folders fail in an ordinary way and iTunes succeeds.
    return isWriteFailure(rc) ? rc : rc != 0 ? -1 : 0;
}

int ZELTA_MAC_DMS_Lib::AddContentWithThread()
{
    // Done on the calling thread, so the database and thumbnail folders are already reset when the
    // scan begins and when this method returns.
    hostCalls()->rebuildDatabase();
    resetTmpUserFuction();
    std::thread([this] {
        // Linux takes at most 15 characters for a thread name and rejects longer ones; this one
        // has 11.
        pthread_setname_np(pthread_self(), "qm-dms-scan");
        // The engine serves already: the delegate hears of a library the disk could not take.
        if (const int rc = innerProcess(); isWriteFailure(rc))
            tellDelegateError(rc);
    }).detach();
    return 0;
}

bool ZELTA_MAC_DMS_Lib::isWriteFailure(int code)
{
    return code == ZLT_HTTP_ERR_DISK_FULL || code == ZLT_HTTP_ERR_WRITE_FAILED;
}

void ZELTA_MAC_DMS_Lib::logWriteFailure(int code)
{
    // Any code but the disk-full one gets the second message, so check with isWriteFailure before
    // calling.
    qm::log(code == ZLT_HTTP_ERR_DISK_FULL
                ? "[Engine] the disk of the media database is full: registration stops, the library is not complete"
                : "[Engine] the media database could not be written: registration stops, the library is not complete");
}

QString ZELTA_MAC_DMS_Lib::getApplicationName() const
{
    return QCoreApplication::applicationName() + QStringLiteral(".app");
}

qint64 ZELTA_MAC_DMS_Lib::tempFolderSize(const QString &path) const
{
    // Measures two levels above the path: for /a/b/c, dir() gives /a/b and cdUp() moves to /a,
    // whose files are summed with those of its subfolders. For /a there is nothing above the root,
    // and the result is 0.
    QDir dir = QFileInfo(path).dir();
    if (!dir.cdUp())
        return 0;
    qint64 total = 0;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// ---- host callbacks ----

int ZELTA_MAC_DMS_Lib::NotifyCB(int event, intptr_t value, int)
{
    // Only logs, and always answers 0. For event 16 a negative value means failed registration,
    // 100 a completed one, and the rest is reported as an engine stop; events other than 16 and
    // 200 are ignored.
    if (event == 200) {
        qm::log("allow callback ....");
    } else if (event == 16) {
        if (value < 0)
            qm::log("[Engine] Notify - failed to register media !!!");
        else if (value == 100)
            qm::log("[Engine] Notify - completed register media !!!");
        else
            qm::logf("[Engine] complete Engine stop ... [%d]", static_cast<int>(value));
    }
    return 0;
}

void ZELTA_MAC_DMS_Lib::DeviceCB(int32_t, int32_t, const char *ip, const char *agent)
{
    // A plain C callback has no object, so the delegate is found through the shared instance. Null
    // texts become empty strings, and without a delegate the notice is dropped.
    if (const auto d = sharedInstance().delegate())
        d->notifiedAllowDeviceInfo(QString::fromUtf8(ip ? ip : ""), QString::fromUtf8(agent ? agent : ""));
}
