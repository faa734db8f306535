#pragma once

// What the program does when a page asks for a new window (a script's
// window.open, a link that targets a new window, a link opened with Ctrl,
// Shift or the middle button), once the navigation policy has let the address
// load inside the program: show it in the main window's page (an in-app
// route), or open a viewer window for it.

#include <string>
#include <string_view>

#include "url/url.h"
#include "web/requester.h"

namespace kestrow {

enum class NewWindowAction { route_in_app, open_viewer, nothing };

struct NewWindowDecision {
  NewWindowAction action = NewWindowAction::open_viewer;
  // route_in_app: the page to show, as the "open" member of the command
  // event: the address's path, then "?" and the query and "#" and the fragment
  // when it has them (even empty ones).
  std::string open_path;
  // nothing: the line to write after the program's name, when there is one.
  std::string diagnostic;
};

// The server's pages get a window of their own under these first path
// segments (matched exactly), under these path prefixes, and at the root;
// every other page of the server is routed in-app. Addresses of other
// origins (an admitted API origin, the local pages, about:blank) and the
// server's blob: addresses (files its pages made, which only a window can
// show) open a viewer.
//
// A window is made only for the person's own action, as browsers make
// pop-ups; an in-app route, which makes no window, also for the application's
// own documents. The program's own pages never open in a viewer, whoever
// asks: they hold commands only the program may offer.
NewWindowDecision decide_new_window(const url::Url& address, const url::Url& server_url,
                                    Requester requester);

// The label of the viewer window numbered `number`: "viewer-<number>".
std::string viewer_label(std::uint32_t number);

}  // namespace kestrow
