#include "host/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/bridge_script.h"

namespace kestrow::host {

namespace {

std::string read_text_file(const std::filesystem::path& path) {
  GUniquePtr<gchar> contents;
  gsize length = 0;
  gchar* raw = nullptr;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return {};
  contents.reset(raw);
  return std::string(contents.get(), length);
}

GObjectPtr<WebKitWebContext> make_web_context(const std::filesystem::path& data_directory,
                                              const std::string& application_id) {
  std::filesystem::path web_data = data_directory / "webkit";
  std::filesystem::path web_cache = std::filesystem::path(g_get_user_cache_dir()) / application_id;
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Without a cookie file the web application's sign-in would end with
  // every run.
  std::filesystem::path cookies = web_data / "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace

Application::Application(std::string application_id, ApplicationHooks hooks)
    : application_id_(std::move(application_id)), hooks_(std::move(hooks)) {}

Application::~Application() = default;

tl::expected<std::unique_ptr<Application>, std::string> Application::build(
    std::string application_id, ApplicationHooks hooks) {
  if (!gtk_init_check(nullptr, nullptr)) return tl::unexpected(std::string("cannot open display"));

  std::unique_ptr<Application> app(new Application(std::move(application_id), std::move(hooks)));
  app->gtk_application_ = GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(app->application_id_.c_str(), G_APPLICATION_HANDLES_OPEN));
  GtkApplication* gtk_app = app->gtk_application_.get();
  Application* self = app.get();

  app->connections_.push_back(connect<void(GApplication*)>(
      gtk_app, "activate", [self](GApplication*) { self->on_activate({}); }));
  app->connections_.push_back(connect<void(GApplication*, GFile**, gint, gchar*)>(
      gtk_app, "open", [self](GApplication*, GFile** files, gint count, gchar*) {
        std::vector<std::string> uris;
        for (gint index = 0; index < count; ++index) {
          GUniquePtr<gchar> uri(g_file_get_uri(files[index]));
          uris.emplace_back(uri.get());
        }
        self->on_activate(std::move(uris));
      }));

  // The quit action is exported on the session bus with the application's
  // other actions, so the desktop (and the menu) can end the program.
  auto quit_action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("quit", nullptr));
  app->connections_.push_back(connect<void(GSimpleAction*, GVariant*)>(
      quit_action.get(), "activate", [self](GSimpleAction*, GVariant*) { self->quit(); }));
  g_action_map_add_action(G_ACTION_MAP(gtk_app), G_ACTION(quit_action.get()));

  // Clicking a notification activates this action with the notification's
  // extras as its target.
  auto tap_action =
      GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("tap", G_VARIANT_TYPE("a{ss}")));
  app->connections_.push_back(connect<void(GSimpleAction*, GVariant*)>(
      tap_action.get(), "activate", [self](GSimpleAction*, GVariant* target) {
        if (!self->notification_action_ || !target) return;
        NotificationExtras extras;
        GVariantIter iter;
        g_variant_iter_init(&iter, target);
        const gchar* key = nullptr;
        const gchar* value = nullptr;
        while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) extras.emplace(key, value);
        self->notification_action_(*self, "tap", std::move(extras));
      }));
  g_action_map_add_action(G_ACTION_MAP(gtk_app), G_ACTION(tap_action.get()));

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

void Application::quit() {
  save_window_states();
  g_application_quit(G_APPLICATION(gtk_application_.get()));
}

