// Jobs per second through the stack's thread pool, from 2 to 64 workers.

#include "upnp/threadutil/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

struct Counter {
    std::atomic<long> done{0};
    long target = 0;
    std::mutex m;
    std::condition_variable cv;
};

// fetch_add returns the old count, so adding 1 gives this job's own rank. With a target of 5000,
// just the job that reads 4999 notifies; the others touch nothing but the atomic.
void *countJob(void *arg)
{
    auto *c = static_cast<Counter *>(arg);
    if (c->done.fetch_add(1) + 1 == c->target) {
        std::lock_guard<std::mutex> l(c->m);
        c->cv.notify_all();
    }
    return nullptr;
}

void BM_ThreadPoolJobs(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    const long batch = 5000;
    ThreadPoolAttr attr;
    TPAttrInit(&attr);
    // Equal minimum and maximum pin the pool at the requested number of workers, so it does not
    // grow or shrink during the measurement.
    TPAttrSetMinThreads(&attr, threads);
    TPAttrSetMaxThreads(&attr, threads);
    ThreadPool tp;
    if (ThreadPoolInit(&tp, &attr) != 0) {
        state.SkipWithError("pool did not start");
        return;
    }
    for (auto _ : state) {
        Counter c;
        c.target = batch;
        ThreadPoolJob job;
        TPJobInit(&job, countJob, &c);
        for (long i = 0; i < batch; ++i) {
            // A refused job is offered again until the pool takes it; the wait below needs all
            // 5000 to run.
            while (ThreadPoolAdd(&tp, &job, nullptr) != 0) {
            }
        }
        std::unique_lock<std::mutex> l(c.m);
        c.cv.wait(l, [&] { return c.done.load() == batch; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
    ThreadPoolShutdown(&tp);
}

} // namespace

BENCHMARK(BM_ThreadPoolJobs)->Arg(2)->Arg(8)->Arg(64)->UseRealTime();
