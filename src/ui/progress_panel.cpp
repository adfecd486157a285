/*
 * Shows one row per entry of kStageRows and routes each stage's state to its row. The rows are
 * child windows that wx destroys with the panel; rows_ only refers to them.
 */
#include "ui/progress_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/accessible.h"
#include "ui/stage_state_view.h"
#include "ui/window_vocabulary.h"

ProgressPanel::ProgressPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (const StageRow& stageRow : kStageRows) {
    auto* row = new StageStateView(this, wxGetTranslation(stageRow.label));
    rows_.push_back(row);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
  }
  SetSizer(sizer);
  SetAccessibleRole(this, AccessibleRole::List);
  SetAccessibleName(this, _("Installation steps"));
}

ProgressPanel::~ProgressPanel() = default;

// Stage values start at 1, so value 1 is rows_[0]. The order of kStageRows must therefore match
// the enum, and a value outside it would index past the vector.
StageStateView* ProgressPanel::RowOf(Stage stage) const {
  return rows_[static_cast<size_t>(stage) - 1];
}

void ProgressPanel::SetStageState(Stage stage, StageState state) { RowOf(stage)->SetState(state); }

void ProgressPanel::ShowBrowserStage(bool show) {
  RowOf(Stage::BrowserDownload)->Show(show);
  RowOf(Stage::BrowserInstall)->Show(show);
  // Hidden rows leave gaps until the sizer runs again.
  Layout();
}

void ProgressPanel::ResetProgress() {
  for (StageStateView* row : rows_) row->SetState(StageState::Pending);
}
