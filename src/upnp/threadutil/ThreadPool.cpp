/*
 * Runs queued jobs on a set of worker threads that grows with the load and shrinks when workers
 * sit idle. An added job is copied to the heap and queued under the pool's mutex; the adder then
 * starts workers or wakes an idle one, and each worker loops, taking persistent jobs first and
 * ordinary ones by priority, with the mutex released while a job runs. A worker that ends cannot
 * join itself, so it leaves its handle for the next add or the shutdown. ThreadPoolInit must come
 * first, and ThreadPoolShutdown deletes the state the other calls share.
 */
#include "upnp/threadutil/ThreadPool.h"
#include "upnp/threadutil/UpnpClock.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <limits.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>

// A worker waiting for work. Work goes to the worker that waited least: its stack and caches
// are still warm, and the ones waiting longest can reach their idle time and end. The pool
// keeps these records for its whole life (a worker that ends leaves its record to the next), so
// a worker can be woken after the pool's lock is released: the woken one then finds the lock
// free instead of blocking on it at once.
struct IdleWorker {
    std::condition_variable wake;
    // Set under the pool's mutex by the waker and tested by the wait, so a spurious or late
    // notification does not count as a wake.
    bool woken = false;
};

// The queues own the heap copies of their jobs. A copy leaves by being run, by ThreadPoolRemove or
// by shutdown, and whoever takes it out deletes it.
struct ThreadPoolImpl {
    std::mutex mutex; // guards everything below
    std::vector<IdleWorker *> idle; // the most recent last
    std::deque<IdleWorker> wakers;  // one per worker that ever ran; never moved nor freed early
    std::vector<IdleWorker *> spareWakers; // of workers that ended
    std::condition_variable threadEnded;
    ThreadPoolAttr attr;
    std::deque<ThreadPoolJob *> queues[3]; // by priority
    std::deque<ThreadPoolJob *> persistentQueue;
    std::vector<pthread_t> running;
    std::vector<pthread_t> ended; // finished workers, joined by the next caller
    int totalThreads = 0;
    // Workers running a job, persistent ones included; raised and lowered by runJob.
    int busyThreads = 0;
    int persistentThreads = 0;
    int waitingThreads = 0; // workers blocked waiting for work
    int nextJobId = 1;
    long totalJobsRun = 0;
    bool shuttingDown = false;
};

namespace {

int queuedJobs(const ThreadPoolImpl *p)
{
    return static_cast<int>(p->queues[0].size() + p->queues[1].size() + p->queues[2].size());
}

// Marks the most recent idle worker woken; the caller notifies it once the lock is released.
IdleWorker *wakeOne(ThreadPoolImpl *p)
{
    // Having no idle worker is not an error: a fresh worker, or one finishing its job, looks at
    // the queues before it waits.
    if (p->idle.empty())
        return nullptr;
    IdleWorker *w = p->idle.back();
    p->idle.pop_back();
    // The record left the list under the lock, so two adders cannot pick the same worker.
    w->woken = true;
    return w;
}

void wakeAll(ThreadPoolImpl *p)
{
    for (IdleWorker *w : p->idle) {
        w->woken = true;
        w->wake.notify_one();
    }
    p->idle.clear();
}

// Waits until woken or, with a limit, until it has passed; false when it passed.
bool waitForWork(ThreadPoolImpl *p, std::unique_lock<std::mutex> &lock, IdleWorker &self, int64_t limitMs)
{
    // Cleared before the record is listed, with the lock held, so a wake cannot slip in between
    // and be lost.
    self.woken = false;
    p->idle.push_back(&self);
    p->waitingThreads++;
    if (limitMs < 0)
        self.wake.wait(lock, [&] { return self.woken; });
    else
        self.wake.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return self.woken; });
    p->waitingThreads--;
    // The waker takes the record off the list. After a timeout the worker must do so itself, or a
    // later job would be signalled to a worker that is no longer waiting.
    if (!self.woken) {
        for (auto it = p->idle.begin(); it != p->idle.end(); ++it) {
            if (*it == &self) {
                p->idle.erase(it);
                break;
            }
        }
    }
    return self.woken;
}

// Clock listener. Idle times are measured on the stack clock but waited for in real time, so after
// a jump the idle workers must wake and reckon again. It runs with the clock's listener mutex held
// and then takes the pool's, so nobody may add or remove a listener while holding the pool's
// mutex.
void clockMoved(void *ctx)
{
    auto *p = static_cast<ThreadPoolImpl *>(ctx);
    std::lock_guard<std::mutex> lock(p->mutex);
    wakeAll(p);
}

