#pragma once
#include <vector>

#include <wx/panel.h>

#include "core/master_enums.h"

class StageStateView;

// The column of six stage rows of the main window.
class ProgressPanel : public wxPanel {
 public:
  explicit ProgressPanel(wxWindow* parent);
  ~ProgressPanel() override;

  void SetStageState(Stage stage, StageState state);
  void ShowBrowserStage(bool show);
  void ResetProgress();

 private:
  StageStateView* RowOf(Stage stage) const;

  std::vector<StageStateView*> rows_;
};
