#pragma once
// Running the main queue from a test: the test body runs on the main thread, so blocks posted to
// the main queue run only when the test lets the event loop turn.

#include <chrono>
#include <functional>

namespace qm::test {

// Processes Qt events until no main-queue block is waiting (including blocks those blocks post).
// False when it was still busy after `timeout`.
bool pumpMainQueue(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Processes events until `predicate` holds, for work that arrives from other threads. The timeout
// only bounds a failing test; a passing one returns as soon as the condition holds.
bool pumpUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Pumps until every queue (main, global, serial) is idle.
bool drainQueues(std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace qm::test
