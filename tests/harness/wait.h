#pragma once
#include <chrono>
#include <functional>

namespace qvtest {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or the time-out passes; returns
// whether it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);

// Runs the event loop for a while, for checks that something does not
// happen.
void PumpFor(std::chrono::milliseconds duration);

// Runs the event loop until nothing is pending (windows laid out, deferred
// deletions done).
void Settle();

}  // namespace qvtest
