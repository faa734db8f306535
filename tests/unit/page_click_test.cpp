#include "web/page_click.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace kestrow {
namespace {

TEST(ReadPageReport, TakesPressesAndMessagesAndNothingMalformed) {
  struct Case {
    std::string_view report;
    std::optional<PageReport> read;
  };
  const std::vector<Case> cases = {
      {"press\nhttps://app.example.com\n", PageReport{true, "https://app.example.com", ""}},
      {"press\nhttps://ads.example.net\nhttps://ads.example.net/landing?a=1",
       PageReport{true, "https://ads.example.net", "https://ads.example.net/landing?a=1"}},
      {"press\nnull\n", PageReport{true, "null", ""}},
      {"message\nhttps://ads.example.net", PageReport{false, "https://ads.example.net", ""}},
      {"", std::nullopt},
      {"press\nhttps://app.example.com", std::nullopt},
      {"press\n\nhttps://ads.example.net/", std::nullopt},
      {"press\nhttps://app.example.com\nhttps://a/\nhttps://b/", std::nullopt},
      {"message\n", std::nullopt},
      {"message\na\nb", std::nullopt},
      {"scroll\nhttps://app.example.com\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PageReport> read = read_page_report(c.report);
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.report;
    if (!read) continue;
    EXPECT_EQ(read->press, c.read->press) << c.report;
    EXPECT_EQ(read->origin, c.read->origin) << c.report;
    EXPECT_EQ(read->link, c.read->link) << c.report;
  }
}

TEST(ClickAfter, AMessageToAnotherOriginCarriesTheClickUntilTheNextPress) {
  const PageReport app_press{true, "https://app.example.com", ""};
  const PageReport to_advert{false, "https://ads.example.net", ""};
  const PageReport to_app{false, "https://app.example.com", ""};

  std::optional<PageClick> click = click_after(std::nullopt, to_advert);
  EXPECT_FALSE(click);  // no click to carry
  click = click_after(click, app_press);
  ASSERT_TRUE(click);
  EXPECT_FALSE(click->carried_elsewhere);
  click = click_after(click, to_app);  // a frame of the page's own origin
  EXPECT_FALSE(click->carried_elsewhere);
  click = click_after(click, to_advert);
  EXPECT_TRUE(click->carried_elsewhere);
  EXPECT_EQ(click->origin, "https://app.example.com");
  click = click_after(click, app_press);
  EXPECT_FALSE(click->carried_elsewhere);
}

}  // namespace
}  // namespace kestrow
