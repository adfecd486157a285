#include "harness/layout_checks.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvtest {

void ExpectNothingClipped(wxWindow* root) {
  for (wxWindow* child : root->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    // A multi-line text scrolls what does not fit.
    if (auto* text = dynamic_cast<wxTextCtrl*>(child); text != nullptr && text->IsMultiLine()) continue;
    // The toolkit's best size of a static text adds a pixel of rounding
    // that the label does not need.
    const bool isText = dynamic_cast<wxStaticText*>(child) != nullptr;
    const wxSize needed = isText ? child->GetTextExtent(child->GetLabel()) : child->GetBestSize();
    const wxSize size = child->GetSize();
    EXPECT_TRUE(size.x >= needed.x && size.y >= needed.y)
        << child->GetClassInfo()->GetClassName() << " \"" << child->GetLabel() << "\" is " << size.x << "x"
        << size.y << ", needs " << needed.x << "x" << needed.y;
    ExpectNothingClipped(child);
  }
}

}  // namespace qvtest
