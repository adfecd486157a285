#pragma once
#include <wx/dialog.h>

namespace qv {

class TextCtrl;

// A resizable modal dialog showing a long text in a fixed-pitch font, as
// large as the text needs but never larger than the screen's work area. The
// text can be copied to the clipboard, or saved to a file of the user's
// choice, to hand it on.
class DetailsDialog : public wxDialog {
 public:
  DetailsDialog(wxWindow* parent, const wxString& title, const wxString& text);
  ~DetailsDialog() override;

  void SetText(const wxString& text);
  // The name the file chooser suggests: with the day's date, so that
  // details saved on different days keep apart.
  static wxString GetSuggestedFileName();
  // Writes the text to `path` in UTF-8; says so in a message when it
  // cannot.
  bool SaveTo(const wxString& path);

 private:
  wxSizer* BuildButtons();
  void OnCopy(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);

  TextCtrl* text_;
};

}  // namespace qv
