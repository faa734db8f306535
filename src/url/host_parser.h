#pragma once

// The URL Standard's host parser.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kestrow::url {

// The host with its kind ("example.com", "127.0.0.1", "[::1]", an opaque host
// percent-encoded, or "" for an empty opaque host), or nothing on failure.
// Opaque hosts are those of non-special URLs.
std::optional<Host> parse_host(std::u32string_view input, bool is_opaque);

}  // namespace kestrow::url
