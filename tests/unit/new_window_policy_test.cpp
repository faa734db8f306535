#include "web/new_window_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "parsed_url.h"

namespace kestrow {
namespace {

using test::parsed;

TEST(DecideNewWindow, RoutesOrdinaryPagesInAppAndGivesWindowRoutesAViewer) {
  const url::Url server = parsed("https://app.example.com/");
  struct Case {
    std::string_view address;
    std::optional<std::string_view> routed_as;  // nothing: a viewer
  };
  const std::vector<Case> cases = {
      {"https://app.example.com/tasks/5?tab=comments#c9", "/tasks/5?tab=comments#c9"},
      {"https://app.example.com/signin/provider?state=x", std::nullopt},
      {"https://app.example.com/signup", std::nullopt},
      {"https://app.example.com/invite/abc", std::nullopt},
      {"https://app.example.com/setup", std::nullopt},
      {"https://app.example.com/reset/token", std::nullopt},
      {"https://app.example.com/connect/slack", std::nullopt},
      {"https://app.example.com/workspaces/12/members", std::nullopt},
      {"https://app.example.com/", std::nullopt},
      {"https://app.example.com", std::nullopt},
      {"https://app.example.com/files/3/report.pdf", std::nullopt},
      {"https://app.example.com/avatars/7.png", std::nullopt},
      // Neither the segment rule nor a prefix matches these.
      {"https://app.example.com/files", "/files"},
      {"https://app.example.com/filesystem/1", "/filesystem/1"},
      {"https://app.example.com/signing", "/signing"},
      {"https://app.example.com/Signin", "/Signin"},
      // Every leading "/" goes before the segment is taken; the prefixes
      // look at the path as it is.
      {"https://app.example.com//signin", std::nullopt},
      // Empty queries and fragments are kept; absent ones are not made up.
      {"https://app.example.com/tasks/1?", "/tasks/1?"},
      {"https://app.example.com/tasks/1#", "/tasks/1#"},
      {"https://app.example.com/tasks/1?#", "/tasks/1?#"},
      {"https://app.example.com/t%C3%A2che?q=%20", "/t%C3%A2che?q=%20"},
      // Other origins: the port, the scheme and the host all count.
      {"https://app.example.com:8443/tasks/1", std::nullopt},
      {"http://app.example.com/tasks/1", std::nullopt},
      {"https://api.example.com/tasks/1", std::nullopt},
      {"about:blank", std::nullopt},
      // A file the server's pages made is shown in a window of its own:
      // no page of the application could show it in place.
      {"blob:https://app.example.com/0b0b-4c4c", std::nullopt},
  };
  for (const Case& c : cases) {
    const NewWindowDecision decision =
        decide_new_window(parsed(c.address), server, Requester::person);
    if (c.routed_as) {
      EXPECT_EQ(decision.action, NewWindowAction::route_in_app) << c.address;
      EXPECT_EQ(decision.open_path, *c.routed_as) << c.address;
    } else {
      EXPECT_EQ(decision.action, NewWindowAction::open_viewer) << c.address;
    }
  }
}

TEST(DecideNewWindow, RoutesNoPathThatWouldNameAnotherHost) {
  const url::Url server = parsed("https://app.example.com/");
  // The parser reads a backslash as "/" in these addresses, so "/\\host" arrives
  // as "//host"; the encoded forms reach a page that decodes before it
  // resolves.
  for (std::string_view address :
       {"https://app.example.com//evil.example/x", "https://app.example.com/\\evil.example/x",
        "https://app.example.com//files/1", "https://app.example.com/%2F/evil.example",
        "https://app.example.com/%2f%2Fevil.example", "https://app.example.com/%5Cevil.example",
        "https://app.example.com/%5c%5cevil.example?q",
        "https://app.example.com/\t/evil.example"}) {
    for (Requester requester : {Requester::person, Requester::application}) {
      const NewWindowDecision decision = decide_new_window(parsed(address), server, requester);
      EXPECT_EQ(decision.action, NewWindowAction::nothing) << address;
      EXPECT_EQ(decision.diagnostic, "not showing a page whose path names another host") << address;
    }
  }
  // Slashes and backslashes further on, encoded or not, name nothing.
  for (std::string_view address :
       {"https://app.example.com/a//b", "https://app.example.com/a/%2F%2Fb",
        "https://app.example.com/a?next=//evil.example",
        "https://app.example.com/a#//evil.example"}) {
    EXPECT_EQ(decide_new_window(parsed(address), server, Requester::application).action,
              NewWindowAction::route_in_app)
        << address;
  }
}

TEST(DecideNewWindow, TheServersPortIsPartOfItsOrigin) {
  const url::Url server = parsed("http://127.0.0.1:8080/");
  EXPECT_EQ(
      decide_new_window(parsed("http://127.0.0.1:8080/tasks/1"), server, Requester::person).action,
      NewWindowAction::route_in_app);
  EXPECT_EQ(
      decide_new_window(parsed("http://127.0.0.1:9090/tasks/1"), server, Requester::person).action,
      NewWindowAction::open_viewer);
}

TEST(DecideNewWindow, MakesAWindowOnlyForThePersonAndRoutesForTheApplicationToo) {
  const url::Url server = parsed("https://app.example.com/");
  constexpr auto viewer = NewWindowAction::open_viewer;
  constexpr auto route = NewWindowAction::route_in_app;
  constexpr auto nothing = NewWindowAction::nothing;
  struct Case {
    std::string_view address;
    Requester requester;
    NewWindowAction action;
  };
  const std::vector<Case> cases = {
      {"https://app.example.com/signin", Requester::person, viewer},
      {"https://app.example.com/signin", Requester::application, nothing},
      {"https://app.example.com/signin", Requester::unknown, nothing},
      {"https://app.example.com/signin", Requester::another_site, nothing},
      {"about:blank", Requester::person, viewer},
      {"about:blank", Requester::unknown, nothing},
      {"about:blank", Requester::another_site, nothing},
      {"blob:https://app.example.com/0b0b", Requester::application, nothing},
      {"https://app.example.com/tasks/5", Requester::person, route},
      {"https://app.example.com/tasks/5", Requester::application, route},
      {"https://app.example.com/tasks/5", Requester::unknown, nothing},
      {"https://app.example.com/tasks/5", Requester::another_site, nothing},
      // The program's own pages, whatever the click.
      {"kestrow-local://localhost/server.html", Requester::person, nothing},
      {"kestrow-local://localhost/unreachable.html", Requester::application, nothing},
  };
  for (const Case& c : cases) {
    const NewWindowDecision decision = decide_new_window(parsed(c.address), server, c.requester);
    EXPECT_EQ(decision.action, c.action) << c.address << " " << static_cast<int>(c.requester);
    if (c.action != nothing) continue;
    // The program's own pages are refused without a line: no page can link to them.
    const std::string_view line =
        c.address.starts_with("kestrow-local:") ? "" : "not opening a window nobody clicked for";
    EXPECT_EQ(decision.diagnostic, line) << c.address;
  }
}

TEST(ViewerLabel, IsThePrefixAndTheNumber) {
  EXPECT_EQ(viewer_label(0), "viewer-0");
  EXPECT_EQ(viewer_label(12), "viewer-12");
  EXPECT_EQ(viewer_label(4294967295u), "viewer-4294967295");
}

}  // namespace
}  // namespace kestrow
