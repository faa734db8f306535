/*
 * Tells whether a scheme is special and which default port it has, from one table searched by
 * exact match, so the scheme must already be in lower case.
 */
#include <array>

#include "url/url.h"

namespace kestrow::url {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    // "file" is found but has no port, so it answers like an unknown scheme.
    if (special.name == scheme) return special.port;
  }
  return std::nullopt;
}

}  // namespace kestrow::url
