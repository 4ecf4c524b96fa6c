/*
 * Runs the thread pool and the timer with real threads but a fake clock, so delays and idle times
 * pass when a test advances the clock. Jobs either count their runs or block at a gate, which lets
 * a test pin workers down, look at the queue and the statistics, and then let everything go. Since
 * workers act on their own time, tests wait for a condition before they check what depends on it.
 * Global counters record which jobs ran and which were released by the pool, and the fixture
 * resets them before each test. An open gate must come before or during shutdown, because shutdown
 * waits for running jobs.
 */
#include "FakeClock.h"
#include "support/Eventually.h"
#include "upnp/threadutil/ThreadPool.h"
#include "upnp/threadutil/TimerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The pool's threads make the conditions true.
using qm::test::eventually;

// A job body that blocks until the gate opens.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by the mutex. It stays true once set, so a job that arrives after the release passes
    // straight through.
    bool open = false;
    // Counts the jobs that have reached the gate. It is raised before blocking, which tells a test
    // that a worker has really taken the job and not just that it is queued.
    std::atomic<int> entered{0};
    // Wakes all waiters, since several workers may be held at the same gate.
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        open = true;
        cv.notify_all();
    }
    // Static so that it can serve as a job function, with the gate passed as the argument. The
    // gate usually lives on a test's stack and therefore has to outlast the jobs that use it.
    static void *wait(void *arg)
    {
        auto *g = static_cast<Gate *>(arg);
        g->entered++;
        std::unique_lock<std::mutex> l(g->m);
        // The condition covers both a wakeup without cause and a gate opened before the job got
        // here.
        g->cv.wait(l, [g] { return g->open; });
        return nullptr;
    }
};

std::atomic<int> gRan{0};
std::atomic<int> gFreed{0};
void *countRun(void *) { gRan++; return nullptr; }
// Counts the call and leaves the argument alone, so jobs may carry null, a stack address or a
// plain number.
void countFree(void *) { gFreed++; }

// Every job made here has the counting free function, so the free counter shows exactly when the
// pool or timer disposed of a job instead of running it.
ThreadPoolJob makeJob(start_routine f, void *arg, ThreadPriority prio = MED_PRIORITY)
{
    ThreadPoolJob job;
    TPJobInit(&job, f, arg);
    TPJobSetPriority(&job, prio);
    TPJobSetFreeFunction(&job, countFree);
    return job;
}

// Idle time and the limit on queued jobs keep their defaults, which some tests below rely on.
ThreadPoolAttr attrs(int minT, int maxT, int jobsPerThread = 10)
{
    ThreadPoolAttr a;
    TPAttrInit(&a);
    TPAttrSetMinThreads(&a, minT);
    TPAttrSetMaxThreads(&a, maxT);
    TPAttrSetJobsPerThread(&a, jobsPerThread);
    return a;
}

// A pool of one worker, held by a job that waits at the gate.
bool startHeld(ThreadPool *tp, Gate &gate)
{
    // With minimum and maximum both 1 no second worker can start, so whatever is added later stays
    // queued until the gate opens.
    ThreadPoolAttr a = attrs(1, 1);
    if (ThreadPoolInit(tp, &a) != 0)
        return false;
    ThreadPoolJob block = makeJob(Gate::wait, &gate);
    // Returning before the worker has entered the gate would leave the blocking job in the queue
    // for a moment, upsetting tests that count queued jobs or their order.
    return ThreadPoolAdd(tp, &block, nullptr) == 0 && eventually([&] { return gate.entered.load() == 1; });
}

class ThreadPoolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRan = 0;
        gFreed = 0;
    }
    // As a fixture member the clock exists before a test creates its pool and lasts until after
    // the test body has shut it down.
    FakeClock clock;
};

} // namespace

