#include "verify/integrity_verifier.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/arrstr.h>

#include "core/master_model.h"
#include "core/outside_text.h"
#include "system/child_process.h"

namespace {

// Whether a path leads out of the directory it is read in. A digest may be
// written in base64, whose "/" and "=" must not count, so an absolute path
// counts only when something lies there: naming nothing, it shows the check
// nothing but this run's download.
bool LeavesTheDirectory(const wxString& path) {
  if (path.StartsWith("/") && wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) return true;
  for (const wxString& component : wxSplit(path, '/', '\0'))
    if (component == "..") return true;
  return false;
}

// The word and what follows each "=" in it (as in "--file=../x").
wxArrayString PathsIn(const wxString& word) {
  wxArrayString paths;
  paths.Add(word);
  for (size_t at = word.find('='); at != wxString::npos; at = word.find('=', at + 1)) paths.Add(word.Mid(at + 1));
  return paths;
}

}  // namespace

IntegrityVerifier::IntegrityVerifier(MasterModel* model, const wxString& utilityName)
    : model_(model), utilityName_(utilityName), deadlineTimer_(this) {
  Bind(wxEVT_END_PROCESS, &IntegrityVerifier::OnProcessFinished, this);
  Bind(wxEVT_TIMER, &IntegrityVerifier::OnDeadline, this);
}

IntegrityVerifier::~IntegrityVerifier() {
  if (process_ == nullptr) return;
  process_->Stop();
  process_->Abandon();
}

void IntegrityVerifier::VerifyDistr(const wxString& utilityDir, const wxString& archivePath,
                                    const wxString& command) {
  failureText_.clear();
  timedOut_ = false;
  const wxString workingDir = wxFileName(archivePath).GetPath(wxPATH_GET_VOLUME);
  const wxArrayString argv = BuildArgv(utilityDir, utilityName_, command);
  if (argv.empty()) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  failureText_ = RefuseArguments(argv);
  if (!failureText_.empty()) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  if (process_ != nullptr) process_->Abandon();
  process_ = new ChildProcess(this);
  // A child that ends at once terminates inside the start: its verdict is
  // held back until Running has been reported.
  starting_ = true;
  finishedEarly_ = IntegrityStatus::NotChecked;
  const long pid = process_->Start(argv, workingDir, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE | wxEXEC_MAKE_GROUP_LEADER);
  starting_ = false;
  if (static_cast<int>(pid) <= 0) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  Report(IntegrityStatus::Running);
  if (finishedEarly_ != IntegrityStatus::NotChecked) {
    Report(finishedEarly_);
    return;
  }
  deadlineTimer_.StartOnce(static_cast<int>(deadline_.count()));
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

wxString IntegrityVerifier::RefuseArguments(const wxArrayString& argv) {
  for (size_t i = 1; i < argv.size(); ++i) {
    for (const wxString& path : PathsIn(argv[i])) {
      if (LeavesTheDirectory(path))
        return wxString::Format(
            _("The verification command names a file outside the download's folder, so it was not run: %s"),
            WithHiddenCharactersShown(argv[i]));
    }
  }
  return wxString();
}

void IntegrityVerifier::OnProcessFinished(wxProcessEvent& event) {
  deadlineTimer_.Stop();
  // The utility's output is not shown; the child has been drained.
  const IntegrityStatus verdict =
      event.GetExitCode() == 0 && !timedOut_ ? IntegrityStatus::Passed : IntegrityStatus::Failed;
  if (timedOut_)
    failureText_ = wxString::Format(
        _("The integrity check did not finish within %lld seconds and was stopped."),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(deadline_).count()));
  if (starting_) {
    finishedEarly_ = verdict;
    return;
  }
  Report(verdict);
}

void IntegrityVerifier::OnDeadline(wxTimerEvent&) {
  timedOut_ = true;
  // Its end, now soon, reports the failure.
  if (process_ != nullptr) process_->Stop();
}

void IntegrityVerifier::Report(IntegrityStatus status) {
  status_ = status;
  model_->OnIntegrityStatus(status);
}