// Strict priority, first in first out within one queue: a low job is taken only when the other two
// queues are empty. The caller holds the lock and then owns the job.
ThreadPoolJob *takeNext(ThreadPoolImpl *p)
{
    for (int prio = HIGH_PRIORITY; prio >= LOW_PRIORITY; --prio) {
        auto &q = p->queues[prio];
        if (!q.empty()) {
            ThreadPoolJob *job = q.front();
            q.pop_front();
            return job;
        }
    }
    return nullptr;
}

bool createWorker(ThreadPoolImpl *p);

// Starts workers while the queued jobs per ordinary worker reach the threshold, or while
// every worker is busy (a queued job would otherwise wait behind long transfers).
void addWorkers(ThreadPoolImpl *p)
{
    const int jobs = queuedJobs(p);
    while (p->attr.maxThreads == INFINITE_THREADS || p->totalThreads < p->attr.maxThreads) {
        // Queued persistent jobs will each take a worker for themselves, so those workers are
        // already discounted here and counted as busy below.
        const int ordinary = p->totalThreads - p->persistentThreads - static_cast<int>(p->persistentQueue.size());
        const bool allBusy = p->busyThreads + static_cast<int>(p->persistentQueue.size()) >= p->totalThreads;
        // With 20 jobs, 2 free ordinary workers and jobsPerThread 10, 20 / 2 = 10 reaches the
        // threshold and a third worker starts; then 20 / 3 = 6 ends the loop. Testing ordinary
        // first avoids a division by zero, and without an ordinary worker one is started for any
        // queued job.
        if (jobs == 0 || (ordinary > 0 && jobs / ordinary < p->attr.jobsPerThread && !allBusy))
            return;
        if (!createWorker(p))
            return;
    }
}

// Entered and left with the lock held. The job itself runs without it, so it may add further jobs.
// The copy is deleted afterwards, but its argument is the job's own business, as the free function
// is not called.
void runJob(ThreadPoolImpl *p, std::unique_lock<std::mutex> &lock, ThreadPoolJob *job)
{
    p->busyThreads++;
    // Jobs queued in a burst were added while fresh workers still looked idle: now that this
    // one is busy, make sure they do not wait behind it.
    addWorkers(p);
    lock.unlock();
    job->func(job->arg);
    delete job;
    lock.lock();
    p->busyThreads--;
    p->totalJobsRun++;
}

void *workerMain(void *ctx)
{
    // Named, so that a stop can be seen to have ended every worker.
    pthread_setname_np(pthread_self(), "qm-upnp");
    auto *p = static_cast<ThreadPoolImpl *>(ctx);
    std::unique_lock<std::mutex> lock(p->mutex);
    IdleWorker *waker;
    if (p->spareWakers.empty()) {
        // A deque keeps its elements in place when it grows at the end, so the pointers in the
        // idle list stay valid.
        waker = &p->wakers.emplace_back();
    } else {
        waker = p->spareWakers.back();
        p->spareWakers.pop_back();
    }
    int64_t idleSince = UpnpClock_MonotonicMs();
    // Persistent jobs come first because addJob reckoned with one worker for each of them. After
    // each job the loop starts over, so the queues are empty when a worker decides to wait or to
    // end for idleness.
    while (!p->shuttingDown) {
        if (!p->persistentQueue.empty()) {
            ThreadPoolJob *job = p->persistentQueue.front();
            p->persistentQueue.pop_front();
            p->persistentThreads++;
            addWorkers(p); // this worker is no longer there for ordinary jobs
            runJob(p, lock, job);
            p->persistentThreads--;
            idleSince = UpnpClock_MonotonicMs();
            continue;
        }
        if (ThreadPoolJob *job = takeNext(p)) {
            runJob(p, lock, job);
            idleSince = UpnpClock_MonotonicMs();
            continue;
        }
        if (p->attr.maxIdleTime < 0) {
            // No limit: the worker sleeps until a job, a clock move or the shutdown wakes it.
            waitForWork(p, lock, *waker, -1);
            continue;
        }
        const int64_t idle = UpnpClock_MonotonicMs() - idleSince;
        // The test and the count-down after the loop happen under one hold of the lock, so two
        // workers cannot both leave when only one is above the minimum.
        if (idle >= p->attr.maxIdleTime && p->totalThreads > p->attr.minThreads)
            break;
        // With a limit of 5000 ms and 1200 ms idle, 3800 ms are left. A worker past its limit but
        // kept by minThreads waits a whole new period, and the floor of 1 ms below keeps a limit
        // of 0 from spinning.
        const int64_t left = idle >= p->attr.maxIdleTime ? p->attr.maxIdleTime : p->attr.maxIdleTime - idle;
        waitForWork(p, lock, *waker, left > 0 ? left : 1);
    }
    p->spareWakers.push_back(waker);
    p->totalThreads--;
    const pthread_t self = pthread_self();
    for (auto it = p->running.begin(); it != p->running.end(); ++it) {
        if (pthread_equal(*it, self)) {
            p->running.erase(it);
            break;
        }
    }
    p->ended.push_back(self);
    p->threadEnded.notify_all();
    return nullptr;
}

