// Origins of URLs, their equality and their serialisation, and the loopback
// hosts.

#include <string>

#include "url/url.h"

namespace kestrow::url {

namespace {

bool has_tuple_origin(std::string_view scheme) {
  return scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
         scheme == "wss";
}

}  // namespace

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  if (a.opaque || b.opaque) return false;
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool is_loopback(const Host& host) {
  switch (host.kind) {
    case HostKind::domain:
      return host.text == "localhost" || host.text.ends_with(".localhost");
    case HostKind::ipv4:
      return host.text == "127.0.0.1";
    case HostKind::ipv6:
      return host.text == "[::1]";
    case HostKind::opaque:
    case HostKind::empty:
      return false;
  }
  return false;
}

Origin Url::origin() const {
  if (scheme == "blob") {
    // A blob URL made by a page carries that page's origin inside it; only
    // http and https inner URLs are trusted to name one. The program keeps
    // no blob store, so the inner URL is all there is to go by.
    const std::optional<Url> inner = parse(pathname());
    if (inner && inner->is_http()) return inner->origin();
    return Origin{};
  }
  if (has_tuple_origin(scheme) && host) return Origin{false, scheme, host->text, port};
  // file URLs and every other scheme get an opaque origin.
  return Origin{};
}

}  // namespace kestrow::url
