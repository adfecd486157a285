#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

#include "install/archive_check.h"
#include "install/installer_base.h"

class ChildProcess;

// The Linux installer: unpacks the CSP archive and installs its packages as
// root through pkexec, installs browser packages with the browser
// installation script, and asks installed browsers for their versions.
class Installer : public InstallerBase {
 public:
  explicit Installer(MasterModel* model);
  // An installer whose browser installation script lies in programDir
  // rather than beside the running executable.
  Installer(MasterModel* model, const wxString& programDir);
  ~Installer() override;

  void InstallCsp(const wxString& archivePath) override;
  void InstallBrowser(const wxString& packagePath) override;
  wxString GetYandexBrowserVersion() override;
  wxString GetFalkettVersion() override;
  void Cleanup() override;

  // The unpacked directory of an archive: its absolute path without the last
  // extension.
  static wxString GetUnpackedDir(const wxString& archivePath);
  // The packages that the archive's install.sh is asked for, in order.
  static const wxArrayString& CspPackages();
  // The system's pkexec, never one found through the user's PATH.
  static wxString PkexecPath();

 private:
  // Returns true when the launch failed.
  bool Extract(const wxString& archivePath);
  void OnExtractFinished(wxProcessEvent& event);
  void RunInstall();
  // Ends a step whose command could not be started.
  void FailLaunch(const char* diagnostic);
  // Replaces the browser script's working directory with a new, empty one
  // that only this user may enter; false when none could be made.
  bool MakeScriptWorkDir();
  // The child that runs now, if any.
  ChildProcess* RunningChild() const;

  wxString programDir_;
  wxString archivePath_;
  ArchiveCheck check_;
  wxString unpackedDir_;
  OwnedChild extractProcess_{this};
  // What the archive's directory held before the extraction: whatever else
  // it holds afterwards is the extraction's.
  wxArrayString beforeExtract_;
  // Everything this wizard's extractions and browser installations made,
  // removed when the window closes.
  wxArrayString ownFiles_;
  bool closing_ = false;
};
