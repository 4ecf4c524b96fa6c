#pragma once
// The one object through which the application drives its media server: identity and content
// settings, start and stop of the engine through the host, rebuild or reuse of the media
// database, registration of the shared folders and of the iTunes library, the allowed-device
// table, the SSDP announcements, the server's unique device name, and the local-browse pages.
//
// Result codes: 0 success; -1 already started, configuration, creation or engine start failed;
// -3 engine creation answered -3; -1001 folders are used but none are set; -1101 a reuse start
// without a usable database; -1008 and -1009 the database did not take the content (a full disk,
// another write failure); -2001 and -2002 (to the delegate) a file path or file name of 256
// characters or more.

#include "mediahost/LMCContainer.h"
#include "mediahost/LMCItem.h"
#include "mediahost/LMCObjectArray.h"
#include "mediahost/MacDMSDelegate.h"
#include "mediahost/ZLT_HTTP_Interface.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The host calls that registration and refresh make; tests replace them with recording ones.
class MediaHostCalls
{
public:
    virtual ~MediaHostCalls() = default;
    virtual int addMediaInfo(ZLT_MediaList *list, int dbId) { return ZLT_HTTP_AddMediaInfoFromMediaLibrary(list, dbId); }
    virtual int addMediaInfoITunes(ZLT_MediaList *list, int dbId)
    {
        return ZLT_HTTP_AddMediaInfoFromMediaLibraryiTunes(list, dbId);
    }
    virtual int updateCategories(int dbId) { return ZLT_updateDBforKXOnlyiOS(dbId); }
    virtual int startEngine() { return ZLT_HTTP_StartEngine(); }
    virtual int sendAlive() { return ZLT_HTTP_SendAlive(); }
    virtual int sendByebye() { return ZLT_HTTP_SendByebye(); }
    virtual void setSyncState(int state) { ZLT_HTTP_SetSyncState(state); }
    // The content was registered anew (after a start's or a refresh's registration).
    virtual void contentChanged() { ZLT_HTTP_ContentChanged(); }
    // Every table of the main database emptied, dropped and made again.
    virtual void rebuildDatabase()
    {
        ZLT_HTTP_DropFileDB(ZLT_DB_MAIN);
        ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
    }
};

class ZELTA_MAC_DMS_Lib
{
public:
    static ZELTA_MAC_DMS_Lib &sharedInstance();
    // The application's bundle identifier, which names the media server's folders.
    static QString bundleIdentifier();

