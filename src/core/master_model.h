#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/master_enums.h"
#include "core/transfer_figures.h"
#include "download/downloader.h"
#include "install/installer_linux.h"
#include "system/desktop/browser_launcher.h"
#include "system/host/file_stamp.h"
#include "system/host/system_info.h"
#include "verify/integrity_verifier.h"

class MasterController;

// Stands between the controller and the workers: gives each step's worker its
// inputs, relays the outcomes and adds the texts that go with them. The step
// operations and the workers' reports are virtual so that the controller and
// the workers can each be tested against a scripted model.
class MasterModel {
 public:
  explicit MasterModel(MasterController* controller);
  virtual ~MasterModel();

  MasterModel(const MasterModel&) = delete;
  MasterModel& operator=(const MasterModel&) = delete;

  // Steps and queries of the controller.
  virtual void DownloadCsp(const wxString& name, const wxString& email);
  virtual void VerifyIntegrity(const wxString& archivePath, const wxString& integrityData,
                               bool useShippedVerifier);
  virtual void InstallCsp(const wxString& archivePath);
  virtual void DownloadBrowser(BrowserOption choice);
  virtual void InstallBrowser();
  virtual void LaunchBrowser();
  virtual double GetProgress();
  virtual TransferFigures GetTransferFigures();
  virtual wxString GetSystemInfo();
  virtual wxString GetCspInfo();
  virtual bool IsYandexBrowserOk();
  virtual bool IsFalkettOk();
  virtual void OnClose(Stage stage);

  // Outcomes and queries of the workers.
  virtual void OnDownloadSucceeded();
  virtual void OnDownloadFailed(const wxString& error);
  virtual void OnIntegrityStatus(IntegrityStatus status);
  virtual void OnInstallationFinished(InstallStatus status, const wxString& details);
  virtual void OnBrowserLaunch(bool found);
  int GetOsId() const;
  BrowserOption GetBrowserChoice() const;
  Stage GetCurrentStage() const;
  const std::vector<wxString>& GetYandexPossiblePaths() const;
  const std::vector<wxString>& GetFalkettPossiblePaths() const;
  // How the archive passed its integrity check, which root repeats on its
  // own copy.
  virtual const ArchiveCheck& GetArchiveCheck() const { return archiveCheck_; }
  // The SHA-256 digest of the browser package, taken as it was downloaded.
  virtual const wxString& GetBrowserSha256() const { return downloader_.GetDstSha256(); }

  // Addresses of the maker's services, on the build's host settings.
  static wxString GetCspEndpoint();
  static std::string GetTestPageUrl();
  // The form body sent to the download service, each value form-encoded.
  static wxString ComposeCspRequest(const wxString& name, const wxString& email,
                                    const std::string& osName, const std::string& extension);
  // Whether an installed version text reaches a minimum; only the first
  // number of each counts.
  static bool IsVersionAtLeast(const wxString& installed, const wxString& minimum);
  static wxString ComposeDownloadFailure(const wxString& error);
  static wxString ComposeLaunchMessage(bool found);

 protected:
  MasterController* controller_;

 private:
  // Astra Linux, RED OS and ROSA, known by their release files: Falkett is
  // not installed on them.
  bool IsDistributionThatSkipsFalkett() const;

  SystemInfo systemInfo_;
  Downloader downloader_;
  IntegrityVerifier integrityVerifier_;
  Installer installer_;
  BrowserLauncher browserLauncher_;
  // The archive as it was when its check began: only that is unpacked and
  // installed as root.
  FileStamp checkedArchive_;
  // How it was checked, which root repeats on its own copy.
  ArchiveCheck archiveCheck_;
};
