#pragma once

#include <string>

#include "host/window/web_window.h"

namespace kestrow {

struct Desktop;

// A content window (the main window, viewer windows) before it is built: the
// engine's defaults plus the program's handlers for what its web view asks.
struct WebWindowBuild {
  host::WebWindowOptions options;
  host::WebWindowHandlers handlers;
};

WebWindowBuild web_window_builder(Desktop& desktop, std::string label, std::string start_url);

}  // namespace kestrow
