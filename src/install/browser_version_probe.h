#pragma once
#include <string>

#include <wx/string.h>

// Asks a browser executable for its version ("--version"), waiting at most
// `timeoutMs` for it to end its output and itself; one still running then is
// stopped. The version is the second word of the last line it prints; empty
// when the executable is missing, silent, too slow, or prints no such word.
// Only the end of the output is held, however much it prints.
wxString GetBrowserVersion(const wxString& executable, int timeoutMs = 5000);

// The version in a "--version" output, read as the last line of it.
wxString ParseBrowserVersionOutput(const std::string& output);
