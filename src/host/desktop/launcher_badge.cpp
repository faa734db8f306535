#include "host/desktop/launcher_badge.h"

#include <gtk/gtk.h>

#include <string>

#include "host/application/application.h"
#include "platform/standard_error.h"

namespace kestrow::host {

void set_launcher_badge(Application& app, std::uint32_t count) {
  GApplication* application = G_APPLICATION(app.gtk_application());
  GDBusConnection* connection = g_application_get_dbus_connection(application);
  if (!connection) return;
  // The launcher-entry signal, read by docks and panels (KDE Plasma, Dash to
  // Dock, Plank): the count, and whether to show it at all. The launcher
  // entry is named by its desktop file.
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(static_cast<gint64>(count)));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count != 0));
  std::string app_uri = "application://" + app.application_id() + ".desktop";
  platform::GUniquePtr<GError> error;
  if (!g_dbus_connection_emit_signal(
          connection, nullptr, g_application_get_dbus_object_path(application),
          "com.canonical.Unity.LauncherEntry", "Update",
          g_variant_new("(sa{sv})", app_uri.c_str(), &properties), platform::GErrorOut(error)))
    platform::tell({"couldn't update the launcher badge: ", error->message});
}

}  // namespace kestrow::host
