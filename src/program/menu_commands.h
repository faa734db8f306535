#pragma once

// What the program's own menu items do, and the New Task hotkey.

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

// Brings the main window forward and asks its page to carry out `name`
// ("new-task", "settings", "find", "shortcuts").
void send_page_command(Desktop& desktop, std::string_view name);

// Claims the New Task hotkey; a hotkey another program holds is reported on
// standard error and start-up goes on without it.
void register_hotkey(Desktop& desktop);

}  // namespace kestrow
