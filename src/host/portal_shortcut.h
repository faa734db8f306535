#pragma once

// A global shortcut bound through the desktop portal's GlobalShortcuts
// interface on the session bus: on Wayland no program may grab keys for
// itself, and the desktop binds them for it, often after asking the user.

#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "menu/global_shortcut.h"

namespace kestrow::host {

using ShortcutBound = std::function<void(tl::expected<void, std::string> outcome)>;
using ShortcutActivated = std::function<void(std::optional<std::string> activation_token)>;

// Asks the portal to bind `shortcut` and returns at once. `on_bound` runs
// once on the main thread: with nothing when the desktop bound it, with the
// reason when there is no portal, it refuses, or it does not answer within
// `timeout_seconds`. `on_activated` runs on the main thread at each press of
// the keys the desktop bound, for as long as the program runs, with the
// activation token the desktop handed over for it, if any.
void bind_portal_shortcut(const GlobalShortcut& shortcut, int timeout_seconds,
                          ShortcutBound on_bound, ShortcutActivated on_activated);

}  // namespace kestrow::host
