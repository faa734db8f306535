/*
 * Converts between UTF-8 bytes and code points. The decoder walks the bytes once as a small state
 * machine: a lead byte sets how many continuation bytes must follow and which range the next one
 * may lie in, and a sequence that breaks off becomes a replacement character. The encoder picks
 * one to four bytes by the size of each code point.
 */
#include "url/utf8.h"

#include <cstdint>

namespace kestrow::url {

std::u32string utf8_decode(std::string_view bytes) {
  std::u32string out;
  // No byte yields more than one output element, so this reservation is never outgrown.
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int bytes_needed = 0;
  int bytes_seen = 0;
  std::uint8_t lower_boundary = 0x80;
  std::uint8_t upper_boundary = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (bytes_needed == 0) {
      ++i;
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed = 1;
        code_point = byte & 0x1Fu;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // After E0, a second byte below A0 would be an overlong form of a value under U+0800;
        // after ED, one above 9F would give a surrogate.
        if (byte == 0xE0) lower_boundary = 0xA0;
        if (byte == 0xED) upper_boundary = 0x9F;
        bytes_needed = 2;
        code_point = byte & 0x0Fu;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
        if (byte == 0xF0) lower_boundary = 0x90;
        if (byte == 0xF4) upper_boundary = 0x8F;
        bytes_needed = 3;
        code_point = byte & 0x07u;
      } else {
        out.push_back(kReplacementCharacter);
      }
      continue;
    }
    if (byte < lower_boundary || byte > upper_boundary) {
      // The byte that broke the sequence is not consumed: it may start the
      // next one.
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
      lower_boundary = 0x80;
      upper_boundary = 0xBF;
      // For E2 82 41 this gives one U+FFFD, then the next pass reads 41 as "A".
      out.push_back(kReplacementCharacter);
      continue;
    }
    ++i;
    // A narrowed range holds for the second byte only; later ones may be anything from 80 to BF.
    lower_boundary = 0x80;
    upper_boundary = 0xBF;
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3Fu);
    if (++bytes_seen == bytes_needed) {
      out.push_back(code_point);
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
    }
  }
  // Input that ends inside a sequence gets one replacement, however many of its bytes had arrived.
  if (bytes_needed != 0) out.push_back(kReplacementCharacter);
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  const std::uint32_t c = code_point;
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string utf8_encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(out, c);
  return out;
}

}  // namespace kestrow::url
