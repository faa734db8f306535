#pragma once

// The New Task hotkey, Control+Alt+Super+N, held for the program on the
// whole desktop: an X11 passive grab on the root window.

#include <functional>
#include <string>
#include <tl/expected.hpp>

namespace kestrow::host {

// Claims the hotkey for the life of the program; `on_press` runs on the main
// thread at each press (releases, and the same key with other modifiers, do
// nothing). The error says why the hotkey could not be claimed: another
// program holds it, or there is no X11 display.
tl::expected<void, std::string> grab_global_hotkey(std::function<void()> on_press);

}  // namespace kestrow::host
