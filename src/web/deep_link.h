#pragma once

// Links of the program's own scheme, "kestrow://app/<path>?<query>#<fragment>",
// name a page of the web application: the same path, query and fragment on
// the chosen server.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kestrow {

// The server page a link names, or nothing when the link is not one of the
// program's (another scheme, a host other than "app", no host, not an
// address). Scheme, host and port always stay the server's: nothing of the
// link's own host, user or port carries over.
std::optional<url::Url> map_deep_link(const url::Url& server_url, std::string_view link);

// The main window's first page: the first launch link that names a page of
// the server, else the server itself.
url::Url start_page(const url::Url& server_url, const std::vector<std::string>& launch_links);

}  // namespace kestrow
