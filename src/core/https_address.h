#pragma once
#include <wx/string.h>

// The address of a path on one of the build's hosts, always over HTTPS.
inline wxString HttpsAddress(const char* host, const char* pathAndQuery) {
  return wxString("https://") + host + pathAndQuery;
}
