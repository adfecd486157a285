/*
 * Builds the main window and carries traffic both ways between its widgets and MasterController.
 * Input goes from the event handlers to the controller, and reports come back through the Display,
 * Show and Ask methods, which write to the log, the stage rows, the gauge and the action button.
 * RunNotices is told of the run's events on the way, and WorkAreaFit deals with the window's size.
 * A run begins in OnStart, which locks the inputs, and ends when EnableUserActions(true) gives
 * them back.
 */
#include "ui/master_view_wx.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/iconbndl.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "build_settings.h"
#include "core/https_address.h"
#include "core/master_controller.h"
#include "system/diagnostics/diagnostics.h"
#include "ui/accessible.h"
#include "ui/progress_panel.h"
#include "ui/qv_icons.h"
#include "ui/qvwidgets.h"
#include "ui/readable_colour.h"
#include "ui/run_notices.h"
#include "ui/transfer_line.h"
#include "ui/window_vocabulary.h"
#include "ui/work_area_fit.h"

namespace {

// U+2022 and a blank, whatever the locale.
wxString Bullet() { return wxString::FromUTF8("\xE2\x80\xA2 "); }
constexpr int kFontSize = 12;
constexpr int kHeadingFontSize = 16;
constexpr int kBorder = 10;
constexpr int kSideFlags = wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM;

// A self-drawn link in the font of the text above it, so that it differs
// from the text only by its colour; readers meet a link named by its text
// (without the mark before it) that says where it leads.
wxGenericHyperlinkCtrl* MakeLink(wxWindow* parent, const wxString& text, const wxString& url,
                                 const wxWindow* fontSource, const wxString& mark = wxString()) {
  auto* link = new wxGenericHyperlinkCtrl(parent, wxID_ANY, mark + text, url, wxDefaultPosition, wxDefaultSize,
                                          wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxNO_BORDER);
  link->SetFont(fontSource->GetFont());
  // The toolkit's visited purple and hover red are made for light themes.
  const wxColour background = link->GetBackgroundColour();
  // On a light background ReadableOn returns the colour as it is; on a dark one it mixes in white
  // until kTextContrast is reached. All three states need it, since the link changes between them
  // on its own.
  link->SetNormalColour(ReadableOn(link->GetNormalColour(), background, kTextContrast));
  link->SetHoverColour(ReadableOn(link->GetHoverColour(), background, kTextContrast));
  link->SetVisitedColour(ReadableOn(link->GetVisitedColour(), background, kTextContrast));
  SetAccessibleRole(link, AccessibleRole::Link);
  // The name is the bare text, so a reader does not speak the bullet that `mark` puts into the
  // visible label.
  SetAccessibleName(link, text);
  SetAccessibleDescription(link, url);
  return link;
}

// A label and its entry, one row of the grid.
wxTextCtrl* AddEntry(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label) {
  auto* labelText = new qv::StaticText(parent, label, kFontSize, 0);
  auto* entry = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0);
  // Both windows must exist before they can be related, so this comes after the two constructions.
  LabelControl(entry, labelText);
  grid->Add(labelText);
  grid->Add(entry, 0, wxEXPAND, 0);
  return entry;
}

}  // namespace

