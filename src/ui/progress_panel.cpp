#include "ui/progress_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/stage_state_view.h"

ProgressPanel::ProgressPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
  const wxString labels[] = {_("Download Quenvar CSP"), _("Integrity check"),
                             _("Quenvar CSP + CAdES installation"), _("Download browser"),
                             _("Install browser"), _("CAdES plug-in test")};
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (const wxString& label : labels) {
    auto* row = new StageStateView(this, label);
    rows_.push_back(row);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
  }
  SetSizer(sizer);
}

ProgressPanel::~ProgressPanel() = default;

StageStateView* ProgressPanel::RowOf(Stage stage) const {
  return rows_[static_cast<size_t>(stage) - 1];
}

void ProgressPanel::SetStageState(Stage stage, StageState state) { RowOf(stage)->SetState(state); }

void ProgressPanel::ShowBrowserStage(bool show) {
  RowOf(Stage::BrowserDownload)->Show(show);
  RowOf(Stage::BrowserInstall)->Show(show);
  Layout();
}

void ProgressPanel::ResetProgress() {
  for (StageStateView* row : rows_) row->SetState(StageState::Pending);
}
