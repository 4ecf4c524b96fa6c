#include "platform/Reachability.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>

namespace qm {

namespace {

// The backend object lives on the thread that loads it and is updated from that thread's event
// loop, so only the main thread loads it; other threads use it once it is there.
QNetworkInformation *networkInformation()
{
    if (QNetworkInformation *info = QNetworkInformation::instance())
        return info;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static bool tried = false; // main thread only
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

QMutex g_overrideLock; // guards g_override
std::function<bool()> g_override;

} // namespace

void Reachability::setOverride(std::function<bool()> check)
{
    QMutexLocker lock(&g_overrideLock);
    g_override = std::move(check);
}

bool Reachability::anyNetworkIsReachable()
{
    {
        QMutexLocker lock(&g_overrideLock);
        if (g_override)
            return g_override();
    }
    if (QNetworkInformation *info = networkInformation()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected: return false;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online: return true;
        case QNetworkInformation::Reachability::Unknown: break;
        }
    }
    return anyInterfaceIsUp();
}

bool Reachability::anyInterfaceIsUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

ReachabilityNotifier::ReachabilityNotifier(std::chrono::milliseconds pollInterval, QObject *parent)
    : QObject(parent), m_pollInterval(pollInterval)
{
}

void ReachabilityNotifier::start()
{
    if (m_started)
        return;
    m_started = true;
    m_reachable = Reachability::anyNetworkIsReachable();
    QNetworkInformation *info = networkInformation();
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &ReachabilityNotifier::check);
        return;
    }
    // No backend tells us: the interfaces are looked at from time to time.
    m_timer = new QTimer(this);
    m_timer->setInterval(int(m_pollInterval.count()));
    connect(m_timer, &QTimer::timeout, this, &ReachabilityNotifier::check);
    m_timer->start();
}

void ReachabilityNotifier::check()
{
    const bool reachable = Reachability::anyNetworkIsReachable();
    if (reachable == m_reachable)
        return;
    m_reachable = reachable;
    log(reachable ? "Network became reachable" : "Network became unreachable");
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNetworkReachabilityChangedNotification));
}

} // namespace qm
