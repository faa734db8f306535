#include "program/first_load_watch.h"

#include <chrono>

#include "config/configuration.h"
#include "platform/network_watch.h"
#include "program/desktop.h"
#include "ui/local_pages.h"

namespace kestrow {

namespace {

constexpr std::chrono::seconds first_load_patience{6};

}  // namespace

void watch_first_load(Desktop& desktop) {
  // On the main thread, where the flag is set: a page that starts to load
  // is never replaced by the unreachable page once it has.
  desktop.first_load_watch.start(first_load_patience, [&desktop] {
    Shell& state = shell(desktop);
    if (state.main_load_started) return;
    if (host::WebWindow* main = desktop.app->window(configuration::main_window_label))
      main->load_uri(unreachable_page_address(state.server_url));
  });
}

void first_load_asks_for_password(Desktop& desktop, host::WebWindow& main,
                                  host::SignInEvent event) {
  Shell& state = shell(desktop);
  // Prompts of the application's own pages, once it loaded, are the engine's
  // business alone.
  if (state.main_load_started) return;
  switch (event) {
    case host::SignInEvent::asked:
      state.sign_in_asked = true;
      desktop.first_load_watch.cancel();
      return;
    case host::SignInEvent::withdrawn:
      main.load_uri(unreachable_page_address(state.server_url));
      return;
  }
}

bool first_load_refused_sign_in(Desktop& desktop, host::WebWindow& main) {
  Shell& state = shell(desktop);
  constexpr unsigned unauthorized = 401;
  if (state.main_load_started || !state.sign_in_asked || main.response_status() != unauthorized)
    return false;
  // A proxy's refusal may be any page, or none: the program says it itself.
  main.load_uri(sign_in_page_address(state.server_url));
  return true;
}

void retry_when_the_network_returns(Desktop& desktop) {
  desktop.network_watch = platform::watch_network_returning([&desktop] {
    host::WebWindow* main = desktop.app->window(configuration::main_window_label);
    if (!main) return;
    Shell& state = shell(desktop);
    const std::string shown = main->uri();
    // The page's own retry, as when the page's "online" event fires (the
    // engine's page process has no network to watch).
    if (is_unreachable_page(shown)) {
      main->evaluate_script("window.dispatchEvent(new Event(\"online\"));");
      return;
    }
    if (state.main_load_started) return;
    // The first load failed while the network was gone: the page it asked
    // for, when it was one of the server's, else the server.
    const auto asked = url::parse(shown);
    main->load_uri(asked && asked->origin() == state.server_url.origin() ? shown
                                                                         : state.server_url.href());
  });
}

}  // namespace kestrow
