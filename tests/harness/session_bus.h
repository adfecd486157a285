#pragma once
#include <gtest/gtest.h>

namespace qvtest {

// A session bus of the tests' own, the same for every test of a program:
// GLib keeps the first bus it connects to for the process's life. Its
// standard service directories let it start services that are asked for.
// Only inside the sandbox, whose end ends the bus.
testing::AssertionResult UseSessionBus();

}  // namespace qvtest
