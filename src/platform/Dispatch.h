#pragma once
// Dispatch queues, delayed blocks, groups and timer sources on the Qt event loop and our own worker
// threads.
//
//   qm::mainQueue().async([=] { ... });                 // on the main thread, in post order
//   qm::globalQueue(qm::QueuePriority::Background).async(...);
//   auto strand = qm::makeSerialQueue("speaker.list"); strand->async(...);
//   qm::mainQueue().after(std::chrono::milliseconds(500), [=] { ... });
//
// Queues:
// - The main queue runs its blocks on the thread of the QCoreApplication, from its event loop, one at
//   a time in post order, whichever thread posts. sync() from the main thread runs inline.
// - Global queues are concurrent: each priority has its own worker threads (the priority separates
//   capacity; threads are not re-prioritised by the system). A block that waits on another queue
//   (sync(), DispatchGroup::wait()) lends its thread back, so waits do not starve the pool.
// - Serial queues run one block at a time, in FIFO order, off the main thread, on a shared set of
//   threads where a busy serial queue holds at most one thread. Long blocking work (network waits)
//   belongs on a serial queue rather than a global one.
// - sync() on the queue a block is already running on runs inline (no deadlock); sync() between two
//   queues that wait on each other deadlocks, as with any serial executor.
// - A block that throws is logged with its queue's label and ends there.
//
// Time: after(), DispatchTimer and DispatchGroup::wait(timeout) read Clock::currentTime(). One
// scheduler thread holds delayed blocks and timer ticks by deadline; a jump of a fake clock
// (Clock::timeMoved) hands every due item to its queue, in deadline order, before the jump returns.
//
// Shutdown: once the application object has been destroyed, blocks still queued and blocks posted
// afterwards are dropped (destroyed unrun; a waiting sync() returns), never run against a dead
// application. Before any application object exists, background queues work and the main queue drops.

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace qm {

using Block = std::function<void()>;

enum class QueuePriority { High, Default, Low, Background };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue>
{
public:
    virtual ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    // Queues the block and returns at once. An empty block is ignored.
    void async(Block block);
    // Queues the block and waits until it has run (or was dropped at shutdown); inline when the
    // caller already runs on this queue.
    void sync(Block block);
    // Queues the block once `delay` has passed on the Clock; zero or less is async().
    void after(std::chrono::milliseconds delay, Block block);

    // True while the calling code runs on this queue (for the main queue: on the main thread).
    bool isCurrent() const;
    QString label() const { return m_label; }

protected:
    explicit DispatchQueue(QString label);
    // Hands the block over for running; the block is already wrapped for this queue.
    virtual void enqueue(Block block) = 0;
    virtual bool runsHere() const;

private:
    QString m_label;
};

// The queue of the main thread's event loop.
DispatchQueue &mainQueue();
// The concurrent queue of a priority.
DispatchQueue &globalQueue(QueuePriority priority = QueuePriority::Default);
// A new serial queue; it lives while someone holds it or it still has blocks to run.
std::shared_ptr<DispatchQueue> makeSerialQueue(const QString &label);

// Runs the block once per flag, whoever calls first; others wait until it has run.
inline void dispatchOnce(std::once_flag &flag, const Block &block) { std::call_once(flag, block); }

namespace detail {
struct GroupState;
struct TimerState;
}

// Tracks a set of blocks. Copies refer to the same group, so blocks may capture it by value.
class DispatchGroup
{
public:
    DispatchGroup();

    void enter();
    // Unbalanced leaves are logged and ignored.
    void leave();
    // Runs the block on `queue` as a member of the group.
    void async(DispatchQueue &queue, Block block);
    // Waits until every member has left; with a timeout (on the Clock), says whether they had.
    void wait();
    bool wait(std::chrono::milliseconds timeout);
    // Queues the block on `queue` once the group is empty (at once if it already is).
    void notify(DispatchQueue &queue, Block block);

private:
    std::shared_ptr<detail::GroupState> d;
};

// A repeating timer source: its handler runs on its queue every interval, read on the Clock.
// Ticks that come due while the previous call is still queued are merged into it, and the schedule
// keeps its phase (a late tick does not shift the next ones). After cancel() returns no further
// call begins, including from inside the handler itself; a call already running on another thread
// finishes. Cancelling is final. Destroying the timer cancels it.
class DispatchTimer
{
public:
    explicit DispatchTimer(DispatchQueue &queue);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer &) = delete;
    DispatchTimer &operator=(const DispatchTimer &) = delete;

    void setHandler(Block handler);
    // (Re)arms the timer: first tick after `initialDelay` (a negative value means one interval),
    // then every `interval` (must be positive). Ignored once cancelled.
    void start(std::chrono::milliseconds interval,
               std::chrono::milliseconds initialDelay = std::chrono::milliseconds(-1));
    void cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<detail::TimerState> d;
};

// For test support: blocks queued on the main queue and not yet started (so a pump inside a
// main-queue block does not wait for that block), and those of every other queue not yet
// finished (delayed blocks count once they are due). A background block posts to the main queue
// before it counts as finished: read the background count first.
std::size_t pendingMainQueueBlocks();
std::size_t pendingBackgroundBlocks();

} // namespace qm
