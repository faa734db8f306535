#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "host/web_window.h"

namespace kestrow {

struct Desktop;

// Creates the main window on `start_url`. Only building the window can fail;
// everything after it is best effort.
tl::expected<host::WebWindow*, std::string> build_main_window(Desktop& desktop,
                                                              const std::string& start_url);

// Window events of every window; only the main window's are acted on.
// Returns true when a close request is to be cancelled.
bool handle_window_event(Desktop& desktop, host::WebWindow& window, host::WindowEvent event);

}  // namespace kestrow
