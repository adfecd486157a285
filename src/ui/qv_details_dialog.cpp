/*
 * Shows a text in a read-only control and lets the user copy or save it. The constructor builds
 * the control and the buttons, then hands over to SetText, which fills the control and sizes the
 * dialog. Copying and saving both read the control, so they give what was last set.
 */
#include "ui/qv_details_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>

#include "ui/accessible.h"
#include "ui/qv_text_ctrl.h"

namespace qv {

DetailsDialog::DetailsDialog(wxWindow* parent, const wxString& title, const wxString& text)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, wxDialogNameStr),
      text_(new TextCtrl(this, wxString(), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH | wxTE_DONTWRAP, 12)) {
  // Replaces the font that TextCtrl sets for itself. It has to come before SetText, which measures
  // the text in this font.
  text_->SetFont(wxFont(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(),
                        wxFONTENCODING_DEFAULT));
  SetAccessibleName(text_, title);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text_, 1, wxEXPAND | wxALL, 10);
  sizer->Add(BuildButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  // Comes last because Fit and GetBestSize work from the sizer and the buttons.
  SetText(text);
}

DetailsDialog::~DetailsDialog() = default;

wxSizer* DetailsDialog::BuildButtons() {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* copy = new wxButton(this, wxID_COPY, _("Copy"));
  copy->Bind(wxEVT_BUTTON, &DetailsDialog::OnCopy, this);
  buttons->Add(copy, 0, wxRIGHT, 10);
  // The ellipsis says that a chooser follows; the key is UTF-8 whatever the
  // locale.
  auto* save = new wxButton(this, wxID_SAVE, wxGetTranslation(wxString::FromUTF8(wxTRANSLATE("Save\u2026"))));
  save->Bind(wxEVT_BUTTON, &DetailsDialog::OnSave, this);
  buttons->Add(save, 0, 0, 0);
  buttons->AddStretchSpacer();
  // wxDialog closes itself on wxID_OK, so no handler is bound. The spacer before it pushes it to
  // the right edge.
  buttons->Add(new wxButton(this, wxID_OK, wxString()), 0, 0, 0);
  return buttons;
}

wxString DetailsDialog::GetSuggestedFileName() {
  return "quenvar-master-details-" + wxDateTime::Today().FormatISODate() + ".txt";
}

void DetailsDialog::OnCopy(wxCommandEvent&) {
  wxClipboardLocker clipboard;
  // Another program may hold the clipboard; then nothing is copied. Once opened, it is closed by
  // the locker's destructor.
  if (!clipboard) return;
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(text_->GetValue()));
}

void DetailsDialog::OnSave(wxCommandEvent&) {
  wxFileDialog chooser(this, _("Save the details"), wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Documents),
                       GetSuggestedFileName(), _("Text files (*.txt)|*.txt"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // The chooser has already asked about replacing an existing file; SaveTo overwrites without
  // asking.
  if (chooser.ShowModal() == wxID_OK) SaveTo(chooser.GetPath());
}

bool DetailsDialog::SaveTo(const wxString& path) {
  wxFFile file;
  const bool written = [&] {
    wxLogNull quiet;
    // Stops at the first step that fails. Close counts too, because buffered text may reach the
    // disk only then. wxLogNull silences wx's own error messages just inside this lambda, so the
    // user gets the one below.
    return file.Open(path, "w") && file.Write(text_->GetValue(), wxConvUTF8) && file.Close();
  }();
  if (!written) {
    wxMessageDialog(this, wxString::Format(_("The details could not be saved to %s."), path), GetTitle(),
                    wxOK | wxICON_ERROR)
        .ShowModal();
  }
  return written;
}

void DetailsDialog::SetText(const wxString& text) {
  text_->SetValue(text);
  // Brings the beginning of the text into view.
  text_->ShowPosition(0);
  wxClientDC dc(text_);
  dc.SetFont(text_->GetFont());
  const wxSize letter = dc.GetTextExtent("W");
  // The control does not wrap, so the longest line sets the width. With 8 by 16 pixel letters, 40
  // lines of up to 80 characters measure 640 by 640, and the area becomes 648 by 656.
  const wxSize whole = dc.GetMultiLineTextExtent(text);
  // One character and one line more than the text, as a margin.
  const wxSize area(whole.x + letter.x, whole.y + letter.y);
  wxSize size = text_->GetSizeFromTextSize(area);
  if (size == wxDefaultSize) size = area;
  text_->SetMinSize(size);
  Fit();
  const wxRect workArea = wxDisplay(this).GetClientArea();
  wxSize best = GetBestSize();
  // Each side is cut separately: a best height of 1400 on a work area of 1040 becomes 1040, while
  // a width that fits is kept. The control scrolls over the rest.
  best.x = std::min(best.x, workArea.width);
  best.y = std::min(best.y, workArea.height);
  SetSize(-1, -1, best.x, best.y, wxSIZE_USE_EXISTING);
}

}  // namespace qv
