// The shared folders of the media server, their watch and the content refresh.

#include "mediahost/QJDMSManager.h"

#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxSharedFolders = 10;

void stampTime(QCryptographicHash &hash, const struct stat &st)
{
    // Seconds, nanoseconds and size go in as three 64-bit values, so two changes within the same
    // second still give different stamps where the file system records nanoseconds.
    const qint64 times[] = {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size)};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(times), sizeof times));
}

// Adds every folder below `folder` (a path ending in "/") with its modification time, in name
// order, following folder links once each as the scan does. Files are not looked at: adding,
// removing or renaming one changes its folder's time, and a folder costs one look however many
// songs it holds.
void stampFolders(const std::string &folder, std::set<std::pair<dev_t, ino_t>> &seen, QCryptographicHash &hash)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        hash.addData(QByteArrayView("\1unreadable", 11));
        return;
    }
    std::vector<std::string> folders;
    while (const dirent *entry = readdir(dir)) {
        const unsigned char type = entry->d_type;
        // Links and entries of unknown type are kept because some file systems don't report a
        // type; the stat below decides whether they lead to a folder.
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            folders.emplace_back(entry->d_name);
    }
    // Closed before the recursion, so a deep tree does not hold one open handle per level.
    closedir(dir);
    // readdir promises no order; without sorting, an unchanged folder could give a different
    // stamp.
    std::sort(folders.begin(), folders.end());
    for (const std::string &name : folders) {
        const std::string path = folder + name;
        struct stat st = {};
        // The device and inode pair identifies a folder whatever path leads to it, so a link back
        // to a parent is skipped and the recursion ends.
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        hash.addData(QByteArrayView(path.c_str(), qsizetype(path.size() + 1)));
        stampTime(hash, st);
        stampFolders(path + "/", seen, hash);
    }
}

