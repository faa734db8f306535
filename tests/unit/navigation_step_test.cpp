/*
 * Tests the two halves of deciding who may move the page. requester_of turns a gesture flag and an
 * optional referrer into a Requester; decide_navigation_step combines a Requester with an address
 * and a stage into a decision. The halves are checked apart, so the step table names its
 * requesters directly instead of deriving them. Both tests list a single application origin and go
 * through every row even after one fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "navigation_actions.h"
#include "web/navigation_policy.h"

namespace kestrow {
namespace {

using namespace navigation_actions;

constexpr auto followed = NavigationStage::followed_link;
constexpr auto other_move = NavigationStage::other_navigation;
constexpr auto response = NavigationStage::main_frame_response;
constexpr auto failure = NavigationStage::main_frame_failure;
constexpr auto person = Requester::person;
constexpr auto application = Requester::application;
constexpr auto unknown = Requester::unknown;
constexpr auto another_site = Requester::another_site;

// Both lines are compared whole, newline included. The first is expected where the address would
// otherwise go to the browser, the second where a page of the application would otherwise load.
constexpr std::string_view nobody_clicked = "kestrow: not opening a link nobody clicked\n";
constexpr std::string_view moved_by_frame =
    "kestrow: not letting another site's frame move the page\n";

TEST(DecideNavigationStep, OnlyThePersonOrTheApplicationSendsAnAddressElsewhere) {
  const std::vector<url::Origin> app_origins = {url::parse("https://app.example.com/")->origin()};
  struct Case {
    std::string_view address;
    NavigationStage stage;
    Requester requester;
    NavigationAction action;
    std::string_view line;
  };
  const std::vector<Case> cases = {
      // A link to another site: the browser, for the person or the
      // application; nothing for a script of another site's frame.
      {"https://other.example.net/", followed, person, open, ""},
      {"https://other.example.net/", followed, application, open, ""},
      {"https://other.example.net/", followed, another_site, refuse, nobody_clicked},
      {"https://other.example.net/", followed, unknown, refuse, nobody_clicked},
      // A mail address the same, at whatever stage it is asked about.
      {"mailto:a@example.com?attach=/etc/passwd", followed, another_site, refuse, nobody_clicked},
      {"mailto:a@example.com", other_move, unknown, refuse, nobody_clicked},
      {"mailto:a@example.com", other_move, person, open, ""},
      // A frame's own load of another site goes on: only its response in the
      // main frame shows the main frame moved.
      {"https://other.example.net/", other_move, another_site, load, ""},
      {"https://other.example.net/", response, application, open, ""},
      {"https://other.example.net/", response, person, open, ""},
      {"https://other.example.net/", response, another_site, refuse, nobody_clicked},
      {"https://other.example.net/", response, unknown, refuse, nobody_clicked},
      // A failure tells nobody's action: nothing opens.
      {"https://other.example.net/", failure, application, refuse, ""},
      // The application's pages load, unless another site's frame moves the
      // main frame to one.
      {"https://app.example.com/next", followed, another_site, load, ""},
      {"https://app.example.com/next", other_move, another_site, load, ""},
      {"https://app.example.com/next", response, another_site, refuse, moved_by_frame},
      {"https://app.example.com/next", response, unknown, load, ""},
      {"https://app.example.com/next", response, application, load, ""},
      // Refusals stay refusals, whoever asks.
      {"tel:+15551234567", followed, person, refuse, "kestrow: not opening a tel: link\n"},
      {"about:blank", other_move, another_site, load, ""},
  };
  for (const Case& c : cases) {
    const NavigationDecision decision =
        decide_navigation_step(c.address, app_origins, c.stage, c.requester);
    // Scoped enums do not stream by themselves, so they are printed as numbers. The message
    // operand is evaluated only when an expectation fails, so passing rows build no string.
    const auto describe = [&] {
      return std::string(c.address) + " stage " + std::to_string(static_cast<int>(c.stage)) +
             " requester " + std::to_string(static_cast<int>(c.requester));
    };
    EXPECT_EQ(decision.action, c.action) << describe();
    // Checked for every row, so an empty line demands silence: the failure row must refuse without
    // a diagnostic.
    EXPECT_EQ(decision.diagnostic, c.line) << describe();
    // Only open rows have their address compared. Those addresses are already in normal form, so
    // they must come back unchanged.
    if (c.action == open) {
      EXPECT_EQ(decision.address_to_open, std::string(c.address)) << describe();
    }
  }
}

// A gesture settles the matter whatever the referrer says: the ads.example.net row with one is
// still person. Without it the referrer's origin decides, and a different port or scheme makes it
// another_site. A missing, empty or unparseable referrer gives unknown, which matters because
// decide_navigation_step treats the two differently.
TEST(RequesterOf, TrustsTheGestureAndTheDocumentTheRefererNames) {
  const std::vector<url::Origin> app_origins = {url::parse("https://app.example.com/")->origin()};
  struct Case {
    bool gesture;
    std::optional<std::string_view> referrer;
    Requester requester;
  };
  const std::vector<Case> cases = {
      {true, "https://ads.example.net/frame", person},
      {true, std::nullopt, person},
      {false, "https://app.example.com/tasks/1", application},
      {false, "https://app.example.com/", application},
      {false, "kestrow-local://localhost/unreachable.html", application},
      {false, "https://app.example.com:8443/", another_site},
      {false, "http://app.example.com/", another_site},
      {false, "https://ads.example.net/frame", another_site},
      {false, std::nullopt, unknown},
      {false, "", unknown},
      {false, "not an address", unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requester_of(c.gesture, c.referrer, app_origins), c.requester)
        << c.gesture << " " << c.referrer.value_or("(none)");
  }
}

}  // namespace
}  // namespace kestrow
