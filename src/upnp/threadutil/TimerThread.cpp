/*
 * Holds jobs until their time comes and then passes them to a thread pool. TimerThreadSchedule
 * puts events into a list sorted by due time, and a single loop, itself a persistent job on the
 * pool, sleeps until the first is due. One condition variable announces list changes, clock moves,
 * the shutdown and the end of the loop. Shut the timer down before its pool, because the pool
 * waits for running jobs and the loop returns only on the timer's own flag.
 */
#include "upnp/threadutil/TimerThread.h"
#include "upnp/threadutil/UpnpClock.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>

// Named at file scope (not in an unnamed namespace): the pool's own structure holds a list of them.
struct TimerEvent {
    int64_t dueMs;
    int id;
    Duration duration;
    ThreadPoolJob job;
};

struct TimerThreadImpl {
    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    std::list<TimerEvent> events; // by due time, then by id
    ThreadPool *tp = nullptr;
    int nextId = 1;
    bool shuttingDown = false;
    bool loopEnded = false;
};

namespace {

void timerClockMoved(void *ctx)
{
    auto *t = static_cast<TimerThreadImpl *>(ctx);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->changed.notify_all();
}

// Free function of the loop's own job: if the pool drops that job unrun, this sets the flag in its
// place, or TimerThreadShutdown would wait without end.
void loopEnded(void *ctx)
{
    auto *t = static_cast<TimerThreadImpl *>(ctx);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->loopEnded = true;
    t->changed.notify_all();
}

void *timerLoop(void *ctx)
{
    auto *t = static_cast<TimerThreadImpl *>(ctx);
    std::unique_lock<std::mutex> lock(t->mutex);
    while (!t->shuttingDown) {
        if (t->events.empty()) {
            t->changed.wait(lock);
            continue;
        }
        const int64_t now = UpnpClock_MonotonicMs();
        TimerEvent &next = t->events.front();
        if (next.dueMs > now) {
            // Due at 5000 and now 3200 gives a wait of 1800 ms. A notification ends it early, and
            // the loop reads the list and the clock afresh.
            t->changed.wait_for(lock, std::chrono::milliseconds(next.dueMs - now));
            continue;
        }
        // Copied because next refers into the list and dies with pop_front. From then on
        // TimerThreadRemove no longer knows the id, even if the job is still queued in the pool.
        TimerEvent due = next;
        t->events.pop_front();
        // The pool may run a refused job's free function inside the call, and that function may
        // use this timer.
        lock.unlock();
        // A refused job has gone to its free function inside the pool.
        if (due.duration == PERSISTENT)
            ThreadPoolAddPersistent(t->tp, &due.job, nullptr);
        else
            ThreadPoolAdd(t->tp, &due.job, nullptr);
        lock.lock();
    }
    t->loopEnded = true;
    t->changed.notify_all();
    return nullptr;
}

} // namespace

int TimerThreadInit(TimerThread *timer, ThreadPool *tp)
{
    if (!timer || !tp || !tp->impl)
        return EINVAL;
    timer->impl = nullptr;
    auto *t = new (std::nothrow) TimerThreadImpl;
    if (!t)
        return EOUTOFMEM;
    t->tp = tp;
    ThreadPoolJob job;
    TPJobInit(&job, timerLoop, t);
    TPJobSetPriority(&job, MED_PRIORITY);
    TPJobSetFreeFunction(&job, loopEnded);
    const int rc = ThreadPoolAddPersistent(tp, &job, nullptr);
    if (rc != 0) {
        // The refused add has already run loopEnded on t, so t can go only now.
        delete t;
        return rc;
    }
    timer->impl = t;
    UpnpClock_AddListener(timerClockMoved, t);
    return 0;
}

int TimerThreadSchedule(TimerThread *timer, time_t timeout, TimeoutType type, ThreadPoolJob *job,
                        Duration duration, int *id)
{
    if (!job || !job->func)
        return EINVAL;
    if (!timer || !timer->impl || (type != ABS_SEC && type != REL_SEC)
        || (duration != SHORT_TERM && duration != PERSISTENT)) {
        if (job->free_func)
            job->free_func(job->arg);
        return EINVAL;
    }
    TimerThreadImpl *t = timer->impl;
    const int64_t now = UpnpClock_MonotonicMs();
    // An ABS_SEC time 60 s ahead of the wall clock falls due at now + 60000; a time already past
    // falls due at once. The result is on the monotonic clock, so later changes of the wall clock
    // do not shift it.
    const int64_t delaySec = type == REL_SEC ? static_cast<int64_t>(timeout)
                                             : static_cast<int64_t>(timeout) - UpnpClock_WallSeconds();
    TimerEvent event{now + (delaySec > 0 ? delaySec * 1000 : 0), 0, duration, *job};
    std::lock_guard<std::mutex> lock(t->mutex);
    if (t->shuttingDown) {
        if (job->free_func)
            job->free_func(job->arg);
        return EINVAL;
    }
    event.id = t->nextId++;
    // Going past equal due times keeps events of the same moment in the order of their ids.
    auto it = t->events.begin();
    while (it != t->events.end() && it->dueMs <= event.dueMs)
        ++it;
    t->events.insert(it, event);
    if (id)
        *id = event.id;
    t->changed.notify_all();
    return 0;
}

int TimerThreadRemove(TimerThread *timer, int id, ThreadPoolJob *out)
{
    if (!timer || !timer->impl)
        return EINVAL;
    TimerThreadImpl *t = timer->impl;
    std::lock_guard<std::mutex> lock(t->mutex);
    for (auto it = t->events.begin(); it != t->events.end(); ++it) {
        if (it->id == id) {
            if (out)
                *out = it->job;
            t->events.erase(it);
            // The loop may be sleeping towards the event just removed.
            t->changed.notify_all();
            return 0;
        }
    }
    return INVALID_EVENT_ID;
}

int TimerThreadShutdown(TimerThread *timer)
{
    if (!timer || !timer->impl)
        return EINVAL;
    TimerThreadImpl *t = timer->impl;
    // Done before the timer's mutex is taken, since timerClockMoved takes it with the listener
    // mutex held.
    UpnpClock_RemoveListener(timerClockMoved, t);
    std::list<TimerEvent> pending;
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        t->shuttingDown = true;
        t->changed.notify_all();
        t->changed.wait(lock, [t] { return t->loopEnded; });
        pending.swap(t->events);
    }
    for (TimerEvent &e : pending) {
        if (e.job.free_func)
            e.job.free_func(e.job.arg);
    }
    delete t;
    timer->impl = nullptr;
    return 0;
}
