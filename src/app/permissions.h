#pragma once

// Which page may invoke which command through the command bridge.
//
// A call carries three facts the page cannot forge: the command name, the
// label of the window whose web view made the request, and the Origin header
// the engine set for the calling frame. A call is allowed only when some grant
// names the window, covers the origin and holds the command's allow
// permission, and no grant covering the same window and origin holds its deny
// permission. Everything else is refused.

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "url/url.h"

namespace kestrow {

// Command names exactly as the bridge receives them.
namespace command_name {
inline constexpr std::string_view attach = "attach";
inline constexpr std::string_view change_server = "change_server";
inline constexpr std::string_view check_updates = "check_updates";
inline constexpr std::string_view notify = "notify";
inline constexpr std::string_view server_settings = "server_settings";
inline constexpr std::string_view set_badge = "set_badge";
inline constexpr std::string_view set_server = "set_server";
// The bridge's own commands behind listen/unlisten and the window calls of the
// page interface.
inline constexpr std::string_view event_listen = "core:event|listen";
inline constexpr std::string_view event_unlisten = "core:event|unlisten";
inline constexpr std::string_view window_close = "core:window|close";
inline constexpr std::string_view window_start_dragging = "core:window|start_dragging";
inline constexpr std::string_view window_toggle_maximize = "core:window|internal_toggle_maximize";
}  // namespace command_name

// The permission that allows a command and the one that denies it.
struct CommandPermissions {
  std::string_view command;
  std::string_view allow;
  std::string_view deny;
};

// Every command the bridge knows, in a fixed order.
const std::vector<CommandPermissions>& command_permission_table();

// The permissions of a command, or nothing for a name the bridge does not know.
std::optional<CommandPermissions> permissions_of(std::string_view command);

struct Grant {
  std::string identifier;
  std::vector<std::string> windows;   // exact window labels
  bool covers_local_pages = false;    // pages under the program's local origin
  std::optional<url::Origin> remote;  // pages of this tuple origin
  std::vector<std::string> permissions;
};

// The grants for the program's own local pages, fixed at build time.
std::vector<Grant> built_in_grants();

// The run-time grant "server": the server's pages (and local pages) in the
// main window may use the web application's commands. Fails only for an
// address without an http or https origin, which a valid server address
// never is.
tl::expected<Grant, std::string> server_grant(const url::Url& server_address);

// Whether a page in the window `window_label` whose frame sent the Origin
// header `origin_header` (nothing when the request had none) may invoke
// `command`.
bool command_allowed(const std::vector<Grant>& grants, std::string_view command,
                     std::string_view window_label, std::optional<std::string_view> origin_header);

}  // namespace kestrow
