#pragma once
// The process-wide cache of pictures from the network (album and station art, thumbnails). It
// stores the raw answers in a URL cache keyed by the picture's address and hands each caller an
// item that makes an image of the stored bytes.
//
// A stored answer completes at once on the caller's thread, before the request returns; any other
// is fetched (only http and https addresses) and completes on the main queue. Whatever answer
// arrives is stored and delivered, whatever its HTTP status; a failed connection (also a time-out)
// stores nothing and calls no completion.

#include "model/cache/ZQUrlCache.h"
#include "model/util/Property.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class ZQCacheItem
{
public:
    explicit ZQCacheItem(const QByteArray &contents) : m_contents(contents) {}
    virtual ~ZQCacheItem();
    ZQCacheItem(const ZQCacheItem &) = delete;
    ZQCacheItem &operator=(const ZQCacheItem &) = delete;

    uint64_t type() const { return m_type.get(); }
    void setType(uint64_t value) { m_type.set(value); }
    QByteArray contents() const { return m_contents.get(); }
    void setContents(const QByteArray &value) { m_contents.set(value); }
    QDateTime cachingTimeStamp() const { return m_cachingTimeStamp.get(); }
    void setCachingTimeStamp(const QDateTime &value) { m_cachingTimeStamp.set(value); }

private:
    qm::Property<uint64_t> m_type;
    qm::Property<QByteArray> m_contents;
    qm::Property<QDateTime> m_cachingTimeStamp;
};

class ZQCacheImageItem : public ZQCacheItem
{
public:
    using ZQCacheItem::ZQCacheItem;
    // A new image decoded from the contents; a null image when they are no picture.
    QImage image() const;
};

class ZQCache
{
public:
    using Completion = std::function<void(const std::shared_ptr<ZQCacheImageItem> &)>;

    // The one cache of the process, over the shared URL cache; made once, from any thread.
    static ZQCache &defaultCache();

    // A cache over a URL cache of its own.
    ZQCache(quint64 memoryCapacity, quint64 diskCapacity, const QString &diskPath);
    explicit ZQCache(std::shared_ptr<ZQUrlCache> urlCache);
    ~ZQCache();
    ZQCache(const ZQCache &) = delete;
    ZQCache &operator=(const ZQCache &) = delete;

    // The completion may be empty: the answer is fetched and stored all the same.
    void requestImageResourceAtURL(const QUrl &url, Completion completion);
    // Whether requestImageResourceAtURL fetches the address: http or https with a host.
    static bool isFetchable(const QUrl &url);

    // "ZQCacheMemoryCapacity" and "ZQCacheDiskCapacity" of the URL cache.
    QVariantMap options() const;
    void clearCache();
    std::shared_ptr<ZQUrlCache> internalCache() const;

    // Time-out of a fetch (default 60 s).
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;
    // Fetches sent and not yet ended; for tests and diagnostics.
    int pendingFetchCount() const;

private:
    struct State;
    std::shared_ptr<State> d;
};
