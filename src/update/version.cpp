/*
 * Turns version text into a Version and puts two of them in order. parse_version cuts from the
 * end, first the build, then the pre-release, until three numbers remain. compare_versions relies
 * on the checks made there: its identifier comparison expects non-empty identifiers whose numbers
 * have no leading zeros. The build is kept but plays no part in the order.
 */
#include "update/version.h"

#include <algorithm>
#include <charconv>

namespace kestrow {
namespace {

// Compares against ASCII directly, so the locale has no say and a negative char is harmless,
// unlike with std::isdigit.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Also true for empty text, so callers must rule that out themselves.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_digit);
}

// A numeric identifier: digits, and no leading zero unless it is "0".
bool is_number(std::string_view text) {
  return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

std::optional<std::uint64_t> read_number(std::string_view text) {
  if (!is_number(text)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // After is_number only overflow can fail here: 18446744073709551616, one past the 64-bit
  // maximum, gives nothing instead of a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and empty text gives one empty part; the
// callers' checks then reject them. The parts are views into the caller's text and must not
// outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_identifier_char);
}

// Numbers have no leading zeros, so the longer one is the larger.
std::strong_ordering compare_numeric_texts(std::string_view a, std::string_view b) {
  // "9" sorts before "10" by length alone. Nothing is converted, so numbers too long for 64 bits
  // still compare correctly.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) return compare_numeric_texts(a, b);
  // A numeric identifier sorts before one with letters or hyphens, so "7" comes before "alpha".
  if (a_number != b_number)
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  // The build goes first because it may contain hyphens: in "1.0.0+a-b" the dash must not start a
  // pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (std::string_view identifier : split(build, '.'))
      if (!is_identifier(identifier)) return std::nullopt;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view identifier : split(text.substr(dash + 1), '.')) {
      if (!is_identifier(identifier)) return std::nullopt;
      // Refuses "rc.01" but accepts "rc.0" and "rc.01a", which isn't all digits.
      if (all_digits(identifier) && !is_number(identifier)) return std::nullopt;
      version.prerelease.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  const auto major = read_number(numbers[0]);
  const auto minor = read_number(numbers[1]);
  const auto patch = read_number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release comes after every pre-release of the same numbers.
  const bool a_release = a.prerelease.empty();
  const bool b_release = b.prerelease.empty();
  if (a_release || b_release) {
    if (a_release == b_release) return std::strong_ordering::equal;
    return a_release ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t index = 0; index < common; ++index)
    if (auto order = compare_identifiers(a.prerelease[index], b.prerelease[index]); order != 0)
      return order;
  // With all shared identifiers equal, the longer list is later: "1.0.0-rc" comes before
  // "1.0.0-rc.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace kestrow
