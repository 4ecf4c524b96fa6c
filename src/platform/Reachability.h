#pragma once
// Whether any network is reachable: from Qt's network-information backend when one is available
// and knows, else from the interfaces (any non-loopback interface that is up and running with an
// address). Whether an internet connection is reachable: whether the system has a default route.
// ReachabilityNotifier announces changes of either.

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace qm {

// Posted (no object, no user info) on the default centre when reachability may have changed.
inline constexpr const char *kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability
{
public:
    static bool anyNetworkIsReachable();
    // The interface rule alone.
    static bool anyInterfaceIsUp();
    // Whether a default route (IPv4 or IPv6) is there: the way off the local network. Read from
    // the kernel each time, as Qt's GLib backend does not follow route changes.
    static bool internetConnectionIsReachable();

    // Tests decide what anyNetworkIsReachable() and internetConnectionIsReachable() answer; an
    // empty function restores the real tests.
    static void setOverride(std::function<bool()> check);
};

// Posts kNetworkReachabilityChangedNotification whenever the answer of anyNetworkIsReachable() or
// of internetConnectionIsReachable() changes: on Qt's reachability signal where a backend reports
// it, and by looking again every `pollInterval` (routes and, without a backend, the interfaces
// have no signal here). Lives on the main thread.
class ReachabilityNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ReachabilityNotifier(std::chrono::milliseconds pollInterval = std::chrono::milliseconds(2000),
                                  QObject *parent = nullptr);

    void start();
    // Compares the answer with the last one and posts when it changed.
    void check();
    bool lastAnswer() const { return m_reachable; }

private:
    std::chrono::milliseconds m_pollInterval;
    QTimer *m_timer = nullptr;
    bool m_started = false;
    bool m_reachable = false;
    bool m_internet = false;
};

} // namespace qm
