#include "web/grants.h"

#include <algorithm>

#include "config/configuration.h"

namespace kestrow {
namespace {

using namespace commands;

// Who made a call, as far as the grants are concerned: one of the program's
// local pages, or a web page of an http or https origin.
struct Caller {
  bool local = false;
  url::Origin web;  // meaningful only when not local
};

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
  if (!parsed || !parsed->is_http()) return std::nullopt;
  url::Origin origin = parsed->origin();
  if (origin.opaque || origin.serialize() != *header) return std::nullopt;
  return Caller{.local = false, .web = std::move(origin)};
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool grant_covers(const Grant& grant, std::string_view window_label, const Caller& caller) {
  if (!contains(grant.windows, window_label)) return false;
  if (caller.local) return grant.covers_local_pages;
  // Origins compare equal only as tuples: an opaque one matches nothing.
  return grant.remote && *grant.remote == caller.web;
}

}  // namespace

std::vector<Grant> built_in_grants() {
  // The unreachable page in the main window offers "change server" and
  // trusting the certificate it shows; the Change Server page reads and sets
  // the server, forgets a trusted certificate and closes its own window.
  return {
      Grant{.identifier = "local-main",
            .windows = {std::string(configuration::main_window_label)},
            .covers_local_pages = true,
            .remote = std::nullopt,
            .permissions = {std::string(permissions_of<ChangeServer>.allow),
                            std::string(permissions_of<ServerSettings>.allow),
                            std::string(permissions_of<TrustCertificate>.allow)}},
      Grant{.identifier = "local-server",
            .windows = {std::string(configuration::server_window_label)},
            .covers_local_pages = true,
            .remote = std::nullopt,
            .permissions = {std::string(permissions_of<ServerSettings>.allow),
                            std::string(permissions_of<SetServer>.allow),
                            std::string(permissions_of<ForgetCertificate>.allow),
                            std::string(permissions_of<WindowClose>.allow)}},
  };
}

tl::expected<Grant, std::string> server_grant(const url::Url& server_address) {
  url::Origin origin = server_address.origin();
  if (origin.opaque || !server_address.is_http()) {
    return tl::unexpected(std::string("the server address has no web origin"));
  }
  return Grant{.identifier = "server",
               .windows = {std::string(configuration::main_window_label)},
               .covers_local_pages = true,
               .remote = std::move(origin),
               .permissions = {std::string(permissions_of<EventListen>.allow),
                               std::string(permissions_of<EventUnlisten>.allow),
                               std::string(permissions_of<Attach>.allow),
                               std::string(permissions_of<SetBadge>.allow),
                               std::string(permissions_of<Notify>.allow),
                               std::string(permissions_of<CheckUpdates>.allow),
                               std::string(permissions_of<WindowStartDragging>.allow),
                               std::string(permissions_of<WindowToggleMaximize>.allow)}};
}

bool command_allowed(const std::vector<Grant>& grants, std::string_view command,
                     std::string_view window_label, std::optional<std::string_view> origin_header) {
  const std::optional<CommandFacts> facts = command_facts(command);
  if (!facts) return false;
  const std::optional<Caller> caller = caller_from_origin_header(origin_header);
  if (!caller) return false;

  bool allowed = false;
  for (const Grant& grant : grants) {
    if (!grant_covers(grant, window_label, *caller)) continue;
    // A deny permission in any grant that covers the caller wins over every allow.
    if (contains(grant.permissions, facts->permissions.deny)) return false;
    if (contains(grant.permissions, facts->permissions.allow)) allowed = true;
  }
  return allowed;
}

}  // namespace kestrow
