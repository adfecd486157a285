/*
 * Prints the caller's text as a `%s` argument, so percent signs in it stay unchanged.
 */
#include "system/diagnostics/diagnostics.h"

#include <cstdio>

void WriteDiagnostic(const wxString& line) {
  const wxScopedCharBuffer local = line.mb_str(wxConvLibc);
  const wxScopedCharBuffer text = local.data() != nullptr ? local : line.utf8_str();
  fprintf(stderr, "%s\n", text.data());
}
