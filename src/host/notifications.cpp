/*
 * Sends desktop notifications whose extras travel as the target of an application action, and
 * turns that action's activation back into extras for a handler. Both functions take the action's
 * name from the configuration and rely on the target type `a{ss}`, so a change of type must be
 * made on both sides.
 */
#include "host/notifications.h"

#include <gtk/gtk.h>

#include "app/configuration.h"
#include "host/application.h"

namespace kestrow::host {

void send_notification(Application& app, const std::string& title, const std::string& body,
                       const NotificationExtras& extras) {
  auto notification = GObjectPtr<GNotification>::adopt(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  GVariantBuilder target;
  g_variant_builder_init(&target, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : extras)
    g_variant_builder_add(&target, "{ss}", key.c_str(), value.c_str());
  // GLib looks up an application's actions under the prefix "app."; the action itself is
  // registered by its bare name.
  const std::string action = "app." + std::string(configuration::notification_action);
  g_notification_set_default_action_and_target_value(notification.get(), action.c_str(),
                                                     g_variant_builder_end(&target));
  g_application_send_notification(G_APPLICATION(app.gtk_application()), nullptr,
                                  notification.get());
}

void handle_notification_actions(Application& app, NotificationActionHandler on_action) {
  const std::string name(configuration::notification_action);
  auto action =
      GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), G_VARIANT_TYPE("a{ss}")));
  // The handle `connect` returns disconnects when destroyed, so it is handed to the application to
  // outlast this function.
  app.keep(connect<void(GSimpleAction*, GVariant*)>(
      action.get(), "activate",
      [name, on_action = std::move(on_action)](GSimpleAction*, GVariant* target) {
        // No target gives nullopt, whereas a notification sent without extras arrives as an empty
        // collection.
        if (!target) return on_action(name, std::nullopt);
        NotificationExtras extras;
        GVariantIter iter;
        g_variant_iter_init(&iter, target);
        const gchar* key = nullptr;
        const gchar* value = nullptr;
        while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) extras.emplace(key, value);
        on_action(name, std::move(extras));
      }));
  g_action_map_add_action(G_ACTION_MAP(app.gtk_application()), G_ACTION(action.get()));
}

}  // namespace kestrow::host
