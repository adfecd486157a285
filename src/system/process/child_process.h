#pragma once
#include <functional>
#include <string>

#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/timer.h>

#include "core/liveness.h"
#include "system/process/child_command.h"
#include "system/process/child_result.h"

// An asynchronous child whose standard output and error are captured. The
// pipes are drained while the child runs, so that a child writing more than
// a pipe holds still ends; the termination event (wxEVT_END_PROCESS) reaches
// the parent handler after everything the child wrote has been read. The
// child's standard input is closed at once: a command that asks a question
// (a package's configuration prompt, a script's read) reads the end of its
// input instead of waiting for an answer nobody can give. Its end reaches
// the parent only while the owner's token lives (see OwnedChild, which
// owners hold it through). A parent of none is told nothing.
class ChildProcess : public wxProcess {
 public:
  ChildProcess(wxEvtHandler* parent, Liveness::Token owner);
  ~ChildProcess() override;

  // Returns whether the child started.
  bool Start(const ChildCommand& command);
  bool IsRunning() const { return running_; }
  // What the child left once it ended: its output is its standard output,
  // then its standard error.
  const ChildResult& Result() const { return result_; }
  // Kills a running child with everything it started. Only for a command
  // that leads its process group.
  void Stop();
  // Called by the owner, whose token is dead, instead of delete: a running
  // child finishes on its own, still drained, and the object deletes itself
  // when it ends; one that has ended is deleted at once.
  void Release();
  // Runs `action` once the child has ended, let go or not: work that must
  // wait for the child, such as removing the files it uses. It replaces an
  // earlier action.
  void WhenEnded(std::function<void()> action) { whenEnded_ = std::move(action); }
  // Runs the event loop until every child let go has ended. The wizard
  // calls it on its way out: a root installation is never cut short, and no
  // child is left behind.
  static void WaitForAbandoned();

 private:
  void OnTerminate(int pid, int status) override;
  void OnPoll(wxTimerEvent& event);
  void Drain();

  wxEvtHandler* parent_;
  wxTimer poll_;
  Liveness::Token owner_;
  std::function<void()> whenEnded_;
  std::string errors_;
  ChildResult result_;
  bool running_ = false;
  bool released_ = false;

  static int releasedRunning_;
  static wxEventLoopBase* waitLoop_;
};
