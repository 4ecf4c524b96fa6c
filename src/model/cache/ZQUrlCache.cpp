/*
 * Keeps answers in a QCache and, when a disk folder is configured, in one file per address. A
 * lookup tries memory, then disk, and copies a disk hit back into memory; a store writes to both
 * and then trims the folder. One mutex is held through each lookup, store and clearing, disk work
 * included, so the map, the files and the byte count change together.
 */
#include "model/cache/ZQUrlCache.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace {

QString keyOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// QCache counts in a signed type, so a capacity beyond its maximum is clamped instead of turning
// negative.
qsizetype costLimit(quint64 capacity)
{
    return static_cast<qsizetype>(std::min<quint64>(capacity, std::numeric_limits<qsizetype>::max()));
}

} // namespace

ZQUrlCache::ZQUrlCache(quint64 memoryCapacity, quint64 diskCapacity, const QString &diskPath)
    : m_memoryCapacity(memoryCapacity), m_diskCapacity(diskCapacity), m_diskPath(diskPath),
      m_memory(costLimit(memoryCapacity))
{
}

std::shared_ptr<ZQUrlCache> ZQUrlCache::sharedCache()
{
    static const std::shared_ptr<ZQUrlCache> cache = std::make_shared<ZQUrlCache>(
        10 * 1024 * 1024, 50 * 1024 * 1024,
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1String("/images"));
    return cache;
}

// Files are named by a hash of the address, so no address can pick a path outside the folder.
QString ZQUrlCache::filePath(const QString &key) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_diskPath + QLatin1Char('/') + QString::fromLatin1(hash);
}

std::optional<QByteArray> ZQUrlCache::cachedData(const QUrl &url)
{
    const QString key = keyOf(url);
    QMutexLocker lock(&m_lock);
    if (const QByteArray *data = m_memory.object(key))
        return *data;
    if (!usesDisk())
        return std::nullopt;
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // insert deletes the new copy at once when it exceeds the memory limit, so the local data is
    // returned and not the cached object.
    m_memory.insert(key, new QByteArray(data), data.size());
    return data;
}

void ZQUrlCache::store(const QUrl &url, const QByteArray &data)
{
    const QString key = keyOf(url);
    QMutexLocker lock(&m_lock);
    // Too large an answer is not kept in memory (insert drops it).
    m_memory.insert(key, new QByteArray(data), data.size());
    // An answer larger than the whole folder may hold would make trimDisk empty the folder, itself
    // included.
    if (!usesDisk() || static_cast<quint64>(data.size()) > m_diskCapacity)
        return;
    if (!QDir().mkpath(m_diskPath)) {
        qm::log(QStringLiteral("image cache: cannot create %1").arg(m_diskPath));
        return;
    }
    const QString path = filePath(key);
    // Taken before commit replaces the file, since the old size is needed for the count below.
    const qint64 previous = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qm::log(QStringLiteral("image cache: cannot write %1").arg(path));
        return;
    }
    // With 1000 bytes counted, replacing a 200-byte file by 300 bytes gives 1100. An uncounted
    // folder is left to trimDisk, whose scan already includes the new file.
    if (m_diskBytes)
        m_diskBytes = *m_diskBytes - std::min<quint64>(*m_diskBytes, previous) + data.size();
    trimDisk();
}

// Removes the oldest files until the folder fits its capacity. Called with the lock held.
void ZQUrlCache::trimDisk()
{
    // Oldest modification first; reading a file does not renew its place. With a capacity of 100
    // and files of 40, 50 and 30, removing the 40 leaves 80 and the loop stops.
    QFileInfoList files = QDir(m_diskPath).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    if (!m_diskBytes) {
        quint64 total = 0;
        for (const QFileInfo &info : files)
            total += info.size();
        m_diskBytes = total;
    }
    for (const QFileInfo &info : files) {
        if (*m_diskBytes <= m_diskCapacity)
            break;
        if (QFile::remove(info.filePath()))
            m_diskBytes = *m_diskBytes - std::min<quint64>(*m_diskBytes, info.size());
    }
}

void ZQUrlCache::clear()
{
    QMutexLocker lock(&m_lock);
    m_memory.clear();
    // QDir takes an empty path as the working directory, so without this check a memory-only cache
    // would delete files there.
    if (!usesDisk())
        return;
    const QFileInfoList files = QDir(m_diskPath).entryInfoList(QDir::Files);
    for (const QFileInfo &info : files)
        QFile::remove(info.filePath());
    m_diskBytes = 0;
}