QStringList components(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

// Builds a SHA-1 over the content type, the paths and their times, so that two stamps can be
// compared to see whether the shared content changed without scanning it. Folders count for types
// 1 and 3, the library file for types 2 and 3. The order of the folders matters, as they are
// hashed in the order given.
QString QJDMSManager::sharedContentStamp(const QStringList &folders, int contentType, const QString &iTunesLibrary)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(contentType));
    const auto addPath = [&hash](const QByteArray &path, const struct stat *st) {
        // The extra byte is the terminating zero. It separates a path from what follows, so
        // differently split texts can't run together into the same bytes.
        hash.addData(QByteArrayView(path.constData(), path.size() + 1));
        if (st)
            stampTime(hash, *st);
        else
            hash.addData(QByteArrayView("\1missing", 8));
    };
    if (contentType == 1 || contentType == 3) {
        for (const QString &folder : folders) {
            QByteArray root = QFile::encodeName(folder);
            if (!root.endsWith('/'))
                root += '/';
            struct stat st = {};
            const bool there = stat(root.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            // A missing folder leaves a marker instead of a time, so its disappearance and its
            // return both change the stamp.
            addPath(root, there ? &st : nullptr);
            if (!there)
                continue;
            std::set<std::pair<dev_t, ino_t>> seen = {{st.st_dev, st.st_ino}};
            stampFolders(root.toStdString(), seen, hash);
        }
    }
    if (contentType == 2 || contentType == 3) {
        const QByteArray library = QFile::encodeName(iTunesLibrary);
        struct stat st = {};
        addPath(library, stat(library.constData(), &st) == 0 ? &st : nullptr);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Shares a folder while keeping the list free of nested ones. A folder below a shared one is
// refused; shared folders below the new one are removed first, so adding /music replaces
// /music/rock and /music/jazz. The new list is saved only when the engine accepts it; otherwise
// the new path is taken out again.
bool QJDMSManager::addMusicLibraryPath(const QString &path)
{
    if (path.isEmpty()) {
        qm::log("Log:Music Library path can't be  empty. Please, set it correctly.");
        return false;
    }
    if (m_musicLibraryPathList.contains(path) && m_delegate) {
        m_delegate->showAlertWithError(alertError(qm::localized("COM_DID_MAIN_NOTICE"),
                                                  qm::localized("HTS_SID_FOLDER_ALREADY_SELECTED")));
        return false;
    }
    // Collected first and removed afterwards, because removeMusicLibraryPath changes the list this
    // loop walks.
    QStringList inside;
    for (const QString &shared : std::as_const(m_musicLibraryPathList)) {
        const int relation = compareFolderPath(path, shared);
        if (relation == 1) {
            if (m_delegate)
                m_delegate->showAlertWithError(
                    alertError(QStringLiteral("Notice"), QStringLiteral("Upper folder is already set as a shared folder.")));
            return false;
        }
        if (relation == 0)
            inside << shared;
    }
    for (const QString &shared : std::as_const(inside))
        removeMusicLibraryPath(shared);

    m_musicLibraryPathList << path;
    // Without a delegate, a path that is already shared passes the first test and compares as 2 in
    // the loop, so the repeated entry is dropped here.
    m_musicLibraryPathList.removeDuplicates();
    std::sort(m_musicLibraryPathList.begin(), m_musicLibraryPathList.end());

    bool result = true;
    if (m_facade->ZLT_DMS_SetMediaPathList(getMusicLibraryURLList()) != kQJDMSLibrarySetMediaPathListSuccessful) {
        m_musicLibraryPathList.removeAll(path);
        qm::log(QStringLiteral("Error:FAIL: Add new path: %1").arg(path));
        result = false;
    } else {
        defaults().setList(kQJDMSManagerMusicLibraryKey, QVariantList(m_musicLibraryPathList.begin(),
                                                                      m_musicLibraryPathList.end()));
        setIsMusicLibraryUpdated(false);
        // A running refresh works on a copy of the folder list taken when it started, so one more
        // has to follow to pick up this folder.
        if (m_refreshRunning)
            m_refreshAgain = true;
    }
    isSharedFoldersLimitReached();
    m_contentIsChanged = result;
    return result;
}

bool QJDMSManager::removeMusicLibraryPath(const QString &path)
{
    if (path.isEmpty()) {
        qm::log("Log:Music Library path can't be  empty. Please, set it correctly.");
        return false;
    }
    m_musicLibraryPathList.removeAll(path);
    bool result = true;
    if (m_facade->ZLT_DMS_SetMediaPathList(getMusicLibraryURLList()) != kQJDMSLibrarySetMediaPathListSuccessful) {
        qm::log(QStringLiteral("Error:FAIL: remove path: %1").arg(path));
        qm::log(QStringLiteral("Error:FAIL: path list now is: %1").arg(m_musicLibraryPathList.join(QStringLiteral(", "))));
        result = false;
    } else {
        defaults().setList(kQJDMSManagerMusicLibraryKey, QVariantList(m_musicLibraryPathList.begin(),
                                                                      m_musicLibraryPathList.end()));
        setIsMusicLibraryUpdated(false);
        if (m_refreshRunning)
            m_refreshAgain = true;
    }
    // A folder no longer shared is no longer watched.
    if (m_watcher)
        updateWatchedFolders();
    isSharedFoldersLimitReached();
    m_contentIsChanged = result;
    return result;
}

// Tells how a new folder relates to a shared one: 0 when it contains the shared one, 1 when it
// lies inside it, 2 when they are the same, 3 when they are unrelated. Whole path components are
// compared, so /music and /music2 give 3, and a trailing slash makes no difference.
int QJDMSManager::compareFolderPath(const QString &newPath, const QString &sharedPath)
{
    const QStringList n = components(newPath);
    const QStringList e = components(sharedPath);
    if (n == e)
        return 2;
    const qsizetype common = std::min(n.size(), e.size());
    if (n.mid(0, common) != e.mid(0, common))
        return 3;
    return n.size() < e.size() ? 0 : 1;
}

QList<QUrl> QJDMSManager::getMusicLibraryURLList() const
{
    QList<QUrl> urls;
    for (const QString &path : m_musicLibraryPathList) {
        const QUrl url(QStringLiteral("file://localhost%1/").arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))));
        if (url.isValid())
            urls << url;
    }
    return urls;
}

// Also tells the view: the add button goes off at the tenth folder and comes back on at nine.
// Adding and removing call it for that effect and ignore the result.
bool QJDMSManager::isSharedFoldersLimitReached()
{
    const bool reached = m_musicLibraryPathList.size() >= kMaxSharedFolders;
    if (m_loaderDelegate)
        m_loaderDelegate->changeAddFolderButtonStatus(!reached);
    return reached;
}

void QJDMSManager::watchFoldersForChanges(const QList<QUrl> &urls)
{
    // Type 2 uses no folders, so there is nothing to watch. This returns before the old watcher is
    // dropped; restartFSEventStream therefore drops it itself first.
    if (m_sourceContentType == 2 || urls.isEmpty())
        return;
    invalidateFSEventStream();
    m_watcher = new QFileSystemWatcher;
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    // The watcher is also the context object, so deleting it ends the connection. Its folders are
    // updated first, so that a newly created subfolder is watched as well.
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, [weak](const QString &) {
        if (auto self = weak.lock()) {
            self->updateWatchedFolders();
            self->scheduleWatchedChange();
        }
    });
    updateWatchedFolders();
}

QStringList QJDMSManager::watchedFolders() const
{
    return m_watcher ? m_watcher->directories() : QStringList();
}

