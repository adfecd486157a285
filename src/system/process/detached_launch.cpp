#include "system/process/detached_launch.h"

#include <unistd.h>

#include "system/process/child_command.h"
#include "system/process/glib_spawn.h"

bool LaunchDetached(const ChildCommand& command) {
  // GLib's intermediate process leaves the child to init.
  const auto leadSession = [](gpointer) { setsid(); };
  return SpawnThroughGlib(command, G_SPAWN_DEFAULT, leadSession, nullptr, nullptr) > 0;
}
