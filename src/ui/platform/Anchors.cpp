/*
 * Keeps child widgets in place while their parents resize, and converts between Qt's downward y
 * and coordinates that grow upwards. Anchoring works through an event filter that stores the
 * child's margins once and recomputes its geometry from them on each parent resize; filling and
 * centring leave that work to a grid layout. The conversions are one reflection about the height
 * of the space, and setWindowOrigin() builds on them before it clamps the window to a screen.
 */
#include "ui/platform/Anchors.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace qm::ui {

namespace {

// Lives as a child of the anchored widget and watches its parent's size.
class EdgeAnchor : public QObject
{
public:
    // The child must already have its parent and its intended geometry: the margins are measured
    // here and not again. anchor() checks the parent first.
    EdgeAnchor(QWidget *child, Edges edges)
        : QObject(child), m_child(child), m_parent(child->parentWidget()), m_edges(edges)
    {
        setObjectName(QStringLiteral("qm_edgeAnchor"));
        const QRect g = child->geometry();
        const QSize p = m_parent->size();
        m_left = g.x();
        m_top = g.y();
        // Uses x + width because QRect::right() is one less than the real edge.
        m_right = p.width() - (g.x() + g.width());
        m_bottom = p.height() - (g.y() + g.height());
        m_width = g.width();
        m_height = g.height();
        m_parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once the child has moved to another parent the stored margins mean nothing, so the
        // filter then leaves it alone. It returns false so that the parent still handles its own
        // resize.
        if (watched == m_parent && event->type() == QEvent::Resize && m_child && m_child->parentWidget() == m_parent)
            place();
        return false;
    }

private:
    // Example: a child at x 10, 100 wide, in a parent 400 wide has a right margin of 290. When the
    // parent grows to 500, Right alone gives x = 500 - 290 - 100 = 110, and Left with Right gives
    // a width of 500 - 10 - 290 = 200. A parent smaller than the margins gives width 0, not a
    // negative one.
    void place()
    {
        const QSize p = m_parent->size();
        int x = m_left, w = m_width, y = m_top, h = m_height;
        const bool left = m_edges.testFlag(Edge::Left), right = m_edges.testFlag(Edge::Right);
        if (left && right)
            w = p.width() - m_left - m_right;
        else if (right)
            x = p.width() - m_right - m_width;
        const bool top = m_edges.testFlag(Edge::Top), bottom = m_edges.testFlag(Edge::Bottom);
        if (top && bottom)
            h = p.height() - m_top - m_bottom;
        else if (bottom)
            y = p.height() - m_bottom - m_height;
        m_child->setGeometry(x, y, qMax(0, w), qMax(0, h));
    }

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_parent;
    Edges m_edges;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0, m_width = 0, m_height = 0;
};

} // namespace

void anchor(QWidget *child, Edges edges)
{
    if (!child || !child->parentWidget())
        return;
    for (QObject *o : child->children()) {
        if (o->objectName() == QLatin1String("qm_edgeAnchor"))
            delete o;
    }
    new EdgeAnchor(child, edges);
}

// Returns null only when the parent already has a layout of another kind, so callers may then use
// parent->layout() without a check. An existing grid comes back with its own margins and spacing.
QGridLayout *fillLayout(QWidget *parent)
{
    if (auto *grid = qobject_cast<QGridLayout *>(parent->layout()))
        return grid;
    if (parent->layout())
        return nullptr;
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

void fill(QWidget *parent, QWidget *child)
{
    if (!parent || !child)
        return;
    // Gives the child its size at once, before the layout first runs.
    child->setGeometry(parent->rect());
    if (QGridLayout *grid = fillLayout(parent))
        grid->addWidget(child, 0, 0);
    else
        parent->layout()->addWidget(child);
    child->show();
}

void centre(QWidget *parent, QWidget *child)
{
    if (!parent || !child)
        return;
    if (QGridLayout *grid = fillLayout(parent))
        grid->addWidget(child, 0, 0, Qt::AlignCenter);
    else
        parent->layout()->addWidget(child);
    child->show();
}

// ---- bottom-left coordinates

BottomLeft::BottomLeft(const QWidget *space) : m_space(space) {}

BottomLeft BottomLeft::screen()
{
    return BottomLeft();
}

// A widget's own coordinates start at 0, while the primary screen's top is taken from its global
// geometry.
qreal BottomLeft::top() const
{
    if (m_space)
        return 0;
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().top() : 0;
}

qreal BottomLeft::height() const
{
    if (m_space)
        return m_space->height();
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

QPointF BottomLeft::fromQt(const QPointF &point) const
{
    return {point.x(), top() + height() - point.y()};
}

QPoint BottomLeft::toQt(const QPointF &point) const
{
    // The same reflection both ways.
    return fromQt(point).toPoint();
}

// The frame's height is subtracted too, because the origin moves from the upper to the lower
// corner. In a space 600 high, y 100 with height 40 becomes 600 - 100 - 40 = 460, and the same sum
// turns 460 back into 100, which is why toQt() can call this.
QRectF BottomLeft::fromQt(const QRectF &frame) const
{
    return {frame.x(), top() + height() - frame.y() - frame.height(), frame.width(), frame.height()};
}

QRect BottomLeft::toQt(const QRectF &frame) const
{
    return fromQt(frame).toRect();
}

QRectF BottomLeft::frameOf(const QWidget *view) const
{
    if (!view)
        return {};
    // Goes through global coordinates, so `view` need not be a descendant of the space's widget.
    QRect qt(view->mapToGlobal(QPoint(0, 0)), view->size());
    if (m_space)
        qt.moveTopLeft(m_space->mapFromGlobal(qt.topLeft()));
    return fromQt(QRectF(qt));
}

void setWindowOrigin(QWidget *window, const QPointF &origin)
{
    if (!window)
        return;
    // Example: on a primary screen 1080 high with its top at 0, origin (100, 44) is the Qt point
    // (100, 1036), and a frame 300 high gets its top at 736.
    const BottomLeft screens = BottomLeft::screen();
    const QPoint lowerLeft = screens.toQt(origin);
    // Qt places a window by the upper-left corner of its frame.
    const QRect frame = window->frameGeometry();
    QRect placed(QPoint(lowerLeft.x(), lowerLeft.y() - frame.height()), frame.size());
    // The lower edge is the line under the frame's last row: the screen is the one under that row.
    const QScreen *screen = QGuiApplication::screenAt(lowerLeft - QPoint(0, 1));
    // No screen lies under a point in a gap between screens or beyond them all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        placed = keptInside(placed, screen->availableGeometry());
    window->move(placed.topLeft());
}

QRect keptInside(const QRect &frame, const QRect &bounds)
{
    if (bounds.isEmpty())
        return frame;
    QRect moved = frame;
    // Right is corrected before left, and bottom before top, so the later correction wins when the
    // frame is too large. With bounds 0 to 99 and a frame 150 wide at x 20, the first step moves
    // it to x -50 and the second to 0.
    if (moved.right() > bounds.right())
        moved.moveRight(bounds.right());
    if (moved.left() < bounds.left())
        moved.moveLeft(bounds.left());
    if (moved.bottom() > bounds.bottom())
        moved.moveBottom(bounds.bottom());
    if (moved.top() < bounds.top())
        moved.moveTop(bounds.top());
    return moved;
}

} // namespace qm::ui
