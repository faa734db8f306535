#pragma once

#include "host/window/web_window.h"

namespace kestrow {

struct Desktop;

// The navigation handler of content windows: loads the application's own
// pages in place, hands other web and mail addresses to the desktop's default
// handler when the person or the application asked, and refuses the rest,
// with one line on standard error when there is one to write.
bool navigation_allowed(Desktop& desktop, const NavigationRequest& request);

}  // namespace kestrow
