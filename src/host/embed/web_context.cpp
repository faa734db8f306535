// What every page of the program shares: the web context with its web data,
// caches and cookies, the bridge's page script and the click reports in every
// frame, the program's own schemes, and the settings each web view starts
// with.

#include <string>

#include "host/application/application_private.h"
#include "host/embed/local_scheme.h"
#include "host/embed/page_clicks.h"
#include "host/embed/spell_checking.h"
#include "platform/c_boundary.h"
#include "platform/standard_error.h"
#include "web/bridge_script.h"

namespace kestrow::host {

namespace {

platform::GObjectPtr<WebKitWebContext> web_context_in(const std::filesystem::path& data_directory,
                                                      const std::string& application_id) {
  std::filesystem::path web_data = data_directory / "webkit";
  std::filesystem::path web_cache = std::filesystem::path(g_get_user_cache_dir()) / application_id;
  auto manager = platform::GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                      "base-cache-directory", web_cache.c_str(), nullptr));
  auto context = platform::GObjectPtr<WebKitWebContext>::adopt(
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
platform::GObjectPtr<WebKitUserContentManager> bridge_content_manager() {
  auto manager =
      platform::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string script = bridge_script();
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager.get(), user_script);
  webkit_user_script_unref(user_script);
  watch_page_clicks(manager.get());
  return manager;
}

}  // namespace

void make_web_context(ApplicationPrivate& self, const std::filesystem::path& data_directory) {
  self.web_context = web_context_in(data_directory, self.application_id);
  self.content_manager = bridge_content_manager();
  serve_local_pages(self.web_context.get());
  serve_command_bridge(
      self.web_context.get(),
      [&self](const void* web_view) -> WebWindow* {
        for (const auto& [label, window] : self.windows)
          if (window->web_view() == web_view) return window.get();
        return nullptr;
      },
      [&self](CommandRequest request, WebWindow& window, CommandResponder respond) {
        if (!self.hooks.command) return;  // the responder answers with an error
        self.hooks.command(std::move(request), window, std::move(respond));
      });
}

WebKitWebView* make_web_view(const ApplicationPrivate& self, const WebWindow* opener) {
  if (opener) return WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener->web_view()));
  auto* web_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self.web_context.get(),
                                   "user-content-manager", self.content_manager.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  if (!self.accelerated)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The engine's pop-up blocker stays off: every new window a script asks
  // for comes to the program's new-window decision, which makes a window
  // only for the person's click or key press (the engine's user-gesture
  // flag), as the blocker would, but also answers the application's own
  // scripts with an in-app route, which opens no window and which the
  // blocker would drop before the program hears of it.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  return web_view;
}

void Application::use_data_directory(const std::filesystem::path& data_directory) {
  self_->window_states.emplace(data_directory);
  make_web_context(*self_, data_directory);
}

void Application::release_spare_page_memory() {
  if (!self_->web_context) return;
  WebKitWebsiteDataManager* manager =
      webkit_web_context_get_website_data_manager(self_->web_context.get());
  // The memory cache only: the disk cache is what makes the next start quick,
  // and cookies and storage are the person's sign-in and the pages' data.
  // A timespan of 0 clears it whatever its age.
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) noexcept {
        platform::GUniquePtr<GError> error;
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                 platform::GErrorOut(error));
        // Nothing is lost: the memory stays in use until the next spell.
        if (error) platform::tell({"the engine kept its memory cache: ", error->message});
      },
      nullptr);
}

void Application::draw_without_acceleration() {
  self_->accelerated = false;
}

WebKitWebContext* Application::web_context() const {
  return self_->web_context.get();
}

}  // namespace kestrow::host
