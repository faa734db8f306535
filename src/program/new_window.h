#pragma once

#include "host/window/web_window.h"

namespace kestrow {

struct Desktop;

// The new-window handler of content windows: the navigation policy first (as
// for a link the user followed, so another site goes to the browser at once
// when the person or the application asked), then an in-app route (the main
// window comes forward and its page is told which page to show) or, for the
// person's own action only, a viewer window built around the opener's web
// view. Gives the viewer, not yet shown, or nothing when no window opens.
host::WebWindow* new_window_decision(Desktop& desktop, host::WebWindow& opener,
                                     const NavigationRequest& request);

}  // namespace kestrow
