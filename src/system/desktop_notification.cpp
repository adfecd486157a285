/*
 * Shows desktop notifications over D-Bus and passes clicks on them to a callback. The first
 * notification connects to the bus and subscribes to the service's signals; each call's answer
 * arrives later and stores the number that identifies the notification. That number is sent with
 * the next notification and compared with the one in each incoming signal. A liveness token guards
 * answers that arrive after the object is gone.
 */
#include "system/desktop_notification.h"

#include <cstring>
#include <memory>
#include <utility>

#include "build_settings.h"
#include "system/session_bus.h"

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

// A failed lookup leaves bus_ null, so the next Show tries again.
bool DesktopNotification::Connect() {
  // At the first notification, not at the window's start.
  if (bus_ != nullptr) return true;
  bus_ = SessionBus();
  if (bus_ == nullptr) return false;
  // No signal name is given, so every signal of this interface and path arrives, and OnSignal
  // sorts them.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, nullptr, kPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotification::OnSignal,
                                                     this, nullptr);
  return true;
}

DesktopNotification::~DesktopNotification() {
  // Calls still waiting hold a token and a bare pointer to this object; OnShown checks the token
  // before it uses the pointer.
  liveness_.End();
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
}

void DesktopNotification::Show(const wxString& title, const wxString& body, const wxString& action) {
  if (!Connect()) return;
  const wxScopedCharBuffer actionText = action.utf8_str();
  // Actions come in pairs of key and label, and the null ends the array. actionText is a named
  // variable because the array holds only a pointer into it.
  const char* actions[] = {kDefaultAction, actionText.data(), nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(QV_APP_ID));
  // The id is the notification to replace, with 0 asking for a new one: if the first is answered
  // with 7, the next sends 7. The final -1 leaves the display time to the service.
  GVariant* parameters = g_variant_new("(susss^asa{sv}i)", "Quenvar Master", id_, QV_APP_ID,
                                       title.utf8_str().data(), body.utf8_str().data(), actions, &hints, -1);
  // GLib checks the reply against the given type, so another shape reaches OnShown as an error,
  // with a null reply.
  g_dbus_connection_call(bus_, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &DesktopNotification::OnShown,
                         new Pending{this, liveness_.Take()});
}

void DesktopNotification::OnShown(GObject* bus, GAsyncResult* result, gpointer pending) {
  // Owns the record from here, so each return frees it, a failed call's included.
  const std::unique_ptr<Pending> answer(static_cast<Pending*>(pending));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply == nullptr) return;
  // The notification's number, for the next to replace it and for telling
  // its clicks from others'.
  if (answer->alive.IsAlive()) g_variant_get(reply, "(u)", &answer->notification->id_);
  g_variant_unref(reply);
}

void DesktopNotification::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                   GVariant* parameters, gpointer self) {
  static_cast<DesktopNotification*>(self)->OnSignal(signal, parameters);
}

void DesktopNotification::OnSignal(const gchar* signal, GVariant* parameters) {
  guint32 id = 0;
  const gchar* text = nullptr;
  // The subscription also brings NotificationClosed, which carries two numbers and is dropped
  // here.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  // The text is borrowed from parameters and lasts only as long as they do, so keeping it takes a
  // copy.
  g_variant_get(parameters, "(u&s)", &id, &text);
  // Until the first answer arrives id_ is 0, and no signal is accepted.
  if (id != id_ || id == 0) return;
  // The token comes just before the click it is for.
  if (std::strcmp(signal, "ActivationToken") == 0) token_ = text;
  // A token serves one activation.
  if (std::strcmp(signal, "ActionInvoked") == 0 && std::strcmp(text, kDefaultAction) == 0)
    onActivated_(std::exchange(token_, std::string()));
}
