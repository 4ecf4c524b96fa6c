/*
 * Paints the image views and decides which of them take clicks. Setters only store images, and the
 * drawing happens in paintEvent, where the centre crop is worked out from the current widget size,
 * so it follows a resize. A left press on the album art ends there or, in mini player mode, queues
 * a notification on the main queue.
 */
#include "ui/widgets/ZQImageView.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/NinePartPainter.h"

#include <QMouseEvent>
#include <QPainter>

ZQThreePartImageView::ZQThreePartImageView(QWidget *parent) : QWidget(parent) {}

void ZQThreePartImageView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    qm::ui::drawThreePart(painter, rect(), m_startCap, m_centerFill, m_endCap, vertical());
}

ZQCustomImageView::ZQCustomImageView(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setScaledContents(true);
}

ZQImageView::ZQImageView(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true); // both axes scale independently
}

void ZQImageView::setImage(const QImage &image)
{
    m_image = image;
    m_displaySize = size();
    update();
}

// A 400x200 image in a square view gives m = 1 against 0.5, so the source is 200x200 starting at
// (100, 0).
QRectF ZQImageView::sourceRect(const QSizeF &imageSize, const QSizeF &viewSize)
{
    const qreal w = imageSize.width(), h = imageSize.height();
    // Guards the divisions below; the result is then an empty rectangle.
    if (w <= 0 || h <= 0 || viewSize.width() <= 0)
        return {};
    const qreal m = viewSize.height() / viewSize.width();
    // A view relatively taller than the image shows the image's full height, else its full width.
    const QSizeF source = m > h / w ? QSizeF(h / m, h) : QSizeF(w, w * m);
    return {QPointF(w / 2 - source.width() / 2, h / 2 - source.height() / 2), source};
}

void ZQImageView::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces the pixels underneath, alpha included, instead of blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF source = sourceRect(m_image.deviceIndependentSize(), size());
    // The crop is in device-independent units but drawImage takes the source in image pixels,
    // hence the scaling.
    const qreal dpr = m_image.devicePixelRatio();
    painter.drawImage(QRectF(rect()), m_image,
                      QRectF(source.topLeft() * dpr, source.size() * dpr));
}

ZQAlbumArtView::ZQAlbumArtView(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
    // The member's default alone would not set the mouse attribute.
    setRightClickEnabled(false);
}

void ZQAlbumArtView::setRightClickEnabled(bool enabled)
{
    m_rightClickEnabled = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void ZQAlbumArtView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (!m_isMiniPlayerImage) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
    // Captures nothing, so the view may be gone when this runs.
    qm::mainQueue().async([] {
        qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kShowMiniPlayerNotification));
    });
}
