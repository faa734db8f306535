// The program's windows: building each (a GTK window holding a web view),
// finding them by label, and remembering their state as they change and go.

#include "host/application/application_private.h"

namespace kestrow::host {

namespace {

void on_window_destroyed(ApplicationPrivate& self, WebWindow& window) {
  // The state is taken first, because erasing the entry below destroys the window and leaves the
  // reference dangling.
  if (self.window_states && window.remembered()) self.window_states->remember(window);
  auto found = self.windows.find(window.label());
  // The entry must hold this very window, not merely one with the same label, before it is erased.
  if (found != self.windows.end() && found->second.get() == &window) self.windows.erase(found);
}

}  // namespace

void save_window_states(ApplicationPrivate& self) {
  // Before the data directory is set there is no store, and saving does nothing.
  if (!self.window_states) return;
  for (const auto& [label, window] : self.windows)
    if (window->remembered()) self.window_states->remember(*window);
  // remember() only updates the store for each window; this single call after the loop writes them
  // out together.
  self.window_states->save();
}

tl::expected<WebWindow*, std::string> Application::build_web_window(const WebWindowOptions& options,
                                                                    WebWindowHandlers handlers,
                                                                    const WebWindow* opener) {
  ApplicationPrivate& self = *self_;
  // This check and the next come before any widget is created, so a refused window leaves nothing
  // to clean up.
  if (!self.web_context) return tl::unexpected(std::string("the web context is not ready"));
  // A map's emplace keeps the existing entry on a duplicate key. The new window would be destroyed
  // there and the pointer returned below would dangle.
  if (self.windows.contains(options.label))
    return tl::unexpected("a window labelled " + options.label + " already exists");

  GtkWidget* gtk_window = gtk_application_window_new(self.gtk_application.get());
  WebKitWebView* web_view = make_web_view(self, opener);
  // The label is the window's role, which the desktop's session management
  // and window rules see.
  gtk_window_set_role(GTK_WINDOW(gtk_window), options.label.c_str());
  gtk_window_set_title(GTK_WINDOW(gtk_window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(gtk_window), options.width, options.height);
  gtk_window_set_resizable(GTK_WINDOW(gtk_window), options.resizable);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(gtk_window), options.menu_bar);
  if (options.dialog) {
    gtk_window_set_type_hint(GTK_WINDOW(gtk_window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(gtk_window), GTK_WIN_POS_CENTER);
  }
  // The minimum is the whole window's, menu bar included.
  if (options.minimum_size) {
    GdkGeometry minimum{};
    minimum.min_width = options.minimum_size->first;
    minimum.min_height = options.minimum_size->second;
    gtk_window_set_geometry_hints(GTK_WINDOW(gtk_window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  }
  // The web view arrives with a floating reference, which the container takes over here.
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(web_view));

  // Every window's state is remembered as it changes, and once more as it
  // goes; what the program does with its events is the hook's business.
  WindowEvents events{
      .window_event =
          [this, &self](WebWindow& window, WindowEvent event) {
            // Done before the hook is called, so the state is already recorded if the hook lets
            // the window close.
            if ((event == WindowEvent::resized || event == WindowEvent::close_requested) &&
                self.window_states && window.remembered())
              self.window_states->remember(window);
            // Without a hook the answer is false, so a close request goes ahead.
            return self.hooks.window_event && self.hooks.window_event(*this, window, event);
          },
      .destroyed = [&self](WebWindow& window) { on_window_destroyed(self, window); },
  };
  auto owned =
      std::make_unique<WebWindow>(options.label, options.remembered, GTK_WINDOW(gtk_window),
                                  web_view, std::move(handlers), std::move(events));
  // Taken before ownership moves into the map. The pointer is borrowed and is valid until the
  // window leaves the registry.
  WebWindow* window = owned.get();
  // Registered before its state is restored and its page loads, so events from either step find
  // the window by its label.
  self.windows.emplace(options.label, std::move(owned));

  if (self.window_states && options.remembered) {
    // Applied after the default size was set, so a remembered state takes precedence over the
    // options.
    if (auto saved = self.window_states->to_restore(options.label)) window->apply_state(*saved);
  }
  gtk_widget_show(GTK_WIDGET(web_view));
  // With an empty address nothing is loaded, and the view is left for the caller to fill.
  if (!options.uri.empty()) window->load_uri(options.uri);
  return window;
}

WebWindow* Application::window(std::string_view label) const {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  auto found = self_->windows.find(label);
  return found == self_->windows.end() ? nullptr : found->second.get();
}

bool Application::has_visible_window() const {
  for (const auto& [label, window] : self_->windows)
    if (window->is_visible()) return true;
  return false;
}

WebWindow* Application::focused_window() const {
  for (const auto& [label, window] : self_->windows)
    if (window->is_focused()) return window.get();
  // Null also when another program has the focus, so callers have to check.
  return nullptr;
}

std::vector<WebWindow*> Application::windows() const {
  // A snapshot in label order: a caller can close windows while walking it without disturbing the
  // map, but a pointer dangles once its window is destroyed.
  std::vector<WebWindow*> all;
  for (const auto& [label, window] : self_->windows) all.push_back(window.get());
  return all;
}

}  // namespace kestrow::host
