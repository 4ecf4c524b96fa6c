/*
 * Answers two separate questions, whether any network is reachable and whether a default route
 * exists, and posts a notification when either answer changes. The first asks Qt's backend and
 * falls back to scanning the interfaces; the second reads the kernel's route tables. A test
 * override replaces both answers. The notifier remembers the last pair of answers and compares
 * them again on the backend's signal and on a timer.
 */
#include "platform/Reachability.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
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
        // Set before the attempt, so a backend that fails to load is not tried again at every
        // poll.
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

// Held while the override runs, and not recursive: the check must not call setOverride() or ask
// either overridden question itself.
QMutex g_overrideLock; // guards g_override
std::function<bool()> g_override;

// The whitespace-separated fields of each line of a /proc table.
QList<QList<QByteArray>> reachabilityProcTable(const char *path)
{
    QList<QList<QByteArray>> rows;
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // /proc files report no size: read until the end.
    const QByteArray all = file.readAll();
    // simplified() turns the tabs and runs of blanks into single spaces, so the split gives one
    // field per column. A file that can't be opened gives no rows, which reads as no route.
    for (const QByteArray &line : all.split('\n'))
        if (!line.trimmed().isEmpty())
            rows.push_back(line.simplified().split(' '));
    return rows;
}

constexpr unsigned kReachabilityRouteUp = 0x0001;     // RTF_UP
constexpr unsigned kReachabilityRouteReject = 0x0200; // RTF_REJECT: an "unreachable" route

bool reachabilityHasDefaultRoute()
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    const QList<QList<QByteArray>> v4 = reachabilityProcTable("/proc/net/route");
    // Row 0 holds the column titles. With an empty table the loop does not run.
    for (qsizetype i = 1; i < v4.size(); ++i) {
        const QList<QByteArray> &f = v4[i];
        if (f.size() < 8)
            continue;
        // The flags are hexadecimal text; text that doesn't parse gives 0, which lacks the up bit,
        // so the row is passed over.
        const unsigned flags = f[3].toUInt(nullptr, 16);
        if (f[1] == "00000000" && f[7] == "00000000" && (flags & kReachabilityRouteUp)
            && !(flags & kReachabilityRouteReject))
            return true;
    }
    // destination, its prefix length, source, its prefix length, next hop, metric, references,
    // use, flags, interface
    const QList<QList<QByteArray>> v6 = reachabilityProcTable("/proc/net/ipv6_route");
    // This table has no title row, so the first row is looked at too.
    for (const QList<QByteArray> &f : v6) {
        if (f.size() < 10)
            continue;
        const unsigned flags = f[8].toUInt(nullptr, 16);
        // A default route is 32 zero digits with prefix length 00. The kernel can list an
        // unreachable default on "lo", with flags such as 00200200: the reject bit is set and the
        // up bit is not, so it doesn't count.
        if (f[0] == QByteArray(32, '0') && f[1] == "00" && f[9] != "lo" && (flags & kReachabilityRouteUp)
            && !(flags & kReachabilityRouteReject))
            return true;
    }
    return false;
}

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
    // Null on another thread until the main thread has loaded the backend; the interfaces then
    // decide.
    if (QNetworkInformation *info = networkInformation()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected: return false;
        // A purely local network is enough here; only Unknown goes on to the interface scan.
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
        // Running is asked for as well as up: an interface can be enabled while its cable is
        // unplugged.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool Reachability::internetConnectionIsReachable()
{
    {
        QMutexLocker lock(&g_overrideLock);
        if (g_override)
            return g_override();
    }
    return reachabilityHasDefaultRoute();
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
    // The first answers are taken silently, so only a later change is posted.
    m_reachable = Reachability::anyNetworkIsReachable();
    m_internet = Reachability::internetConnectionIsReachable();
    QNetworkInformation *info = networkInformation();
    // A backend may be loaded without this feature; the timer then does all the work.
    if (info && info->supports(QNetworkInformation::Feature::Reachability))
        connect(info, &QNetworkInformation::reachabilityChanged, this, &ReachabilityNotifier::check);
    // Routes, and the interfaces where no backend tells, are looked at from time to time.
    m_timer = new QTimer(this);
    m_timer->setInterval(int(m_pollInterval.count()));
    connect(m_timer, &QTimer::timeout, this, &ReachabilityNotifier::check);
    m_timer->start();
}

void ReachabilityNotifier::check()
{
    const bool reachable = Reachability::anyNetworkIsReachable();
    const bool internet = Reachability::internetConnectionIsReachable();
    // Compared as a pair, so one post covers both answers changing together.
    if (reachable == m_reachable && internet == m_internet)
        return;
    if (reachable != m_reachable)
        log(reachable ? "Network became reachable" : "Network became unreachable");
    if (internet != m_internet)
        log(internet ? "A default route appeared" : "The default route went away");
    // Stored before the post, which runs queueless observers at once: they see the new value in
    // lastAnswer(), and a nested check() does not post the same change again.
    m_reachable = reachable;
    m_internet = internet;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNetworkReachabilityChangedNotification));
}

} // namespace qm
