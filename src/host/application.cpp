#include "host/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "config/configuration.h"
#include "host/environment.h"
#include "host/local_scheme.h"
#include "host/spell_checking.h"
#include "web/bridge_script.h"

namespace kestrow::host {

namespace {

GObjectPtr<WebKitWebContext> make_web_context(const std::filesystem::path& data_directory,
                                              const std::string& application_id) {
  std::filesystem::path web_data = data_directory / "webkit";
  std::filesystem::path web_cache = std::filesystem::path(g_get_user_cache_dir()) / application_id;
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // One web application all day: a moderate memory cache, and the disk cache
  // that makes the next start quick. The engine's default, the browser's
  // large memory cache, kept growing through a day of use (bench/README.md).
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  // Without a cookie file the web application's sign-in would end with
  // every run.
  std::filesystem::path cookies = web_data / "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  check_spelling_in_desktop_languages(context.get());
  return context;
}

// Every frame of every page gets the bridge's page script at document start.
GObjectPtr<WebKitUserContentManager> make_content_manager() {
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string script = bridge_script();
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager.get(), user_script);
  webkit_user_script_unref(user_script);
  return manager;
}

}  // namespace

Application::Application(std::string application_id, ApplicationHooks hooks)
    : application_id_(std::move(application_id)),
      executable_(running_executable()),
      hooks_(std::move(hooks)) {}

// Defined here because ApplicationPrivate is only declared in the header, and unique_ptr needs the
// complete type to delete it.
Application::~Application() = default;

tl::expected<std::unique_ptr<Application>, std::string> Application::build(
    std::string application_id, ApplicationHooks hooks) {
  // The desktop knows the program's windows by this class (the launcher
  // entry's StartupWMClass), however its file is named.
  g_set_prgname(std::string(configuration::package_name).c_str());
  std::optional<std::string> launch_token = take_launch_activation_token();
  if (!gtk_init_check(nullptr, nullptr)) return tl::unexpected(std::string("cannot open display"));

  std::unique_ptr<Application> app(new Application(std::move(application_id), std::move(hooks)));
  app->activation_tokens_.of_launch = std::move(launch_token);
  app->gtk_application_ = make_gtk_application(app->application_id_, G_APPLICATION_HANDLES_OPEN,
                                               &app->activation_tokens_);
  GtkApplication* gtk_app = app->gtk_application_.get();
  Application* self = app.get();

  app->keep(connect<void(GApplication*)>(gtk_app, "activate",
                                         [self](GApplication*) { self->on_activate({}); }));
  app->keep(connect<void(GApplication*, GFile**, gint, gchar*)>(
      gtk_app, "open", [self](GApplication*, GFile** files, gint count, gchar*) {
        std::vector<std::string> uris;
        for (gint index = 0; index < count; ++index) {
          GUniquePtr<gchar> uri(g_file_get_uri(files[index]));
          uris.emplace_back(uri.get());
        }
        self->on_activate(std::move(uris));
      }));
  return app;
}

int Application::run(int argc, char** argv) {
  // The end of a desktop session (SIGTERM) or an interrupt ends the program
  // as quitting does, so the windows' state is kept.
  auto on_signal = [](gpointer data) noexcept -> gboolean {
    static_cast<Application*>(data)->quit();
    return G_SOURCE_CONTINUE;
  };
  guint term_source = g_unix_signal_add(SIGTERM, on_signal, this);
  guint interrupt_source = g_unix_signal_add(SIGINT, on_signal, this);
  int status = g_application_run(G_APPLICATION(gtk_application_.get()), argc, argv);
  g_source_remove(term_source);
  g_source_remove(interrupt_source);
  windows_.clear();
  return exit_status_ != 0 ? exit_status_ : status;
}

void Application::save_window_states() {
  if (!window_states_) return;
  for (const auto& [label, window] : windows_)
    if (window->remembered()) window_states_->remember(*window);
  window_states_->save();
}

void Application::quit() {
  save_window_states();
  g_application_quit(G_APPLICATION(gtk_application_.get()));
}

namespace {

// Asks the session bus for the program's name (take) or gives it back.
bool call_bus_about_name(GDBusConnection* connection, const char* method, const std::string& name,
                         bool take) {
  GVariant* arguments = take ? g_variant_new("(su)", name.c_str(), 4u /* do not queue */)
                             : g_variant_new("(s)", name.c_str());
  GUniquePtr<GError> error;
  GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, GErrorOut(error)));
  if (!reply) return false;
  guint32 result = 0;
  g_variant_get(reply.get(), "(u)", &result);
  // RequestName: 1, the primary owner now. ReleaseName: 1, released.
  return result == 1;
}

}  // namespace

tl::expected<void, std::string> Application::restart() {
  if (!executable_) return tl::unexpected(std::string("the program's own file could not be found"));
  // A file that is gone or cannot run is found out before anything is given up.
  if (::access(executable_->c_str(), X_OK) != 0)
    return tl::unexpected(executable_->string() + ": " + std::strerror(errno));
  save_window_states();

  // The new start must become the primary instance under the same name: give
  // the name back first rather than leave the bus to notice the connection
  // closing with the exec (the new start could ask before it does). A launch
  // that comes in between finds no primary instance and starts one; the new
  // start then hands its activation to that one. The connection itself
  // stays open until the exec closes it, so that a failed exec can take the
  // name back and the program runs on whole: notifications, menu actions
  // and later launches all reach it by that name.
  GApplication* application = G_APPLICATION(gtk_application_.get());
  GDBusConnection* connection = g_application_get_dbus_connection(application);
  if (connection) {
    call_bus_about_name(connection, "ReleaseName", application_id_, false);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }
  const std::string path = executable_->string();
  char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), arguments);
  std::string failure = path + ": " + std::strerror(errno);
  if (connection && !call_bus_about_name(connection, "RequestName", application_id_, true))
    failure += " (and the program's name on the session bus went to another start)";
  return tl::unexpected(std::move(failure));
}

