/*
 * Keeps the latest click report of the pages on their content manager. watch_page_clicks connects
 * the signal, opens the channel and adds the script that posts to it; each message then reaches
 * keep_report, which may replace the stored PageClick. latest_page_click reads it back through a
 * view's manager, so views that share a manager share one latest click.
 */
#include "host/embed/page_clicks.h"

#include <memory>
#include <string>

#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"
#include "web/page_click.h"

namespace kestrow::host {

namespace {

constexpr const char* latest_click_key = "kestrow-latest-page-click";

// A message that is no string, or that read_page_report rejects, leaves the stored click as it
// was.
void keep_report(WebKitUserContentManager* manager, WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Conversion alone would accept other types: the number 42 would become the text "42".
  if (!value || !jsc_value_is_string(value)) return;
  platform::GUniquePtr<char> text(jsc_value_to_string(value));
  if (!text) return;
  std::optional<PageReport> report = read_page_report(text.get());
  if (!report) return;
  const auto* kept =
      static_cast<const PageClick*>(g_object_get_data(G_OBJECT(manager), latest_click_key));
  // The new click is worked out from a copy of the stored one and the report; an empty result
  // keeps what is stored.
  std::optional<PageClick> click =
      click_after(kept ? std::optional<PageClick>(*kept) : std::nullopt, *report);
  if (!click) return;
  // Storing under the same key deletes the previous click, so `kept` dangles from here on. The
  // last one is deleted with the manager.
  g_object_set_data_full(G_OBJECT(manager), latest_click_key, new PageClick(std::move(*click)),
                         [](gpointer data) { delete static_cast<PageClick*>(data); });
}

}  // namespace

void watch_page_clicks(WebKitUserContentManager* manager) {
  const std::string channel(page_click_channel);
  const std::string world(page_click_world);
  // Connected before the channel exists, so that no report is missed.
  platform::connect<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
      manager, ("script-message-received::" + channel).c_str(), &keep_report)
      .detach();
  // The channel exists only in the named script world, so the script below must be added to that
  // same world to find it.
  webkit_user_content_manager_register_script_message_handler_in_world(manager, channel.c_str(),
                                                                       world.c_str());
  const std::string script = page_click_script();
  WebKitUserScript* user_script = webkit_user_script_new_for_world(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
}

std::optional<PageClick> latest_page_click(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (!manager) return std::nullopt;
  const auto* click =
      static_cast<const PageClick*>(g_object_get_data(G_OBJECT(manager), latest_click_key));
  if (!click) return std::nullopt;
  // Returned as a copy, because the next report may delete the stored click.
  return *click;
}

}  // namespace kestrow::host