TEST_F(ThreadPoolFixture, DefaultsAreTheStacksPoolAttributes)
{
    ThreadPoolAttr a;
    TPAttrInit(&a);
    EXPECT_EQ(a.minThreads, 2);
    EXPECT_EQ(a.maxThreads, 64);
    EXPECT_EQ(a.jobsPerThread, 10);
    EXPECT_EQ(a.maxIdleTime, 5000);
    EXPECT_EQ(a.maxJobsTotal, 10000);
    ThreadPool tp;
    ASSERT_EQ(ThreadPoolInit(&tp, nullptr), 0);
    ThreadPoolStats s;
    ThreadPoolGetStats(&tp, &s);
    // The minimum number of workers is started by the initialisation itself, before any job is
    // added.
    EXPECT_EQ(s.totalThreads, 2);
    EXPECT_EQ(ThreadPoolShutdown(&tp), 0);
    // A pool that is already shut down reports an error instead of ending twice.
    EXPECT_EQ(ThreadPoolShutdown(&tp), EINVAL);
}

TEST_F(ThreadPoolFixture, RunsEveryJob)
{
    ThreadPool tp;
    ThreadPoolAttr a = attrs(2, 8, 2);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    for (int i = 0; i < 500; ++i) {
        // Cycles through the three priorities, so all the queues are used.
        ThreadPoolJob job = makeJob(countRun, nullptr, static_cast<ThreadPriority>(i % 3));
        ASSERT_EQ(ThreadPoolAdd(&tp, &job, nullptr), 0);
    }
    EXPECT_TRUE(eventually([] { return gRan.load() == 500; }));
    ThreadPoolShutdown(&tp);
    EXPECT_EQ(gFreed.load(), 0); // jobs that ran are not freed
}

