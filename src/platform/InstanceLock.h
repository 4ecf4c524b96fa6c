#pragma once
// One running copy of the application per user: a lock file in the user's runtime folder.
// Whether another copy runs is answered here, never by a start result of the media server (whose
// "already started" only concerns this process). The lock of a copy that died is taken over.

#include <QLockFile>
#include <QString>

namespace qm {

class InstanceLock
{
public:
    // name: the lock file's base name in the runtime folder.
    explicit InstanceLock(const QString &name = QStringLiteral("quillmesh"));
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock (or held it already); false while another live
    // process holds it or the runtime folder cannot be written.
    bool tryAcquire();
    bool isHeld() const { return m_file.isLocked(); }
    // The process that holds the lock, 0 when unknown.
    qint64 holderPid() const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_file;
};

} // namespace qm
