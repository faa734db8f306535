/*
 * Answers a page's request for a new window in two stages: navigation_allowed may end it first,
 * then decide_new_window picks between nothing, a route in the main page and a viewer. Only the
 * viewer case leaves the switch and reaches the building code.
 */
#include "program/new_window.h"

#include "platform/standard_error.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "program/navigation.h"
#include "program/web_window_builder.h"
#include "web/main_page_command.h"
#include "web/new_window_policy.h"

namespace kestrow {

host::WebWindow* new_window_decision(Desktop& desktop, host::WebWindow& opener,
                                     const NavigationRequest& request) {
  NavigationRequest as_followed = request;
  // Only this copy is marked as a followed link; requester_of below judges the request as it came.
  as_followed.stage = NavigationStage::followed_link;
  if (!navigation_allowed(desktop, as_followed)) return nullptr;
  // The navigation policy lets only addresses it can read load.
  const std::optional<url::Url> parsed = url::parse(request.address);
  if (!parsed) return nullptr;

  Shell& state = shell(desktop);
  const Requester requester = requester_of(request, state.app_origins.snapshot());
  const NewWindowDecision decision = decide_new_window(*parsed, state.server_url, requester);
  switch (decision.action) {
    case NewWindowAction::nothing:
      if (!decision.diagnostic.empty()) platform::tell(decision.diagnostic);
      return nullptr;
    case NewWindowAction::route_in_app:
      send_to_main_page(desktop, open_page_payload(decision.open_path));
      return nullptr;
    case NewWindowAction::open_viewer:
      break;
  }

  // The engine loads the address into the viewer; it starts with nothing.
  WebWindowBuild build =
      web_window_builder(desktop, viewer_label(state.next_viewer.fetch_add(1)), "");
  build.options.title = parsed->href();
  build.options.remembered = false;
  // A failed build gives no window and no message. Its label number is spent all the same: if
  // viewer 0 fails, the next one takes 1.
  auto built = desktop.app->build_web_window(build.options, std::move(build.handlers), &opener);
  return built ? *built : nullptr;
}

}  // namespace kestrow
