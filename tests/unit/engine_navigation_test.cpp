#include "web/engine_navigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

constexpr auto link = NavigationKind::link_clicked;
constexpr auto form = NavigationKind::form_submitted;
constexpr auto form_again = NavigationKind::form_resubmitted;
constexpr auto back_forward = NavigationKind::back_forward;
constexpr auto reload = NavigationKind::reload;
constexpr auto other_kind = NavigationKind::other;

TEST(OpensNewWindow, OnlyALinkClickedWithCtrlShiftOrTheMiddleButton) {
  struct Case {
    EngineNavigation navigation;
    bool new_window;
  };
  const std::vector<Case> cases = {
      // A plain click loads in place.
      {{.kind = link}, false},
      {{.kind = link, .middle_button = true}, true},
      {{.kind = link, .control = true}, true},
      {{.kind = link, .shift = true}, true},
      {{.kind = link, .middle_button = true, .control = true, .shift = true}, true},
      // A redirected link keeps what the click asked for.
      {{.kind = link, .redirect = true, .control = true}, true},
      // Only links: a form sent, a reload or a script's navigation with a
      // key held stays where it is.
      {{.kind = form, .control = true}, false},
      {{.kind = form_again, .shift = true}, false},
      {{.kind = back_forward, .middle_button = true}, false},
      {{.kind = reload, .control = true}, false},
      {{.kind = other_kind, .middle_button = true, .control = true, .shift = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.navigation.kind));
    EXPECT_EQ(opens_new_window(c.navigation), c.new_window)
        << "middle " << c.navigation.middle_button << " ctrl " << c.navigation.control << " shift "
        << c.navigation.shift;
  }
}

TEST(NavigationStage, LinksAndFormsAreFollowedUnlessRedirected) {
  struct Case {
    EngineNavigation navigation;
    NavigationStage stage;
  };
  constexpr auto followed = NavigationStage::followed_link;
  constexpr auto later = NavigationStage::other_navigation;
  const std::vector<Case> cases = {
      {{.kind = link}, followed},
      {{.kind = form}, followed},
      {{.kind = form_again}, followed},
      // A redirect is the server's step, not the person's: the main frame's
      // response decides it.
      {{.kind = link, .redirect = true}, later},
      {{.kind = form, .redirect = true}, later},
      {{.kind = back_forward}, later},
      {{.kind = reload}, later},
      {{.kind = other_kind}, later},
      // Keys held change nothing of the stage.
      {{.kind = other_kind, .control = true}, later},
      {{.kind = link, .middle_button = true}, followed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.navigation.kind));
    EXPECT_EQ(navigation_stage(c.navigation), c.stage) << "redirect " << c.navigation.redirect;
  }
}

}  // namespace
}  // namespace kestrow
