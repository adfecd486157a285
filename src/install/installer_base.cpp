/*
 * Turns the end of an installation command into a status and a log, and hands both to the model. A
 * derived installer binds OnProcessFinished and launches its command in the object from
 * NewInstallProcess; the finish event then maps the exit code, gathers the output into details_
 * and calls Finish. The installed CSP version is read apart from this, from a release file.
 */
#include "install/installer_base.h"


#include <wx/arrstr.h>
#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/platinfo.h>
#include <wx/textfile.h>

#include "core/master_model.h"
#include "system/diagnostics/diagnostics.h"
#include "system/process/child_process.h"

namespace {
constexpr char kReleaseFile[] = "/etc/opt/qvcsp/release";
// Written by the browser installation script in its working directory.
constexpr char kBrowserScriptLog[] = "qvmaster.log";

// An empty directory is refused first, since the path would otherwise become /qvmaster.log at the
// root. A missing file is tested for before Open, which would log an error. Both give an empty
// string.
wxString ReadBrowserScriptLog(const wxString& workDir) {
  const wxString path = workDir + "/" + kBrowserScriptLog;
  wxFFile file;
  if (workDir.empty() || !wxFileExists(path) || !file.Open(path, "rb")) return wxString();
  wxString content;
  file.ReadAll(&content, wxConvAuto());
  return content;
}
}  // namespace

InstallerBase::InstallerBase(MasterModel* model) : model_(model) {}

InstallerBase::~InstallerBase() = default;

// Stage and choice matter to codes 1 and 3 alone: 3 from Yandex Browser's installation on Windows
// gives Succeeded, while 3 on Linux or in another stage gives Failed.
InstallStatus InstallerBase::MapExitCode(int exitCode, int osId, Stage stage, BrowserOption choice) {
  switch (exitCode) {
    case 0:
      return InstallStatus::Succeeded;
    case 111:
      return InstallStatus::TmpDirFailed;
    case 112:
      return InstallStatus::SourceNotFound;
    case 113:
      return InstallStatus::SameOrNewerInstalled;
    case 114:
      return InstallStatus::AlreadyInstalled;
    case 1:
    case 3:
      // The Windows installer of Yandex Browser ends so after a success.
      if ((osId & wxOS_WINDOWS) && stage == Stage::BrowserInstall && choice == BrowserOption::Yandex)
        return InstallStatus::Succeeded;
      return InstallStatus::Failed;
    default:
      return InstallStatus::Failed;
  }
}

void InstallerBase::OnProcessFinished(wxProcessEvent&) {
  const InstallStatus status = MapExitCode(process_.Get()->Result().exitCode, model_->GetOsId(),
                                           model_->GetCurrentStage(), model_->GetBrowserChoice());
  const wxString output = CollectOutput();
  WriteDiagnostic(output);
  AppendOutput(output);
  // Unbound before Finish passes control to the model: a later launch binds the handler again, and
  // a leftover binding could still answer the end of another command.
  Unbind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  Finish(status);
}

wxString InstallerBase::CollectOutput() const {
  const wxString printed = process_.Get() != nullptr ? process_.Get()->Result().OutputText() : wxString();
  if ((model_->GetOsId() & wxOS_UNIX_LINUX) && model_->GetCurrentStage() == Stage::BrowserInstall) {
    // The script keeps its own log; whatever it printed besides goes to the
    // wizard's diagnostics only.
    if (!printed.empty()) WriteDiagnostic(printed);
    return ReadBrowserScriptLog(scriptWorkDir_);
  }
  return printed;
}

wxString InstallerBase::GetInstalledCspVersion() {
  if (!wxFileExists(kReleaseFile)) return wxString();
  wxTextFile file;
  if (!file.Open(kReleaseFile, wxConvAuto())) return wxString();
  return ParseReleaseLine(file.GetLineCount() > 0 ? file[0] : wxString());
}

// Takes the word after the last space and keeps its first, second and last parts: a line ending in
// "5.0.1.12000" gives "5.0.12000". A trailing dot leaves an empty last part, dropped so that it
// does not stand in for the last number.
wxString InstallerBase::ParseReleaseLine(const wxString& line) {
  wxArrayString parts = wxSplit(line.AfterLast(' '), '.', '\\');
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  // A lone number says too little to be a version.
  if (parts.size() < 2) return wxString();
  return parts[0] + "." + parts[1] + "." + parts.back();
}

void InstallerBase::Cleanup() {}

void InstallerBase::AppendCommand(const wxString& commandLine) {
  details_ += "Current command:\n" + commandLine + "\n";
}

void InstallerBase::AppendOutput(const wxString& output) { details_ += "Output:\n" + output; }

void InstallerBase::Finish(InstallStatus status) {
  status_ = status;
  model_->OnInstallationFinished(status, details_);
}

ChildProcess* InstallerBase::NewInstallProcess() { return &process_.Renew(); }

bool InstallerBase::IsInstallRunning() const { return process_.IsRunning(); }
