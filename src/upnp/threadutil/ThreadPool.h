#pragma once
// Thread pool of the device stack: a bounded queue of jobs at three priorities, run by between
// minThreads and maxThreads workers; persistent jobs keep a worker for as long as they run.

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Result codes (0 success; EINVAL for a null or unusable argument).
#define EOUTOFMEM (-1007)      // no memory, or the queue already holds maxJobsTotal jobs
#define EMAXTHREADS (-1008)    // no worker left for a persistent job
#define INVALID_POLICY (-1009) // unknown priority or scheduling policy
#define INVALID_JOB_ID (-1010) // no queued job with that id

#define INFINITE_THREADS (-1)

// Defaults of TPAttrInit: what the stack's three pools use.
#define DEFAULT_MIN_THREADS 2
#define DEFAULT_MAX_THREADS 64
#define DEFAULT_STACK_SIZE 0
#define DEFAULT_JOBS_PER_THREAD 10
#define DEFAULT_IDLE_TIME 5000
#define DEFAULT_MAX_JOBS_TOTAL 10000

typedef enum { LOW_PRIORITY, MED_PRIORITY, HIGH_PRIORITY } ThreadPriority;
#define DEFAULT_PRIORITY MED_PRIORITY

typedef int PolicyType;
#define DEFAULT_POLICY 0

typedef void *(*start_routine)(void *arg);
// Called with the job's argument when the pool drops a job without running it (refused when
// added, removed by shutdown). A job that ran is not passed to it.
typedef void (*free_routine)(void *arg);

typedef struct {
    start_routine func;
    void *arg;
    free_routine free_func;
    int64_t requestTime; // stack clock (ms) when the job was queued
    ThreadPriority priority;
    int jobId;
} ThreadPoolJob;

typedef struct {
    int minThreads;
    int maxThreads;     // INFINITE_THREADS for no limit
    size_t stackSize;   // bytes; values below the platform's minimum keep its default stack
    int maxIdleTime;    // ms a worker above minThreads waits idle before it ends; -1 forever
    int jobsPerThread;  // queued jobs per worker before another starts (also when all are busy)
    int maxJobsTotal;   // queued jobs at most; the next is refused
    int starvationTime; // kept for callers that set it; the queues are strict by priority
    PolicyType schedPolicy;
} ThreadPoolAttr;

typedef struct {
    int currentJobsHQ;
    int currentJobsMQ;
    int currentJobsLQ;
    int persistentJobsQueued;
    int totalThreads;
    int busyThreads;
    int idleThreads;
    int persistentThreads;
    int maxThreads;
    long totalJobsRun;
} ThreadPoolStats;

struct ThreadPoolImpl;
typedef struct ThreadPool {
    struct ThreadPoolImpl *impl;
} ThreadPool;

int TPAttrInit(ThreadPoolAttr *attr);
int TPAttrSetMaxThreads(ThreadPoolAttr *attr, int maxThreads);
int TPAttrSetMinThreads(ThreadPoolAttr *attr, int minThreads);
int TPAttrSetStackSize(ThreadPoolAttr *attr, size_t stackSize);
int TPAttrSetIdleTime(ThreadPoolAttr *attr, int idleTime);
int TPAttrSetJobsPerThread(ThreadPoolAttr *attr, int jobsPerThread);
int TPAttrSetMaxJobsTotal(ThreadPoolAttr *attr, int maxJobsTotal);
int TPAttrSetStarvationTime(ThreadPoolAttr *attr, int starvationTime);
int TPAttrSetSchedPolicy(ThreadPoolAttr *attr, PolicyType schedPolicy);

// A job of medium priority without a free function.
int TPJobInit(ThreadPoolJob *job, start_routine func, void *arg);
int TPJobSetPriority(ThreadPoolJob *job, ThreadPriority priority);
int TPJobSetFreeFunction(ThreadPoolJob *job, free_routine func);

// Starts minThreads workers (attr null: the defaults). 0, EINVAL, EOUTOFMEM, EMAXTHREADS.
int ThreadPoolInit(ThreadPool *tp, ThreadPoolAttr *attr);
// Queues a copy of the job and stores its id in *jobId (when given). A job that is refused
// (queue full, pool shutting down) has been handed to its free function when this returns.
int ThreadPoolAdd(ThreadPool *tp, ThreadPoolJob *job, int *jobId);
// The same for a job that keeps a worker of its own while it runs; the pool always keeps one
// worker for other jobs (EMAXTHREADS otherwise).
int ThreadPoolAddPersistent(ThreadPool *tp, ThreadPoolJob *job, int *jobId);
// The same, only when a worker can take the job at once (an idle one, or room for a new one);
// EMAXTHREADS otherwise. A refused job is released as any refused job is.
int ThreadPoolAddPersistentNow(ThreadPool *tp, ThreadPoolJob *job, int *jobId);
// Takes a queued job out without running or freeing it; a copy goes to *out when given.
int ThreadPoolRemove(ThreadPool *tp, int jobId, ThreadPoolJob *out);
int ThreadPoolGetAttr(ThreadPool *tp, ThreadPoolAttr *out);
int ThreadPoolGetStats(ThreadPool *tp, ThreadPoolStats *stats);
// Drops every queued job (each to its free function), waits for running jobs to return and
// for every worker to end. Persistent jobs must have been told to stop before.
int ThreadPoolShutdown(ThreadPool *tp);
