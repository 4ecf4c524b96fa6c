#pragma once
// A view that fills itself with one colour, and the transparent view under busy overlays and
// dimming that swallows clicks and scrolling inside its frame.

#include <QColor>
#include <QImage>
#include <QWidget>

class ZQCustomColorView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    explicit ZQCustomColorView(QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    // Neither setter repaints: the colour is used at the next drawing.
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    void setbackgroundColor(const QColor &color) { setBackgroundColor(color); }

    // Kept for subclasses and callers; not drawn here.
    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image) { m_backgroundImage = image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    QImage m_backgroundImage;
};

class ZQUserInteractionDisabledView : public ZQCustomColorView
{
    Q_OBJECT
    Q_PROPERTY(bool passMouseEvents READ passMouseEvents WRITE setPassMouseEvents)
public:
    explicit ZQUserInteractionDisabledView(QWidget *parent = nullptr);

    bool passMouseEvents() const { return m_passMouseEvents; }
    // YES: the view and everything in it is transparent to the mouse, clicks reach the views below.
    void setPassMouseEvents(bool pass);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_passMouseEvents = false;
};
