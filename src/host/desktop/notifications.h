#pragma once

// Desktop notifications, through GApplication: the program's notifications
// carry extras that come back when the user clicks one.

#include <functional>
#include <optional>
#include <string>

#include "web/notification_tap.h"

namespace kestrow::host {

class Application;

// Shows a notification; clicking it reports the notification action with
// `extras`.
void send_notification(Application& app, const std::string& title, const std::string& body,
                       const NotificationExtras& extras);

// Answers on the main thread whether the desktop has a notification service
// to show the program's notifications, starting one the bus knows how to
// start: without one, a notification is lost, and GLib says so on standard
// error.
void find_notification_service(Application& app, std::function<void(bool found)> answer);

// From now on, the program's notifications report `action` and their extras
// (nothing when the click carried none) to `on_action`, with the activation
// token the notification server handed over with the click, if any. Called
// once.
using NotificationActionHandler =
    std::function<void(std::string_view action, std::optional<NotificationExtras> extras,
                       std::optional<std::string> activation_token)>;
void handle_notification_actions(Application& app, NotificationActionHandler on_action);

}  // namespace kestrow::host
