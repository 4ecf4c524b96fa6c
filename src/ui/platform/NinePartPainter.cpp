/*
 * Draws images stretched over a target while their ends keep their size, either as nine parts of
 * one pixmap or as three images laid along one axis.
 */
#include "ui/platform/NinePartPainter.h"

#include <QPainter>
#include <qdrawutil.h>

namespace qm::ui {

void drawNinePart(QPainter &painter, const QRect &target, const QPixmap &image, const QMargins &caps)
{
    if (image.isNull() || target.isEmpty())
        return;
    // The caps are in image pixels but the target is in logical units: at a ratio of 2, a 12 pixel
    // cap covers 6 units.
    const qreal dpr = image.devicePixelRatio();
    const QMargins targetCaps(qRound(caps.left() / dpr), qRound(caps.top() / dpr), qRound(caps.right() / dpr),
                              qRound(caps.bottom() / dpr));
    qDrawBorderPixmap(&painter, target, targetCaps, image, image.rect(), caps);
}

void drawThreePart(QPainter &painter, const QRectF &target, const QImage &startCap, const QImage &centerFill,
                   const QImage &endCap, bool vertical)
{
    if (target.isEmpty())
        return;
    const qreal length = vertical ? target.height() : target.width();
    auto capLength = [&](const QImage &cap) {
        if (cap.isNull())
            return 0.0;
        const QSizeF s = cap.deviceIndependentSize();
        // Each cap takes at most half the length, so the two never overlap. On a target 30 long,
        // two caps of 20 are squeezed to 15 each, and the fill, with nothing left, is not drawn.
        return qMin(vertical ? s.height() : s.width(), length / 2);
    };
    const qreal startLength = capLength(startCap);
    const qreal endLength = capLength(endCap);
    auto part = [&](qreal from, qreal size) {
        return vertical ? QRectF(target.x(), target.y() + from, target.width(), size)
                        : QRectF(target.x() + from, target.y(), size, target.height());
    };
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!startCap.isNull())
        painter.drawImage(part(0, startLength), startCap);
    if (!centerFill.isNull() && length - startLength - endLength > 0)
        painter.drawImage(part(startLength, length - startLength - endLength), centerFill);
    if (!endCap.isNull())
        painter.drawImage(part(length - endLength, endLength), endCap);
    painter.restore();
}

} // namespace qm::ui
