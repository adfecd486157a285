#pragma once
#include <glib.h>

#include <cstring>
#include <string>

// The one rule for the name of a downloaded file, on the wizard's side (the
// name the service suggests, the archive the check's words name) and on
// root's (the copy it makes and hands to tar): letters of any script,
// digits and "._+-~", beginning with a letter or a digit, at most 255 bytes
// of UTF-8. No such name is an option, a remote file ("host:file"),
// standard input, a path or hidden from the reader. GLib's Unicode classes,
// the same in every locale: root never sets one.
inline bool IsPlainFileName(const std::string& name) {
  constexpr size_t kMaxBytes = 255;
  // A NUL fails the check of the given length.
  if (name.empty() || name.size() > kMaxBytes ||
      !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
    return false;
  for (const char* c = name.data(); c < name.data() + name.size(); c = g_utf8_next_char(c)) {
    const gunichar letter = g_utf8_get_char(c);
    if (g_unichar_isalpha(letter) || g_unichar_isdigit(letter)) continue;
    const bool mark = letter < 0x80 && std::strchr("._+-~", static_cast<int>(letter)) != nullptr;
    if (!mark || c == name.data()) return false;
  }
  return true;
}