void Application::on_activate(std::vector<std::string> uris) {
  if (set_up_) {
    if (hooks_.reopen) hooks_.reopen(*this);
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
  data_directory_ = data_directory;
  saved_states_ = parse_window_states(read_text_file(data_directory / window_state_file_name));
  web_context_ = make_web_context(data_directory, application_id_);

  content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  webkit_user_script_unref(script);

  serve_command_bridge(
      web_context_.get(),
      [this](const void* web_view) -> WebWindow* {
        for (const auto& [label, window] : windows_)
          if (window->web_view() == web_view) return window.get();
        return nullptr;
      },
      [this](CommandCall call, CommandResponder respond) {
        if (!hooks_.command) return respond(tl::unexpected(std::string("no commands are served")));
        hooks_.command(std::move(call), std::move(respond));
      });
}

tl::expected<WebWindow*, std::string> Application::build_web_window(const WebWindowOptions& options,
                                                                    WebWindowHandlers handlers) {
  if (!web_context_) return tl::unexpected(std::string("the web context is not ready"));
  if (windows_.contains(options.label))
    return tl::unexpected("a window labelled " + options.label + " already exists");

  GtkWidget* gtk_window = gtk_application_window_new(gtk_application_.get());
  auto* web_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                   "user-content-manager", content_manager_.get(), nullptr));
  if (!accelerated_)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(web_view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto owned = std::make_unique<WebWindow>(options.label, GTK_WINDOW(gtk_window), web_view);
  WebWindow* window = owned.get();
  windows_.emplace(options.label, std::move(owned));

  gtk_window_set_title(GTK_WINDOW(gtk_window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(gtk_window), options.width, options.height);
  gtk_window_set_resizable(GTK_WINDOW(gtk_window), options.resizable);
  if (options.minimum_size)
    gtk_widget_set_size_request(GTK_WIDGET(web_view), options.minimum_size->first,
                                options.minimum_size->second);
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(web_view));

  if (auto saved = saved_states_.find(options.label); saved != saved_states_.end())
    window->apply_state(state_to_restore(saved->second));

  Application* self = this;
  window->keep(connect<gboolean(GtkWidget*, GdkEvent*)>(
      gtk_window, "delete-event", [self, window](GtkWidget*, GdkEvent*) -> gboolean {
        self->remember_state(*window);
        bool keep = self->hooks_.window_event &&
                    self->hooks_.window_event(*self, *window, WindowEvent::close_requested);
        return keep ? TRUE : FALSE;
      }));
  window->keep(connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
      gtk_window, "configure-event", [self, window](GtkWidget*, GdkEventConfigure*) -> gboolean {
        self->remember_state(*window);
        if (self->hooks_.window_event)
          self->hooks_.window_event(*self, *window, WindowEvent::resized);
        return FALSE;
      }));
  window->keep(connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
      gtk_window, "window-state-event",
      [self, window](GtkWidget*, GdkEventWindowState* event) -> gboolean {
        window->window_state_flags_ = event->new_window_state;
        bool size_kind_changed =
            (event->changed_mask & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) != 0;
        if (size_kind_changed && self->hooks_.window_event)
          self->hooks_.window_event(*self, *window, WindowEvent::resized);
        return FALSE;
      }));
  window->keep(connect<gboolean(GtkWidget*, GdkEventFocus*)>(
      gtk_window, "focus-in-event", [self, window](GtkWidget*, GdkEventFocus*) -> gboolean {
        if (self->hooks_.window_event)
          self->hooks_.window_event(*self, *window, WindowEvent::focus_gained);
        return FALSE;
      }));
  // Lives as long as the GtkWindow: it is what takes the window out of the
  // registry, so it must outlive the WebWindow's own connections.
  connect<void(GtkWidget*)>(gtk_window, "destroy", [self, label = options.label](GtkWidget*) {
    self->on_window_destroyed(label);
  }).detach();

  if (handlers.navigation) {
    window->keep(connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        web_view, "decide-policy",
        [navigation = handlers.navigation](WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type) -> gboolean {
          const gchar* uri = nullptr;
          NavigationStage stage = NavigationStage::other_navigation;
          if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
            bool followed = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                            kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                            kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
            stage = followed && !webkit_navigation_action_is_redirect(action)
                        ? NavigationStage::followed_link
                        : NavigationStage::other_navigation;
          } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
              return FALSE;
            uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            stage = NavigationStage::main_frame_response;
          } else {
            return FALSE;
          }
          if (navigation(uri ? uri : "", stage)) return FALSE;  // the engine's own handling
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }));
    window->keep(connect<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
        web_view, "load-failed",
        [navigation = std::move(handlers.navigation)](WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                                      GError* error) -> gboolean {
          // Loads the program stopped itself are not failures to report.
          if (!error || error->domain == WEBKIT_POLICY_ERROR ||
              g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
            return FALSE;
          // Handled elsewhere: no error page replaces the page on screen.
          return navigation(uri ? uri : "", NavigationStage::main_frame_failure) ? FALSE : TRUE;
        }));
  }
  if (handlers.document_title) {
    window->keep(connect<void(WebKitWebView*, GParamSpec*)>(
        web_view, "notify::title",
        [window, on_title = std::move(handlers.document_title)](WebKitWebView* view, GParamSpec*) {
          const gchar* title = webkit_web_view_get_title(view);
          // A new load clears the title before the page names itself; keep
          // the previous one rather than flash an empty title bar.
          if (title && *title) on_title(*window, title);
        }));
  }
  window->keep(connect<void(WebKitWebView*, WebKitLoadEvent)>(
      web_view, "load-changed",
      [window, on_load = std::move(handlers.page_load)](WebKitWebView*, WebKitLoadEvent event) {
        // Committed is the start of a page load as the program means it: the
        // server has answered. The old page's listeners go with it.
        if (event == WEBKIT_LOAD_COMMITTED) {
          window->listeners_.clear();
          if (on_load) on_load(*window, LoadPhase::started);
        }
        if (event == WEBKIT_LOAD_FINISHED && on_load) on_load(*window, LoadPhase::finished);
      }));

  // The engine's web process can end under a page (it does, for one, when a
  // server redirects a link to a file: address). Reloading brings the page
  // back instead of leaving a window that no longer responds; a page that
  // keeps ending its process is left alone rather than reloaded in a loop.
  window->keep(connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      web_view, "web-process-terminated",
      [last_reload = gint64{0}](WebKitWebView* view, WebKitWebProcessTerminationReason reason) mutable {
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        gint64 now = g_get_monotonic_time();
        if (last_reload != 0 && now - last_reload < 10 * G_USEC_PER_SEC) return;
        last_reload = now;
        webkit_web_view_reload(view);
      }));

  gtk_widget_show(GTK_WIDGET(web_view));
  if (!options.uri.empty()) webkit_web_view_load_uri(web_view, options.uri.c_str());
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

