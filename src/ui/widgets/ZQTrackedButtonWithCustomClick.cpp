#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"

#include "platform/Dispatch.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

ZQTrackedButtonWithCustomClick::ZQTrackedButtonWithCustomClick(QWidget *parent) : ZQTrackedButton(parent) {}

ZQTrackedButtonWithCustomClick::~ZQTrackedButtonWithCustomClick() = default;

void ZQTrackedButtonWithCustomClick::timerMethod()
{
    if (m_delegate)
        m_delegate->trackedButtonMouseDragged(this);
}

void ZQTrackedButtonWithCustomClick::terminateDraggedTimer()
{
    m_timer.reset(); // destroying the timer cancels it
}

void ZQTrackedButtonWithCustomClick::showImage(const char *key)
{
    const QVariantMap &properties = additionalProperties();
    const auto found = properties.constFind(QLatin1String(key));
    if (found == properties.constEnd())
        return;
    m_shownImage = found->value<QImage>();
    update();
}

void ZQTrackedButtonWithCustomClick::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled())
        return;
    timerMethod();
    // The repeat runs on the dispatch clock; the handler reaches the button only while it lives.
    m_timer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQTrackedButtonWithCustomClick> guarded(this);
    m_timer->setHandler([guarded] {
        if (guarded)
            guarded->timerMethod();
    });
    m_timer->start(std::chrono::milliseconds(kRepeatMs));
    showImage("highlightImage");
}

void ZQTrackedButtonWithCustomClick::mouseMoveEvent(QMouseEvent *)
{
}

void ZQTrackedButtonWithCustomClick::mouseReleaseEvent(QMouseEvent *)
{
    if (!isEnabled())
        return;
    terminateDraggedTimer();
    showImage("norImage");
}

void ZQTrackedButtonWithCustomClick::mouseEntered()
{
    setMouseOver(true);
    if (m_delegate)
        m_delegate->trackedButtonMouseEntered(this);
}

void ZQTrackedButtonWithCustomClick::mouseExited()
{
    setMouseOver(false);
    if (m_delegate)
        m_delegate->trackedButtonMouseExited(this);
}

void ZQTrackedButtonWithCustomClick::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_shownImage.isNull())
        painter.drawImage(rect(), m_shownImage);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
