#pragma once
// Window notifications: one application event filter turns Close, WindowActivate and Resize of
// every top-level widget but pop-ups (menus, combo lists) into named notifications on the default
// notification centre. The object
// is the window (as QWidget *, through qm::unowned), so observers filter with that pointer.
//
//   qm::ui::WindowNotifications::install();
//   token = center.addObserver(qm::ui::kWindowWillCloseNotification, static_cast<QWidget *>(w), nullptr, ...);

#include <QList>
#include <QObject>

class QWidget;

namespace qm::ui {

inline constexpr char kWindowWillCloseNotification[] = "WindowWillCloseNotification";
inline constexpr char kWindowDidBecomeMainNotification[] = "WindowDidBecomeMainNotification";
inline constexpr char kWindowDidResizeNotification[] = "WindowDidResizeNotification";

class WindowNotifications : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();
    static bool isInstalled();

    // The notification object of a window.
    static const void *objectOf(const QWidget *window) { return static_cast<const void *>(window); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    QList<QEvent *> m_redelivering; // close events handed on by the filter itself
};

} // namespace qm::ui
