#pragma once
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/scrolwin.h>

#include "core/master_enums.h"
#include "core/transfer_figures.h"

class MasterController;
class ProgressPanel;
class RunNotices;
class WorkAreaFit;
class wxButton;
class wxGauge;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

namespace qv {
class StaticText;
class TextCtrl;
}  // namespace qv

// The wizard's main window: collects the user's input for the controller and
// shows what the controller reports.
class MasterFrameWx : public wxFrame {
 public:
  explicit MasterFrameWx(MasterController* controller);
  ~MasterFrameWx() override;

  // Centres the window on the screen and shows it.
  void Show();
  void DisplaySysInfo(const wxString& systemInfo, const wxString& cspVersion, bool yandexOk, bool falkettOk);
  void EnableUserActions(bool enable);
  void SetButtonIdleStates();
  void ShowMessage(const wxString& text, bool newLine);
  void ShowSuccessMessage(const wxString& text, bool newLine);
  void ShowErrorMessage(const wxString& text, bool newLine);

  void DisplayStageState(Stage stage, StageState state, double progress);
  // The line under the progress bar; empty figures empty it.
  void DisplayTransfer(const TransferFigures& figures);
  void DisplayInstallationStart();
  void DisplayInstallationFinish();
  void ChangeCloseButtonState(bool enable);
  void AskForIntegrityConfirmation();
  void AskForShowInstallationDetails();

 private:
  void BuildLayout();
  wxSizer* BuildLeftColumn();
  wxSizer* BuildRightColumn();
  void SetFrameIcons();
  void ApplyReinstallLabels();
  wxString ComposeAgreement(const wxString& buttonLabel) const;
  void ShowColouredMessage(const wxColour& colour, const wxString& text, bool newLine);
  // Shows the action button with a label and a handler, and gives it the
  // focus when the window has it, growing the window when the button would
  // not fit, never past the work area (the panel scrolls there).
  void ShowActionButton(const wxString& label, void (MasterFrameWx::*handler)(wxCommandEvent&));
  void HideActionButton();

  void OnCredentialsChanged(wxCommandEvent& event);
  void OnBrowserCheckboxChanged(wxCommandEvent& event);
  void OnStart(wxCommandEvent& event);
  void OnIntegrityConfirmed(wxCommandEvent& event);
  void OnShowInstallationDetails(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Why closing now would lose work, or empty when it would not.
  wxString CloseExplanation() const;
  // Brings the window forward when its notification is clicked.
  void Present(const std::string& activationToken);

  MasterController* controller_;
  // It scrolls only on a screen too small for the whole layout.
  wxScrolledWindow* panel_ = nullptr;
  wxTextCtrl* nameEntry_ = nullptr;
  wxTextCtrl* emailEntry_ = nullptr;
  qv::StaticText* agreementText_ = nullptr;
  wxButton* startButton_ = nullptr;
  wxRadioBox* browserChoice_ = nullptr;
  ProgressPanel* progressPanel_ = nullptr;
  wxGauge* progressBar_ = nullptr;
  wxStaticText* transferLine_ = nullptr;
  qv::TextCtrl* messageArea_ = nullptr;
  wxButton* actionButton_ = nullptr;
  std::unique_ptr<RunNotices> notices_;
  std::unique_ptr<WorkAreaFit> fit_;
};
