#pragma once

// What a content window does with an address it is about to load: load it in
// place, hand it to the system's default handler, or refuse it with one line
// on standard error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "web/requester.h"

namespace kestrow {

enum class NavigationAction { load, open_externally, refuse };

struct NavigationDecision {
  NavigationAction action = NavigationAction::refuse;
  std::string address_to_open;  // open_externally: the address's full serialisation
  std::string diagnostic;       // refuse: the line to write, after the program's name
};

// `app_origins` is a copy of the application's own origins taken for this one
// decision.
NavigationDecision decide_navigation(std::string_view address,
                                     const std::vector<url::Origin>& app_origins);

// The engine asks about every frame's navigations without saying which frame
// navigates; only a response, or a failure to get one, tells that it is the
// main frame's page.
enum class NavigationStage {
  // A link followed or a form sent, in the main frame or a frame in the page;
  // also a page's request for a new window.
  followed_link,
  // Any other navigation (a frame's own load, a script, a redirect).
  other_navigation,
  // The main frame's new page has answered, before anything of it shows.
  main_frame_response,
  // The main frame's new page could not be reached.
  main_frame_failure,
};

// A navigation or new-window request as the engine reports it.
struct NavigationRequest {
  std::string address;
  NavigationStage stage = NavigationStage::other_navigation;
  bool user_gesture = false;
  // The Referer header the engine put on the request; nothing without one.
  std::optional<std::string> referrer;
  // The person's latest click in a page, when a page reported one.
  std::optional<PageClick> click;
  // The program loaded the address itself, or the person stepped through the
  // window's history or reloaded it.
  bool program_asked = false;
  // At main_frame_response: the address of the page the window shows, whose
  // frames may be the ones asking.
  std::string shown_page;
};

// Who asked for `request`. At a main frame's response, a document that
// withheld its address counts as another site's while a page of the
// application is shown, unless the program itself asked: the engine lets
// frames of other sites move the page to the page's own site, and only a
// Referer names them.
Requester requester_of(const NavigationRequest& request,
                       const std::vector<url::Origin>& app_origins);

// What a content window does at `stage` of a navigation to `address` that
// `requester` asked for. Only the person or the application may send an
// address to another program; a frame of another site may not move the main
// frame at all. load lets the navigation go on; refuse stops it, with the
// line to write when there is one.
NavigationDecision decide_navigation_step(std::string_view address,
                                          const std::vector<url::Origin>& app_origins,
                                          NavigationStage stage, Requester requester);

}  // namespace kestrow
