/*
 * Puts a content widget into a frameless tool window, places it at a point and closes it on events
 * from outside. relayout() sizes the panel around the content; showAtPoint() lays out, places and
 * shows it, then puts an event filter on the whole application. While the panel is up, that filter
 * watches for Escape and for presses elsewhere. Hiding the panel runs hideEvent(), which takes the
 * filter off and emits popoverDidClose.
 */
#include "ui/platform/ArrowlessPopover.h"

#include "ui/platform/Anchors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm::ui {

ArrowlessPopover::ArrowlessPopover(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Together with the window flag above, this leaves activation and keyboard focus with the
    // window below when the panel appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_content)
        m_content->setParent(this);
    // The flag is read at each state change, so it can be set at any time after construction.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_closesWhenInactive && state != Qt::ApplicationActive && isVisible())
            close();
    });
    relayout();
}

ArrowlessPopover::~ArrowlessPopover()
{
    // The base destructor can no longer reach this class's hideEvent(), so a panel destroyed while
    // shown gives up its filter here.
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void ArrowlessPopover::setBorderWidth(int width)
{
    m_borderWidth = qMax(0, width);
    update();
}

void ArrowlessPopover::setCornerRadius(int radius)
{
    m_cornerRadius = qMax(0, radius);
    update();
}

void ArrowlessPopover::setViewMargin(int margin)
{
    m_viewMargin = qMax(0, margin);
    // A shown panel is resized with its top-left corner fixed; only the next showAtPoint() places
    // it at its point again.
    relayout();
}

void ArrowlessPopover::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void ArrowlessPopover::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ArrowlessPopover::relayout()
{
    if (!m_content)
        return;
    // A size the content already has wins; the size hint serves only when its width or height is
    // zero.
    const QSize contentSize = m_content->size().isEmpty() ? m_content->sizeHint() : m_content->size();
    m_content->setGeometry(m_viewMargin, m_viewMargin, contentSize.width(), contentSize.height());
    resize(contentSize.width() + 2 * m_viewMargin, contentSize.height() + 2 * m_viewMargin);
}

// Halves are whole-number divisions: a panel 101 wide shown below x = 200 starts at 200 - 50 =
// 150. An unknown position is treated as CentredOnPoint.
QRect ArrowlessPopover::frameForPoint(const QPoint &p, const QSize &size, int position)
{
    const int w = size.width();
    const int h = size.height();
    switch (position) {
    case BelowPoint:
        return QRect(p.x() - w / 2, p.y(), w, h);
    case AbovePoint:
        return QRect(p.x() - w / 2, p.y() - h, w, h);
    case LeftOfPoint:
        return QRect(p.x() - w, p.y() - h / 2, w, h);
    case RightOfPoint:
        return QRect(p.x(), p.y() - h / 2, w, h);
    case CentredOnPoint:
    default:
        return QRect(p.x() - w / 2, p.y() - h / 2, w, h);
    }
}

void ArrowlessPopover::showAtPoint(const QPoint &point, QWidget *window)
{
    m_shownOver = window ? window->window() : nullptr;
    // The content may have changed size since the last showing, and the placement below uses
    // size().
    relayout();
    const QPoint global = window ? window->mapToGlobal(point) : point;
    QRect frame = frameForPoint(global, size(), m_position);
    if (window && m_keepsInsideWindow)
        frame = keptInside(frame, QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    setGeometry(frame);
    if (m_content)
        m_content->show();
    show();
    raise();
    // Showing a visible panel again only moves it; the flag keeps installation and removal of the
    // filter in pairs.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

bool ArrowlessPopover::eventFilter(QObject *watched, QEvent *event)
{
    // A transient panel goes on Escape, as a person expects of anything that closes by a click
    // elsewhere; it takes no focus, so the key arrives at the window below it.
    if (m_closesWhenResignsKey && isVisible() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && event->spontaneous()) {
        // An application-wide filter also sees events for objects that are not widgets; the cast
        // leaves those out.
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && (target->window() == this || target->window() == m_shownOver
                       || (parentWidget() && target->window() == parentWidget()->window()))) {
            close();
            // Escape is used up here, so the window below does not act on it too. A mouse press is
            // passed on after closing the panel.
            return true;
        }
    }
    if (m_closesWhenResignsKey && isVisible() && event->type() == QEvent::MouseButtonPress) {
        auto *target = qobject_cast<QWidget *>(watched);
        // A press anywhere but on the panel (or a menu it opened) takes the key away from it.
        if (target && target->window() != this && !isAncestorOf(target)
            && target->window()->windowType() != Qt::Popup)
            close();
    }
    return QWidget::eventFilter(watched, event);
}

void ArrowlessPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    // The pen is centred on the path, so half its width is taken off each side: a border of 2
    // insets by 1 and stays inside the panel.
    const qreal inset = m_borderWidth / 2.0;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, m_backgroundColor);
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.drawPath(path);
    }
}

void ArrowlessPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    emit popoverDidClose();
}

} // namespace qm::ui
