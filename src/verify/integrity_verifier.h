#pragma once
#include <chrono>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/process.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "core/master_enums.h"
#include "system/process/owned_child.h"
#include "verify/verification_words.h"

class MasterModel;

// Runs the integrity-check utility over the downloaded archive with the
// command text of the download service, and judges by its exit code.
class IntegrityVerifier : public wxEvtHandler {
 public:
  // `utilityName` is the file name of the utility that every command text
  // must start.
  IntegrityVerifier(MasterModel* model, const wxString& utilityName);
  // A check that still runs is stopped: it runs as the user and changes
  // nothing, so the wizard need not wait for it to finish on its way out.
  ~IntegrityVerifier() override;

  IntegrityVerifier(const IntegrityVerifier&) = delete;
  IntegrityVerifier& operator=(const IntegrityVerifier&) = delete;

  // Reports Running or LaunchFailed before it returns, and after a start
  // Passed or Failed when the utility ends.
  void VerifyDistr(const wxString& utilityDir, const wxString& archivePath,
                   const wxString& command);
  // Why the last check failed, when the verifier knows better than the exit
  // code: an argument it refused, or a check that ran out of time. Empty
  // otherwise.
  const wxString& GetFailureText() const { return failureText_; }
  // How long a check may run before it is stopped and fails (five minutes
  // unless a test shortens it).
  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
  // The program and its arguments of a command text, or nothing when it
  // would run anything but the utility `utilityName` in utilityDir.
  static wxArrayString BuildArgv(const wxString& utilityDir, const wxString& utilityName,
                                 const wxString& command);
  // Why the arguments of `argv` are refused, or empty: the check may look
  // at nothing but the archive at `archivePath`, so they name it once and
  // nothing else (VerificationWords).
  static wxString RefuseArguments(const wxArrayString& argv, const wxString& archivePath);
  // The window's text for a refusal by `rule`, with a place for the cited
  // words.
  static wxString RefusalText(VerificationWords::Rule rule);

 private:
  void OnProcessFinished(wxProcessEvent& event);
  void OnDeadline(wxTimerEvent& event);
  void Report(IntegrityStatus status);

  MasterModel* model_;
  wxString utilityName_;
  IntegrityStatus status_ = IntegrityStatus::NotChecked;
  OwnedChild process_{this};
  bool starting_ = false;
  IntegrityStatus finishedEarly_ = IntegrityStatus::NotChecked;
  wxString failureText_;
  wxTimer deadlineTimer_;
  std::chrono::milliseconds deadline_{std::chrono::minutes(5)};
  bool timedOut_ = false;
};
