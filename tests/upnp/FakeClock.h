#pragma once
// A stack clock that only moves when the test says so.

#include "upnp/threadutil/UpnpClock.h"

#include <atomic>
#include <cstdint>

class FakeClock {
public:
    FakeClock()
    {
        clock_.monotonicMs = [](void *ctx) { return static_cast<FakeClock *>(ctx)->ms_.load(); };
        clock_.wallMicros = [](void *ctx) {
            auto *self = static_cast<FakeClock *>(ctx);
            return self->wallBaseMicros_ + self->ms_.load() * 1000 + self->extraMicros_.load();
        };
        clock_.ctx = this;
        UpnpClock_Set(&clock_);
    }
    ~FakeClock() { UpnpClock_Set(nullptr); }

    void advanceMs(int64_t ms)
    {
        ms_ += ms;
        UpnpClock_Advanced();
    }
    void advanceSeconds(int64_t s) { advanceMs(s * 1000); }
    // Moves the time of day alone (by microseconds), as UUIDs read it.
    void advanceWallMicros(int64_t us) { extraMicros_ += us; }

private:
    UpnpClock clock_;
    std::atomic<int64_t> ms_{1000000};
    std::atomic<int64_t> extraMicros_{0};
    const int64_t wallBaseMicros_ = 1700000000LL * 1000000;
};