MasterFrameWx::MasterFrameWx(MasterController* controller)
    : wxFrame(nullptr, wxID_ANY, _("Quenvar Master"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      controller_(controller) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(kFontSize);
  // Child windows take over a font set on their parent when they are created, so this has to
  // precede the panel and everything BuildLayout puts in it.
  SetFont(font);
  panel_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  BuildLayout();
  SetFrameIcons();
  Bind(wxEVT_CLOSE_WINDOW, &MasterFrameWx::OnClose, this);
  // Created after the layout, so no method that uses notices_ may be called while the widgets are
  // being built. The callback captures the frame, which owns notices_.
  notices_ = std::make_unique<RunNotices>([this](const std::string& token) { Present(token); });
}

// Defined here because the header only declares RunNotices and WorkAreaFit, and unique_ptr needs
// the complete types to delete them.
MasterFrameWx::~MasterFrameWx() = default;

void MasterFrameWx::BuildLayout() {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  // Both columns have proportion 1 and share the width evenly. The right one must be built before
  // WorkAreaFit is made below, because it creates transferLine_.
  columns->Add(BuildLeftColumn(), 1, 0, 0);
  columns->Add(BuildRightColumn(), 1, 0, 0);
  outer->Add(columns, 0, wxEXPAND, 0);

  // The closing line break makes the first message appended later start on its own line.
  const wxString intro = _("Quenvar Master (version ") + QV_BUILD_STRING +
                         _(") helps you with Quenvar CSP and Quenvar CAdES Browser plug-in installation and setup.") +
                         "\n";
  messageArea_ = new qv::TextCtrl(panel_, intro, wxTE_MULTILINE | wxTE_READONLY | wxTE_AUTO_URL | wxTE_RICH2,
                                  kFontSize);
  SetAccessibleName(messageArea_, _("Messages"));
  // The only item of the outer sizer with a proportion, so extra window height goes to the log
  // while the columns keep theirs.
  outer->Add(messageArea_, 1, kSideFlags, kBorder);

  actionButton_ = new wxButton(panel_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0);
  // Sizers skip hidden windows, so the button takes no room until ShowActionButton shows it.
  actionButton_->Hide();
  outer->Add(actionButton_, 0, kSideFlags, kBorder);

  panel_->SetSizer(outer);
  fit_ = std::make_unique<WorkAreaFit>(this, panel_, columns, messageArea_, transferLine_);
  fit_->SetSizeHints();
}

wxSizer* MasterFrameWx::BuildLeftColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new qv::StaticText(panel_, _("Quenvar Master") + " " + QV_VERSION, kHeadingFontSize, 0), 0,
              wxEXPAND | wxALL, kBorder);
  column->Add(new qv::StaticText(panel_, _("Enter credentials for " QV_SITE_DOMAIN ":"), kFontSize, 0), 0,
              kSideFlags, kBorder);

  // Two columns, with gaps of 5 pixels between rows and 10 between columns. Only the second column
  // grows, so spare width goes to the entries and not to the labels.
  auto* grid = new wxFlexGridSizer(2, 5, 10);
  grid->AddGrowableCol(1, 2);
  nameEntry_ = AddEntry(panel_, grid, _("Name:"));
  emailEntry_ = AddEntry(panel_, grid, _("Email:"));
  nameEntry_->Bind(wxEVT_TEXT, &MasterFrameWx::OnCredentialsChanged, this);
  emailEntry_->Bind(wxEVT_TEXT, &MasterFrameWx::OnCredentialsChanged, this);
  column->Add(grid, 0, kSideFlags, kBorder);

  auto* hint = new wxBoxSizer(wxVERTICAL);
  auto* hintText =
      new qv::StaticText(panel_, _("For GOST-TLS it is recommended to install appropriate browser."), kFontSize, 0);
  hint->Add(hintText);
  hint->Add(MakeLink(panel_, _("See which web-resources require GOST-TLS"),
                     HttpsAddress(QV_HOST_SUPPORT,
                           "/index.php?/Knowledgebase/Article/View/483/47/"
                           "ispolzovnie-gost-tls-dlja-podkljuchenija-k-veb-resursm"),
                     hintText));
  column->Add(hint, 0, kSideFlags, kBorder);

  // The position of a label is cast to BrowserOption and back, so this order must follow the
  // values of that enum. A new browser needs its place in both.
  const wxString browsers[] = {_("Nothing"), _("Yandex Browser"), _("Falkett")};
  browserChoice_ = new wxRadioBox(panel_, wxID_ANY, _("Choose browser to install:"), wxDefaultPosition,
                                  wxDefaultSize, WXSIZEOF(browsers), browsers, 0, wxRA_SPECIFY_COLS);
  // SetSelection raises no event, so this default does not pass through OnBrowserCheckboxChanged;
  // OnStart reads it from the radio box.
  browserChoice_->SetSelection(static_cast<int>(BrowserOption::Yandex));
  browserChoice_->Bind(wxEVT_RADIOBOX, &MasterFrameWx::OnBrowserCheckboxChanged, this);
  column->Add(browserChoice_, 0, kSideFlags, kBorder);

  auto* agreement = new wxBoxSizer(wxVERTICAL);
  // Composed with the same words as the start button's label, since the sentence quotes the
  // button. ApplyReinstallLabels changes the two together.
  agreementText_ = new qv::StaticText(panel_, ComposeAgreement(_("Start installation")), kFontSize, 0);
  agreement->Add(agreementText_);
  agreement->Add(MakeLink(panel_, _("Data Processing Policy"), HttpsAddress(QV_HOST_SITE, "/privacy-policy"),
                          agreementText_, Bullet()),
                 0, wxLEFT, kBorder);
  agreement->Add(MakeLink(panel_, _("Terms of the License Agreement"), HttpsAddress(QV_HOST_SITE, "/download?pid=1417"),
                          agreementText_, Bullet()),
                 0, wxLEFT, kBorder);
  column->Add(agreement, 0, kSideFlags, kBorder);

  startButton_ = new wxButton(panel_, wxID_ANY, _("Start installation"), wxDefaultPosition, wxDefaultSize, 0);
  startButton_->Bind(wxEVT_BUTTON, &MasterFrameWx::OnStart, this);
  startButton_->SetDefault();
  // Both entries start empty; OnCredentialsChanged enables the button once each has text.
  startButton_->Disable();
  column->Add(startButton_, 0, kSideFlags, kBorder);
  return column;
}

