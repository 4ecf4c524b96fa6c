#include "ui/platform/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace qm::ui {

namespace {

QPointer<WindowPlacement> g_windowPlacement;

bool placementAppliesTo(const QWidget *window)
{
    if (!window->isWindow() || window->testAttribute(Qt::WA_Moved))
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

QRect placementAvailableArea(const QWidget *near)
{
    QScreen *screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void WindowPlacement::install(QWidget *mainWindow)
{
    if (!qApp)
        return;
    if (!g_windowPlacement) {
        g_windowPlacement = new WindowPlacement(qApp);
        qApp->installEventFilter(g_windowPlacement);
    }
    if (mainWindow)
        g_windowPlacement->m_mainWindow = mainWindow;
}

bool WindowPlacement::isInstalled()
{
    return !g_windowPlacement.isNull();
}

QWidget *WindowPlacement::mainWindow()
{
    return g_windowPlacement ? g_windowPlacement->m_mainWindow.data() : nullptr;
}

QRect WindowPlacement::centredFrame(QSize window, const QRect &over, const QRect &screenArea)
{
    const QRect around = over.isValid() ? over : screenArea;
    QRect frame(QPoint(0, 0), window);
    if (!around.isValid())
        return frame;
    frame.moveCenter(around.center());
    if (screenArea.isValid()) {
        // A window larger than the screen keeps its top-left corner on it.
        frame.moveRight(qMin(frame.right(), screenArea.right()));
        frame.moveBottom(qMin(frame.bottom(), screenArea.bottom()));
        frame.moveLeft(qMax(frame.left(), screenArea.left()));
        frame.moveTop(qMax(frame.top(), screenArea.top()));
    }
    return frame;
}

void WindowPlacement::place(QWidget *window)
{
    if (!window)
        return;
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : mainWindow();
    if (owner == window || (owner && (!owner->isVisible() || owner->isMinimized())))
        owner = nullptr;
    const QRect over = owner ? owner->geometry() : QRect();
    // The client area is placed (move() would place the frame, whose margins a window manager
    // may add later), as `over` is the owner's client area.
    window->setGeometry(centredFrame(window->size(), over, placementAvailableArea(owner ? owner : window)));
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // The show event reaches a window before the window system maps it, so the move is in place
    // when it appears.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window != m_mainWindow && placementAppliesTo(window))
            place(window);
    }
    return false;
}

} // namespace qm::ui
