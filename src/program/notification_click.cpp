#include "program/notification_click.h"

#include "app/configuration.h"
#include "host/notifications.h"
#include "program/desktop.h"
#include "program/run.h"
#include "web/notification_tap.h"

namespace kestrow {

void install_notification_tap_handler(Desktop& desktop) {
  host::handle_notification_actions(
      *desktop.app, [&desktop](std::string_view action, std::optional<NotificationExtras> extras,
                               std::optional<std::string> activation_token) {
        NotificationTap tap = decide_notification_tap(action, extras);
        if (!tap.bring_main_forward) return;
        bring_main_forward(desktop, activation_token);
        if (!tap.command_payload) return;
        if (host::WebWindow* main = desktop.app->window(configuration::main_window_label))
          main->deliver_event(configuration::command_event, tap.command_payload->dump());
      });
}

}  // namespace kestrow