TEST_F(ThreadPoolFixture, QueueLimitRefusesTheNextJobAndFreesIt)
{
    ThreadPool tp;
    Gate gate;
    ASSERT_TRUE(startHeld(&tp, gate));

    // Fills the queue to exactly the default limit of 10000. The job at the gate is running and
    // does not count.
    for (int i = 0; i < 10000; ++i) {
        ThreadPoolJob job = makeJob(countRun, nullptr);
        ASSERT_EQ(ThreadPoolAdd(&tp, &job, nullptr), 0) << i;
    }
    EXPECT_EQ(gFreed.load(), 0);
    ThreadPoolJob extra = makeJob(countRun, nullptr);
    // The pool disposes of a job it refuses, so the caller must not release it again. That is the
    // one call the free counter shows.
    EXPECT_EQ(ThreadPoolAdd(&tp, &extra, nullptr), EOUTOFMEM);
    EXPECT_EQ(gFreed.load(), 1);

    gate.release();
    EXPECT_TRUE(eventually([] { return gRan.load() == 10000; }));
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, HigherPriorityRunsFirst)
{
    ThreadPool tp;
    Gate gate;
    ASSERT_TRUE(startHeld(&tp, gate));

    // The job function below has to be a lambda without captures to convert to a function pointer,
    // so the shared order and its mutex are static.
    static std::mutex orderMutex;
    static std::vector<int> order;
    order.clear();
    auto record = [](void *arg) -> void * {
        std::lock_guard<std::mutex> l(orderMutex);
        // The job's index travels inside the pointer value itself, so no storage has to outlive
        // the loop.
        order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
        return nullptr;
    };
    const ThreadPriority prios[] = {LOW_PRIORITY, MED_PRIORITY, HIGH_PRIORITY, LOW_PRIORITY, HIGH_PRIORITY};
    for (int i = 0; i < 5; ++i) {
        ThreadPoolJob job = makeJob(record, reinterpret_cast<void *>(static_cast<intptr_t>(i)), prios[i]);
        ThreadPoolAdd(&tp, &job, nullptr);
    }
    ThreadPoolJob bad = makeJob(countRun, nullptr);
    bad.priority = static_cast<ThreadPriority>(3); // within the enumeration's range, not a priority
    // An unknown priority is refused at once, and the job does not show up among the five recorded
    // below.
    EXPECT_EQ(ThreadPoolAdd(&tp, &bad, nullptr), INVALID_POLICY);
    gate.release();
    // The lock is needed here too, since the worker may still be appending while the size is read.
    EXPECT_TRUE(eventually([] {
        std::lock_guard<std::mutex> l(orderMutex);
        return order.size() == 5;
    }));
    // Jobs 2 and 4 are high, 1 is medium, 0 and 3 are low. Within one priority the order of adding
    // is kept, which gives 2, 4, 1, 0, 3.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 0, 3}));
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, BusyWorkersGetCompanyUpToTheMaximum)
{
    ThreadPool tp;
    ThreadPoolAttr a = attrs(1, 3);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    Gate gate;
    for (int i = 0; i < 3; ++i) {
        ThreadPoolJob block = makeJob(Gate::wait, &gate);
        ThreadPoolAdd(&tp, &block, nullptr);
        // Each long job gets a worker although far fewer than 10 jobs per worker are queued.
        ASSERT_TRUE(eventually([&] { return gate.entered.load() == i + 1; })) << i;
    }
    ThreadPoolJob waiting = makeJob(countRun, nullptr);
    ThreadPoolAdd(&tp, &waiting, nullptr);
    ThreadPoolStats s;
    ThreadPoolGetStats(&tp, &s);
    EXPECT_EQ(s.totalThreads, 3); // at the maximum the job waits
    // The waiting job has the default medium priority and so is counted in the medium queue.
    EXPECT_EQ(s.currentJobsMQ, 1);
    gate.release();
    EXPECT_TRUE(eventually([] { return gRan.load() == 1; }));
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, PersistentJobHoldsItsThread)
{
    ThreadPool tp;
    ThreadPoolAttr a = attrs(1, 2);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    Gate gate;
    ThreadPoolJob loop = makeJob(Gate::wait, &gate);
    ASSERT_EQ(ThreadPoolAddPersistent(&tp, &loop, nullptr), 0);
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 1; }));
    ThreadPoolStats s;
    ThreadPoolGetStats(&tp, &s);
    // The worker is now counted as persistent for as long as the job is blocked at the gate.
    EXPECT_EQ(s.persistentThreads, 1);

    // Ordinary work still runs beside it, on another worker.
    ThreadPoolJob job = makeJob(countRun, nullptr);
    ASSERT_EQ(ThreadPoolAdd(&tp, &job, nullptr), 0);
    EXPECT_TRUE(eventually([] { return gRan.load() == 1; }));
    ThreadPoolGetStats(&tp, &s);
    // The single starting worker is taken by the persistent job, so the ordinary one made the pool
    // grow from 1 to its maximum of 2.
    EXPECT_EQ(s.totalThreads, 2);
    EXPECT_EQ(s.persistentThreads, 1);

    // No second persistent job: the pool keeps one worker for everything else.
    ThreadPoolJob second = makeJob(Gate::wait, &gate);
    EXPECT_EQ(ThreadPoolAddPersistent(&tp, &second, nullptr), EMAXTHREADS);
    // The refused job was released by the pool and never reached the gate.
    EXPECT_EQ(gFreed.load(), 1);

    // The persistent job has to be let go first, or shutdown would wait for it without end.
    gate.release();
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, PersistentJobThatMustStartNowNeedsAFreeWorker)
{
    ThreadPool tp;
    ThreadPoolAttr a = attrs(1, 3);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    Gate gate;
    // Room for a new worker: taken, and it runs.
    ThreadPoolJob first = makeJob(Gate::wait, &gate);
    ASSERT_EQ(ThreadPoolAddPersistentNow(&tp, &first, nullptr), 0);
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 1; }));
    // Every worker busy and no room for another: refused and released, never queued.
    ThreadPoolJob busy = makeJob(Gate::wait, &gate);
    // One worker already holds the persistent job, so these two ordinary jobs bring the pool to
    // its maximum of 3, all blocked.
    ASSERT_EQ(ThreadPoolAdd(&tp, &busy, nullptr), 0);
    ThreadPoolJob busyToo = makeJob(Gate::wait, &gate);
    ASSERT_EQ(ThreadPoolAdd(&tp, &busyToo, nullptr), 0);
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 3; }));
    ThreadPoolJob refused = makeJob(Gate::wait, &gate);
    EXPECT_EQ(ThreadPoolAddPersistentNow(&tp, &refused, nullptr), EMAXTHREADS);
    EXPECT_EQ(gFreed.load(), 1);
    ThreadPoolStats s;
    ThreadPoolGetStats(&tp, &s);
    EXPECT_EQ(s.persistentJobsQueued, 0);
    // Once a worker is idle again, it takes the job at once.
    gate.release();
    // Having opened the gate is not enough: until the workers have finished and gone back to
    // waiting, the next call could still be refused.
    ASSERT_TRUE(eventually([&] {
        ThreadPoolStats now;
        ThreadPoolGetStats(&tp, &now);
        return now.busyThreads == 0;
    }));
    ThreadPoolJob later = makeJob(countRun, nullptr);
    EXPECT_EQ(ThreadPoolAddPersistentNow(&tp, &later, nullptr), 0);
    EXPECT_TRUE(eventually([] { return gRan.load() == 1; }));
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, IdleWorkersAboveTheMinimumEndAfterTheIdleTime)
{
    ThreadPool tp;
    // One job per worker and three blocked jobs make the pool grow to 3, two above its minimum.
    ThreadPoolAttr a = attrs(1, 3, 1);
    TPAttrSetIdleTime(&a, 5000);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    Gate gate;
    for (int i = 0; i < 3; ++i) {
        ThreadPoolJob job = makeJob(Gate::wait, &gate);
        ThreadPoolAdd(&tp, &job, nullptr);
    }
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 3; }));
    gate.release();
    ThreadPoolStats s;
    // The workers must be idle before the clock moves, because their idle time counts from when
    // they begin to wait.
    ASSERT_TRUE(eventually([&] { ThreadPoolGetStats(&tp, &s); return s.busyThreads == 0; }));
    EXPECT_EQ(s.totalThreads, 3);
    // 4999 ms is just under the limit of 5000. The 2 ms added below make 5001, after which the two
    // extra workers end and the minimum of one stays.
    clock.advanceMs(4999);
    ThreadPoolGetStats(&tp, &s);
    EXPECT_EQ(s.totalThreads, 3);
    clock.advanceMs(2);
    EXPECT_TRUE(eventually([&] { ThreadPoolGetStats(&tp, &s); return s.totalThreads == 1; }));
    ThreadPoolShutdown(&tp);
}

