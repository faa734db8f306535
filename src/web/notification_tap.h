#pragma once

// Notifications shown for the web application carry the page to open in
// their extras; a click on one brings the main window forward and tells the
// main page which page to show.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The string values a notification carries and hands back when it is acted on.
using NotificationExtras = std::map<std::string, std::string>;

// The extras of a `notify` call: "path" only when it is an app path, and the
// web application's "notification" identifier only together with such a path.
NotificationExtras notification_extras(const std::optional<std::string>& path,
                                       const std::optional<std::string>& notification);

struct NotificationTap {
  bool bring_main_forward = false;
  // The main page's payload, when there is a page to show.
  std::optional<std::string> command_payload;
};

// What to do when the notification service reports `action` on a notification
// whose extras are `extras` (nothing when it handed back no data).
NotificationTap decide_notification_tap(std::string_view action,
                                        const std::optional<NotificationExtras>& extras);

}  // namespace kestrow
