#include "model/cache/ZQImagePathTransformer.h"

#include "model/cache/ZQCache.h"

#include <QImage>
#include <QUrl>

#include <memory>

ZQImagePathTransformer::ZQImagePathTransformer(ZQCache *cache) : m_cache(cache) {}

QVariant ZQImagePathTransformer::transformedValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return {};
    const QString path = value.toString();
    if (path.isEmpty())
        return {};
    ZQCache &cache = m_cache ? *m_cache : ZQCache::defaultCache();

    // A stored answer completes before the request returns; a miss completes later on the main
    // queue, after this call has gone, so the completion holds its result by shared pointer.
    auto hit = std::make_shared<std::shared_ptr<ZQCacheImageItem>>();
    auto answering = std::make_shared<bool>(true);
    cache.requestImageResourceAtURL(QUrl(path), [hit, answering](const std::shared_ptr<ZQCacheImageItem> &item) {
        if (*answering)
            *hit = item;
    });
    *answering = false;
    if (!*hit)
        return {};
    const QImage image = (*hit)->image();
    if (image.isNull())
        return {};
    return image;
}
