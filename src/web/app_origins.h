#pragma once

// The application's own origins: the server's, plus the API origins the web
// application names with `attach` when they lie on the server's site. Pages of
// these origins load in place; everything else on the web goes to the browser.

#include <mutex>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kestrow {

// An ordered list of tuple origins, shared between the navigation handler
// (main thread) and command handlers. Entries are only ever appended, never
// twice; the lock is held only to copy the list or to check and append.
class AppOrigins {
 public:
  explicit AppOrigins(const url::Origin& server_origin);

  std::vector<url::Origin> snapshot() const;

  // Appends `origin` unless it is already listed. An opaque origin is never
  // one of the application's own, so it is not added.
  void admit(const url::Origin& origin);

 private:
  mutable std::mutex mutex_;
  std::vector<url::Origin> origins_;
};

// Whether `origin` is one of `app_origins` (a snapshot). An opaque origin is
// never one of the application's own.
bool is_app_origin(const url::Origin& origin, const std::vector<url::Origin>& app_origins);

// Whether `domain` (a domain name in its ASCII form) is a public suffix, a
// name under which anyone may register their own (com, co.uk, github.io).
bool is_public_suffix(std::string_view domain);

// Whether an API host lies on the server's site: the same host, or, for
// domain names only, the server host's parent domain or a subdomain of it;
// when that parent is a public suffix, a subdomain of the server host itself.
bool api_host_admissible(const url::Host& server_host, const url::Host& api_host);

// Admits the origin of `api_url` (scheme, host and its own port) when its host
// is admissible for the server's host. Reports nothing.
void admit_api_origin(AppOrigins& app_origins, const url::Url& server_url, const url::Url& api_url);

}  // namespace kestrow
