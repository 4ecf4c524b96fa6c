#pragma once
// A private D-Bus message bus (dbus-daemon --session) for a test's life; address() is empty when
// dbus-daemon is missing, which the test then skips. And the thread its fake services answer on.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace qm::test {

class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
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
