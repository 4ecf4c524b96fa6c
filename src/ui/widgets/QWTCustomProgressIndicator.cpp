/*
 * Paints a horizontal bar in layers: the track across the full width, the fill over it, then the
 * tick on top. Positions come from indicatorProgress at paint time, so the fill follows a resize;
 * at progress 0.25 and width 200 it ends at x = 50.
 */
#include "ui/widgets/QWTCustomProgressIndicator.h"

#include <QPainter>
#include <QPaintEvent>

QWTCustomProgressIndicator::QWTCustomProgressIndicator(QWidget *parent) : QWidget(parent) {}

void QWTCustomProgressIndicator::setProgress(double progress)
{
    if (!(progress >= 0.0 && progress <= 1.0)) // also refuses NaN
        return;
    m_progress = progress;
    update();
}

QColor QWTCustomProgressIndicator::indicatorBackgroundColor() const
{
    // The member is mutable so that this const getter can store the default; a colour set earlier
    // is left as it is.
    if (!m_background)
        m_background = QColor(Qt::black);
    return *m_background;
}

QColor QWTCustomProgressIndicator::indicatorForegoundColor() const
{
    if (!m_foreground)
        m_foreground = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    return *m_foreground;
}

QColor QWTCustomProgressIndicator::tickMarkColor() const
{
    if (!m_tick)
        m_tick = QColor(Qt::black);
    return *m_tick;
}

void QWTCustomProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF r = rect(); // the whole bounds, as the strokes span the view's width
    const qreal midY = r.height() / 2;
    // Flat caps end each stroke exactly at its end point, so the fill does not reach past the
    // progress. A height of 0 gives Qt's cosmetic pen, one pixel wide.
    painter.setPen(QPen(indicatorBackgroundColor(), m_height, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(0, midY), QPointF(r.width(), midY));
    painter.setPen(QPen(indicatorForegoundColor(), m_height, Qt::SolidLine, Qt::FlatCap));
    if (indicatorProgress() > 0)
        painter.drawLine(QPointF(0, midY), QPointF(indicatorProgress(), midY));
    if (m_showsTickMark) {
        painter.setPen(QPen(tickMarkColor(), 0.5, Qt::SolidLine, Qt::FlatCap));
        const qreal x = indicatorProgress();
        const qreal frameMid = height() / 2.0;
        // The tick is centred on the bar's middle, half its height to each side.
        painter.drawLine(QPointF(x, frameMid + m_tickHeight / 2), QPointF(x, frameMid - m_tickHeight / 2));
    }
}
