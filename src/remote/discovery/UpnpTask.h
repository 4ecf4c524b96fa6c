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
// Threads of the task running now.
int32_t ts_task_count(int32_t id);
// Starts `fn` as a detached thread; 1, or -1.
int32_t ts_task_create(int32_t id, void *(*fn)(void *), void *arg);
// The same for the stack's short-lived threads (jobs, searches).
int32_t upnp_create_detached(void *(*fn)(void *), void *arg);
// Sleeps `usec` in short steps; returns early (false) once `stop` says so. A null test never stops.
bool upnp_sleep_unless(int64_t usec, bool (*stop)(int32_t, int32_t), int32_t a, int32_t b);

// Per-control-point task slots: six handles by five kinds of short-lived thread, each slot a task
// record that counts the threads of its kind running for its handle.
inline constexpr int32_t UPNP_MAX_CP = 6;
enum : int32_t {
    CP_TASK_SEND_ACTION = 0,      // cp_sendAction_task
    CP_TASK_SUBSCRIBE = 1,        // cp_subscribe_task
    CP_TASK_MSEARCH = 2,          // cp_mSearch_task and its sender
    CP_TASK_MSEARCH_CONTINUE = 3, // cp_mSearch_continue_task and its sender
    CP_TASK_ADD_DEVICE = 4,       // cp_addDevice_task
    CP_TASK_KIND_COUNT = 5,
};
extern upnp_task upnp_cp_task[UPNP_MAX_CP][CP_TASK_KIND_COUNT];

void ts_cp_task_inc(int32_t handle, int32_t kind);
void ts_cp_task_dec(int32_t handle, int32_t kind);
void ts_cp_task_lock(int32_t handle, int32_t kind);
void ts_cp_task_unlock(int32_t handle, int32_t kind);
void ts_cp_task_reset(int32_t handle, int32_t kind);
// The stop flag, without the lock; 1 for a slot that does not exist.
int32_t ts_cp_task_was_killed(int32_t handle, int32_t kind);
void ts_cp_task_kill(int32_t handle, int32_t kind);
// Waits until the slot's count is 0, at most `usec` microseconds; 1 when it is, else -1.
int32_t ts_cp_task_join(int32_t handle, int32_t kind, int64_t usec);
// Counts a thread in unless the slot has been told to stop, in one step under the slot's lock, so a
// stop that has set the flag and then waits for the count cannot miss a thread counted in meanwhile.
// Callers count in before they start the thread, which counts out when it ends. 1, or 0.
int32_t ts_cp_task_enter(int32_t handle, int32_t kind);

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
    // Whole time a description download may take, so a server trickling its answer cannot hold a job.
    std::atomic<int64_t> downloadTotalUsec{30000000};
    std::atomic<int32_t> msearchSendGapUsec{300000};     // between two sends of one search
    std::atomic<int32_t> collectSecondUsec{1000000};     // a search collects answers for MX + 2 of these
    std::atomic<int32_t> msgRetryUsec{200000};           // pause after a failed queue or socket read
    std::atomic<int32_t> periodUsec{1000000};            // period of the diagnostic and the address watcher
    std::atomic<int32_t> loopbackRetryUsec{1000000};     // between two loop-back checks at start-up
    std::atomic<int64_t> stackJoinUsec{5000000};         // wait for one stack task at stop
    std::atomic<int64_t> slotJoinUsec{10000000};         // wait for one per-handle task slot at stop
    std::atomic<int32_t> failedDescriptionWaitSec{60};   // a description that failed is not fetched again
};
extern upnp_durations_t upnp_durations;

// MX of a search asked for with MX 0 (DLNA_CP_MSEARCH_MAX_DELAY, read at start-up).
extern std::atomic<int32_t> cp_msearch_max_delay;

// Microseconds of the monotonic clock.
int64_t upnp_monotonic_usec();
// Absolute deadline `usec` from now on the monotonic clock, for conditions made by upnp_cond_init.
struct timespec upnp_deadline_after(int64_t usec);
// A condition whose timed waits use the monotonic clock (so a clock set back does not stall them).
int upnp_cond_init(pthread_cond_t *cond);

} // namespace qm::discovery
