// The program's start and end: one instance on the session bus, its
// activations (a launch, a later launch, links), the event loop and quitting.

#include "host/application/application.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

#include "config/configuration.h"
#include "host/application/application_private.h"
#include "platform/c_boundary.h"
#include "platform/environment.h"
#include "platform/standard_error.h"

namespace kestrow::host {

namespace {

// Both application signals end here: "activate" passes an empty list, "open" passes the links. The
// set_up flag decides the rest. The first call runs setup, whichever signal brought it, and a
// later one goes to open when it carries links and to reopen when it doesn't.
void on_activate(ApplicationPrivate& self, std::vector<std::string> uris) {
  Application& application = *self.application;
  if (self.set_up) {
    if (!uris.empty()) {
      if (self.hooks.open) self.hooks.open(application, std::move(uris));
    } else if (self.hooks.reopen) {
      self.hooks.reopen(application);
    }
    return;
  }
  // Raised before setup runs, so an activation that arrives while setup is still working is
  // treated as a later one and setup can't start twice. It stays raised after a failure too.
  self.set_up = true;
  // A missing setup hook counts as success.
  auto result = self.hooks.setup ? self.hooks.setup(application, std::move(uris))
                                 : tl::expected<void, std::string>{};
  if (!result) {
    platform::tell({"couldn't start: ", result.error()});
    // Quitting the GApplication carries no failure code of its own, so the 1 is stored here for
    // run() to return once the loop has ended.
    self.exit_status = 1;
    g_application_quit(G_APPLICATION(self.gtk_application.get()));
  }
}

}  // namespace

// on_activate reaches the Application through this back pointer, so it has to be in place before a
// signal is connected.
Application::Application(std::unique_ptr<ApplicationPrivate> self) : self_(std::move(self)) {
  self_->application = this;
}

Application::~Application() = default;

tl::expected<std::unique_ptr<Application>, std::string> Application::build(
    std::string application_id, ApplicationHooks hooks) {
  // The desktop knows the program's windows by this class (the launcher
  // entry's StartupWMClass), however its file is named.
  g_set_prgname(std::string(configuration::package_name).c_str());
  std::optional<std::string> launch_token = take_launch_activation_token();
  if (!gtk_init_check(nullptr, nullptr)) return tl::unexpected(std::string("cannot open display"));

  auto parts = std::make_unique<ApplicationPrivate>();
  parts->application_id = std::move(application_id);
  parts->executable = platform::running_executable();
  parts->hooks = std::move(hooks);
  parts->activation_tokens.of_launch = std::move(launch_token);
  std::unique_ptr<Application> app(new Application(std::move(parts)));
  // The signal handlers below capture this reference. It names the heap object that self_ owns, so
  // it stays valid when the unique_ptr returned to the caller is moved.
  ApplicationPrivate& self = *app->self_;
  self.gtk_application = make_gtk_application(self.application_id, G_APPLICATION_HANDLES_OPEN,
                                              &self.activation_tokens);
  GtkApplication* gtk_app = self.gtk_application.get();

  app->keep(platform::connect<void(GApplication*)>(
      gtk_app, "activate", [&self](GApplication*) { on_activate(self, {}); }));
  app->keep(platform::connect<void(GApplication*, GFile**, gint, gchar*)>(
      gtk_app, "open", [&self](GApplication*, GFile** files, gint count, gchar*) {
        std::vector<std::string> uris;
        for (gint index = 0; index < count; ++index) {
          // The GFile array belongs to the signal emission, so each link is copied into a string
          // that the hooks can keep. g_file_get_uri allocates its result, which the GUniquePtr
          // frees on each pass.
          platform::GUniquePtr<gchar> uri(g_file_get_uri(files[index]));
          uris.emplace_back(uri.get());
        }
        on_activate(self, std::move(uris));
      }));
  return app;
}

int Application::run(int argc, char** argv) {
  // The end of a desktop session (SIGTERM) or an interrupt ends the program
  // as quitting does, so the windows' state is kept.
  auto on_signal = [](gpointer data) noexcept -> gboolean {
    auto* application = static_cast<Application*>(data);
    // Should keeping the windows' state fail, the program still ends.
    return platform::guarded(
        "quitting on a signal",
        [application]() noexcept -> gboolean {
          g_application_quit(G_APPLICATION(application->gtk_application()));
          // The source stays installed after a signal, so a second one is handled as well and
          // run() still has a valid source id to remove.
          return G_SOURCE_CONTINUE;
        },
        [application]() -> gboolean {
          application->quit();
          return G_SOURCE_CONTINUE;
        });
  };
  guint term_source = g_unix_signal_add(SIGTERM, on_signal, this);
  guint interrupt_source = g_unix_signal_add(SIGINT, on_signal, this);
  int status = g_application_run(G_APPLICATION(self_->gtk_application.get()), argc, argv);
  // Both sources hold a bare pointer to this Application, so they are removed as soon as the loop
  // ends.
  g_source_remove(term_source);
  g_source_remove(interrupt_source);
  self_->windows.clear();
  // A failed setup takes precedence: with exit_status 1 and a loop status of 0, the program
  // returns 1.
  return self_->exit_status != 0 ? self_->exit_status : status;
}

void Application::quit() {
  // The states are taken from the windows in the registry, so this comes before the loop is told
  // to end and run() clears them.
  save_window_states(*self_);
  g_application_quit(G_APPLICATION(self_->gtk_application.get()));
}

const std::optional<std::string>& Application::activation_token() const {
  // A reference to the live member, which is emptied when the activation has been handled; a
  // caller that needs the token afterwards has to copy it.
  return self_->activation_tokens.of_activation;
}

std::optional<std::string> Application::take_launch_token() {
  // The exchange leaves an empty optional behind, so a second call yields no token. A plain move
  // would leave the optional engaged, holding a moved-from string.
  return std::exchange(self_->activation_tokens.of_launch, std::nullopt);
}

const std::string& Application::application_id() const {
  return self_->application_id;
}

const std::optional<std::filesystem::path>& Application::executable() const {
  return self_->executable;
}

GtkApplication* Application::gtk_application() const {
  return self_->gtk_application.get();
}

void Application::keep(platform::SignalConnection connection) {
  self_->connections.push_back(std::move(connection));
}

}  // namespace kestrow::host
