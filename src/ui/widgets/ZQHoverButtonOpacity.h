#pragma once
// Buttons that change their look with the pointer: one that turns fully opaque while the pointer
// is over it, and the tab of the global search page, whose title turns bold blue when pressed or
// chosen. Main thread only.

#include "ui/widgets/ZQCommonButton.h"

#include <QPushButton>

class QGraphicsOpacityEffect;

class ZQHoverButtonOpacity : public QPushButton
{
    Q_OBJECT
public:
    explicit ZQHoverButtonOpacity(QWidget *parent = nullptr);

    // Opacity 0.7 and a black shadow colour.
    void setNormal();
    // Opacity 1.0 and the blue shadow colour.
    void setSelectedButton();
    // The pointer is followed over the current bounds.
    void updateTrackingAreas();
    void mouseEntered(QEnterEvent *event);
    void mouseExited(QEvent *event);

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    QRect trackingArea() const { return m_trackingArea; }
    void setTrackingArea(const QRect &area) { m_trackingArea = area; }
    qreal opacity() const;
    // Kept as the look's shadow colour; no shadow is drawn, as the shadow itself is transparent.
    QColor shadowColor() const { return m_shadowColor; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The opacity effect stands in for the layer whose opacity changes.
    void makeLayerBacked();

    QGraphicsOpacityEffect *m_opacity = nullptr;
    QColor m_shadowColor;
    QRect m_trackingArea;
    bool m_isSelected = false;
};

class ZQGlobalSearchTabButton : public qm::ui::TitleStyledButton
{
    Q_OBJECT
public:
    explicit ZQGlobalSearchTabButton(QWidget *parent = nullptr);

    void customizeButton();
    // White regular title (GUI font 12).
    void setNormal();
    // Bold blue title (bold GUI font 12, 40, 157, 243).
    void setSelectedButton();
    void setTextAttributes() override { setNormal(); }
    void updateTrackingAreas();

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    QRect trackingArea() const { return m_trackingArea; }
    void setTrackingArea(const QRect &area) { m_trackingArea = area; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect m_trackingArea;
    bool m_isSelected = false;
};