// Records the worker a job ran on.
struct RanOn {
    std::mutex m;
    std::vector<pthread_t> threads;
    // Appends the identity of the calling thread. The lock is needed because jobs in a pool can
    // run at the same time.
    static void *record(void *arg)
    {
        auto *r = static_cast<RanOn *>(arg);
        std::lock_guard<std::mutex> l(r->m);
        r->threads.push_back(pthread_self());
        return nullptr;
    }
};

TEST_F(ThreadPoolFixture, WorkGoesToTheWorkerThatWaitedLeast)
{
    ThreadPool tp;
    ThreadPoolAttr a = attrs(4, 4);
    ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
    // every worker runs once, so all four are waiting afterwards
    Gate gate;
    // Four blocking jobs need four different workers, so none can be left that has not yet run.
    for (int i = 0; i < 4; ++i) {
        ThreadPoolJob block = makeJob(Gate::wait, &gate);
        ASSERT_EQ(ThreadPoolAdd(&tp, &block, nullptr), 0);
    }
    ASSERT_TRUE(eventually([&] { return gate.entered.load() == 4; }));
    gate.release();
    ThreadPoolStats s;
    // Waits for the pool's own count of finished jobs. Watching what the job recorded would be too
    // early: its worker might not be waiting again yet, and the next job could go to another one.
    const auto ran = [&](long n) {
        // a worker counts its job and waits again under one hold of the pool's lock
        return eventually([&] { ThreadPoolGetStats(&tp, &s); return s.totalJobsRun == n; });
    };
    ASSERT_TRUE(ran(4));
    // one job after another: each goes to the worker that has just finished the one before
    RanOn on;
    for (int i = 0; i < 20; ++i) {
        ThreadPoolJob job = makeJob(RanOn::record, &on);
        ASSERT_EQ(ThreadPoolAdd(&tp, &job, nullptr), 0);
        // The four gate jobs are already counted, so the first job here brings the total to 5 and
        // the last, with i at 19, to 24.
        ASSERT_TRUE(ran(5 + i));
    }
    ASSERT_EQ(on.threads.size(), 20u);
    // Thread identities are compared with the library function, since their type need not support
    // direct comparison.
    for (pthread_t t : on.threads)
        EXPECT_TRUE(pthread_equal(t, on.threads.front()));
    ThreadPoolShutdown(&tp);
}

