/*
 * Holds a growing list of distinct, non-opaque origins, seeded with the server's and extended by
 * an API origin whose host passes the site check against the server's host. A mutex guards the
 * list, and readers get a copy, so later admissions show only in a new snapshot.
 */
#include "app/app_origins.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace kestrow {
namespace {

// A host that can share a site with another: a domain name with at least two
// labels, not an address.
bool is_dotted_domain(const url::Host& host) {
  return host.kind == url::HostKind::domain && host.text.find('.') != std::string::npos;
}

// app.example.com → example.com; example.com stays; a.b.example.co.uk → b.example.co.uk.
std::string_view parent_domain(std::string_view host) {
  const std::size_t labels =
      static_cast<std::size_t>(std::count(host.begin(), host.end(), '.')) + 1;
  if (labels < 3) return host;
  return host.substr(host.find('.') + 1);
}

}  // namespace

AppOrigins::AppOrigins(const url::Origin& server_origin) {
  admit(server_origin);
}

std::vector<url::Origin> AppOrigins::snapshot() const {
  const std::lock_guard lock(mutex_);
  return origins_;
}

void AppOrigins::admit(const url::Origin& origin) {
  if (origin.opaque) return;
  const std::lock_guard lock(mutex_);
  if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) {
    origins_.push_back(origin);
  }
}

bool api_host_admissible(const url::Host& server_host, const url::Host& api_host) {
  // Equal hosts pass before the domain test, so an address or a single-label host such as
  // localhost matches only itself.
  if (api_host == server_host) return true;
  if (!is_dotted_domain(server_host) || !is_dotted_domain(api_host)) return false;
  const std::string_view parent = parent_domain(server_host.text);
  // The leading dot holds the suffix match to a label boundary: for parent example.com,
  // api.example.com passes and badexample.com does not.
  const std::string dot_parent = "." + std::string(parent);
  return api_host.text == parent || api_host.text.ends_with(dot_parent);
}

void admit_api_origin(AppOrigins& app_origins, const url::Url& server_url,
                      const url::Url& api_url) {
  if (!server_url.host || !api_url.host) return;
  if (!api_host_admissible(*server_url.host, *api_url.host)) return;
  app_origins.admit(api_url.origin());
}

}  // namespace kestrow
