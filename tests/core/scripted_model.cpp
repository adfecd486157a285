/*
 * Replaces the model's steps with ones that write down each request, then run the test's reaction
 * where there is one, and call the real step only if the test listed it in realSteps. Reports from
 * the workers take the opposite way: they are recorded first and passed to MasterModel unless
 * forwardReports is off. The recorded texts let a test compare the order and arguments of what
 * happened.
 */
#include "core/scripted_model.h"

#include <wx/string.h>

#include "harness/enum_names.h"

using qvtest::Name;

namespace {
// Most tests set no reaction, and calling an empty std::function throws.
void Run(const std::function<void()>& reaction) {
  if (reaction) reaction();
}
}  // namespace

ScriptedModel::ScriptedModel(MasterController* controller) : MasterModel(controller) {}

void ScriptedModel::DownloadCsp(const wxString& name, const wxString& email) {
  // Recorded before the reaction runs, so a reaction that looks at the calls finds this one, and
  // anything it sets off is listed after it.
  calls.push_back(("DownloadCsp(" + name + "|" + email + ")").utf8_string());
  Run(onDownloadCsp);
  if (realSteps.count("DownloadCsp")) MasterModel::DownloadCsp(name, email);
}

void ScriptedModel::VerifyIntegrity(const wxString& archivePath, const wxString& integrityData,
                                    bool useShippedVerifier) {
  calls.push_back(("VerifyIntegrity(" + archivePath + "|" + integrityData + "|" +
                   (useShippedVerifier ? "shipped" : "installed") + ")")
                      .utf8_string());
  Run(onVerifyIntegrity);
  if (realSteps.count("VerifyIntegrity")) MasterModel::VerifyIntegrity(archivePath, integrityData, useShippedVerifier);
}

// Stays a record even if realSteps names it: nothing is installed, and the test has to report the
// outcome itself.
void ScriptedModel::InstallCsp(const wxString& archivePath) {
  calls.push_back(("InstallCsp(" + archivePath + ")").utf8_string());
}

void ScriptedModel::DownloadBrowser(BrowserOption choice) { calls.push_back("DownloadBrowser(" + Name(choice) + ")"); }

void ScriptedModel::InstallBrowser() {
  calls.push_back("InstallBrowser()");
  if (realSteps.count("InstallBrowser")) MasterModel::InstallBrowser();
}

void ScriptedModel::LaunchBrowser() {
  calls.push_back("LaunchBrowser()");
  Run(onLaunchBrowser);
  if (realSteps.count("LaunchBrowser")) MasterModel::LaunchBrowser();
}

double ScriptedModel::GetProgress() {
  ++progressQueries;
  // A real download brings its own progress; otherwise the test's fixed value answers. The query
  // is counted in both cases.
  return realSteps.count("DownloadCsp") ? MasterModel::GetProgress() : progress;
}

TransferFigures ScriptedModel::GetTransferFigures() {
  // Unlike the progress, this falls back on the real model whenever the test set no figures,
  // whether or not the download is real.
  return figures ? *figures : MasterModel::GetTransferFigures();
}

void ScriptedModel::OnClose(Stage stage) { calls.push_back("OnClose(" + Name(stage) + ")"); }

void ScriptedModel::OnDownloadSucceeded() {
  reports.push_back("DownloadSucceeded");
  if (forwardReports) MasterModel::OnDownloadSucceeded();
}

void ScriptedModel::OnDownloadFailed(const wxString& error) {
  reports.push_back(("DownloadFailed(" + error + ")").utf8_string());
  if (forwardReports) MasterModel::OnDownloadFailed(error);
}

void ScriptedModel::OnIntegrityStatus(IntegrityStatus status) {
  reports.push_back("IntegrityStatus(" + Name(status) + ")");
  if (forwardReports) MasterModel::OnIntegrityStatus(status);
}

void ScriptedModel::OnInstallationFinished(InstallStatus status, const wxString& details) {
  reports.push_back("InstallationFinished(" + Name(status) + ")");
  // Grows only with installation reports, so its indexes do not match those of reports: after a
  // download and an installation, the details are at 0 and the report at 1.
  installationDetails.push_back(details);
  if (forwardReports) MasterModel::OnInstallationFinished(status, details);
}

void ScriptedModel::OnBrowserLaunch(bool found) {
  reports.push_back(found ? "BrowserLaunch(found)" : "BrowserLaunch(none)");
  if (forwardReports) MasterModel::OnBrowserLaunch(found);
}
