/*
 * Broadcasts the wizard's progress on the session bus for whatever dock or task bar listens. The
 * percent last sent is remembered, so that repeated values send nothing and progress never shown
 * is never cleared. Without a bus the signals are dropped silently.
 */
#include "system/desktop/launcher_entry.h"

#include <algorithm>
#include <cmath>

#include "build_settings.h"
#include "system/desktop/session_bus.h"

namespace {

constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kPath[] = "/ru/quenvar/QuenvarMaster/LauncherEntry";

void Update(bool visible, double progress) {
  GDBusConnection* bus = SessionBus();
  if (bus == nullptr) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(visible));
  if (visible) g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(progress));
  // The null destination makes this a broadcast. Building the parameters also uses up the
  // properties builder.
  g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "Update",
                                g_variant_new("(sa{sv})", "application://" QV_APP_ID ".desktop", &properties),
                                nullptr);
}

}  // namespace

LauncherEntry::~LauncherEntry() {
  if (percent_ < 0) return;
  Clear();
  // The wizard may be on its way out: the last word must leave before it.
  if (GDBusConnection* bus = SessionBus()) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void LauncherEntry::ShowProgress(double fraction) {
  // Rounding down keeps 100 for a finished job: 0.999 gives 99. The initial -1 lets a first
  // fraction of 0 through.
  const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  if (percent == percent_) return;
  percent_ = percent;
  Update(true, percent / 100.0);
}

void LauncherEntry::Clear() {
  if (percent_ < 0) return;
  percent_ = -1;
  Update(false, 0);
}
