#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrow {

// The reply to `attach`: {"version", "hotkey", "updates"} in this order.
// `hotkey` is the text of the keys that bring a new task while the program
// has the global hotkey, else null; `updates` says whether this build can
// install updates (a build without an update key verifies nothing, so it
// installs nothing).
nlohmann::ordered_json attach_reply(const std::optional<std::string>& hotkey, bool installs_updates);

}  // namespace kestrow
