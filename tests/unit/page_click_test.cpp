#include "web/page_click.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace kestrow {
namespace {

TEST(ReadPageClick, TakesTheOriginAndTheLinkAndNothingMalformed) {
  struct Case {
    std::string_view report;
    std::optional<PageClick> click;
  };
  const std::vector<Case> cases = {
      {"https://app.example.com\n", PageClick{"https://app.example.com", ""}},
      {"https://ads.example.net\nhttps://ads.example.net/landing?a=1",
       PageClick{"https://ads.example.net", "https://ads.example.net/landing?a=1"}},
      {"null\n", PageClick{"null", ""}},
      {"", std::nullopt},
      {"https://app.example.com", std::nullopt},
      {"\nhttps://ads.example.net/", std::nullopt},
      {"https://app.example.com\nhttps://a/\nhttps://b/", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PageClick> click = read_page_click(c.report);
    ASSERT_EQ(click.has_value(), c.click.has_value()) << c.report;
    if (!click) continue;
    EXPECT_EQ(click->origin, c.click->origin) << c.report;
    EXPECT_EQ(click->link, c.click->link) << c.report;
  }
}

}  // namespace
}  // namespace kestrow
