/*
 * Covers the gate a command passes before it is carried out. The window and the Origin header are
 * held against the grants first, and only then is the body read into a typed command; a refusal at
 * either step gives an error text. Both tests use the built-in grants plus one for the example
 * server.
 */
#include "web/command_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace kestrow {
namespace {

// The address must parse and yield a grant, as both results are dereferenced.
std::vector<Grant> grants_for_example_server() {
  std::vector<Grant> grants = built_in_grants();
  grants.push_back(*server_grant(*url::parse("https://app.example.com/")));
  return grants;
}

TEST(AcceptCommandRequest, DecidesByTheWindowAndTheOriginHeaderAlone) {
  struct Case {
    std::string_view window;
    std::optional<std::string_view> origin_header;
    bool accepted;
  };
  // Window and origin must both fit. The text "null", which browsers send for an opaque origin, is
  // refused like a missing header.
  const Case cases[] = {
      {"main", "https://app.example.com", true},
      {"viewer-0", "https://app.example.com", false},
      {"main", "https://other.example.net", false},
      {"main", "null", false},
      {"main", std::nullopt, false},
  };
  const auto grants = grants_for_example_server();
  for (const Case& c : cases) {
    // Stays empty without a header, so the check sees no origin rather than an empty one.
    std::optional<std::string> origin;
    if (c.origin_header) origin = std::string(*c.origin_header);
    auto accepted = accept_command_request(
        grants, CommandRequest{"attach", std::string(c.window), origin, "{}"});
    EXPECT_EQ(accepted.has_value(), c.accepted)
        << c.window << " " << (c.origin_header ? *c.origin_header : "(no Origin)");
  }
}

TEST(AcceptCommandRequest, ChecksTheGrantBeforeTheArguments) {
  const auto grants = grants_for_example_server();
  // A refused caller learns nothing about the command's arguments.
  auto refused = accept_command_request(
      grants,
      CommandRequest{"set_badge", "viewer-0", "https://app.example.com", "{\"count\": -1}"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "command `set_badge` not allowed");

  auto malformed = accept_command_request(
      grants, CommandRequest{"set_badge", "main", "https://app.example.com", "{\"count\": -1}"});
  ASSERT_FALSE(malformed);
  // Looks only for the argument's name, which the grant's refusal above doesn't contain.
  EXPECT_NE(malformed.error().find("count"), std::string::npos);

  auto accepted = accept_command_request(
      grants, CommandRequest{"set_badge", "main", "https://app.example.com", "{\"count\": 12}"});
  ASSERT_TRUE(accepted);
  EXPECT_EQ(std::get<commands::SetBadge>(*accepted).count, 12u);
}

}  // namespace
}  // namespace kestrow
