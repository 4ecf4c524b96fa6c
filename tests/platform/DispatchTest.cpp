/*
 * Exercises qm's queues, delayed blocks, groups, timers and once-guard through their public calls.
 * Blocks sent to the main queue wait until the test thread turns its event loop, so those tests
 * post, check that nothing has happened yet, then call pumpMainQueue, pumpUntil or drainQueues and
 * check again. Tests of exact times create a FakeClock before scheduling and move time with
 * advance, then drain so that due blocks run. Results written on other threads travel through
 * atomics, a locked Trace, or a final sync on the queue that wrote them.
 */
#include "platform/Dispatch.h"

#include "support/FakeClock.h"
#include "support/MainQueuePump.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The thread the application object lives on. It needs an existing QCoreApplication, since
// instance() is null without one.
QThread *mainThread() { return QCoreApplication::instance()->thread(); }

// State shared with blocks that may outlive a failing test.
struct Trace
{
    // Guards both vectors. add() appends to them under one lock, so the same index in each belongs
    // to the same call.
    std::mutex lock;
    std::vector<int> order;
    std::vector<QThread *> threads;

    void add(int i)
    {
        std::lock_guard l(lock);
        order.push_back(i);
        threads.push_back(QThread::currentThread());
    }
    // Returns a copy taken under the lock, so the caller can compare it while late blocks still
    // add.
    std::vector<int> snapshot()
    {
        std::lock_guard l(lock);
        return order;
    }
};

} // namespace

TEST(DispatchMainQueue, BlocksFromAWorkerRunOnTheMainThreadLaterAndInOrder)
{
    auto trace = std::make_shared<Trace>();
    std::thread worker([trace] {
        for (int i = 0; i < 100; ++i)
            qm::mainQueue().async([trace, i] { trace->add(i); });
    });
    // After the join all 100 posts have been made, so an empty trace shows that posting runs
    // nothing by itself.
    worker.join();
    // Nothing ran inside the posts: the main thread has not turned its event loop yet.
    EXPECT_TRUE(trace->snapshot().empty());
    ASSERT_TRUE(qm::test::pumpMainQueue());

    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(trace->snapshot(), expected);
    for (QThread *t : trace->threads)
        EXPECT_EQ(t, mainThread());
}

