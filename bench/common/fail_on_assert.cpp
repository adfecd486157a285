/*
 * Installs a process-wide wxWidgets assertion handler that prints the failed check to stderr and
 * then aborts the program.
 */
#include "common/fail_on_assert.h"

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/string.h>

namespace {
void Report(const wxString& file, int line, const wxString& function, const wxString& condition,
            const wxString& message) {
  std::fprintf(stderr, "%s:%d: wx assertion \"%s\" failed in %s: %s\n", file.utf8_str().data(), line,
               condition.utf8_str().data(), function.utf8_str().data(), message.utf8_str().data());
  // Ends by SIGABRT, so the exit status shows the failure too.
  std::abort();
}
}  // namespace

void FailOnAssert() { wxSetAssertHandler(Report); }
