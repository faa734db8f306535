/*
 * Carries a page path through a notification and back: notification_extras stores it when the
 * notification is made, and decide_notification_tap reads it under the same keys to build the main
 * page's payload. Both check it with is_app_path.
 */
#include "web/notification_tap.h"

#include "config/configuration.h"
#include "web/app_path.h"
#include "web/main_page_command.h"

namespace kestrow {
namespace {

constexpr const char* path_key = "path";
constexpr const char* notification_key = "notification";

}  // namespace

NotificationExtras notification_extras(const std::optional<std::string>& path,
                                       const std::optional<std::string>& notification) {
  NotificationExtras extras;
  // Without a usable path the identifier is dropped too, and the extras stay empty.
  if (!path || !is_app_path(*path)) return extras;
  extras[path_key] = *path;
  if (notification) extras[notification_key] = *notification;
  return extras;
}

NotificationTap decide_notification_tap(std::string_view action,
                                        const std::optional<NotificationExtras>& extras) {
  // Any other action yields the default tap: no window brought forward, no payload.
  if (action != configuration::notification_action) return {};
  NotificationTap tap{.bring_main_forward = true, .command_payload = std::nullopt};
  // From here on the main window comes forward even when there is no page to show.
  if (!extras) return tap;
  const auto path = extras->find(path_key);
  // The extras come back from outside the program, so the path is checked
  // again rather than trusted.
  if (path == extras->end() || !is_app_path(path->second)) return tap;

  const auto notification = extras->find(notification_key);
  tap.command_payload = open_page_payload(path->second, notification == extras->end()
                                                            ? std::nullopt
                                                            : std::optional(notification->second));
  return tap;
}

}  // namespace kestrow
