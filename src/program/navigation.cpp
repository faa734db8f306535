#include "program/navigation.h"

#include <cstdio>

#include "host/system_opener.h"
#include "program/desktop.h"
#include "web/navigation_policy.h"

namespace kestrow {

bool navigation_allowed(Desktop& desktop, const std::string& address, host::NavigationStage stage) {
  NavigationDecision decision = decide_navigation(address, shell(desktop).app_origins.snapshot());
  switch (decision.action) {
    case NavigationAction::load:
      return true;
    case NavigationAction::open_externally:
      // The engine asks about frames in the page too, without saying which
      // frame navigates: a page's embedded iframe of another site must load,
      // not open the browser. A link the user follows goes to the browser at
      // once; any other move of the main frame to another site (a script, a
      // redirect, a frame setting top.location) is stopped when its response
      // arrives or its load fails, before anything of it is shown.
      if (stage == host::NavigationStage::other_navigation) return true;
      host::open_with_default_handler(decision.address_to_open);
      return false;
    case NavigationAction::refuse:
      std::fputs(decision.diagnostic.c_str(), stderr);
      return false;
  }
  return false;
}

}  // namespace kestrow