    // ---- properties ----
    int current_status() const { return m_currentStatus.load(); }
    // Sets the shared instance's status.
    static int setCurrentStatus(int status);
    std::shared_ptr<MacDMSDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<MacDMSDelegate> &delegate);
    bool logOnOff() const { return m_logOnOff.load(); }
    void setLogOnOff(bool on) { m_logOnOff = on; }
    QString zlt_devName() const;
    void setZlt_devName(const QString &v);
    QString zlt_manufacture() const;
    QString zlt_manufactureURL() const;
    QString zlt_modelName() const;
    QString zlt_modelDesc() const;
    QString zlt_modelNum() const;
    QString zlt_modelUrl() const;
    QString zlt_SerialNum() const;
    QString zlt_iconPath() const;
    int start_mode() const { return m_startMode.load(); }
    QString zlt_UserDirPath() const;
    void setZlt_UserDirPath(const QString &v);
    int usedFolder() const { return m_usedFolder.load(); }
    void setUsedFolder(int v) { m_usedFolder = v; }
    int usedItunes() const { return m_usedItunes.load(); }
    void setUsedItunes(int v) { m_usedItunes = v; }
    QString zlt_devUUID() const;
    QList<QUrl> zlt_UserDirPaths() const;
    uint8_t isAllow() const { return m_isAllow.load(); }
    void setIsAllow(uint8_t v) { m_isAllow = v ? 1 : 0; }
    uint8_t dbRefresh() const { return m_dbRefresh.load(); }

    // ---- life cycle and identity ----

    // 0; -1 (nothing stored) when any of the first eight is missing or empty. The model name is
    // stored as "RZLT_" + modelName; the UUID as given.
    int ZLT_DMS_SetInfo(const QString &name, const QString &manufacture, const QString &manufactureUrl,
                        const QString &modelName, const QString &modelDesc, const QString &modelNum,
                        const QString &modelUrl, const QString &serialNum, const QString &uuid);
    // 0; -1 for an empty folder text.
    int ZLT_DMS_AddDeviceIcon(const QString &iconFolder);
    int ZLT_DMS_SetMediaPathList(const QList<QUrl> &folders);
    QList<QUrl> ZLT_DMS_GetMediaPath() const;
    // 1 folders, 2 iTunes, 3 both, anything else neither. 0.
    int ZLT_DMS_SetRegisterContentType(int type);
    // Mode 1 rebuilds the database and registers the content before the engine starts, mode 2
    // reuses the database, mode 0 starts the engine and registers on a thread of its own, mode 5
    // repeats the last mode. 0 started; -1 this facade's engine runs already or the engine start
    // failed (then it is stopped and terminated, status 0, and a later start can succeed);
    // ZLT_HTTP_ERR_DISK_FULL or ZLT_HTTP_ERR_WRITE_FAILED when a rebuild's registration could
    // not be stored (stopped and terminated in the same way);
    // -1001 folders used but none set (modes 0, 1); -1101 a reuse without database. Whether
    // another copy of the application runs is the single-instance lock's answer, not this one's.
    int ZLT_DMS_Start(int mode);
    int ZLT_DMS_Stop();
    int ZLT_DMS_GetCurrentStatus();
    // "uuid:" and the identifier while started; null otherwise.
    QString ZLT_DMS_getUDN() const;
    QString ZLT_DMS_generateUUID();
    // Byebye, rebuild while descriptions are refused (media is still served), alive. 0; the
    // host's write failure when the database did not take the content (the delegate is not
    // told that registration finished).
    int ZLT_DMS_RefreshContents();
    void ZLT_DMS_GetLibVerInfo() const;

    // ---- allowed devices and announcements ----

    int ZLT_DMS_AddDeviceAllowed(const QString &ip, const QString &agent, int isAllow);
    int ZLT_DMS_UpdateDeviceAllowed(const QString &ip, const QString &agent, int isAllow);
    int ZLT_DMS_RemoveDeviceAllowed(const QString &ip, const QString &agent);
    int ZLT_DMS_RemoveAllDeviceAllowed();
    void ZLT_DMS_SetAccessAllDevice(int flag);
    int ZLT_DMS_IsAllowedAccessAllDevices() const;
    int ZLT_DMS_SendAlive();
    int ZLT_DMS_SendAliveMac(const QString &hwAddress);

    // ---- identity hand-over, folders, helpers ----

    int DLNAServerSetDevName(const QString &text);
    int DLNAServerSetManufacture(const QString &text);
    int DLNAServerSetManufactureUrl(const QString &text);
    int DLNAServerSetModelDesc(const QString &text);
    int DLNAServerSetModelName(const QString &text);
    int DLNAServerSetModelUrl(const QString &text);
    int DLNAServerSetModelNumber(const QString &text);
    int DLNAServerSetSerialNumber(const QString &text);
    int DLNAServerSetDeviceUDN(const QString &text);
    int DLNAServerCreate();
    int DLNAServerSetDeviceName(const QString &name);
    QString DLNAServerGetDeviceName() const;
    QString ZLT_DMS_MakeMD5(const QString &text) const;
    // $XDG_CACHE_HOME/Quillmesh/artwork/itl, $XDG_CACHE_HOME/Quillmesh/artwork/Users (thumbnails,
    // emptied at every rebuild) and $XDG_DATA_HOME/Quillmesh/database (the database, which also
    // keeps the favourites), made on demand.
    QString generateiTunesThumbnailPath() const;
    QString generateUsersThumbnailPath() const;
    QString generateDBfilePath() const;
    // $XDG_CACHE_HOME/Quillmesh and $XDG_DATA_HOME/Quillmesh, not made.
    static QString cacheFolder();
    static QString dataFolder();
    // Moves what earlier starts left outside the XDG folders (<pictures>/<bundle id>/{itl,Users},
    // <caches>/<bundle id>/Documents) into the folders above and removes the emptied folders;
    // logs each move. Nothing moves onto files already in place. Run once at start, before the
    // media server starts.
    static void moveFilesOfEarlierStarts();
    QString makeFolderPath(const QString &folder, const QString &name) const;
    void removeAndMakePath(const QString &path) const;
    void resetTmpUserFuction() const;
    // Registers the folders, then the iTunes library, as the settings ask. 0; -1 when the engine
    // start that ends a rebuild failed; ZLT_HTTP_ERR_DISK_FULL or ZLT_HTTP_ERR_WRITE_FAILED when
    // the database did not take the content (registration stops at the first such batch).
    int innerProcess();
    // Whether a code is one of the host's write failures.
    static bool isWriteFailure(int code);
    // Rebuilds the database and registers on a thread of its own. 0 at once.
    int AddContentWithThread();
    QString getApplicationName() const;
    qint64 tempFolderSize(const QString &path) const;

    // ---- shared-folder registration ----

    // Scan, register in batches of 50, build the categories; starts the engine in a rebuild start
    // and tells the delegate. 0; -1 when the engine start failed.
    int addedUserFolderDatas();
    // The same without the engine start (a refresh). 0.
    int addedUserFolderDatasOnly();
    // The music files below the folders, in folder order.
    QStringList multiDirectoryScanning(const QList<QUrl> &folders) const;
    // One batch. 0; -1 for an empty batch.
    int addedUserFolderDatasSubProcess(const QStringList &paths);
    // Writes the file's embedded artwork as a JPEG at thumbPath (nothing without artwork).
    void makeThumbnail(const QString &path, const QString &thumbPath) const;
    // Whether a lower-cased extension is one of the music extensions.
    static bool isMusicExtension(const QString &extension);
    // How many threads read the files of a registration (0: as many as suit the machine).
    void setFolderReaderThreads(int threads) { m_folderReaderThreads = threads; }

    // ---- iTunes library registration ----

    int addedItunesData();
    int addedItunesDataOnly();
    int addeditunesDataSubProcess(const QList<QVariantMap> &tracks);
    // Writes the first image as a JPEG thumbnail (a square image above 200 x 200 at 200 x 200).
    void saveImage(const QString &thumbPath, const QList<QImage> &images) const;

    // ---- local browse (each opens the media database first when needed) ----

    std::optional<QList<LMCItem>> ZLT_LMC_GetSongs(int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetSongsByArtist(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetArtistList(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetAlbumList(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetGenreList(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetYearList(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetFolderList(int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetArtistSearch(const QString &text, int start, int count);
    std::optional<QList<LMCContainer>> ZLT_LMC_GetAlbumSearch(const QString &text, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetContentsOfYear(const QString &containerId, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second, int start,
                                                         int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetSearchByArtist(const QString &text, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count);
    std::optional<QList<LMCItem>> ZLT_LMC_GetFavouritesList(int start, int count);
    std::optional<LMCItem> ZLT_LMC_GetObjectInfo(const QString &songId);
    int ZLT_LMC_AddSongToFavourites(const QString &songId);
    int ZLT_LMC_RemoveSongFromFavourites(const QString &songId);
    std::optional<LMCObjectArray> ZLT_LMC_Browse(const QString &object, const QString &filter, int start, int count,
                                                 const QString &sort, const QString &search);

    // The host calls of registration (null restores the real host).
    void setHostCalls(std::shared_ptr<MediaHostCalls> calls);

    // The host's callbacks.
    static int NotifyCB(int event, intptr_t value, int extra);
    static void DeviceCB(int32_t reserved1, int32_t reserved2, const char *ip, const char *agent);

private:
    ZELTA_MAC_DMS_Lib();

    struct Identity {
        QString devName, manufacture, manufactureURL, modelName, modelDesc, modelNum, modelUrl, serialNum;
        QString iconPath, userDirPath, devUUID;
        QList<QUrl> userDirPaths;
    };
    Identity identity() const;
    std::shared_ptr<MediaHostCalls> hostCalls() const;
    void tellDelegateDone();
    void tellDelegateError(int code);
    // Start the engine now; a failure stops and terminates it. 0 or -1.
    int startEngineOrUndo();
    void undoStart();
    // Categories, then (a rebuild start) the engine, then the delegate. 0; -1 when the engine
    // failed; a write failure (the delegate is not told: the library is not up to date).
    int finishRegistration(bool startForm, const char *beforeCategories, const char *afterCategories);
    int registerUserFolders(bool startEngine);
    // Reports the paths too long to register, then hands the records read of the others (in
    // their order) to the host as one batch, under the object lock.
    // 0, or the host's write failure (ZLT_HTTP_ERR_DISK_FULL, ZLT_HTTP_ERR_WRITE_FAILED).
    int handOverFolderBatch(const QStringList &paths, std::vector<std::unique_ptr<ZLT_MediaInfo>> records);
    static void logWriteFailure(int code);
    int folderReaderThreads() const;
    int registerITunes(bool startForm);
    void Inner_LMC_DBCheck();
    std::optional<QList<LMCItem>> songsOf(const std::optional<LMCObjectArray> &page) const;
    std::optional<QList<LMCContainer>> containersOf(const std::optional<LMCObjectArray> &page) const;
    std::optional<QList<LMCItem>> childSongs(const QString &containerId, const QString &sort, int start, int count);
    std::optional<QList<LMCContainer>> childContainers(const QString &containerId, const QString &search, int start,
                                                       int count);
    std::optional<QList<LMCItem>> searchSongs(const QString &field, const QString &property, const QString &text,
                                              int start, int count);
    int allowCall(const QString &ip, const QString &agent, int (*call)(const char *, const char *, int), int flag);

    std::atomic<int> m_currentStatus{0};
    std::atomic<bool> m_logOnOff{false};
    std::atomic<int> m_startMode{0};
    std::atomic<int> m_usedFolder{0};
    std::atomic<int> m_usedItunes{1};
    std::atomic<uint8_t> m_isAllow{0};
    std::atomic<uint8_t> m_dbRefresh{0};
    std::atomic<int> m_folderReaderThreads{0};

    // Guards the text and list properties, the delegate and the host calls.
    mutable QMutex m_propertyMutex;
    Identity m_identity;
    std::weak_ptr<MacDMSDelegate> m_delegate;
    std::shared_ptr<MediaHostCalls> m_hostCalls;

    // The object lock: every hand-over of a batch to the host runs under it.
    std::recursive_mutex m_objectLock;
};
