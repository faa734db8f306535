#include "host/web_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <utility>

#include "host/activation_token.h"
#include "web/engine_navigation.h"
#include "web/page_scripts.h"
#include "web/viewer_window.h"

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

NavigationRequest request_of(WebKitNavigationAction* action, NavigationStage stage) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = webkit_uri_request_get_uri(request);
  return NavigationRequest{
      .address = uri ? uri : "",
      .stage = stage,
      .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
      .referrer = referrer_of(request)};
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

// The area of the monitor at `point`, or of the nearest one; of the primary
// monitor without a point.
std::optional<MonitorArea> work_area_at(GtkWindow* window,
                                        std::optional<std::pair<int, int>> point) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = point
                            ? gdk_display_get_monitor_at_point(display, point->first, point->second)
                            : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return MonitorArea{area.x, area.y, area.width, area.height};
}

// A script of the program's own world: the page's scripts cannot change
// what it reads.
constexpr const char* origin_world = "kestrow-desktop";

}  // namespace

WebWindow::WebWindow(std::string label, bool remembered, GtkWindow* window, WebKitWebView* web_view,
                     WebWindowHandlers handlers, WindowEvents events)
    : label_(std::move(label)),
      remembered_(remembered),
      window_(GObjectPtr<GtkWindow>::retain(window)),
      web_view_(GObjectPtr<WebKitWebView>::retain(web_view)),
      handlers_(std::move(handlers)),
      events_(std::move(events)) {
  connect_window_signals();
  connect_web_view_signals();
}

WebWindow::~WebWindow() {
  *alive_ = false;
}

void WebWindow::connect_window_signals() {
  GtkWindow* window = window_.get();
  // A close request whose handler fails keeps the window.
  connections_.push_back(connect<gboolean(GtkWidget*, GdkEvent*)>(
      window, "delete-event",
      [this](GtkWidget*, GdkEvent*) -> gboolean { return on_delete_event() ? TRUE : FALSE; },
      TRUE));
  connections_.push_back(connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
      window, "configure-event",
      [this](GtkWidget*, GdkEventConfigure*) -> gboolean {
        on_configure_event();
        return FALSE;
      },
      FALSE));
  connections_.push_back(connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
      window, "window-state-event",
      [this](GtkWidget*, GdkEventWindowState* event) -> gboolean {
        on_window_state_event(event->new_window_state, event->changed_mask);
        return FALSE;
      },
      FALSE));
  connections_.push_back(connect<gboolean(GtkWidget*, GdkEventFocus*)>(
      window, "focus-in-event",
      [this](GtkWidget*, GdkEventFocus*) -> gboolean {
        on_focus_in_event();
        return FALSE;
      },
      FALSE));
  connections_.push_back(
      connect<void(GtkWidget*)>(window, "destroy", [this](GtkWidget*) { on_destroy(); }));
}

void WebWindow::connect_web_view_signals() {
  WebKitWebView* view = web_view_.get();
  // A policy decision whose handler fails is ignored: nothing loads that the
  // program did not agree to.
  auto ignore = [](WebKitWebView*, WebKitPolicyDecision* decision,
                   WebKitPolicyDecisionType) noexcept -> gboolean {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  };
  connections_.push_back(
      connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
          view, "decide-policy",
          [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
              -> gboolean { return on_decide_policy(decision, type) ? TRUE : FALSE; },
          ignore));
  // A failed load whose handler fails shows no error page in its place.
  connections_.push_back(connect<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
      view, "load-failed",
      [this](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) -> gboolean {
        return on_load_failed(uri, error) ? TRUE : FALSE;
      },
      TRUE));
  // A new window the engine asks for gets the program's answer, or none.
  connections_.push_back(connect<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
      view, "create",
      [this](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
        WebKitWebView* created = on_create(request_of(action, NavigationStage::followed_link));
        return created ? GTK_WIDGET(created) : nullptr;
      },
      static_cast<GtkWidget*>(nullptr)));
  connections_.push_back(connect<void(WebKitWebView*)>(
      view, "ready-to-show", [this](WebKitWebView*) { on_ready_to_show(); }));
  connections_.push_back(
      connect<void(WebKitWebView*)>(view, "close", [this](WebKitWebView*) { on_close(); }));
  connections_.push_back(connect<void(WebKitWebView*, GParamSpec*)>(
      view, "notify::title", [this](WebKitWebView*, GParamSpec*) { on_title_changed(); }));
  connections_.push_back(connect<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed",
      [this](WebKitWebView*, WebKitLoadEvent event) { on_load_changed(event); }));
  connections_.push_back(connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      view, "web-process-terminated",
      [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
        on_web_process_terminated(reason);
      }));
  // A dialog whose handler fails is still never shown: the page gets the
  // answer of a user who said no.
  connections_.push_back(connect<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
      view, "script-dialog",
      [this](WebKitWebView*, WebKitScriptDialog* dialog) -> gboolean {
        on_script_dialog(dialog);
        return TRUE;
      },
      TRUE));
  connections_.push_back(connect<void(WebKitWebView*, GParamSpec*)>(
      view, "notify::is-web-process-responsive",
      [this](WebKitWebView*, GParamSpec*) { on_responsiveness_changed(); }));
}

