#include "ui/platform/Anchors.h"

#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QWidget>

namespace qm::ui {

namespace {

// Lives as a child of the anchored widget and watches its parent's size.
class EdgeAnchor : public QObject
{
public:
    EdgeAnchor(QWidget *child, Edges edges)
        : QObject(child), m_child(child), m_parent(child->parentWidget()), m_edges(edges)
    {
        setObjectName(QStringLiteral("qm_edgeAnchor"));
        const QRect g = child->geometry();
        const QSize p = m_parent->size();
        m_left = g.x();
        m_top = g.y();
        m_right = p.width() - (g.x() + g.width());
        m_bottom = p.height() - (g.y() + g.height());
        m_width = g.width();
        m_height = g.height();
        m_parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_parent && event->type() == QEvent::Resize && m_child && m_child->parentWidget() == m_parent)
            place();
        return false;
    }

private:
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

} // namespace qm::ui
