#pragma once
#include <wx/event.h>
#include <wx/process.h>
#include <wx/string.h>

#include "core/master_enums.h"

class ChildProcess;
class MasterModel;

// Runs the integrity-check utility over the downloaded archive with the
// command text of the download service, and judges by its exit code.
class IntegrityVerifier : public wxEvtHandler {
 public:
  // `utilityName` is the file name of the utility that every command text
  // must start.
  IntegrityVerifier(MasterModel* model, const wxString& utilityName);
  ~IntegrityVerifier() override;

  IntegrityVerifier(const IntegrityVerifier&) = delete;
  IntegrityVerifier& operator=(const IntegrityVerifier&) = delete;

  // Reports Running or LaunchFailed before it returns, and after a start
  // Passed or Failed when the utility ends.
  void VerifyDistr(const wxString& utilityDir, const wxString& archivePath,
                   const wxString& command);

 private:
  void OnProcessFinished(wxProcessEvent& event);
  // The program and its arguments, or nothing when the command text would
  // run anything but the utility in utilityDir.
  wxArrayString BuildArgv(const wxString& utilityDir, const wxString& command) const;
  void Report(IntegrityStatus status);

  MasterModel* model_;
  wxString utilityName_;
  IntegrityStatus status_ = IntegrityStatus::NotChecked;
  ChildProcess* process_ = nullptr;
  bool starting_ = false;
  IntegrityStatus finishedEarly_ = IntegrityStatus::NotChecked;
};
