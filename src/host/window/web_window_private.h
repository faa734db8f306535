#pragma once

// The parts of a WebWindow, shared by the files that carry out its concerns
// and included by no other file:
//
//   web_window.cpp             building it, showing, hiding, focusing, closing
//   web_window_signals.cpp     which signal reaches which handler, and what a
//                              failed handler answers
//   web_window_navigation.cpp  the engine's navigation and new-window requests
//   web_window_page.cpp        the page: loads, title, its process, scripts
//                              run in it, events handed to it
//   web_window_placement.cpp   size, place, maximised and full screen, saved
//                              state, and where a window a page opens goes
//   web_window_dialogs.cpp     the page's alert, confirm and prompt dialogs
//   web_window_editing.cpp     the page's editing commands
//   web_window_appearance.cpp  the colour behind the page and the theme

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/window/web_window.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"
#include "web/page_listeners.h"

namespace kestrow::host {

struct WebWindowPrivate {
  // Borrowed: the window these parts make up. It owns them, so it outlives
  // every use of this reference.
  WebWindow& window;

  // Owned, released with the window.
  std::string label;
  bool remembered = true;
  // A reference each: the window and its web view stay valid while the
  // WebWindow does, whatever GTK does with them meanwhile.
  platform::GObjectPtr<GtkWindow> gtk_window;
  platform::GObjectPtr<WebKitWebView> web_view;
  WebWindowHandlers handlers;
  WindowEvents events;
  PageListeners listeners{};
  // The colour behind the page, once the program has chosen one: one style
  // sheet, loaded again when the colour changes with the desktop's scheme.
  platform::GObjectPtr<GtkCssProvider> background_style{};
  // Shared with pending reads of the document's origin, which may finish
  // after the window has gone and must then do nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // What the signals have told so far.
  // The GdkWindowState flags of the last window-state-event.
  unsigned window_state_flags = 0;
  // The navigation the person (a click or key press of theirs) or the
  // program last started here, as it was asked about, until it is decided:
  // the engine says whose action a navigation is when it asks about it, not
  // when the main frame's page answers. Followed through its redirects.
  std::optional<NavigationRequest> asked_navigation{};
  // The address of the page the window shows: the last one committed.
  std::string shown_page{};

  // Owned, and last so that they are disconnected first: no signal reaches
  // parts already released.
  std::vector<platform::SignalConnection> connections{};
};

// Connects the window's and the web view's signals to the handlers below.
void connect_window_signals(WebWindowPrivate& self);
void connect_web_view_signals(WebWindowPrivate& self);

// decide-policy: true when the program took the decision, false to leave it
// to the engine.
bool decide_policy(WebWindowPrivate& self, WebKitPolicyDecision* decision,
                   WebKitPolicyDecisionType type);
// create: the web view of the window built for the page's request, or none.
WebKitWebView* create_requested_window(WebWindowPrivate& self, WebKitNavigationAction* action);

// ready-to-show: places a window a page opened where the page asked, on
// the screen, and shows it.
void show_where_the_page_asked(WebWindowPrivate& self);

// Page signals.
bool page_load_failed(WebWindowPrivate& self, const char* uri, const GError* error);
bool page_certificate_refused(WebWindowPrivate& self, const char* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags flags);
void page_title_changed(WebWindowPrivate& self);
void page_asks_for_password(WebWindowPrivate& self, WebKitAuthenticationRequest* request);
void page_load_changed(WebWindowPrivate& self, WebKitLoadEvent event);
void page_process_terminated(WebWindowPrivate& self, WebKitWebProcessTerminationReason reason);
void page_responsiveness_changed(WebWindowPrivate& self);

// script-dialog: answers the page's dialog without showing one.
void answer_script_dialog(WebKitScriptDialog* dialog);

}  // namespace kestrow::host