TEST_F(ThreadPoolFixture, ShutdownFreesEveryDroppedJobAndRemoveHandsOneBack)
{
    ThreadPool tp;
    Gate gate;
    ASSERT_TRUE(startHeld(&tp, gate));
    int ids[25];
    for (int &id : ids) {
        ThreadPoolJob job = makeJob(countRun, nullptr);
        ThreadPoolAdd(&tp, &job, &id);
    }
    ThreadPoolJob out;
    // Removing a queued job hands it back to the caller in out without calling its free function,
    // so the free count is still 0 below. A second removal with the same id finds nothing.
    EXPECT_EQ(ThreadPoolRemove(&tp, ids[3], &out), 0);
    EXPECT_EQ(out.func, countRun);
    EXPECT_EQ(out.jobId, ids[3]);
    EXPECT_EQ(ThreadPoolRemove(&tp, ids[3], &out), INVALID_JOB_ID);
    EXPECT_EQ(gFreed.load(), 0);

    // A second thread is needed because shutdown blocks this one until the job at the gate ends.
    // Of the 25 queued jobs one was removed, so 24 are dropped and freed.
    std::thread opener([&] {
        // Shutdown waits for the running job; open the gate once it has begun dropping.
        eventually([] { return gFreed.load() == 24; });
        gate.release();
    });
    EXPECT_EQ(ThreadPoolShutdown(&tp), 0);
    // The thread refers to the gate on this stack, so it must have ended before the test returns.
    opener.join();
    EXPECT_EQ(gFreed.load(), 24);
    EXPECT_EQ(gRan.load(), 0);

    ThreadPoolJob late = makeJob(countRun, nullptr);
    // A pool that has been shut down refuses the job but still disposes of it, which raises the
    // count from 24 to 25.
    EXPECT_EQ(ThreadPoolAdd(&tp, &late, nullptr), EINVAL);
    EXPECT_EQ(gFreed.load(), 25);
}

namespace {

class TimerFixture : public ThreadPoolFixture {
protected:
    void SetUp() override
    {
        // The override hides the base version, which resets the counters, so it is called
        // explicitly. The pool comes before the timer because the timer is given the pool to run
        // its jobs on.
        ThreadPoolFixture::SetUp();
        ThreadPoolAttr a = attrs(2, 4);
        ASSERT_EQ(ThreadPoolInit(&tp, &a), 0);
        ASSERT_EQ(TimerThreadInit(&timer, &tp), 0);
    }
    void TearDown() override
    {
        // A test may already have shut the timer down itself, and then only the pool is left to
        // end. Otherwise the timer goes first, while the pool it feeds still exists.
        if (timer.impl)
            TimerThreadShutdown(&timer);
        ThreadPoolShutdown(&tp);
    }
    ThreadPool tp;
    TimerThread timer;
};

// One counter per job index. The fixture does not reset them, so each test that uses them clears
// them first.
std::atomic<int> gFired[4];
void *fire(void *arg)
{
    // The argument is the index itself stored in the pointer, as timerJob puts it there.
    gFired[reinterpret_cast<intptr_t>(arg)]++;
    return nullptr;
}

ThreadPoolJob timerJob(int index)
{
    return makeJob(fire, reinterpret_cast<void *>(static_cast<intptr_t>(index)));
}

} // namespace

