// The page a window shows: loading it, its load phases and title, the
// engine's process behind it, scripts run in it and events handed to it.

#include <memory>
#include <utility>

#include "host/embed/certificates.h"
#include "host/window/web_window_private.h"
#include "platform/c_boundary.h"
#include "web/page_scripts.h"

namespace kestrow::host {

namespace {

// A script of the program's own world: the page's scripts cannot change
// what it reads.
constexpr const char* origin_world = "kestrow-desktop";

}  // namespace

// Returns true when the failure is handled: no error page of the engine's
// replaces the page on screen. A page that cannot be reached leaves the
// window as it was (the first load's failure is the first-load watch's
// business, and a retry of the unreachable page must leave that page in
// place), and a failure is never a page load of the program's.
bool page_load_failed(WebWindowPrivate& self, const char* uri, const GError* error) {
  if (!self.handlers.navigation) return false;
  // Loads the program stopped itself are not failures to report.
  if (error && error->domain != WEBKIT_POLICY_ERROR &&
      !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    self.handlers.navigation(NavigationRequest{.address = uri ? uri : "",
                                               .stage = NavigationStage::main_frame_failure,
                                               .user_gesture = false,
                                               .referrer = std::nullopt,
                                               .click = std::nullopt,
                                               .program_asked = false,
                                               .shown_page = {}});
  return true;
}

// The engine reports a certificate it refused here first; load-failed
// follows only when this answers false.
bool page_certificate_refused(WebWindowPrivate& self, const char* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags flags) {
  if (!self.handlers.certificate_refused) return false;
  return self.handlers.certificate_refused(
      self.window, CertificateFailure{.address = uri ? uri : "",
                                      .problems = certificate_problems(flags),
                                      .certificate = presented_certificate(certificate)});
}

void page_asks_for_password(WebWindowPrivate& self, WebKitAuthenticationRequest* request) {
  if (!self.handlers.sign_in) return;
  // The request lives as long as the engine's prompt, which may outlast the
  // window: the connection lives with the request and does nothing once the
  // window has gone.
  platform::connect<void(WebKitAuthenticationRequest*)>(
      request, "cancelled",
      [&self, alive = self.alive](WebKitAuthenticationRequest*) {
        if (*alive && self.handlers.sign_in)
          self.handlers.sign_in(self.window, SignInEvent::withdrawn);
      })
      .detach();
  self.handlers.sign_in(self.window, SignInEvent::asked);
}

void page_title_changed(WebWindowPrivate& self) {
  if (!self.handlers.document_title) return;
  const gchar* title = webkit_web_view_get_title(self.web_view.get());
  // A new load clears the title before the page names itself; keep the
  // previous one rather than flash an empty title bar.
  if (title && *title) self.handlers.document_title(self.window, title);
}

void page_load_changed(WebWindowPrivate& self, WebKitLoadEvent event) {
  // Committed is the start of a page load as the program means it: the
  // server has answered. The old page's listeners go with it.
  if (event == WEBKIT_LOAD_COMMITTED) {
    const gchar* uri = webkit_web_view_get_uri(self.web_view.get());
    self.shown_page = uri ? uri : "";
    self.listeners.clear();
    if (self.handlers.page_load) self.handlers.page_load(self.window, LoadPhase::started);
  }
  if (event == WEBKIT_LOAD_FINISHED && self.handlers.page_load)
    self.handlers.page_load(self.window, LoadPhase::finished);
}

// The engine's web process can end under a page (it does, for one, when a
// server redirects a link to a file: address); what the window does then is
// the program's decision.
void page_process_terminated(WebWindowPrivate& self, WebKitWebProcessTerminationReason reason) {
  if (!self.handlers.page_process_ended) return;
  PageProcessEnd end =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageProcessEnd::out_of_memory
      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? PageProcessEnd::ended_by_program
                                                         : PageProcessEnd::crashed;
  self.handlers.page_process_ended(self.window, end);
}

void page_responsiveness_changed(WebWindowPrivate& self) {
  if (self.handlers.responsiveness_changed)
    self.handlers.responsiveness_changed(self.window, self.window.is_responsive());
}

namespace {

// The program moves the page itself: its own navigation, whatever frames
// the page it shows holds.
void note_programs_navigation(WebWindowPrivate& self, std::string address) {
  // A web view whose process ended may have forgotten its address: the page
  // it showed is the one it loads again.
  if (address.empty()) address = self.shown_page;
  self.asked_navigation = NavigationRequest{.address = std::move(address),
                                            .stage = NavigationStage::other_navigation,
                                            .user_gesture = false,
                                            .referrer = std::nullopt,
                                            .click = std::nullopt,
                                            .program_asked = true,
                                            .shown_page = {}};
}

}  // namespace

void WebWindow::load_uri(const std::string& uri) {
  note_programs_navigation(*self_, uri);
  webkit_web_view_load_uri(self_->web_view.get(), uri.c_str());
}

std::string WebWindow::uri() const {
  const gchar* uri = webkit_web_view_get_uri(self_->web_view.get());
  return uri ? uri : "";
}

unsigned WebWindow::response_status() const {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(self_->web_view.get());
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  return response ? webkit_uri_response_get_status_code(response) : 0;
}

void WebWindow::reload() {
  note_programs_navigation(*self_, uri());
  webkit_web_view_reload(self_->web_view.get());
}

void WebWindow::restart_page() {
  // The address first: the web view forgets it with its process.
  note_programs_navigation(*self_, uri());
  webkit_web_view_terminate_web_process(self_->web_view.get());
  webkit_web_view_reload(self_->web_view.get());
}

bool WebWindow::is_responsive() const {
  return webkit_web_view_get_is_web_process_responsive(self_->web_view.get());
}

void WebWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(self_->web_view.get(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void WebWindow::read_document_origin(
    std::function<void(WebWindow& window, std::optional<std::string> origin)> done) {
  struct Pending {
    WebWindow* window;
    std::shared_ptr<bool> alive;
    std::function<void(WebWindow&, std::optional<std::string>)> done;
  };
  auto* pending = new Pending{this, self_->alive, std::move(done)};
  auto finished = [](GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
    platform::GUniquePtr<GError> error;
    auto value = platform::GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
        WEBKIT_WEB_VIEW(source), result, platform::GErrorOut(error)));
    if (!*owned->alive) return;
    std::optional<std::string> origin;
    if (value && jsc_value_is_string(value.get())) {
      platform::GUniquePtr<char> text(jsc_value_to_string(value.get()));
      if (text) origin = std::string(text.get());
    }
    platform::guarded("the page's origin could not be used",
                      [&] { owned->done(*owned->window, std::move(origin)); });
  };
  webkit_web_view_evaluate_javascript(self_->web_view.get(), "self.origin", -1, origin_world,
                                      nullptr, nullptr, finished, pending);
}

void WebWindow::set_zoom(double zoom) {
  webkit_web_view_set_zoom_level(self_->web_view.get(), zoom);
}

void WebWindow::set_swipe_gestures(bool on) {
  webkit_settings_set_enable_back_forward_navigation_gestures(
      webkit_web_view_get_settings(self_->web_view.get()), on ? TRUE : FALSE);
}

PageListeners& WebWindow::listeners() {
  return self_->listeners;
}

void WebWindow::deliver_event(std::string_view event, std::string_view payload_json) {
  if (!self_->listeners.listens(event)) return;
  evaluate_script(event_delivery_script(event, payload_json));
}

}  // namespace kestrow::host
