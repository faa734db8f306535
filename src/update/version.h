#pragma once

// Versions as semantic versioning 2.0.0 writes and orders them: the updater
// compares the manifest's version with the program's own by this order.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // The pre-release identifiers ("rc", "1" of "-rc.1"); none for a release.
  std::vector<std::string> prerelease;
  // Build metadata ("+..."): kept as written and ignored by the order.
  std::string build;
};

// Reads "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" strictly: no leading "v", no
// leading zeros in numbers, no empty identifiers, nothing else around it.
std::optional<Version> parse_version(std::string_view text);

// Precedence: the numbers in turn; a pre-release comes before its release;
// pre-releases compare identifier by identifier, numbers numerically and
// below words, words in ASCII order, and a shorter list first when the
// longer one starts with it. Build metadata never counts.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace kestrow
