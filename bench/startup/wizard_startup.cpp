// The wizard's start-up as its own application object does it (language,
// catalog, icons, the controller with its window and the browser probes),
// ending once the window's panel has been painted. Prints the peak resident
// memory in KiB.
#include <wx/toplevel.h>

#include "app/qvmaster_app.h"
#include "common/fail_on_assert.h"
#include "startup/first_paint_exit.h"

// Outside any unnamed namespace: the application macro declares wxGetApp().
class StartupApp : public MyApp {
 public:
  bool OnInit() override {
    FailOnAssert();
    if (!MyApp::OnInit()) return false;
    FirstPaintExit::Watch(wxTopLevelWindows.GetFirst()->GetData()->GetChildren().front());
    return true;
  }
};

wxIMPLEMENT_APP(StartupApp);
