#include "program/web_window_builder.h"

#include "config/configuration.h"
#include "program/desktop.h"
#include "program/navigation.h"
#include "program/new_window.h"
#include "program/page_recovery.h"
#include "web/viewer_window.h"

namespace kestrow {

WebWindowBuild web_window_builder(Desktop& desktop, std::string label, std::string start_url) {
  WebWindowBuild build;
  build.options.label = std::move(label);
  build.options.uri = std::move(start_url);
  const bool main = build.options.label == configuration::main_window_label;
  build.handlers.navigation = [&desktop](const NavigationRequest& request) {
    return navigation_allowed(desktop, request);
  };
  build.handlers.new_window = [&desktop](host::WebWindow& opener,
                                         const NavigationRequest& request) {
    return new_window_decision(desktop, opener, request);
  };
  if (main) {
    // The main window shows only pages of the application's origins.
    build.handlers.document_title = [](host::WebWindow& window, const std::string& title) {
      window.set_title(title);
    };
  } else {
    // A viewer may show a document of another origin (an about:blank page a
    // frame of another site opened and wrote into): its title then says so.
    build.handlers.document_title = [&desktop](host::WebWindow& window, const std::string& title) {
      window.read_document_origin(
          [&desktop, title](host::WebWindow& shown, std::optional<std::string> origin) {
            shown.set_title(viewer_title(title, origin.value_or("null"),
                                         shell(desktop).app_origins.snapshot()));
          });
    };
  }
  recover_pages(desktop, main ? CrashedWindow::main : CrashedWindow::other, build.handlers);
  return build;
}

}  // namespace kestrow
