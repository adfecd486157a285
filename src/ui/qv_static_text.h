#pragma once
#include <wx/stattext.h>

namespace qv {

// A static text in the GUI font at a chosen size that never becomes
// narrower than its first label, unless it is told to wrap: then it wraps
// its label at the width given and is as large as the wrapped label.
class StaticText : public wxStaticText {
 public:
  StaticText(wxWindow* parent, const wxString& label, int pointSize, long style);
  ~StaticText() override;

  // The label as given, without the line breaks of wrapping.
  const wxString& Text() const { return text_; }
  // Shows a new label, wrapped at the width of the one before.
  void SetText(const wxString& text);
  // Wraps the label at `width` pixels from now on.
  void WrapAt(int width);
  // The width of the label on one line.
  int OneLineWidth() const;

 private:
  void ShowWrapped();

  wxString text_;
  int wrapWidth_ = 0;
};

}  // namespace qv