wxSizer* MasterFrameWx::BuildRightColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  progressPanel_ = new ProgressPanel(panel_);
  column->Add(progressPanel_, 0, kSideFlags, kBorder);
  column->AddSpacer(kBorder);
  // The range of 100 makes the gauge's values percentages, which DisplayStageState and
  // AskForIntegrityConfirmation count on.
  progressBar_ = new wxGauge(panel_, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
  SetAccessibleName(progressBar_, _("Progress"));
  column->Add(progressBar_, 0, kSideFlags, kBorder);
  // Its height is kept while it is empty, so that nothing moves when a
  // download starts.
  transferLine_ = new wxStaticText(panel_, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  // Emptied only after construction: the "0" gives the control the height of a line, and
  // wxST_NO_AUTORESIZE stops it from shrinking with its label.
  transferLine_->SetLabel(wxString());
  column->Add(transferLine_, 0, kSideFlags, kBorder);
  return column;
}

void MasterFrameWx::SetFrameIcons() {
  wxIconBundle icons;
  // Two sizes are offered so that the desktop can take the nearer one for a title bar or a task
  // switcher. The bundle holds icons, hence the conversion from bitmaps.
  for (const wxBitmap& bitmap : {wxBitmap::NewFromPNGData(qv_icon16_png, qv_icon16_png_size),
                                 wxBitmap::NewFromPNGData(qv_icon48_png, qv_icon48_png_size)}) {
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    icons.AddIcon(icon);
  }
  SetIcons(icons);
}

// Hides the base class's Show(bool), which is why that one is called by its qualified name.
// Centring first keeps the window from jumping after it appears.
void MasterFrameWx::Show() {
  CentreOnScreen(wxBOTH);
  wxFrame::Show(true);
}

wxString MasterFrameWx::ComposeAgreement(const wxString& buttonLabel) const {
  return _("By clicking \"") + buttonLabel + _("\" you agree to:");
}

// Writes the report piecewise: a plain caption without a line break, then a coloured value that
// ends the line. An empty `cspVersion` means that no provider was found. With both browsers
// present the first name and the comma stay on the line, giving "Yandex Browser, Falkett".
void MasterFrameWx::DisplaySysInfo(const wxString& systemInfo, const wxString& cspVersion, bool yandexOk,
                                   bool falkettOk) {
  ShowMessage(_("Your system: "), false);
  ShowSuccessMessage(systemInfo, true);
  ShowMessage(_("Installed cryptographic service providers: "), false);
  if (!cspVersion.empty()) {
    ShowSuccessMessage(_("Quenvar CSP") + " " + cspVersion, true);
  } else {
    ShowErrorMessage(_("not found"), true);
  }
  ShowMessage(_("Installed browsers with support of GOST-TLS: "), false);
  if (yandexOk && falkettOk) {
    ShowSuccessMessage(_("Yandex Browser"), false);
    ShowMessage(", ", false);
    ShowSuccessMessage(_("Falkett"), true);
  } else if (yandexOk) {
    ShowSuccessMessage(_("Yandex Browser"), true);
  } else if (falkettOk) {
    ShowSuccessMessage(_("Falkett"), true);
  } else {
    ShowErrorMessage(_("not found"), true);
  }
  // The controller decides this, not the arguments above. The reinstall wording is then set before
  // any run has been started.
  if (controller_->AreCspAndBrowserInstalled()) {
    ApplyReinstallLabels();
    ShowSuccessMessage(_("Necessary components are already installed!"), true);
  }
}

void MasterFrameWx::ApplyReinstallLabels() {
  agreementText_->SetText(ComposeAgreement(_("Reinstall")));
  startButton_->SetLabel(_("Reinstall"));
  // A wrapped agreement may take another number of lines.
  panel_->Layout();
}

// OnStart passes false to lock the inputs for the run. Passing true also reports the end of the
// run to notices_, along with whether the window is active, so it is not a neutral way to refresh
// the widgets.
void MasterFrameWx::EnableUserActions(bool enable) {
  startButton_->Enable(enable);
  browserChoice_->Enable(enable);
  emailEntry_->Enable(enable);
  nameEntry_->Enable(enable);
  // The controller gives the inputs back when a run has ended.
  if (enable) notices_->RunEnded(IsActive());
}

void MasterFrameWx::SetButtonIdleStates() {
  // One character in each entry is enough; the content is not examined here.
  startButton_->Enable(!nameEntry_->GetValue().empty() && !emailEntry_->GetValue().empty());
}

void MasterFrameWx::ShowMessage(const wxString& text, bool newLine) {
  messageArea_->AppendText(newLine ? text + "\n" : text);
}

void MasterFrameWx::ShowSuccessMessage(const wxString& text, bool newLine) {
  // The colour is worked out for each message from the log's current background, so later messages
  // follow a change of theme.
  ShowColouredMessage(LogColour(SuccessColour(), messageArea_->GetBackgroundColour()), text, newLine);
}

void MasterFrameWx::ShowErrorMessage(const wxString& text, bool newLine) {
  ShowColouredMessage(LogColour(ErrorColour(), messageArea_->GetBackgroundColour()), text, newLine);
}

void MasterFrameWx::ShowColouredMessage(const wxColour& colour, const wxString& text, bool newLine) {
  // The default style applies to text appended from now on and leaves earlier text alone. It is
  // put back afterwards, or the next plain ShowMessage would come out in this colour.
  messageArea_->SetDefaultStyle(wxTextAttr(colour));
  ShowMessage(text, newLine);
  messageArea_->SetDefaultStyle(wxTextAttr(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)));
}

