// Registration of the shared folders: the walk, the tags, the artwork and the batches.

#include "mediahost/ZELTA_MAC_DMS_Lib.h"

#include "mediahost/ArtworkReader.h"
#include "mediahost/FolderRecordReader.h"
#include "mediahost/MediaInfoRecord.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace qm::mediahost;

namespace {

// Turns the shared folders into rows of the media database. The folders are walked into one
// ordered list of music paths, a reader works ahead through that list on its own threads, and the
// calling thread takes the finished records batch by batch and passes them to the host. Paths and
// records are matched by position only, so batches must be taken in list order and in full. A
// write failure ends the run before the finishing step, which is otherwise done here only when no
// iTunes registration follows.
const QSet<QString> kMusicExtensions = {
    QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("ogg"),
    QStringLiteral("wma"),  QStringLiteral("midi"), QStringLiteral("mid"),  QStringLiteral("mpa"),
    QStringLiteral("ape"),  QStringLiteral("aac"),  QStringLiteral("m4a"),  QStringLiteral("3gp"),
    QStringLiteral("aif"),  QStringLiteral("aifc"), QStringLiteral("aiff")};

// The lower-cased text after the name's last dot; "" without one (or for a name starting with it).
QString lowerExtension(const QString &name)
{
    // "Live.At.Home.FLAC" has its last dot at 12 and gives "flac"; a name that ends in a dot gives
    // an empty text.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

using FolderKey = std::pair<dev_t, ino_t>;

// Walks the folder (path ending in "/"), following folder links once each: a link back to a
// folder already walked is passed over, so link loops end. Only regular files count.
void walk(const std::string &folder, std::set<FolderKey> &walked, QStringList &out)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        qm::logf("[Engine] cannot read folder %s", folder.c_str());
        return;
    }
    // The names are collected and the directory closed before any subfolder is entered, so one
    // directory handle is open at a time however deep the tree goes.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order; sorting by bytes gives the same list, and so the same batches,
    // for an unchanged folder.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = folder + name;
        struct stat st = {};
        // stat follows links, so a link to a file counts as that file, and a link without a target
        // fails here and is passed over.
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Inode numbers repeat across file systems, so the device belongs to the key. The
            // insert fails for a folder already walked, which ends the recursion.
            if (walked.insert({st.st_dev, st.st_ino}).second)
                walk(path + "/", walked, out);
        } else if (S_ISREG(st.st_mode)) {
            const QString text = QFile::decodeName(QByteArray::fromStdString(path));
            if (ZELTA_MAC_DMS_Lib::isMusicExtension(lowerExtension(QFile::decodeName(name.c_str()))))
                out.append(text);
        }
    }
}

// The folder text of a folder URL, ending in "/".
QString folderText(const QUrl &url)
{
    // Percent escapes are undone before the path is cut out: "My%20Songs" becomes "My Songs". The
    // closing slash is needed because walk joins folder and name without adding one.
    QString text = pathOfFileUrl(QUrl::fromPercentEncoding(url.toEncoded()));
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

} // namespace

// The comparison is exact, so callers must lower the case first: "mp3" is found, "MP3" is not.
bool ZELTA_MAC_DMS_Lib::isMusicExtension(const QString &extension)
{
    return kMusicExtensions.contains(extension);
}

QStringList ZELTA_MAC_DMS_Lib::multiDirectoryScanning(const QList<QUrl> &folders) const
{
    QStringList out;
    for (const QUrl &url : folders) {
        const std::string folder = QFile::encodeName(folderText(url)).toStdString();
        // The set starts afresh for each shared folder, so a folder reachable from two of them is
        // listed under both.
        std::set<FolderKey> walked;
        struct stat st = {};
        // The root is entered before the walk, otherwise a link inside it that points back to it
        // would list its files a second time.
        if (stat(folder.c_str(), &st) == 0)
            walked.insert({st.st_dev, st.st_ino});
        walk(folder, walked, out);
    }
    return out;
}

