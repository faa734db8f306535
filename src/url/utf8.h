#pragma once

// UTF-8 as the URL Standard uses it: decoding with replacement (the Encoding
// Standard's "UTF-8 decode without BOM", which keeps a leading BOM as U+FEFF)
// and encoding of single code points.

#include <string>
#include <string_view>

namespace kestrow::url {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Every maximal ill-formed subsequence becomes one U+FFFD, as a browser does
// when it decodes bytes before handing them to its URL parser.
std::u32string utf8_decode(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

std::string utf8_encode(std::u32string_view code_points);

}  // namespace kestrow::url
