#include "program/status_icon.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <variant>

#include "config/configuration.h"
#include "host/application/application_menu.h"
#include "host/desktop/notifications.h"
#include "host/desktop/status_notifier_item.h"
#include "menu/status_menu.h"
#include "program/desktop.h"
#include "program/main_window.h"

namespace kestrow {

namespace {

std::function<void()> status_menu_handler(Desktop& desktop, const StatusMenuAction& action) {
  return std::visit(ActionHandlers{
                        [&desktop](actions::ShowMainWindow) -> std::function<void()> {
                          return [&desktop] { bring_main_forward(desktop); };
                        },
                        [&desktop](ApplicationAction row) -> std::function<void()> {
                          return [&desktop, id = row.id] {
                            host::activate_menu_action(*desktop.app, id);
                          };
                        },
                    },
                    action);
}

void show_look(Desktop& desktop) {
  StatusIcon& icon = desktop.status_icon;
  if (icon.item) icon.item->show_look(status_icon_look(icon.badge_count, icon.unread));
}

// Whether the notice was given to this user, in this run or before.
bool notice_given(Desktop& desktop, const std::filesystem::path& record) {
  if (desktop.status_icon.notice_given) return true;
  std::error_code error;
  // A record that cannot be looked at counts as given: the notice is never
  // said twice.
  return std::filesystem::exists(record, error) || error;
}

}  // namespace

void start_status_icon(Desktop& desktop) {
  std::vector<host::StatusItemMenuEntry> menu;
  for (const StatusMenuEntry& entry : status_menu()) {
    if (const auto* item = std::get_if<StatusMenuItem>(&entry))
      menu.push_back({item->label, status_menu_handler(desktop, item->action)});
    else
      menu.push_back({});
  }
  desktop.status_icon.item = host::StatusNotifierItem::start(
      *desktop.app, {.id = std::string(configuration::application_id),
                     .title = std::string(configuration::product_name),
                     .icon_name = std::string(configuration::application_id),
                     .menu = std::move(menu),
                     .activated = [&desktop](std::optional<std::string> token) {
                       bring_main_forward(desktop, token);
                     }});
  show_look(desktop);
}

void show_badge_on_status_icon(Desktop& desktop, std::uint32_t count) {
  desktop.status_icon.badge_count = count;
  show_look(desktop);
}

void notification_unread(Desktop& desktop) {
  host::WebWindow* main = main_window(desktop);
  if (main && main->is_visible() && main->is_focused()) return;
  desktop.status_icon.unread = true;
  show_look(desktop);
}

void main_window_seen(Desktop& desktop) {
  desktop.status_icon.unread = false;
  show_look(desktop);
}

void main_window_closed(Desktop& desktop) {
  if (desktop.status_icon.item && desktop.status_icon.item->shown()) return;
  if (desktop.data_directory.empty()) return;
  const std::filesystem::path record = desktop.data_directory / still_running_notice_file;
  if (notice_given(desktop, record)) return;
  desktop.status_icon.notice_given = true;
  host::find_notification_service(*desktop.app, [&desktop, record](bool found) {
    // With nothing to show it, the notice waits for a later close.
    if (!found) {
      desktop.status_icon.notice_given = false;
      return;
    }
    // Recorded before it is said, so that it is said once even if the
    // program ends meanwhile. A record that cannot be written still keeps it
    // to once a run.
    std::error_code error;
    std::filesystem::create_directories(desktop.data_directory, error);
    std::ofstream(record, std::ios::binary | std::ios::trunc).flush();
    const StillRunningNotice notice = still_running_notice();
    // Clicking it brings the window back, as clicking any of the program's
    // notifications does.
    host::send_notification(*desktop.app, notice.title, notice.body, {});
  });
}

}  // namespace kestrow
