#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/utils.h>

class wxProcess;

// Starts a program with an argument vector (argv[0] is the program), never
// through a shell, so that every argument reaches the child as it is.
// Returns wxExecute's process id: 0 or less when the start failed.
long SpawnProcess(const wxArrayString& argv, int flags, wxProcess* process = nullptr,
                  const wxString& workingDir = wxString());

// Starts a program that lives on its own, as a browser opened for the user:
// its standard input is /dev/null, it inherits none of the wizard's other
// descriptors, it leads a session of its own and nobody waits for it (it
// is no zombie when it ends). Returns whether it was started.
bool LaunchDetached(const wxArrayString& argv);

// The command line for the installation log: the words joined by blanks.
wxString JoinCommandLine(const wxArrayString& argv);
