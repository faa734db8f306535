// The engine's requests to move a window's page or open a new window, read
// into the program's terms and answered with the program's decision.

#include <utility>

#include "host/embed/page_clicks.h"
#include "host/window/web_window_private.h"
#include "url/url.h"
#include "web/engine_navigation.h"

namespace kestrow::host {

namespace {

// The Referer the engine put on a request: the address, or the origin, of the
// document that asked for it.
std::optional<std::string> referrer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referrer) return std::nullopt;
  return std::string(referrer);
}

NavigationRequest request_of(WebKitWebView* view, WebKitNavigationAction* action,
                             NavigationStage stage) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = webkit_uri_request_get_uri(request);
  return NavigationRequest{
      .address = uri ? uri : "",
      .stage = stage,
      .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
      .referrer = referrer_of(request),
      .click = latest_page_click(view),
      .program_asked = false,
      .shown_page = {}};
}

// The engine and the program may write one address two ways ("http://host"
// and "http://host/").
bool same_address(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::optional<url::Url> first = url::parse(a);
  const std::optional<url::Url> second = url::parse(b);
  return first && second && first->href() == second->href();
}

// Notes a navigation whose requester must be remembered until its main
// frame's page answers: the person's, a step through the history or a
// reload, or a redirect of the one noted before.
void note_asked_navigation(WebWindowPrivate& self, const EngineNavigation& navigation,
                           NavigationRequest& request) {
  if (navigation.redirect && self.asked_navigation) {
    request.program_asked = self.asked_navigation->program_asked;
    if (!request.user_gesture) {
      request.user_gesture = self.asked_navigation->user_gesture;
      request.referrer = self.asked_navigation->referrer;
      request.click = self.asked_navigation->click;
    }
  }
  if (navigation.kind == NavigationKind::back_forward || navigation.kind == NavigationKind::reload)
    request.program_asked = true;
  if (request.user_gesture || request.program_asked) self.asked_navigation = request;
}

// At the main frame's response: the navigation noted for this address, or
// what the response itself tells. Either way the navigation is decided now,
// and what was noted is forgotten.
NavigationRequest answered_request(WebWindowPrivate& self, WebKitURIRequest* answered) {
  const gchar* uri = webkit_uri_request_get_uri(answered);
  std::optional<NavigationRequest> asked = std::exchange(self.asked_navigation, std::nullopt);
  NavigationRequest request;
  if (uri && asked && same_address(asked->address, uri)) {
    request = std::move(*asked);
  } else {
    request.referrer = referrer_of(answered);
  }
  request.address = uri ? uri : "";
  request.stage = NavigationStage::main_frame_response;
  request.shown_page = self.shown_page;
  return request;
}

NavigationKind kind_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationKind::link_clicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationKind::form_submitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationKind::form_resubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationKind::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationKind::reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationKind::other;
}

EngineNavigation engine_navigation(WebKitNavigationAction* action) {
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  return EngineNavigation{
      .kind = kind_of(webkit_navigation_action_get_navigation_type(action)),
      .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
      .middle_button = webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE,
      .control = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0};
}

// A link opened with a click that asks for a new window: the engine would
// load it in place, so the program opens the window itself.
void open_in_new_window(WebWindowPrivate& self, NavigationRequest request) {
  if (!self.handlers.new_window) return;
  request.stage = NavigationStage::followed_link;
  if (WebWindow* opened = self.handlers.new_window(self.window, request)) {
    opened->load_uri(request.address);
    opened->show();
  }
}

}  // namespace

bool decide_policy(WebWindowPrivate& self, WebKitPolicyDecision* decision,
                   WebKitPolicyDecisionType type) {
  if (!self.handlers.navigation) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
    // Whatever the window was built for, nothing moves it that nobody decided on.
    webkit_policy_decision_ignore(decision);
    return true;
  }
  NavigationRequest request;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const EngineNavigation navigation = engine_navigation(action);
    request = request_of(self.web_view.get(), action, navigation_stage(navigation));
    if (opens_new_window(navigation)) {
      webkit_policy_decision_ignore(decision);
      open_in_new_window(self, std::move(request));
      return true;
    }
    note_asked_navigation(self, navigation, request);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return false;
    request = answered_request(self, webkit_response_policy_decision_get_request(response));
  } else {
    return false;
  }
  if (self.handlers.navigation(request)) return false;
  // Refused, or handed to another program: decided, and a click counts for
  // nothing more.
  if (self.asked_navigation && self.asked_navigation->address == request.address)
    self.asked_navigation.reset();
  webkit_policy_decision_ignore(decision);
  return true;
}

// The engine loads the requested address into the web view returned here and
// then asks for it to be shown (ready-to-show).
WebKitWebView* create_requested_window(WebWindowPrivate& self, WebKitNavigationAction* action) {
  if (!self.handlers.new_window) return nullptr;
  NavigationRequest asked = request_of(self.web_view.get(), action, NavigationStage::followed_link);
  if (asked.address.empty()) asked.address = "about:blank";
  WebWindow* opened = self.handlers.new_window(self.window, asked);
  return opened ? opened->web_view() : nullptr;
}

}  // namespace kestrow::host
