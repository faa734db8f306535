#pragma once

// Percent-encoding and -decoding with the URL Standard's encode sets.

#include <string>
#include <string_view>

namespace kestrow::url {

// Each set includes the ones above it, except that special_query and path
// both build on query.
enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

bool in_encode_set(char32_t c, EncodeSet set);

// UTF-8 percent-encodes one code point: its UTF-8 bytes as "%XX" when it is
// in the set, else the code point itself.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);

// Bytes from "%XX" sequences; a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view input);

}  // namespace kestrow::url
