#pragma once
// Scroll views: one that can pass the wheel on to what encloses it, one that never scrolls by
// itself, and the dark scroll view with its thin blue-knobbed scroller.

#include <QScrollArea>
#include <QScrollBar>

class ZQScrollViewNoWheel : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZQScrollViewNoWheel(QWidget *parent = nullptr);
    bool wheelEnabled() const { return m_wheelEnabled; }
    void setWheelEnabled(bool enabled) { m_wheelEnabled = enabled; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_wheelEnabled = false;
};

class ZQNotScrollingScrollView : public ZQScrollViewNoWheel
{
    Q_OBJECT
public:
    explicit ZQNotScrollingScrollView(QWidget *parent = nullptr);
    // Wheel off, no scrollers.
    void hideScrollers();
};

class ZQCustomScrollerView : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kMiniThickness = 9;

    explicit ZQCustomScrollerView(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // YES only for this exact class, NO for subclasses.
    static bool isCompatibleWithOverlayScrollers(const QMetaObject &cls = staticMetaObject)
    {
        return &cls == &staticMetaObject;
    }

    QSize sizeHint() const override;

    QRect knobSlotRect() const;
    QRect knobRect() const;
    void drawKnobSlotInRect(QPainter &painter, const QRect &slotRect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ZQCustomScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZQCustomScrollView(QWidget *parent = nullptr);
};
