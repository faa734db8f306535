/*
 * Decides which code points a part of a URL must escape, writes those as "%XX" and turns such
 * sequences back into bytes. append_percent_encoded asks in_encode_set and escapes the UTF-8 bytes
 * one by one. percent_decode yields raw bytes, which need not be valid UTF-8.
 */
#include "url/percent_encoding.h"

#include "url/ascii.h"
#include "url/utf8.h"

namespace kestrow::url {

namespace {

bool is_one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

}  // namespace

bool in_encode_set(char32_t c, EncodeSet set) {
  // This covers controls, DEL and all non-ASCII for every set, so a code point kept unescaped fits
  // in one char.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return is_one_of(c, U" \"<>`");
    case EncodeSet::query:
      return is_one_of(c, U" \"#<>");
    case EncodeSet::special_query:
      return is_one_of(c, U" \"#<>'");
    case EncodeSet::path:
      return is_one_of(c, U" \"#<>?^`{}");
    case EncodeSet::userinfo:
      return is_one_of(c, U" \"#<>?^`{}/:;=@[\\]|");
    case EncodeSet::component:
      // This set and the next contain "%", so an existing "%20" becomes "%2520"; the sets above
      // leave escapes alone.
      return is_one_of(c, U" \"#<>?^`{}/:;=@[\\]|$%&+,");
    case EncodeSet::form_urlencoded:
      return is_one_of(c, U" \"#<>?^`{}/:;=@[\\]|$%&+,!'()~");
  }
  return true;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out.push_back('%');
    out.push_back(kHex[value >> 4]);
    out.push_back(kHex[value & 0x0F]);
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size() &&
        is_ascii_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
        is_ascii_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(input[i + 2]))));
      // Decoded output is not scanned again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace kestrow::url
