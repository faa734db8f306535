#pragma once

#include <string>

#include "host/web_window.h"

namespace kestrow {

struct Desktop;

// The navigation handler of content windows: loads the application's own
// pages in place, hands other web and mail addresses to the desktop's default
// handler, and refuses the rest with one line on standard error.
bool navigation_allowed(Desktop& desktop, const std::string& address, host::NavigationStage stage);

}  // namespace kestrow
