#pragma once
// A clock that stands still until the test moves it; installed as qm::Clock::current() for its life.

#include "platform/Clock.h"

#include <chrono>
#include <mutex>

namespace qm::test {

class FakeClock : public Clock
{
public:
    // Starts at the real time of construction and installs itself; the destructor restores the
    // clock that was current before. Delayed blocks still scheduled then keep their deadlines on
    // the restored clock, so a test must not leave blocks behind that capture its locals.
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    TimePoint now() const override;
    // Moves time forward. When it returns, every delayed block and timer tick due by the new time
    // has been handed to its queue, in deadline order (run them by pumping or draining the queue).
    void advance(std::chrono::milliseconds by);

private:
    mutable std::mutex m_lock; // guards m_now
    TimePoint m_now;
    Clock *m_previous;
};

} // namespace qm::test
