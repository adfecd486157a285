#pragma once
#include <functional>
#include <string>

#include <gio/gio.h>
#include <wx/string.h>

#include "core/liveness.h"

// The wizard's notification on the desktop, through the freedesktop.org
// notification service: each replaces the one before once the service has
// numbered that one. A click on it is passed on with the activation token
// the desktop sent, which a window needs on Wayland to raise itself. Only
// the service that showed the notification speaks for its clicks: any other
// program on the bus can send the same signals.
class DesktopNotification {
 public:
  using Activated = std::function<void(const std::string& token)>;

  explicit DesktopNotification(Activated onActivated);
  ~DesktopNotification();
  DesktopNotification(const DesktopNotification&) = delete;
  DesktopNotification& operator=(const DesktopNotification&) = delete;

  // `action` names what a click does, for desktops that show it.
  void Show(const wxString& title, const wxString& body, const wxString& action);

 private:
  // Finds the session's bus and listens to the service; false without a bus.
  bool Connect();
  static void OnShown(GObject* bus, GAsyncResult* result, gpointer token);
  static void OnSignal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                       const gchar* signal, GVariant* parameters, gpointer self);
  void OnSignal(const gchar* sender, const gchar* signal, GVariant* parameters);

  Activated onActivated_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  // The service's number for the notification shown, or 0, and the unique
  // name of the service that numbered it: the numbers are that service's own.
  guint32 id_ = 0;
  std::string server_;
  std::string token_;
  Liveness liveness_;
};
