#include "install/installer_linux.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/master_model.h"
#include "install/browser_version_probe.h"
#include "system/child_process.h"
#include "system/diagnostics.h"
#include "system/spawn_process.h"
#include "system/system_info.h"

namespace {
constexpr char kBrowserScript[] = "install_browser_linux.sh";
const char* const kCspPackages[] = {
    "qvcsp-rdr-gui-gtk", "qvcsp-qvtools-gtk", "lsb-qvcsp-ca-certs", "qvcsp-rdr-pcsc",   "qvcsp-rdr-esmart",
    "qvcsp-rdr-rutoken", "qvcsp-rdr-jacarta", "qvcsp-pki-cades",    "qvcsp-pki-plugin",
};

wxString FirstVersion(const std::vector<wxString>& candidates) {
  for (const wxString& path : candidates) {
    const wxString version = GetBrowserVersion(path);
    if (!version.empty()) return version;
  }
  return wxString();
}
}  // namespace

Installer::Installer(MasterModel* model) : Installer(model, SystemInfo::GetProgramDir()) {}

Installer::Installer(MasterModel* model, const wxString& programDir)
    : InstallerBase(model), programDir_(programDir) {}

Installer::~Installer() {
  if (extractProcess_ != nullptr) extractProcess_->Abandon();
}

wxString Installer::GetUnpackedDir(const wxString& archivePath) {
  wxFileName archive(archivePath);
  archive.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
  return wxFileName::StripExtension(archive.GetFullPath());
}

void Installer::InstallCsp(const wxString& archivePath) {
  details_.clear();
  Bind(wxEVT_END_PROCESS, &Installer::OnExtractFinished, this);
  const bool failed = Extract(archivePath);
  WriteDiagnostic(failed ? "Failed to extract distribution" : "Extract in process");
  if (failed) {
    Unbind(wxEVT_END_PROCESS, &Installer::OnExtractFinished, this);
    Finish(InstallStatus::Failed);
  }
}

bool Installer::Extract(const wxString& archivePath) {
  const wxString workingDir = wxFileName(archivePath).GetPath(wxPATH_GET_VOLUME);
  unpackedDir_ = GetUnpackedDir(archivePath);
  installScript_ = unpackedDir_ + "/install.sh";
  createdUnpackedDir_ = !wxFileName::Exists(unpackedDir_);
  if (extractProcess_ != nullptr) extractProcess_->Abandon();
  extractProcess_ = new ChildProcess(this);
  wxArrayString argv;
  argv.Add("tar");
  argv.Add("xf");
  argv.Add(archivePath);
  AppendCommand(JoinCommandLine(argv));
  return extractProcess_->Start(argv, workingDir, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) < 1;
}

void Installer::OnExtractFinished(wxProcessEvent& event) {
  const wxString output = extractProcess_->GetOutputText();
  WriteDiagnostic(output);
  AppendOutput(output);
  Unbind(wxEVT_END_PROCESS, &Installer::OnExtractFinished, this);
  // A damaged or partly unpacked archive never reaches the root prompt.
  if (event.GetExitCode() != 0) {
    Finish(InstallStatus::Failed);
    return;
  }
  Bind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  RunInstall();
}

void Installer::RunInstall() {
  const wxString workingDir = wxFileName(installScript_).GetPath(wxPATH_GET_VOLUME);
  ChildProcess* process = NewInstallProcess();
  wxArrayString argv;
  argv.Add("pkexec");
  argv.Add(installScript_);
  argv.Add("--yes");
  argv.Add("kc1");
  for (const char* package : kCspPackages) argv.Add(package);
  AppendCommand(JoinCommandLine(argv));
  if (process->Start(argv, workingDir, wxEXEC_ASYNC | wxEXEC_SHOW_CONSOLE) >= 1) {
    WriteDiagnostic("Install in process");
    return;
  }
  FailLaunch("Failed to start installation");
}

void Installer::InstallBrowser(const wxString& packagePath) {
  details_.clear();
  Bind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  wxArrayString argv;
  argv.Add("/bin/bash");
  argv.Add(wxFileName(programDir_, kBrowserScript).GetFullPath());
  argv.Add(packagePath);
  AppendCommand(JoinCommandLine(argv));
  if (!MakeScriptWorkDir()) {
    FailLaunch("Failed to create a working directory for the browser installation");
    return;
  }
  ChildProcess* process = NewInstallProcess();
  if (process->Start(argv, scriptWorkDir_, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) >= 1) {
    WriteDiagnostic("Browser installation in progress");
    return;
  }
  FailLaunch("Failed to install");
}

void Installer::FailLaunch(const char* diagnostic) {
  WriteDiagnostic(diagnostic);
  Unbind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  Finish(InstallStatus::Failed);
}

wxString Installer::GetYandexBrowserVersion() { return FirstVersion(model_->GetYandexPossiblePaths()); }

wxString Installer::GetFalkettVersion() { return FirstVersion(model_->GetFalkettPossiblePaths()); }

bool Installer::MakeScriptWorkDir() {
  RemoveScriptWorkDir();
  std::string pattern = (wxFileName::GetTempDir() + "/qvmaster-XXXXXX").utf8_string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  scriptWorkDir_ = wxString::FromUTF8(pattern);
  return true;
}

void Installer::RemoveScriptWorkDir() {
  if (scriptWorkDir_.empty()) return;
  wxFileName::Rmdir(scriptWorkDir_, wxPATH_RMDIR_RECURSIVE);
  scriptWorkDir_.clear();
}

void Installer::Cleanup() {
  // Never pull a directory away from an installation that still runs.
  if (IsInstallRunning()) return;
  RemoveScriptWorkDir();
  if (unpackedDir_.empty() || !createdUnpackedDir_) return;
  if (!wxFileName::Rmdir(unpackedDir_, wxPATH_RMDIR_RECURSIVE)) WriteDiagnostic("Failed to do cleanup");
}