bool WebWindow::on_delete_event() {
  return events_.window_event && events_.window_event(*this, WindowEvent::close_requested);
}

void WebWindow::on_configure_event() {
  if (events_.window_event) events_.window_event(*this, WindowEvent::resized);
}

void WebWindow::on_window_state_event(unsigned new_state, unsigned changed) {
  window_state_flags_ = new_state;
  bool size_kind_changed =
      (changed & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) != 0;
  if (size_kind_changed && events_.window_event) events_.window_event(*this, WindowEvent::resized);
}

void WebWindow::on_focus_in_event() {
  if (events_.window_event) events_.window_event(*this, WindowEvent::focus_gained);
}

void WebWindow::on_destroy() {
  // The handler may end this WebWindow: nothing of it is touched afterwards.
  if (events_.destroyed) events_.destroyed(*this);
}

// Returns true when the program took the decision (it ignored the load), false
// to leave it to the engine.
bool WebWindow::on_decide_policy(WebKitPolicyDecision* decision, int type) {
  if (!handlers_.navigation) {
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
    request = request_of(action, navigation_stage(navigation));
    if (request.user_gesture) persons_navigation_ = request.address;
    if (opens_new_window(navigation)) {
      webkit_policy_decision_ignore(decision);
      if (handlers_.new_window) {
        request.stage = NavigationStage::followed_link;
        if (WebWindow* opened = handlers_.new_window(*this, request)) {
          opened->load_uri(request.address);
          opened->show();
        }
      }
      return true;
    }
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return false;
    WebKitURIRequest* answered = webkit_response_policy_decision_get_request(response);
    const gchar* uri = webkit_uri_request_get_uri(answered);
    request = NavigationRequest{.address = uri ? uri : "",
                                .stage = NavigationStage::main_frame_response,
                                .user_gesture = uri && persons_navigation_ == uri,
                                .referrer = referrer_of(answered)};
  } else {
    return false;
  }
  if (handlers_.navigation(request)) return false;
  webkit_policy_decision_ignore(decision);
  return true;
}

// The engine loads the requested address into the web view returned here and
// then asks for it to be shown (ready-to-show).
WebKitWebView* WebWindow::on_create(const NavigationRequest& request) {
  if (!handlers_.new_window) return nullptr;
  NavigationRequest asked = request;
  if (asked.address.empty()) asked.address = "about:blank";
  WebWindow* opened = handlers_.new_window(*this, asked);
  return opened ? opened->web_view() : nullptr;
}

// The size and place the opening page asked for (window.open's features),
// where it asked for them. An unset position reads as 0, 0, so a page that
// asks for exactly that corner is placed by the window manager instead.
// Both are kept on the monitor's work area, so that no page makes a window
// nobody can see or reach.
void WebWindow::on_ready_to_show() {
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(web_view_.get()),
                                        &geometry);
  ViewerGeometry requested;
  if (geometry.width > 0 && geometry.height > 0)
    requested.size = std::pair{geometry.width, geometry.height};
  if (geometry.x != 0 || geometry.y != 0) requested.position = std::pair{geometry.x, geometry.y};
  int default_width = 0;
  int default_height = 0;
  gtk_window_get_default_size(window_.get(), &default_width, &default_height);
  if (auto area = work_area_at(window_.get(), requested.position))
    requested = fit_viewer(requested, {default_width, default_height}, *area);
  if (requested.size)
    gtk_window_set_default_size(window_.get(), requested.size->first, requested.size->second);
  if (requested.position)
    gtk_window_move(window_.get(), requested.position->first, requested.position->second);
  show();
}

