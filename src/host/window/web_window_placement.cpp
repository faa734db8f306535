// A window's size and place: maximised, full screen, moved by the pointer,
// its state saved and applied, and where a window a page opens goes.

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "host/window/web_window_private.h"
#include "web/viewer_window.h"

namespace kestrow::host {

namespace {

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

}  // namespace

// The size and place the opening page asked for (window.open's features),
// where it asked for them. An unset position reads as 0, 0, so a page that
// asks for exactly that corner is placed by the window manager instead.
// Both are kept on the monitor's work area, so that no page makes a window
// nobody can see or reach.
void show_where_the_page_asked(WebWindowPrivate& self) {
  GtkWindow* window = self.gtk_window.get();
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(self.web_view.get()),
                                        &geometry);
  ViewerGeometry requested;
  if (geometry.width > 0 && geometry.height > 0)
    requested.size = std::pair{geometry.width, geometry.height};
  if (geometry.x != 0 || geometry.y != 0) requested.position = std::pair{geometry.x, geometry.y};
  int default_width = 0;
  int default_height = 0;
  gtk_window_get_default_size(window, &default_width, &default_height);
  if (auto area = work_area_at(window, requested.position))
    requested = fit_viewer(requested, {default_width, default_height}, *area);
  if (requested.size)
    gtk_window_set_default_size(window, requested.size->first, requested.size->second);
  if (requested.position)
    gtk_window_move(window, requested.position->first, requested.position->second);
  self.window.show();
}

bool WebWindow::is_fullscreen() const {
  return (self_->window_state_flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void WebWindow::start_dragging() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(self_->gtk_window.get()));
  if (!surface) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(self_->gtk_window.get(), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void WebWindow::toggle_maximize() {
  GtkWindow* window = self_->gtk_window.get();
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

void WebWindow::toggle_fullscreen() {
  if (is_fullscreen()) {
    gtk_window_unfullscreen(self_->gtk_window.get());
  } else {
    gtk_window_fullscreen(self_->gtk_window.get());
  }
}

void WebWindow::minimize() {
  gtk_window_iconify(self_->gtk_window.get());
}

void WebWindow::unminimize() {
  gtk_window_deiconify(self_->gtk_window.get());
}

WindowState WebWindow::capture_state() const {
  GtkWindow* window = self_->gtk_window.get();
  WindowState state;
  gtk_window_get_position(window, &state.x, &state.y);
  gtk_window_get_size(window, &state.width, &state.height);
#ifdef GDK_WINDOWING_X11
  // GTK's size is the one of the last configure event it handled, while the
  // position above comes from the X server: a window resized just before the
  // program quits would keep its new place at its old size. The X server's
  // size, less what GTK draws around the window (its shadows), is current.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface && gtk_widget_get_mapped(GTK_WIDGET(window)) && GDK_IS_X11_WINDOW(surface)) {
    int x = 0, y = 0, server_width = 0, server_height = 0;
    gdk_window_get_geometry(surface, &x, &y, &server_width, &server_height);
    state.width += server_width - gdk_window_get_width(surface);
    state.height += server_height - gdk_window_get_height(surface);
  }
#endif
  state.maximized = gtk_window_is_maximized(window);
  state.fullscreen = is_fullscreen();
  state.decorations = gtk_window_get_decorated(window);
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  return state;
}

bool WebWindow::position_known() const {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(self_->gtk_window.get())));
#else
  return false;
#endif
}

void WebWindow::apply_state(const WindowState& state) {
  GtkWindow* window = self_->gtk_window.get();
  gtk_window_set_default_size(window, state.width, state.height);
  if (position_known()) gtk_window_move(window, state.x, state.y);
  gtk_window_set_decorated(window, state.decorations);
  if (state.maximized) gtk_window_maximize(window);
  if (state.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace kestrow::host
