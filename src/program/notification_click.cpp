/*
 * Turns a notification's action into a main window command, passing the click's activation token
 * along so that the window can take the focus.
 */
#include "program/notification_click.h"

#include "host/desktop/notifications.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "web/notification_tap.h"

namespace kestrow {

void install_notification_tap_handler(Desktop& desktop) {
  host::handle_notification_actions(
      *desktop.app, [&desktop](std::string_view action, std::optional<NotificationExtras> extras,
                               std::optional<std::string> activation_token) {
        NotificationTap tap = decide_notification_tap(action, extras);
        if (!tap.bring_main_forward) return;
        // send_to_main_page brings the window forward itself, so the plain call is needed only
        // without a payload.
        if (tap.command_payload)
          send_to_main_page(desktop, *tap.command_payload, activation_token);
        else
          bring_main_forward(desktop, activation_token);
      });
}

}  // namespace kestrow
