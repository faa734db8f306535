// The colour behind a window's page and the desktop theme it follows.

#include <cstdio>

#include "host/window/web_window_private.h"
#include "window/theme.h"

namespace kestrow::host {

bool WebWindow::set_background(Rgba colour) {
  // The cast truncates, so adding 0.5 rounds to the nearest byte: 0.5 gives 128 and 1.0 gives 255.
  auto to_byte = [](double channel) { return static_cast<int>(channel * 255.0 + 0.5); };
  char css[128];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d, %d, %d, %g); }",
                to_byte(colour.red), to_byte(colour.green), to_byte(colour.blue), colour.alpha);
  // One provider per window, added to its style once and reused; each load replaces the provider's
  // earlier rule, so repeated calls do not pile up styles.
  if (!self_->background_style) {
    self_->background_style = platform::GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_style_context_add_provider(
        gtk_widget_get_style_context(GTK_WIDGET(self_->gtk_window.get())),
        GTK_STYLE_PROVIDER(self_->background_style.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  platform::GUniquePtr<GError> error;
  // On failure the web view keeps its earlier colour.
  if (!gtk_css_provider_load_from_data(self_->background_style.get(), css, -1,
                                       platform::GErrorOut(error)))
    return false;
  GdkRGBA rgba{colour.red, colour.green, colour.blue, colour.alpha};
  webkit_web_view_set_background_color(self_->web_view.get(), &rgba);
  return true;
}

// Looks up the theme's named colour, which set_background does not define, so the page colour
// cannot sway the answer. A theme without that name counts as light.
bool WebWindow::theme_is_dark() const {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(self_->gtk_window.get()));
  GdkRGBA background;
  if (!gtk_style_context_lookup_color(style, "theme_bg_color", &background)) return false;
  return is_dark_background(
      Rgba{background.red, background.green, background.blue, background.alpha});
}

}  // namespace kestrow::host
