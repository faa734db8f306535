#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "url/url.h"

namespace kestrow::test {

// The URL an address parses to; the test fails where it doesn't parse.
inline url::Url parsed(std::string_view address) {
  std::optional<url::Url> result = url::parse(address);
  EXPECT_TRUE(result) << address;
  return result.value_or(url::Url{});
}

}  // namespace kestrow::test
