#pragma once
#include <wx/string.h>

#include "core/hidden_character.h"

inline bool IsHiddenCharacter(wxUniChar c) { return IsHiddenCodePoint(static_cast<gunichar>(c.GetValue())); }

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
