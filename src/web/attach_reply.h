#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrow {

// The reply to `attach`: {"version", "hotkey", "updates"} in this order.
// `hotkey` is the text of the keys that bring a new task while the program
// has the global hotkey, else null; the program always handles its own
// updates.
nlohmann::ordered_json attach_reply(const std::optional<std::string>& hotkey);

}  // namespace kestrow
