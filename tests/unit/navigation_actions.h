#pragma once

#include "web/navigation_policy.h"

// The navigation decisions by short names, for the case tables.
namespace kestrow::navigation_actions {

constexpr auto load = NavigationAction::load;
constexpr auto open = NavigationAction::open_externally;
constexpr auto refuse = NavigationAction::refuse;

}  // namespace kestrow::navigation_actions
