/*
 * Runs several would-be copies of an application inside one process and checks which of them holds
 * the lock and what its local socket answers. A copy becomes primary through `acquire()`, and from
 * then on others can reach it at its socket path. Both ends of a connection often share the test's
 * event loop, so the tests pump that loop while they wait. A blocking request to reopen needs a
 * thread of its own, or the copy that should answer would never run.
 */
#include "platform/SingleInstance.h"

#include "support/MainQueuePump.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace {

using Result = qm::SingleInstance::Result;

// Google Test builds a new fixture for each test, so each has an empty folder of its own and the
// name "app" can be used again without meeting an earlier lock.
class SingleInstanceTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
};

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockTheSecondAsksItToReopen)
{
    qm::SingleInstance first(QStringLiteral("app"), folder());
    int reopened = 0;
    QObject::connect(&first, &qm::SingleInstance::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.acquire(), Result::Primary);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_EQ(first.acquire(), Result::Primary); // once
    EXPECT_TRUE(qm::SingleInstance::isHeld(QStringLiteral("app"), folder()));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(first.lockFilePath()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits: the owner may read and write,
    // and nobody else has access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    qm::SingleInstance second(QStringLiteral("app"), folder());
    EXPECT_EQ(second.acquire(), Result::AlreadyRunning);
    EXPECT_FALSE(second.isPrimary());
    // The request waits for an answer, which the running copy gives from its event loop: here
    // the two copies share one, so the request is sent from a thread of its own.
    std::atomic<bool> answered{false}, done{false};
    QThread *sender = QThread::create([&] {
        // The answer is stored before `done`, so once the pump sees `done` the answer is final.
        answered = second.sendReopenRequest();
        done = true;
    });
    sender->start();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return done.load(); }));
    // The thread's function uses local variables by reference, so it must have ended before they
    // go out of scope.
    sender->wait();
    delete sender;
    EXPECT_TRUE(answered);
    EXPECT_EQ(reopened, 1);
}

TEST_F(SingleInstanceTest, TheLockGoesWithItsHolder)
{
    {
        // The inner block destroys the holder, which is what gives the lock back; nothing releases
        // it by an explicit call.
        qm::SingleInstance first(QStringLiteral("app"), folder());
        ASSERT_EQ(first.acquire(), Result::Primary);
    }
    EXPECT_FALSE(qm::SingleInstance::isHeld(QStringLiteral("app"), folder()));
    qm::SingleInstance next(QStringLiteral("app"), folder());
    EXPECT_EQ(next.acquire(), Result::Primary);
    // Other names lock on their own.
    qm::SingleInstance other(QStringLiteral("other"), folder());
    EXPECT_EQ(other.acquire(), Result::Primary);
}

TEST_F(SingleInstanceTest, NothingRunningAnswersNoRequestAndStrangersAreCutOff)
{
    qm::SingleInstance lone(QStringLiteral("app"), folder());
    // Nobody listens yet, so the request fails; the limit of 300 ms bounds the wait.
    EXPECT_FALSE(lone.sendReopenRequest(std::chrono::milliseconds(300)));

    ASSERT_EQ(lone.acquire(), Result::Primary);
    int reopened = 0;
    QObject::connect(&lone, &qm::SingleInstance::reopenRequested, [&] { ++reopened; });
    // One is a complete line that is no known request, the other 200 bytes without any line end.
    // Both must end in a closed connection with no answer and no reopen signal.
    for (const QByteArray &junk : {QByteArray("open sesame\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(lone.socketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(junk);
        socket.flush();
        EXPECT_TRUE(qm::test::pumpUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }))
            << junk.left(20).constData();
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(reopened, 0);
}

TEST_F(SingleInstanceTest, PingsAreAnsweredAndQueriesGoToTheirHandler)
{
    qm::SingleInstance running(QStringLiteral("app"), folder());
    ASSERT_EQ(running.acquire(), Result::Primary);
    // Sends the request on a new connection and gathers the answer until it holds the wanted
    // number of line ends or the other side hangs up. Each look empties the socket, so the pieces
    // are added up across calls.
    const auto exchange = [&](const QByteArray &request, int lines) {
        QLocalSocket socket;
        socket.connectToServer(running.socketPath());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        socket.flush();
        QByteArray answer;
        qm::test::pumpUntil([&] {
            answer += socket.readAll();
            return answer.count('\n') >= lines || socket.state() == QLocalSocket::UnconnectedState;
        });
        return answer;
    };
    // Two pings on one connection, each answered.
    EXPECT_EQ(exchange("ping\nping\n", 2), QByteArray("pong\npong\n"));
    // Without a handler a query is cut off, as any stranger.
    EXPECT_EQ(exchange("windows\n", 1), QByteArray());

    QList<QByteArray> heard;
    // The handler gets the line without its line end and returns its answer without one; the line
    // end seen by the client is added on the way out. A ping on the same connection is answered as
    // before and does not reach the handler.
    running.setQueryHandler([&](const QByteArray &line) {
        heard << line;
        return QByteArray("[") + line + "]";
    });
    EXPECT_EQ(exchange("find {\"name\":\"x\"}\nping\n", 2), QByteArray("[find {\"name\":\"x\"}]\npong\n"));
    EXPECT_EQ(heard, QList<QByteArray>{QByteArray("find {\"name\":\"x\"}")});
    // A line longer than a query may be is cut off unanswered.
    EXPECT_EQ(exchange(QByteArray(qm::SingleInstance::kMaxQueryBytes + 10, 'x'), 1), QByteArray());
    // Still only the `find` line: the overlong one was not handed to the handler.
    EXPECT_EQ(heard.size(), 1);
}

TEST_F(SingleInstanceTest, NoFolderMeansNoLock)
{
    // A folder cannot be created below /proc even by root, so the failure does not depend on who
    // runs the test.
    qm::SingleInstance nowhere(QStringLiteral("app"), QStringLiteral("/proc/no-such-folder"));
    EXPECT_EQ(nowhere.acquire(), Result::Failed);
    EXPECT_FALSE(nowhere.isPrimary());
}

} // namespace
