/*
 * Turns clicks, drops and pointer moves into calls on a delegate or a subclass hook. A drag is
 * judged by its allowed actions, source and data as it enters and moves; the drop checks source
 * and data again, then takes the delegate through prepare, perform and conclude. With no delegate
 * set, clicks are reported to nobody and drops are refused.
 */
#include "ui/widgets/ZQDoubleClickView.h"

#include "ui/platform/DragTypes.h"

#include <QMimeData>
#include <QMouseEvent>

ZQDoubleClickView::ZQDoubleClickView(QWidget *parent) : QFrame(parent) {}

void ZQDoubleClickView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && m_delegate)
        m_delegate->rightMouseClick();
    QFrame::mousePressEvent(event);
}

// Qt reports the second click of a pair as a double click and a third as a plain press again,
// so only a click count of 2 arrives here.
void ZQDoubleClickView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_delegate)
            m_delegate->doubleClick();
        event->accept();
        return;
    }
    // Qt's default handler calls mousePressEvent(), so the second of two quick right clicks still
    // reaches rightMouseClick().
    QFrame::mouseDoubleClickEvent(event);
}

ZQDraggableView::ZQDraggableView(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

Qt::DropAction ZQDraggableView::draggingOperation(Qt::DropActions allowed)
{
    // Copy and link allowed gives link; copy and move allowed gives IgnoreAction, which
    // dragMoveEvent() refuses.
    return allowed.testFlag(kDragOperationGeneric) ? kDragOperationGeneric : Qt::IgnoreAction;
}

bool ZQDraggableView::acceptsDrag(const QObject *source, const QMimeData *data)
{
    return qm::ui::acceptsDropFromInside(source, data, qm::ui::generalDragMimeType());
}

void ZQDraggableView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void ZQDraggableView::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction action = draggingOperation(event->possibleActions());
    if (action == Qt::IgnoreAction || !acceptsDrag(event->source(), event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ZQDraggableView::dropEvent(QDropEvent *event)
{
    if (!acceptsDrag(event->source(), event->mimeData())) {
        event->ignore();
        return;
    }
    deliverDrop(event);
}

void ZQDraggableView::deliverDrop(QDropEvent *event)
{
    // Stands in when no delegate is set: its performDragOperation() returns false, so the drop is
    // ignored.
    ZQDraggingDestination fallback;
    ZQDraggingDestination *d = m_delegate ? m_delegate : &fallback;
    if (!d->prepareForDragOperation(event) || !d->performDragOperation(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(kDragOperationGeneric);
    event->accept();
    // Runs only after both earlier steps returned true and the event was accepted.
    d->concludeDragOperation(event);
}

ZQTrackedView::ZQTrackedView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void ZQTrackedView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseEntered();
}

void ZQTrackedView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mouseExited();
}

ZQTrackingPopover::ZQTrackingPopover(QWidget *parent) : QWidget(parent) {}

void ZQTrackingPopover::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Loaded once, so the null test and the call use the same pointer even if setDelegate() stores
    // another in between.
    if (ZQTrackingPopoverDelegate *d = m_delegate.load())
        d->closedPopover();
}
