/*
 * Runs the installation as a state machine over stage_. SetNextState enters a stage and starts the
 * model's work for it; the model reports back through the On... handlers, which show the outcome
 * and mostly go through FinishStep into SetNextState again. A model call may report before it
 * returns, so stage_ and the flags a handler reads have to be set before the call. The progress
 * timer is started for the two download stages and stopped when the download reports or the window
 * closes.
 */
#include "core/master_controller.h"

#include <wx/intl.h>

#include "core/master_model.h"
#include "core/outside_text.h"
#include "core/privilege_hint.h"
#include "ui/master_view_wx.h"

namespace {
// Ten display updates a second while a download runs.
constexpr int kProgressPeriodMs = 100;

std::unique_ptr<MasterModel> MakeDefaultModel(MasterController* controller) {
  return std::make_unique<MasterModel>(controller);
}
}  // namespace

MasterController::MasterController() : MasterController(MakeDefaultModel) {}

// view_ is declared before model_, so the window is built first, while model_ is still empty, and
// already exists when makeModel runs.
MasterController::MasterController(const ModelFactory& makeModel)
    : view_(new MasterFrameWx(this)), model_(makeModel(this)) {
  view_->DisplaySysInfo(model_->GetSystemInfo(), model_->GetCspInfo(), model_->IsYandexBrowserOk(),
                        model_->IsFalkettOk());
  progressTimer_.Bind(wxEVT_TIMER, &MasterController::OnProgressTimer, this);
  view_->Show();
}

// Defaulted here and not in the header because unique_ptr needs the complete MasterModel to delete
// it.
MasterController::~MasterController() = default;

void MasterController::ResetState() {
  view_->ChangeCloseButtonState(true);
  stage_ = Stage::Initial;
}

void MasterController::ToggleBrowserInstall(BrowserOption choice) { browserChoice_ = choice; }

// The name and email have to be stored first: SetNextState passes them to the model when it leaves
// Initial.
void MasterController::StartInstallation(const wxString& name, const wxString& email) {
  name_ = name;
  email_ = email;
  SetNextState(StageState::Succeeded);
  DisplayCurrentStage(StageState::InProgress, 0.0);
}

// Completes the check that OnIntegrityStatus left open after a pass with the shipped verifier:
// marks it as succeeded, moves on to the CSP installation and shows that as running.
void MasterController::OnIntegrityConfirmed() {
  if (IsClosed()) return;
  DisplayCurrentStage(StageState::Succeeded, 1.0);
  SetNextState(StageState::Succeeded);
  DisplayCurrentStage(StageState::InProgress, kProgressUnknown);
}

// closed_ is set before the model is told, so a report raised while it cancels its work is dropped
// by the handlers.
void MasterController::OnClose() {
  if (IsClosed()) return;
  closed_ = true;
  progressTimer_.Stop();
  model_->OnClose(stage_);
}

const wxString& MasterController::GetInstallationDetails() const { return installationDetails_; }

Stage MasterController::GetCurrentStage() const { return stage_; }

bool MasterController::IsInstallationInProgress() const {
  return stage_ != Stage::Initial && stage_ != Stage::PluginTest;
}

// Either browser in a sufficient version is enough, whichever one the user chose.
bool MasterController::AreCspAndBrowserInstalled() {
  if (model_->GetCspInfo().empty()) return false;
  return model_->IsYandexBrowserOk() || model_->IsFalkettOk();
}

// Has to be called before OnDownloadSucceeded, whose transition hands these values to the
// verifier.
void MasterController::SetIntegrityData(const wxString& archivePath, const wxString& version,
                                        const wxString& integrityData) {
  archivePath_ = archivePath;
  version_ = version;
  integrityData_ = integrityData;
}

BrowserOption MasterController::GetBrowserChoice() const { return browserChoice_; }

void MasterController::OnDownloadSucceeded() {
  if (IsClosed()) return;
  StopProgressTimer();
  if (stage_ == Stage::CspDownload) {
    // The server's texts, with any character that would hide or reorder
    // what the user reads written out.
    view_->ShowMessage(
        _("Downloaded Quenvar CSP ") + WithHiddenCharactersShown(version_) + _(" distribution: ") + archivePath_,
        true);
    view_->ShowMessage(
        _("Verifying integrity with command:\n") + "\"" + WithHiddenCharactersShown(integrityData_) + "\"", true);
    // Each new archive is tried with the installed verifier first, even if an earlier run had
    // fallen back to the shipped one. FinishStep reads this flag through SetNextState, so it is
    // set before that call.
    useInstalledVerifier_ = true;
  } else if (stage_ == Stage::BrowserDownload) {
    view_->ShowMessage(_("Browser was successfully downloaded"), true);
  }
  FinishStep(true);
}

