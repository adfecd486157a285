#pragma once
#include <wx/string.h>

// How the archive passed its integrity check on the user's side: which
// copy of the utility checked it and with what command. Root checks its own
// copy of the archive the same way before it unpacks anything.
struct ArchiveCheck {
  // The copy beside the wizard rather than an installed CSP's.
  bool shippedVerifier = false;
  // The verification command, its first word the utility's name.
  wxString command;
};
