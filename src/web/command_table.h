#pragma once

// Every command the command bridge carries, one row each. A row is the
// command's record: its name as pages call it (which gives the permissions
// that allow and deny it, see permissions_of) and the arguments a call
// carries. The grant check, the argument
// rules and the program's dispatch all read this one table, and the dispatch
// has a handler for each row by its record's type, so a row without a handler
// does not build.
//
// A call's body is a JSON object of named arguments (an empty body counts as
// {}); keys a command does not use are ignored. "Optional" arguments may be
// missing or null.
//
// To add a command: add its record below and to `Command`, give it a reader in
// command_table.cpp, then build: the compiler names the handler still missing
// in src/program/commands.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>

namespace kestrow {

// The permission that allows a command and the one that denies it.
struct CommandPermissions {
  std::string_view allow;
  std::string_view deny;
};

// A command's permissions follow from its name, which is thus written once:
// "allow-<name>" and "deny-<name>" with '_' written '-', and for a command of
// the bridge's own, "<plugin>|<name>", "<plugin>:allow-<name>".
template <std::size_t Capacity>
struct PermissionName {
  std::array<char, Capacity> text{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {text.data(), size}; }
};

template <std::size_t Capacity>
constexpr PermissionName<Capacity> permission_name(std::string_view command,
                                                   std::string_view verb) {
  PermissionName<Capacity> out;
  auto put = [&out](char c) { out.text[out.size++] = c; };
  const std::size_t bar = command.find('|');
  if (bar != std::string_view::npos) {
    for (char c : command.substr(0, bar)) put(c);
    put(':');
    command.remove_prefix(bar + 1);
  }
  for (char c : verb) put(c);
  put('-');
  for (char c : command) put(c == '_' ? '-' : c);
  return out;
}

template <typename Record>
struct PermissionsOf {
  // The longer verb and its hyphen; a colon takes the bar's place.
  static constexpr std::size_t capacity = Record::name.size() + 6;
  static constexpr auto allow = permission_name<capacity>(Record::name, "allow");
  static constexpr auto deny = permission_name<capacity>(Record::name, "deny");
};

template <typename Record>
inline constexpr CommandPermissions permissions_of{PermissionsOf<Record>::allow.view(),
                                                   PermissionsOf<Record>::deny.view()};

namespace commands {

// The web application's commands.

struct Attach {
  static constexpr std::string_view name = "attach";
  std::optional<std::string> api_origin;  // "apiOrigin", optional
};

struct Notify {
  static constexpr std::string_view name = "notify";
  std::string title;
  std::string body;
  std::optional<std::string> path;
  std::optional<std::string> notification;
};

struct SetBadge {
  static constexpr std::string_view name = "set_badge";
  std::uint32_t count = 0;
};

struct CheckUpdates {
  static constexpr std::string_view name = "check_updates";
};

// The commands of the program's own pages.

struct ServerSettings {
  static constexpr std::string_view name = "server_settings";
};

struct ChangeServer {
  static constexpr std::string_view name = "change_server";
};

struct SetServer {
  static constexpr std::string_view name = "set_server";
  std::optional<std::string> url;
};

// The unreachable page trusts the certificate it shows (named by its
// fingerprint, as the page shows it) once the person confirms; the Change
// Server page forgets a trusted certificate.
struct TrustCertificate {
  static constexpr std::string_view name = "trust_certificate";
  std::string fingerprint;
};

struct ForgetCertificate {
  static constexpr std::string_view name = "forget_certificate";
};

// The bridge's own commands, behind listen and unlisten and the window calls
// of the page interface.

struct EventListen {
  static constexpr std::string_view name = "core:event|listen";
  std::string event;
};

struct EventUnlisten {
  static constexpr std::string_view name = "core:event|unlisten";
  std::string event;
  std::uint32_t id = 0;
};

struct WindowClose {
  static constexpr std::string_view name = "core:window|close";
};

struct WindowStartDragging {
  static constexpr std::string_view name = "core:window|start_dragging";
};

struct WindowToggleMaximize {
  static constexpr std::string_view name = "core:window|internal_toggle_maximize";
};

}  // namespace commands

// The table: one alternative per command, so the type of a checked call also
// names its command.
using Command =
    std::variant<commands::Attach, commands::Notify, commands::SetBadge, commands::CheckUpdates,
                 commands::ServerSettings, commands::ChangeServer, commands::SetServer,
                 commands::TrustCertificate, commands::ForgetCertificate, commands::EventListen,
                 commands::EventUnlisten, commands::WindowClose, commands::WindowStartDragging,
                 commands::WindowToggleMaximize>;

// What the grant check needs of a row.
struct CommandFacts {
  std::string_view name;
  CommandPermissions permissions;
};

// The rows' facts, in the table's order.
std::span<const CommandFacts> command_table();

// The facts of the command called `name`, or nothing for a name the bridge
// does not know.
std::optional<CommandFacts> command_facts(std::string_view name);

// Reads a call to the command `name` with the body `body`, or gives the error
// text the page gets back when the command is unknown or its arguments are
// malformed.
tl::expected<Command, std::string> read_command(std::string_view name, std::string_view body);

}  // namespace kestrow
