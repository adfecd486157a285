#include "system/child_process.h"

#include <utility>

#include <wx/convauto.h>
#include <wx/stream.h>

#include "system/diagnostics.h"
#include "system/spawn_process.h"

namespace {

constexpr int kPollMs = 20;

void DrainStream(wxInputStream* stream, std::string* sink) {
  if (stream == nullptr) return;
  char buffer[65536];
  while (stream->CanRead()) {
    stream->Read(buffer, sizeof buffer);
    const size_t count = stream->LastRead();
    if (count == 0) break;
    sink->append(buffer, count);
  }
}

// Lines of a captured stream, each ending in a line feed, whether or not
// the child ended its last line.
wxString AsLines(const std::string& bytes) {
  if (bytes.empty()) return wxString();
  wxString text(bytes.data(), wxConvAuto(), bytes.size());
  text.Replace("\r\n", "\n");
  if (!text.EndsWith("\n")) text += "\n";
  return text;
}

}  // namespace

int ChildProcess::abandonedRunning_ = 0;
wxEventLoopBase* ChildProcess::waitLoop_ = nullptr;

ChildProcess::ChildProcess(wxEvtHandler* parent) : wxProcess(parent, wxID_ANY), poll_(this) {
  Redirect();
  Bind(wxEVT_TIMER, &ChildProcess::OnPoll, this);
}

ChildProcess::~ChildProcess() = default;

long ChildProcess::Start(const wxArrayString& argv, const wxString& workingDir, int flags) {
  running_ = true;
  const long pid = SpawnProcess(argv, flags, this, workingDir);
  if (pid <= 0) {
    running_ = false;
    return pid;
  }
  CloseOutput();
  if (running_) poll_.Start(kPollMs);
  return pid;
}

void ChildProcess::Stop() {
  if (!running_) return;
  // Just after its start the child may not lead its group yet.
  if (Kill(GetPid(), wxSIGKILL, wxKILL_CHILDREN) != wxKILL_OK) Kill(GetPid(), wxSIGKILL);
}

wxString ChildProcess::GetOutputText() const { return AsLines(output_) + AsLines(errors_); }

void ChildProcess::Abandon() {
  if (!running_) {
    delete this;
    return;
  }
  abandoned_ = true;
  ++abandonedRunning_;
  Detach();
}

void ChildProcess::WaitForAbandoned() {
  if (abandonedRunning_ == 0) return;
  WriteDiagnostic("Waiting for the installation commands still running to finish");
  wxGUIEventLoop loop;
  waitLoop_ = &loop;
  loop.Run();
  waitLoop_ = nullptr;
}

void ChildProcess::OnTerminate(int pid, int status) {
  poll_.Stop();
  Drain();
  running_ = false;
  if (whenEnded_) std::exchange(whenEnded_, nullptr)();
  if (abandoned_ && --abandonedRunning_ == 0 && waitLoop_ != nullptr) waitLoop_->Exit();
  // Without a parent, the base class deletes the object here.
  wxProcess::OnTerminate(pid, status);
}

void ChildProcess::OnPoll(wxTimerEvent&) { Drain(); }

void ChildProcess::Drain() {
  DrainStream(GetInputStream(), &output_);
  DrainStream(GetErrorStream(), &errors_);
}
