#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/string.h>

// Stops the fuzzer with a finding when a property of the parser's result
// does not hold.
#define QV_FUZZ_CHECK(condition)                                               \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

// The fuzzer's bytes as text the way the wizard receives such text: bytes
// from outside, read as UTF-8, or as Latin-1 where they are not UTF-8.
inline wxString FuzzText(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
  return utf8.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size()) : utf8;
}
