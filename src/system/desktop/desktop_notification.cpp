#include "system/desktop/desktop_notification.h"

#include <cstring>
#include <memory>
#include <utility>

#include "build_settings.h"
#include "system/desktop/session_bus.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kDefaultAction[] = "default";
constexpr int kCallTimeoutMs = 5000;

// What an answer to a Notify call comes back to.
struct Pending {
  DesktopNotification* notification;
  Liveness::Token alive;
};

}  // namespace

DesktopNotification::DesktopNotification(Activated onActivated) : onActivated_(std::move(onActivated)) {}

bool DesktopNotification::Connect() {
  // At the first notification, not at the window's start.
  if (bus_ != nullptr) return true;
  bus_ = SessionBus();
  if (bus_ == nullptr) return false;
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, nullptr, kPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotification::OnSignal,
                                                     this, nullptr);
  return true;
}

DesktopNotification::~DesktopNotification() {
  liveness_.End();
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
}

void DesktopNotification::Show(const wxString& title, const wxString& body, const wxString& action) {
  if (!Connect()) return;
  const wxScopedCharBuffer actionText = action.utf8_str();
  const char* actions[] = {kDefaultAction, actionText.data(), nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(QV_APP_ID));
  GDBusMessage* notify = g_dbus_message_new_method_call(kService, kPath, kService, "Notify");
  g_dbus_message_set_body(notify, g_variant_new("(susss^asa{sv}i)", "Quenvar Master", id_, QV_APP_ID,
                                                title.utf8_str().data(), body.utf8_str().data(), actions, &hints, -1));
  // A message, not a call, for the answer's sender: the service's unique name.
  g_dbus_connection_send_message_with_reply(bus_, notify, G_DBUS_SEND_MESSAGE_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                            nullptr, &DesktopNotification::OnShown,
                                            new Pending{this, liveness_.Take()});
  g_object_unref(notify);
}

void DesktopNotification::OnShown(GObject* bus, GAsyncResult* result, gpointer pending) {
  const std::unique_ptr<Pending> answer(static_cast<Pending*>(pending));
  GDBusMessage* reply = g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply == nullptr) return;
  // An error's answer carries its text, not a number.
  GVariant* number = g_dbus_message_get_body(reply);
  // The notification's number, for the next to replace it, and its service,
  // for telling its clicks from others'.
  if (answer->alive.IsAlive() && number != nullptr && g_variant_is_of_type(number, G_VARIANT_TYPE("(u)"))) {
    g_variant_get(number, "(u)", &answer->notification->id_);
    answer->notification->server_ = g_dbus_message_get_sender(reply);
  }
  g_object_unref(reply);
}

void DesktopNotification::OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                   const gchar* signal, GVariant* parameters, gpointer self) {
  static_cast<DesktopNotification*>(self)->OnSignal(sender, signal, parameters);
}

void DesktopNotification::OnSignal(const gchar* sender, const gchar* signal, GVariant* parameters) {
  // Older GLib hands on a signal sent to the wizard alone from any sender,
  // and a service that took the name over later numbers its own notifications.
  if (g_strcmp0(sender, server_.c_str()) != 0) return;
  guint32 id = 0;
  const gchar* text = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  g_variant_get(parameters, "(u&s)", &id, &text);
  if (id != id_ || id == 0) return;
  // The token comes just before the click it is for.
  if (std::strcmp(signal, "ActivationToken") == 0) token_ = text;
  // A token serves one activation.
  if (std::strcmp(signal, "ActionInvoked") == 0 && std::strcmp(text, kDefaultAction) == 0)
    onActivated_(std::exchange(token_, std::string()));
}
