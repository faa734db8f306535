/*
 * Turns the text of a URL's host into its serialised form and kind. Brackets select IPv6 first;
 * after that a non-special URL gets an opaque host. Other text is percent-decoded, converted to an
 * ASCII domain and, if its last label is a number, read as IPv4.
 */
#include "url/host_parser.h"

#include "url/idna.h"
#include "url/ipv4.h"
#include "url/ipv6.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace kestrow::url {

namespace {

std::optional<Host> parse_opaque_host(std::u32string_view input) {
  std::string host;
  for (const char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    append_percent_encoded(host, c, EncodeSet::c0_control);
  }
  const HostKind kind = host.empty() ? HostKind::empty : HostKind::opaque;
  return Host{std::move(host), kind};
}

}  // namespace

std::optional<Host> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host{"[" + serialize_ipv6(*address) + "]", HostKind::ipv6};
  }
  if (is_opaque) return parse_opaque_host(input);
  // Special URLs never reach here with an empty host; refusing one keeps the
  // domain path below from working on nothing.
  if (input.empty()) return std::nullopt;
  // Decoding comes first so that domain_to_ascii sees the real characters: "%2F" is refused as the
  // "/" it stands for.
  const std::u32string domain = utf8_decode(percent_decode(utf8_encode(input)));
  std::optional<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    const std::optional<std::uint32_t> address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return Host{serialize_ipv4(*address), HostKind::ipv4};
  }
  return Host{std::move(*ascii_domain), HostKind::domain};
}

}  // namespace kestrow::url
