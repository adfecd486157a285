#pragma once
#include <string>

#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

namespace qvtest {

// Clicks a control with the real mouse (through the X test extension) and
// waits until the click has been delivered.
void Click(wxWindow* control);
// Types ASCII text into an entry with the real keyboard; fails unless the
// entry then ends with the text.
testing::AssertionResult TypeInto(wxTextCtrl* entry, const std::string& text);
// Presses and releases one key on the real keyboard.
void PressKey(int keycode, int modifiers = 0);
// Replaces an entry's text as a paste would: one change event.
void PasteInto(wxTextCtrl* entry, const wxString& text);
// Chooses a radio item as the user's choice arrives from the toolkit.
void Choose(wxRadioBox* radio, int index);
// Asks a window to close as the window manager's close box does.
void RequestClose(wxTopLevelWindow* window);

// Saves a picture of a window (or, given none, of the whole screen) under
// the artifacts directory and returns its path.
std::string SaveScreenshot(wxTopLevelWindow* window, const std::string& name);

}  // namespace qvtest
