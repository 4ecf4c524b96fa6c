#pragma once
// The time source of every wait in the platform layer (delayed blocks, timer sources, group waits).
// Tests install a fake clock to move time without sleeping.

#include <chrono>
#include <functional>

namespace qm {

class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;

    // The installed clock; the real steady clock unless a test installed another.
    // Prefer currentTime(): it is safe against the clock being swapped at the same moment.
    static Clock &current();
    // Installs `clock` (not owned; nullptr restores the real clock). Waits for readers of the old
    // clock to finish, then wakes every waiter to re-read the time.
    static void setCurrent(Clock *clock);
    // current().now(), safe from any thread while clocks are swapped.
    static TimePoint currentTime();

    // A clock whose time jumps (a fake clock's advance) calls this. It runs every listener on the
    // calling thread before it returns; the dispatch scheduler is one and hands every delayed block
    // and timer tick that is now due to its queue, so they are queued when the jump returns.
    static void timeMoved();
    // Listeners of timeMoved(); for the waiters of this layer. A listener may run once more
    // concurrently with its removal, so it must own what it captures.
    static int addTimeMovedListener(std::function<void()> listener);
    static void removeTimeMovedListener(int id);
};

} // namespace qm
