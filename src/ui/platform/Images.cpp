#include "ui/platform/Images.h"

#include "platform/Resources.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <mutex>

namespace qm::ui {

namespace {

QImage decodedImage(const QString &name, const QSize &size)
{
    const QString png = Resources::path(QStringLiteral("images"), name, QStringLiteral("png"));
    if (!png.isEmpty()) {
        QImage image(png);
        return size.isValid() && !image.isNull() ? image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                 : image;
    }
    const QString svg = Resources::path(QStringLiteral("images"), name, QStringLiteral("svg"));
    if (svg.isEmpty())
        return QImage();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QImage();
    QImage image(size.isValid() ? size : renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

QImage imageNamed(const QString &name, const QSize &size)
{
    // Rows and cells ask for the same few icons again and again: each is read from its file once
    // (a missing one is asked for again). Decoded images are shared, never changed in place.
    static std::mutex lock;
    static QCache<QString, QImage> cache(32 * 1024 * 1024);
    // the root too: a test may move it
    const QString key = Resources::rootDirectory() + QLatin1Char('/') + name + QLatin1Char('@') +
                        QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    {
        std::lock_guard guard(lock);
        if (const QImage *found = cache.object(key))
            return *found;
    }
    QImage image = decodedImage(name, size);
    if (!image.isNull()) {
        std::lock_guard guard(lock);
        const qsizetype bytes = image.sizeInBytes();
        cache.insert(key, new QImage(image), static_cast<qsizetype>(std::max<qsizetype>(bytes, 1)));
    }
    return image;
}

} // namespace qm::ui
