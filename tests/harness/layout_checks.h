#pragma once
#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace qvtest {

// Fails the test for every shown control below `root` that is smaller than
// what it shows: a static text narrower than its label, any other control
// smaller than its best size.
void ExpectNothingClipped(wxWindow* root);

// Whether the user sees the whole control now, within the work area, the
// window and the view of any panel that scrolls it.
testing::AssertionResult InView(wxWindow* control);

// Fails the test unless the window lies within the work area of its screen,
// and for every shown control of it that the user cannot see whole there:
// one outside the window's visible part that no scrolling brings in.
void ExpectEveryControlReachable(wxTopLevelWindow* window);

}  // namespace qvtest
