/*
 * Answers questions about the host from tables under a configurable root and from Qt. The process
 * lookups and the address conversion ask procRoot() on each call, so setProcRoot() redirects them
 * together. A table that cannot be read looks to callers just like one without a match.
 */
#include "model/util/ZQUtils.h"

#include "platform/HostTables.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QStandardPaths>
#include <QWindow>

namespace {

QMutex g_procRootLock; // guards g_procRoot
QString g_procRoot;

} // namespace

void ZQUtils::setProcRoot(const QString &procRoot)
{
    QMutexLocker lock(&g_procRootLock);
    g_procRoot = procRoot;
}

QString ZQUtils::procRoot()
{
    QMutexLocker lock(&g_procRootLock);
    return g_procRoot.isEmpty() ? QStringLiteral("/proc") : g_procRoot;
}

int32_t ZQUtils::getProcessId(const QString &processName)
{
    const auto table = qm::readProcessTable(procRoot());
    if (!table)
        return 0;
    for (const qm::ProcessEntry &entry : *table) {
        // The given name must begin with the table's command, not the other way round: Linux cuts
        // a command to 15 bytes, so a longer program name still matches.
        if (processName.startsWith(entry.command))
            return entry.pid;
    }
    return 0;
}

bool ZQUtils::isAppRunning(int32_t processId)
{
    return qm::processExists(processId, procRoot()).value_or(false);
}

QString ZQUtils::getAppSupportDirectoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool ZQUtils::createDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (info.exists())
        return info.isDir();
    // Tries the folder itself first and climbs only on failure. With just "/a" present, "/a/b/c"
    // fails here, the recursion makes "/a/b", and the last mkdir makes "c".
    if (QDir().mkdir(clean))
        return true;
    const QString parent = info.path();
    // The root or a lone relative name has no parent to make first.
    if (parent != clean && parent != QLatin1String("."))
        createDirectory(parent);
    // Also reports a failed parent, whose own result is dropped above: without the parent this
    // fails too.
    return QDir().mkdir(clean);
}

bool ZQUtils::isInFullScreenMode()
{
    // A console program, or a call before the application exists, has no windows to ask about.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow *window) {
        // A hidden window can keep its full-screen state, so the state alone is not enough.
        return window->isVisible() && window->windowStates().testFlag(Qt::WindowFullScreen);
    });
}

QString ZQConvertIp2MacWithSeparator(const QString &ip, const QString &separator)
{
    if (ip.isNull())
        return QStringLiteral("Error converting IP to Mac address");
    const quint32 wanted = qm::parseIPv4(ip).value_or(0);
    const auto table = qm::readArpTable(ZQUtils::procRoot() + QLatin1String("/net/arp"));
    if (!table)
        return QString();
    for (const qm::ArpEntry &entry : *table) {
        // An incomplete entry has fewer than six bytes; the walk goes on past it.
        if (entry.ipv4 != wanted || entry.hardware.size() < 6)
            continue;
        // Zero fill keeps two digits per byte: 10 becomes "0A", not "A".
        QStringList bytes;
        for (int i = 0; i < 6; ++i)
            bytes.append(QStringLiteral("%1").arg(entry.hardware[i], 2, 16, QLatin1Char('0')).toUpper());
        return bytes.join(separator);
    }
    return QString();
}

QString ZQConvertIp2Mac(const QString &ip)
{
    return ZQConvertIp2MacWithSeparator(ip, QStringLiteral("-"));
}
