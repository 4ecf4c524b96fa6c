/*
 * Tracks the control point's threads so that they can be told to stop and waited for. The threads
 * are detached and cannot be joined, so each record keeps a running count, a stop flag and a
 * condition that is signalled when the count returns to 0. Stack tasks and per-handle slots have
 * separate tables but go through the same record functions, which build both tables on first use.
 * Beside them stand the monotonic clock helpers that the timed waits rely on, and lock wrappers
 * that note who last took a watched lock.
 */
#include "remote/discovery/UpnpTask.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <ctime>
#include <mutex>

namespace qm::discovery {

// The text is dropped, but the arguments at each call are still evaluated.
void noPrintEffect(const char *, ...) {}

// An entry's mutex is null until its owner sets it; it matches no lock till then, since the
// wrappers turn a null mutex away first.
upnp_lock_holder_t upnp_watched_locks[UPNP_WATCHED_COUNT];
upnp_durations_t upnp_durations;
std::atomic<int32_t> cp_msearch_max_delay{3};
upnp_task upnp_cp_task[UPNP_MAX_CP][CP_TASK_KIND_COUNT];

namespace {

// pthread_create passes a single pointer, so function and argument travel together in a heap block
// that the new thread owns and frees.
struct DetachedStart
{
    void *(*fn)(void *);
    void *arg;
};

void *runDetached(void *raw)
{
    // Copied and freed before the call, so the block does not live as long as the thread.
    const DetachedStart start = *static_cast<DetachedStart *>(raw);
    delete static_cast<DetachedStart *>(raw);
    pthread_setname_np(pthread_self(), "qm-cp-task");
    return start.fn(start.arg);
}

upnp_task g_tasks[UPNP_TASK_COUNT];

void initRecord(upnp_task &t)
{
    pthread_mutex_init(&t.mutex, nullptr);
    upnp_cond_init(&t.cond);
    t.count = 0;
    t.killed = 0;
}

// May be entered from several threads at once: call_once makes the others wait until every record
// is ready. The records are not destroyed afterwards, so a thread that outlasts its join can still
// count itself out.
void initAllRecords()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (upnp_task &t : g_tasks)
            initRecord(t);
        for (auto &row : upnp_cp_task)
            for (upnp_task &t : row)
                initRecord(t);
    });
}

// Null for an identifier out of range. The callers turn that into harmless answers: counting does
// nothing, the stop flag reads 1, the count 0, and join and create give -1.
upnp_task *task(int32_t id)
{
    initAllRecords();
    if (id < 0 || id >= UPNP_TASK_COUNT)
        return nullptr;
    return &g_tasks[id];
}

upnp_task *cpTask(int32_t handle, int32_t kind)
{
    initAllRecords();
    if (handle < 0 || handle >= UPNP_MAX_CP || kind < 0 || kind >= CP_TASK_KIND_COUNT)
        return nullptr;
    return &upnp_cp_task[handle][kind];
}

void recordInc(upnp_task *t)
{
    if (!t)
        return;
    pthread_mutex_lock(&t->mutex);
    ++t->count;
    pthread_mutex_unlock(&t->mutex);
}

void recordDec(upnp_task *t)
{
    if (!t)
        return;
    pthread_mutex_lock(&t->mutex);
    // Going from 2 to 1 wakes nobody, from 1 to 0 wakes every waiter, and a surplus call at 0
    // leaves the count alone.
    if (t->count > 0 && --t->count == 0)
        pthread_cond_broadcast(&t->cond);
    pthread_mutex_unlock(&t->mutex);
}

void recordSetKilled(upnp_task *t, int32_t value)
{
    if (!t)
        return;
    // The flag is atomic for its readers, yet it is written under the mutex so that it cannot
    // change between the test and the increment in ts_cp_task_enter.
    pthread_mutex_lock(&t->mutex);
    t->killed = value;
    pthread_mutex_unlock(&t->mutex);
}

int32_t recordJoin(upnp_task *t, int64_t usec)
{
    if (!t)
        return -1;
    // Fixed once, before the loop, so that repeated wake-ups do not extend the wait. With usec 0 a
    // running task gives -1 practically at once.
    const timespec deadline = upnp_deadline_after(usec);
    pthread_mutex_lock(&t->mutex);
    // A loop, not a single wait: a spurious wake-up must not pass for the task's end.
    while (t->count != 0) {
        if (pthread_cond_timedwait(&t->cond, &t->mutex, &deadline) == ETIMEDOUT)
            break;
    }
    // The count decides, not the wait's result: a thread that ended just as the time ran out still
    // counts as done.
    const bool done = t->count == 0;
    pthread_mutex_unlock(&t->mutex);
    return done ? 1 : -1;
}

upnp_lock_holder_t *watched(pthread_mutex_t *mutex)
{
    for (upnp_lock_holder_t &h : upnp_watched_locks)
        if (h.mutex.load() == mutex)
            return &h;
    return nullptr;
}

} // namespace

int64_t upnp_monotonic_usec()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A negative duration counts as 0. At clock 5700000 with usec 500000 the sum 6200000 becomes 6
// seconds and 200000000 nanoseconds.
timespec upnp_deadline_after(int64_t usec)
{
    const int64_t at = upnp_monotonic_usec() + (usec > 0 ? usec : 0);
    timespec ts{};
    ts.tv_sec = time_t(at / 1000000);
    ts.tv_nsec = long(at % 1000000) * 1000;
    return ts;
}

int upnp_cond_init(pthread_cond_t *cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must match the clock of upnp_deadline_after. Against the default real-time clock those
    // deadlines would normally lie far in the past and the waits would return immediately.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int rc = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return rc;
}

