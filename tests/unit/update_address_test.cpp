/*
 * Runs a table of addresses through check_update_address, each with the address that redirected to
 * it, if there was one. Allowed and refused rows share one column, where no text means allowed.
 * Refusals are compared in full, so the quoted address and the reason given are both part of what
 * is checked.
 */
#include "update/update_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(UpdateAddress, IsHttpsOrPlainHttpOnThisMachineAndNeverAStepDown) {
  struct Case {
    const char* address;
    std::optional<const char*> redirected_from;
    std::optional<std::string> refusal;  // nothing: allowed
  };
  const std::vector<Case> cases = {
      {"https://kestrow.com/downloads/linux/latest.json", std::nullopt, std::nullopt},
      {"https://cdn.example/p.tar.gz", "https://kestrow.com/latest.json", std::nullopt},
      {"http://127.0.0.1:47621/latest.json", std::nullopt, std::nullopt},
      {"http://localhost:8080/p.tar.gz", "http://127.0.0.1:47621/p", std::nullopt},
      {"http://[::1]/latest.json", std::nullopt, std::nullopt},
      {"http://updates.localhost/latest.json", std::nullopt, std::nullopt},
      {"https://127.0.0.1:47621/p.tar.gz", "http://127.0.0.1:47621/p", std::nullopt},
      // Plain http across the network: a package address in the manifest,
      // the endpoint, or a redirect.
      {"http://kestrow.com/p.tar.gz", std::nullopt,
       "plain http is refused off this machine: \"http://kestrow.com/p.tar.gz\""},
      {"http://127.0.0.2/p.tar.gz", std::nullopt,
       "plain http is refused off this machine: \"http://127.0.0.2/p.tar.gz\""},
      {"http://kestrow.com/p.tar.gz", "https://kestrow.com/p",
       "plain http is refused off this machine: \"http://kestrow.com/p.tar.gz\""},
      // A step down from https, even to this machine.
      {"http://127.0.0.1:47621/p.tar.gz", "https://kestrow.com/p",
       "a redirect from https to plain http is refused: \"http://127.0.0.1:47621/p.tar.gz\""},
      {"ftp://kestrow.com/p.tar.gz", std::nullopt, "\"ftp://kestrow.com/p.tar.gz\" is not an https address"},
      {"file:///etc/passwd", std::nullopt, "\"file:///etc/passwd\" is not an https address"},
      {"not an address", std::nullopt, "\"not an address\" is not a web address"},
  };
  for (const Case& c : cases) {
    const auto checked =
        check_update_address(c.address, c.redirected_from ? std::optional<std::string_view>(
                                                                *c.redirected_from)
                                                          : std::nullopt);
    // Success is turned into nullopt to match an empty refusal, and error() is read only once the
    // check has failed.
    EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), c.refusal) << c.address;
  }
}

}  // namespace
}  // namespace kestrow
