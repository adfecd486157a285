#include "system/process/child_process.h"

#include <utility>
#include <vector>

#include <wx/stream.h>
#include <wx/utils.h>

#include "system/diagnostics/diagnostics.h"
#include "system/process/child_command.h"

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

// Standard error follows standard output on a line of its own.
void EndLastLine(std::string* bytes) {
  if (!bytes->empty() && bytes->back() != '\n') bytes->push_back('\n');
}

long Execute(const ChildCommand& command, wxProcess* process) {
  std::vector<const wchar_t*> words;
  for (const wxString& word : command.Words()) words.push_back(word.wc_str());
  words.push_back(nullptr);
  wxExecuteEnv env;
  env.cwd = command.WorkingDir();
  // An empty variable map keeps the wizard's environment.
  if (command.ChangesEnvironment()) env.env = command.Environment();
  const int flags = wxEXEC_ASYNC | (command.LeadsGroup() ? wxEXEC_MAKE_GROUP_LEADER : 0);
  return wxExecute(words.data(), flags, process, &env);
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

bool ChildProcess::Start(const ChildCommand& command) {
  result_ = ChildResult();
  errors_.clear();
  if (command.Words().empty()) return false;
  running_ = true;
  if (Execute(command, this) <= 0) {
    running_ = false;
    return false;
  }
  result_.started = true;
  CloseOutput();
  if (running_) poll_.Start(kPollMs);
  return true;
}

void ChildProcess::Stop() {
  if (!running_) return;
  // Just after its start the child may not lead its group yet.
  if (Kill(GetPid(), wxSIGKILL, wxKILL_CHILDREN) != wxKILL_OK) Kill(GetPid(), wxSIGKILL);
}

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
  result_.outputComplete = true;
  result_.exited = true;
  result_.exitCode = status;
  EndLastLine(&result_.output);
  result_.output += errors_;
  if (whenEnded_) std::exchange(whenEnded_, nullptr)();
  if (released_ && --releasedRunning_ == 0 && waitLoop_ != nullptr) waitLoop_->Exit();
  if (!owner_.IsAlive()) {
    delete this;
    return;
  }
  if (parent_ == nullptr) return;
  // The owner reads what it needs and keeps or deletes the object.
  wxProcessEvent event(wxID_ANY, pid, status);
  parent_->ProcessEvent(event);
}

void ChildProcess::OnPoll(wxTimerEvent&) { Drain(); }

void ChildProcess::Drain() {
  DrainStream(GetInputStream(), &result_.output);
  DrainStream(GetErrorStream(), &errors_);
}
