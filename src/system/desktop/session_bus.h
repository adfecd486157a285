#pragma once
#include <gio/gio.h>

// The desktop session's message bus, or null where the session has none.
// None is started for the wizard: without DBUS_SESSION_BUS_ADDRESS or the
// user's bus socket, GLib would launch a bus of its own through X11, which
// no desktop component listens on.
GDBusConnection* SessionBus();
