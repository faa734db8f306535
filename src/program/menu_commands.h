#pragma once

// What the program's own menu items do, and the New Task hotkey.

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "menu/menu_tree.h"

namespace kestrow {

struct Desktop;

// Installs the application menu; an error ends start-up.
tl::expected<void, std::string> install_menu(Desktop& desktop);

// Runs a menu item's command. Every failure inside ends it quietly.
void run_menu_command(Desktop& desktop, MenuCommand command);

// Brings the main window forward (with the activation token of the request,
// if it came with one) and asks its page to carry out `name` ("new-task",
// "settings", "find", "shortcuts").
void send_page_command(Desktop& desktop, std::string_view name,
                       const std::optional<std::string>& activation_token = std::nullopt);

// Claims the New Task hotkey: an X11 grab where there is an X11 display,
// else (or when the grab fails) a binding through the desktop's portal,
// which answers later. A hotkey neither gives is reported on standard error;
// start-up never waits for it.
void register_hotkey(Desktop& desktop);

}  // namespace kestrow
