/*
 * Puts the navigation policy's decision into effect: true lets the window load the address, while
 * the other outcomes return false after opening it elsewhere or writing a diagnostic.
 * new_window_decision asks here first as well.
 */
#include "program/navigation.h"

#include "platform/standard_error.h"
#include "platform/system_opener.h"
#include "program/desktop.h"
#include "web/navigation_policy.h"

namespace kestrow {

bool navigation_allowed(Desktop& desktop, const NavigationRequest& request) {
  // One snapshot serves both calls, so requester and decision rest on the same origins.
  const std::vector<url::Origin> app_origins = shell(desktop).app_origins.snapshot();
  const Requester requester = requester_of(request, app_origins);
  NavigationDecision decision =
      decide_navigation_step(request.address, app_origins, request.stage, requester);
  switch (decision.action) {
    case NavigationAction::load:
      return true;
    case NavigationAction::open_externally:
      platform::open_with_default_handler(decision.address_to_open);
      return false;
    case NavigationAction::refuse:
      if (!decision.diagnostic.empty()) platform::tell(decision.diagnostic);
      return false;
  }
  return false;
}

}  // namespace kestrow
