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
    // The repeat runs on the dispatch clock; the handler reaches the button only while it lives.
    // It is armed before the first call, so that a delegate at its limit can stop it there.
    m_timer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQTrackedButtonWithCustomClick> guarded(this);
    m_timer->setHandler([guarded] {
        if (guarded)
            guarded->timerMethod();
    });
    m_timer->start(std::chrono::milliseconds(kRepeatMs));
    timerMethod();
    if (guarded)
        guarded->showImage("highlightImage");
}

void ZQTrackedButtonWithCustomClick::mouseMoveEvent(QMouseEvent *)
{
}

void ZQTrackedButtonWithCustomClick::mouseReleaseEvent(QMouseEvent *)
{
    // A button its delegate disabled while held stops too.
    terminateDraggedTimer();
    if (!isEnabled())
        return;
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
    // Disabled (at a limit, or its page switched off), it fades: it must not look pressable.
    if (!isEnabled())
        painter.setOpacity(0.4);
    // Until its first press the button shows its resting image.
    const QImage image = m_shownImage.isNull() ? additionalProperties().value(QStringLiteral("norImage")).value<QImage>() : m_shownImage;
    if (!image.isNull())
        painter.drawImage(rect(), image);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
