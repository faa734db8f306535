#pragma once

#include "host/command_bridge.h"

namespace kestrow {

struct Desktop;

// The command handler: every call a page makes through the bridge. The grant
// check and the argument rules run first; a refused call never reaches a
// command.
void handle_command(Desktop& desktop, host::CommandCall call, host::CommandResponder respond);

// Clicking one of the program's notifications brings the main window forward
// and tells the main page which page to show.
void install_notification_tap_handler(Desktop& desktop);

}  // namespace kestrow