int ZELTA_MAC_DMS_Lib::registerUserFolders(bool startForm)
{
    qm::log("[Engine] start of UserFolder files add process");
    const QStringList paths = multiDirectoryScanning(zlt_UserDirPaths());
    qm::logf("arrs count is [%d]", static_cast<int>(paths.size()));
    int failure = 0;
    if (paths.isEmpty()) {
        // An empty list returns from this call at once and is no failure; the finishing step below
        // is still reached.
        addedUserFolderDatasSubProcess(paths);
    } else {
        // The files are read ahead on the reader's threads; this thread hands the batches over.
        FolderRecordReader reader(paths, generateUsersThumbnailPath(), folderReaderThreads());
        inBatches(paths, [&](const QStringList &batch) {
            // The first failure is kept and turns the remaining calls into no-ops, so nothing more
            // is written to a database that has refused a batch.
            if (failure == 0)
                failure = handOverFolderBatch(batch, reader.take(batch.size()));
        });
    }
    if (failure != 0) {
        logWriteFailure(failure);
        return failure;
    }
    if (m_usedFolder != 1 || m_usedItunes == 1)
        return 0; // the iTunes registration that follows finishes the run
    return finishRegistration(startForm, startForm ? "[Engine] end of UserFolder files add process" : nullptr,
                              startForm ? "[Engine] end of UserFolder files end process" : nullptr);
}

int ZELTA_MAC_DMS_Lib::addedUserFolderDatas()
{
    return registerUserFolders(true);
}

int ZELTA_MAC_DMS_Lib::addedUserFolderDatasOnly()
{
    registerUserFolders(false);
    return 0;
}

// Handles all the given paths as one batch and leaves categories and engine alone; those belong to
// the finishing step of a whole run.
int ZELTA_MAC_DMS_Lib::addedUserFolderDatasSubProcess(const QStringList &paths)
{
    if (paths.isEmpty())
        return -1;
    FolderRecordReader reader(paths, generateUsersThumbnailPath(), folderReaderThreads());
    handOverFolderBatch(paths, reader.take(paths.size()));
    return 0;
}

// records must hold an entry for each path, at the same index; an entry may be null.
int ZELTA_MAC_DMS_Lib::handOverFolderBatch(const QStringList &paths, std::vector<std::unique_ptr<ZLT_MediaInfo>> records)
{
    RecordBatch batch;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A path that is too long is reported and skipped, and its record is dropped with the
        // vector; the rest of the batch still goes out.
        if (const int error = FolderRecordReader::lengthError(paths[i], QFileInfo(paths[i]).fileName())) {
            tellDelegateError(error);
            continue;
        }
        if (records[static_cast<size_t>(i)])
            batch.add(std::move(records[static_cast<size_t>(i)]));
    }
    qm::logf("[Engine] added count is [%d]", batch.count());
    qm::log("[Engine] user folder files Regist [start]");
    int rc = 0;
    {
        // Only the host call needs the lock; the checks above run without it. The batch is
        // declared outside this block so that its records outlive the call that uses the list.
        std::lock_guard lock(m_objectLock);
        ZLT_MediaList list = batch.list();
        rc = hostCalls()->addMediaInfo(&list, ZLT_DB_MAIN);
    }
    qm::log("[Engine] user folder files Regist [end]");
    // Only a write failure stops the run; any other answer of the host is turned into 0 and the
    // next batch follows.
    return isWriteFailure(rc) ? rc : 0;
}

int ZELTA_MAC_DMS_Lib::folderReaderThreads() const
{
    const int threads = m_folderReaderThreads.load();
    return threads > 0 ? threads : FolderRecordReader::defaultThreads();
}

void ZELTA_MAC_DMS_Lib::makeThumbnail(const QString &path, const QString &thumbPath) const
{
    // The last picture that decodes wins.
    writeLastPicture(embeddedPictures(path), thumbPath);
}
