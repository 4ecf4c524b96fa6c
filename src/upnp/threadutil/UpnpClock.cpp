/*
 * Gives the time from a replaceable clock record and tells registered waiters when that time has
 * been moved. The current record is one atomic pointer, while the listener list has its own mutex,
 * held during the callbacks too.
 */
#include "upnp/threadutil/UpnpClock.h"

#include <atomic>
#include <mutex>
#include <sys/time.h>
#include <time.h>
#include <vector>

namespace {

int64_t systemMonotonicMs(void *)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t systemWallMicros(void *)
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

const UpnpClock kSystemClock = {systemMonotonicMs, systemWallMicros, nullptr};
std::atomic<const UpnpClock *> gClock{&kSystemClock};

struct Listener {
    UpnpClockListener func;
    void *ctx;
};
std::mutex gListenerMutex;
std::vector<Listener> gListeners;

} // namespace

void UpnpClock_Set(const UpnpClock *clock)
{
    gClock.store(clock ? clock : &kSystemClock);
}

int64_t UpnpClock_MonotonicMs(void)
{
    // Loaded once, so that the function and its ctx come from the same record even if another is
    // installed meanwhile.
    const UpnpClock *c = gClock.load();
    return c->monotonicMs(c->ctx);
}

int64_t UpnpClock_WallMicros(void)
{
    const UpnpClock *c = gClock.load();
    return c->wallMicros(c->ctx);
}

int64_t UpnpClock_WallSeconds(void)
{
    return UpnpClock_WallMicros() / 1000000;
}

void UpnpClock_AddListener(UpnpClockListener listener, void *ctx)
{
    std::lock_guard<std::mutex> lock(gListenerMutex);
    gListeners.push_back({listener, ctx});
}

void UpnpClock_RemoveListener(UpnpClockListener listener, void *ctx)
{
    std::lock_guard<std::mutex> lock(gListenerMutex);
    for (auto it = gListeners.begin(); it != gListeners.end(); ++it) {
        if (it->func == listener && it->ctx == ctx) {
            gListeners.erase(it);
            return;
        }
    }
}

void UpnpClock_Advanced(void)
{
    // Held during the calls: a listener must not add or remove listeners, and
    // UpnpClock_RemoveListener returns only when no call is under way.
    std::lock_guard<std::mutex> lock(gListenerMutex);
    for (const Listener &l : gListeners)
        l.func(l.ctx);
}
