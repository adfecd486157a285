#pragma once
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

namespace qvtest {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or the time-out passes; a time-out
// is a failure that names `what` was awaited and for how long.
testing::AssertionResult WaitFor(const char* what, const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout = 15s);

// Runs the event loop for a while, for checks that something does not
// happen.
void PumpFor(std::chrono::milliseconds duration);

// Runs the event loop until nothing is pending (windows laid out, deferred
// deletions done).
void Settle();

}  // namespace qvtest
