#include "program/main_window.h"

#include <cmath>
#include <mutex>

#include "config/configuration.h"
#include "host/window/pointer_devices.h"
#include "program/dark_style.h"
#include "program/desktop.h"
#include "program/first_load_watch.h"
#include "program/open_at_login.h"
#include "program/status_icon.h"
#include "program/trusted_certificate.h"
#include "program/updates.h"
#include "program/web_window_builder.h"
#include "web/main_page_command.h"
#include "web/page_scripts.h"
#include "window/activation_token_rule.h"
#include "window/swipe_navigation.h"
#include "window/zoom_ladder.h"

namespace kestrow {

namespace {

constexpr host::Rgba dark_background{18 / 255.0, 18 / 255.0, 21 / 255.0, 1.0};
constexpr host::Rgba light_background{1.0, 1.0, 1.0, 1.0};

void on_main_page_load(Desktop& desktop, host::WebWindow& window, host::LoadPhase phase) {
  Shell& state = shell(desktop);
  switch (phase) {
    case host::LoadPhase::started:
      // Only the server's own page: the engine commits a page of its own
      // for a load it refuses (a port it never contacts), which is no sign
      // that the server answered.
      if (auto page = url::parse(window.uri());
          page && page->origin() == state.server_url.origin()) {
        if (first_load_refused_sign_in(desktop, window)) break;
        state.main_load_started = true;
      }
      break;
    case host::LoadPhase::finished:
      // A new document starts without the attribute. Any script run in the
      // page makes the engine start a JavaScript engine of this process's
      // own for its result, some megabytes, so none runs without a reason.
      if (state.main_fullscreen) window.evaluate_script(fullscreen_attribute_script(true));
      start_automatic_update_checks(desktop);
      break;
  }
}

// Swipe navigation follows the pointing devices: on while a touchpad or a
// touchscreen is there, off without one.
void follow_swipe_devices(Desktop& desktop) {
  auto follow = [&desktop] {
    if (host::WebWindow* main = desktop.app->window(configuration::main_window_label))
      main->set_swipe_gestures(swipe_navigation_wanted(host::pointer_kinds()));
  };
  follow();
  host::watch_pointer_devices(*desktop.app, follow);
}

// A program kept running all day with its window put away holds, unasked,
// what the engine keeps for a page someone is using; after a minute out of
// sight the engine gives back what the page can do without.
void follow_main_visibility(Desktop& desktop, bool visible) {
  HiddenStep step = hidden_memory_step(desktop.main_hidden, visible);
  desktop.main_hidden = step.spell;
  switch (step.wait) {
    case HiddenWait::keep:
      break;
    case HiddenWait::start:
      desktop.main_hidden_wait.start(hidden_before_memory_release, [&desktop] {
        desktop.main_hidden = HiddenSpell::released;
        desktop.app->release_spare_page_memory();
      });
      break;
    case HiddenWait::cancel:
      desktop.main_hidden_wait.cancel();
      break;
  }
}

}  // namespace

tl::expected<host::WebWindow*, std::string> build_main_window(Desktop& desktop,
                                                              const std::string& start_url) {
  WebWindowBuild build =
      web_window_builder(desktop, std::string(configuration::main_window_label), start_url);
  build.handlers.page_load = [&desktop](host::WebWindow& window, host::LoadPhase phase) {
    on_main_page_load(desktop, window, phase);
  };
  build.handlers.certificate_refused = [&desktop](host::WebWindow& window,
                                                  const CertificateFailure& failure) {
    return show_refused_certificate(desktop, window, failure);
  };
  build.handlers.sign_in = [&desktop](host::WebWindow& window, host::SignInEvent event) {
    first_load_asks_for_password(desktop, window, event);
  };
  build.options.title = std::string(configuration::product_name);
  build.options.width = 1280;
  build.options.height = 820;
  build.options.minimum_size = {{420, 520}};
  build.options.menu_bar = true;

  auto built = desktop.app->build_web_window(build.options, std::move(build.handlers));
  if (!built) return built;
  host::WebWindow& window = **built;

  follow_swipe_devices(desktop);
  // The page has been asked for; the desktop's colour scheme, asked for
  // alongside, decides the colour behind it where it has come by now.
  await_desktop_colour_scheme(desktop);
  paint_main_background(window);
  double zoom;
  {
    std::lock_guard lock(shell(desktop).zoom_lock);
    zoom = shell(desktop).zoom;
  }
  if (std::abs(zoom - 1.0) > zoom_tolerance) window.set_zoom(zoom);
  window.show();
  return built;
}

bool handle_window_event(Desktop& desktop, host::WebWindow& window, host::WindowEvent event) {
  if (window.label() != configuration::main_window_label) return false;
  switch (event) {
    case host::WindowEvent::resized: {
      bool fullscreen = window.is_fullscreen();
      if (shell(desktop).main_fullscreen.exchange(fullscreen) != fullscreen)
        window.evaluate_script(fullscreen_attribute_script(fullscreen));
      return false;
    }
    case host::WindowEvent::close_requested:
      // The main window lives as long as the program: closing only hides it.
      window.hide();
      main_window_closed(desktop);
      return true;
    case host::WindowEvent::focus_gained:
      // Open at Login may have been changed outside the program meanwhile.
      refresh_open_at_login(desktop);
      main_window_seen(desktop);
      return false;
    case host::WindowEvent::visibility_changed:
      follow_main_visibility(desktop, window.is_visible());
      return false;
  }
  return false;
}

void paint_main_background(host::WebWindow& window) {
  window.set_background(window.theme_is_dark() ? dark_background : light_background);
}

host::WebWindow* main_window(Desktop& desktop) {
  return desktop.app->window(configuration::main_window_label);
}

void bring_main_forward(Desktop& desktop, const std::optional<std::string>& activation_token) {
  host::WebWindow* main = main_window(desktop);
  if (!main) return;
  // Already in front: asking again would only set the display server and the
  // window manager to work beside the page that is handling the command.
  if (main->is_visible() && main->is_focused()) return;
  main->unminimize();
  main->show();
  main->focus(forward_activation_token(activation_token, desktop.app->activation_token()));
}

void send_to_main_page(Desktop& desktop, std::string_view payload,
                       const std::optional<std::string>& activation_token) {
  // The page first: bringing the window forward waits on a round trip to the
  // display server, and the page can handle the command meanwhile.
  if (host::WebWindow* main = main_window(desktop)) main->deliver_event(main_page_event, payload);
  bring_main_forward(desktop, activation_token);
}

}  // namespace kestrow