void MasterController::OnDownloadFailed(const wxString& message) {
  if (IsClosed()) return;
  StopProgressTimer();
  if (stage_ == Stage::CspDownload) {
    view_->ShowErrorMessage(_("Error while downloading Quenvar CSP"), true);
  } else if (stage_ == Stage::BrowserDownload) {
    view_->ShowErrorMessage(_("Error while downloading browser"), true);
  }
  view_->ShowErrorMessage(message, true);
  FinishStep(false);
}

// Handles up to two attempts. With the installed verifier, a failed check or a missing program
// leads to a second attempt with the shipped one; with the shipped verifier, the same outcomes end
// the run.
void MasterController::OnIntegrityStatus(IntegrityStatus status, const wxString& reason) {
  if (IsClosed()) return;
  switch (status) {
    case IntegrityStatus::Running:
      DisplayCurrentStage(StageState::InProgress, kProgressUnknown);
      return;
    case IntegrityStatus::Passed:
      if (useInstalledVerifier_) {
        FinishStep(true);
        // FinishStep has already moved on, so this shows the CSP installation as running. If that
        // failed at once, stage_ is Initial again and nothing is shown.
        DisplayCurrentStage(StageState::InProgress, kProgressUnknown);
      } else {
        view_->ShowMessage(
            _("Integrity is partially verified using built-in tools. According to documentation you "
              "should verify downloaded distribution integrity using trusted qvverify."),
            true);
        DisplayCurrentStage(StageState::InProgress, kProgressUnknown);
        // stage_ stays at IntegrityCheck until the window calls OnIntegrityConfirmed.
        view_->AskForIntegrityConfirmation();
      }
      return;
    case IntegrityStatus::Failed:
      if (useInstalledVerifier_) {
        view_->ShowMessage(reason.empty() ? _("Integrity check with installed qvverify failed.") : reason, true);
        FallBackToShippedVerifier();
      } else {
        DisplayCurrentStage(StageState::Failed, 0.0);
        view_->ShowErrorMessage(reason.empty() ? _("Downloaded file is corrupted.") : reason, true);
        SetNextState(StageState::Failed);
      }
      return;
    case IntegrityStatus::LaunchFailed:
      // A command refused as it is would be refused by either copy.
      if (!reason.empty()) {
        view_->ShowErrorMessage(reason, true);
        FinishStep(false);
      } else if (useInstalledVerifier_) {
        view_->ShowMessage(_("Failed to find previously installed qvverify."), true);
        FallBackToShippedVerifier();
      } else {
        view_->ShowErrorMessage(_("Failed to launch embedded qvverify."), true);
        FinishStep(false);
      }
      return;
    default:
      return;
  }
}

// Serves both the CSP and the browser installation; stage_ decides which one is marked and what
// follows. The two "already installed" outcomes count as success, so the run goes on.
void MasterController::OnInstallationFinished(InstallStatus status, const wxString& details) {
  if (IsClosed()) return;
  switch (status) {
    case InstallStatus::Succeeded:
      view_->ShowSuccessMessage(_("Install succeeded"), true);
      FinishStep(true);
      return;
    case InstallStatus::Failed:
      // Stored before the question below, so that the window can fetch the text through
      // GetInstallationDetails.
      installationDetails_ = details;
      view_->ShowErrorMessage(_("Error occurred during installation"), true);
      if (const wxString hint = PrivilegeHint(details); !hint.empty())
        view_->ShowMessage(hint, true);
      FinishStep(false);
      view_->AskForShowInstallationDetails();
      return;
    case InstallStatus::SourceNotFound:
      view_->ShowErrorMessage(_("Failed to find source app"), true);
      FinishStep(false);
      return;
    case InstallStatus::TmpDirFailed:
      view_->ShowErrorMessage(_("Failed to create tmp directory, maybe no space left"), true);
      FinishStep(false);
      return;
    case InstallStatus::SameOrNewerInstalled:
      view_->ShowMessage(_("Installed version is the same or newer. Installation will be skipped"),
                         true);
      FinishStep(true);
      return;
    case InstallStatus::AlreadyInstalled:
      view_->ShowMessage(_("Browser is already installed. Installation will be skipped"), true);
      FinishStep(true);
      return;
    default:
      return;
  }
}

