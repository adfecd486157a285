// Captures what a script writes, as the installer captures install.sh, and
// copies the same bytes with cat into a file for reference. Prints: seconds
// of the capture, seconds of cat, bytes captured, bytes written by the
// script, and 1 when the captured text is exactly the script's output.
// Usage: capture_benchmark FILE SCRATCH_DIR
#include <chrono>
#include <cstdio>

#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "common/fail_on_assert.h"
#include "system/process/child_command.h"
#include "system/process/child_process.h"
#include "system/process/owned_child.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the script's end on the console event loop.
class Parent : public wxEvtHandler {
 public:
  Parent() { Bind(wxEVT_END_PROCESS, [](wxProcessEvent&) { wxEventLoopBase::GetActive()->Exit(); }); }
};

ChildCommand Script(const char* file, const char* out) {
  ChildCommand command{"/bin/sh", "-c", out == nullptr ? "cat \"$0\"" : "cat \"$0\" >\"$1\"",
                       wxString::FromUTF8(file)};
  if (out != nullptr) command.Add(wxString::FromUTF8(out));
  return command;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE SCRATCH_DIR\n", argv[0]);
    return 2;
  }
  FailOnAssert();
  wxInitializer initializer;
  if (!initializer.IsOk()) return 2;
  wxConsoleEventLoop loop;
  wxEventLoopActivator activate(&loop);
  Parent parent;
  OwnedChild process(&parent);
  const Clock::time_point captureStart = Clock::now();
  if (!process.Renew().Start(Script(argv[1], nullptr))) return 1;
  loop.Run();
  const double captureSeconds = Seconds(captureStart);
  const std::string captured = process.Get()->Result().OutputText().utf8_string();

  const std::string copy = std::string(argv[2]) + "/copy";
  const Clock::time_point catStart = Clock::now();
  if (!process.Renew().Start(Script(argv[1], copy.c_str()))) return 1;
  loop.Run();
  const double catSeconds = Seconds(catStart);

  wxFFile original(argv[1], "rb");
  wxString expected;
  original.ReadAll(&expected, wxConvUTF8);
  std::printf("%.4f %.4f %zu %lld %d\n", captureSeconds, catSeconds, captured.size(),
              static_cast<long long>(original.Length()), captured == expected.utf8_string() ? 1 : 0);
  return 0;
}
