#pragma once
// Stored answers by request address: a memory cache in front of an optional disk folder, each
// bounded by its byte capacity (the least recently used answers leave memory first, the oldest
// files leave the disk first). There is no expiry: an answer stays until evicted or cleared.
// Safe for use from several threads.

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class ZQUrlCache
{
public:
    // A disk capacity of 0 or an empty folder keeps answers in memory only.
    ZQUrlCache(quint64 memoryCapacity, quint64 diskCapacity, const QString &diskPath);
    ZQUrlCache(const ZQUrlCache &) = delete;
    ZQUrlCache &operator=(const ZQUrlCache &) = delete;

    // The process's cache: memory and a folder under the user's cache location.
    static std::shared_ptr<ZQUrlCache> sharedCache();

    std::optional<QByteArray> cachedData(const QUrl &url);
    void store(const QUrl &url, const QByteArray &data);
    void clear();

    quint64 memoryCapacity() const { return m_memoryCapacity; }
    quint64 diskCapacity() const { return m_diskCapacity; }
    QString diskPath() const { return m_diskPath; }

private:
    bool usesDisk() const { return m_diskCapacity > 0 && !m_diskPath.isEmpty(); }
    QString filePath(const QString &key) const;
    void trimDisk();

    const quint64 m_memoryCapacity;
    const quint64 m_diskCapacity;
    const QString m_diskPath;
    QMutex m_lock;                      // guards everything below and the folder's files
    QCache<QString, QByteArray> m_memory;
    std::optional<quint64> m_diskBytes; // counted on first use
};
