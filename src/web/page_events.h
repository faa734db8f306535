#pragma once

#include <string_view>

namespace kestrow {

// The one event the program sends to the web application's main page.
inline constexpr std::string_view command_event = "kestrow:command";

}  // namespace kestrow
