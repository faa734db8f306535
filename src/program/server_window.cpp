#include "program/server_window.h"

#include "app/configuration.h"
#include "program/desktop.h"
#include "ui/local_pages.h"

namespace kestrow {

void open_change_server(Desktop& desktop) {
  if (host::WebWindow* open = desktop.app->window(configuration::server_window_label)) {
    open->focus();
    return;
  }
  // Only ever its own local page: none of the content windows' handlers.
  host::WebWindowOptions options{.label = std::string(configuration::server_window_label),
                                 .title = "Change Server",
                                 .uri = server_page_address(),
                                 .width = 480,
                                 .height = 300,
                                 .minimum_size = std::nullopt,
                                 .resizable = false,
                                 .remembered = false,
                                 .dialog = true};
  if (auto built = desktop.app->build_web_window(options, {})) (*built)->show();
}

}  // namespace kestrow
