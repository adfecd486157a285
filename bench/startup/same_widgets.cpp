// The closer reference of the start-up figures: the wizard's own window,
// every widget of it, with no controller, model or host probing behind it.
// It exits once the window's panel has been painted and prints its peak
// resident memory in KiB.
#include <wx/app.h>
#include <wx/image.h>

#include "common/fail_on_assert.h"
#include "startup/first_paint_exit.h"
#include "ui/master_view_wx.h"

// Outside any unnamed namespace: the application macro declares wxGetApp().
class SameWidgetsApp : public wxApp {
 public:
  bool OnInit() override {
    FailOnAssert();
    wxImage::AddHandler(new wxPNGHandler);
    auto* frame = new MasterFrameWx(nullptr);
    FirstPaintExit::Watch(frame->GetChildren().front());
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(SameWidgetsApp);
