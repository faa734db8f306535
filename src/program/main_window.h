#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "host/window/web_window.h"

namespace kestrow {

struct Desktop;

// Creates the main window on `start_url`. Only building the window can fail;
// everything after it is best effort.
tl::expected<host::WebWindow*, std::string> build_main_window(Desktop& desktop,
                                                              const std::string& start_url);

// Window events of every window; only the main window's are acted on.
// Returns true when a close request is to be cancelled.
bool handle_window_event(Desktop& desktop, host::WebWindow& window, host::WindowEvent event);

// Paints the colour behind the main window's page as the theme is now:
// dark or light.
void paint_main_background(host::WebWindow& window);

// The main window, or nothing before it is built and after it is gone.
host::WebWindow* main_window(Desktop& desktop);

// Brings the main window to the user: unminimised, shown and focused, with
// the activation token of the user's request (a notification's click, the
// hotkey) or else of the launch or activation being handled, so that a
// compositor that prevents focus stealing raises it. Never fails; a missing
// main window is left alone.
void bring_main_forward(Desktop& desktop,
                        const std::optional<std::string>& activation_token = std::nullopt);

// Hands the main window's page `payload` (one of main_page_command.h's) as
// the main-page event, then brings the window forward.
void send_to_main_page(Desktop& desktop, std::string_view payload,
                       const std::optional<std::string>& activation_token = std::nullopt);

}  // namespace kestrow