// Must be called with the lock held: the new thread blocks on it at once, so it is listed in
// running and counted before it can take a job or end.
bool createWorker(ThreadPoolImpl *p)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    // pthread_attr_setstacksize refuses anything smaller, so the platform's default stays in that
    // case.
    if (p->attr.stackSize >= static_cast<size_t>(PTHREAD_STACK_MIN))
        pthread_attr_setstacksize(&attr, p->attr.stackSize);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, workerMain, p);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    p->running.push_back(thread);
    p->totalThreads++;
    return true;
}

// Joins the workers that have ended; called without the pool's lock.
void joinEnded(ThreadPoolImpl *p)
{
    std::vector<pthread_t> ended;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        // Swapping the list out gives each handle to one caller, since a thread may be joined only
        // once, and the joins below do not hold up the pool.
        ended.swap(p->ended);
    }
    for (pthread_t t : ended)
        pthread_join(t, nullptr);
}

// Releases the argument only; the ThreadPoolJob itself belongs to whoever passed it in.
void dropJob(const ThreadPoolJob *job)
{
    if (job->free_func)
        job->free_func(job->arg);
}

int addJob(ThreadPool *tp, ThreadPoolJob *job, int *jobId, bool persistent, bool startNow = false)
{
    if (!tp || !tp->impl || !job || !job->func) {
        if (job && job->func)
            dropJob(job);
        return EINVAL;
    }
    ThreadPoolImpl *p = tp->impl;
    joinEnded(p);
    std::unique_lock<std::mutex> lock(p->mutex);
    // The first check that fails decides the code. A persistent job must leave one worker over:
    // with maxThreads 64 and 62 persistent jobs, 62 + 1 = 63 passes, while with 63 the sum of 64
    // is refused. maxJobsTotal counts ordinary queued jobs only.
    int rc = 0;
    if (p->shuttingDown)
        rc = EINVAL;
    else if (job->priority < LOW_PRIORITY || job->priority > HIGH_PRIORITY)
        rc = INVALID_POLICY;
    else if (persistent && p->attr.maxThreads != INFINITE_THREADS
             && p->persistentThreads + static_cast<int>(p->persistentQueue.size()) + 1 >= p->attr.maxThreads)
        rc = EMAXTHREADS;
    else if (!persistent && queuedJobs(p) >= p->attr.maxJobsTotal)
        rc = EOUTOFMEM;
    else if (startNow && p->idle.empty() && p->attr.maxThreads != INFINITE_THREADS &&
             p->totalThreads >= p->attr.maxThreads)
        rc = EMAXTHREADS;
    ThreadPoolJob *copy = nullptr;
    if (rc == 0) {
        copy = new (std::nothrow) ThreadPoolJob(*job);
        if (!copy)
            rc = EOUTOFMEM;
    }
    if (rc != 0) {
        // The free function is the caller's code and may call the pool again, which would block on
        // the mutex if it were still held.
        lock.unlock();
        dropJob(job);
        return rc;
    }
    // The id is stored for the caller before the lock is released, so *jobId is set before the job
    // can run.
    copy->jobId = p->nextJobId++;
    copy->requestTime = UpnpClock_MonotonicMs();
    if (jobId)
        *jobId = copy->jobId;
    if (persistent) {
        p->persistentQueue.push_back(copy);
        // Every persistent job waiting needs an idle worker of its own.
        while ((p->attr.maxThreads == INFINITE_THREADS || p->totalThreads < p->attr.maxThreads)
               && p->totalThreads - p->busyThreads < static_cast<int>(p->persistentQueue.size())) {
            // With 3 workers, 2 of them busy, and 2 persistent jobs queued, 3 - 2 = 1 is below 2,
            // so one more worker starts.
            if (!createWorker(p))
                break;
        }
        // An idle worker takes a persistent job before any other: one is enough.
        if (IdleWorker *w = wakeOne(p)) {
            lock.unlock();
            w->wake.notify_one();
        }
    } else {
        // Queued before addWorkers runs, which counts the queued jobs and starts nobody when there
        // are none.
        p->queues[copy->priority].push_back(copy);
        addWorkers(p);
        if (IdleWorker *w = wakeOne(p)) {
            lock.unlock();
            w->wake.notify_one();
        }
    }
    return 0;
}

} // namespace