void MasterController::OnBrowserStatus(bool found, const wxString& message) {
  if (IsClosed()) return;
  view_->ShowMessage(message, true);
  // The stage is PluginTest by now, where SetNextState ignores the outcome and gives the user the
  // controls back.
  FinishStep(found);
}

// In every case the model call comes last, because it may report at once and re-enter this method.
// For example, DownloadBrowser on an unsupported platform calls OnDownloadFailed before it
// returns, and the nested call has then already set stage_ back to Initial; code after the call
// would act on an outdated stage.
void MasterController::SetNextState(StageState outcome) {
  const bool ok = outcome == StageState::Succeeded;
  switch (stage_) {
    case Stage::Initial:
      view_->DisplayInstallationStart();
      stage_ = Stage::CspDownload;
      // Started before the download: a failure reported at once stops the timer, and the reverse
      // order would leave it running.
      StartProgressTimer();
      model_->DownloadCsp(name_, email_);
      return;
    case Stage::CspDownload:
      if (!ok) break;
      stage_ = Stage::IntegrityCheck;
      // The model's parameter asks for the shipped verifier, hence the negation.
      model_->VerifyIntegrity(archivePath_, integrityData_, !useInstalledVerifier_);
      return;
    case Stage::IntegrityCheck:
      if (!ok) break;
      view_->ChangeCloseButtonState(false);
      stage_ = Stage::CspInstall;
      model_->InstallCsp(archivePath_);
      return;
    case Stage::CspInstall:
      if (!ok) break;
      if (browserChoice_ != BrowserOption::Nothing) {
        view_->ChangeCloseButtonState(true);
        stage_ = Stage::BrowserDownload;
        StartProgressTimer();
        model_->DownloadBrowser(browserChoice_);
      } else {
        stage_ = Stage::PluginTest;
        view_->DisplayInstallationFinish();
        model_->LaunchBrowser();
      }
      return;
    case Stage::BrowserDownload:
      if (!ok) break;
      view_->ChangeCloseButtonState(false);
      stage_ = Stage::BrowserInstall;
      // Shown before InstallBrowser, which may report a skipped installation at once and so move
      // stage_ on to PluginTest.
      view_->DisplayStageState(Stage::BrowserInstall, StageState::InProgress, kProgressUnknown);
      model_->InstallBrowser();
      return;
    case Stage::BrowserInstall:
      // A failed browser installation still ends with the plug-in test.
      if (ok) view_->DisplayInstallationFinish();
      stage_ = Stage::PluginTest;
      model_->LaunchBrowser();
      return;
    case Stage::PluginTest:
      view_->ChangeCloseButtonState(true);
      stage_ = Stage::PluginTest;
      view_->EnableUserActions(true);
      return;
    default:
      return;
  }
  // A failure in one of the stages before the browser installation ends the run.
  view_->ChangeCloseButtonState(true);
  // From Initial, StartInstallation can begin a new run with the CSP download.
  stage_ = Stage::Initial;
  view_->EnableUserActions(true);
}

void MasterController::OnProgressTimer(wxTimerEvent&) {
  if (IsClosed()) return;
  DisplayCurrentStage(StageState::InProgress, model_->GetProgress());
  view_->DisplayTransfer(model_->GetTransferFigures());
}

void MasterController::DisplayCurrentStage(StageState state, double progress) {
  if (stage_ == Stage::Initial || IsClosed()) return;
  view_->DisplayStageState(stage_, state, progress);
}

// The display comes first because SetNextState changes stage_: a finished CspDownload is shown at
// 1.0 before IntegrityCheck begins.
void MasterController::FinishStep(bool succeeded) {
  DisplayCurrentStage(succeeded ? StageState::Succeeded : StageState::Failed, succeeded ? 1.0 : 0.0);
  SetNextState(succeeded ? StageState::Succeeded : StageState::Failed);
}

void MasterController::StartProgressTimer() { progressTimer_.Start(kProgressPeriodMs, wxTIMER_CONTINUOUS); }

void MasterController::StopProgressTimer() {
  progressTimer_.Stop();
  view_->DisplayTransfer(TransferFigures());
}

void MasterController::FallBackToShippedVerifier() {
  view_->ShowMessage(
      _("This is a normal situation if Quenvar Master is launched on a workstation where Quenvar CSP "
        "has not previously been used (qvverify utility is missing), or an outdated version of "
        "qvverify is detected."),
      true);
  // Cleared before the call: if the shipped verifier is missing too, LaunchFailed arrives inside
  // VerifyIntegrity, and with the flag still set it would lead back here without end.
  useInstalledVerifier_ = false;
  model_->VerifyIntegrity(archivePath_, integrityData_, true);
}
