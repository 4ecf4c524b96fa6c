#include "platform/Reachability.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>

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

} // namespace

bool Reachability::anyNetworkIsReachable()
{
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

} // namespace qm
