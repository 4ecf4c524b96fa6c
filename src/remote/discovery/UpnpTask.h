#pragma once
// Records of the control point's long-lived stack tasks (their running counts and stop flags), the
// lock wrappers that keep holder records for the watched locks, the discarding debug printer and the
// durations that tests shorten.

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

// Every diagnostic text of the control point goes here and is dropped.
void noPrintEffect(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Identifiers of the stack tasks, in the order they are started.
enum : int32_t {
    UPNP_TASK_DEADLOCK_DETECT = 0, // check_deadlock_detect_task
    UPNP_TASK_CP = 1,              // cp_task, the control-point message loop
    UPNP_TASK_WS = 2,              // ws_task, the event server
    UPNP_TASK_TIMER = 3,           // tm_timer_task
    UPNP_TASK_MT1900 = 4,          // ms_mt1900_task, the NOTIFY listener
    UPNP_TASK_CHECK_IP = 5,        // check_ip_task
    UPNP_TASK_COUNT = 6,
};

struct upnp_task {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t count;                // threads of this task running; reaching 0 signals cond
    std::atomic<int32_t> killed;  // stop flag, read without the mutex
};

// Task records are usable from program start; these keep their operations.
void ts_task_inc(int32_t id);
void ts_task_dec(int32_t id);
void ts_task_lock(int32_t id);
void ts_task_unlock(int32_t id);
int32_t ts_task_was_killed(int32_t id);
void ts_task_kill(int32_t id);
void ts_task_reset(int32_t id);
// Waits until the task's running count is 0, at most `usec` microseconds; 1 when it is, else -1.
int32_t ts_task_join(int32_t id, int64_t usec);
// Starts `fn` as a detached thread; 1, or -1.
int32_t ts_task_create(int32_t id, void *(*fn)(void *), void *arg);

// Holder record of one watched lock (upnp_timer_mutex, CpInfo_mutex, CpDeviceListMutex).
struct upnp_lock_holder_t {
    std::atomic<pthread_mutex_t *> mutex; // the watched lock, set by its owner at initialisation
    std::atomic<int32_t> holdCount;
    char function[32];                    // last taker, always terminated
    std::atomic<int32_t> line;
};
enum : int32_t { UPNP_WATCHED_TIMER = 0, UPNP_WATCHED_CPINFO = 1, UPNP_WATCHED_DEVICELIST = 2, UPNP_WATCHED_COUNT = 3 };
extern upnp_lock_holder_t upnp_watched_locks[UPNP_WATCHED_COUNT];

int dlna_pthread_mutex_lock(pthread_mutex_t *mutex, const char *function, int line);
int dlna_pthread_mutex_unlock(pthread_mutex_t *mutex, const char *function, int line);

// Durations of the stack, defaulting to the protocol's values; tests shorten them.
struct upnp_durations_t {
    std::atomic<int32_t> waitSliceUsec{200000};          // slice of every socket wait
    std::atomic<int32_t> timerTickUsec{1000000};         // period of the timer tick task
    std::atomic<int32_t> downloadReadWaitUsec{5000000};  // silence that ends a description read
};
extern upnp_durations_t upnp_durations;

// Microseconds of the monotonic clock.
int64_t upnp_monotonic_usec();
// Absolute deadline `usec` from now on the monotonic clock, for conditions made by upnp_cond_init.
struct timespec upnp_deadline_after(int64_t usec);
// A condition whose timed waits use the monotonic clock (so a clock set back does not stall them).
int upnp_cond_init(pthread_cond_t *cond);

} // namespace qm::discovery