TEST_F(TimerFixture, JobFiresAfterItsDelayOnTheClock)
{
    for (auto &f : gFired)
        f = 0;
    ThreadPoolJob early = timerJob(0), due = timerJob(1);
    int idEarly = 0, idDue = 0;
    ASSERT_EQ(TimerThreadSchedule(&timer, 869, REL_SEC, &early, SHORT_TERM, &idEarly), 0);
    ASSERT_EQ(TimerThreadSchedule(&timer, 870, REL_SEC, &due, SHORT_TERM, &idDue), 0);
    // Ids start at 1 or above, so the initial 0 shows that the call has written one.
    EXPECT_GE(idEarly, 1);
    EXPECT_NE(idEarly, idDue);

    // Exactly the delay of the first job and one second short of the second. Waiting for the first
    // to fire proves that the timer has woken up before the second is checked.
    clock.advanceSeconds(869);
    ASSERT_TRUE(eventually([] { return gFired[0].load() == 1; }));
    EXPECT_EQ(gFired[1].load(), 0); // the timer has looked at the clock and left it waiting
    clock.advanceSeconds(1);
    EXPECT_TRUE(eventually([] { return gFired[1].load() == 1; }));
    // A job that fired was passed on and run, so its free function is not called.
    EXPECT_EQ(gFreed.load(), 0);
}

TEST_F(TimerFixture, AbsoluteTimesAndPastTimesFire)
{
    for (auto &f : gFired)
        f = 0;
    ThreadPoolJob abs = timerJob(0), past = timerJob(1);
    // The absolute time is built from the stack's clock and not from the system time, so that it
    // moves with the fake clock.
    const time_t now = static_cast<time_t>(UpnpClock_WallSeconds());
    TimerThreadSchedule(&timer, now + 1801, ABS_SEC, &abs, SHORT_TERM, nullptr);
    // A negative delay is already due, so the job fires before the clock is advanced at all. The
    // null id pointer means the caller does not want the id.
    TimerThreadSchedule(&timer, -5, REL_SEC, &past, PERSISTENT, nullptr);
    EXPECT_TRUE(eventually([] { return gFired[1].load() == 1; }));
    // The two steps add up to the 1801 seconds of the absolute time.
    clock.advanceSeconds(1800);
    clock.advanceSeconds(1);
    EXPECT_TRUE(eventually([] { return gFired[0].load() == 1; }));
}

TEST_F(TimerFixture, RemovedJobNeverFiresAndShutdownFreesPending)
{
    for (auto &f : gFired)
        f = 0;
    ThreadPoolJob removed = timerJob(0), marker = timerJob(1), pending = timerJob(2);
    int idRemoved = 0;
    TimerThreadSchedule(&timer, 35, REL_SEC, &removed, SHORT_TERM, &idRemoved);
    // The marker is due one second after the removed job. Once it has fired, the removed job's
    // time has passed as well, so its zero count is a real result and not just an early look.
    TimerThreadSchedule(&timer, 36, REL_SEC, &marker, SHORT_TERM, nullptr);
    TimerThreadSchedule(&timer, 1801, REL_SEC, &pending, SHORT_TERM, nullptr);
    ThreadPoolJob out;
    // The removed job comes back through out and is not freed, which is why the shutdown below
    // accounts for a single release.
    EXPECT_EQ(TimerThreadRemove(&timer, idRemoved, &out), 0);
    EXPECT_EQ(out.arg, removed.arg);
    EXPECT_EQ(TimerThreadRemove(&timer, idRemoved, &out), INVALID_EVENT_ID);

    clock.advanceSeconds(36);
    ASSERT_TRUE(eventually([] { return gFired[1].load() == 1; }));
    EXPECT_EQ(gFired[0].load(), 0);

    EXPECT_EQ(TimerThreadShutdown(&timer), 0);
    EXPECT_EQ(gFreed.load(), 1); // the 1801 s job
    EXPECT_EQ(gFired[2].load(), 0);
    ThreadPoolJob late = timerJob(3);
    // After shutdown the timer refuses new jobs and frees them, which raises the count from 1 to
    // 2.
    EXPECT_EQ(TimerThreadSchedule(&timer, 1, REL_SEC, &late, SHORT_TERM, nullptr), EINVAL);
    EXPECT_EQ(gFreed.load(), 2);
}
