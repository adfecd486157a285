#pragma once
#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "core/master_enums.h"

class MasterFrameWx;
class MasterModel;

// The spine of the wizard: owns the model and the progress timer, walks the
// stages in their fixed order and turns every reported outcome into messages,
// stage displays and the next transition on the main window.
class MasterController : public wxEvtHandler {
 public:
  using ModelFactory = std::function<std::unique_ptr<MasterModel>(MasterController*)>;

  MasterController();
  // Lets a caller supply the model (tests script the workers' outcomes).
  explicit MasterController(const ModelFactory& makeModel);
  ~MasterController() override;

  MasterController(const MasterController&) = delete;
  MasterController& operator=(const MasterController&) = delete;

  // Called by the window.
  void ResetState();
  void ToggleBrowserInstall(BrowserOption choice);
  void StartInstallation(const wxString& name, const wxString& email);
  void OnIntegrityConfirmed();
  void OnClose();
  const wxString& GetInstallationDetails() const;
  Stage GetCurrentStage() const;
  bool IsInstallationInProgress() const;
  bool AreCspAndBrowserInstalled();

  // Called by the model.
  void SetIntegrityData(const wxString& archivePath, const wxString& version,
                        const wxString& integrityData);
  BrowserOption GetBrowserChoice() const;
  void OnDownloadSucceeded();
  void OnDownloadFailed(const wxString& message);
  // `reason`, when given, says why a check failed better than the status.
  void OnIntegrityStatus(IntegrityStatus status, const wxString& reason = wxString());
  void OnInstallationFinished(InstallStatus status, const wxString& details);
  void OnBrowserStatus(bool found, const wxString& message);

 private:
  void SetNextState(StageState outcome);
  void OnProgressTimer(wxTimerEvent& event);

  // Shows the current stage, unless a step failed inside the transition that
  // preceded the display and the stage is back at Initial.
  void DisplayCurrentStage(StageState state, double progress);
  // Marks the current stage as finished and performs the next transition.
  void FinishStep(bool succeeded);
  void StartProgressTimer();
  // Stops the progress timer and empties the line under the progress bar.
  void StopProgressTimer();
  void FallBackToShippedVerifier();
  // After the window has closed, late reports are dropped.
  bool IsClosed() const { return closed_; }

  MasterFrameWx* view_;
  std::unique_ptr<MasterModel> model_;
  wxTimer progressTimer_;
  BrowserOption browserChoice_ = BrowserOption::Nothing;
  Stage stage_ = Stage::Initial;
  wxString name_;
  wxString email_;
  wxString archivePath_;
  wxString version_;
  wxString integrityData_;
  bool useInstalledVerifier_ = true;
  wxString installationDetails_;
  bool closed_ = false;
};
