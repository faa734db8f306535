#pragma once

#include "host/embed/command_bridge.h"
#include "host/window/web_window.h"
#include "web/command_request.h"

namespace kestrow {

struct Desktop;

// Every call a page makes through the bridge. The grant check and the
// argument rules run first; a refused call never reaches a command's handler.
void handle_command(Desktop& desktop, CommandRequest request, host::WebWindow& window,
                    host::CommandResponder respond);

}  // namespace kestrow
