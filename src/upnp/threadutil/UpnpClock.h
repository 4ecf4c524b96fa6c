#pragma once
// The stack's clock: every delay, expiry and time stamp of the stack reads it, so tests can
// replace it and move time on at once. Defaults to the system's monotonic and wall clocks.

#include <cstdint>

typedef struct UpnpClock {
    int64_t (*monotonicMs)(void *ctx); // milliseconds of a clock that never goes back
    int64_t (*wallMicros)(void *ctx);  // microseconds since 1970 (time of day)
    void *ctx;
} UpnpClock;

// Installs a clock (null restores the system clock). The record must outlive its use.
void UpnpClock_Set(const UpnpClock *clock);
int64_t UpnpClock_MonotonicMs(void);
int64_t UpnpClock_WallMicros(void);
int64_t UpnpClock_WallSeconds(void);

// Waiters (thread pools, timer threads) register to hear that an installed clock moved on.
typedef void (*UpnpClockListener)(void *ctx);
void UpnpClock_AddListener(UpnpClockListener listener, void *ctx);
void UpnpClock_RemoveListener(UpnpClockListener listener, void *ctx);
// Called by whoever moved an installed clock: every waiter looks at the time again.
void UpnpClock_Advanced(void);
