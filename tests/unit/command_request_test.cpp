#include "web/command_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace kestrow {
namespace {

std::vector<Grant> grants_for_example_server() {
  std::vector<Grant> grants = built_in_grants();
  grants.push_back(*server_grant(*url::parse("https://app.example.com/")));
  return grants;
}

TEST(AcceptCommandRequest, TakesCallsOnlyFromDocumentsWithAnAddressOfTheirOwn) {
  struct Case {
    std::optional<std::string_view> referrer;
    bool accepted;
  };
  const Case cases[] = {
      {"https://app.example.com/tasks/7", true},
      {std::nullopt, true},  // a page whose referrer policy withholds it
      {"https://app.example.com/", true},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"data:text/html,<script>1</script>", false},
      {"blob:https://app.example.com/0b0b", false},
      {"javascript:1", false},
      {"not an address", false},
  };
  const auto grants = grants_for_example_server();
  for (const Case& c : cases) {
    std::optional<std::string> referrer;
    if (c.referrer) referrer = std::string(*c.referrer);
    auto accepted = accept_command_request(
        grants, CommandRequest{"attach", "main", "https://app.example.com", referrer, "{}"});
    EXPECT_EQ(accepted.has_value(), c.accepted) << (c.referrer ? *c.referrer : "(no referrer)");
  }
}

TEST(AcceptCommandRequest, ChecksTheGrantBeforeTheArguments) {
  const auto grants = grants_for_example_server();
  // A refused caller learns nothing about the command's arguments.
  auto refused = accept_command_request(
      grants, CommandRequest{"set_badge", "viewer-0", "https://app.example.com", std::nullopt,
                             "{\"count\": -1}"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "command `set_badge` not allowed");

  auto malformed =
      accept_command_request(grants, CommandRequest{"set_badge", "main", "https://app.example.com",
                                                    std::nullopt, "{\"count\": -1}"});
  ASSERT_FALSE(malformed);
  EXPECT_NE(malformed.error().find("count"), std::string::npos);

  auto accepted =
      accept_command_request(grants, CommandRequest{"set_badge", "main", "https://app.example.com",
                                                    std::nullopt, "{\"count\": 12}"});
  ASSERT_TRUE(accepted);
  EXPECT_EQ(std::get<commands::SetBadge>(*accepted).count, 12u);
}

}  // namespace
}  // namespace kestrow
