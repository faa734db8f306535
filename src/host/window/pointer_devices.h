#pragma once

#include <functional>
#include <vector>

#include "window/swipe_navigation.h"

namespace kestrow::host {

class Application;

// The pointing devices the desktop has now (the display's default seat);
// empty without a display.
std::vector<PointerKind> pointer_kinds();

// Calls `changed` whenever a pointing device comes or goes (a touchpad
// plugged in), for as long as the application lives.
void watch_pointer_devices(Application& app, std::function<void()> changed);

}  // namespace kestrow::host
