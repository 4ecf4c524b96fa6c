/*
 * Creates, feeds and ends sets of detached threads, each of which waits on its own mutex and
 * condition. A hand-off stores a function and its argument in an idle worker and signals it; the
 * worker copies both, runs the job unlocked and then reports idle again. There is no job queue, so
 * a caller that finds no idle worker retries with pauses and finally gives up. Since detached
 * threads cannot be joined, termination polls each worker's status until it says ended.
 */
#include "remote/discovery/UpnpThreadPool.h"

#include "remote/discovery/UpnpTask.h"

#include <cstdlib>
#include <pthread.h>

namespace qm::discovery {

tp_durations_t tp_durations;

namespace {

void *Dispatcher(void *arg)
{
    auto *w = static_cast<Worker_t *>(arg);
    pthread_setname_np(pthread_self(), "qm-cp-pool");
    pthread_mutex_lock(&w->mutex);
    while (!w->killed) {
        w->status = TP_WORKER_IDLE;
        while (w->status != TP_WORKER_ASSIGNED && !w->killed)
            pthread_cond_wait(&w->cond, &w->mutex);
        // A kill that finds the worker idle ends it here. A job assigned before the kill is still
        // run, and the outer loop ends after it.
        if (w->status != TP_WORKER_ASSIGNED)
            break;
        const tp_job_fn func = w->func;
        void *jobArg = w->arg;
        // Released during the job so that callers can look at this worker and move on. The status
        // stays ASSIGNED, which keeps them from handing it a second job.
        pthread_mutex_unlock(&w->mutex);
        func(jobArg);
        pthread_mutex_lock(&w->mutex);
    }
    w->status = TP_WORKER_ENDED;
    w->tid = 0;
    pthread_mutex_unlock(&w->mutex);
    return nullptr;
}

} // namespace

int32_t tpCreateThreadPool(ThreadPool_t *pool, int32_t count)
{
    if (!pool || count <= 0)
        return -1;
    pool->workers = static_cast<Worker_t *>(std::calloc(size_t(count), sizeof(Worker_t)));
    if (!pool->workers)
        return -1;
    pool->num_worker = count;
    pthread_mutex_init(&pool->mutex, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        Worker_t &w = pool->workers[i];
        w.killed = 0;
        w.status = TP_WORKER_CREATED;
        pthread_mutex_init(&w.mutex, nullptr);
        pthread_cond_init(&w.cond, nullptr);
    }
    for (int32_t i = 0; i < count; ++i) {
        Worker_t &w = pool->workers[i];
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // Held across the creation: the new thread blocks on it until tid is stored, so its own
        // reset of tid to 0 cannot be overwritten.
        pthread_mutex_lock(&w.mutex);
        const int rc = pthread_create(&w.tid, &attr, Dispatcher, &w);
        if (rc != 0) {
            // Never started: counts as ended, so termination does not wait for it.
            w.status = TP_WORKER_ENDED;
            w.tid = 0;
        }
        pthread_mutex_unlock(&w.mutex);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            // No thread will run for these either, and without the mark termination would poll
            // them until it timed out.
            for (int32_t j = i + 1; j < count; ++j)
                pool->workers[j].status = TP_WORKER_ENDED;
            noPrintEffect("tpCreateThreadPool: worker %d not started\n", i);
            return -1;
        }
    }
    return 1;
}

int32_t tpAddJobToThreadPool(ThreadPool_t *pool, void *arg, tp_job_fn func)
{
    if (!pool || !pool->workers || !func)
        return -1;
    // By default 1000 passes with pauses of 10000 microseconds, so the caller may block for about
    // 10 seconds before it gets -1.
    const int32_t passes = tp_durations.handoffPasses.load();
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (int32_t i = 0; i < pool->num_worker; ++i) {
            Worker_t &w = pool->workers[i];
            pthread_mutex_lock(&w.mutex);
            if (w.status == TP_WORKER_IDLE && !w.killed) {
                w.status = TP_WORKER_ASSIGNED;
                w.arg = arg;
                w.func = func;
                pthread_cond_signal(&w.cond);
                pthread_mutex_unlock(&w.mutex);
                return 1;
            }
            pthread_mutex_unlock(&w.mutex);
        }
        upnp_sleep_unless(tp_durations.handoffSleepUsec.load(), nullptr, 0, 0);
    }
    return -1;
}

int32_t tpTerminateThreadPool(ThreadPool_t *pool)
{
    if (!pool || !pool->workers)
        return 1;
    for (int32_t i = 0; i < pool->num_worker; ++i) {
        Worker_t &w = pool->workers[i];
        pthread_mutex_lock(&w.mutex);
        w.killed = 1;
        if (w.status == TP_WORKER_IDLE)
            pthread_cond_signal(&w.cond);
        pthread_mutex_unlock(&w.mutex);
    }
    // Counted anew for each worker: 500 polls of 10000 microseconds allow each about 5 seconds to
    // finish its job.
    const int32_t polls = tp_durations.terminatePolls.load();
    for (int32_t i = 0; i < pool->num_worker; ++i) {
        Worker_t &w = pool->workers[i];
        pthread_mutex_lock(&w.mutex);
        for (int32_t n = 0; w.status != TP_WORKER_ENDED && n < polls; ++n) {
            pthread_mutex_unlock(&w.mutex);
            upnp_sleep_unless(tp_durations.terminatePollUsec.load(), nullptr, 0, 0);
            pthread_mutex_lock(&w.mutex);
        }
        const bool ended = w.status == TP_WORKER_ENDED;
        pthread_mutex_unlock(&w.mutex);
        if (!ended) {
            noPrintEffect("tpTerminateThreadPool: worker %d still busy\n", i);
            return TP_TERMINATE_TIMEOUT;
        }
    }
    // Reached only once every worker has ended, because a running thread still needs its record,
    // mutex and condition.
    for (int32_t i = 0; i < pool->num_worker; ++i) {
        pthread_cond_destroy(&pool->workers[i].cond);
        pthread_mutex_destroy(&pool->workers[i].mutex);
    }
    pthread_mutex_destroy(&pool->mutex);
    std::free(pool->workers);
    pool->workers = nullptr;
    pool->num_worker = 0;
    return 1;
}

} // namespace qm::discovery
