/*
 * Turns a ChildCommand into the arrays GLib's spawn takes and starts it. The pointer arrays reach
 * into local string vectors, which therefore have to live until the spawn call returns.
 */
#include "system/process/glib_spawn.h"

#include <string>
#include <vector>

#include "system/process/child_command.h"

GPid SpawnThroughGlib(const ChildCommand& command, GSpawnFlags flags, GSpawnChildSetupFunc setup, gpointer data,
                      int* output) {
  if (command.Words().empty()) return 0;
  std::vector<std::string> words = command.WordBytes();
  // The caller's environment is read only for a command that changes it.
  std::vector<std::string> environment;
  if (command.ChangesEnvironment()) environment = command.EnvironmentBytes();
  std::vector<char*> argv = NullTerminated(words);
  std::vector<char*> envp = NullTerminated(environment);
  const std::string workingDir(command.WorkingDir().mb_str(wxConvFile));
  GPid pid = 0;
  GError* error = nullptr;
  // A null directory or environment makes the child inherit the caller's, and a null `output`
  // means no pipe is made for standard output.
  const bool started = g_spawn_async_with_pipes(
      workingDir.empty() ? nullptr : workingDir.c_str(), argv.data(),
      command.ChangesEnvironment() ? envp.data() : nullptr, static_cast<GSpawnFlags>(flags | G_SPAWN_SEARCH_PATH),
      setup, data, &pid, nullptr, output, nullptr, &error);
  // Does nothing when no error was set, so success and failure share this path.
  g_clear_error(&error);
  return started ? pid : 0;
}
