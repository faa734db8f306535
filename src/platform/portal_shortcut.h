#pragma once

// A global shortcut bound through the desktop portal's GlobalShortcuts
// interface on the session bus: on Wayland no program may grab keys for
// itself, and the desktop binds them for it, often after asking the user.

#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "menu/action_table.h"
#include "menu/global_shortcut.h"

namespace kestrow::platform {

// The portal's own text for the keys it bound to the shortcut
// ("trigger_description"); absent when the portal gives none.
using TriggerDescription = std::optional<std::string>;
using ShortcutBound = std::function<void(tl::expected<TriggerDescription, std::string> outcome)>;
using ShortcutKeysChanged = std::function<void(TriggerDescription keys)>;
using ShortcutActivated = std::function<void(std::optional<std::string> activation_token)>;

// Asks the portal to bind `shortcut` and returns at once. `on_bound` runs
// once on the main thread: with the keys the desktop bound when it bound it
// (they may be others than the ones asked for), with the reason when there
// is no portal, it refuses, or it does not answer within `timeout_seconds`.
// Once bound, `on_keys_changed` runs on the main thread each time the user
// gives the shortcut other keys in the desktop's settings, and `on_activated`
// at each press of the keys, for as long as the program runs, with the
// activation token the desktop handed over for it, if any.
void bind_portal_shortcut(const Hotkey& shortcut, int timeout_seconds, ShortcutBound on_bound,
                          ShortcutKeysChanged on_keys_changed, ShortcutActivated on_activated);

}  // namespace kestrow::platform
