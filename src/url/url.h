#pragma once

// A parser of the WHATWG URL Standard (https://url.spec.whatwg.org/): the
// basic URL parser with special and non-special schemes, the host parser
// (IDNA through ICU's UTS #46, IPv4, IPv6, opaque hosts), serialisation,
// origins and application/x-www-form-urlencoded serialisation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow::url {

// An origin as the URL Standard defines it: a tuple (scheme, host, port) or
// opaque. An opaque origin is equal to no origin at all, itself included,
// because the program never holds on to one to compare it with later: a
// "null" origin must never match a grant or a list of trusted origins.
struct Origin {
  bool opaque = true;
  std::string scheme;                 // tuple only, lower case
  std::string host;                   // tuple only, serialised host
  std::optional<std::uint16_t> port;  // tuple only; absent for the default port

  // "scheme://host[:port]", or "null" when opaque.
  std::string serialize() const;
};

bool operator==(const Origin& a, const Origin& b);

// What the host parser made of a host, so that nothing has to tell an address
// from a domain by reading the text again.
enum class HostKind {
  domain,  // a special URL's domain name, in ASCII
  ipv4,    // "127.0.0.1"
  ipv6,    // "[::1]"
  opaque,  // a non-special URL's host, percent-encoded
  empty,   // "" (a file URL without a host, a non-special URL's "//")
};

struct Host {
  std::string text;  // the serialised host; IPv6 in brackets
  HostKind kind = HostKind::empty;

  friend bool operator==(const Host&, const Host&) = default;
};

// Whether the host is this machine's loopback: "localhost" and its
// subdomains, 127.0.0.1 and [::1]. Plain http is safe only there, where the
// traffic never leaves the machine.
bool is_loopback(const Host& host);

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // absent when none or the default
  std::vector<std::string> path;      // the segments, unless has_opaque_path
  std::string opaque_path;            // the path, when has_opaque_path
  bool has_opaque_path = false;
  std::optional<std::string> query;     // absent differs from empty
  std::optional<std::string> fragment;  // absent differs from empty

  // Whether the scheme is http or https: an address a browser would load.
  bool is_http() const { return scheme == "http" || scheme == "https"; }
  bool has_credentials() const { return !username.empty() || !password.empty(); }

  // The serialisation, and the components of the Standard's URL API.
  std::string href(bool exclude_fragment = false) const;
  std::string protocol() const;       // "https:"
  std::string host_and_port() const;  // API "host"
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;  // "" for an absent or empty query
  std::string hash() const;    // "" for an absent or empty fragment
  Origin origin() const;
};

// The basic URL parser with no URL and no state override. Returns nothing on
// failure; never throws on bad input. The input is UTF-8; each ill-formed
// byte sequence in it counts as one U+FFFD, as in a browser that decoded the
// bytes before parsing (so it ends up as "%EF%BF%BD", or fails in a host).
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" → 80), or nothing.
std::optional<std::uint16_t> default_port(std::string_view scheme);

bool is_special_scheme(std::string_view scheme);

// application/x-www-form-urlencoded serialisation of name/value pairs.
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace kestrow::url
