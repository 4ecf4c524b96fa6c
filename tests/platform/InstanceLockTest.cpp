/*
 * Tests a per-name lock file that admits one holder at a time. The fixture points XDG_RUNTIME_DIR
 * at a fresh temporary directory, so the locks made here do not meet those of a running copy. One
 * test takes, contests and releases a lock; the other plants the file of an ended process and
 * takes it over.
 */
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <unistd.h>

using qm::InstanceLock;

namespace {

class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    // Removes its directory when destroyed, which happens after TearDown() has run.
    QTemporaryDir runtime;
    QByteArray saved;
};

} // namespace

TEST_F(InstanceLockTest, OneHolderAtATime)
{
    // On the heap, so that reset() below can end the first holder in the middle of the test.
    auto first = std::make_unique<InstanceLock>(QStringLiteral("qm-test"));
    EXPECT_EQ(first->path(), runtime.path() + QStringLiteral("/qm-test.lock"));
    ASSERT_TRUE(first->tryAcquire());
    EXPECT_TRUE(first->tryAcquire()) << "holding it already";
    EXPECT_TRUE(first->isHeld());

    // The lock belongs to the object, not the process: this one is refused although the recorded
    // holder is the same pid.
    InstanceLock second(QStringLiteral("qm-test"));
    EXPECT_FALSE(second.tryAcquire()) << "a live holder keeps it";
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(second.holderPid(), getpid());
    EXPECT_TRUE(InstanceLock(QStringLiteral("other")).tryAcquire()) << "another name is another lock";

    first.reset();
    EXPECT_FALSE(QFile::exists(runtime.path() + QStringLiteral("/qm-test.lock")));
    EXPECT_TRUE(second.tryAcquire()) << "free once the holder lets go";
}

TEST_F(InstanceLockTest, TheLockOfADeadCopyIsTakenOver)
{
    // A process that has ended leaves its lock file behind.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // Read before waitForFinished(), as processId() gives 0 once the process is no longer running.
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile stale(runtime.path() + QStringLiteral("/qm-test.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Pid, application name and host name, a line each. The last two match this process, so the
    // dead pid is what marks the file as stale.
    stale.write(QByteArray::number(deadPid) + '\n' +
                QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    // Flushes the buffered text, so that the lock finds a complete file.
    stale.close();

    InstanceLock lock(QStringLiteral("qm-test"));
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_EQ(lock.holderPid(), getpid());
}
