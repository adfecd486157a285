#pragma once
#include <glib.h>
#include <wx/string.h>

// Texts from outside (a server's headers, a file name it suggests) may carry
// characters that a reader cannot see: control characters move the cursor
// or end a string early, format characters (bidirectional marks, zero-width
// joiners and spaces, tags) reorder or hide what is shown, so that
// "gpj.exe" reads as "exe.jpg", and line separators break a line.
inline bool IsHiddenCharacter(wxUniChar c) {
  switch (g_unichar_type(static_cast<gunichar>(c.GetValue()))) {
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

inline bool HasHiddenCharacters(const wxString& text) {
  for (wxUniChar c : text)
    if (IsHiddenCharacter(c)) return true;
  return false;
}

// The text with each hidden character written as its code ("\x1B",
// "\u202E", "\U000E0041"), so that the reader sees that it is there.
inline wxString WithHiddenCharactersShown(const wxString& text) {
  wxString shown;
  for (wxUniChar c : text) {
    const unsigned code = c.GetValue();
    if (!IsHiddenCharacter(c)) {
      shown += c;
    } else if (code < 0x100) {
      shown += wxString::Format("\\x%02X", code);
    } else if (code < 0x10000) {
      shown += wxString::Format("\\u%04X", code);
    } else {
      shown += wxString::Format("\\U%08X", code);
    }
  }
  return shown;
}
