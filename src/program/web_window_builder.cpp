#include "program/web_window_builder.h"

#include "app/configuration.h"
#include "program/desktop.h"
#include "program/navigation.h"
#include "program/new_window.h"
#include "program/page_recovery.h"

namespace kestrow {

WebWindowBuild web_window_builder(Desktop& desktop, std::string label, std::string start_url) {
  WebWindowBuild build;
  build.options.label = std::move(label);
  build.options.uri = std::move(start_url);
  build.handlers.navigation = [&desktop](const std::string& address, host::NavigationStage stage) {
    return navigation_allowed(desktop, address, stage);
  };
  build.handlers.new_window = [&desktop](host::WebWindow& opener, const std::string& address) {
    return new_window_decision(desktop, opener, address);
  };
  build.handlers.document_title = [](host::WebWindow& window, const std::string& title) {
    window.set_title(title);
  };
  recover_pages(desktop,
                build.options.label == configuration::main_window_label ? CrashedWindow::main
                                                                        : CrashedWindow::other,
                build.handlers);
  return build;
}

}  // namespace kestrow