TEST(DispatchMainQueue, PostFromTheMainThreadIsNotRunInline)
{
    bool ran = false;
    qm::mainQueue().async([&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_TRUE(ran);
}

TEST(DispatchMainQueue, SyncWaitsForTheMainThreadAndRunsInlineThere)
{
    EXPECT_TRUE(qm::mainQueue().isCurrent());
    bool inlineRan = false;
    // The main thread must run this block directly: queueing it and waiting would deadlock, as no
    // other thread could run it.
    qm::mainQueue().sync([&] { inlineRan = qm::mainQueue().isCurrent(); });
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> returned{false};
    std::atomic<QThread *> ranOn{nullptr};
    std::thread worker([&] {
        EXPECT_FALSE(qm::mainQueue().isCurrent());
        qm::mainQueue().sync([&] { ranOn = QThread::currentThread(); });
        EXPECT_EQ(ranOn.load(), mainThread()); // ran before sync returned
        returned = true;
    });
    // The worker is blocked in sync until this thread runs its block, so the loop has to turn
    // before the join. Joining first would hang both threads.
    EXPECT_TRUE(qm::test::pumpUntil([&] { return returned.load(); }));
    worker.join();
}

TEST(DispatchSerialQueue, ThousandJobsRunOneAtATimeInOrderOffTheMainThread)
{
    auto queue = qm::makeSerialQueue("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    // Blocks report what they saw through these fields, and the checks come after the last one has
    // run. Each block adds 1 to running on entry and takes it off on exit.
    struct State
    {
        std::atomic<int> running{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> offQueue{0};
        std::vector<int> order; // written only by the queue's blocks: serial by contract
        std::atomic<bool> onMain{false};
    };
    auto s = std::make_shared<State>();
    for (int i = 0; i < 1000; ++i) {
        // q is a plain pointer. The queue stays owned by this function until the sync below has
        // waited for these blocks.
        queue->async([s, i, q = queue.get()] {
            // fetch_add returns the value before the addition. Alone, a block reads 0; if a second
            // one entered before the first had left, it would read 1 and be counted as an overlap.
            if (s->running.fetch_add(1) != 0)
                ++s->overlaps;
            if (!q->isCurrent())
                ++s->offQueue;
            if (QThread::currentThread() == mainThread())
                s->onMain = true;
            s->order.push_back(i);
            s->running.fetch_sub(1);
        });
    }
    std::vector<int> order;
    // Queued behind the 1000 blocks, so it returns after them. Copying on the queue keeps this
    // thread from reading the vector while a block may still append to it.
    queue->sync([&] { order = s->order; });

    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(s->overlaps.load(), 0);
    EXPECT_EQ(s->offQueue.load(), 0);
    EXPECT_FALSE(s->onMain.load());
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchSerialQueue, SyncFromItsOwnBlockRunsInlineAndAThrowingBlockDoesNotStopTheQueue)
{
    auto queue = qm::makeSerialQueue("test.reentrant");
    std::vector<int> steps;
    queue->sync([&] {
        steps.push_back(1);
        // If the inner sync waited for its turn, the outer block would be waiting for itself. The
        // 2 between 1 and 3 shows that it ran at the point of the call.
        queue->sync([&] { steps.push_back(2); });
        steps.push_back(3);
    });
    // The exception leaves the block on the queue's side. The 4 recorded by the next sync shows
    // that the queue still takes work.
    queue->async([] { throw std::runtime_error("boom"); });
    queue->sync([&] { steps.push_back(4); });
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DispatchSerialQueue, BlocksStillRunWhenTheLastOwnerLetGo)
{
    auto done = std::make_shared<std::atomic<int>>(0);
    {
        // The test's one reference goes at the closing brace, possibly with blocks still waiting.
        // The counter is shared with the blocks and lives on without the queue.
        auto queue = qm::makeSerialQueue("test.dropped");
        for (int i = 0; i < 10; ++i)
            queue->async([done] { ++*done; });
    }
    EXPECT_TRUE(qm::test::drainQueues());
    EXPECT_EQ(done->load(), 10);
}

TEST(DispatchGlobalQueue, RunsBlocksConcurrentlyOffTheMainThread)
{
    // Two blocks that each wait for the other can only finish when they run at the same time.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    auto finished = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i) {
        qm::globalQueue(qm::QueuePriority::High).async([arrived, finished] {
            ++*arrived;
            // The limit ends the spin when the blocks do not overlap. Run one after the other, the
            // first would leave after 5 s with arrived at 1 and not count, the second would count,
            // and finished would stop at 1 instead of 2.
            const auto giveUp = std::chrono::steady_clock::now() + 5s;
            while (arrived->load() < 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (arrived->load() == 2 && QThread::currentThread() != mainThread())
                ++*finished;
        });
    }
    EXPECT_TRUE(qm::test::pumpUntil([&] { return finished->load() == 2; }));
}

// The number of blocks is three times a guess at the pool's size: 8 hardware threads give 3 * 16 =
// 48. hardware_concurrency() may return 0 when it cannot tell; the lower bound of 4 then gives 12.
TEST(DispatchGlobalQueue, WaitsInsideAPoolBlockDoNotStarveThePool)
{
    // More blocks than the pool has threads, each waiting for a block queued behind them.
    const int n = 3 * std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    auto done = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < n; ++i) {
        qm::globalQueue(qm::QueuePriority::Low).async([done] {
            qm::DispatchGroup inner;
            // The inner block goes to the same queue as the block that waits for it. Once each
            // pool thread sits in wait(), nothing moves unless the pool makes room for more work.
            inner.async(qm::globalQueue(qm::QueuePriority::Low), [] {});
            inner.wait();
            ++*done;
        });
    }
    EXPECT_TRUE(qm::test::pumpUntil([&] { return done->load() == n; }, 20s));
}

TEST(DispatchAfter, FiresWhenTheFakeClockPassesItsTimeAndNotBefore)
{
    // Has to exist before after() is called, so that the deadline is set on fake time.
    qm::test::FakeClock clock;
    auto fired = std::make_shared<std::atomic<bool>>(false);
    qm::mainQueue().after(100ms, [fired] { *fired = true; });

    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_FALSE(fired->load());
    clock.advance(99ms);
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_FALSE(fired->load());
    // 99 ms plus 1 ms is exactly the delay, so a deadline counts as passed when the clock reaches
    // it. The pump is still needed, because a due block runs on the main loop.
    clock.advance(1ms);
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_TRUE(fired->load());
}

TEST(DispatchAfter, DueBlocksReachTheirQueueInDeadlineOrder)
{
    qm::test::FakeClock clock;
    auto trace = std::make_shared<Trace>();
    auto queue = qm::makeSerialQueue("test.after");
    // Scheduled out of deadline order on purpose, so that the order of the calls cannot pass for
    // the order of the deadlines.
    queue->after(30ms, [trace] { trace->add(30); });
    queue->after(10ms, [trace] { trace->add(10); });
    qm::mainQueue().after(20ms, [trace] { trace->add(20); });
    queue->after(20ms, [trace] { trace->add(21); }); // same deadline: after the earlier one
    queue->after(50ms, [trace] { trace->add(50); });

    // Makes the deadlines at 10, 20, 20 and 30 ms due in one step and leaves the one at 50 ms,
    // hence four entries.
    clock.advance(30ms);
    ASSERT_TRUE(qm::test::drainQueues());
    const std::vector<int> got = trace->snapshot();
    ASSERT_EQ(got.size(), 4u);
    // The serial queue's own blocks keep deadline order; the main queue's runs on its thread.
    std::vector<int> serial;
    std::copy_if(got.begin(), got.end(), std::back_inserter(serial), [](int v) { return v != 20; });
    EXPECT_EQ(serial, (std::vector<int>{10, 21, 30}));

    clock.advance(20ms);
    ASSERT_TRUE(qm::test::drainQueues());
    EXPECT_EQ(trace->snapshot().back(), 50);
}

// With no FakeClock the delay runs on real time, which covers the path the other delay tests
// replace.
TEST(DispatchAfter, RealClockDelayRuns)
{
    auto fired = std::make_shared<std::atomic<bool>>(false);
    qm::globalQueue().after(1ms, [fired] { *fired = true; });
    EXPECT_TRUE(qm::test::pumpUntil([&] { return fired->load(); }));
}

TEST(DispatchGroups, NotifyRunsAfterEveryBlockOfTheGroup)
{
    qm::DispatchGroup group;
    auto count = std::make_shared<std::atomic<int>>(0);
    // -1 means that notify has not run. A value of 0 or more is the count it saw, which is what
    // pumpUntil waits for below.
    auto seenByNotify = std::make_shared<std::atomic<int>>(-1);
    for (int i = 0; i < 50; ++i)
        group.async(qm::globalQueue(), [count] {
            std::this_thread::yield();
            ++*count;
        });
    // Keeps the group open however fast the 50 blocks finish, so that wait(0ms) must fail and
    // notify is held back until leave().
    group.enter(); // a member that is not a block
    group.notify(qm::mainQueue(), [count, seenByNotify] { *seenByNotify = count->load(); });
    EXPECT_FALSE(group.wait(0ms));
    group.leave();

    EXPECT_TRUE(group.wait(5s));
    EXPECT_EQ(count->load(), 50);
    // wait() can return while the notify block is still queued on the main queue, so the loop has
    // to turn before its result is read.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return seenByNotify->load() >= 0; }));
    EXPECT_EQ(seenByNotify->load(), 50);

    // Notifying an empty group runs at once; an unbalanced leave is ignored.
    bool ran = false;
    group.leave();
    group.notify(qm::mainQueue(), [&] { ran = true; });
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_TRUE(ran);
}

TEST(DispatchGroups, WaitTimesOutOnTheFakeClock)
{
    qm::test::FakeClock clock;
    qm::DispatchGroup group;
    // Left open until after the timed wait, so that only the timeout can end it.
    group.enter();
    std::atomic<bool> waited{false};
    // wait() blocks this thread, so another one has to move the clock: ten steps of 10 ms reach
    // the 100 ms limit. It goes on until told, as it cannot know when the wait began.
    std::thread ticker([&] {
        while (!waited.load()) {
            clock.advance(10ms);
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(group.wait(100ms));
    waited = true;
    ticker.join();
    group.leave();
    EXPECT_TRUE(group.wait(0ms));
}

// The clock is a member, so it is in place before a test body makes its timer and outlives that
// timer. The counter is shared with the handlers.
class DispatchTimers : public ::testing::Test
{
protected:
    qm::test::FakeClock clock;
    std::shared_ptr<std::atomic<int>> fired = std::make_shared<std::atomic<int>>(0);

    // Returns the running total, not the calls made in this step. Draining comes first, so that
    // ticks made due by the advance have run before the count is read.
    int advanceAndCount(std::chrono::milliseconds by)
    {
        clock.advance(by);
        EXPECT_TRUE(qm::test::drainQueues());
        return fired->load();
    }
};

TEST_F(DispatchTimers, FiresOncePerIntervalAndNeverAfterCancel)
{
    qm::DispatchTimer timer(qm::mainQueue());
    timer.setHandler([f = fired] { ++*f; });
    timer.start(100ms);

    EXPECT_EQ(advanceAndCount(99ms), 0);
    EXPECT_EQ(advanceAndCount(1ms), 1);
    EXPECT_EQ(advanceAndCount(100ms), 2);
    EXPECT_EQ(advanceAndCount(50ms), 2);
    EXPECT_EQ(advanceAndCount(50ms), 3);
    // A jump over several intervals gives one call, and the schedule keeps its phase.
    EXPECT_EQ(advanceAndCount(350ms), 4);
    // The steps so far add up to 650 ms. The jump from 300 passed 400, 500 and 600 for one call,
    // and the next is due at 700: 49 ms more gives 699 and still 4 calls, 1 more gives the fifth.
    EXPECT_EQ(advanceAndCount(49ms), 4);
    EXPECT_EQ(advanceAndCount(1ms), 5);

    // A tick already queued when the timer is cancelled does not call the handler.
    clock.advance(100ms);
    // The advance to 800 ms made a tick due, but the main loop has not turned since, so cancel()
    // comes between the tick and its handler.
    timer.cancel();
    EXPECT_TRUE(timer.isCancelled());
    EXPECT_EQ(advanceAndCount(0ms), 5);
    EXPECT_EQ(advanceAndCount(1000ms), 5);
    timer.start(10ms); // cancelling is final
    EXPECT_EQ(advanceAndCount(1000ms), 5);
}

TEST_F(DispatchTimers, InitialDelayAndCancelFromInsideTheHandlerOnASerialQueue)
{
    auto queue = qm::makeSerialQueue("test.timer");
    // Declared after the queue and therefore destroyed before it.
    qm::DispatchTimer timer(*queue);
    auto onQueue = std::make_shared<std::atomic<bool>>(true);
    timer.setHandler([f = fired, &timer, onQueue, q = queue.get()] {
        if (!q->isCurrent())
            *onQueue = false;
        // The second call cancels the timer from its own handler, so cancel() must not wait there
        // for the running handler to end.
        if (++*f == 2)
            timer.cancel();
    });
    // Interval first, then the delay before the first call: calls fall at 10 ms and 110 ms, and
    // the second one cancels.
    timer.start(100ms, 10ms);

    EXPECT_EQ(advanceAndCount(9ms), 0);
    EXPECT_EQ(advanceAndCount(1ms), 1);
    EXPECT_EQ(advanceAndCount(100ms), 2);
    EXPECT_EQ(advanceAndCount(100ms), 2);
    EXPECT_EQ(advanceAndCount(500ms), 2);
    EXPECT_TRUE(onQueue->load());
}

TEST(DispatchOnce, RunsOnceAcrossThreads)
{
    // One flag shared by the four threads. runs is read after the joins, when no thread can still
    // add to it.
    std::once_flag flag;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { qm::dispatchOnce(flag, [&] { ++runs; }); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
}
