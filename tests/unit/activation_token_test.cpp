/*
 * Table tests for two choices of which activation token travels onwards: between a launch's
 * activation token and its startup id, then between a request's own token and the activation's.
 * Each takes the first value that is present and not empty, and gives nothing when neither
 * qualifies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "window/activation_token_rule.h"

namespace kestrow {
namespace {

using Text = std::optional<std::string>;

TEST(ActivationToken, ALaunchCarriesTheActivationTokenBeforeTheStartupId) {
  struct Case {
    const char* what;
    std::optional<std::string_view> activation_token;
    std::optional<std::string_view> startup_id;
    // Owns its text, while the two inputs above are views of string literals, which outlive the
    // table.
    Text carried;
  };
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"only the activation token", "wayland-token", std::nullopt, "wayland-token"},
      {"only the startup id", std::nullopt, "x11-id_TIME42", "x11-id_TIME42"},
      {"both: the activation token", "wayland-token", "x11-id_TIME42", "wayland-token"},
      {"an empty activation token is none", "", "x11-id_TIME42", "x11-id_TIME42"},
      {"both empty", "", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(carried_activation_token(c.activation_token, c.startup_id), c.carried) << c.what;
}

TEST(ActivationToken, TheRequestsOwnTokenComesBeforeTheActivations) {
  struct Case {
    const char* what;
    Text with_request;
    Text of_activation;
    Text chosen;
  };
  // Empty text counts as absent on either side: "" with "launch" gives "launch", and no request
  // token with "" gives nothing, not an empty token.
  const std::vector<Case> cases = {
      {"neither: present without one", std::nullopt, std::nullopt, std::nullopt},
      {"a shortcut's token", "shortcut", std::nullopt, "shortcut"},
      {"a second launch's token", std::nullopt, "launch", "launch"},
      {"both: the request's", "notification", "launch", "notification"},
      {"an empty request token is none", "", "launch", "launch"},
      {"an empty activation token is none", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(forward_activation_token(c.with_request, c.of_activation), c.chosen) << c.what;
}

}  // namespace
}  // namespace kestrow
