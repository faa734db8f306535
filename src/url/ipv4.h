#pragma once

// IPv4 addresses in hosts: the "ends in a number" check that routes a domain
// to the IPv4 parser, the parser with its decimal, octal and hex number forms
// (127.1, 0x7f.1, 017700000001), and the dotted-decimal serialisation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::url {

// Whether an ASCII domain's last label (a trailing dot aside) is a number, in
// which case the domain must parse as an IPv4 address or fail.
bool ends_in_a_number(std::string_view domain);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);

}  // namespace kestrow::url
