#pragma once
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/master_enums.h"

class MasterFrameWx;
class StageStateView;

namespace qvtest {

// What a stage's row shows: one state, or nothing when not exactly one
// circle is shown.
using RowShows = std::optional<StageState>;
using Rows = std::vector<RowShows>;
// Short names for tables of expected rows.
constexpr StageState P = StageState::Pending;
constexpr StageState I = StageState::InProgress;
constexpr StageState S = StageState::Succeeded;
constexpr StageState F = StageState::Failed;

// Finds the controls of the main window by their kind and order, and reads
// what a user sees of them.
class MainWindowProbe {
 public:
  explicit MainWindowProbe(MasterFrameWx* frame);

  MasterFrameWx* Frame() const { return frame_; }
  wxTextCtrl* NameEntry() const { return entries_.at(0); }
  wxTextCtrl* EmailEntry() const { return entries_.at(1); }
  wxButton* StartButton() const { return buttons_.front(); }
  wxButton* ActionButton() const { return buttons_.back(); }
  wxRadioBox* BrowserChoice() const { return radio_; }
  wxGauge* ProgressBar() const { return gauge_; }
  // The line under the progress bar.
  wxStaticText* TransferLine() const { return transferLine_; }
  wxTextCtrl* MessageArea() const { return messages_; }

  RowShows RowState(Stage stage) const;
  bool RowLabelEnabled(Stage stage) const;
  bool RowShown(Stage stage) const;
  // Every row's state, first to sixth.
  Rows RowStates() const;

  // The message log from a position on, with the colour of each run marked:
  // "[G]" success, "[R]" error, "[P]" any other colour.
  std::string ColouredLog(long from = 0) const;
  long LogEnd() const { return messages_->GetLastPosition(); }

  // Whether the window manager is allowed to offer the close box.
  bool CloseAllowed() const;

 private:
  StageStateView* Row(Stage stage) const;

  MasterFrameWx* frame_;
  std::vector<wxTextCtrl*> entries_;
  std::vector<wxButton*> buttons_;
  std::vector<StageStateView*> rows_;
  wxRadioBox* radio_ = nullptr;
  wxGauge* gauge_ = nullptr;
  wxStaticText* transferLine_ = nullptr;
  wxTextCtrl* messages_ = nullptr;
};

// The wizard's main window, unless it has gone (or is going).
MasterFrameWx* FindMainWindow();

}  // namespace qvtest
