#pragma once
// Placing views and windows on Qt.
//
// Child views that follow their parent's size:
// - anchor(): keep a child's distances to chosen edges of its parent on every resize (an
//   autoresizing mask: an edge not anchored is the flexible one);
// - fill(): pin a child to all four edges (a zero-margin grid layout, so several children may
//   fill the same parent, one over the other);
// - centre(): centre a child in its parent.
// Named constraints of the layouts stay visible as the constants passed to setFixedWidth() and the
// like at the call site.
//
// Frames, anchor points and window origins given with the origin at the bottom-left: BottomLeft
// and setWindowOrigin() below. Every pop-over anchor and every dialog placement written in those
// coordinates goes through them, so the written formula stays visible at the call site and the
// conversion happens in one place:
//
//   const qm::ui::BottomLeft space(window);            // the window's own coordinates
//   const QRectF button = space.frameOf(moreButton);   // origin: the button's lower-left corner
//   popover->showAtPoint(space.toQt({button.x() + 300, button.y() + button.height() + 30 + h}), window);
//
//   qm::ui::setWindowOrigin(dialog, {more.x() - 54, more.y() + 44}); // `more`: a frame of BottomLeft::screen()
//
// How bottom-left coordinates map to Qt's (H: the height of the space, which is the widget's own
// for a view or a window, and the primary screen's for the screen space, whose origin is that
// screen's lower-left corner):
// - a point (x, y) is the Qt point (x, H - y): y grows upwards, so "y + 44" is 44 points higher;
// - a frame (x, y, w, h) has its origin at its lower-left corner and is the Qt rectangle
//   (x, H - y - h, w, h); its maximum y is its upper edge;
// - a window's origin is the lower-left corner of its frame on the screen;
// - a pop-over shown "below" a point (ArrowlessPopover::BelowPoint) hangs from it: its upper
//   edge is at the point.

#include <QFlags>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

class QGridLayout;
class QWidget;

namespace qm::ui {

enum class Edge { Left = 1, Right = 2, Top = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Edges, Edge)
Q_DECLARE_OPERATORS_FOR_FLAGS(Edges)

// Keeps the child's current distances to `edges` of its parent from now on. With both left and
// right (or top and bottom) the child stretches; with neither it keeps its offset from the left
// (top). A second call replaces the first.
void anchor(QWidget *child, Edges edges);

// The zero-margin grid layout of `parent` that fill() and centre() use (made on first use).
QGridLayout *fillLayout(QWidget *parent);
// Adds the child to the parent and pins it to all four edges.
void fill(QWidget *parent, QWidget *child);
// Adds the child to the parent and centres it at its size hint.
void centre(QWidget *parent, QWidget *child);

// The coordinates of one widget (or of the screens) with the origin at the lower-left corner and
// y growing upwards. Values are taken when asked, so a space outlives a resize of its widget.
class BottomLeft
{
public:
    // The coordinates of `space`, a view or a window (its frame's inside, as Qt lays it out).
    explicit BottomLeft(const QWidget *space);
    // The screens' coordinates: the origin is the primary screen's lower-left corner; Qt's side
    // is global coordinates.
    static BottomLeft screen();

    QPointF fromQt(const QPointF &point) const;
    QPoint toQt(const QPointF &point) const;
    QRectF fromQt(const QRectF &frame) const;
    QRect toQt(const QRectF &frame) const;
    // The frame of `view` (any widget) in this space; its origin is the view's lower-left corner.
    QRectF frameOf(const QWidget *view) const;

private:
    BottomLeft() = default;
    qreal top() const;
    qreal height() const;

    const QWidget *m_space = nullptr; // none: the screens
};

// Moves the top-level `window` so that its origin, the lower-left corner of its frame, lies at
// `origin` of BottomLeft::screen(); a window that would then leave the screen holding that
// point is moved back onto it (keptInside of the screen's available area).
void setWindowOrigin(QWidget *window, const QPointF &origin);

// `frame` moved, not resized, by as little as brings it inside `bounds`. A frame wider (higher)
// than `bounds` keeps its left (top) edge on theirs. An empty `bounds` leaves the frame as it is.
QRect keptInside(const QRect &frame, const QRect &bounds);

} // namespace qm::ui
