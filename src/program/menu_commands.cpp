/*
 * Carries out the program's own menu actions and claims the global hotkey. The menu's callback
 * goes to run_program_action, which picks a handler by the action's type: page commands go to the
 * main page, history and reload to the focused window, zoom to the main window and the settings
 * file. A hotkey press ends in the same send_to_main_page call as a page command. The zoom and the
 * hotkey's keys live in the Shell, each under its own lock, so the Shell must exist before an
 * action or a hotkey answer arrives.
 */
#include "program/menu_commands.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "config/build_settings.h"
#include "config/configuration.h"
#include "host/application/application_menu.h"
#include "host/desktop/global_hotkey.h"
#include "menu/global_shortcut.h"
#include "platform/portal_shortcut.h"
#include "platform/standard_error.h"
#include "platform/system_opener.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "program/open_at_login.h"
#include "program/server_window.h"
#include "program/updates.h"
#include "server/settings_file.h"
#include "url/url.h"
#include "web/main_page_command.h"
#include "web/page_scripts.h"
#include "window/zoom_ladder.h"

namespace kestrow {

namespace {

// Holds the zoom lock from the step to the settings file's write, so two
// steps never save out of order.
void step_zoom(Desktop& desktop, ZoomDirection direction) {
  Shell& state = shell(desktop);
  std::lock_guard lock(state.zoom_lock);
  state.zoom = zoom_step(state.zoom, direction);
  if (host::WebWindow* main = main_window(desktop)) main->set_zoom(state.zoom);
  if (desktop.data_directory.empty()) return;
  // The whole file is read again and written back, so the other stored settings survive. A zoom of
  // 1.0 differs from 1.0 by 0 and is stored as no zoom at all.
  Stored stored = read_stored(desktop.data_directory);
  stored.zoom =
      std::abs(state.zoom - 1.0) > zoom_tolerance ? std::optional(state.zoom) : std::nullopt;
  // A folder that cannot be written keeps the zoom for this run only.
  (void)write_stored(desktop.data_directory, stored);
}

// Only web pages go to the browser: the program's own pages have nothing to
// show there.
void open_in_browser(Desktop& desktop) {
  host::WebWindow* window = desktop.app->focused_window();
  // With no window focused the main window's address is used, unlike in_focused_window, which then
  // does nothing.
  if (!window) window = main_window(desktop);
  if (!window) return;
  const std::string address = window->uri();
  const auto parsed = url::parse(address);
  if (parsed && (parsed->scheme == "http" || parsed->scheme == "https"))
    platform::open_with_default_handler(address);
}

void in_focused_window(Desktop& desktop, void (*act)(host::WebWindow&)) {
  if (host::WebWindow* focused = desktop.app->focused_window()) act(*focused);
}

}  // namespace

void run_program_action(Desktop& desktop, const ProgramAction& action) {
  namespace a = actions;
  // std::visit needs a handler for every alternative of ProgramAction, so a new action without one
  // here does not compile.
  std::visit(
      ActionHandlers{
          [&](PageCommand command) { send_to_main_page(desktop, page_command_payload(command)); },
          [&](a::Back) {
            in_focused_window(desktop, [](host::WebWindow& window) {
              window.evaluate_script(std::string(history_back_script));
            });
          },
          [&](a::Forward) {
            in_focused_window(desktop, [](host::WebWindow& window) {
              window.evaluate_script(std::string(history_forward_script));
            });
          },
          [&](a::Reload) {
            in_focused_window(desktop, [](host::WebWindow& window) { window.reload(); });
          },
          [&](a::ZoomIn) { step_zoom(desktop, ZoomDirection::in); },
          [&](a::ZoomOut) { step_zoom(desktop, ZoomDirection::out); },
          [&](a::ZoomReset) { step_zoom(desktop, ZoomDirection::reset); },
          [&](a::OpenInBrowser) { open_in_browser(desktop); },
          [&](a::OpenWebsite) { platform::open_with_default_handler(build::website); },
          [&](a::ChangeServer) { open_change_server(desktop); },
          [&](a::CheckForUpdates) { check_for_updates_from_menu(desktop); },
          [&](a::ToggleOpenAtLogin) { toggle_open_at_login(desktop); },
      },
      action);
}

tl::expected<void, std::string> install_menu(Desktop& desktop) {
  // Unavailable gives a disabled item without a check mark; off and on both give an enabled one,
  // checked only for on.
  const LoginItemState login = query_login_item(desktop);
  return host::install_application_menu(
      *desktop.app,
      {.enabled = login != LoginItemState::unavailable, .checked = login == LoginItemState::on},
      [&desktop](const ProgramAction& action) { run_program_action(desktop, action); });
}

namespace {

void show_hotkey(Desktop& desktop, std::optional<std::string> keys) {
  Shell& state = shell(desktop);
  std::lock_guard lock(state.hotkey_lock);
  state.hotkey = std::move(keys);
}

void press_hotkey(Desktop& desktop, const std::optional<std::string>& activation_token) {
  send_to_main_page(desktop, page_command_payload(new_task_hotkey.action), activation_token);
}

}  // namespace

void register_hotkey(Desktop& desktop) {
  // A successful grab returns at once and the portal is never asked. The callbacks keep a
  // reference to desktop, which must outlive them.
  auto grabbed = host::grab_global_hotkey([&desktop] { press_hotkey(desktop, std::nullopt); });
  if (grabbed) return show_hotkey(desktop, std::string(new_task_hotkey.display));
  std::optional<std::string> grab_error;
  // Without an X11 display grab_error stays empty, so the message below has only the portal's
  // error to go on.
  if (host::has_x11_display()) grab_error = grabbed.error();
  platform::bind_portal_shortcut(
      new_task_hotkey, portal_answer_timeout_seconds,
      [&desktop, grab_error](tl::expected<platform::TriggerDescription, std::string> bound) {
        // The desktop may bind other keys than the ones asked for, or none:
        // the page is told the keys that work.
        std::optional<std::string> keys;
        // An error and a binding without keys both leave keys empty and end in the message; the
        // stored hotkey is then not touched.
        if (bound) keys = bound_hotkey_display(*bound);
        if (keys) return show_hotkey(desktop, std::move(keys));
        platform::tell({"the ", new_task_hotkey.display, " hotkey is taken: ",
                        bound ? std::string("the desktop bound no keys to it")
                              : hotkey_failure_reason(grab_error, bound.error())});
      },
      [&desktop](platform::TriggerDescription keys) {
        // Runs when the bound keys change later. An empty result is stored too, which clears the
        // keys shown before.
        show_hotkey(desktop, bound_hotkey_display(keys));
      },
      [&desktop](std::optional<std::string> activation_token) {
        press_hotkey(desktop, activation_token);
      });
}

}  // namespace kestrow
