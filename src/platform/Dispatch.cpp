#include "platform/Dispatch.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace qm {

namespace {

// ---- shutdown -------------------------------------------------------------------------------

// Set when the application object we hooked is destroyed; from then on blocks are dropped.
std::atomic<bool> gAppGone{false};
std::atomic<bool> gHooked{false};

void clearMainQueue();

void onApplicationDestroyed()
{
    gAppGone.store(true);
    gHooked.store(false);
    clearMainQueue();
}

void ensureShutdownHook()
{
    if (gHooked.load(std::memory_order_relaxed) || !QCoreApplication::instance())
        return;
    if (!gHooked.exchange(true)) {
        gAppGone.store(false);
        qAddPostRoutine(onApplicationDestroyed);
    }
}

bool appGone() { return gAppGone.load(); }

// ---- running a block ------------------------------------------------------------------------

thread_local const DispatchQueue *tCurrentQueue = nullptr;

std::atomic<std::size_t> gBackgroundPending{0};

void runBlock(const DispatchQueue *queue, const Block &block)
{
    const DispatchQueue *previous = tCurrentQueue;
    tCurrentQueue = queue;
    try {
        block();
    } catch (const std::exception &e) {
        log(QStringLiteral("Block on queue %1 threw: %2").arg(queue->label(), QString::fromUtf8(e.what())));
    } catch (...) {
        log(QStringLiteral("Block on queue %1 threw").arg(queue->label()));
    }
    tCurrentQueue = previous;
}

// ---- worker threads -------------------------------------------------------------------------

class WorkerPool;
thread_local WorkerPool *tCurrentPool = nullptr;

// Threads started on demand up to a limit and ended after a while idle. A worker that blocks in a
// wait of this layer does not count against the limit meanwhile.
class WorkerPool
{
public:
    WorkerPool(const char *threadName, int maxThreads) : m_name(threadName), m_max(maxThreads) {}

    void start(Block task)
    {
        std::lock_guard l(m_lock);
        m_tasks.push_back(std::move(task));
        spawnIfNeeded();
        m_wake.notify_one();
    }

    void beginBlocking()
    {
        std::lock_guard l(m_lock);
        ++m_blocked;
        spawnIfNeeded();
    }

    void endBlocking()
    {
        std::lock_guard l(m_lock);
        --m_blocked;
    }

private:
    // Caller holds m_lock.
    void spawnIfNeeded()
    {
        if (m_tasks.size() <= static_cast<std::size_t>(m_idle) || m_threads - m_blocked >= m_max)
            return;
        ++m_threads;
        std::thread([this] { work(); }).detach();
    }

    void work()
    {
        pthread_setname_np(pthread_self(), m_name);
        tCurrentPool = this;
        std::unique_lock l(m_lock);
        for (;;) {
            if (m_tasks.empty()) {
                ++m_idle;
                const bool woken = m_wake.wait_for(l, kIdleExpiry, [this] { return !m_tasks.empty(); });
                --m_idle;
                if (!woken) {
                    --m_threads;
                    return;
                }
            }
            Block task = std::move(m_tasks.front());
            m_tasks.pop_front();
            l.unlock();
            task();
            task = nullptr; // captures die outside the lock
            l.lock();
        }
    }

    // Real time on purpose: this only reclaims idle threads.
    static constexpr std::chrono::seconds kIdleExpiry{30};

