#include "web/deep_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(MapDeepLink, NamesThePageOnTheServerAndNothingElse) {
  struct Case {
    std::string_view link;
    std::optional<std::string_view> page;
  };
  const std::vector<Case> cases = {
      {"kestrow://app/tasks/7", "https://app.example.com:8443/tasks/7"},
      {"kestrow://app/tasks/7?tab=notes#c2", "https://app.example.com:8443/tasks/7?tab=notes#c2"},
      {"kestrow://app", "https://app.example.com:8443/"},
      {"kestrow://app/", "https://app.example.com:8443/"},
      {"kestrow://app?q", "https://app.example.com:8443/?q"},
      {"kestrow://app/tasks/1?#", "https://app.example.com:8443/tasks/1?#"},
      {"KESTROW://app/tasks/7", "https://app.example.com:8443/tasks/7"},
      // The link's own credentials and port never reach the server's address.
      {"kestrow://user:secret@app/tasks/7", "https://app.example.com:8443/tasks/7"},
      {"kestrow://app:99/tasks/7", "https://app.example.com:8443/tasks/7"},
      // A path that reads like another host stays a path on the server.
      {"kestrow://app//evil.example/x", "https://app.example.com:8443//evil.example/x"},
      {"kestrow://app/../../etc/passwd", "https://app.example.com:8443/etc/passwd"},
      {"kestrow://app/a\\b", "https://app.example.com:8443/a/b"},
      {"kestrow://app/%2F%2Fevil.example", "https://app.example.com:8443/%2F%2Fevil.example"},
      // Not the program's: another host, no host, another scheme, not an address.
      {"kestrow://App/tasks/7", std::nullopt},
      {"kestrow://other/tasks/7", std::nullopt},
      {"kestrow://app.example.com/tasks/7", std::nullopt},
      {"kestrow:///tasks/7", std::nullopt},
      {"kestrow:app/tasks/7", std::nullopt},
      {"kestrow-local://app/tasks/7", std::nullopt},
      {"https://app/tasks/7", std::nullopt},
      {"http://app.example.com:8443/tasks/7", std::nullopt},
      {"app/tasks/7", std::nullopt},
      {"", std::nullopt},
  };
  const url::Url server = *url::parse("https://app.example.com:8443/");
  for (const Case& c : cases) {
    const std::optional<url::Url> page = map_deep_link(server, c.link);
    ASSERT_EQ(page.has_value(), c.page.has_value()) << c.link;
    if (page) {
      EXPECT_EQ(page->href(), *c.page) << c.link;
      EXPECT_EQ(page->origin(), server.origin()) << c.link;
    }
  }
}

TEST(StartPage, TheFirstLaunchLinkNamingAPageElseTheServer) {
  struct Case {
    std::vector<std::string> launch_links;
    std::string_view page;
  };
  const std::vector<Case> cases = {
      {{}, "https://app.example.com:8443/"},
      {{"kestrow://app/tasks/7"}, "https://app.example.com:8443/tasks/7"},
      {{"kestrow://app/tasks/7", "kestrow://app/tasks/8"}, "https://app.example.com:8443/tasks/7"},
      // Links that name no page of the server are passed over.
      {{"https://elsewhere.example/", "kestrow://app/tasks/8"},
       "https://app.example.com:8443/tasks/8"},
      {{"kestrow://other/tasks/7", "not a link", "kestrow://app/inbox?unread"},
       "https://app.example.com:8443/inbox?unread"},
      {{"kestrow://other/tasks/7"}, "https://app.example.com:8443/"},
      {{""}, "https://app.example.com:8443/"},
  };
  const url::Url server = *url::parse("https://app.example.com:8443/");
  for (const Case& c : cases) {
    const url::Url page = start_page(server, c.launch_links);
    EXPECT_EQ(page.href(), c.page) << testing::PrintToString(c.launch_links);
  }
}

}  // namespace
}  // namespace kestrow
