#include "system/desktop/session_bus.h"

#include <stdlib.h>

#include <string>

#include <glib.h>

namespace {

bool SessionHasBus() {
  if (getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

GDBusConnection* SessionBus() {
  // GLib keeps the connection for the process's life.
  static GDBusConnection* const bus = [] {
    if (!SessionHasBus()) return static_cast<GDBusConnection*>(nullptr);
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The wizard goes on when the session's bus goes away, in the middle of
    // an installation, say; GLib would end the process.
    if (connection != nullptr) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
  }();
  return bus;
}
