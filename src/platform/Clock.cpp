/*
 * Keeps one process-wide clock pointer and a list of callbacks to run when time jumps. Reads take
 * the clock lock shared and a swap takes it exclusively, while the listeners sit under a mutex of
 * their own. A swap ends by running the listeners, so that waiters measure against the new clock.
 */
#include "platform/Clock.h"

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace qm {

namespace {

class SteadyClock final : public Clock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

struct ClockState
{
    SteadyClock steady;
    // Readers hold it shared while they call now(), so that setCurrent() never frees a clock in use.
    std::shared_mutex lock;
    Clock *current = &steady;

    std::mutex listenersLock;
    std::vector<std::pair<int, std::function<void()>>> listeners;
    int nextListenerId = 1;
};

// Never destroyed: threads of this layer may read the clock while the process exits.
ClockState &state()
{
    static ClockState *s = new ClockState;
    return *s;
}

} // namespace

Clock &Clock::current()
{
    ClockState &s = state();
    std::shared_lock l(s.lock);
    return *s.current;
}

void Clock::setCurrent(Clock *clock)
{
    ClockState &s = state();
    {
        std::unique_lock l(s.lock);
        s.current = clock ? clock : &s.steady;
    }
    // Called once the exclusive lock is released: listeners may call currentTime(), which takes
    // the same lock shared and would deadlock under it.
    timeMoved();
}

Clock::TimePoint Clock::currentTime()
{
    ClockState &s = state();
    std::shared_lock l(s.lock);
    return s.current->now();
}

void Clock::timeMoved()
{
    ClockState &s = state();
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard l(s.listenersLock);
        // Copied so that the callbacks run without the mutex; a listener may then add or remove
        // listeners itself.
        for (const auto &entry : s.listeners)
            listeners.push_back(entry.second);
    }
    for (const auto &listener : listeners)
        listener();
}

int Clock::addTimeMovedListener(std::function<void()> listener)
{
    ClockState &s = state();
    std::lock_guard l(s.listenersLock);
    const int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Clock::removeTimeMovedListener(int id)
{
    ClockState &s = state();
    std::lock_guard l(s.listenersLock);
    std::erase_if(s.listeners, [id](const auto &entry) { return entry.first == id; });
}

} // namespace qm
