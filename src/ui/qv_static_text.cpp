#include "ui/qv_static_text.h"

#include <wx/settings.h>

namespace qv {

StaticText::StaticText(wxWindow* parent, const wxString& label, int pointSize, long style)
    : wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxStaticTextNameStr) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(pointSize);
  SetFont(font);
  int width = 0;
  int height = 0;
  GetTextExtent(label, &width, &height);
  SetMinSize(ClientToWindowSize(wxSize(width, height)));
}

StaticText::~StaticText() = default;

}  // namespace qv
