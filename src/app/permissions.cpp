#include "app/permissions.h"

#include <algorithm>

#include "app/configuration.h"

namespace kestrow {
namespace {

constexpr std::string_view main_window = "main";
constexpr std::string_view server_window = "server";

// Who made a call, as far as the grants are concerned: one of the program's
// local pages, or a web page of an http or https origin.
struct Caller {
  bool local = false;
  url::Origin web;  // meaningful only when not local
};

bool is_web_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https";
}

// Reads the Origin header. Only two kinds of text name a caller: the local
// origin exactly, or the exact serialisation of an http or https origin, which
// is what the engine sends for such a page. Everything else names nobody:
// no header, "null" (sandboxed frames, data: and file: pages), an empty text,
// a header with a path or a trailing slash, a host in another spelling than
// the serialised one, or any other scheme.
std::optional<Caller> caller_from_origin_header(std::optional<std::string_view> header) {
  if (!header) return std::nullopt;
  if (*header == configuration::local_origin) return Caller{.local = true, .web = {}};
  const std::optional<url::Url> parsed = url::parse(*header);
  if (!parsed || !is_web_scheme(parsed->scheme)) return std::nullopt;
  url::Origin origin = parsed->origin();
  if (origin.opaque || origin.serialize() != *header) return std::nullopt;
  return Caller{.local = false, .web = std::move(origin)};
}

bool same_tuple_origin(const url::Origin& a, const url::Origin& b) {
  return !a.opaque && !b.opaque && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool grant_covers(const Grant& grant, std::string_view window_label, const Caller& caller) {
  if (!contains(grant.windows, window_label)) return false;
  if (caller.local) return grant.covers_local_pages;
  return grant.remote && same_tuple_origin(*grant.remote, caller.web);
}

}  // namespace

const std::vector<CommandPermissions>& command_permission_table() {
  static const std::vector<CommandPermissions> table = {
      {command_name::attach, "allow-attach", "deny-attach"},
      {command_name::change_server, "allow-change-server", "deny-change-server"},
      {command_name::check_updates, "allow-check-updates", "deny-check-updates"},
      {command_name::notify, "allow-notify", "deny-notify"},
      {command_name::server_settings, "allow-server-settings", "deny-server-settings"},
      {command_name::set_badge, "allow-set-badge", "deny-set-badge"},
      {command_name::set_server, "allow-set-server", "deny-set-server"},
      {command_name::event_listen, "core:event:allow-listen", "core:event:deny-listen"},
      {command_name::event_unlisten, "core:event:allow-unlisten", "core:event:deny-unlisten"},
      {command_name::window_close, "core:window:allow-close", "core:window:deny-close"},
      {command_name::window_start_dragging, "core:window:allow-start-dragging",
       "core:window:deny-start-dragging"},
      {command_name::window_toggle_maximize, "core:window:allow-internal-toggle-maximize",
       "core:window:deny-internal-toggle-maximize"},
  };
  return table;
}

std::optional<CommandPermissions> permissions_of(std::string_view command) {
  for (const CommandPermissions& entry : command_permission_table()) {
    if (entry.command == command) return entry;
  }
  return std::nullopt;
}

std::vector<Grant> built_in_grants() {
  // The unreachable page in the main window offers "change server"; the
  // Change Server page reads and sets the server and closes its own window.
  return {
      Grant{.identifier = "local-main",
            .windows = {std::string(main_window)},
            .covers_local_pages = true,
            .remote = std::nullopt,
            .permissions = {"allow-change-server", "allow-server-settings"}},
      Grant{
          .identifier = "local-server",
          .windows = {std::string(server_window)},
          .covers_local_pages = true,
          .remote = std::nullopt,
          .permissions = {"allow-server-settings", "allow-set-server", "core:window:allow-close"}},
  };
}

tl::expected<Grant, std::string> server_grant(const url::Url& server_address) {
  url::Origin origin = server_address.origin();
  if (origin.opaque || !is_web_scheme(origin.scheme)) {
    return tl::unexpected(std::string("the server address has no web origin"));
  }
  return Grant{.identifier = "server",
               .windows = {std::string(main_window)},
               .covers_local_pages = true,
               .remote = std::move(origin),
               .permissions = {"core:event:allow-listen", "core:event:allow-unlisten",
                               "allow-attach", "allow-set-badge", "allow-notify",
                               "allow-check-updates", "core:window:allow-start-dragging",
                               "core:window:allow-internal-toggle-maximize"}};
}

bool command_allowed(const std::vector<Grant>& grants, std::string_view command,
                     std::string_view window_label, std::optional<std::string_view> origin_header) {
  const std::optional<CommandPermissions> permissions = permissions_of(command);
  if (!permissions) return false;
  const std::optional<Caller> caller = caller_from_origin_header(origin_header);
  if (!caller) return false;

  bool allowed = false;
  for (const Grant& grant : grants) {
    if (!grant_covers(grant, window_label, *caller)) continue;
    // A deny permission in any grant that covers the caller wins over every allow.
    if (contains(grant.permissions, permissions->deny)) return false;
    if (contains(grant.permissions, permissions->allow)) allowed = true;
  }
  return allowed;
}

}  // namespace kestrow
