/*
 * Keeps the autostart entry and the menu's check mark in step. The folder is the only record:
 * query_login_item reads it afresh each time, and both toggling and refreshing end by setting the
 * mark from that answer.
 */
#include "program/open_at_login.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "config/configuration.h"
#include "config/data_directory.h"
#include "files/atomic_file.h"
#include "host/application/application_menu.h"
#include "menu/autostart_folder.h"
#include "platform/environment.h"
#include "program/desktop.h"

namespace kestrow {

namespace {

std::optional<std::filesystem::path> users_autostart_folder() {
  return autostart_folder(platform::environment_value("XDG_CONFIG_HOME"),
                          home_folder(platform::home_sources()));
}

std::string entry_name() {
  return std::string(configuration::application_id) + ".desktop";
}

}  // namespace

LoginItemState query_login_item(const Desktop& desktop) {
  auto folder = users_autostart_folder();
  // Without a known executable there is nothing to write into an entry, and without a folder
  // nowhere to put it.
  if (!desktop.app->executable() || !folder) return LoginItemState::unavailable;
  return login_item_state(read_whole_file(*folder / entry_name()));
}

void toggle_open_at_login(Desktop& desktop) {
  auto folder = users_autostart_folder();
  const auto& executable = desktop.app->executable();
  // Failures leave the folder as it was; the check mark then shows that.
  if (folder && executable) {
    std::error_code ignored;
    // The mark on show decides, not the folder. If the entry was deleted elsewhere while the mark
    // was still on, a click removes nothing and the mark then goes off.
    if (!host::check_mark(*desktop.app, open_at_login_item)) {
      std::filesystem::create_directories(*folder, ignored);
      (void)replace_file(*folder, entry_name(), autostart_entry(executable->string()));
    } else {
      std::filesystem::remove(*folder / entry_name(), ignored);
    }
  }
  host::set_check_mark(*desktop.app, open_at_login_item,
                       query_login_item(desktop) == LoginItemState::on);
}

void refresh_open_at_login(Desktop& desktop) {
  host::set_check_mark(*desktop.app, open_at_login_item,
                       query_login_item(desktop) == LoginItemState::on);
}

}  // namespace kestrow
