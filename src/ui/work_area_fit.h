#pragma once
#include <vector>

#include <wx/scrolwin.h>

class wxStaticText;
class wxTopLevelWindow;

namespace qv {
class StaticText;
class TextCtrl;
}  // namespace qv

// Keeps a window's layout within the work area of its screen. Where the
// layout's minimum size fits there, nothing changes. Where it does not, what
// must give gives, in this order: the columns take the widths they need
// rather than equal shares, the texts wrap at a width that fits, the log
// gives up lines down to a few, and the panel scrolls whatever still does
// not fit, so that every control can be reached. Where the texts wrap, a
// status line of changing text keeps room for a second line.
class WorkAreaFit {
 public:
  // The panel holds the layout; the columns are a row of it.
  WorkAreaFit(wxTopLevelWindow* window, wxScrolledWindow* panel, wxSizer* columns, qv::TextCtrl* log,
              wxStaticText* statusLine);
  ~WorkAreaFit();

  // Fits the layout and makes the window as large as it, within the work
  // area, and no smaller.
  void SetSizeHints();
  // Fits the layout again after it has gained a control, grows the
  // window's height to it, never past the work area, and scrolls the control
  // into view; the window never shrinks here and keeps its width.
  void MakeRoom(wxWindow* gained);
  // Shows a text in the status line, wrapped at its width where the texts
  // wrap.
  void ShowStatus(const wxString& text);

 private:
  // The client size that the work area leaves the window.
  wxSize Room() const;
  wxSize LayoutMinimum() const;
  void OnSized(wxSizeEvent& event);
  void FitWithFrame();
  // Gives the window a client size, moving it up and left as far as it
  // would reach past the work area.
  void PlaceWithinWorkArea(const wxSize& client);
  void ScrollDownTo(wxWindow* control);
  void Squeeze(const wxSize& room);
  void NarrowTo(int width);
  void WrapTextsAt(int width);
  void ShareByNeed();
  void ShortenLogTo(int height);

  wxTopLevelWindow* window_;
  wxScrolledWindow* panel_;
  wxSizer* columns_;
  qv::TextCtrl* log_;
  wxStaticText* statusLine_;
  // The status line's text as given: a wrapped label holds line breaks.
  wxString status_;
  bool narrowed_ = false;
  std::vector<qv::StaticText*> texts_;
};
