#include "verify/integrity_verifier.h"

#include <wx/cmdline.h>
#include <wx/filename.h>

#include "core/master_model.h"
#include "system/child_process.h"

IntegrityVerifier::IntegrityVerifier(MasterModel* model, const wxString& utilityName)
    : model_(model), utilityName_(utilityName) {
  Bind(wxEVT_END_PROCESS, &IntegrityVerifier::OnProcessFinished, this);
}

IntegrityVerifier::~IntegrityVerifier() {
  if (process_ != nullptr) process_->Abandon();
}

void IntegrityVerifier::VerifyDistr(const wxString& utilityDir, const wxString& archivePath,
                                    const wxString& command) {
  const wxString workingDir = wxFileName(archivePath).GetPath(wxPATH_GET_VOLUME);
  const wxArrayString argv = BuildArgv(utilityDir, utilityName_, command);
  if (argv.empty()) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  if (process_ != nullptr) process_->Abandon();
  process_ = new ChildProcess(this);
  // A child that ends at once terminates inside the start: its verdict is
  // held back until Running has been reported.
  starting_ = true;
  finishedEarly_ = IntegrityStatus::NotChecked;
  const long pid = process_->Start(argv, workingDir, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
  starting_ = false;
  if (static_cast<int>(pid) <= 0) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  Report(IntegrityStatus::Running);
  if (finishedEarly_ != IntegrityStatus::NotChecked) Report(finishedEarly_);
}

wxArrayString IntegrityVerifier::BuildArgv(const wxString& utilityDir, const wxString& utilityName,
                                           const wxString& command) {
  wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
  if (words.empty()) return wxArrayString();
  wxFileName program(utilityDir + words[0]);
  program.Normalize(wxPATH_NORM_DOTS);
  const wxFileName utility(utilityDir + utilityName);
  if (program.GetFullPath() != utility.GetFullPath()) return wxArrayString();
  words[0] = utility.GetFullPath();
  return words;
}

void IntegrityVerifier::OnProcessFinished(wxProcessEvent& event) {
  // The utility's output is not shown; the child has been drained.
  const IntegrityStatus verdict =
      event.GetExitCode() == 0 ? IntegrityStatus::Passed : IntegrityStatus::Failed;
  if (starting_) {
    finishedEarly_ = verdict;
    return;
  }
  Report(verdict);
}

void IntegrityVerifier::Report(IntegrityStatus status) {
  status_ = status;
  model_->OnIntegrityStatus(status);
}
