#pragma once

// What a content window does with an address it is about to load: load it in
// place, hand it to the system's default handler, or refuse it with one line
// on standard error.

#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kestrow {

enum class NavigationAction { load, open_externally, refuse };

struct NavigationDecision {
  NavigationAction action = NavigationAction::refuse;
  std::string address_to_open;  // open_externally: the address's full serialisation
  std::string diagnostic;       // refuse: the line to write, ending with a line feed
};

// `app_origins` is a copy of the application's own origins taken for this one
// decision.
NavigationDecision decide_navigation(std::string_view address,
                                     const std::vector<url::Origin>& app_origins);

}  // namespace kestrow
