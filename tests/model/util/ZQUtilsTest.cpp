/*
 * Checks the host helpers: hardware addresses from the ARP table, process lookups and the making
 * of folders. A fixture builds a small proc tree in a temporary folder and points ZQUtils at it,
 * so each test controls exactly what the lookups find. That root is set by a static call and
 * outlives a fixture object, which is why it is set before and reset after each such test.
 * RealProcessTable uses no fixture and reads the running system.
 */
#include "model/util/ZQUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Points the host tables at a scratch folder for the test's life.
class ProcFixture : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body. The net folder is made first
    // because opening a file does not create its parent folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("net")));
        ZQUtils::setProcRoot(m_dir.path());
    }
    // Runs before m_dir is destroyed and its folder removed, so no later test is left with a root
    // that is gone.
    void TearDown() override { ZQUtils::setProcRoot(QString()); }

    // The file closes when the helper returns, so the table is fully written before a lookup reads
    // it. A failed ASSERT leaves only this helper, not the test that called it.
    void writeArp(const QByteArray &table)
    {
        QFile file(m_dir.filePath(QStringLiteral("net/arp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(table);
    }
    void addProcess(int pid, const QByteArray &command)
    {
        const QString dir = m_dir.filePath(QString::number(pid));
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile comm(dir + QLatin1String("/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        // The kernel ends comm with a newline too. An empty command therefore leaves a file with
        // just that newline.
        comm.write(command + '\n');
    }

    QTemporaryDir m_dir;
};

// The Flags column decides whether an entry counts: 0x0 is incomplete, 0x2 complete, and 0x6
// complete and permanent. The heading and the last line are no entries and must be passed over.
const QByteArray kArp =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "127.0.0.20       0x1         0x0         00:00:00:00:00:00     *        lo\n"
    "127.0.0.20       0x1         0x2         aa:bb:cc:dd:ee:ff     *        lo\n"
    "127.0.0.21       0x1         0x0         00:00:00:00:00:00     *        lo\n"
    "127.0.0.22       0x1         0x6         0a:0b:0c:0d:0e:0f     *        lo\n"
    "127.0.0.23       0x1         0x2         01:02:03              *        lo\n"
    "garbage line\n";

} // namespace

using ZQUtilsArp = ProcFixture;

TEST_F(ZQUtilsArp, HardwareAddressesFromTheTable)
{
    writeArp(kArp);
    struct Case
    {
        QString ip;
        QString separator;
        QString expected; // null: none
    };
    const Case cases[] = {
        {"127.0.0.20", ":", "AA:BB:CC:DD:EE:FF"}, // the incomplete entry before it is skipped
        {"127.0.0.20", "", "AABBCCDDEEFF"},
        {"127.0.0.21", ":", QString()},          // incomplete only
        {"127.0.0.22", ":", "0A:0B:0C:0D:0E:0F"}, // permanent
        {"127.0.0.23", ":", QString()},          // shorter than six bytes
        {"127.0.0.99", ":", QString()},          // not in the table
        {"not an address", ":", QString()},      // looked up as 0.0.0.0
        {QString(), ":", "Error converting IP to Mac address"},
    };
    for (const Case &c : cases) {
        const QString got = ZQConvertIp2MacWithSeparator(c.ip, c.separator);
        EXPECT_EQ(got, c.expected) << c.ip.toStdString();
        // Comparing QStrings treats null and empty as equal, so whether a result is null needs a
        // check of its own.
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.ip.toStdString();
    }
    EXPECT_EQ(ZQConvertIp2Mac(QStringLiteral("127.0.0.20")), QStringLiteral("AA-BB-CC-DD-EE-FF"));
}

TEST_F(ZQUtilsArp, UnreadableTableGivesNothingAndALogLine)
{
    // No net/arp file in the fixture.
    testing::internal::CaptureStderr();
    // The result is null just as for an address that is not listed; only the log line tells the
    // two apart.
    const QString got = ZQConvertIp2MacWithSeparator(QStringLiteral("127.0.0.20"), QStringLiteral(":"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(got.isNull());
    EXPECT_NE(err.find("ARP table"), std::string::npos) << err;
}

using ZQUtilsProcesses = ProcFixture;

TEST_F(ZQUtilsProcesses, ProcessTableFromAFixture)
{
    addProcess(12, "quillmesh");
    addProcess(7, "bash");
    addProcess(30, "");
    // The empty command of process 30 fits this name as well, yet 7 is the answer.
    EXPECT_EQ(ZQUtils::getProcessId(QStringLiteral("bash")), 7);
    EXPECT_EQ(ZQUtils::getProcessId(QStringLiteral("quillmesh-helper")), 12); // command begins the name
    // The command must begin the name, not the other way round: "quillmesh" is longer than "quill"
    // and does not fit.
    EXPECT_EQ(ZQUtils::getProcessId(QStringLiteral("quill")), 30);          // only the empty command fits
    EXPECT_TRUE(ZQUtils::isAppRunning(12));
    EXPECT_FALSE(ZQUtils::isAppRunning(13));
    EXPECT_FALSE(ZQUtils::isAppRunning(0));

    // With no table to read, both lookups answer as if nothing were running, and the failure shows
    // only in the log.
    ZQUtils::setProcRoot(m_dir.filePath(QStringLiteral("missing")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZQUtils::getProcessId(QStringLiteral("bash")), 0);
    EXPECT_FALSE(ZQUtils::isAppRunning(12));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("process table"), std::string::npos);
}

TEST(ZQUtils, RealProcessTable)
{
    const int32_t self = static_cast<int32_t>(QCoreApplication::applicationPid());
    EXPECT_TRUE(ZQUtils::isAppRunning(self));
    EXPECT_FALSE(ZQUtils::isAppRunning(-1));
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString command = QString::fromUtf8(comm.readAll()).trimmed();
    // Other runs of this test program may be listed first.
    EXPECT_NE(ZQUtils::getProcessId(command + QLatin1String("-and-more")), 0);

    // A thread of this process is listed under /proc too, but is no process.
    std::atomic<pid_t> tid{0};
    // Keeps the thread alive during the check. Once it ended, its entry under /proc would be gone
    // and the check would pass without testing anything.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        tid = gettid();
        while (!done)
            std::this_thread::yield();
    });
    // 0 means that the thread has not stored its id yet.
    while (tid == 0)
        std::this_thread::yield();
    EXPECT_FALSE(ZQUtils::isAppRunning(tid));
    done = true;
    thread.join();
}

TEST(ZQUtils, CreateDirectoryMakesTheChainAndRefusesAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.filePath(QStringLiteral("one/two/three"));
    EXPECT_TRUE(ZQUtils::createDirectory(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ZQUtils::createDirectory(deep)); // already there
    EXPECT_TRUE(ZQUtils::createDirectory(deep + QLatin1Char('/')));

    const QString file = dir.filePath(QStringLiteral("one/file"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An existing path is not enough, it has to be a folder. Nor can a folder be made below a
    // file.
    EXPECT_FALSE(ZQUtils::createDirectory(file));
    EXPECT_FALSE(ZQUtils::createDirectory(file + QLatin1String("/below")));
    EXPECT_FALSE(ZQUtils::createDirectory(QString()));

    EXPECT_TRUE(QDir::isAbsolutePath(ZQUtils::getAppSupportDirectoryPath()));
    EXPECT_FALSE(ZQUtils::isInFullScreenMode()); // no windows in a core application
}
