#pragma once

// The updater's HTTP client: plain GET requests over libsoup, the network
// stack the engine already runs in this process, on the network path the web
// view takes. Each address (the first, and every redirect's) is looked up in
// the desktop's proxy settings through GLib's proxy resolver, as the engine
// does for pages, so a user behind a company proxy gets updates as well as
// pages; certificates are checked against the system's. Blocks the calling
// thread: call it from a worker.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow::platform {

struct HttpRequest {
  std::string url;
  std::string_view accept;
  // The whole request, redirects included, must be done within this.
  std::chrono::milliseconds timeout{30000};
  // A transfer that moves less than a byte a second through a stretch this
  // long fails.
  std::chrono::milliseconds stall_limit{60000};
  // A body larger than this is refused as it arrives.
  std::size_t body_limit = 0;
  int redirect_limit = 10;
  // Asked to stop (the program is ending), the request ends within about a
  // second, as a failure.
  std::stop_token stop;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpFailure {
  // The body went past the request's limit; otherwise the exchange itself
  // failed (name resolution, connection, TLS, timeout, redirects, proxy).
  bool body_too_large = false;
  std::string text;
};

// Any final status is a response; redirects (301, 302, 303, 307, 308) are
// followed. The first address and every redirect's must be ones the updater
// may ask (update/update_address.h: https, or plain http on this machine and
// never after https); any other is a failure.
tl::expected<HttpResponse, HttpFailure> http_get(const HttpRequest& request);

}  // namespace kestrow::platform
