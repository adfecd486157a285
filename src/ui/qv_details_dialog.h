#pragma once
#include <wx/dialog.h>

namespace qv {

class TextCtrl;

// A resizable modal dialog showing a long text in a fixed-pitch font, as
// large as the text needs but never larger than the screen's work area.
class DetailsDialog : public wxDialog {
 public:
  DetailsDialog(wxWindow* parent, const wxString& title, const wxString& text);
  ~DetailsDialog() override;

  void SetText(const wxString& text);

 private:
  TextCtrl* text_;
};

}  // namespace qv