int TPAttrInit(ThreadPoolAttr *attr)
{
    if (!attr)
        return EINVAL;
    attr->minThreads = DEFAULT_MIN_THREADS;
    attr->maxThreads = DEFAULT_MAX_THREADS;
    attr->stackSize = DEFAULT_STACK_SIZE;
    attr->maxIdleTime = DEFAULT_IDLE_TIME;
    attr->jobsPerThread = DEFAULT_JOBS_PER_THREAD;
    attr->maxJobsTotal = DEFAULT_MAX_JOBS_TOTAL;
    attr->starvationTime = 0;
    attr->schedPolicy = DEFAULT_POLICY;
    return 0;
}

// The setters change only the caller's record. Ranges are checked by ThreadPoolInit, which also
// copies the record, so a later change does not reach a running pool.
#define QM_TP_ATTR_SETTER(name, field, type)                                                               \
    int name(ThreadPoolAttr *attr, type value)                                                             \
    {                                                                                                      \
        if (!attr)                                                                                         \
            return EINVAL;                                                                                 \
        attr->field = value;                                                                               \
        return 0;                                                                                          \
    }

QM_TP_ATTR_SETTER(TPAttrSetMaxThreads, maxThreads, int)
QM_TP_ATTR_SETTER(TPAttrSetMinThreads, minThreads, int)
QM_TP_ATTR_SETTER(TPAttrSetStackSize, stackSize, size_t)
QM_TP_ATTR_SETTER(TPAttrSetIdleTime, maxIdleTime, int)
QM_TP_ATTR_SETTER(TPAttrSetJobsPerThread, jobsPerThread, int)
QM_TP_ATTR_SETTER(TPAttrSetMaxJobsTotal, maxJobsTotal, int)
QM_TP_ATTR_SETTER(TPAttrSetStarvationTime, starvationTime, int)
QM_TP_ATTR_SETTER(TPAttrSetSchedPolicy, schedPolicy, PolicyType)

int TPJobInit(ThreadPoolJob *job, start_routine func, void *arg)
{
    if (!job || !func)
        return EINVAL;
    job->func = func;
    job->arg = arg;
    job->free_func = nullptr;
    job->requestTime = 0;
    job->priority = DEFAULT_PRIORITY;
    // addJob numbers its own copy, from 1 up; the caller's record keeps this -1.
    job->jobId = -1;
    return 0;
}

// An invalid priority leaves the job as it was. addJob checks again, because the fields can be
// written directly and the priority indexes the queue array.
int TPJobSetPriority(ThreadPoolJob *job, ThreadPriority priority)
{
    if (!job)
        return EINVAL;
    if (priority < LOW_PRIORITY || priority > HIGH_PRIORITY)
        return INVALID_POLICY;
    job->priority = priority;
    return 0;
}

// Null is allowed and means that a dropped job's argument is left alone.
int TPJobSetFreeFunction(ThreadPoolJob *job, free_routine func)
{
    if (!job)
        return EINVAL;
    job->free_func = func;
    return 0;
}

int ThreadPoolInit(ThreadPool *tp, ThreadPoolAttr *attr)
{
    if (!tp)
        return EINVAL;
    // Cleared first, so that after a failed start the other calls answer EINVAL instead of using a
    // stale pointer.
    tp->impl = nullptr;
    ThreadPoolAttr a;
    if (attr)
        a = *attr;
    else
        TPAttrInit(&a);
    // minThreads 0 and maxJobsTotal 0 both pass; with the latter each ordinary job is refused,
    // since 0 queued jobs already reach the limit.
    if (a.minThreads < 0 || a.jobsPerThread < 1 || a.maxJobsTotal < 0
        || (a.maxThreads != INFINITE_THREADS && (a.maxThreads < 1 || a.maxThreads < a.minThreads)))
        return EINVAL;
    auto *p = new (std::nothrow) ThreadPoolImpl;
    if (!p)
        return EOUTOFMEM;
    p->attr = a;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        for (int i = 0; i < a.minThreads; ++i) {
            if (!createWorker(p)) {
                // The workers started so far see this once they get the lock, and end;
                // ThreadPoolShutdown below then waits for them and deletes the pool.
                p->shuttingDown = true;
                break;
            }
        }
    }
    tp->impl = p;
    if (p->shuttingDown) {
        ThreadPoolShutdown(tp);
        return EMAXTHREADS;
    }
    // Registered last, when nothing can fail any more, and without the pool's mutex because of the
    // lock order in clockMoved.
    UpnpClock_AddListener(clockMoved, p);
    return 0;
}

