#include "program/open_at_login.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/atomic_file.h"
#include "app/autostart_folder.h"
#include "app/configuration.h"
#include "app/data_directory.h"
#include "host/application_menu.h"
#include "host/environment.h"
#include "program/desktop.h"

namespace kestrow {

namespace {

constexpr std::string_view menu_id = "open-at-login";

std::optional<std::filesystem::path> users_autostart_folder() {
  return autostart_folder(host::environment_value("XDG_CONFIG_HOME"),
                          home_folder(host::home_sources()));
}

std::string entry_name() {
  return std::string(configuration::application_id) + ".desktop";
}

}  // namespace

LoginItemState query_login_item(const Desktop& desktop) {
  auto folder = users_autostart_folder();
  if (!desktop.app->executable() || !folder) return LoginItemState::unavailable;
  return login_item_state(read_whole_file(*folder / entry_name()));
}

void toggle_open_at_login(Desktop& desktop) {
  auto folder = users_autostart_folder();
  const auto& executable = desktop.app->executable();
  // Failures leave the folder as it was; the check mark then shows that.
  if (folder && executable) {
    std::error_code ignored;
    if (!host::check_mark(*desktop.app, menu_id)) {
      std::filesystem::create_directories(*folder, ignored);
      (void)replace_file(*folder, entry_name(), autostart_entry(executable->string()));
    } else {
      std::filesystem::remove(*folder / entry_name(), ignored);
    }
  }
  host::set_check_mark(*desktop.app, menu_id, query_login_item(desktop) == LoginItemState::on);
}

void refresh_open_at_login(Desktop& desktop) {
  host::set_check_mark(*desktop.app, menu_id, query_login_item(desktop) == LoginItemState::on);
}

}  // namespace kestrow
