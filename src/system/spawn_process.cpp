#include "system/spawn_process.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <glib.h>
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

bool LaunchDetached(const wxArrayString& argv) {
  if (argv.empty()) return false;
  std::vector<std::string> words;
  for (const wxString& word : argv) words.emplace_back(wxSafeConvertWX2MB(word.wc_str()));
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  // GLib's defaults are what a launch needs: /dev/null as input, the other
  // descriptors closed, and a child that GLib's intermediate process leaves
  // to init.
  const auto leadSession = [](gpointer) { setsid(); };
  GError* error = nullptr;
  const bool started =
      g_spawn_async(nullptr, pointers.data(), nullptr, G_SPAWN_DEFAULT, leadSession, nullptr, nullptr, &error);
  g_clear_error(&error);
  return started;
}

wxString JoinCommandLine(const wxArrayString& argv) { return wxJoin(argv, ' ', '\0'); }
