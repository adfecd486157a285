#include "harness/layout_checks.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "harness/wait.h"

namespace qvtest {

namespace {

std::string Describe(wxWindow* control) {
  return wxString(control->GetClassInfo()->GetClassName()).utf8_string() + " \"" + control->GetLabel().utf8_string() + "\"";
}

std::string Describe(const wxRect& rect) {
  return std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
         std::to_string(rect.y);
}

// What a control needs to show whole: a static text its label (the
// toolkit's best size of one adds a pixel of rounding that the label does
// not need), a panel nothing along the directions it scrolls in, any other
// control its best size.
wxSize Needed(wxWindow* control) {
  if (dynamic_cast<wxStaticText*>(control) != nullptr) return control->GetTextExtent(control->GetLabel());
  wxSize needed = control->GetBestSize();
  if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(control)) {
    int unitX = 0;
    int unitY = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitX > 0) needed.x = 0;
    if (unitY > 0) needed.y = 0;
  }
  return needed;
}

wxScrolledWindow* ScrollingAncestor(wxWindow* control) {
  for (wxWindow* parent = control->GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent)) return scrolled;
  }
  return nullptr;
}

// Scrolls the control's top left corner as near to the top left of the
// view as the scrolling allows, as the user would with the scroll bars.
void ScrollTo(wxScrolledWindow* scrolled, wxWindow* control) {
  const wxPoint inView = control->GetScreenPosition() - scrolled->GetScreenPosition();
  const wxPoint inPanel = scrolled->CalcUnscrolledPosition(inView);
  int unitX = 0;
  int unitY = 0;
  scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
  scrolled->Scroll(unitX > 0 ? inPanel.x / unitX : -1, unitY > 0 ? inPanel.y / unitY : -1);
  Settle();
}

// Where the control could be seen on the screen: the window's client area
// within the work area, and within the view of the panel that scrolls it.
wxRect Seen(wxWindow* control) {
  auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
  wxRect seen(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
  seen.Intersect(wxDisplay(window).GetClientArea());
  if (wxScrolledWindow* scrolled = ScrollingAncestor(control))
    seen.Intersect(wxRect(scrolled->GetScreenPosition(), scrolled->GetClientSize()));
  return seen;
}

void ExpectReachable(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    wxScrolledWindow* scrolled = ScrollingAncestor(child);
    if (scrolled != nullptr && !InView(child)) ScrollTo(scrolled, child);
    EXPECT_TRUE(InView(child));
    ExpectReachable(child);
  }
}

}  // namespace

void ExpectNothingClipped(wxWindow* root) {
  for (wxWindow* child : root->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    // A multi-line text scrolls what does not fit.
    if (auto* text = dynamic_cast<wxTextCtrl*>(child); text != nullptr && text->IsMultiLine()) continue;
    const wxSize needed = Needed(child);
    const wxSize size = child->GetSize();
    EXPECT_TRUE(size.x >= needed.x && size.y >= needed.y)
        << Describe(child) << " is " << size.x << "x" << size.y << ", needs " << needed.x << "x" << needed.y;
    ExpectNothingClipped(child);
  }
}

testing::AssertionResult InView(wxWindow* control) {
  const wxRect rect = control->GetScreenRect();
  const wxRect seen = Seen(control);
  if (seen.Contains(rect)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Describe(control) << " lies at " << Describe(rect) << ", the window shows "
                                     << Describe(seen);
}

void ExpectEveryControlReachable(wxTopLevelWindow* window) {
  const wxRect area = wxDisplay(window).GetClientArea();
  const wxRect frame = window->GetScreenRect();
  EXPECT_TRUE(area.Contains(frame)) << "the window lies at " << Describe(frame) << ", the work area is "
                                    << Describe(area);
  ExpectReachable(window);
}

}  // namespace qvtest
