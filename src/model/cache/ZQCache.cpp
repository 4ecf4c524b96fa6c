/*
 * Looks pictures up in the URL cache and, on a miss, fetches them over the network and stores the
 * answer. A request runs on the caller's thread up to the lookup; a miss then moves to the main
 * queue, where the network manager lives and the reply is handled. Both the queued step and the
 * reply handler hold the shared State and not the ZQCache, so a fetch under way can still end and
 * store its answer after the cache object is gone.
 */
#include "model/cache/ZQCache.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>
#include <mutex>

ZQCacheItem::~ZQCacheItem() = default;

QImage ZQCacheImageItem::image() const
{
    return QImage::fromData(contents());
}

struct ZQCache::State
{
    explicit State(std::shared_ptr<ZQUrlCache> cache) : urlCache(std::move(cache)) {}
    ~State()
    {
        // The manager belongs to the main thread (and to the application, which may have gone).
        if (QPointer<QNetworkAccessManager> manager = network)
            manager->deleteLater();
    }

    const std::shared_ptr<ZQUrlCache> urlCache;
    std::atomic<qint64> timeoutMs{60000};
    std::atomic<int> pending{0};
    QPointer<QNetworkAccessManager> network; // main thread only
};

namespace {

// An answer arrived (any HTTP status), as opposed to a failed connection, time-out, broken
// transfer or malformed answer.
bool answerArrived(const QNetworkReply &reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    // A status can be present although the transfer broke afterwards, so the error code decides
    // too. A 404 gives ContentNotFoundError (203), outside the connection and proxy range 1 to
    // 199, and counts as an answer; a connection closed midway gives RemoteHostClosedError (2) and
    // does not.
    const int error = reply.error();
    return !(error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
        && error != QNetworkReply::ProtocolFailure && error != QNetworkReply::ProtocolUnknownError;
}

} // namespace

bool ZQCache::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

ZQCache &ZQCache::defaultCache()
{
    static ZQCache cache(ZQUrlCache::sharedCache());
    return cache;
}

ZQCache::ZQCache(quint64 memoryCapacity, quint64 diskCapacity, const QString &diskPath)
    : ZQCache(std::make_shared<ZQUrlCache>(memoryCapacity, diskCapacity, diskPath))
{
}

ZQCache::ZQCache(std::shared_ptr<ZQUrlCache> urlCache) : d(std::make_shared<State>(std::move(urlCache))) {}

ZQCache::~ZQCache() = default;

void ZQCache::requestImageResourceAtURL(const QUrl &url, Completion completion)
{
    if (!isFetchable(url)) {
        qm::log(QStringLiteral("image cache: refused %1 (only http and https are fetched)")
                    .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    if (const auto stored = d->urlCache->cachedData(url)) {
        if (completion)
            completion(std::make_shared<ZQCacheImageItem>(*stored));
        return;
    }

    // Counted before queueing, so pendingFetchCount includes fetches the main queue has yet to
    // start; the finished handler subtracts on success and failure alike.
    ++d->pending;
    qm::mainQueue().async([state = d, url, completion = std::move(completion)] {
        // Made here on first use so that it belongs to the main thread; the QPointer turns null
        // once the application has deleted it.
        if (!state->network)
            state->network = new QNetworkAccessManager(QCoreApplication::instance());
        QNetworkRequest request(url);
        // Read when the fetch starts, so a new time-out also reaches requests still queued, but
        // not replies under way.
        request.setTransferTimeout(static_cast<int>(state->timeoutMs.load()));
        QNetworkReply *reply = state->network->get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [state, reply, url, completion] {
            // Deletion waits for the event loop, so the reply can still be read below.
            reply->deleteLater();
            --state->pending;
            if (!answerArrived(*reply)) {
                qm::log(QStringLiteral("image cache: fetch of %1 failed: %2")
                            .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), reply->errorString()));
                return;
            }
            const QByteArray body = reply->readAll();
            // Stored first, so a completion that asks for the same address again can be answered
            // from the cache.
            state->urlCache->store(url, body);
            if (completion)
                completion(std::make_shared<ZQCacheImageItem>(body));
        });
    });
}

QVariantMap ZQCache::options() const
{
    return {{QStringLiteral("ZQCacheMemoryCapacity"), QVariant::fromValue<quint64>(d->urlCache->memoryCapacity())},
            {QStringLiteral("ZQCacheDiskCapacity"), QVariant::fromValue<quint64>(d->urlCache->diskCapacity())}};
}

void ZQCache::clearCache()
{
    d->urlCache->clear();
}

std::shared_ptr<ZQUrlCache> ZQCache::internalCache() const
{
    return d->urlCache;
}

void ZQCache::setTimeout(std::chrono::milliseconds timeout)
{
    d->timeoutMs = timeout.count();
}

std::chrono::milliseconds ZQCache::timeout() const
{
    return std::chrono::milliseconds(d->timeoutMs.load());
}

int ZQCache::pendingFetchCount() const
{
    return d->pending.load();
}