void MasterFrameWx::DisplayTransfer(const TransferFigures& figures) {
  // Goes through fit_, which was given transferLine_, and not straight to the label.
  fit_->ShowStatus(ComposeTransferLine(figures));
}

// Passes the state to the row and to notices_ first, then moves the gauge. `progress` is a
// fraction from 0 to 1 and counts only while a stage is in progress: 0.425 becomes 42, as the cast
// drops the rest. A negative value means that the extent is unknown, and the gauge pulses.
void MasterFrameWx::DisplayStageState(Stage stage, StageState state, double progress) {
  progressPanel_->SetStageState(stage, state);
  notices_->StageChanged(stage, state, progress);
  switch (state) {
    case StageState::InProgress:
      if (progress < 0) {
        progressBar_->Pulse();
      } else {
        progressBar_->SetValue(static_cast<int>(progress * 100.0));
      }
      return;
    case StageState::Succeeded:
      progressBar_->SetValue(100);
      return;
    case StageState::Failed:
      progressBar_->SetValue(0);
      // After a failure the start button depends on the entries again, so that the user can try
      // once more.
      SetButtonIdleStates();
      return;
    default:
      // Other states, such as a row going back to pending, leave the gauge where it is.
      return;
  }
}

void MasterFrameWx::DisplayInstallationStart() {
  notices_->RunStarted();
  ShowMessage(_("Installation log:"), true);
}

void MasterFrameWx::DisplayInstallationFinish() { ApplyReinstallLabels(); }

void MasterFrameWx::ChangeCloseButtonState(bool enable) {
  // A refusal by the window manager is only logged, since the run does not depend on it.
  if (!EnableCloseButton(enable)) WriteDiagnostic("Failed to change state of \"Close\" button");
}

void MasterFrameWx::ShowActionButton(const wxString& label, void (MasterFrameWx::*handler)(wxCommandEvent&)) {
  actionButton_->SetLabel(label);
  // Bind adds a handler and does not replace an earlier one, so the previous one has to be taken
  // off before the button is used for something else. HideActionButton and OnIntegrityConfirmed do
  // that.
  actionButton_->Bind(wxEVT_BUTTON, handler, this);
  actionButton_->Show();
  fit_->MakeRoom(actionButton_);
  // What the user is asked now is where the keyboard and a screen reader go,
  // while the user is in the window. wx would bring the window forward to
  // give the button the focus, and the keys the user types in another
  // program would press it; the notification calls the user instead.
  if (IsActive()) actionButton_->SetFocus();
}

void MasterFrameWx::HideActionButton() {
  actionButton_->Hide();
  // Which handler is bound is not recorded, so both are tried; Unbind merely returns false for one
  // that is not there. A handler added for a new question needs its own line here.
  actionButton_->Unbind(wxEVT_BUTTON, &MasterFrameWx::OnIntegrityConfirmed, this);
  actionButton_->Unbind(wxEVT_BUTTON, &MasterFrameWx::OnShowInstallationDetails, this);
}

void MasterFrameWx::AskForIntegrityConfirmation() {
  ShowActionButton(_("I have verified downloaded distribution integrity"), &MasterFrameWx::OnIntegrityConfirmed);
  // The gauge rests halfway while the run waits for the user.
  progressBar_->SetValue(50);
  // Tells notices_ whether the user is in the window and can see the question.
  notices_->AnswerAwaited(IsActive());
}

