/*
 * Runs tables of addresses through decide_navigation and checks the whole decision: the action,
 * the address to open and the diagnostic line. Each test gives expect_decisions a list of
 * application origins with the cases to try against it, and the three lists hold one origin, none
 * and two. The decision is a function of the address and that list here; who asked and at what
 * stage play no part.
 */
#include "web/navigation_policy.h"

#include <gtest/gtest.h>

#include <vector>

#include "navigation_actions.h"

namespace kestrow {
namespace {

using namespace navigation_actions;

// The address must be one that parses, as the result is used at once without a test for failure.
url::Origin origin_of(std::string_view address) {
  return url::parse(address)->origin();
}

// For a load the last field is not read, since expect_decisions then wants both texts empty; the
// tables leave it as "".
struct AddressCase {
  std::string_view address;
  NavigationAction action;
  std::string_view opened_or_line;  // the address to open, or the diagnostic line
};

void expect_decisions(const std::vector<url::Origin>& app_origins,
                      const std::vector<AddressCase>& cases) {
  for (const AddressCase& c : cases) {
    const NavigationDecision decision = decide_navigation(c.address, app_origins);
    EXPECT_EQ(decision.action, c.action) << c.address;
    // The switch follows the expected action, not the one returned, so a wrong action is also
    // reported with the texts that do not fit. At most one text may be filled: an opened address
    // has no diagnostic, and a refusal carries no address that a caller could open by mistake.
    switch (c.action) {
      case NavigationAction::load:
        EXPECT_EQ(decision.address_to_open, "") << c.address;
        EXPECT_EQ(decision.diagnostic, "") << c.address;
        break;
      case NavigationAction::open_externally:
        EXPECT_EQ(decision.address_to_open, c.opened_or_line) << c.address;
        EXPECT_EQ(decision.diagnostic, "") << c.address;
        break;
      case NavigationAction::refuse:
        EXPECT_EQ(decision.address_to_open, "") << c.address;
        EXPECT_EQ(decision.diagnostic, c.opened_or_line) << c.address;
        break;
    }
  }
}

TEST(DecideNavigation, FollowsTheSchemeTableWithTheServersOriginListed) {
  // In mailto addresses a field is dropped when its whole name, percent-decoded and without regard
  // to case, is attach or attachment: "att%61ch" goes, while "attachments" and "x-attach" stay. If
  // no field is left, the question mark goes too. A blob address is judged by the origin written
  // inside it, port included, and is refused rather than opened elsewhere when that origin is not
  // listed.
  expect_decisions(
      {origin_of("https://app.example.com/")},
      {
          {"https://app.example.com/tasks/1", load, ""},
          {"https://app.example.com:443/tasks/1?a=b#c", load, ""},
          {"HTTPS://APP.example.com/", load, ""},
          {"https://app.example.com:8443/", open, "https://app.example.com:8443/"},
          {"http://app.example.com/", open, "http://app.example.com/"},
          {"https://other.test/page?q=1#top", open, "https://other.test/page?q=1#top"},
          {"https://api.example.com/", open, "https://api.example.com/"},
          {"https://app.example.com.evil.test/", open, "https://app.example.com.evil.test/"},
          {"https://app.example.com@evil.test/", open, "https://app.example.com@evil.test/"},
          {"mailto:someone@example.com?subject=Hi", open, "mailto:someone@example.com?subject=Hi"},
          {"MAILTO:someone@example.com", open, "mailto:someone@example.com"},
          // Some mail clients attach the local file these fields name.
          {"mailto:a@example.com?subject=Hi&attach=/etc/passwd&body=x", open,
           "mailto:a@example.com?subject=Hi&body=x"},
          {"mailto:a@example.com?ATTACHMENT=~/.ssh/id_rsa", open, "mailto:a@example.com"},
          {"mailto:a@example.com?att%61ch=/etc/passwd&Attach=a&attach", open,
           "mailto:a@example.com"},
          {"mailto:a@example.com?attachments=1&x-attach=2#attach=3", open,
           "mailto:a@example.com?attachments=1&x-attach=2#attach=3"},
          {"tel:+15551234", refuse, "not opening a tel: link"},
          {"data:text/html,<p>hi</p>", refuse, "not opening a data: link"},
          {"file:///etc/passwd", refuse, "not opening a file: link"},
          {"javascript:alert(1)", refuse, "not opening a javascript: link"},
          {"ws://app.example.com/socket", refuse, "not opening a ws: link"},
          {"wss://app.example.com/socket", refuse, "not opening a wss: link"},
          {"ftp://files.example.com/", refuse, "not opening a ftp: link"},
          {"kestrow://app/tasks/7", refuse, "not opening a kestrow: link"},
          {"blob:https://app.example.com/4f1b6c2a-1d2e-4f00-9a7b-1c2d3e4f5a6b", load, ""},
          {"blob:https://evil.test/4f1b6c2a", refuse, "not opening a blob: link"},
          {"blob:https://app.example.com:8443/4f1b", refuse, "not opening a blob: link"},
          {"blob:null/4f1b", refuse, "not opening a blob: link"},
          {"blob:kestrow-local://localhost/4f1b", refuse, "not opening a blob: link"},
          {"about:blank", load, ""},
          {"about:srcdoc", load, ""},
          {"kestrow-local://localhost/server.html", load, ""},
          {"kestrow-local://localhost/unreachable.html?server=https%3A%2F%2Fapp.example.com", load,
           ""},
          {"", refuse, "not opening an unreadable link"},
          {"https://", refuse, "not opening an unreadable link"},
          {"/tasks/7", refuse, "not opening an unreadable link"},
          {"https://exa mple.com/", refuse, "not opening an unreadable link"},
      });
}

// With an empty list even the server's own address goes to the browser and its blob is refused, so
// the list alone makes an origin part of the application. The local and blank pages do not depend
// on it.
TEST(DecideNavigation, LocalAndBlankPagesLoadWhateverTheListHolds) {
  expect_decisions({},
                   {
                       {"about:blank", load, ""},
                       {"kestrow-local://localhost/server.html", load, ""},
                       {"https://app.example.com/", open, "https://app.example.com/"},
                       {"blob:https://app.example.com/4f1b", refuse, "not opening a blob: link"},
                   });
}

// Every origin in the list counts, not just the first. The second address has no port and so means
// 443, which does not match the listed 9443.
TEST(DecideNavigation, AnAdmittedApiOriginLoadsOnItsOwnPortOnly) {
  expect_decisions(
      {origin_of("https://app.example.com/"), origin_of("https://api.example.com:9443/")},
      {
          {"https://api.example.com:9443/v1/", load, ""},
          {"https://api.example.com/v1/", open, "https://api.example.com/v1/"},
          {"blob:https://api.example.com:9443/1", load, ""},
      });
}

}  // namespace
}  // namespace kestrow
