#pragma once
// A private D-Bus message bus (dbus-daemon --session) for a test's life; address() is empty when
// dbus-daemon is missing, which the test then skips. And the thread its fake services answer on.

#include "support/ChildProcess.h"

#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>

namespace qm::test {

class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // nothing reads the daemon after its address: its messages go nowhere
        m_daemon = std::make_unique<ChildProcess>(
            daemon, QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
            QStringList(), ChildProcess::Errors::Discarded);
        if (const auto line = m_daemon->readLine(std::chrono::seconds(5)))
            m_address = QString::fromUtf8(*line).trimmed();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; }

private:
    std::unique_ptr<ChildProcess> m_daemon; // ended with the bus
    QString m_address;
};

// The thread a fake service's object answers on (the code under test blocks the test's thread on
// its calls), stopped at the end of its scope: declare it after the object, so that it stops first.
class ServiceThread : public QThread
{
public:
    ServiceThread() { start(); }
    ~ServiceThread() override
    {
        quit();
        wait();
    }
};

} // namespace qm::test
