#include "host/web_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace kestrow::host {

WebWindow::WebWindow(std::string label, GtkWindow* window, WebKitWebView* web_view)
    : label_(std::move(label)),
      window_(GObjectPtr<GtkWindow>::retain(window)),
      web_view_(GObjectPtr<WebKitWebView>::retain(web_view)) {}

WebWindow::~WebWindow() = default;

void WebWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_.get()));
}

void WebWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_.get()));
}

void WebWindow::unminimize() {
  gtk_window_deiconify(window_.get());
}

void WebWindow::focus() {
  gtk_window_present(window_.get());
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

void WebWindow::load_uri(const std::string& uri) {
  webkit_web_view_load_uri(web_view_.get(), uri.c_str());
}

void WebWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(web_view_.get(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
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

void WebWindow::enable_swipe_gestures() {
  webkit_settings_set_enable_back_forward_navigation_gestures(
      webkit_web_view_get_settings(web_view_.get()), TRUE);
}

bool WebWindow::theme_is_dark() const {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_.get()));
  GdkRGBA background;
  if (!gtk_style_context_lookup_color(style, "theme_bg_color", &background)) return false;
  double luminance = 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
  return luminance < 0.5;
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

void WebWindow::apply_state(const WindowState& state) {
  gtk_window_set_default_size(window_.get(), state.width, state.height);
  gtk_window_move(window_.get(), state.x, state.y);
  gtk_window_set_decorated(window_.get(), state.decorations);
  if (state.maximized) gtk_window_maximize(window_.get());
  if (state.fullscreen) gtk_window_fullscreen(window_.get());
}

std::uint32_t WebWindow::add_listener(const std::string& event) {
  std::uint32_t id = next_listener_++;
  listeners_.emplace(event, id);
  return id;
}

void WebWindow::remove_listener(const std::string& event, std::uint32_t id) {
  auto [first, last] = listeners_.equal_range(event);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == id) {
      listeners_.erase(entry);
      return;
    }
  }
}

bool WebWindow::has_listener(const std::string& event) const {
  return listeners_.contains(event);
}

}  // namespace kestrow::host
