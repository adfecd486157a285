/*
 * Sorts the main window's controls by their dynamic type in one depth-first walk at construction,
 * and answers later questions from the stored pointers. The walk follows the child lists, so the
 * order of the children decides which entry, button or row an accessor returns. The pointers are
 * borrowed from the window: a probe must not be used after the window is gone, and it does not
 * know controls added after its construction. States, colours and texts are read from the live
 * controls at each call, but the close box is read from the X server, where the window manager
 * finds it.
 */
#include "harness/main_window_probe.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "ui/master_view_wx.h"
#include "ui/qv_text_ctrl.h"
#include "ui/stage_state_view.h"
#include "ui/window_vocabulary.h"

namespace qvtest {

namespace {

// Visits a parent before its own children and siblings in list order; `window` itself is not
// visited.
template <class Visit>
void Walk(wxWindow* window, const Visit& visit) {
  for (wxWindow* child : window->GetChildren()) {
    visit(child);
    Walk(child, visit);
  }
}

char ColourClass(const wxColour& colour, const wxColour& background) {
  if (colour == LogColour(SuccessColour(), background)) return 'G';
  if (colour == LogColour(ErrorColour(), background)) return 'R';
  return 'P';
}

}  // namespace

MainWindowProbe::MainWindowProbe(MasterFrameWx* frame) : frame_(frame) {
  Walk(frame, [this](wxWindow* w) {
    // The message area is a wxTextCtrl too, so its own type is asked for first; otherwise it would
    // land among the entries and could shift their indices.
    if (auto* area = dynamic_cast<qv::TextCtrl*>(w)) {
      messages_ = area;
    } else if (auto* entry = dynamic_cast<wxTextCtrl*>(w)) {
      entries_.push_back(entry);
    } else if (auto* button = dynamic_cast<wxButton*>(w)) {
      buttons_.push_back(button);
    } else if (auto* row = dynamic_cast<StageStateView*>(w)) {
      rows_.push_back(row);
    } else if (auto* radio = dynamic_cast<wxRadioBox*>(w)) {
      radio_ = radio;
    } else if (auto* gauge = dynamic_cast<wxGauge*>(w)) {
      gauge_ = gauge;
    } else if (gauge_ != nullptr && transferLine_ == nullptr && typeid(*w) == typeid(wxStaticText)) {
      // The first plain text after the progress bar.
      transferLine_ = static_cast<wxStaticText*>(w);
    }
  });
}

// Stage values count from 1, so stage 1 is rows_[0]. A value of 0 wraps to the largest size_t, and
// at() throws.
StageStateView* MainWindowProbe::Row(Stage stage) const { return rows_.at(static_cast<size_t>(stage) - 1); }

RowShows MainWindowProbe::RowState(Stage stage) const {
  RowShows shown;
  size_t index = 0;
  for (wxWindow* child : Row(stage)->GetChildren()) {
    if (dynamic_cast<wxStaticBitmap*>(child) == nullptr) continue;
    if (child->IsShown()) {
      // `index` counts the bitmaps, hidden ones included, so the place of the shown circle picks
      // its state. A second shown circle makes the answer empty.
      if (shown.has_value() || index >= kRowStates.size()) return std::nullopt;
      shown = kRowStates[index];
    }
    ++index;
  }
  return shown;
}

Rows MainWindowProbe::RowStates() const {
  Rows states;
  for (const StageRow& row : kStageRows) states.push_back(RowState(row.stage));
  return states;
}

bool MainWindowProbe::RowLabelEnabled(Stage stage) const {
  for (wxWindow* child : Row(stage)->GetChildren()) {
    if (dynamic_cast<wxStaticText*>(child) != nullptr) return child->IsEnabled();
  }
  return false;
}

bool MainWindowProbe::RowShown(Stage stage) const { return Row(stage)->IsShown(); }

std::string MainWindowProbe::ColouredLog(long from) const {
  std::string result;
  // No colour class is 0, so the first character always gets a mark: a success "ab" followed by a
  // plain "c" gives "[G]ab[P]c".
  char current = 0;
  const wxString text = messages_->GetValue();
  for (long pos = from; pos < static_cast<long>(text.length()); ++pos) {
    wxTextAttr style;
    messages_->GetStyle(pos, style);
    const char colour =
        ColourClass(style.HasTextColour() ? style.GetTextColour() : wxColour(), messages_->GetBackgroundColour());
    if (colour != current) {
      result += std::string("[") + colour + "]";
      current = colour;
    }
    result += wxString(text[pos]).utf8_string();
  }
  return result;
}

bool MainWindowProbe::CloseAllowed() const {
  // The toolkit passes the close box's state to the window manager as Motif
  // hints: flags, functions, decorations, input mode, status.
  constexpr unsigned long kHintFunctions = 1;
  constexpr unsigned long kFunctionAll = 1;
  constexpr unsigned long kFunctionClose = 1 << 5;
  GdkWindow* gdkWindow = gtk_widget_get_window(frame_->GetHandle());
  if (gdkWindow == nullptr) return true;
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  // True means the atom is not created: None says that no client has named it yet, so no window
  // can carry such hints.
  const Atom hintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", True);
  if (hintsAtom == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, GDK_WINDOW_XID(gdkWindow), hintsAtom, 0, 5, False, AnyPropertyType, &type, &format,
                     &count, &after, &data);
  bool allowed = true;
  if (data != nullptr && count >= 2) {
    // Xlib hands out 32-bit properties as an array of unsigned long, even where a long has 64
    // bits.
    const auto* hints = reinterpret_cast<const unsigned long*>(data);
    if (hints[0] & kHintFunctions) {
      const bool all = hints[1] & kFunctionAll;
      const bool close = hints[1] & kFunctionClose;
      // With the "all" bit set, the other bits name what is taken away: 33 (1 + 32) forbids
      // closing, 32 alone allows it, and 0 forbids it.
      allowed = all ? !close : close;
    }
  }
  if (data != nullptr) XFree(data);
  return allowed;
}

MasterFrameWx* FindMainWindow() {
  for (wxWindow* top : wxTopLevelWindows) {
    if (auto* frame = dynamic_cast<MasterFrameWx*>(top); frame != nullptr && !frame->IsBeingDeleted()) return frame;
  }
  return nullptr;
}

}  // namespace qvtest
