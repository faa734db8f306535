#include "program/server_window.h"

#include "config/configuration.h"
#include "program/desktop.h"
#include "program/page_recovery.h"
#include "program/trusted_certificate.h"
#include "ui/local_pages.h"

namespace kestrow {

void open_change_server(Desktop& desktop) {
  if (host::WebWindow* open = desktop.app->window(configuration::server_window_label)) {
    open->focus();
    return;
  }
  // Only ever its own local page: none of the content windows' handlers,
  // but a page that fails comes back as theirs do.
  // Its title is its page's, which names it once.
  host::WebWindowOptions options{.label = std::string(configuration::server_window_label),
                                 .title = {},
                                 .uri = server_page_address(),
                                 .width = 480,
                                 // Room for the trusted certificate, when there is one.
                                 .height = trusted_certificate_json(desktop).is_null() ? 300 : 400,
                                 .minimum_size = std::nullopt,
                                 .resizable = false,
                                 .remembered = false,
                                 .dialog = true};
  host::WebWindowHandlers handlers;
  // A window without a navigation handler refuses every navigation; this one
  // loads its own page and nothing else.
  handlers.navigation = [](const NavigationRequest& request) {
    return request.address == server_page_address();
  };
  handlers.document_title = [](host::WebWindow& window, const std::string& title) {
    window.set_title(title);
  };
  recover_pages(desktop, CrashedWindow::other, handlers);
  if (auto built = desktop.app->build_web_window(options, std::move(handlers))) (*built)->show();
}

}  // namespace kestrow
