#pragma once
// Fixed sets of worker threads for the event server: each worker runs one job at a time, handed to
// it by the first caller that finds it idle.

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

using tp_job_fn = void (*)(void *arg);

enum : int32_t { TP_WORKER_CREATED = 0, TP_WORKER_IDLE = 1, TP_WORKER_ASSIGNED = 2, TP_WORKER_ENDED = 3 };
inline constexpr int32_t TP_TERMINATE_TIMEOUT = -200;

struct Worker_t {
    pthread_t tid; // 0 once the worker has ended
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t status;
    int32_t killed;
    void *arg;
    tp_job_fn func;
};

struct ThreadPool_t {
    pthread_mutex_t mutex;
    int32_t num_worker;
    Worker_t *workers;
};

// Pauses of the hand-off and the termination; tests shorten them.
struct tp_durations_t {
    std::atomic<int32_t> handoffPasses{1000};
    std::atomic<int32_t> handoffSleepUsec{10000};
    std::atomic<int32_t> terminatePolls{500};
    std::atomic<int32_t> terminatePollUsec{10000};
};
extern tp_durations_t tp_durations;

// 1, or -1 at the first thread that cannot be started (those started keep running).
int32_t tpCreateThreadPool(ThreadPool_t *pool, int32_t count);
// Gives the job to the first idle worker; -1 when none became idle in time.
int32_t tpAddJobToThreadPool(ThreadPool_t *pool, void *arg, tp_job_fn func);
// Ends every worker; 1, or -200 when one did not end in time (the pool then stays allocated).
int32_t tpTerminateThreadPool(ThreadPool_t *pool);

} // namespace qm::discovery
