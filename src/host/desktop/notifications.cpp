#include "host/desktop/notifications.h"

#include <gtk/gtk.h>

#include <memory>

#include "config/configuration.h"
#include "host/application/application.h"
#include "platform/c_boundary.h"
#include "platform/dbus_subscription.h"

namespace kestrow::host {

namespace {

// The freedesktop notification service: its bus name and its interface.
constexpr const char* notification_service = "org.freedesktop.Notifications";

}  // namespace

void send_notification(Application& app, const std::string& title, const std::string& body,
                       const NotificationExtras& extras) {
  auto notification = platform::GObjectPtr<GNotification>::adopt(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  GVariantBuilder target;
  g_variant_builder_init(&target, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : extras)
    g_variant_builder_add(&target, "{ss}", key.c_str(), value.c_str());
  const std::string action = "app." + std::string(configuration::notification_action);
  g_notification_set_default_action_and_target_value(notification.get(), action.c_str(),
                                                     g_variant_builder_end(&target));
  g_application_send_notification(G_APPLICATION(app.gtk_application()), nullptr,
                                  notification.get());
}

namespace {

using ServiceAnswer = std::function<void(bool found)>;

void ask_bus(GDBusConnection* connection, const char* method, GVariant* arguments,
             GAsyncReadyCallback on_reply, std::unique_ptr<ServiceAnswer> answer) {
  g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
                         -1, nullptr, on_reply, answer.release());
}

void on_service_started(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<ServiceAnswer> answer(static_cast<ServiceAnswer*>(data));
  platform::GUniquePtr<GVariant> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  platform::guarded("the notification service could not be looked for",
                    [&] { (*answer)(reply != nullptr); });
}

void on_service_owner(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<ServiceAnswer> answer(static_cast<ServiceAnswer*>(data));
  GDBusConnection* connection = G_DBUS_CONNECTION(source);
  platform::GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(connection, result, nullptr));
  platform::guarded("the notification service could not be looked for", [&] {
    gboolean running = FALSE;
    if (reply && g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(b)")))
      g_variant_get(reply.get(), "(b)", &running);
    if (running) return (*answer)(true);
    // One the bus only knows how to start is started; the bus refuses to
    // start a name that nothing installed provides.
    ask_bus(connection, "StartServiceByName", g_variant_new("(su)", notification_service, 0u),
            &on_service_started, std::move(answer));
  });
}

}  // namespace

void find_notification_service(Application& app, std::function<void(bool found)> answer) {
  GDBusConnection* connection =
      g_application_get_dbus_connection(G_APPLICATION(app.gtk_application()));
  if (!connection) return answer(false);
  // The service GLib's notifications go to (GNOME Shell serves it too).
  ask_bus(connection, "NameHasOwner", g_variant_new("(s)", notification_service), &on_service_owner,
          std::make_unique<ServiceAnswer>(std::move(answer)));
}

namespace {

// The freedesktop notification server sends a click's activation token in
// its own signal, just before the ActionInvoked signal that GLib turns into
// the action (GLib 2.74 reads only the latter). Both arrive on the
// application's connection in that order, so the last token heard is the
// click's. A token of another program's notification is never taken, as no
// action of ours follows it; the next one of ours replaces it.
std::shared_ptr<std::optional<std::string>> listen_for_click_tokens(Application& app) {
  auto last_token = std::make_shared<std::optional<std::string>>();
  GDBusConnection* connection =
      g_application_get_dbus_connection(G_APPLICATION(app.gtk_application()));
  if (!connection) return last_token;
  // Heard as long as the program runs, as the action is.
  static platform::DBusSubscription tokens;
  tokens = platform::DBusSubscription(
      connection,
      {.sender = notification_service,
       .interface_name = notification_service,
       .member = "ActivationToken",
       .path = "/org/freedesktop/Notifications"},
      [last_token](GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        guint32 id = 0;
        const gchar* token = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &token);
        *last_token = token && *token ? std::optional<std::string>(token) : std::nullopt;
      });
  return last_token;
}

}  // namespace

void handle_notification_actions(Application& app, NotificationActionHandler on_action) {
  const std::string name(configuration::notification_action);
  auto click_token = listen_for_click_tokens(app);
  auto action = platform::GObjectPtr<GSimpleAction>::adopt(
      g_simple_action_new(name.c_str(), G_VARIANT_TYPE("a{ss}")));
  app.keep(platform::connect<void(GSimpleAction*, GVariant*)>(
      action.get(), "activate",
      [name, click_token, on_action = std::move(on_action)](GSimpleAction*, GVariant* target) {
        std::optional<std::string> token = std::exchange(*click_token, std::nullopt);
        if (!target) return on_action(name, std::nullopt, std::move(token));
        NotificationExtras extras;
        GVariantIter iter;
        g_variant_iter_init(&iter, target);
        const gchar* key = nullptr;
        const gchar* value = nullptr;
        while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) extras.emplace(key, value);
        on_action(name, std::move(extras), std::move(token));
      }));
  g_action_map_add_action(G_ACTION_MAP(app.gtk_application()), G_ACTION(action.get()));
}

}  // namespace kestrow::host
