// In a ThreadSanitizer build: a race of ours between two threads that hand over through the main
// queue is reported, and a sound hand-over through it is not. The racing code runs in a child
// process (this executable, one of the disabled cases below), whose report the test reads.
#include "platform/Dispatch.h"
#include "platform/ThreadChecker.h"
#include "support/ChildProcess.h"
#include "support/MainQueuePump.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int gPlantedValue = 0;
std::atomic<int> gPlantedValueSeen{0}; // kept, or the read would be optimised away
std::atomic<bool> gPlantedValueRead{false};

// Named in the report the test looks for.
[[gnu::noinline]] void plantedWrite(int value)
{
    gPlantedValue = value;
}

[[gnu::noinline]] void plantedRead()
{
    gPlantedValueSeen.store(gPlantedValue);
    gPlantedValueRead = true;
}

} // namespace

// The worker writes after posting the block that reads: a race, whatever the timing.
TEST(ThreadChecker, DISABLED_WriteAfterThePost)
{
    std::thread worker([] {
        qm::mainQueue().async([] { plantedRead(); });
        plantedWrite(1);
    });
    EXPECT_TRUE(qm::test::pumpUntil([] { return gPlantedValueRead.load(); }));
    worker.join();
}

// The worker writes, then posts the block that reads: ordered by the post.
TEST(ThreadChecker, DISABLED_WriteBeforeThePost)
{
    std::thread worker([] {
        plantedWrite(2);
        qm::mainQueue().async([] { plantedRead(); });
    });
    EXPECT_TRUE(qm::test::pumpUntil([] { return gPlantedValueRead.load(); }));
    worker.join();
    EXPECT_EQ(gPlantedValueSeen.load(), 2);
}

TEST(ThreadChecker, SeesRacesAcrossTheMainQueue)
{
#if !defined(QM_THREAD_CHECKER)
    GTEST_SKIP() << "only a ThreadSanitizer build checks threads";
#else
    // Suppressions by any frame of a library, as this build once had: every stack that passes
    // through Qt's event loop matches them, so they hide the race.
    QTemporaryFile anyFrame;
    ASSERT_TRUE(anyFrame.open());
    anyFrame.write("race:libQt6Core.so.6\nrace:libglib-2.0.so.0\n");
    anyFrame.flush();

    struct Case
    {
        const char *test;
        bool anyFrameSuppressions;
        bool reported;
    };
    const Case cases[] = {
        {"DISABLED_WriteAfterThePost", false, true},
        {"DISABLED_WriteBeforeThePost", false, false},
        {"DISABLED_WriteAfterThePost", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.test << (c.anyFrameSuppressions ? " with any-frame suppressions" : ""));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString options = env.value(QStringLiteral("TSAN_OPTIONS"));
        if (c.anyFrameSuppressions)
            options += QStringLiteral(" suppressions=") + anyFrame.fileName();
        env.insert(QStringLiteral("TSAN_OPTIONS"), options.trimmed());
        qm::test::ChildProcess child(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ThreadChecker.") + QLatin1String(c.test)},
            env.toStringList());
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForFinished(std::chrono::minutes(2)));
        const QByteArray &err = child.standardError();
        EXPECT_FALSE(child.crashed()) << err.constData();
        EXPECT_TRUE(child.standardOutput().contains("[  PASSED  ] 1 test")) << child.standardOutput().constData();
        const bool raced = err.contains("WARNING: ThreadSanitizer: data race");
        EXPECT_EQ(raced, c.reported) << err.constData();
        if (c.reported) {
            EXPECT_TRUE(err.contains("plantedWrite")) << err.constData();
            EXPECT_TRUE(err.contains("plantedRead")) << err.constData();
        }
    }
#endif
}
