#include "web/download_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrow {
namespace {

TEST(DownloadLength, ADownloadShortOfItsAnnouncedLengthIsNotWhole) {
  struct Case {
    std::optional<std::string_view> content_length;
    std::optional<std::string_view> content_encoding;
    std::uint64_t written;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"409600", std::nullopt, 409600, true},
      // A server that went away after 60 KB of 400 KB.
      {"409600", std::nullopt, 61440, false},
      {"409600", std::nullopt, 0, false},
      {"409600", std::nullopt, 409599, false},
      {" 409600 ", std::nullopt, 409599, false},
      {"1", std::nullopt, 0, false},
      {"0", std::nullopt, 0, true},
      {"18446744073709551615", std::nullopt, 5, false},
      // No length announced, or none that reads as one: nothing to hold it to.
      {std::nullopt, std::nullopt, 5, true},
      {"", std::nullopt, 5, true},
      {"-1", std::nullopt, 5, true},
      {"12, 12", std::nullopt, 5, true},
      {"0x10", std::nullopt, 5, true},
      {"18446744073709551616", std::nullopt, 5, true},
      // A coded response announces the coded length: the file is the decoded one.
      {"409600", "gzip", 10, true},
      {"409600", "br", 10, true},
      {"409600", "identity", 10, false},
      {"409600", "Identity", 10, false},
      {"409600", "", 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(download_is_whole({c.content_length, c.content_encoding}, c.written), c.whole)
        << c.content_length.value_or("(none)") << " / " << c.content_encoding.value_or("(none)")
        << " / " << c.written;
}

}  // namespace
}  // namespace kestrow
