/*
 * Reads media-info records on worker threads and hands them out in path order. Each worker claims
 * the next index under m_lock, reads that file unlocked and stores the result in the slot of the
 * same index. take waits for the slots in turn, then advances m_taken, which gives the workers
 * room to read further ahead.
 */
#include "mediahost/FolderRecordReader.h"

#include "mediahost/ArtworkReader.h"
#include "mediahost/MediaInfoRecord.h"
#include "mediahost/TagLibPort.h"

#include <QFileInfo>
#include <QThread>

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace qm::mediahost {

namespace {

// The first four characters of a year of 6 or 8, a year of 4 as it is, else "".
QString recordYear(const QString &year)
{
    // "20240131" and "202401" give "2024"; "24" gives "".
    if (year.size() == 6 || year.size() == 8)
        return year.left(4);
    return year.size() == 4 ? year : QString();
}

QString md5Name(const QString &path)
{
    char *md5 = ZLT_HTTP_MakeMD5(path.toUtf8().constData());
    // Copied before the C string is freed; free accepts null.
    const QString out = md5 ? QString::fromLatin1(md5) : QString();
    free(md5);
    return out;
}

} // namespace

FolderRecordReader::FolderRecordReader(const QStringList &paths, const QString &thumbnailFolder, int threads)
    : m_paths(paths), m_thumbnailFolder(thumbnailFolder), m_records(static_cast<size_t>(paths.size())),
      m_read(static_cast<size_t>(paths.size()), false)
{
    // 8 threads for 3 paths become 3; no paths still give one worker, which ends at once.
    const int count = static_cast<int>(std::clamp<qsizetype>(std::min<qsizetype>(threads, paths.size()), 1, 64));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] {
            pthread_setname_np(pthread_self(), "qm-dms-tags");
            work();
        });
}

FolderRecordReader::~FolderRecordReader()
{
    {
        // Set under the lock, so a worker about to sleep cannot miss the wake-up.
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_readable.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

int FolderRecordReader::defaultThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

void FolderRecordReader::work()
{
    // Each worker has its own instance, loaded and unloaded on its own thread.
    TLPortLib tags;
    tags.TLSysLoad();
    std::unique_lock lock(m_lock);
    for (;;) {
        m_readable.wait(lock, [this] {
            return m_stopping || m_next >= m_paths.size() || m_next < m_taken + kBatchesAhead * kBatchSize;
        });
        if (m_stopping || m_next >= m_paths.size())
            break;
        const qsizetype i = m_next++;
        lock.unlock();
        std::unique_ptr<ZLT_MediaInfo> record = read(m_paths.at(i), m_thumbnailFolder, tags);
        lock.lock();
        m_records[static_cast<size_t>(i)] = std::move(record);
        // A separate flag, because a null record is also a finished result.
        m_read[static_cast<size_t>(i)] = true;
        m_ready.notify_all();
    }
    lock.unlock();
    tags.TLSysUnload();
}

// For one caller at a time. While more paths remain, count must not exceed kBatchesAhead *
// kBatchSize: m_taken moves only at the end, so workers would never reach the later slots.
std::vector<std::unique_ptr<ZLT_MediaInfo>> FolderRecordReader::take(qsizetype count)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> out;
    std::unique_lock lock(m_lock);
    // With 10 paths and 8 taken, a count of 5 yields 2 records.
    const qsizetype end = std::min(m_paths.size(), m_taken + count);
    for (qsizetype i = m_taken; i < end; ++i) {
        m_ready.wait(lock, [&] { return m_read[static_cast<size_t>(i)]; });
        out.push_back(std::move(m_records[static_cast<size_t>(i)]));
    }
    m_taken = end;
    lock.unlock();
    m_readable.notify_all();
    return out;
}

int FolderRecordReader::lengthError(const QString &path, const QString &fileName)
{
    // A path holding such a name is too long as well, so the name must be tested first.
    if (fileName.size() >= 256)
        return -2002;
    return path.size() >= 256 ? -2001 : 0;
}

std::unique_ptr<ZLT_MediaInfo> FolderRecordReader::read(const QString &path, const QString &thumbnailFolder,
                                                        TLPortLib &tags)
{
    const QFileInfo file(path);
    const QString fileName = file.fileName();
    if (lengthError(path, fileName) != 0)
        return nullptr;
    QList<QByteArray> pictures;
    const std::optional<QVariantMap> info = tags.getAudioFileInfo(path, fileName, QString(), &pictures);
    if (!info)
        return nullptr;
    const QString title = info->value(kTagTitle).toString();
    auto record = newAudioRecord();
    setField(record->fullPath, path);
    setField(record->title, title);
    setField(record->displayTitle, title);
    record->size = file.exists() ? file.size() : 0;
    setField(record->durationText, info->value(kTagDuration).toString());
    setField(record->extension, QStringLiteral(".") + file.suffix());
    setField(record->album, info->value(kTagAlbum).toString());
    setField(record->artist, info->value(kTagArtist).toString());
    setField(record->genre, info->value(kTagGenre).toString());
    setField(record->year, recordYear(info->value(kTagYear).toString()));
    // -1 becomes 0, as does text that is no number.
    record->trackNumber = static_cast<int32_t>(std::clamp(info->value(kTagTrack).toLongLong(), 0LL, 0x7fffffffLL));

    const QString thumbnail = thumbnailFolder + QLatin1Char('/') + md5Name(path) + QStringLiteral(".jpg");
    // An existing thumbnail of this path is kept, not rewritten.
    if (!QFileInfo::exists(thumbnail))
        writeLastPicture(pictures, thumbnail);
    // Checked afresh after writing: without a thumbnail the size is 0 and both fields stay unset.
    if (const qint64 size = QFileInfo(thumbnail).size(); size > 0) {
        setField(record->thumbnailPath, thumbnail);
        record->thumbnailSize = static_cast<int32_t>(size);
    }
    return record;
}

} // namespace qm::mediahost
