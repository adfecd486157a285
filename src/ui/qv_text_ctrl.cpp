/*
 * Gives a text control its font first and then a minimum height in lines of that font.
 */
#include "ui/qv_text_ctrl.h"

namespace qv {

namespace {
constexpr int kMinimumLines = 7;
}

TextCtrl::TextCtrl(wxWindow* parent, const wxString& value, long style, unsigned int pointSize)
    : wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                 wxTextCtrlNameStr) {
  SetFont(wxFont(wxFontInfo(static_cast<double>(pointSize))));
  SetMinimumLines(kMinimumLines);
}

TextCtrl::~TextCtrl() = default;

void TextCtrl::SetMinimumLines(int lines) {
  minimumLines_ = lines;
  int lineHeight = 0;
  GetTextExtent("W", nullptr, &lineHeight);
  // Seven lines of 20 pixels make 140, plus the borders; the width stays unconstrained. A later
  // font change needs another call.
  SetMinSize(ClientToWindowSize(wxSize(wxDefaultCoord, lines * lineHeight)));
}

}  // namespace qv
