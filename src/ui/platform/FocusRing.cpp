/*
 * Draws one ring around the focused widget, using a single overlay that moves from window to
 * window. Focus changes and an application-wide event filter record what has the focus and whether
 * the keyboard moved it, then call scheduleUpdate(). That gathers a burst of events into one
 * update(), which decides whether a ring is wanted, cuts it to what is visible and places the
 * overlay. The filter only observes and lets each event pass.
 */
#include "ui/platform/FocusRing.h"

#include "ui/platform/Color.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace qm::ui {

namespace {

FocusRing *g_ring = nullptr; // main thread only

// Drawn over the focused widget, in its window; takes no input and paints only the ring.
class RingView : public QWidget
{
public:
    explicit RingView(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // The ring's rectangle in this view (the view may be cut by a scrolled area).
    void setRing(const QRect &ring)
    {
        m_ring = ring;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = accentBlueColor();
        color.setAlphaF(0.85);
        painter.setPen(QPen(color, 2.5));
        painter.setBrush(Qt::NoBrush);
        // With an inset of 1.5 and a pen of 2.5, the stroke covers 0.25 to 2.75 pixels from the
        // edge, within kOutset, so it stays clear of the widget.
        painter.drawRoundedRect(QRectF(m_ring).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }

private:
    QRect m_ring;
};

// Read-only text widgets do not count as text fields: they get a ring only after a keyboard move,
// like other controls.
bool isTextField(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

} // namespace

FocusRing::FocusRing() : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

FocusRing::~FocusRing()
{
    // The overlay is a child of the window it is drawn in, not of this object. If that window has
    // already deleted it, the QPointer is null and nothing happens.
    delete m_view.data();
}

void FocusRing::remove()
{
    delete g_ring;
    g_ring = nullptr;
}

void FocusRing::install()
{
    if (g_ring || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    g_ring = new FocusRing;
    // A widget focused before installation sends no focusChanged signal, so it is picked up here.
    g_ring->focusChanged(QApplication::focusWidget());
}

FocusRing *FocusRing::instance()
{
    return g_ring;
}

QWidget *FocusRing::ringed() const
{
    // Until a scheduled update has run, the overlay may still stand around the former widget while
    // m_focus is already the new one.
    return m_view && m_view->isVisible() ? m_focus.data() : nullptr;
}

QRect FocusRing::ringFrame() const
{
    return ringed() ? m_view->geometry() : QRect();
}

bool FocusRing::wantsRing(const QWidget *w) const
{
    // A window is refused because the ring lies outside the widget's edges, where its own window
    // has no room to draw.
    if (!w || w->isWindow() || w->focusPolicy() == Qt::NoFocus || !w->isVisible())
        return false;
    return isTextField(w) || m_keyboardMoved;
}

void FocusRing::focusChanged(QWidget *now)
{
    m_focus = now;
    scheduleUpdate();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The filter sees Tab before the focused widget does, so the flag is already set when the
        // focus moves. Later Tabs need no update here, as focusChanged() schedules one.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !m_keyboardMoved) {
            m_keyboardMoved = true;
            scheduleUpdate();
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboardMoved) {
            // A text field keeps its ring after this, since wantsRing() does not need the flag for
            // it.
            m_keyboardMoved = false;
            scheduleUpdate();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The focused widget or something holding it moved, or was shown or hidden.
        if (m_focus && watched != m_view && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == m_focus || w->isAncestorOf(m_focus))
                scheduleUpdate();
        }
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    // Further requests are dropped until the timer fires. The flag is cleared before update()
    // runs, so a change during the update can schedule another.
    m_updateScheduled = true;
    // Once the events at hand are handled: a layout moves many widgets at once.
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        update();
    });
}

void FocusRing::update()
{
    QWidget *w = m_focus;
    if (!wantsRing(w)) {
        if (m_view)
            m_view->hide();
        return;
    }
    QWidget *window = w->window();
    if (!m_view)
        m_view = new RingView(window);
    else if (m_view->parentWidget() != window)
        m_view->setParent(window);
    // A widget at (10, 20) of size 100 x 30 gets a ring at (7, 17) of size 106 x 36, in window
    // coordinates.
    const QRect ring = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-kOutset, -kOutset, kOutset, kOutset);
    // Within a scrolled area the ring ends where the area's view does.
    QRect shown = ring & window->rect();
    // Each enclosing viewport cuts the rectangle further, so nested scroll areas work too. The
    // walk starts at the parent, so a focused scroll area is not cut by its own viewport.
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    if (shown.isEmpty()) {
        m_view->hide();
        return;
    }
    m_view->setGeometry(shown);
    // The whole ring is passed on, moved into the overlay's coordinates. If its top 3 rows are cut
    // off, it starts at y = -3 and that side is left open, not drawn along the cut.
    static_cast<RingView *>(m_view.data())->setRing(ring.translated(-shown.topLeft()));
    // Reparenting hides a widget, and siblings made later lie above it, so the overlay is raised
    // and shown each time.
    m_view->raise();
    m_view->show();
}

} // namespace qm::ui
