#include "remote/discovery/UpnpTask.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

namespace qm::discovery {

void noPrintEffect(const char *, ...) {}

upnp_lock_holder_t upnp_watched_locks[UPNP_WATCHED_COUNT];
upnp_durations_t upnp_durations;

namespace {

upnp_task g_tasks[UPNP_TASK_COUNT];

upnp_task *task(int32_t id)
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (upnp_task &t : g_tasks) {
            pthread_mutex_init(&t.mutex, nullptr);
            upnp_cond_init(&t.cond);
            t.count = 0;
            t.killed = 0;
        }
    });
    if (id < 0 || id >= UPNP_TASK_COUNT)
        return nullptr;
    return &g_tasks[id];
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
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int rc = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return rc;
}

void ts_task_inc(int32_t id)
{
    if (upnp_task *t = task(id)) {
        pthread_mutex_lock(&t->mutex);
        ++t->count;
        pthread_mutex_unlock(&t->mutex);
    }
}

void ts_task_dec(int32_t id)
{
    if (upnp_task *t = task(id)) {
        pthread_mutex_lock(&t->mutex);
        if (t->count > 0 && --t->count == 0)
            pthread_cond_broadcast(&t->cond);
        pthread_mutex_unlock(&t->mutex);
    }
}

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
    return t ? t->killed.load(std::memory_order_relaxed) : 1;
}

void ts_task_kill(int32_t id)
{
    if (upnp_task *t = task(id)) {
        pthread_mutex_lock(&t->mutex);
        t->killed = 1;
        pthread_mutex_unlock(&t->mutex);
    }
}

void ts_task_reset(int32_t id)
{
    if (upnp_task *t = task(id)) {
        pthread_mutex_lock(&t->mutex);
        t->killed = 0;
        pthread_mutex_unlock(&t->mutex);
    }
}

int32_t ts_task_join(int32_t id, int64_t usec)
{
    upnp_task *t = task(id);
    if (!t)
        return -1;
    const timespec deadline = upnp_deadline_after(usec);
    pthread_mutex_lock(&t->mutex);
    // A loop, not a single wait: a spurious wake-up must not pass for the task's end.
    while (t->count != 0) {
        if (pthread_cond_timedwait(&t->cond, &t->mutex, &deadline) == ETIMEDOUT)
            break;
    }
    const bool done = t->count == 0;
    pthread_mutex_unlock(&t->mutex);
    return done ? 1 : -1;
}

int32_t ts_task_create(int32_t id, void *(*fn)(void *), void *arg)
{
    if (!task(id) || !fn)
        return -1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    return rc == 0 ? 1 : -1;
}

int dlna_pthread_mutex_lock(pthread_mutex_t *mutex, const char *function, int line)
{
    if (!mutex)
        return EINVAL;
    const int rc = pthread_mutex_lock(mutex);
    if (rc == 0) {
        if (upnp_lock_holder_t *h = watched(mutex)) {
            ++h->holdCount;
            // Written only while the lock is held, so one taker at a time.
            std::strncpy(h->function, function ? function : "", sizeof h->function - 1);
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
