/*
 * Checks that a sleep inhibition lasts exactly as long as its token, against a fake logind on a
 * private bus. The fake answers with one end of a pipe and watches the other: when the caller and
 * the bus have closed their copies, the pipe reports a hang-up. The fake works on a thread of its
 * own, so a caller may block on its reply. What it records is shared with the test's thread under
 * a mutex.
 */
#include "platform/SleepInhibitor.h"
#include "platform/ThreadChecker.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>

namespace {

// logind's Inhibit: answers the write end of a pipe and keeps the read end, whose end of file
// shows that the caller let the inhibition go.
class FakeLogind : public QDBusVirtualObject
{
public:
    ~FakeLogind() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // made on the test's thread, called on the bus thread
        qm::threadCheckerAcquire(this);
        if (message.member() != QLatin1String("Inhibit"))
            return false;
        int fds[2];
        // Close-on-exec keeps the write end out of programs this process starts, where a stray
        // copy would hold the pipe open after the caller let go.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        {
            std::lock_guard lock(mutex);
            arguments = message.arguments();
            readEnd = fds[0];
        }
        // `QDBusUnixFileDescriptor` keeps a duplicate of the descriptor, so this function closes
        // its own copy afterwards. Left open, that copy would keep `released()` false for good.
        const bool sent = connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))));
        ::close(fds[1]);
        return sent;
    }
    // Whether every copy of the write end was closed, waiting up to `waitMs` for it: the bus
    // drops its own copy of the reply's descriptor on its thread, a moment after the caller.
    bool released(int waitMs = 0)
    {
        int fd;
        {
            // The lock covers only the copy of the descriptor, so a long wait in `poll` does not
            // hold up a request.
            std::lock_guard lock(mutex);
            fd = readEnd;
        }
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1 && (p.revents & POLLHUP);
    }

    // Guards the two fields below, written on the bus thread and read on the test's.
    std::mutex mutex;
    QVariantList arguments;
    int readEnd = -1;
};

} // namespace

TEST(SleepInhibitor, HoldsLogindsInhibitionUntilEnded)
{
    qm::test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    QThread serverThread;
    serverThread.start();
    FakeLogind logind;
    // Declared after the fake, so it is destroyed first: the thread has ended before the fake
    // goes, also when a failed assertion leaves the test early.
    struct Stop
    {
        QThread &thread;
        ~Stop()
        {
            thread.quit();
            thread.wait();
        }
    } stop{serverThread};
    {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-logind"));
        ASSERT_TRUE(server.isConnected());
        // Marks the hand-over to the bus thread before the object is registered; the acquire in
        // `handleMessage` is its counterpart.
        qm::threadCheckerRelease(&logind);
        ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind));
        logind.moveToThread(&serverThread);
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.login1")));

        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("inhibit-client"));
        ASSERT_TRUE(client.isConnected());
        auto inhibitor = qm::SleepInhibitor::logind(client);
        auto token = inhibitor->begin(QStringLiteral("start DMS"));
        ASSERT_TRUE(token);
        {
            // The block gives the mutex back before `released()` takes it again; a `std::mutex`
            // cannot be locked twice by one thread.
            std::lock_guard lock(logind.mutex);
            // The arguments of `Inhibit` are, in order, what is inhibited, who asks, why, and the
            // mode.
            ASSERT_EQ(logind.arguments.size(), 4);
            EXPECT_EQ(logind.arguments[0].toString(), QStringLiteral("idle"));
            EXPECT_EQ(logind.arguments[2].toString(), QStringLiteral("start DMS"));
            EXPECT_EQ(logind.arguments[3].toString(), QStringLiteral("block"));
        }
        EXPECT_FALSE(logind.released()) << "held while the token lives";
        inhibitor->end(token);
        // Waits up to 5 seconds, since the last copy may be closed a little after `end()` returns.
        EXPECT_TRUE(logind.released(5000));
        server.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("inhibit-client"));
}

// Even with no bus the caller gets a token and may end it, so it needs no special case of its own.
TEST(SleepInhibitor, WithoutABusItOnlyLogs)
{
    auto inhibitor = qm::SleepInhibitor::logind(QDBusConnection(QStringLiteral("not-connected")));
    auto token = inhibitor->begin(QStringLiteral("start DMS"));
    ASSERT_TRUE(token);
    inhibitor->end(token);
}
