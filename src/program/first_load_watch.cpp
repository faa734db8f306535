#include "program/first_load_watch.h"

#include <chrono>
#include <thread>

#include "app/configuration.h"
#include "host/main_thread.h"
#include "program/desktop.h"
#include "ui/local_pages.h"

namespace kestrow {

namespace {

constexpr std::chrono::seconds first_load_patience{6};

}  // namespace

void watch_first_load(Desktop& desktop) {
  // The desktop record lives as long as the process; the thread reads only the
  // atomic flag and the server, which never changes, and leaves the window to
  // the main thread.
  std::thread([&desktop] {
    std::this_thread::sleep_for(first_load_patience);
    Shell& state = shell(desktop);
    if (state.main_load_started) return;
    std::string address = unreachable_page_address(state.server_url);
    host::run_on_main_thread([&desktop, address = std::move(address)] {
      if (host::WebWindow* main = desktop.app->window(configuration::main_window_label))
        main->load_uri(address);
    });
  }).detach();
}

}  // namespace kestrow
