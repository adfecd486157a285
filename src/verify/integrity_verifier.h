#pragma once
#include <wx/arrstr.h>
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

  // The program and its arguments of a command text, or nothing when it
  // would run anything but the utility `utilityName` in utilityDir.
  static wxArrayString BuildArgv(const wxString& utilityDir, const wxString& utilityName,
                                 const wxString& command);

 private:
  void OnProcessFinished(wxProcessEvent& event);
  void Report(IntegrityStatus status);

  MasterModel* model_;
  wxString utilityName_;
  IntegrityStatus status_ = IntegrityStatus::NotChecked;
  ChildProcess* process_ = nullptr;
  bool starting_ = false;
  IntegrityStatus finishedEarly_ = IntegrityStatus::NotChecked;
};
