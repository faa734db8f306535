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
#include "web/command_table.h"

namespace kestrow {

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
