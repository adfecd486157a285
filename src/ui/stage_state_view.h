#pragma once
#include <array>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "core/master_enums.h"

class wxStaticBitmap;

namespace qv {
class StaticText;
}

// One row of the progress panel: a coloured circle for the stage's state
// and the stage's name, greyed out while the stage is pending. Assistive
// technologies read it as a list item that says the state in words.
class StageStateView : public wxWindow {
 public:
  StageStateView(wxWindow* parent, const wxString& name);
  ~StageStateView() override;

  // A row shows, it is not worked: the keyboard passes it by.
  bool AcceptsFocus() const override { return false; }

  void SetState(StageState state);
  wxBitmap DrawCircle(StageState state) const;

 private:
  void ShowOnly(StageState state);

  // Indexed by StageState: Pending, InProgress, Succeeded, Failed.
  std::array<wxStaticBitmap*, 4> circles_{};
  qv::StaticText* label_;
};
