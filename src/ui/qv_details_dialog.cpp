#include "ui/qv_details_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "ui/qv_text_ctrl.h"

namespace qv {

DetailsDialog::DetailsDialog(wxWindow* parent, const wxString& title, const wxString& text)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, wxDialogNameStr),
      text_(new TextCtrl(this, wxString(), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH | wxTE_DONTWRAP, 12)) {
  text_->SetFont(wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(),
                        wxFONTENCODING_DEFAULT));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text_, 1, wxEXPAND | wxALL, 10);
  sizer->Add(new wxButton(this, wxID_OK, wxString()), 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  SetText(text);
}

DetailsDialog::~DetailsDialog() = default;

void DetailsDialog::SetText(const wxString& text) {
  text_->SetValue(text);
  text_->ShowPosition(0);
  wxClientDC dc(text_);
  dc.SetFont(text_->GetFont());
  const wxSize letter = dc.GetTextExtent("W");
  const wxSize whole = dc.GetMultiLineTextExtent(text);
  // One character and one line more than the text, as a margin.
  const wxSize area(whole.x + letter.x, whole.y + letter.y);
  wxSize size = text_->GetSizeFromTextSize(area);
  if (size == wxDefaultSize) size = area;
  text_->SetMinSize(size);
  Fit();
  const wxRect workArea = wxDisplay(this).GetClientArea();
  wxSize best = GetBestSize();
  best.x = std::min(best.x, workArea.width);
  best.y = std::min(best.y, workArea.height);
  SetSize(-1, -1, best.x, best.y, wxSIZE_USE_EXISTING);
}

}  // namespace qv
