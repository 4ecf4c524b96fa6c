#pragma once
// Waiting for work of another thread that nothing announces: the condition is polled.

#include <chrono>
#include <functional>
#include <thread>

namespace qm::test {

// Polls `done` until it holds; false when `limit` passed first. The limit only bounds a failing
// test, so it is generous: a loaded machine may take many times longer than an idle one.
inline bool eventually(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace qm::test
