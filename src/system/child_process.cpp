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

int ChildProcess::releasedRunning_ = 0;
wxEventLoopBase* ChildProcess::waitLoop_ = nullptr;

// The toolkit would chain the parent as the next handler of every event the
// object gets, a pointer that would dangle once the owner is gone: the end
// is handed to the parent here instead, while the owner lives.
ChildProcess::ChildProcess(wxEvtHandler* parent, Liveness::Token owner)
    : wxProcess(nullptr, wxID_ANY), parent_(parent), poll_(this), owner_(std::move(owner)) {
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

void ChildProcess::Release() {
  if (!running_) {
    delete this;
    return;
  }
  released_ = true;
  ++releasedRunning_;
}

void ChildProcess::WaitForAbandoned() {
  if (releasedRunning_ == 0) return;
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
  if (released_ && --releasedRunning_ == 0 && waitLoop_ != nullptr) waitLoop_->Exit();
  if (!owner_.IsAlive()) {
    delete this;
    return;
  }
  // The owner reads what it needs and keeps or deletes the object.
  wxProcessEvent event(wxID_ANY, pid, status);
  parent_->ProcessEvent(event);
}

void ChildProcess::OnPoll(wxTimerEvent&) { Drain(); }

void ChildProcess::Drain() {
  DrainStream(GetInputStream(), &output_);
  DrainStream(GetErrorStream(), &errors_);
}
