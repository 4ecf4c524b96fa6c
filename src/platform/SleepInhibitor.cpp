/*
 * Holds off idle sleep by asking logind for an inhibitor descriptor and keeping it open inside a
 * token. begin() makes the call and wraps the descriptor; end() or the token's destruction closes
 * it, and logind then lifts the hold. Failures yield a token with descriptor -1, so callers handle
 * both cases alike and need no null check.
 */
#include "platform/SleepInhibitor.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include <mutex>

namespace qm {

namespace {

class LogindToken final : public SleepInhibitor::Token
{
public:
    explicit LogindToken(int fd) : m_fd(fd) {}
    ~LogindToken() override { release(); }
    // Closes at most once: the first call leaves -1, so end() followed by the destructor cannot
    // close a number the system has since given to another file.
    void release()
    {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    std::mutex m_mutex; // guards m_fd
    int m_fd;
};

class LogindInhibitor final : public SleepInhibitor
{
public:
    explicit LogindInhibitor(const QDBusConnection &bus) : m_bus(bus) {}

    std::shared_ptr<Token> begin(const QString &reason) override
    {
        QDBusConnection bus = m_bus;
        if (!bus.isConnected()) {
            log(QStringLiteral("Log:No system bus; idle sleep stays allowed (%1)").arg(reason));
            return std::make_shared<LogindToken>(-1);
        }
        QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), bus);
        QString who = QCoreApplication::applicationName();
        if (who.isEmpty())
            who = QStringLiteral("Quillmesh");
        QDBusReply<QDBusUnixFileDescriptor> reply =
            login.call(QStringLiteral("Inhibit"), QStringLiteral("idle"), who, reason, QStringLiteral("block"));
        if (!reply.isValid() || !reply.value().isValid()) {
            log(QStringLiteral("Log:Idle sleep not inhibited (%1): %2").arg(reason, reply.error().message()));
            return std::make_shared<LogindToken>(-1);
        }
        // The reply's descriptor closes with the reply: keep a copy of our own.
        return std::make_shared<LogindToken>(::dup(reply.value().fileDescriptor()));
    }

    void end(const std::shared_ptr<Token> &token) override
    {
        // A null token or one of another type casts to null and is ignored. Other holders of the
        // same token lose the hold too, as the descriptor closes at once.
        if (auto *t = dynamic_cast<LogindToken *>(token.get()))
            t->release();
    }

private:
    QDBusConnection m_bus;
};

} // namespace

std::shared_ptr<SleepInhibitor> SleepInhibitor::standard()
{
    // Made on the first call and shared by all later ones.
    static const std::shared_ptr<SleepInhibitor> inhibitor = logind(QDBusConnection::systemBus());
    return inhibitor;
}

std::shared_ptr<SleepInhibitor> SleepInhibitor::logind(const QDBusConnection &bus)
{
    return std::make_shared<LogindInhibitor>(bus);
}

} // namespace qm
