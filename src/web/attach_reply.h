#pragma once

#include <nlohmann/json.hpp>

namespace kestrow {

// The reply to `attach`: {"version", "hotkey", "updates"} in this order. The
// hotkey is shown only while the global hotkey is registered; the program
// always handles its own updates.
nlohmann::ordered_json attach_reply(bool hotkey_registered);

}  // namespace kestrow
