/*
 * Acts on controls in a user's place. Clicks and keys go through wxUIActionSimulator as real
 * input, while pasting, choosing and closing work on the control directly. Real input comes back
 * through the event loop, so the helpers run the loop before they return, and a test can check the
 * effect at once.
 */
#include "harness/user_input.h"

#include <cstdlib>

#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "harness/wait.h"
#include "system/process/bounded_run.h"

// Last: Xlib's macros (None, Status) would rename what the others declare.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace qvtest {

void Click(wxWindow* control) {
  Settle();
  const wxRect rect = control->GetScreenRect();
  wxUIActionSimulator simulator;
  // The click goes to the middle of the control on the screen, so that point must be visible and
  // uncovered.
  simulator.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  PumpFor(50ms);
  simulator.MouseClick();
  PumpFor(100ms);
}

testing::AssertionResult TypeInto(wxTextCtrl* entry, const std::string& text) {
  Click(entry);
  entry->SetFocus();
  Settle();
  wxUIActionSimulator simulator;
  simulator.Text(text.c_str());
  return WaitFor(
      "the typed text in the entry", [&] { return entry->GetValue().EndsWith(wxString::FromUTF8(text)); }, 5s);
}

void PressKey(int keycode, int modifiers) {
  wxUIActionSimulator simulator;
  simulator.Char(keycode, modifiers);
  PumpFor(50ms);
}

void PasteInto(wxTextCtrl* entry, const wxString& text) {
  entry->SetValue(text);
  Settle();
}

void Choose(wxRadioBox* radio, int index) {
  radio->SetSelection(index);
  // SetSelection() sends no event, so the handlers would not learn of the choice without this one.
  wxCommandEvent event(wxEVT_RADIOBOX, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(index);
  radio->HandleWindowEvent(event);
  Settle();
}

void RequestClose(wxTopLevelWindow* window) {
  // False lets the window's close handler veto, so the window may still be open afterwards.
  window->Close(false);
  Settle();
}

std::string SaveScreenshot(wxTopLevelWindow* window, const std::string& name) {
  Settle();
  PumpFor(200ms);
  const char* dir = std::getenv("QV_ARTIFACTS_DIR");
  const wxString directory = dir != nullptr ? wxString(dir) : wxString("screenshots");
  wxFileName::Mkdir(directory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const wxString path = directory + "/" + name + ".png";
  wxString target = "root";
  if (window != nullptr) {
    GdkWindow* gdkWindow = gtk_widget_get_window(window->GetHandle());
    target = wxString::Format("0x%lx", static_cast<unsigned long>(GDK_WINDOW_XID(gdkWindow)));
  }
  const ChildResult shot = RunBounded({"import", "-window", target, path}, 30s, 4096, ChildErrors::WithOutput);
  // A failed picture is only reported on stderr; the test goes on, and the returned path may name
  // no file.
  if (!shot.Succeeded()) fprintf(stderr, "no screenshot %s: %s\n", path.utf8_str().data(), shot.output.c_str());
  return path.utf8_string();
}

}  // namespace qvtest
