#pragma once

// The one event the program sends to the web application's main page, and
// everything it carries: a command by its name, or a page to show. Every
// sender (the menu, the hotkey, a notification's click, a link routed in-app)
// builds its payload here.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

inline constexpr std::string_view main_page_event = "kestrow:command";

// A command the main page carries out itself, by the name it knows it as.
struct PageCommand {
  std::string_view name;
};

namespace page_commands {
inline constexpr PageCommand new_task{"new-task"};
inline constexpr PageCommand settings{"settings"};
inline constexpr PageCommand find{"find"};
inline constexpr PageCommand shortcuts{"shortcuts"};
}  // namespace page_commands

// The payloads, as JSON text: the command's name ("new-task"); or the page to
// show ({"open": path}), with the web application's identifier of the
// notification that asked for it when one did ({"open": path, "notification":
// identifier or null}).
std::string page_command_payload(PageCommand command);
std::string open_page_payload(std::string_view path);
std::string open_page_payload(std::string_view path, const std::optional<std::string>& notification);

}  // namespace kestrow