void MasterFrameWx::AskForShowInstallationDetails() {
  ShowActionButton(_("Show installation details"), &MasterFrameWx::OnShowInstallationDetails);
}

// Called by notices_ through the callback given in the constructor. The token must be set before
// Raise, which is the call that needs it; with an empty token the window is simply raised.
void MasterFrameWx::Present(const std::string& activationToken) {
  // On Wayland a window comes forward only with the token of the user's
  // click, which GTK takes as the window's startup id.
  if (!activationToken.empty()) gtk_window_set_startup_id(GTK_WINDOW(GetHandle()), activationToken.c_str());
  Raise();
}

void MasterFrameWx::OnCredentialsChanged(wxCommandEvent&) { SetButtonIdleStates(); }

void MasterFrameWx::OnBrowserCheckboxChanged(wxCommandEvent& event) {
  const int index = event.GetInt();
  // The two browser rows are shown for every choice but Nothing. The panel lays out its own rows,
  // and the outer Layout below then fits the column to its new height.
  progressPanel_->ShowBrowserStage(index != static_cast<int>(BrowserOption::Nothing));
  controller_->ToggleBrowserInstall(static_cast<BrowserOption>(index));
  SetButtonIdleStates();
  panel_->Layout();
}

void MasterFrameWx::OnStart(wxCommandEvent&) {
  // Locked before anything else, so that a second click cannot start another run.
  EnableUserActions(false);
  progressPanel_->ResetProgress();
  // Takes away what an earlier run may have left, such as the details button, together with its
  // handler.
  HideActionButton();
  panel_->Layout();
  controller_->ResetState();
  // Sent again after ResetState, so that the run follows what the radio box shows, even when the
  // user never touched it and no event came.
  controller_->ToggleBrowserInstall(static_cast<BrowserOption>(browserChoice_->GetSelection()));
  controller_->StartInstallation(nameEntry_->GetValue(), emailEntry_->GetValue());
}

void MasterFrameWx::OnIntegrityConfirmed(wxCommandEvent&) {
  // The button is cleared before the controller goes on, so that anything the controller shows on
  // it in response is not hidden again here.
  actionButton_->Unbind(wxEVT_BUTTON, &MasterFrameWx::OnIntegrityConfirmed, this);
  actionButton_->Hide();
  panel_->Layout();
  controller_->OnIntegrityConfirmed();
}

// The button stays visible and bound, so the details can be opened repeatedly; each click fetches
// the text anew.
void MasterFrameWx::OnShowInstallationDetails(wxCommandEvent&) {
  panel_->Layout();
  qv::DetailsDialog dialog(this, _("Installation details"), controller_->GetInstallationDetails());
  dialog.ShowModal();
}

wxString MasterFrameWx::CloseExplanation() const {
  // Without a run there is nothing to lose, whatever stage the controller still reports.
  if (!controller_->IsInstallationInProgress()) return wxString();
  switch (controller_->GetCurrentStage()) {
    case Stage::CspDownload:
      return _("Download of Quenvar CSP is in progress.");
    case Stage::IntegrityCheck:
      return _("Quenvar CSP will not be installed.");
    case Stage::BrowserDownload:
      return _("Download of browser with support of GOST-TLS is in progress.");
    default:
      return wxString();
  }
}

// Asks before a close that would interrupt work. For example, after a yes during the CSP download
// the explanation is read again: if it is the same, the window closes; if the run has reached the
// integrity check, the text differs and the question returns; if it is empty, nothing more is
// asked. A close that cannot be vetoed skips the questions.
void MasterFrameWx::OnClose(wxCloseEvent& event) {
  // The run goes on behind the question: what the answer was given to is
  // read again, and a stage that now loses other work is asked about anew.
  wxString answered;
  for (wxString explanation = event.CanVeto() ? CloseExplanation() : wxString();
       !explanation.empty() && explanation != answered; explanation = CloseExplanation()) {
    wxMessageDialog question(this, explanation + " " + _("Are you sure you want to exit?"), _("Exit Quenvar Master?"),
                             wxYES_NO);
    question.SetYesNoLabels(_("Yes"), _("No"));
    if (question.ShowModal() == wxID_NO) {
      event.Veto();
      return;
    }
    answered = explanation;
  }
  // Reached only when the close goes ahead, so the controller hears of it once and never after a
  // no.
  controller_->OnClose();
  // Lets wx's own close handler run, which destroys the frame.
  event.Skip();
}
