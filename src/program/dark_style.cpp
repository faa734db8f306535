#include "program/dark_style.h"

#include <chrono>

#include "host/desktop/colour_scheme.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "window/theme.h"

namespace kestrow {

namespace {

// A portal that answers at all answers within a few milliseconds; one being
// started by the bus takes longer, and the window doesn't wait for it.
constexpr std::chrono::milliseconds colour_scheme_wait{200};

}  // namespace

void follow_desktop_colour_scheme(Desktop& desktop) {
  const bool theme_default = host::gtk_prefers_dark_variant();
  desktop.colour_scheme =
      host::ColourSchemePortal::ask(*desktop.app, [&desktop, theme_default](ColourScheme scheme) {
        host::prefer_dark_variant(prefers_dark_variant(scheme, theme_default));
        if (host::WebWindow* main = main_window(desktop)) paint_main_background(*main);
      });
}

void await_desktop_colour_scheme(Desktop& desktop) {
  if (desktop.colour_scheme) desktop.colour_scheme->wait_for_answer(colour_scheme_wait);
}

}  // namespace kestrow
