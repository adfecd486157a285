#include "ui/work_area_fit.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "ui/qv_static_text.h"
#include "ui/qv_text_ctrl.h"

namespace {

// A log of fewer lines no longer shows what a step said.
constexpr int kLeastLogLines = 3;
// Texts are wrapped no narrower, in average characters.
constexpr int kNarrowestWrap = 20;
constexpr int kScrollStep = 10;

void CollectTexts(wxWindow* parent, std::vector<qv::StaticText*>& texts) {
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* text = dynamic_cast<qv::StaticText*>(child)) texts.push_back(text);
    CollectTexts(child, texts);
  }
}

}  // namespace

WorkAreaFit::WorkAreaFit(wxTopLevelWindow* window, wxScrolledWindow* panel, wxSizer* columns, qv::TextCtrl* log,
                         wxStaticText* statusLine)
    : window_(window), panel_(panel), columns_(columns), log_(log), statusLine_(statusLine) {
  CollectTexts(panel, texts_);
  window_->Bind(wxEVT_SIZE, &WorkAreaFit::OnSized, this);
}

WorkAreaFit::~WorkAreaFit() {
  // The window outlives this; a size event in its teardown finds no one.
  window_->Unbind(wxEVT_SIZE, &WorkAreaFit::OnSized, this);
}

void WorkAreaFit::SetSizeHints() {
  Squeeze(Room());
  // The toolkit keeps the window within the work area too, the scrolling
  // panel making up for the difference.
  panel_->GetSizer()->SetSizeHints(window_);
}

void WorkAreaFit::MakeRoom(wxWindow* gained) {
  const wxSize room = Room();
  Squeeze(room);
  panel_->Layout();
  const wxSize client = window_->GetClientSize();
  const int height = std::min(LayoutMinimum().y, room.y);
  if (height > client.y) PlaceWithinWorkArea(wxSize(client.x, height));
  ScrollDownTo(gained);
}

void WorkAreaFit::OnSized(wxSizeEvent& event) {
  event.Skip();
  // The first window of a session learns the size of the window manager's
  // frame around it only once shown, and may then reach past the work area:
  // it fits again, with the frame, once the toolkit has done with the news.
  // Whatever comes later is the user's or the window manager's doing.
  if (!window_->IsShownOnScreen() || window_->GetSize() == window_->GetClientSize()) return;
  window_->Unbind(wxEVT_SIZE, &WorkAreaFit::OnSized, this);
  if (!wxDisplay(window_).GetClientArea().Contains(window_->GetRect())) window_->CallAfter([this] { FitWithFrame(); });
}

void WorkAreaFit::FitWithFrame() {
  const wxSize room = Room();
  Squeeze(room);
  panel_->Layout();
  const wxSize minimum = LayoutMinimum();
  window_->SetMinClientSize(wxSize(std::min(minimum.x, room.x), std::min(minimum.y, room.y)));
  const wxSize client = window_->GetClientSize();
  PlaceWithinWorkArea(wxSize(std::min(client.x, room.x), std::min(client.y, room.y)));
}

void WorkAreaFit::ScrollDownTo(wxWindow* control) {
  int unit = 0;
  panel_->GetScrollPixelsPerUnit(nullptr, &unit);
  if (unit == 0) return;
  const int bottom = panel_->CalcUnscrolledPosition(control->GetRect().GetBottomLeft()).y;
  const int shownBottom = panel_->CalcUnscrolledPosition(wxPoint(0, panel_->GetClientSize().y - 1)).y;
  if (bottom > shownBottom) panel_->Scroll(-1, (bottom + 1 - panel_->GetClientSize().y + unit - 1) / unit);
}

void WorkAreaFit::PlaceWithinWorkArea(const wxSize& client) {
  const wxRect area = wxDisplay(window_).GetClientArea();
  const wxPoint at = window_->GetPosition();
  const wxSize size = window_->ClientToWindowSize(client);
  // Size and place at once: a move alone would restore the size that the
  // toolkit has not yet heard the window manager confirm.
  window_->SetSize(std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x)),
                   std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y)), size.x, size.y);
}

void WorkAreaFit::ShowStatus(const wxString& text) {
  if (status_ == text) return;
  status_ = text;
  statusLine_->SetLabel(text);
  if (narrowed_) statusLine_->Wrap(statusLine_->GetClientSize().x);
}

wxSize WorkAreaFit::Room() const {
  return window_->WindowToClientSize(wxDisplay(window_).GetClientArea().GetSize());
}

wxSize WorkAreaFit::LayoutMinimum() const { return panel_->GetSizer()->GetMinSize(); }

void WorkAreaFit::Squeeze(const wxSize& room) {
  if (LayoutMinimum().x > room.x) NarrowTo(room.x);
  if (LayoutMinimum().y > room.y) ShortenLogTo(room.y);
  const wxSize minimum = LayoutMinimum();
  if (minimum.x > room.x || minimum.y > room.y)
    panel_->SetScrollRate(minimum.x > room.x ? kScrollStep : 0, minimum.y > room.y ? kScrollStep : 0);
}

void WorkAreaFit::NarrowTo(int width) {
  if (!narrowed_) {
    const wxSize status = statusLine_->GetEffectiveMinSize();
    statusLine_->SetMinSize(wxSize(status.x, 2 * status.y));
    narrowed_ = true;
  }
  ShareByNeed();
  if (LayoutMinimum().x <= width) return;
  // Where a wrapping fits, one lies between these two; halve the gap.
  // (Wrapped lines are not always narrower for a narrower width, so this
  // is the widest found, not always the widest there is.) Where none does,
  // a control that cannot wrap is too wide, and the panel scrolls.
  int fits = kNarrowestWrap * panel_->GetCharWidth();
  int tooWide = 0;
  for (const qv::StaticText* text : texts_) tooWide = std::max(tooWide, text->OneLineWidth());
  while (tooWide - fits > 1) {
    const int middle = (fits + tooWide) / 2;
    WrapTextsAt(middle);
    (LayoutMinimum().x <= width ? fits : tooWide) = middle;
  }
  WrapTextsAt(fits);
}

void WorkAreaFit::WrapTextsAt(int width) {
  for (qv::StaticText* text : texts_) text->WrapAt(width);
  ShareByNeed();
}

void WorkAreaFit::ShareByNeed() {
  // Each column as wide as it needs, so that the wider one does not force
  // its width on the other; extra width is still shared by both.
  for (wxSizerItem* column : columns_->GetChildren()) column->SetProportion(column->CalcMin().x);
}

void WorkAreaFit::ShortenLogTo(int height) {
  for (int lines = log_->MinimumLines() - 1; lines >= kLeastLogLines && LayoutMinimum().y > height; --lines)
    log_->SetMinimumLines(lines);
}
