#pragma once

// What the engine tells of a navigation when it asks about it, read before
// the navigation policy decides: the stage the policy is asked at, and
// whether the person's click asks for a window of its own.

#include "web/navigation_policy.h"

namespace kestrow {

// How the navigation came about, as the engine classes it.
enum class NavigationKind {
  link_clicked,
  form_submitted,
  form_resubmitted,
  back_forward,
  reload,
  other,
};

struct EngineNavigation {
  NavigationKind kind = NavigationKind::other;
  // The server redirected an earlier request of the same navigation.
  bool redirect = false;
  // The pointer button and keys held for a click.
  bool middle_button = false;
  bool control = false;
  bool shift = false;
};

// A link followed or a form sent is the person's (or a script's) step: the
// policy weighs who asked for it. Everything else, redirects included, is
// asked about as another navigation, decided for good when the main frame's
// page answers.
NavigationStage navigation_stage(const EngineNavigation& navigation);

// A link the person opens with Ctrl, Shift or the middle button asks for a
// new window, as a link that targets one does; the engine would load it in
// place.
bool opens_new_window(const EngineNavigation& navigation);

}  // namespace kestrow
