#include "ui/widgets/ZQDoubleClickButton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

void ZQDoubleClickButton::press(QMouseEvent *event)
{
    // Qt marks only the second click of a series; the count goes on from there as the pointer's
    // own count does.
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool inSeries = m_clickCount > 0 && event->button() == m_lastButton &&
                          event->timestamp() >= m_lastPressTime && event->timestamp() - m_lastPressTime <= interval;
    m_clickCount = inSeries ? m_clickCount + 1 : 1;
    if (event->type() == QEvent::MouseButtonDblClick && m_clickCount < 2)
        m_clickCount = 2;
    m_lastPressTime = event->timestamp();
    m_lastButton = event->button();

    if (m_clickCount < 2) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_delegate)
        m_delegate->clickableBoxDoubleClicked(this);
}

void ZQDoubleClickButton::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void ZQDoubleClickButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event);
}
