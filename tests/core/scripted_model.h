#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/master_model.h"

// A model whose steps only record that they were asked for; tests report
// the workers' outcomes through the controller's callbacks, or let a step
// report before it returns.
class ScriptedModel : public MasterModel {
 public:
  explicit ScriptedModel(MasterController* controller);

  void DownloadCsp(const wxString& name, const wxString& email) override;
  void VerifyIntegrity(const wxString& archivePath, const wxString& integrityData, bool useShippedVerifier) override;
  void InstallCsp(const wxString& archivePath) override;
  void DownloadBrowser(BrowserOption choice) override;
  void InstallBrowser() override;
  void LaunchBrowser() override;
  double GetProgress() override;
  TransferFigures GetTransferFigures() override;
  wxString GetSystemInfo() override { return "Linux x86_64 deb"; }
  wxString GetCspInfo() override { return cspVersion; }
  bool IsYandexBrowserOk() override { return yandexOk; }
  bool IsFalkettOk() override { return falkettOk; }
  void OnClose(Stage stage) override;

  void OnDownloadSucceeded() override;
  void OnDownloadFailed(const wxString& error) override;
  void OnIntegrityStatus(IntegrityStatus status) override;
  void OnInstallationFinished(InstallStatus status, const wxString& details) override;
  void OnBrowserLaunch(bool found) override;

  // What a test says of the archive's check and the browser package's
  // digest, or the real model's.
  const ArchiveCheck& GetArchiveCheck() const override {
    return archiveCheck ? *archiveCheck : MasterModel::GetArchiveCheck();
  }
  const wxString& GetBrowserSha256() const override {
    return browserSha256 ? *browserSha256 : MasterModel::GetBrowserSha256();
  }

  MasterController* Controller() const { return controller_; }

  // The steps asked for, oldest first, e.g. "VerifyIntegrity(/d/a.tgz|qvverify a.tgz|shipped)".
  std::vector<std::string> calls;
  // The workers' reports, oldest first, e.g. "IntegrityStatus(Running)".
  std::vector<std::string> reports;
  // The details text of each installation report.
  std::vector<wxString> installationDetails;
  // Whether reports go on to the controller, as in the wizard.
  bool forwardReports = true;
  int progressQueries = 0;
  // The progress reported, unless the real download runs.
  double progress = 0.25;
  // The transfer's figures, where a test sets them.
  std::optional<TransferFigures> figures;
  wxString cspVersion;
  bool yandexOk = false;
  bool falkettOk = false;
  std::optional<ArchiveCheck> archiveCheck;
  std::optional<wxString> browserSha256;
  // Steps handed on to the real model after they are recorded, by name
  // ("DownloadCsp", "VerifyIntegrity", "InstallBrowser", ...).
  std::set<std::string> realSteps;
  // Reactions run inside a step, before it returns, keyed by step name.
  std::function<void()> onDownloadCsp;
  std::function<void()> onVerifyIntegrity;
  std::function<void()> onLaunchBrowser;
};
