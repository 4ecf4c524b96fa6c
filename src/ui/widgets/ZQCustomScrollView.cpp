/*
 * Decides who gets a wheel turn over a scroll area and draws a thin, flat scroller. The first
 * class scrolls by itself only when its wheel flag is set, which it is not at the start; otherwise
 * it offers the turn to its parents one after another. The dark scroll view is independent of that
 * class and gets its look from the custom scrollers and its palette.
 */
#include "ui/widgets/ZQCustomScrollView.h"

#include "ui/platform/Color.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionSlider>
#include <QWheelEvent>

ZQScrollViewNoWheel::ZQScrollViewNoWheel(QWidget *parent) : QScrollArea(parent) {}

void ZQScrollViewNoWheel::wheelEvent(QWheelEvent *event)
{
    if (m_wheelEnabled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Up to whatever encloses this view, parent by parent until one takes it. Qt does not hand an
    // ignored wheel event on by itself in every case, so this view does it and then keeps it.
    QPointF position = event->position();
    for (QWidget *w = this, *up = parentWidget(); up && !w->isWindow(); w = up, up = up->parentWidget()) {
        // Each receiver expects the position in its own coordinates. A turn at (5, 5) in a view
        // placed at (10, 20) reaches the parent as (15, 25), and the next step adds the parent's
        // own offset.
        position = w->mapToParent(position);
        QWheelEvent copy(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                         event->modifiers(), event->phase(), event->inverted(), event->source(), event->pointingDevice());
        // The constructor takes no timestamp, so it is carried over separately.
        copy.setTimestamp(event->timestamp());
        // A new event starts out accepted; cleared here so that the test after sending reflects
        // the receiver's answer.
        copy.ignore();
        QCoreApplication::sendEvent(up, &copy);
        if (copy.isAccepted())
            break;
    }
    event->accept();
}

ZQNotScrollingScrollView::ZQNotScrollingScrollView(QWidget *parent) : ZQScrollViewNoWheel(parent)
{
    hideScrollers();
}

void ZQNotScrollingScrollView::hideScrollers()
{
    // Also undoes an earlier setWheelEnabled(true). The content can still be moved from code,
    // since the policies only hide the bars.
    setWheelEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

ZQCustomScrollerView::ZQCustomScrollerView(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

QSize ZQCustomScrollerView::sizeHint() const
{
    // Only the thickness is replaced; the style keeps its say over the length.
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(kMiniThickness, base.height()) : QSize(base.width(), kMiniThickness);
}

QRect ZQCustomScrollerView::knobSlotRect() const
{
    // The option carries the current range, page and value, so the style returns the rectangle for
    // the present state.
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

QRect ZQCustomScrollerView::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ZQCustomScrollerView::drawKnobSlotInRect(QPainter &painter, const QRect &slotRect) const
{
    painter.fillRect(slotRect, qm::ui::darkListColor());
}

void ZQCustomScrollerView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Painted from back to front: background, slot, then knob, each over the one before.
    painter.fillRect(event->rect(), qm::ui::rgb255(41, 41, 41));
    drawKnobSlotInRect(painter, knobSlotRect());
    painter.fillRect(knobRect(), qm::ui::accentBlueColor());
}

ZQCustomScrollView::ZQCustomScrollView(QWidget *parent) : QScrollArea(parent)
{
    // Thin scrollers shown only when needed stand in for the overlay style.
    setVerticalScrollBar(new ZQCustomScrollerView(Qt::Vertical, this));
    // The scroll area takes ownership of a bar set on it and deletes the one it replaces.
    setHorizontalScrollBar(new ZQCustomScrollerView(Qt::Horizontal, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    QPalette p = palette();
    p.setColor(QPalette::Window, qm::ui::darkListColor());
    p.setColor(QPalette::Base, qm::ui::darkListColor());
    setPalette(p);
    setBackgroundRole(QPalette::Window);
    // Fills the part of the viewport that the content does not cover with the dark Window colour
    // set above.
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Window);
}
