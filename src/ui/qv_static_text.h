#pragma once
#include <wx/stattext.h>

namespace qv {

// A static text in the GUI font at a chosen size that never becomes
// narrower than its first label.
class StaticText : public wxStaticText {
 public:
  StaticText(wxWindow* parent, const wxString& label, int pointSize, long style);
  ~StaticText() override;
};

}  // namespace qv
