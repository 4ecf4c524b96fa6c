/*
 * Paints a widget in one flat colour, and builds on it a clear layer that accepts presses, double
 * clicks and wheel turns so that they go no further up the parent chain.
 */
#include "ui/widgets/ZQCustomColorView.h"

#include "ui/platform/Color.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ZQCustomColorView::ZQCustomColorView(QWidget *parent)
    : QWidget(parent), m_backgroundColor(qm::ui::darkListColor())
{
}

void ZQCustomColorView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Blended over what is already there, so the transparent colour the subclass sets leaves the
    // picture below unchanged.
    painter.fillRect(event->rect(), m_backgroundColor);
}

ZQUserInteractionDisabledView::ZQUserInteractionDisabledView(QWidget *parent) : ZQCustomColorView(parent)
{
    setBackgroundColor(Qt::transparent);
}

void ZQUserInteractionDisabledView::setPassMouseEvents(bool pass)
{
    m_passMouseEvents = pass;
    // Qt then skips this widget when it looks for the mouse target, so the accepting handlers
    // below are not called.
    setAttribute(Qt::WA_TransparentForMouseEvents, pass);
}

// Presses (any button) and the wheel stop here; releases and moves are not taken.
void ZQUserInteractionDisabledView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ZQUserInteractionDisabledView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ZQUserInteractionDisabledView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
