/*
 * Checks how version text is parsed and how parsed versions are ordered. The ordering tests pass
 * their text through parsed_version before comparing, so they rest on the parser accepting it; the
 * ParseVersion tests call the parser on accepted and refused text and look at the parts it yields.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kestrow {
namespace {

// Text that does not parse is recorded as a failure naming it, and a default Version stands in, so
// the calling loop goes on instead of reading an empty optional.
Version parsed_version(std::string_view text) {
  auto version = parse_version(text);
  EXPECT_TRUE(version) << text;
  return version.value_or(Version{});
}

// The position in the list is the expected rank, so a new entry has to go in at its exact place,
// and two entries of equal precedence would fail.
TEST(VersionOrder, FollowsSemanticVersioningPrecedence) {
  // Each is below the next: the order the semantic versioning text gives,
  // with the numbers, pre-releases and their identifiers in every position.
  const std::vector<std::string_view> ascending = {
      "0.9.99",
      "1.0.0-0",
      "1.0.0-0.3.7",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",
      "1.0.9",
      "1.0.10-rc.1",
      "1.0.10",
      "1.0.11",
      "1.1.0",
      "1.10.0",
      "2.0.0",
      "18446744073709551615.0.0",
  };
  // Both loops run over the whole list, so each pair is compared in both directions and each
  // version with itself, which must give equal.
  for (std::size_t low = 0; low < ascending.size(); ++low) {
    for (std::size_t high = 0; high < ascending.size(); ++high) {
      const auto order = compare_versions(parsed_version(ascending[low]), parsed_version(ascending[high]));
      // Comparing the indexes yields a std::strong_ordering too: beta.2 at 7 and beta.11 at 8 give
      // less, where comparing the text would give greater.
      EXPECT_EQ(order, low <=> high) << ascending[low] << " against " << ascending[high];
    }
  }
}

// A hyphen does not split an identifier: alpha-2 and alpha-10 are single words, and the character
// 2 sorts after 1, hence greater.
TEST(VersionOrder, IgnoresBuildMetadataAndComparesNumbersAsNumbers) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::strong_ordering order;
  };
  const std::vector<Case> cases = {
      {"1.0.10+build.1", "1.0.10+build.2", std::strong_ordering::equal},
      {"1.0.10+zzz", "1.0.10", std::strong_ordering::equal},
      {"1.0.11+0", "1.0.10+999", std::strong_ordering::greater},
      {"1.0.0-rc.1+build", "1.0.0-rc.1", std::strong_ordering::equal},
      // Numeric identifiers longer than any integer still order as numbers.
      {"1.0.0-123456789012345678901234567890", "1.0.0-99999999999999999999999999999",
       std::strong_ordering::greater},
      // Numbers below words; words in ASCII order (upper case first).
      {"1.0.0-999", "1.0.0-a", std::strong_ordering::less},
      {"1.0.0-Beta", "1.0.0-alpha", std::strong_ordering::less},
      {"1.0.0-alpha-2", "1.0.0-alpha-10", std::strong_ordering::greater},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare_versions(parsed_version(c.a), parsed_version(c.b)), c.order) << c.a << " against " << c.b;
}

// The first hyphen opens the pre-release, which is split at dots; a later one stays inside its
// identifier, as in x-y. Build metadata stays one string, dots included.
TEST(ParseVersion, ReadsTheParts) {
  const Version version = parsed_version("12.3.45-rc.1.x-y+exp.sha.5114f85");
  EXPECT_EQ(version.major, 12u);
  EXPECT_EQ(version.minor, 3u);
  EXPECT_EQ(version.patch, 45u);
  EXPECT_EQ(version.prerelease, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(version.build, "exp.sha.5114f85");
}

TEST(ParseVersion, RefusesAnythingButAStrictVersion) {
  // The number ending in 1616 is one more than 64 bits hold; the ordering list has the largest
  // that fits. In rc.1-+ the identifier 1- is valid, so the empty build part is what gets it
  // refused.
  for (std::string_view text : {"",
                                "1",
                                "1.0",
                                "1.0.0.0",
                                "v1.0.0",
                                " 1.0.0",
                                "1.0.0 ",
                                "01.0.0",
                                "1.01.0",
                                "1.0.01",
                                "1.0.0-",
                                "1.0.0+",
                                "1.0.0-01",
                                "1.0.0-rc..1",
                                "1.0.0-rc.",
                                "1.0.0+build..1",
                                "1.0.0-r_c",
                                "1.0.0+b@d",
                                "-1.0.0",
                                "1.-0.0",
                                "1.0.x",
                                "18446744073709551616.0.0",
                                "1.0.0-rc.1-+",
                                "1.0.0\n"})
    EXPECT_FALSE(parse_version(text)) << text;
  // Leading zeros are fine in words and in build metadata.
  for (std::string_view text : {"1.0.0-0a", "1.0.0-rc.0", "1.0.0+001", "0.0.0"})
    EXPECT_TRUE(parse_version(text)) << text;
}

}  // namespace
}  // namespace kestrow
