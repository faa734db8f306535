#pragma once

// What the program's own actions of the action table do, and the New Task
// hotkey.

#include <string>
#include <tl/expected.hpp>

#include "menu/action_table.h"

namespace kestrow {

struct Desktop;

// Installs the application menu; an error ends start-up.
tl::expected<void, std::string> install_menu(Desktop& desktop);

// Carries out one of the program's own actions. Every failure inside ends it
// quietly.
void run_program_action(Desktop& desktop, const ProgramAction& action);

// Claims the New Task hotkey: an X11 grab where there is an X11 display,
// else (or when the grab fails) a binding through the desktop's portal,
// which answers later. A hotkey neither gives is reported on standard error;
// start-up never waits for it.
void register_hotkey(Desktop& desktop);

}  // namespace kestrow
