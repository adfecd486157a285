// The reference of the start-up figures: a bare frame with one panel, built
// with the same toolkit as the wizard. It exits once the panel has been
// painted and prints its peak resident memory in KiB.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "common/fail_on_assert.h"
#include "startup/first_paint_exit.h"

// Outside any unnamed namespace: the application macro declares wxGetApp().
class BareApp : public wxApp {
 public:
  bool OnInit() override {
    FailOnAssert();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
    FirstPaintExit::Watch(new wxPanel(frame));
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(BareApp);
