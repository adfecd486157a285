/*
 * Shows a stage's state by switching between four circles that the constructor draws in advance.
 * SetState hands a state to ShowOnly, which shows that state's circle, hides the others, and
 * brings the label and the accessible name into step. The numeric value of a StageState serves as
 * the index into circles_ and kStateWords, so both depend on the order of the enum.
 */
#include "ui/stage_state_view.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "ui/accessible.h"
#include "ui/qv_static_text.h"
#include "ui/readable_colour.h"
#include "ui/window_vocabulary.h"

namespace {

// One pixel more than the circle, which is drawn from the top left corner, leaves room for its
// outline at the right and bottom.
constexpr int kBitmapSize = 13;
constexpr int kCircleSize = 12;

bool IsKnownState(StageState state) {
  return state == StageState::Pending || state == StageState::InProgress || state == StageState::Succeeded ||
         state == StageState::Failed;
}

wxColour CircleColour(StageState state, const wxColour& background) {
  const auto shown = [&background](wxStockGDI::Item item) {
    return ReadableOn(*wxStockGDI::GetColour(item), background, kGraphicContrast);
  };
  switch (state) {
    case StageState::Pending:
      return shown(wxStockGDI::COLOUR_LIGHTGREY);
    case StageState::InProgress:
      return shown(wxStockGDI::COLOUR_YELLOW);
    case StageState::Succeeded:
      return shown(wxStockGDI::COLOUR_GREEN);
    case StageState::Failed:
      return shown(wxStockGDI::COLOUR_RED);
  }
  // Only a value outside the four gets here; its circle would blend into the background.
  return background;
}

}  // namespace

StageStateView::StageStateView(wxWindow* parent, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr) {
  // The override below came too late for the window's creation, which asked
  // already whether the widget takes the focus.
  SetCanFocus(false);
  SetAccessibleRole(this, AccessibleRole::ListItem);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  for (StageState state : kRowStates) {
    auto* circle = new wxStaticBitmap(this, wxID_ANY, DrawCircle(state), wxDefaultPosition, wxDefaultSize, 0,
                                      wxStaticBitmapNameStr);
    circles_[static_cast<size_t>(state)] = circle;
    SetAccessibleName(circle, wxGetTranslation(kStateWords[static_cast<size_t>(state)]));
    sizer->Add(circle, 0, wxALIGN_CENTER | wxLEFT, 10);
  }
  label_ = new qv::StaticText(this, name, 12, 0);
  sizer->Add(label_, 0, wxLEFT, 10);
  // Needs the label and all four circles in place. Hidden circles take no room in the sizer, so
  // the name stands right after the single visible one.
  ShowOnly(StageState::Pending);
  SetSizer(sizer);
  Layout();
}

StageStateView::~StageStateView() = default;

void StageStateView::SetState(StageState state) {
  // Other values are ignored and the row keeps its last state; as an index they could reach past
  // the four entries.
  if (IsKnownState(state)) ShowOnly(state);
  Layout();
}

void StageStateView::ShowOnly(StageState state) {
  for (StageState each : kRowStates) circles_[static_cast<size_t>(each)]->Show(each == state);
  label_->Enable(state != StageState::Pending);
  const wxString words = wxGetTranslation(kStateWords[static_cast<size_t>(state)]);
  SetAccessibleName(this, label_->Text() + ": " + words);
  SetAccessibleDescription(this, words);
}

wxBitmap StageStateView::DrawCircle(StageState state) const {
  wxBitmap bitmap(kBitmapSize, kBitmapSize, wxBITMAP_SCREEN_DEPTH);
  wxMemoryDC memory(bitmap);
  {
    // The block ends this context before the bitmap is deselected, so that everything drawn has
    // reached the bitmap by then.
    wxGCDC dc(memory);
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const wxColour colour = CircleColour(state, background);
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.DrawEllipse(0, 0, kCircleSize, kCircleSize);
  }
  memory.SelectObject(wxNullBitmap);
  return bitmap;
}
