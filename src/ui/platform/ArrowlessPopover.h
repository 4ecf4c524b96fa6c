#pragma once
// The arrowless pop-over: a borderless floating panel around a content view, shown at a point of
// a window (the time-bar tip, a player's more menu, a speaker button's hover card, the queue).
// It takes no mouse grab, so a hover card can stay open while the pointer moves on; it closes
// when told, when the user clicks outside it (if it closes on resigning key) and when the
// application becomes inactive (if asked).
//
//   auto *popover = new qm::ui::ArrowlessPopover(content, owner);  // takes the content
//   popover->setPosition(qm::ui::ArrowlessPopover::BelowPoint);
//   popover->showAtPoint(QPoint(x, y), mainWindow);              // point in window coordinates
//   ...
//   popover->close();
//
// Main thread only.

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace qm::ui {

class ArrowlessPopover : public QWidget
{
    Q_OBJECT
public:
    // Where the panel opens relative to the point it is shown at.
    enum Position {
        CentredOnPoint = 0,
        BelowPoint = 1, // top edge at the point, centred across it
        AbovePoint = 2, // bottom edge at the point, centred across it
        LeftOfPoint = 3,
        RightOfPoint = 4,
    };

    // `parent` only owns the pop-over (it is always its own floating window).
    explicit ArrowlessPopover(QWidget *content, QWidget *parent = nullptr);
    ~ArrowlessPopover() override;

    QWidget *content() const { return m_content; }

    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    // Space between the panel's edge and the content.
    int viewMargin() const { return m_viewMargin; }
    void setViewMargin(int margin);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool closesWhenResignsKey() const { return m_closesWhenResignsKey; }
    void setClosesWhenResignsKey(bool closes) { m_closesWhenResignsKey = closes; }
    bool closesWhenApplicationBecomesInactive() const { return m_closesWhenInactive; }
    void setClosesWhenApplicationBecomesInactive(bool closes) { m_closesWhenInactive = closes; }
    // Whether showAtPoint() moves the panel, by as little as it takes, to lie wholly inside the
    // window it is shown in (qm::ui::keptInside); off by default.
    bool keepsInsideWindow() const { return m_keepsInsideWindow; }
    void setKeepsInsideWindow(bool keeps) { m_keepsInsideWindow = keeps; }

    // Sizes the panel to the content and shows it at `point` of `window` (its coordinates, origin
    // top-left); a null window takes the point as global. Shown again, it moves.
    void showAtPoint(const QPoint &point, QWidget *window);
    bool isShown() const { return isVisible(); }
    // The panel's frame, in global coordinates, for a given point and size (exposed for tests).
    static QRect frameForPoint(const QPoint &globalPoint, const QSize &size, int position);

signals:
    // After the panel closed, whatever closed it.
    void popoverDidClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relayout();

    QPointer<QWidget> m_content;
    // The window it was last shown over: Escape there closes it.
    QPointer<QWidget> m_shownOver;
    int m_position = BelowPoint;
    int m_borderWidth = 0;
    int m_cornerRadius = 0;
    int m_viewMargin = 0;
    QColor m_borderColor = Qt::transparent;
    QColor m_backgroundColor = Qt::transparent;
    bool m_closesWhenResignsKey = false;
    bool m_closesWhenInactive = false;
    bool m_keepsInsideWindow = false;
    bool m_filtering = false;
};

} // namespace qm::ui
