#include "web/app_origins.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace kestrow {
namespace {

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_decimal_number_up_to_255(std::string_view part) {
  if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_decimal_digit)) {
    return false;
  }
  int value = 0;
  for (const char digit : part) value = value * 10 + (digit - '0');
  return value <= 255;
}

// Four dot-separated decimal numbers of one to three digits, each at most 255.
bool reads_as_dotted_ipv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    if (!is_decimal_number_up_to_255(host.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == 4;
    host.remove_prefix(dot + 1);
  }
}

// Textual IPv6 without brackets ("::1", "::ffff:10.0.0.1"). A colon never
// occurs in a domain name, so any host made only of hex digits, colons and
// dots with at least one colon is taken for one.
bool reads_as_ipv6(std::string_view host) {
  return host.find(':') != std::string_view::npos &&
         std::all_of(host.begin(), host.end(),
                     [](char c) { return is_hex_digit(c) || c == ':' || c == '.'; });
}

// A host that can share a site with another: a domain name with at least two
// labels, not an address.
bool is_dotted_domain(std::string_view host) {
  return host.find('.') != std::string_view::npos && !host.starts_with('[') &&
         !reads_as_dotted_ipv4(host) && !reads_as_ipv6(host);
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

bool api_host_admissible(std::string_view server_host, std::string_view api_host) {
  if (api_host == server_host) return true;
  if (!is_dotted_domain(server_host) || !is_dotted_domain(api_host)) return false;
  const std::string_view parent = parent_domain(server_host);
  const std::string dot_parent = "." + std::string(parent);
  return api_host == parent || api_host.ends_with(dot_parent);
}

void admit_api_origin(AppOrigins& app_origins, const url::Url& server_url,
                      const url::Url& api_url) {
  if (!server_url.host || !api_url.host) return;
  if (!api_host_admissible(*server_url.host, *api_url.host)) return;
  app_origins.admit(api_url.origin());
}

}  // namespace kestrow
