/*
 * Runs the wxWidgets event loop by hand in short steps, so that a test can wait while its windows
 * go on working; the three waits share PumpOnce() and differ only in when they stop.
 */
#include "harness/wait.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace qvtest {

namespace {
void PumpOnce() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(10);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}
}  // namespace

testing::AssertionResult WaitFor(const char* what, const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The condition is asked once more after the deadline, so one that came true in between still
    // counts.
    if (std::chrono::steady_clock::now() > deadline && !done())
      return testing::AssertionFailure() << "waited " << timeout.count() << " ms for " << what << " in vain";
    PumpOnce();
  }
  return testing::AssertionSuccess();
}

void PumpFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) PumpOnce();
}

void Settle() {
  for (int i = 0; i < 20; ++i) PumpOnce();
}

}  // namespace qvtest
