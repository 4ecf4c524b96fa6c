#include "ui/platform/Images.h"

#include "platform/Resources.h"

#include <QPainter>
#include <QSvgRenderer>

namespace qm::ui {

QImage imageNamed(const QString &name, const QSize &size)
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

} // namespace qm::ui