// The page closed its own window (window.close() in a window a script
// opened): the same as the user closing it.
void WebWindow::on_close() {
  close();
}

// Returns true when the failure is handled: no error page of the engine's
// replaces the page on screen. A page that cannot be reached leaves the
// window as it was (the first load's failure is the first-load watch's
// business, and a retry of the unreachable page must leave that page in
// place), and a failure is never a page load of the program's.
bool WebWindow::on_load_failed(const char* uri, const GError* error) {
  if (!handlers_.navigation) return false;
  // Loads the program stopped itself are not failures to report.
  if (error && error->domain != WEBKIT_POLICY_ERROR &&
      !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    handlers_.navigation(NavigationRequest{.address = uri ? uri : "",
                                           .stage = NavigationStage::main_frame_failure,
                                           .user_gesture = false,
                                           .referrer = std::nullopt});
  return true;
}

void WebWindow::on_title_changed() {
  if (!handlers_.document_title) return;
  const gchar* title = webkit_web_view_get_title(web_view_.get());
  // A new load clears the title before the page names itself; keep the
  // previous one rather than flash an empty title bar.
  if (title && *title) handlers_.document_title(*this, title);
}

void WebWindow::on_load_changed(int event) {
  // Committed is the start of a page load as the program means it: the
  // server has answered. The old page's listeners go with it.
  if (event == WEBKIT_LOAD_COMMITTED) {
    listeners_.clear();
    if (handlers_.page_load) handlers_.page_load(*this, LoadPhase::started);
  }
  if (event == WEBKIT_LOAD_FINISHED && handlers_.page_load)
    handlers_.page_load(*this, LoadPhase::finished);
}

// The engine's web process can end under a page (it does, for one, when a
// server redirects a link to a file: address); what the window does then is
// the program's decision.
void WebWindow::on_web_process_terminated(int reason) {
  if (!handlers_.page_process_ended) return;
  PageProcessEnd end =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageProcessEnd::out_of_memory
      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? PageProcessEnd::ended_by_program
                                                         : PageProcessEnd::crashed;
  handlers_.page_process_ended(*this, end);
}

void WebWindow::on_responsiveness_changed() {
  if (handlers_.responsiveness_changed) handlers_.responsiveness_changed(*this, is_responsive());
}

void WebWindow::on_script_dialog(WebKitScriptDialog* dialog) {
  ScriptDialogKind kind = ScriptDialogKind::alert;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      kind = ScriptDialogKind::alert;
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::confirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      kind = ScriptDialogKind::prompt;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::before_unload;
      break;
  }
  const ScriptDialogAnswer answer = script_dialog_answer(kind);
  if (kind == ScriptDialogKind::confirm || kind == ScriptDialogKind::before_unload)
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed ? TRUE : FALSE);
  // A prompt's text is left unset, which the page reads as null.
}

void WebWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_.get()));
}

void WebWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_.get()));
}

void WebWindow::unminimize() {
  gtk_window_deiconify(window_.get());
}

void WebWindow::focus(const std::optional<std::string>& activation_token) {
  present_with_token(window_.get(), activation_token);
}

bool WebWindow::is_visible() const {
  return gtk_widget_get_mapped(GTK_WIDGET(window_.get())) &&
         (window_state_flags_ & GDK_WINDOW_STATE_ICONIFIED) == 0;
}

bool WebWindow::is_mapped() const {
  return gtk_widget_get_mapped(GTK_WIDGET(window_.get()));
}

bool WebWindow::is_fullscreen() const {
  return (window_state_flags_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void WebWindow::set_title(const std::string& title) {
  gtk_window_set_title(window_.get(), title.c_str());
}

void WebWindow::close() {
  gtk_window_close(window_.get());
}

void WebWindow::start_dragging() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (!surface) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void WebWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_.get())) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
}

void WebWindow::toggle_fullscreen() {
  if (is_fullscreen()) {
    gtk_window_unfullscreen(window_.get());
  } else {
    gtk_window_fullscreen(window_.get());
  }
}

void WebWindow::minimize() {
  gtk_window_iconify(window_.get());
}

bool WebWindow::is_focused() const {
  return gtk_window_is_active(window_.get());
}

