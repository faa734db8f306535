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

constexpr std::string_view nobody_clicked = "not opening a link nobody clicked";
constexpr std::string_view moved_by_frame = "not letting another site's frame move the page";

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
      {"tel:+15551234567", followed, person, refuse, "not opening a tel: link"},
      {"about:blank", other_move, another_site, load, ""},
  };
  for (const Case& c : cases) {
    const NavigationDecision decision =
        decide_navigation_step(c.address, app_origins, c.stage, c.requester);
    const auto describe = [&] {
      return std::string(c.address) + " stage " + std::to_string(static_cast<int>(c.stage)) +
             " requester " + std::to_string(static_cast<int>(c.requester));
    };
    EXPECT_EQ(decision.action, c.action) << describe();
    EXPECT_EQ(decision.diagnostic, c.line) << describe();
    if (c.action == open) {
      EXPECT_EQ(decision.address_to_open, std::string(c.address)) << describe();
    }
  }
}

TEST(RequesterOf, TrustsTheGestureOnlyInTheClickedDocumentAndElseTheReferer) {
  const std::vector<url::Origin> app_origins = {url::parse("https://app.example.com/")->origin()};
  const PageClick in_app{
      .origin = "https://app.example.com", .link = "", .carried_elsewhere = false};
  const PageClick on_app_link{.origin = "https://app.example.com",
                              .link = "https://other.example.net/out",
                              .carried_elsewhere = false};
  const PageClick in_advert{
      .origin = "https://ads.example.net", .link = "", .carried_elsewhere = false};
  const PageClick in_sandboxed_nothing{.origin = "null", .link = "", .carried_elsewhere = false};
  const PageClick carried{
      .origin = "https://app.example.com", .link = "", .carried_elsewhere = true};
  struct Case {
    bool gesture;
    const PageClick* click;
    std::optional<std::string_view> referrer;
    std::string_view address;
    Requester requester;
  };
  const std::string_view out = "https://other.example.net/out";
  const std::vector<Case> cases = {
      // The click was in the document that asks.
      {true, &in_advert, "https://ads.example.net/frame", out, person},
      {true, &in_advert, "https://ads.example.net/", out, person},
      {true, &in_app, "https://app.example.com/tasks/1", out, person},
      // A click in the application carried into an advert's frame by a
      // message: the advert asked, as it would have without a click.
      {true, &in_app, "https://ads.example.net/frame", out, another_site},
      {true, &in_app, std::nullopt, out, unknown},
      // A click elsewhere, or none reported: the Referer alone tells.
      {true, &in_advert, "https://app.example.com/tasks/1", out, application},
      {true, nullptr, "https://ads.example.net/frame", out, another_site},
      {true, nullptr, std::nullopt, out, unknown},
      {true, &in_sandboxed_nothing, "https://ads.example.net/frame", out, another_site},
      // A Referer withheld (rel=noreferrer, a downgrade to http): the person's
      // only for the very link they clicked.
      {true, &on_app_link, std::nullopt, out, person},
      {true, &on_app_link, std::nullopt, "https://other.example.net/out#top", unknown},
      {true, &on_app_link, "", "https://other.example.net/elsewhere", unknown},
      // The engine names no document on these: the click counts, unless a
      // message carried it into a document of another origin.
      {true, &in_app, std::nullopt, "about:blank", person},
      {true, &in_app, std::nullopt, "blob:https://app.example.com/0b0b", person},
      {true, &in_app, std::nullopt, "mailto:a@example.com", person},
      {true, &in_advert, std::nullopt, "about:blank", person},
      {true, &carried, std::nullopt, "about:blank", unknown},
      {true, &carried, std::nullopt, "mailto:a@example.com", unknown},
      {true, &carried, "https://app.example.com/tasks/1", out, person},
      {true, &in_app, std::nullopt, "https://app.example.com/tasks/1", unknown},
      // No gesture: the click counts for nothing.
      {false, &on_app_link, std::nullopt, out, unknown},
      {false, &in_advert, "https://ads.example.net/frame", out, another_site},
      {false, &in_app, "https://app.example.com/tasks/1", out, application},
      {false, nullptr, "https://app.example.com/", out, application},
      {false, nullptr, "kestrow-local://localhost/unreachable.html", out, application},
      {false, nullptr, "https://app.example.com:8443/", out, another_site},
      {false, nullptr, "http://app.example.com/", out, another_site},
      {false, nullptr, "", out, unknown},
      {false, nullptr, "not an address", out, unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requester_of(RequestSource{.address = c.address,
                                         .user_gesture = c.gesture,
                                         .referrer = c.referrer,
                                         .click = c.click},
                           app_origins),
              c.requester)
        << c.gesture << " " << (c.click ? c.click->origin : "(no click)") << " "
        << c.referrer.value_or("(none)") << " " << c.address;
  }
}

TEST(RequesterOf, AFrameWithoutAnAddressIsAnotherSitesWhileTheApplicationIsShown) {
  const std::vector<url::Origin> app_origins = {url::parse("https://app.example.com/")->origin()};
  struct Case {
    NavigationStage stage;
    std::string_view shown_page;
    bool program_asked;
    Requester requester;
  };
  const std::vector<Case> cases = {
      {response, "https://app.example.com/tasks/1", false, another_site},
      // The program's own load, reload or history step.
      {response, "https://app.example.com/tasks/1", true, unknown},
      // Nothing of the application shown yet, or one of the program's pages.
      {response, "", false, unknown},
      {response, "kestrow-local://localhost/unreachable.html", false, unknown},
      {response, "https://other.example.net/", false, unknown},
      // Before the response, a frame's own navigation is not yet the page's.
      {other_move, "https://app.example.com/tasks/1", false, unknown},
      {followed, "https://app.example.com/tasks/1", false, unknown},
  };
  for (const Case& c : cases) {
    const NavigationRequest request{.address = "https://app.example.com/",
                                    .stage = c.stage,
                                    .user_gesture = false,
                                    .referrer = std::nullopt,
                                    .click = std::nullopt,
                                    .program_asked = c.program_asked,
                                    .shown_page = std::string(c.shown_page)};
    EXPECT_EQ(requester_of(request, app_origins), c.requester)
        << static_cast<int>(c.stage) << " " << c.shown_page << " " << c.program_asked;
  }
  // A Referer that names the document decides as before.
  const NavigationRequest named{.address = "https://app.example.com/",
                                .stage = response,
                                .user_gesture = false,
                                .referrer = "https://app.example.com/tasks/1",
                                .click = std::nullopt,
                                .program_asked = false,
                                .shown_page = "https://app.example.com/tasks/1"};
  EXPECT_EQ(requester_of(named, app_origins), application);
}

}  // namespace
}  // namespace kestrow