void Application::on_activate(std::vector<std::string> uris) {
  if (set_up_) {
    if (!uris.empty()) {
      if (hooks_.open) hooks_.open(*this, std::move(uris));
    } else if (hooks_.reopen) {
      hooks_.reopen(*this);
    }
    return;
  }
  set_up_ = true;
  auto result =
      hooks_.setup ? hooks_.setup(*this, std::move(uris)) : tl::expected<void, std::string>{};
  if (!result) {
    std::fprintf(stderr, "kestrow: couldn't start: %s\n", result.error().c_str());
    exit_status_ = 1;
    g_application_quit(G_APPLICATION(gtk_application_.get()));
  }
}

void Application::use_data_directory(const std::filesystem::path& data_directory) {
  window_states_.emplace(data_directory);
  web_context_ = make_web_context(data_directory, application_id_);
  content_manager_ = make_content_manager();
  serve_local_pages(web_context_.get());
  serve_command_bridge(
      web_context_.get(),
      [this](const void* web_view) -> WebWindow* {
        for (const auto& [label, window] : windows_)
          if (window->web_view() == web_view) return window.get();
        return nullptr;
      },
      [this](CommandRequest request, WebWindow& window, CommandResponder respond) {
        if (!hooks_.command) return;  // the responder answers with an error
        hooks_.command(std::move(request), window, std::move(respond));
      });
}

tl::expected<WebWindow*, std::string> Application::build_web_window(const WebWindowOptions& options,
                                                                    WebWindowHandlers handlers,
                                                                    const WebWindow* opener) {
  if (!web_context_) return tl::unexpected(std::string("the web context is not ready"));
  if (windows_.contains(options.label))
    return tl::unexpected("a window labelled " + options.label + " already exists");

  GtkWidget* gtk_window = gtk_application_window_new(gtk_application_.get());
  auto* web_view =
      opener
          ? WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener->web_view()))
          : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                         "user-content-manager", content_manager_.get(), nullptr));
  if (!opener) {
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    if (!accelerated_)
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The engine's pop-up blocker stays off: every new window a script asks
    // for comes to the program's new-window decision, which makes a window
    // only for the person's click or key press (the engine's user-gesture
    // flag), as the blocker would, but also answers the application's own
    // scripts with an in-app route, which opens no window and which the
    // blocker would drop before the program hears of it.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  }
  // The label is the window's role, which the desktop's session management
  // and window rules see.
  gtk_window_set_role(GTK_WINDOW(gtk_window), options.label.c_str());
  gtk_window_set_title(GTK_WINDOW(gtk_window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(gtk_window), options.width, options.height);
  gtk_window_set_resizable(GTK_WINDOW(gtk_window), options.resizable);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(gtk_window), options.menu_bar);
  if (options.dialog) {
    gtk_window_set_type_hint(GTK_WINDOW(gtk_window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(gtk_window), GTK_WIN_POS_CENTER);
  }
  // The minimum is the whole window's, menu bar included.
  if (options.minimum_size) {
    GdkGeometry minimum{};
    minimum.min_width = options.minimum_size->first;
    minimum.min_height = options.minimum_size->second;
    gtk_window_set_geometry_hints(GTK_WINDOW(gtk_window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(web_view));

  // Every window's state is remembered as it changes, and once more as it
  // goes; what the program does with its events is the hook's business.
  WindowEvents events{
      .window_event =
          [this](WebWindow& window, WindowEvent event) {
            if (event != WindowEvent::focus_gained && window_states_ && window.remembered())
              window_states_->remember(window);
            return hooks_.window_event && hooks_.window_event(*this, window, event);
          },
      .destroyed = [this](WebWindow& window) { on_window_destroyed(window); },
  };
  auto owned =
      std::make_unique<WebWindow>(options.label, options.remembered, GTK_WINDOW(gtk_window),
                                  web_view, std::move(handlers), std::move(events));
  WebWindow* window = owned.get();
  windows_.emplace(options.label, std::move(owned));

  if (window_states_ && options.remembered) {
    if (auto saved = window_states_->to_restore(options.label)) window->apply_state(*saved);
  }
  gtk_widget_show(GTK_WIDGET(web_view));
  if (!options.uri.empty()) window->load_uri(options.uri);
  return window;
}

WebWindow* Application::window(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

bool Application::has_visible_window() const {
  for (const auto& [label, window] : windows_)
    if (window->is_visible()) return true;
  return false;
}

WebWindow* Application::focused_window() const {
  for (const auto& [label, window] : windows_)
    if (window->is_focused()) return window.get();
  return nullptr;
}

std::vector<WebWindow*> Application::windows() const {
  std::vector<WebWindow*> all;
  for (const auto& [label, window] : windows_) all.push_back(window.get());
  return all;
}

void Application::on_window_destroyed(WebWindow& window) {
  if (window_states_ && window.remembered()) window_states_->remember(window);
  auto found = windows_.find(window.label());
  if (found != windows_.end() && found->second.get() == &window) windows_.erase(found);
}

}  // namespace kestrow::host
