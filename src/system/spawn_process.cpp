#include "system/spawn_process.h"

#include <vector>

#include <wx/process.h>

long SpawnProcess(const wxArrayString& argv, int flags, wxProcess* process,
                  const wxString& workingDir) {
  if (argv.empty()) return 0;
  std::vector<const wchar_t*> words;
  words.reserve(argv.size() + 1);
  for (const wxString& word : argv) words.push_back(word.wc_str());
  words.push_back(nullptr);
  // Only the working directory is set: an empty variable map inherits the
  // wizard's environment.
  wxExecuteEnv env;
  env.cwd = workingDir;
  return wxExecute(words.data(), flags, process, workingDir.empty() ? nullptr : &env);
}

wxString JoinCommandLine(const wxArrayString& argv) { return wxJoin(argv, ' ', '\0'); }
