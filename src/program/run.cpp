#include "program/run.h"

#include "config/configuration.h"
#include "platform/standard_error.h"
#include "program/commands.h"
#include "program/deep_links.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "program/page_sandbox_runtime.h"

namespace kestrow {

int run(int argc, char** argv) {
  auto sandbox_runtime = page_sandbox_runtime_folder();
  if (!sandbox_runtime) {
    platform::tell({"couldn't start: ", sandbox_runtime.error()});
    return 1;
  }
  Desktop desktop;
  host::ApplicationHooks hooks{
      .setup =
          [&desktop](host::Application&, std::vector<std::string> launch_uris) {
            return setup(desktop, std::move(launch_uris));
          },
      // A second launch while the program runs is how a user asks for it
      // back; with a window on screen there is nothing to bring back.
      .reopen =
          [&desktop](host::Application& app) {
            if (!app.has_visible_window()) bring_main_forward(desktop);
          },
      // A later launch with links (a kestrow link opened anywhere on the
      // desktop while the program runs).
      .open = [&desktop](host::Application&,
                         std::vector<std::string> uris) { open_deep_links(desktop, uris); },
      .window_event =
          [&desktop](host::Application&, host::WebWindow& window, host::WindowEvent event) {
            return handle_window_event(desktop, window, event);
          },
      .command =
          [&desktop](CommandRequest request, host::WebWindow& window,
                     host::CommandResponder respond) {
            handle_command(desktop, std::move(request), window, std::move(respond));
          },
  };
  auto app = host::Application::build(std::string(configuration::application_id), std::move(hooks));
  if (!app) {
    platform::tell({"couldn't start: ", app.error()});
    return 1;
  }
  desktop.app = std::move(*app);
  const int status = desktop.app->run(argc, argv);
  desktop.workers.stop();
  return status;
}

}  // namespace kestrow
