// libFuzzer target for kestrow links, map_deep_link: any program on the
// desktop can hand the program one. Every input is mapped against several
// servers of different kinds of host.
//
// A link of the program's own (scheme "kestrow", host "app") always names a
// page, and nothing else does. The page always has the server's origin, no
// credentials, a query and a fragment exactly when the link has them, and its
// address reads back as itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "invariant.h"
#include "url/url.h"
#include "web/deep_link.h"

namespace {

using namespace kestrow;
using fuzz::require;

const std::vector<url::Url>& servers() {
  static const std::vector<url::Url> all = [] {
    std::vector<url::Url> parsed;
    for (const char* address :
         {"https://app.example.com:8443/", "http://localhost:3000/", "http://127.0.0.1/",
          "https://[::1]:8443/", "https://xn--bcher-kva.example/", "http://app.localhost/"})
      parsed.push_back(url::parse(address).value());
    return parsed;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view link = fuzz::text_of(data, size);
  const std::optional<url::Url> parsed = url::parse(link);
  const bool programs_link =
      parsed && parsed->scheme == "kestrow" && parsed->host && parsed->host->text == "app";

  for (const url::Url& server : servers()) {
    const std::optional<url::Url> page = map_deep_link(server, link);
    require(page.has_value() == programs_link,
            programs_link ? "a link of the program's names no page" : "a foreign link names a page",
            link);
    if (!page) continue;
    require(page->origin() == server.origin(), "a page off the server", page->href());
    require(page->scheme == server.scheme && page->host == server.host &&
                page->port == server.port && !page->has_credentials(),
            "a page whose address is not the server's", page->href());
    require(page->query.has_value() == parsed->query.has_value() &&
                page->fragment.has_value() == parsed->fragment.has_value(),
            "a page that lost or gained a query or fragment", page->href());
    const std::optional<url::Url> again = url::parse(page->href());
    require(again && again->href() == page->href(), "a page address that does not read back",
            page->href());
  }
  return 0;
}
