#include "web/app_origins.h"

#include <libpsl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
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

struct PslDeleter {
  void operator()(psl_ctx_t* context) const { psl_free(context); }
};

// The newest of the list built into libpsl and the system's copy (Debian's
// publicsuffix package), which is what the engine's network stack reads.
const psl_ctx_t* public_suffix_list() {
  static const std::unique_ptr<psl_ctx_t, PslDeleter> latest(psl_latest(nullptr));
  return latest ? latest.get() : psl_builtin();
}

}  // namespace

bool is_public_suffix(std::string_view domain) {
  const psl_ctx_t* list = public_suffix_list();
  // Without a list every shared parent counts as a public suffix: only the
  // server's own host is admitted then.
  if (!list) return true;
  const std::string text(domain);
  // Names under a top-level domain the list does not know are not taken for
  // public suffixes by the list's implicit "*" rule (a company's own
  // "example.internal" shares its site with "app.example.internal").
  return psl_is_public_suffix2(list, text.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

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

bool is_app_origin(const url::Origin& origin, const std::vector<url::Origin>& app_origins) {
  return !origin.opaque &&
         std::find(app_origins.begin(), app_origins.end(), origin) != app_origins.end();
}

bool api_host_admissible(const url::Host& server_host, const url::Host& api_host) {
  if (api_host == server_host) return true;
  if (!is_dotted_domain(server_host) || !is_dotted_domain(api_host)) return false;
  std::string_view parent = parent_domain(server_host.text);
  // Hosts under a public suffix (co.uk, github.io) belong to different
  // people: sharing one is not sharing a site. The server's own host is
  // then the widest name its owner holds.
  if (is_public_suffix(parent)) parent = server_host.text;
  if (is_public_suffix(parent)) return false;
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
