/*
 * Keeps a hand-moved time in place of the current clock, and notifies the clock base only after
 * releasing the lock that now() takes.
 */
#include "support/FakeClock.h"

namespace qm::test {

FakeClock::FakeClock() : m_now(std::chrono::steady_clock::now()), m_previous(&Clock::current())
{
    Clock::setCurrent(this);
}

FakeClock::~FakeClock() { Clock::setCurrent(m_previous); }

Clock::TimePoint FakeClock::now() const
{
    std::lock_guard l(m_lock);
    return m_now;
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    {
        std::lock_guard l(m_lock);
        m_now += by;
    }
    Clock::timeMoved();
}

} // namespace qm::test
