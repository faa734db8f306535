#pragma once

// IPv6 addresses in hosts: the parser (with "::" compression and a trailing
// dotted IPv4 part) and the serialisation, which compresses the first
// longest run of two or more zero pieces.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input);

// Without the brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace kestrow::url
