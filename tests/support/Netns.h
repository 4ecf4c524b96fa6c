#pragma once
// Tests that send multicast or broadcast run only inside the private network namespace that
// scripts/netns-run makes (their suites are named "...Netns" and CTest runs them there).

#include <gtest/gtest.h>

namespace qm::test {

// True inside scripts/netns-run.
bool inPrivateNetns();

} // namespace qm::test

// Fails the test (never passes it silently) when it is not inside the private namespace.
#define QM_REQUIRE_NETNS()                                                                               \
    do {                                                                                                 \
        if (!::qm::test::inPrivateNetns())                                                               \
            FAIL() << "this test sends multicast and must run inside scripts/netns-run (ctest does that)"; \
    } while (0)
