#pragma once
#include <glib.h>

// Texts from outside (a server's headers, a file name it suggests) may carry
// characters that a reader cannot see: control characters move the cursor
// or end a string early, format characters (bidirectional marks, zero-width
// joiners and spaces, tags) reorder or hide what is shown, so that
// "gpj.exe" reads as "exe.jpg", and line separators break a line. Plain
// GLib, for the parts that do without the toolkit.
inline bool IsHiddenCodePoint(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SURROGATE:
      return true;
    default:
      return false;
  }
}
