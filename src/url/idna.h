#pragma once

// The URL Standard's "domain to ASCII" with beStrict false, through ICU's
// UTS #46 implementation.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow::url {

// The ASCII form of a domain (lower case, "xn--" labels for the rest), or
// nothing when the domain is not valid: UTS #46 ToASCII failed, the result
// is empty, or it holds a forbidden domain code point.
std::optional<std::string> domain_to_ascii(std::u32string_view domain);

bool is_forbidden_host_code_point(char32_t c);
bool is_forbidden_domain_code_point(char32_t c);

}  // namespace kestrow::url
