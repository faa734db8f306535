/*
 * The scheme decides first: https passes at once, whatever redirected to it, while http must pass
 * the host test and then the redirect test.
 */
#include "update/update_address.h"

#include "url/url.h"

namespace kestrow {

tl::expected<void, std::string> check_update_address(
    std::string_view address, std::optional<std::string_view> redirected_from) {
  const std::string quoted = "\"" + std::string(address) + "\"";
  const std::optional<url::Url> url = url::parse(address);
  if (!url) return tl::unexpected(quoted + " is not a web address");
  if (url->scheme == "https") return {};
  if (url->scheme != "http") return tl::unexpected(quoted + " is not an https address");
  // An http address without a host is refused too.
  if (!url->host || !url::is_loopback(*url->host))
    return tl::unexpected("plain http is refused off this machine: " + quoted);
  if (redirected_from) {
    const std::optional<url::Url> from = url::parse(*redirected_from);
    // An origin that doesn't parse is refused like an https one, so only http may redirect to
    // http.
    if (!from || from->scheme != "http")
      return tl::unexpected("a redirect from https to plain http is refused: " + quoted);
  }
  return {};
}

}  // namespace kestrow
