// libFuzzer target for the URL parser (built by scripts/fuzz-url).
//
// Every input is parsed; when that succeeds, the serialisation must parse
// again to the very same URL (the Standard's idempotence), every component
// and the origin are read, and the input is parsed once more against the URL
// as its base, which must be idempotent too. A violation aborts, so the
// fuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using kestrow::url::Url;

bool same_url(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
         a.host == b.host && a.port == b.port && a.path == b.path &&
         a.opaque_path == b.opaque_path && a.has_opaque_path == b.has_opaque_path &&
         a.query == b.query && a.fragment == b.fragment;
}

[[noreturn]] void fail(const char* what, const std::string& href) {
  std::fprintf(stderr, "url_fuzz: %s: %s\n", what, href.c_str());
  std::abort();
}

void check(const Url& url) {
  const std::string href = url.href();
  const std::optional<Url> again = kestrow::url::parse(href);
  if (!again) fail("serialisation does not parse", href);
  if (!same_url(url, *again))
    fail("serialisation parses to another URL", href + " -> " + again->href());
  // The serialisation and the components are ASCII, whatever the input.
  std::size_t total = href.size();
  for (const std::string& part :
       {url.protocol(), url.host_and_port(), url.hostname(), url.port_text(), url.pathname(),
        url.search(), url.hash(), url.href(true), url.origin().serialize()}) {
    for (const char c : part) {
      if (static_cast<unsigned char>(c) >= 0x80) fail("non-ASCII component", href);
    }
    total += part.size();
  }
  if (url.port && kestrow::url::default_port(url.scheme) == url.port)
    fail("default port kept", href);
  if (total == 0) fail("empty serialisation", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<Url> url = kestrow::url::parse(input);
  if (url) {
    check(*url);
    const std::optional<Url> relative = kestrow::url::parse(input, &*url);
    if (relative) check(*relative);
  }
  (void)kestrow::url::form_urlencode({{std::string(input), std::string(input)}});
  return 0;
}
