#pragma once
#include <wx/window.h>

namespace qvtest {

// Fails the test for every shown control below `root` that is smaller than
// what it shows: a static text narrower than its label, any other control
// smaller than its best size.
void ExpectNothingClipped(wxWindow* root);

}  // namespace qvtest
