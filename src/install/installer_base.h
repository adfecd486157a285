#pragma once
#include <wx/event.h>
#include <wx/process.h>
#include <wx/string.h>

#include "core/master_enums.h"
#include "system/process/owned_child.h"

class ChildProcess;
class MasterModel;

// The platform-neutral part of the installer: the installation log of the
// current step, the exit-code contract of the installation scripts and the
// installed CSP version.
class InstallerBase : public wxEvtHandler {
 public:
  explicit InstallerBase(MasterModel* model);
  ~InstallerBase() override;

  InstallerBase(const InstallerBase&) = delete;
  InstallerBase& operator=(const InstallerBase&) = delete;

  // Root checks its own copy of the archive as the model says it passed
  // its check before it unpacks and installs it.
  virtual void InstallCsp(const wxString& archivePath) = 0;
  virtual void InstallBrowser(const wxString& packagePath) = 0;
  virtual void OnProcessFinished(wxProcessEvent& event);
  virtual wxString GetInstalledCspVersion();
  virtual wxString GetYandexBrowserVersion() = 0;
  virtual wxString GetFalkettVersion() = 0;
  virtual void Cleanup();

  // The status an installation command's exit code stands for.
  static InstallStatus MapExitCode(int exitCode, int osId, Stage stage, BrowserOption choice);
  // The version in the first line of a CSP release file's text.
  static wxString ParseReleaseLine(const wxString& line);

 protected:
  void AppendCommand(const wxString& commandLine);
  void AppendOutput(const wxString& output);
  // Ends the step: the status goes to the model with the whole log.
  void Finish(InstallStatus status);
  // Replaces the installation command's process object.
  ChildProcess* NewInstallProcess();
  bool IsInstallRunning() const;

  MasterModel* model_;
  InstallStatus status_ = InstallStatus::NoResult;
  wxString details_;
  // Let go without a stop: a command that runs as root is waited for.
  OwnedChild process_{this};
  // Where the browser installation script runs and writes its log: a
  // directory of this run's own.
  wxString scriptWorkDir_;

 private:
  wxString CollectOutput() const;
};
