#pragma once
#include <glib.h>

class ChildCommand;

// Starts `command` with GLib's spawn, the program looked up in PATH: its
// standard input is /dev/null, it holds none of the caller's other
// descriptors (the toolkit opens its pipes without close-on-exec), and
// `setup` runs in it before the program. With `output`, its standard output
// goes to a pipe whose reading end `output` receives. Returns the child's
// pid, or 0 when it did not start.
GPid SpawnThroughGlib(const ChildCommand& command, GSpawnFlags flags, GSpawnChildSetupFunc setup, gpointer data,
                      int* output);
