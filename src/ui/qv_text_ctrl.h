#pragma once
#include <wx/textctrl.h>

namespace qv {

// A text control in a font of a chosen size, at least seven lines high
// unless told otherwise.
class TextCtrl : public wxTextCtrl {
 public:
  TextCtrl(wxWindow* parent, const wxString& value, long style, unsigned int pointSize);
  ~TextCtrl() override;

  int MinimumLines() const { return minimumLines_; }
  void SetMinimumLines(int lines);

 private:
  int minimumLines_ = 0;
};

}  // namespace qv
