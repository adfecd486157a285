/*
 * Keeps the label as given in text_ beside the one shown, which may carry line breaks from
 * wrapping. Measuring and wrapping start from text_.
 */
#include "ui/qv_static_text.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace qv {

StaticText::StaticText(wxWindow* parent, const wxString& label, int pointSize, long style)
    : wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxStaticTextNameStr),
      text_(label) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(pointSize);
  SetFont(font);
  int width = 0;
  int height = 0;
  // Measured after SetFont, or the width would be that of another font.
  GetTextExtent(label, &width, &height);
  SetMinSize(ClientToWindowSize(wxSize(width, height)));
}

StaticText::~StaticText() = default;

void StaticText::SetText(const wxString& text) {
  text_ = text;
  if (wrapWidth_ > 0) {
    ShowWrapped();
  } else {
    SetLabel(text);
  }
}

void StaticText::WrapAt(int width) {
  wrapWidth_ = width;
  ShowWrapped();
}

int StaticText::OneLineWidth() const { return GetTextExtent(text_).x; }

void StaticText::ShowWrapped() {
  // Wrap writes its line breaks into the label, so the unbroken text is restored first; otherwise
  // breaks from a narrower width would remain.
  SetLabel(text_);
  Wrap(wrapWidth_);
  SetMinSize(ClientToWindowSize(wxClientDC(this).GetMultiLineTextExtent(GetLabel())));
  InvalidateBestSize();
}

}  // namespace qv
