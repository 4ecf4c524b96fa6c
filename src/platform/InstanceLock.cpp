#include "platform/InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace qm {

namespace {

QString lockPath(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

} // namespace

InstanceLock::InstanceLock(const QString &name)
    : m_path(lockPath(name)), m_file(m_path)
{
    // A copy that runs for days keeps its lock: only a dead holder makes the file stale.
    m_file.setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryAcquire()
{
    return m_file.isLocked() || m_file.tryLock(0);
}

qint64 InstanceLock::holderPid() const
{
    qint64 pid = 0;
    QString host, app;
    return m_file.getLockInfo(&pid, &host, &app) ? pid : 0;
}

} // namespace qm
