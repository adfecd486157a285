#pragma once
#include <wx/string.h>

// Writes one diagnostic line to the standard error stream, in the locale's
// encoding where it can hold the text and in UTF-8 otherwise.
void WriteDiagnostic(const wxString& line);
