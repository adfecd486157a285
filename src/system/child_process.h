#pragma once
#include <functional>
#include <string>

#include <wx/arrstr.h>
#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/timer.h>

#include "core/liveness.h"

// An asynchronous child whose standard output and error are captured. The
// pipes are drained while the child runs, so that a child writing more than
// a pipe holds still ends; the termination event (wxEVT_END_PROCESS) reaches
// the parent handler after everything the child wrote has been read. The
// child's standard input is closed at once: a command that asks a question
// (a package's configuration prompt, a script's read) reads the end of its
// input instead of waiting for an answer nobody can give. Its end reaches
// the parent only while the owner's token lives (see OwnedChild, which
// owners hold it through).
class ChildProcess : public wxProcess {
 public:
  ChildProcess(wxEvtHandler* parent, Liveness::Token owner);
  ~ChildProcess() override;

  // Starts argv (argv[0] is the program) in workingDir; returns the pid, 0 or
  // less when the start failed.
  long Start(const wxArrayString& argv, const wxString& workingDir, int flags);
  bool IsRunning() const { return running_; }
  // Standard output, then standard error, line by line, each line ending in
  // a line feed.
  wxString GetOutputText() const;
  // Kills a running child with everything it started. Only for a child
  // started with wxEXEC_MAKE_GROUP_LEADER, which makes its process group.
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
  std::string output_;
  std::string errors_;
  bool running_ = false;
  bool released_ = false;

  static int releasedRunning_;
  static wxEventLoopBase* waitLoop_;
};