void WebWindow::edit(EditingCommand command) {
  const char* name = WEBKIT_EDITING_COMMAND_COPY;
  switch (command) {
    case EditingCommand::undo:
      name = WEBKIT_EDITING_COMMAND_UNDO;
      break;
    case EditingCommand::redo:
      name = WEBKIT_EDITING_COMMAND_REDO;
      break;
    case EditingCommand::cut:
      name = WEBKIT_EDITING_COMMAND_CUT;
      break;
    case EditingCommand::copy:
      name = WEBKIT_EDITING_COMMAND_COPY;
      break;
    case EditingCommand::paste:
      name = WEBKIT_EDITING_COMMAND_PASTE;
      break;
    case EditingCommand::select_all:
      name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
      break;
  }
  webkit_web_view_execute_editing_command(web_view_.get(), name);
}

void WebWindow::load_uri(const std::string& uri) {
  webkit_web_view_load_uri(web_view_.get(), uri.c_str());
}

std::string WebWindow::uri() const {
  const gchar* uri = webkit_web_view_get_uri(web_view_.get());
  return uri ? uri : "";
}

void WebWindow::reload() {
  webkit_web_view_reload(web_view_.get());
}

void WebWindow::restart_page() {
  webkit_web_view_terminate_web_process(web_view_.get());
  webkit_web_view_reload(web_view_.get());
}

bool WebWindow::is_responsive() const {
  return webkit_web_view_get_is_web_process_responsive(web_view_.get());
}

void WebWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(web_view_.get(), script.c_str(),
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
  auto* pending = new Pending{this, alive_, std::move(done)};
  auto finished = [](GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
    GUniquePtr<GError> error;
    auto value = GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
        WEBKIT_WEB_VIEW(source), result, GErrorOut(error)));
    if (!*owned->alive) return;
    std::optional<std::string> origin;
    if (value && jsc_value_is_string(value.get())) {
      GUniquePtr<char> text(jsc_value_to_string(value.get()));
      if (text) origin = std::string(text.get());
    }
    try {
      owned->done(*owned->window, std::move(origin));
    } catch (...) {
      // The title stays as it was.
    }
  };
  webkit_web_view_evaluate_javascript(web_view_.get(), "self.origin", -1, origin_world, nullptr,
                                      nullptr, finished, pending);
}

void WebWindow::set_zoom(double zoom) {
  webkit_web_view_set_zoom_level(web_view_.get(), zoom);
}

bool WebWindow::set_background(Rgba colour) {
  auto to_byte = [](double channel) { return static_cast<int>(channel * 255.0 + 0.5); };
  char css[128];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d, %d, %d, %g); }",
                to_byte(colour.red), to_byte(colour.green), to_byte(colour.blue), colour.alpha);
  auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  GUniquePtr<GError> error;
  if (!gtk_css_provider_load_from_data(provider.get(), css, -1, GErrorOut(error))) return false;
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_.get())),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GdkRGBA rgba{colour.red, colour.green, colour.blue, colour.alpha};
  webkit_web_view_set_background_color(web_view_.get(), &rgba);
  return true;
}

void WebWindow::set_swipe_gestures(bool on) {
  webkit_settings_set_enable_back_forward_navigation_gestures(
      webkit_web_view_get_settings(web_view_.get()), on ? TRUE : FALSE);
}

bool WebWindow::theme_is_dark() const {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_.get()));
  GdkRGBA background;
  if (!gtk_style_context_lookup_color(style, "theme_bg_color", &background)) return false;
  return is_dark_background(Rgba{background.red, background.green, background.blue, background.alpha});
}

WindowState WebWindow::capture_state() const {
  WindowState state;
  gtk_window_get_position(window_.get(), &state.x, &state.y);
  gtk_window_get_size(window_.get(), &state.width, &state.height);
  state.maximized = gtk_window_is_maximized(window_.get());
  state.fullscreen = is_fullscreen();
  state.decorations = gtk_window_get_decorated(window_.get());
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window_.get()));
  return state;
}

bool WebWindow::position_known() const {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_.get())));
#else
  return false;
#endif
}

void WebWindow::apply_state(const WindowState& state) {
  gtk_window_set_default_size(window_.get(), state.width, state.height);
  if (position_known()) gtk_window_move(window_.get(), state.x, state.y);
  gtk_window_set_decorated(window_.get(), state.decorations);
  if (state.maximized) gtk_window_maximize(window_.get());
  if (state.fullscreen) gtk_window_fullscreen(window_.get());
}

void WebWindow::deliver_event(std::string_view event, std::string_view payload_json) {
  if (!listeners_.listens(event)) return;
  evaluate_script(event_delivery_script(event, payload_json));
}

}  // namespace kestrow::host
