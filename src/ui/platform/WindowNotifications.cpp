#include "ui/platform/WindowNotifications.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qm::ui {

namespace {

QPointer<WindowNotifications> g_filter;

void postFor(const char *name, QWidget *window)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), unowned(WindowNotifications::objectOf(window)));
}

} // namespace

void WindowNotifications::install()
{
    if (g_filter || !qApp)
        return;
    g_filter = new WindowNotifications(qApp);
    qApp->installEventFilter(g_filter);
}

bool WindowNotifications::isInstalled()
{
    return !g_filter.isNull();
}

bool WindowNotifications::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    // Menus, lists of combo boxes and other pop-ups come and go with a click: no window of the
    // program closes when one does.
    if (!window->isWindow() || window->windowType() == Qt::Popup)
        return false;
    switch (event->type()) {
    case QEvent::Close: {
        // "Will close" only for a close the window accepts: let it answer first, then post while it
        // is still shown, then report its answer to the caller of close().
        if (m_redelivering.contains(event))
            return false;
        QPointer<QWidget> guard(window);
        m_redelivering.append(event);
        QCoreApplication::sendEvent(window, event);
        m_redelivering.removeOne(event);
        if (guard && event->isAccepted())
            postFor(kWindowWillCloseNotification, window);
        return true;
    }
    case QEvent::WindowActivate:
        postFor(kWindowDidBecomeMainNotification, window);
        break;
    case QEvent::Resize:
        postFor(kWindowDidResizeNotification, window);
        break;
    default:
        break;
    }
    return false;
}

} // namespace qm::ui
