#include "install/installer_linux.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/master_model.h"
#include "install/browser_version_probe.h"
#include "install/root_program.h"
#include "system/diagnostics/diagnostics.h"
#include "system/host/system_info.h"
#include "system/process/child_command.h"
#include "system/process/child_process.h"

namespace {
constexpr char kBrowserScript[] = "install_browser_linux.sh";

// The entries of a directory, as absolute paths.
wxArrayString Listing(const wxString& dir) {
  wxArrayString entries;
  wxDir listing(dir);
  wxString name;
  for (bool more = listing.IsOpened() && listing.GetFirst(&name, wxString(), wxDIR_DEFAULT | wxDIR_NO_FOLLOW); more;
       more = listing.GetNext(&name))
    entries.Add(wxFileName(dir, name).GetFullPath());
  return entries;
}

// Whatever the directory holds now that it did not hold before.
wxArrayString Added(const wxString& dir, const wxArrayString& before) {
  wxArrayString added;
  for (const wxString& entry : Listing(dir))
    if (before.Index(entry) == wxNOT_FOUND) added.Add(entry);
  return added;
}

void RemoveAll(const wxArrayString& paths) {
  wxLogNull quiet;
  for (const wxString& path : paths) {
    // A recursive removal follows no symbolic link, and removes one in
    // place of a directory.
    const bool removed =
        wxFileName::DirExists(path) ? wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE) : wxRemoveFile(path);
    if (!removed && wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
      WriteDiagnostic("Failed to do cleanup");
  }
}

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
  // tar runs as the user: nothing is lost when it stops, and its files go.
  extractProcess_.LetGo(/*stop=*/true);
}

const wxArrayString& Installer::CspPackages() {
  static const wxArrayString packages = [] {
    wxArrayString names;
    for (const char* package : root_program::kCspPackages) names.Add(package);
    return names;
  }();
  return packages;
}

wxString Installer::PkexecPath() {
  for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"})
    if (wxFileName::Exists(path)) return path;
  return "/usr/bin/pkexec";
}

wxString Installer::GetUnpackedDir(const wxString& archivePath) {
  wxFileName archive(archivePath);
  archive.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
  return wxFileName::StripExtension(archive.GetFullPath());
}

void Installer::InstallCsp(const wxString& archivePath) {
  details_.clear();
  // pkexec starts root's program in root's home.
  wxFileName absolute(archivePath);
  absolute.MakeAbsolute();
  archivePath_ = absolute.GetFullPath();
  check_ = model_->GetArchiveCheck();
  closing_ = false;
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
  const ChildCommand command = ChildCommand{"tar", "xf", archivePath}.In(workingDir).AsGroupLeader();
  AppendCommand(command.CommandLine());
  // Nothing is unpacked over what was there: the tree would mix the
  // archive's files with others.
  if (wxFileName::Exists(unpackedDir_, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) {
    AppendOutput(unpackedDir_ + " is there already; the archive is not unpacked over it.\n");
    return true;
  }
  beforeExtract_ = Listing(workingDir);
  return !extractProcess_.Renew().Start(command);
}

void Installer::OnExtractFinished(wxProcessEvent&) {
  const ChildResult& result = extractProcess_.Get()->Result();
  const wxString output = result.OutputText();
  WriteDiagnostic(output);
  AppendOutput(output);
  Unbind(wxEVT_END_PROCESS, &Installer::OnExtractFinished, this);
  WX_APPEND_ARRAY(ownFiles_, Added(wxFileName(unpackedDir_).GetPath(wxPATH_GET_VOLUME), beforeExtract_));
  // Once the window has closed, nothing more is started.
  if (closing_) return;
  // A damaged or partly unpacked archive never reaches the root prompt.
  if (!result.Succeeded()) {
    Finish(InstallStatus::Failed);
    return;
  }
  Bind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  RunInstall();
}

void Installer::RunInstall() {
  ChildProcess* process = NewInstallProcess();
  // Root unpacks and installs its own copy of the archive, once it has
  // checked that copy as the archive was checked here: the unpacked tree
  // here is the user's to change.
  ChildCommand command{PkexecPath(), wxFileName(programDir_, root_program::kCspFileName).GetFullPath(), archivePath_,
                       check_.shippedVerifier ? root_program::kShippedVerifier : root_program::kInstalledVerifier};
  const wxArrayString words = wxCmdLineParser::ConvertStringToArgs(check_.command, wxCMD_LINE_SPLIT_UNIX);
  for (size_t i = 1; i < words.size(); ++i) command.Add(words[i]);
  command.In(unpackedDir_);
  AppendCommand(command.CommandLine());
  if (process->Start(command)) {
    WriteDiagnostic("Install in process");
    return;
  }
  FailLaunch("Failed to start installation");
}

void Installer::InstallBrowser(const wxString& packagePath) {
  details_.clear();
  Bind(wxEVT_END_PROCESS, &InstallerBase::OnProcessFinished, this);
  // Root installs the package only with the digest that its download took.
  ChildCommand command{"/bin/bash", wxFileName(programDir_, kBrowserScript).GetFullPath(), packagePath,
                       model_->GetBrowserSha256()};
  AppendCommand(command.CommandLine());
  if (!MakeScriptWorkDir()) {
    FailLaunch("Failed to create a working directory for the browser installation");
    return;
  }
  ChildProcess* process = NewInstallProcess();
  if (process->Start(command.In(scriptWorkDir_))) {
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
  std::string pattern = (wxFileName::GetTempDir() + "/qvmaster-XXXXXX").utf8_string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  scriptWorkDir_ = wxString::FromUTF8(pattern);
  ownFiles_.Add(scriptWorkDir_);
  return true;
}

ChildProcess* Installer::RunningChild() const {
  if (extractProcess_.IsRunning()) return extractProcess_.Get();
  return IsInstallRunning() ? process_.Get() : nullptr;
}

void Installer::Cleanup() {
  closing_ = true;
  ChildProcess* running = RunningChild();
  if (running == nullptr) {
    RemoveAll(ownFiles_);
    ownFiles_.clear();
    return;
  }
  // Nothing is pulled away from a command that still runs: what this
  // wizard made goes once it has ended, an extraction's files included.
  const wxString dir = wxFileName(unpackedDir_).GetPath(wxPATH_GET_VOLUME);
  const bool extracting = running == extractProcess_.Get();
  // An extraction is stopped; a command that runs as root is waited for.
  if (extracting) running->Stop();
  running->WhenEnded([files = ownFiles_, dir, before = beforeExtract_, extracting] {
    RemoveAll(files);
    if (extracting) RemoveAll(Added(dir, before));
  });
  ownFiles_.clear();
}
