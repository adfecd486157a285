#pragma once
#include <wx/string.h>

// Texts from outside (a server's headers, a file name it suggests) may carry
// characters that a reader cannot see: control characters move the cursor
// or end a string early, and bidirectional marks reorder what is shown, so
// that "gpj.exe" reads as "exe.jpg".
inline bool IsHiddenCharacter(wxUniChar c) {
  const wxUint32 code = c.GetValue();
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  const bool bidi = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                    (code >= 0x2066 && code <= 0x2069);
  return control || bidi;
}

inline bool HasHiddenCharacters(const wxString& text) {
  for (wxUniChar c : text)
    if (IsHiddenCharacter(c)) return true;
  return false;
}

// The text with each hidden character written as its code, "\x1B" or
// "\u202E", so that the reader sees that it is there.
inline wxString WithHiddenCharactersShown(const wxString& text) {
  wxString shown;
  for (wxUniChar c : text) {
    const wxUint32 code = c.GetValue();
    if (!IsHiddenCharacter(c)) {
      shown += c;
    } else if (code < 0x100) {
      shown += wxString::Format("\\x%02X", static_cast<unsigned>(code));
    } else {
      shown += wxString::Format("\\u%04X", static_cast<unsigned>(code));
    }
  }
  return shown;
}
