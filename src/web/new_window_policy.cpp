#include "web/new_window_policy.h"

#include <array>

#include "config/configuration.h"
#include "url/percent_encoding.h"

namespace kestrow {

namespace {

constexpr std::array<std::string_view, 7> window_route_segments = {
    "signin", "signup", "invite", "setup", "reset", "connect", "workspaces"};
constexpr std::array<std::string_view, 2> window_route_prefixes = {"/files/", "/avatars/"};

// The first segment of the path with every leading "/" removed.
std::string_view first_segment(std::string_view path) {
  // An empty or all-slash path gives npos here; min caps it at the length, as remove_prefix must
  // not pass the end.
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  return path.substr(0, path.find('/'));
}

bool needs_a_window(std::string_view path) {
  const std::string_view segment = first_segment(path);
  if (segment.empty()) return true;
  for (std::string_view route : window_route_segments)
    if (segment == route) return true;
  // The prefixes end in a slash, so "/files/a" gets a window while "/files" alone is routed
  // in-app.
  for (std::string_view prefix : window_route_prefixes)
    if (path.starts_with(prefix)) return true;
  return false;
}

NewWindowDecision viewer() {
  return {.action = NewWindowAction::open_viewer, .open_path = {}, .diagnostic = {}};
}

NewWindowDecision nothing(std::string diagnostic) {
  return {.action = NewWindowAction::nothing, .open_path = {}, .diagnostic = std::move(diagnostic)};
}

// Whether the main page, resolving `open` against its own address, stays on
// `server_url`'s origin. A path that begins with "//" or "/\\" names a host of
// its own there, and one that does so once its percent-encoding is undone
// would to a page that decodes it first.
bool stays_on_the_server(const std::string& open, const std::string& path,
                         const url::Url& server_url) {
  const std::string decoded = url::percent_decode(path);
  for (std::string_view start : {std::string_view(path), std::string_view(decoded)})
    if (start.starts_with("//") || start.starts_with("/\\")) return false;
  const std::optional<url::Url> resolved = url::parse(open, &server_url);
  return resolved && resolved->origin() == server_url.origin();
}

NewWindowDecision route_or_viewer(const url::Url& address, const url::Url& server_url) {
  if (address.scheme == "blob") return viewer();
  if (!(address.origin() == server_url.origin())) return viewer();
  const std::string path = address.pathname();
  if (needs_a_window(path)) return viewer();

  std::string open = path;
  if (address.query) open += "?" + *address.query;
  if (address.fragment) open += "#" + *address.fragment;
  if (!stays_on_the_server(open, path, server_url))
    return nothing("not showing a page whose path names another host");
  return {.action = NewWindowAction::route_in_app, .open_path = std::move(open), .diagnostic = {}};
}

}  // namespace

NewWindowDecision decide_new_window(const url::Url& address, const url::Url& server_url,
                                    Requester requester) {
  if (address.scheme == configuration::local_scheme) return nothing({});
  NewWindowDecision decision = route_or_viewer(address, server_url);
  const bool allowed = decision.action == NewWindowAction::open_viewer
                           ? requester == Requester::person
                           : is_persons_or_applications(requester);
  if (!allowed) return nothing("not opening a window nobody clicked for");
  return decision;
}

std::string viewer_label(std::uint32_t number) {
  return std::string(configuration::viewer_window_label_prefix) + std::to_string(number);
}

}  // namespace kestrow