    const char *m_name;
    const int m_max;
    std::mutex m_lock; // guards everything below
    std::condition_variable m_wake;
    std::deque<Block> m_tasks;
    int m_threads = 0;
    int m_idle = 0;
    int m_blocked = 0;
};

// While a worker thread waits on another queue, the pool may start a thread in its place.
class BlockingScope
{
public:
    BlockingScope() : m_pool(tCurrentPool) { if (m_pool) m_pool->beginBlocking(); }
    ~BlockingScope() { if (m_pool) m_pool->endBlocking(); }
    BlockingScope(const BlockingScope &) = delete;
    BlockingScope &operator=(const BlockingScope &) = delete;

private:
    WorkerPool *m_pool;
};

int concurrentLimit()
{
    return std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
}

// Pools and queues are never destroyed: blocks may still be posted while the process exits.
WorkerPool &globalPool(QueuePriority priority)
{
    static WorkerPool *pools[] = {
        new WorkerPool("qm-high", concurrentLimit()),
        new WorkerPool("qm-default", concurrentLimit()),
        new WorkerPool("qm-low", concurrentLimit()),
        new WorkerPool("qm-background", concurrentLimit()),
    };
    return *pools[static_cast<int>(priority)];
}

// A busy serial queue holds one thread, so this limit only bounds pathological numbers of them.
WorkerPool &serialPool()
{
    static WorkerPool *pool = new WorkerPool("qm-serial", 256);
    return *pool;
}

// ---- queues ---------------------------------------------------------------------------------

class MainQueue;
MainQueue &theMainQueue();

class MainQueue final : public DispatchQueue
{
public:
    MainQueue() : DispatchQueue(QStringLiteral("main")) {}

    std::size_t pending() const { return m_pending.load(); }

