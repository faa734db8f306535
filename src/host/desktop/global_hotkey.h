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

// Whether the program draws on an X11 display, where the grab is the
// hotkey's way and its error the one to report.
bool has_x11_display();

}  // namespace kestrow::host
