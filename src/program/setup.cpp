#include <string>

#include "config/build_settings.h"
#include "config/configuration.h"
#include "config/data_directory.h"
#include "host/embed/page_sandbox.h"
#include "platform/environment.h"
#include "platform/runtime_folder.h"
#include "program/dark_style.h"
#include "program/deep_links.h"
#include "program/desktop.h"
#include "program/downloads.h"
#include "program/first_load_watch.h"
#include "program/main_window.h"
#include "program/menu_commands.h"
#include "program/notification_click.h"
#include "program/run.h"
#include "program/status_icon.h"
#include "program/trusted_certificate.h"
#include "program/updates.h"
#include "server/server_address.h"
#include "server/settings_file.h"
#include "web/deep_link.h"
#include "window/compositing.h"

namespace kestrow {

tl::expected<void, std::string> setup(Desktop& desktop, std::vector<std::string> launch_uris) {
  auto data_directory =
      kestrow::data_directory(platform::home_sources(), configuration::application_id);
  if (!data_directory) return tl::unexpected(data_directory.error());
  desktop.data_directory = *data_directory;
  desktop.app->use_data_directory(*data_directory);
  CompositingFacts compositing{platform::has_gpu_render_node(),
                               platform::environment_value("WEBKIT_FORCE_COMPOSITING_MODE"),
                               platform::environment_value("WEBKIT_DISABLE_COMPOSITING_MODE")};
  if (choose_compositing(compositing) == Compositing::without_acceleration)
    desktop.app->draw_without_acceleration();
  // No page runs outside the sandbox (its runtime folder was seen to at the
  // start of the run).
  host::sandbox_page_processes(*desktop.app);

  // The environment's server is for this run only and is never saved.
  Stored stored = read_stored(*data_directory);
  std::optional<std::string> from_environment =
      platform::environment_value(configuration::server_environment_variable);
  url::Url server = resolve_server(
      from_environment ? std::optional<std::string_view>(*from_environment) : std::nullopt, stored,
      build::default_server);

  install_notification_tap_handler(desktop);
  install_download_handler(desktop);

  // The server's pages in the main window may use the web application's
  // commands; nothing else on the web may.
  auto server_grant = kestrow::server_grant(server);
  if (!server_grant) return tl::unexpected(server_grant.error());
  desktop.grants.push_back(std::move(*server_grant));

  desktop.shell = std::make_unique<Shell>(server, initial_zoom(stored));
  desktop.updates = make_updates(desktop);
  // Before the first load, so that a server the person trusted opens at once.
  apply_trusted_certificate(desktop);

  if (auto menu = install_menu(desktop); !menu) return tl::unexpected(menu.error());
  follow_desktop_colour_scheme(desktop);
  auto main = build_main_window(desktop, start_page(server, launch_uris).href());
  if (!main) return tl::unexpected(main.error());
  // The launcher's token lets the first window take the focus where the
  // compositor asks for one (Wayland).
  if (auto token = desktop.app->take_launch_token()) (*main)->focus(token);
  // After the first page was asked for: nothing here delays it.
  start_status_icon(desktop);
  register_hotkey(desktop);
  watch_first_load(desktop);
  retry_when_the_network_returns(desktop);
  remove_update_leftovers(desktop);
  return {};
}

}  // namespace kestrow