int ThreadPoolAdd(ThreadPool *tp, ThreadPoolJob *job, int *jobId)
{
    return addJob(tp, job, jobId, false);
}

int ThreadPoolAddPersistent(ThreadPool *tp, ThreadPoolJob *job, int *jobId)
{
    return addJob(tp, job, jobId, true);
}

int ThreadPoolAddPersistentNow(ThreadPool *tp, ThreadPoolJob *job, int *jobId)
{
    return addJob(tp, job, jobId, true, true);
}

// Finds only jobs still waiting; one that a worker has taken gives INVALID_JOB_ID. The argument
// becomes the caller's to release, also when out is null.
int ThreadPoolRemove(ThreadPool *tp, int jobId, ThreadPoolJob *out)
{
    if (!tp || !tp->impl)
        return EINVAL;
    ThreadPoolImpl *p = tp->impl;
    std::lock_guard<std::mutex> lock(p->mutex);
    for (auto *q : {&p->queues[0], &p->queues[1], &p->queues[2], &p->persistentQueue}) {
        for (auto it = q->begin(); it != q->end(); ++it) {
            if ((*it)->jobId == jobId) {
                if (out)
                    *out = **it;
                delete *it;
                q->erase(it);
                return 0;
            }
        }
    }
    return INVALID_JOB_ID;
}

int ThreadPoolGetAttr(ThreadPool *tp, ThreadPoolAttr *out)
{
    if (!tp || !tp->impl || !out)
        return EINVAL;
    std::lock_guard<std::mutex> lock(tp->impl->mutex);
    *out = tp->impl->attr;
    return 0;
}

int ThreadPoolGetStats(ThreadPool *tp, ThreadPoolStats *stats)
{
    if (!tp || !tp->impl || !stats)
        return EINVAL;
    ThreadPoolImpl *p = tp->impl;
    // One lock for all the figures gives a consistent picture. idleThreads is derived, so it
    // includes a worker that has just started and is not waiting yet.
    std::lock_guard<std::mutex> lock(p->mutex);
    stats->currentJobsHQ = static_cast<int>(p->queues[HIGH_PRIORITY].size());
    stats->currentJobsMQ = static_cast<int>(p->queues[MED_PRIORITY].size());
    stats->currentJobsLQ = static_cast<int>(p->queues[LOW_PRIORITY].size());
    stats->persistentJobsQueued = static_cast<int>(p->persistentQueue.size());
    stats->totalThreads = p->totalThreads;
    stats->busyThreads = p->busyThreads;
    stats->idleThreads = p->totalThreads - p->busyThreads;
    stats->persistentThreads = p->persistentThreads;
    stats->maxThreads = p->attr.maxThreads;
    stats->totalJobsRun = p->totalJobsRun;
    return 0;
}

// Must not be called from a job of this pool: that job's worker could not end, and the wait for
// totalThreads to reach 0 would not finish.
int ThreadPoolShutdown(ThreadPool *tp)
{
    if (!tp || !tp->impl)
        return EINVAL;
    ThreadPoolImpl *p = tp->impl;
    // Done before the pool's mutex is taken, for the lock order in clockMoved. Removal waits for a
    // callback in progress, so none can reach the pool after this.
    UpnpClock_RemoveListener(clockMoved, p);
    std::vector<ThreadPoolJob *> dropped;
    {
        std::unique_lock<std::mutex> lock(p->mutex);
        p->shuttingDown = true;
        for (auto *q : {&p->queues[2], &p->queues[1], &p->queues[0], &p->persistentQueue}) {
            dropped.insert(dropped.end(), q->begin(), q->end());
            q->clear();
        }
        wakeAll(p);
    }
    // The free functions run without the lock, as in addJob.
    for (ThreadPoolJob *job : dropped) {
        dropJob(job);
        delete job;
    }
    {
        std::unique_lock<std::mutex> lock(p->mutex);
        p->threadEnded.wait(lock, [p] { return p->totalThreads == 0; });
    }
    // A worker counts itself out before it has released the mutex, so the pool may be deleted only
    // after the join.
    joinEnded(p);
    delete p;
    tp->impl = nullptr;
    return 0;
}
