/*
 * Turns Qt's enter and leave events into a hover flag and a delegate call, through virtual methods
 * that a subclass can replace.
 */
#include "ui/widgets/ZQTrackedButton.h"

ZQTrackedButton::ZQTrackedButton(QWidget *parent) : QPushButton(parent)
{
    createTrackingArea();
}

void ZQTrackedButton::createTrackingArea()
{
    setMouseTracking(true);
}

void ZQTrackedButton::mouseEntered()
{
    // Set first, so isMouseOver() is already true inside the delegate.
    m_mouseOver = true;
    if (m_delegate)
        m_delegate->trackedButtonMouseEntered(this);
}

void ZQTrackedButton::mouseExited()
{
    m_mouseOver = false;
    if (m_delegate)
        m_delegate->trackedButtonMouseExited(this);
}

void ZQTrackedButton::enterEvent(QEnterEvent *)
{
    mouseEntered();
}

void ZQTrackedButton::leaveEvent(QEvent *)
{
    mouseExited();
}
