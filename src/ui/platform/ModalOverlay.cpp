/*
 * Covers a host widget with a layer of the same size that accepts mouse, wheel and key events, and
 * shows one content widget centred on it, which may slide in from an edge. showOn() attaches the
 * layer and puts an event filter on the host, through which resizes reach followHost(). dismiss()
 * takes the filter off, hides the layer, signals and leaves the deletion to the event loop.
 */
#include "ui/platform/ModalOverlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace qm::ui {

ModalOverlay::ModalOverlay(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    setFocusPolicy(Qt::StrongFocus);
    if (content) {
        content->setParent(this);
        content->adjustSize();
    }
}

void ModalOverlay::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

QPoint ModalOverlay::centredPosition() const
{
    if (!m_content)
        return {};
    return {(width() - m_content->width()) / 2, (height() - m_content->height()) / 2};
}

void ModalOverlay::showOn(QWidget *host)
{
    // m_host is not cleared by dismiss(), so an overlay is shown once and a second call does
    // nothing.
    if (!host || m_host)
        return;
    m_host = host;
    setParent(host);
    setGeometry(host->rect());
    host->installEventFilter(this);
    show();
    raise();
    setFocus();
    if (!m_content)
        return;
    // With an 800 wide overlay and a 300 wide content, the end x is 250; FromLeft starts at -300
    // and FromRight at 800, both just out of sight.
    const QPoint end = centredPosition();
    QPoint start = end;
    switch (m_direction) {
    case FromTop: start.setY(-m_content->height()); break;
    case FromBottom: start.setY(height()); break;
    case FromLeft: start.setX(-m_content->width()); break;
    case FromRight: start.setX(width()); break;
    default: break;
    }
    m_content->move(start);
    m_content->show();
    if (start == end)
        return;
    auto *slide = new QPropertyAnimation(m_content, "pos", this);
    slide->setDuration(kAnimationMs);
    slide->setStartValue(start);
    slide->setEndValue(end);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalOverlay::dismiss()
{
    if (m_dismissed)
        return;
    // Set before the signal, so a slot that calls dismiss() again returns at once.
    m_dismissed = true;
    if (m_host)
        m_host->removeEventFilter(this);
    hide();
    emit dismissed();
    // The call may come from this object's own mouseReleaseEvent(), so it must outlive the current
    // event.
    deleteLater();
}

void ModalOverlay::followHost()
{
    if (!m_host)
        return;
    setGeometry(m_host->rect());
    if (m_content && m_allowsResizing)
        m_content->move(centredPosition());
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        followHost();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}

// Clicks on the background never reach the views below; they close the overlay only when asked to.
void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Releases the content ignores propagate up to here; the geometry test keeps them from closing
    // the overlay.
    if (m_closesOnBackgroundClick && !(m_content && m_content->geometry().contains(event->position().toPoint())))
        dismiss();
}

void ModalOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ModalOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

} // namespace qm::ui
