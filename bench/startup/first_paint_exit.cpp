#include "startup/first_paint_exit.h"

#include <sys/resource.h>

#include <cstdio>

#include <wx/app.h>

void FirstPaintExit::Watch(wxWindow* window) {
  window->Bind(wxEVT_PAINT, [](wxPaintEvent& event) {
    event.Skip();
    // A second paint may come before the call below has run: the finish
    // line is crossed once.
    static bool crossed = false;
    if (crossed) {
      return;
    }
    crossed = true;
    wxTheApp->CallAfter([] {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("%ld\n", usage.ru_maxrss);
      std::fflush(stdout);
      wxTheApp->ExitMainLoop();
    });
  });
}
