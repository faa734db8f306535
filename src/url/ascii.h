#pragma once

// The Infra Standard's ASCII code point classes, over code points.

namespace kestrow::url {

constexpr bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper_alpha(char32_t c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower_alpha(char32_t c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_alpha(char32_t c) {
  return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c);
}
constexpr bool is_ascii_alphanumeric(char32_t c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char32_t ascii_lowercase(char32_t c) {
  return is_ascii_upper_alpha(c) ? c + 0x20 : c;
}

// Value of an ASCII hex digit; the caller has checked is_ascii_hex_digit.
constexpr unsigned hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>(ascii_lowercase(c) - 'a') + 10u;
}

}  // namespace kestrow::url
