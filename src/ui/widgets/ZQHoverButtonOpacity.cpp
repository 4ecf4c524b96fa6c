/*
 * Two buttons that switch between a normal and a selected look. The first changes the opacity of a
 * graphics effect as the pointer enters and leaves; the second restyles its title on a press and
 * goes back when the pointer leaves, unless its selected flag is set. Both record their bounds as
 * the tracking area on each resize.
 */
#include "ui/widgets/ZQHoverButtonOpacity.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

ZQHoverButtonOpacity::ZQHoverButtonOpacity(QWidget *parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setNormal();
}

void ZQHoverButtonOpacity::makeLayerBacked()
{
    // Both looks call this before they touch m_opacity, so one effect is made and then reused. The
    // button owns it once it is set.
    if (m_opacity)
        return;
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);
}

void ZQHoverButtonOpacity::setNormal()
{
    makeLayerBacked();
    m_shadowColor = Qt::black;
    m_opacity->setOpacity(0.7);
}

void ZQHoverButtonOpacity::setSelectedButton()
{
    makeLayerBacked();
    // The blue component is 257/255, above 1.0, as the look has always had it.
    m_shadowColor = QColor::fromRgbF(40 / 255.0f, 157 / 255.0f, 257 / 255.0f);
    m_opacity->setOpacity(1.0);
}

qreal ZQHoverButtonOpacity::opacity() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

void ZQHoverButtonOpacity::updateTrackingAreas()
{
    m_trackingArea = rect();
}

void ZQHoverButtonOpacity::mouseEntered(QEnterEvent *event)
{
    setSelectedButton();
    QPushButton::enterEvent(event);
}

void ZQHoverButtonOpacity::mouseExited(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setNormal();
}

void ZQHoverButtonOpacity::enterEvent(QEnterEvent *event)
{
    mouseEntered(event);
}

void ZQHoverButtonOpacity::leaveEvent(QEvent *event)
{
    mouseExited(event);
}

void ZQHoverButtonOpacity::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // rect() is in the button's own coordinates, so a move leaves the area right and only a new
    // size changes it.
    updateTrackingAreas();
}

ZQGlobalSearchTabButton::ZQGlobalSearchTabButton(QWidget *parent) : TitleStyledButton(parent)
{
    m_restyleOnEnabledChange = false;
    setMouseTracking(true);
    customizeButton();
    setNormal();
}

void ZQGlobalSearchTabButton::customizeButton()
{
    setFlat(true);
    setBackgroundColor(qm::ui::darkListColor());
}

void ZQGlobalSearchTabButton::setNormal()
{
    styleTitle(qm::ui::regularGuiFont(12), Qt::white);
}

void ZQGlobalSearchTabButton::setSelectedButton()
{
    styleTitle(qm::ui::boldGuiFont(12), qm::ui::rgb255(40, 157, 243));
}

void ZQGlobalSearchTabButton::updateTrackingAreas()
{
    m_trackingArea = rect();
}

void ZQGlobalSearchTabButton::mousePressEvent(QMouseEvent *event)
{
    // The press changes the look but not m_isSelected; unless that flag is set by the time the
    // pointer leaves, leaveEvent() turns the title white again.
    setSelectedButton();
    TitleStyledButton::mousePressEvent(event);
}

void ZQGlobalSearchTabButton::leaveEvent(QEvent *event)
{
    TitleStyledButton::leaveEvent(event);
    // setIsSelected() does not restyle; the flag only decides here whether the present title
    // stays.
    if (!m_isSelected)
        setNormal();
}

void ZQGlobalSearchTabButton::resizeEvent(QResizeEvent *event)
{
    TitleStyledButton::resizeEvent(event);
    updateTrackingAreas();
}