// Brings the watcher in line with the shared folders and their subfolders as they are on disk now.
// QFileSystemWatcher does not look below a folder, so subfolders are added one by one. Only the
// differences are applied, which leaves existing watches in place. m_watcher must not be null
// here.
void QJDMSManager::updateWatchedFolders()
{
    QSet<QString> wanted;
    for (const QUrl &url : getMusicLibraryURLList()) {
        QString root = url.path();
        // The URLs end in a slash; without it the root has the same form as the paths from the
        // iterator. A bare "/" is kept.
        if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        if (!QFileInfo(root).isDir())
            continue;
        wanted.insert(root);
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext())
            wanted.insert(it.next());
    }
    const QStringList current = m_watcher->directories();
    QStringList gone;
    for (const QString &dir : current)
        if (!wanted.contains(dir))
            gone << dir;
    // Qt prints a warning when it is handed an empty list, here and for the additions below.
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &dir : std::as_const(wanted))
        if (!current.contains(dir))
            added << dir;
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void QJDMSManager::scheduleWatchedChange()
{
    // A burst of changes within the latency gives one refresh.
    if (m_watchEventPending)
        return;
    m_watchEventPending = true;
    // invalidateFSEventStream raises the generation, so a timer started for an earlier watcher
    // returns without refreshing and without clearing the pending flag of the new one. The delay
    // runs from the first change of a burst and is not restarted by later ones.
    const quint64 generation = m_watchGeneration;
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().after(m_env.folderEventLatency, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->m_watchGeneration != generation)
            return;
        self->m_watchEventPending = false;
        const int type = self->m_sourceContentType;
        if (type == 1 || type == 3)
            self->refreshContents();
    });
}

void QJDMSManager::invalidateFSEventStream()
{
    if (!m_watcher)
        return;
    delete m_watcher;
    m_watcher = nullptr;
    ++m_watchGeneration;
    m_watchEventPending = false;
}

void QJDMSManager::restartFSEventStream()
{
    invalidateFSEventStream();
    watchFoldersForChanges(getMusicLibraryURLList());
}

// Starts a rescan when the engine status is 1 and otherwise does nothing. The scan runs on the
// global queue, while the loader and the final state changes go back to the main queue and end in
// refreshFinished.
void QJDMSManager::refreshContents()
{
    if (m_facade->ZLT_DMS_GetCurrentStatus() != 1)
        return;
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().async([weak] {
        if (auto self = weak.lock(); self && self->m_env.pauseLibrarySpeakers)
            self->m_env.pauseLibrarySpeakers();
    });
    // One refresh at a time; what changes meanwhile is taken by one more refresh after it.
    if (m_refreshRunning) {
        m_refreshAgain = true;
        return;
    }
    m_refreshRunning = true;
    // The worker holds the facade itself and locks the manager just for short steps, so a long
    // scan neither loses the facade nor keeps the manager alive.
    std::shared_ptr<QJDMSFacade> facade = m_facade;
    const QStringList folders = m_musicLibraryPathList;
    const int contentType = m_sourceContentType;
    qm::globalQueue().async([weak, facade, folders, contentType] {
        qm::mainQueue().async([weak] {
            if (auto self = weak.lock(); self && self->m_loaderDelegate)
                self->m_loaderDelegate->showLoader();
        });
        if (auto self = weak.lock()) {
            self->m_refreshContentsInProgress = true;
            self->beginRebuild(folders, contentType);
        }
        const int first = facade->ZLT_DMS_RefreshContents();
        int last = first;
        // A result of -1 gets one second try, and the result of that try is what refreshFinished
        // judges.
        if (first == -1)
            last = facade->ZLT_DMS_RefreshContents();
        if (auto self = weak.lock())
            self->m_refreshContentsInProgress = false;
        qm::mainQueue().async([weak, last] {
            if (auto self = weak.lock())
                self->refreshFinished(last);
        });
        qm::log(QStringLiteral("Log:======================== Refresh contents in DMS engine return value: %1").arg(first));
    });
}

void QJDMSManager::refreshFinished(int result)
{
    if (isLibraryWriteFailure(result)) {
        // The database holds part of the library: it is not served as if it were whole. The
        // server stops and says why; the next start scans again.
        const QJDMSError error = errorWithResult(result);
        qm::log(QStringLiteral("Error:Refresh failed: %1").arg(error.localizedDescription()));
        stopEngineScheduleTimer(false, 0.0f);
        if (m_delegate)
            m_delegate->errorHappened(error);
    }
    if (m_loaderDelegate) {
        m_loaderDelegate->hideLoader();
        qm::NotificationCenter::defaultCenter().post(QStringLiteral("kDMSRefreshContentsDone"));
    }
    // Cleared before the follow-up, since refreshContents would otherwise just set m_refreshAgain
    // and start nothing. After the stop above, the follow-up depends on the engine status that
    // refreshContents tests.
    m_refreshRunning = false;
    if (m_refreshAgain) {
        m_refreshAgain = false;
        refreshContents();
    }
}