void Application::emit(std::string_view label, const std::string& event,
                       const std::string& payload_json) {
  WebWindow* target = window(label);
  if (!target || !target->has_listener(event)) return;
  std::string script =
      "window.__kestrowDesktopDeliver(" + nlohmann::json(event).dump() + ", " + payload_json + ")";
  target->evaluate_script(script);
}

void Application::send_notification(const std::string& title, const std::string& body,
                                    const NotificationExtras& extras) {
  auto notification = GObjectPtr<GNotification>::adopt(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  GVariantBuilder target;
  g_variant_builder_init(&target, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : extras)
    g_variant_builder_add(&target, "{ss}", key.c_str(), value.c_str());
  g_notification_set_default_action_and_target_value(notification.get(), "app.tap",
                                                     g_variant_builder_end(&target));
  g_application_send_notification(G_APPLICATION(gtk_application_.get()), nullptr,
                                  notification.get());
}

void Application::set_notification_action_handler(NotificationActionHandler handler) {
  notification_action_ = std::move(handler);
}

tl::expected<void, std::string> Application::set_badge(std::uint32_t count) {
  GApplication* application = G_APPLICATION(gtk_application_.get());
  GDBusConnection* connection = g_application_get_dbus_connection(application);
  if (!connection) return tl::unexpected(std::string("the session bus is not available"));
  // The launcher-entry signal, read by docks and panels (KDE Plasma, Dash to
  // Dock, Plank): the count, and whether to show it at all.
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(static_cast<gint64>(count)));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count != 0));
  std::string app_uri = "application://" + application_id_ + ".desktop";
  GUniquePtr<GError> error;
  if (!g_dbus_connection_emit_signal(
          connection, nullptr, g_application_get_dbus_object_path(application),
          "com.canonical.Unity.LauncherEntry", "Update",
          g_variant_new("(sa{sv})", app_uri.c_str(), &properties), GErrorOut(error)))
    return tl::unexpected(std::string(error->message));
  return {};
}

void Application::on_window_destroyed(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  remember_state(*found->second);
  windows_.erase(found);
}

void Application::remember_state(const WebWindow& window) {
  WindowState current = window.capture_state();
  // An unmapped window reports no real geometry, and while maximised or in
  // full screen its size is the screen's: the geometry to come back to is the
  // last one the user gave the window.
  bool geometry_is_the_users = window.is_mapped() && !current.maximized && !current.fullscreen;
  auto [entry, inserted] = saved_states_.try_emplace(window.label(), current);
  if (inserted) return;
  WindowState& kept = entry->second;
  if (geometry_is_the_users) {
    kept = current;
  } else {
    kept.maximized = current.maximized;
    kept.fullscreen = current.fullscreen;
    kept.decorations = current.decorations;
    kept.visible = current.visible;
  }
}

void Application::save_window_states() {
  if (data_directory_.empty()) return;
  for (const auto& [label, window] : windows_) remember_state(*window);
  std::string text = serialize_window_states(saved_states_);
  g_mkdir_with_parents(data_directory_.c_str(), 0777);
  std::filesystem::path path = data_directory_ / window_state_file_name;
  GUniquePtr<GError> error;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0666, GErrorOut(error)))
    std::fprintf(stderr, "kestrow: couldn't save the window state: %s\n", error->message);
}

}  // namespace kestrow::host
