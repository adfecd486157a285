#pragma once
#include <wx/window.h>

// Ends the event loop once a window has been painted for the first time,
// and prints the process's peak resident memory in KiB: a start-up
// benchmark's finish line.
class FirstPaintExit {
 public:
  static void Watch(wxWindow* window);
};
