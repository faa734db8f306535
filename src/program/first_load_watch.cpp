#include "program/first_load_watch.h"

#include <chrono>

#include "config/configuration.h"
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

}  // namespace kestrow
