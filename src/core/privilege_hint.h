#pragma once
#include <wx/string.h>

// Plain words for what stopped a step that runs as root, read from the
// step's log: pkexec's own refusal, or root's program finding its file
// other than what was checked; empty when the log shows neither.
wxString PrivilegeHint(const wxString& details);
