#pragma once

// The arguments of every command the bridge carries, checked before any
// handler runs. A call's body is a JSON object of named arguments (an empty
// body counts as {}); keys the command does not use are ignored. "Optional"
// arguments may be missing or null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>

namespace kestrow {

struct AttachArguments {
  std::optional<std::string> api_origin;  // "apiOrigin"
};

struct NotifyArguments {
  std::string title;
  std::string body;
  std::optional<std::string> path;
  std::optional<std::string> notification;
};

struct SetBadgeArguments {
  std::uint32_t count = 0;
};

struct CheckUpdatesArguments {};
struct ServerSettingsArguments {};
struct ChangeServerArguments {};

struct SetServerArguments {
  std::optional<std::string> url;
};

struct ListenArguments {
  std::string event;
};

struct UnlistenArguments {
  std::string event;
  std::uint32_t id = 0;
};

struct CloseWindowArguments {};
struct StartDraggingArguments {};
struct ToggleMaximizeArguments {};

// One alternative per command, so the type of the arguments also names the
// command they belong to.
using CommandArguments =
    std::variant<AttachArguments, NotifyArguments, SetBadgeArguments, CheckUpdatesArguments,
                 ServerSettingsArguments, ChangeServerArguments, SetServerArguments,
                 ListenArguments, UnlistenArguments, CloseWindowArguments, StartDraggingArguments,
                 ToggleMaximizeArguments>;

// Reads the body of a call to `command`, or gives the error text the page gets
// back when the command is unknown or its arguments are malformed.
tl::expected<CommandArguments, std::string> read_command_arguments(std::string_view command,
                                                                   std::string_view body);

}  // namespace kestrow