void ts_task_inc(int32_t id)
{
    recordInc(task(id));
}

void ts_task_dec(int32_t id)
{
    recordDec(task(id));
}

// The mutex is not recursive, so do not count, kill, reset or join the same task while holding it.
void ts_task_lock(int32_t id)
{
    if (upnp_task *t = task(id))
        pthread_mutex_lock(&t->mutex);
}

void ts_task_unlock(int32_t id)
{
    if (upnp_task *t = task(id))
        pthread_mutex_unlock(&t->mutex);
}

int32_t ts_task_was_killed(int32_t id)
{
    upnp_task *t = task(id);
    // Relaxed is enough for a flag that is merely polled and guards no other data.
    return t ? t->killed.load(std::memory_order_relaxed) : 1;
}

void ts_task_kill(int32_t id)
{
    recordSetKilled(task(id), 1);
}

void ts_task_reset(int32_t id)
{
    recordSetKilled(task(id), 0);
}

int32_t ts_task_count(int32_t id)
{
    upnp_task *t = task(id);
    if (!t)
        return 0;
    pthread_mutex_lock(&t->mutex);
    const int32_t n = t->count;
    pthread_mutex_unlock(&t->mutex);
    return n;
}

int32_t ts_task_join(int32_t id, int64_t usec)
{
    return recordJoin(task(id), usec);
}

void ts_cp_task_inc(int32_t handle, int32_t kind)
{
    recordInc(cpTask(handle, kind));
}

void ts_cp_task_dec(int32_t handle, int32_t kind)
{
    recordDec(cpTask(handle, kind));
}

void ts_cp_task_lock(int32_t handle, int32_t kind)
{
    if (upnp_task *t = cpTask(handle, kind))
        pthread_mutex_lock(&t->mutex);
}

void ts_cp_task_unlock(int32_t handle, int32_t kind)
{
    if (upnp_task *t = cpTask(handle, kind))
        pthread_mutex_unlock(&t->mutex);
}

void ts_cp_task_reset(int32_t handle, int32_t kind)
{
    recordSetKilled(cpTask(handle, kind), 0);
}

int32_t ts_cp_task_was_killed(int32_t handle, int32_t kind)
{
    upnp_task *t = cpTask(handle, kind);
    return t ? t->killed.load(std::memory_order_relaxed) : 1;
}

void ts_cp_task_kill(int32_t handle, int32_t kind)
{
    recordSetKilled(cpTask(handle, kind), 1);
}

int32_t ts_cp_task_join(int32_t handle, int32_t kind, int64_t usec)
{
    return recordJoin(cpTask(handle, kind), usec);
}

// A slot that does not exist gives 0 as well, so the caller starts no thread for it.
int32_t ts_cp_task_enter(int32_t handle, int32_t kind)
{
    upnp_task *t = cpTask(handle, kind);
    if (!t)
        return 0;
    pthread_mutex_lock(&t->mutex);
    const bool stopping = t->killed.load() != 0;
    if (!stopping)
        ++t->count;
    pthread_mutex_unlock(&t->mutex);
    return stopping ? 0 : 1;
}

// The identifier is only checked for range; the started function must count itself in and out.
int32_t ts_task_create(int32_t id, void *(*fn)(void *), void *arg)
{
    if (!task(id))
        return -1;
    return upnp_create_detached(fn, arg);
}

int32_t upnp_create_detached(void *(*fn)(void *), void *arg)
{
    if (!fn)
        return -1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The thread names itself: a detached thread may have ended, and its handle gone, by the
    // time pthread_create returns here.
    auto *start = new DetachedStart{fn, arg};
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, runDetached, start);
    pthread_attr_destroy(&attr);
    // No thread took the block over, so it is still owned here.
    if (rc != 0)
        delete start;
    return rc == 0 ? 1 : -1;
}

// The stop test runs before every step, even with usec 0, and a stop is noticed after about 20
// milliseconds at most. A sleep of 50000 takes steps of 20000, 20000 and about 10000. The rest is
// measured from the clock each time, so an interrupted nanosleep does not shorten the total.
bool upnp_sleep_unless(int64_t usec, bool (*stop)(int32_t, int32_t), int32_t a, int32_t b)
{
    constexpr int64_t kStep = 20000;
    const int64_t end = upnp_monotonic_usec() + usec;
    for (;;) {
        if (stop && stop(a, b))
            return false;
        const int64_t left = end - upnp_monotonic_usec();
        if (left <= 0)
            return true;
        const int64_t step = left < kStep ? left : kStep;
        timespec ts{time_t(step / 1000000), long(step % 1000000) * 1000};
        nanosleep(&ts, nullptr);
    }
}

int dlna_pthread_mutex_lock(pthread_mutex_t *mutex, const char *function, int line)
{
    if (!mutex)
        return EINVAL;
    const int rc = pthread_mutex_lock(mutex);
    if (rc == 0) {
        if (upnp_lock_holder_t *h = watched(mutex)) {
            // Raised only after the lock is obtained, so threads still waiting for it are not
            // counted as holders.
            ++h->holdCount;
            // Written only while the lock is held, so one taker at a time.
            std::strncpy(h->function, function ? function : "", sizeof h->function - 1);
            // strncpy adds no terminator when it fills its limit; names are cut to 31 characters.
            h->function[sizeof h->function - 1] = '\0';
            h->line = line;
        }
    }
    return rc;
}

int dlna_pthread_mutex_unlock(pthread_mutex_t *mutex, const char *function, int line)
{
    if (!mutex)
        return EINVAL;
    if (upnp_lock_holder_t *h = watched(mutex))
        --h->holdCount;
    return pthread_mutex_unlock(mutex);
}

} // namespace qm::discovery
