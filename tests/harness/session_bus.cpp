/*
 * Starts a dbus-daemon on the first call, keeps its address for the life of the process and
 * exports it on each successful call; a failed start leaves the address empty, so the next call
 * tries again.
 */
#include "harness/session_bus.h"

#include <stdlib.h>

#include <chrono>
#include <string>

#include "harness/sandbox_files.h"
#include "system/process/bounded_run.h"

namespace qvtest {

testing::AssertionResult UseSessionBus() {
  if (!InSandbox()) return testing::AssertionFailure() << "a session bus of a test's own is only for the sandbox";
  static std::string address;
  if (address.empty()) {
    const ChildResult bus =
        RunBounded({"dbus-daemon", "--session", "--fork", "--print-address=1"}, std::chrono::seconds(10), 4096);
    if (!bus.Succeeded()) return testing::AssertionFailure() << "no session bus: " << bus.output;
    // The address is printed as a line; its newline must not get into the variable.
    address = bus.output.substr(0, bus.output.find('\n'));
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return testing::AssertionSuccess();
}

}  // namespace qvtest