    void clear()
    {
        std::deque<Block> dropped;
        {
            std::lock_guard l(m_lock);
            dropped.swap(m_blocks);
        }
        m_pending -= dropped.size();
    }

protected:
    void enqueue(Block block) override
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            static std::once_flag warned;
            std::call_once(warned, [] { log("Main queue: no application object, blocks are dropped"); });
            return;
        }
        // One event per block; the blocks themselves keep their order in m_blocks. Event filters
        // read the event before the receiver takes m_lock: its delivery acquires what this post
        // releases (the thread sanitizer does not see Qt's event-queue lock).
        QObject *target = receiver(app);
        QEvent *event;
        {
            std::lock_guard l(m_lock);
            m_blocks.push_back(std::move(block));
            ++m_pending;
            event = new QEvent(eventType());
        }
        threadCheckerRelease(event);
        QCoreApplication::postEvent(target, event);
    }

    bool runsHere() const override
    {
        QCoreApplication *app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

private:
    // Lives in the main thread and turns each of our events into one block.
    class Receiver final : public QObject
    {
    protected:
        void customEvent(QEvent *) override { theMainQueue().runOne(); }
    };

    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    static QObject *receiver(QCoreApplication *app)
    {
        // Made once, by whichever thread posts first, then pushed to the main thread.
        static QObject *r = [app] {
            QObject *object = new Receiver;
            object->moveToThread(app->thread());
            return object;
        }();
        return r;
    }

    void runOne()
    {
        Block block;
        {
            std::lock_guard l(m_lock);
            if (m_blocks.empty())
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        // Counted as pending until it starts: a block that runs an event loop of its own (a modal
        // window, a test pumping the queue) waits for the blocks after it, not for itself.
        --m_pending;
        runBlock(this, block);
    }

    std::mutex m_lock; // guards m_blocks
    std::deque<Block> m_blocks;
    std::atomic<std::size_t> m_pending{0};
};

#if defined(QM_THREAD_CHECKER)
// Runs first for every event Qt delivers (data: receiver, event, result), before any filter reads
// it: what was released on the event happened before. Registered before main(), while no other
// thread can be delivering.
bool acquirePostedEvent(void **data)
{
    threadCheckerAcquire(data[1]);
    return false;
}
[[maybe_unused]] const bool gPostedEventsAcquired =
    QInternal::registerCallback(QInternal::EventNotifyCallback, acquirePostedEvent);
#endif

MainQueue &theMainQueue()
{
    static std::shared_ptr<MainQueue> *queue = new std::shared_ptr<MainQueue>(std::make_shared<MainQueue>());
    return **queue;
}

void clearMainQueue() { theMainQueue().clear(); }

class ConcurrentQueue final : public DispatchQueue
{
public:
    ConcurrentQueue(QString label, WorkerPool &pool) : DispatchQueue(std::move(label)), m_pool(pool) {}

protected:
    void enqueue(Block block) override
    {
        ++gBackgroundPending;
        m_pool.start([this, block = std::move(block)] {
            if (!appGone())
                runBlock(this, block);
            --gBackgroundPending;
        });
    }

private:
    WorkerPool &m_pool;
};

class SerialQueue final : public DispatchQueue
{
public:
    explicit SerialQueue(QString label) : DispatchQueue(std::move(label)) {}

protected:
    void enqueue(Block block) override
    {
        ++gBackgroundPending;
        {
            std::lock_guard l(m_lock);
            m_blocks.push_back(std::move(block));
            if (m_draining)
                return;
            m_draining = true;
        }
        // The drain holds the queue, so blocks still run after the last outside owner let go.
        auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
        serialPool().start([self] { self->drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            Block block;
            {
                std::lock_guard l(m_lock);
                if (m_blocks.empty()) {
                    m_draining = false;
                    return;
                }
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            if (!appGone())
                runBlock(this, block);
            block = nullptr;
            --gBackgroundPending;
        }
    }

    std::mutex m_lock; // guards m_blocks, m_draining
    std::deque<Block> m_blocks;
    bool m_draining = false;
};

// ---- delayed blocks and timer ticks ---------------------------------------------------------

// One thread holds every deadline. Items fire in deadline order, ties in the order they were added;
// firing hands a block to its queue and never runs user code here.
class Scheduler
{
public:
    using Fire = std::function<void()>;

    Scheduler()
    {
        Clock::addTimeMovedListener([this] {
            dispatchDue();
            m_wake.notify_all();
        });
        std::thread([this] { run(); }).detach();
    }

    void add(Clock::TimePoint deadline, Fire fire)
    {
        bool earliest;
        {
            std::lock_guard l(m_lock);
            const Key key{deadline, m_nextSequence++};
            earliest = m_items.empty() || key < m_items.begin()->first;
            m_items.emplace(key, std::move(fire));
        }
        if (earliest)
            m_wake.notify_all();
    }

private:
    using Key = std::pair<Clock::TimePoint, std::uint64_t>;

    void dispatchDue()
    {
        // Serialises dispatchers (the thread and a clock jump) so that due items keep their order.
        std::lock_guard d(m_dispatchLock);
        std::vector<Fire> due;
        {
            std::lock_guard l(m_lock);
            const Clock::TimePoint now = Clock::currentTime();
            while (!m_items.empty() && m_items.begin()->first.first <= now) {
                due.push_back(std::move(m_items.begin()->second));
                m_items.erase(m_items.begin());
            }
        }
        for (Fire &fire : due)
            fire();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "qm-scheduler");
        std::unique_lock l(m_lock);
        for (;;) {
            if (m_items.empty()) {
                m_wake.wait(l);
                continue;
            }
            const Clock::TimePoint deadline = m_items.begin()->first.first;
            const Clock::TimePoint now = Clock::currentTime();
            if (deadline <= now) {
                l.unlock();
                dispatchDue();
                l.lock();
                continue;
            }
            // Real time passes at least as fast as a fake clock's; a jump wakes us earlier.
            m_wake.wait_for(l, deadline - now);
        }
    }

    std::mutex m_dispatchLock; // taken before m_lock, never the other way round
    std::mutex m_lock;         // guards m_items, m_nextSequence
    std::condition_variable m_wake;
    std::map<Key, Fire> m_items;
    std::uint64_t m_nextSequence = 0;
};

Scheduler &scheduler()
{
    static Scheduler *s = new Scheduler;
    return *s;
}

// Destroys a captured object's last copy when a block is run or dropped, whichever comes first.
template<class F>
struct OnDestroy
{
    F f;
    explicit OnDestroy(F fn) : f(std::move(fn)) {}
    ~OnDestroy() { f(); }
    OnDestroy(const OnDestroy &) = delete;
    OnDestroy &operator=(const OnDestroy &) = delete;
};

template<class F>
std::shared_ptr<OnDestroy<F>> onDestroy(F f)
{
    return std::make_shared<OnDestroy<F>>(std::move(f));
}

} // namespace

// ---- DispatchQueue --------------------------------------------------------------------------

DispatchQueue::DispatchQueue(QString label) : m_label(std::move(label)) {}

DispatchQueue::~DispatchQueue() = default;

void DispatchQueue::async(Block block)
{
    if (!block)
        return;
    ensureShutdownHook();
    if (appGone())
        return;
    enqueue(std::move(block));
}

void DispatchQueue::sync(Block block)
{
    if (!block)
        return;
    if (isCurrent()) {
        runBlock(this, block);
        return;
    }
    struct Done
    {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    // Signals when the block's wrapper dies: after it ran, or when it was dropped unrun.
    auto signal = onDestroy([done] {
        std::lock_guard l(done->lock);
        done->done = true;
        done->cv.notify_all();
    });
    async([block = std::move(block), signal] { block(); });
    signal.reset();
    BlockingScope blocking;
    std::unique_lock l(done->lock);
    done->cv.wait(l, [&] { return done->done; });
}

void DispatchQueue::after(std::chrono::milliseconds delay, Block block)
{
    if (!block)
        return;
    if (delay <= std::chrono::milliseconds::zero()) {
        async(std::move(block));
        return;
    }
    scheduler().add(Clock::currentTime() + delay,
                    [self = shared_from_this(), block = std::move(block)]() mutable { self->async(std::move(block)); });
}

bool DispatchQueue::isCurrent() const { return runsHere(); }

bool DispatchQueue::runsHere() const { return tCurrentQueue == this; }

DispatchQueue &mainQueue() { return theMainQueue(); }

DispatchQueue &globalQueue(QueuePriority priority)
{
    static const auto make = [](const char *label, QueuePriority p) {
        return new std::shared_ptr<DispatchQueue>(std::make_shared<ConcurrentQueue>(QString::fromLatin1(label), globalPool(p)));
    };
    static std::shared_ptr<DispatchQueue> *queues[] = {
        make("global.high", QueuePriority::High),
        make("global.default", QueuePriority::Default),
        make("global.low", QueuePriority::Low),
        make("global.background", QueuePriority::Background),
    };
    return **queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> makeSerialQueue(const QString &label) { return std::make_shared<SerialQueue>(label); }

std::size_t pendingMainQueueBlocks() { return theMainQueue().pending(); }

std::size_t pendingBackgroundBlocks() { return gBackgroundPending.load(); }

// ---- DispatchGroup --------------------------------------------------------------------------

namespace detail {
struct GroupState
{
    std::mutex lock; // guards everything below
    std::condition_variable emptied;
    int count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> notifications;
};
} // namespace detail

DispatchGroup::DispatchGroup() : d(std::make_shared<detail::GroupState>()) {}

void DispatchGroup::enter()
{
    std::lock_guard l(d->lock);
    ++d->count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> notifications;
    {
        std::lock_guard l(d->lock);
        if (d->count == 0) {
            log("DispatchGroup: leave() without enter(), ignored");
            return;
        }
        if (--d->count > 0)
            return;
        notifications.swap(d->notifications);
        d->emptied.notify_all();
    }
    for (auto &[queue, block] : notifications)
        queue->async(std::move(block));
}

void DispatchGroup::async(DispatchQueue &queue, Block block)
{
    if (!block)
        return;
    enter();
    auto leaver = onDestroy([group = *this]() mutable { group.leave(); });
    queue.async([block = std::move(block), leaver] { block(); });
}

void DispatchGroup::wait()
{
    BlockingScope blocking;
    std::unique_lock l(d->lock);
    d->emptied.wait(l, [this] { return d->count == 0; });
}

bool DispatchGroup::wait(std::chrono::milliseconds timeout)
{
    const Clock::TimePoint deadline = Clock::currentTime() + timeout;
    const int listener = Clock::addTimeMovedListener([state = d] {
        std::lock_guard l(state->lock);
        state->emptied.notify_all();
    });
    bool emptied;
    {
        BlockingScope blocking;
        std::unique_lock l(d->lock);
        for (;;) {
            if (d->count == 0) {
                emptied = true;
                break;
            }
            const Clock::TimePoint now = Clock::currentTime();
            if (now >= deadline) {
                emptied = false;
                break;
            }
            d->emptied.wait_for(l, deadline - now);
        }
    }
    Clock::removeTimeMovedListener(listener);
    return emptied;
}

void DispatchGroup::notify(DispatchQueue &queue, Block block)
{
    if (!block)
        return;
    {
        std::lock_guard l(d->lock);
        if (d->count > 0) {
            d->notifications.emplace_back(queue.shared_from_this(), std::move(block));
            return;
        }
    }
    queue.async(std::move(block));
}

// ---- DispatchTimer --------------------------------------------------------------------------

namespace detail {
struct TimerState : std::enable_shared_from_this<TimerState>
{
    std::shared_ptr<DispatchQueue> queue;

    mutable std::mutex lock; // guards everything below
    Block handler;
    std::chrono::milliseconds interval{0};
    Clock::TimePoint deadline;
    std::uint64_t generation = 0;
    bool cancelled = false;
    bool callQueued = false;

    void arm(Clock::TimePoint at, std::uint64_t gen)
    {
        scheduler().add(at, [weak = weak_from_this(), gen] {
            if (auto self = weak.lock())
                self->tick(gen);
        });
    }

    // From the scheduler: queue one call (merging with one still queued) and arm the next tick.
    void tick(std::uint64_t gen)
    {
        std::lock_guard l(lock);
        if (cancelled || gen != generation)
            return;
        const Clock::TimePoint now = Clock::currentTime();
        const auto missed = std::max<std::int64_t>(0, (now - deadline) / interval); // intervals already past
        deadline += interval * (missed + 1);
        arm(deadline, gen);
        if (callQueued)
            return;
        callQueued = true;
        queue->async([self = shared_from_this()] { self->call(); });
    }

    void call()
    {
        Block h;
        {
            std::lock_guard l(lock);
            callQueued = false;
            if (cancelled)
                return;
            h = handler;
        }
        if (h)
            h();
    }
};
} // namespace detail

DispatchTimer::DispatchTimer(DispatchQueue &queue) : d(std::make_shared<detail::TimerState>())
{
    d->queue = queue.shared_from_this();
}

DispatchTimer::~DispatchTimer() { cancel(); }

void DispatchTimer::setHandler(Block handler)
{
    std::lock_guard l(d->lock);
    if (!d->cancelled)
        d->handler = std::move(handler);
}

void DispatchTimer::start(std::chrono::milliseconds interval, std::chrono::milliseconds initialDelay)
{
    if (interval <= std::chrono::milliseconds::zero()) {
        log("DispatchTimer: interval must be positive, not started");
        return;
    }
    Clock::TimePoint first;
    std::uint64_t gen;
    {
        std::lock_guard l(d->lock);
        if (d->cancelled)
            return;
        d->interval = interval;
        d->deadline = Clock::currentTime() + (initialDelay < std::chrono::milliseconds::zero() ? interval : initialDelay);
        first = d->deadline;
        gen = ++d->generation;
    }
    d->arm(first, gen);
}

void DispatchTimer::cancel()
{
    Block handler;
    {
        std::lock_guard l(d->lock);
        d->cancelled = true;
        handler.swap(d->handler); // its captures die outside the lock
    }
}

bool DispatchTimer::isCancelled() const
{
    std::lock_guard l(d->lock);
    return d->cancelled;
}

} // namespace qm
