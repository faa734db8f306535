// The floor for any shell on this engine: one GtkWindow holding one
// WebKitWebView, nothing else, built against the same GTK 3 and WebKitGTK 4.1
// as kestrow desktop. The bench starts it on the same page as the program and
// reads the same figures from it.
//
// Usage: bench-floor [--no-accel] [--sandbox] URL
//
//   --no-accel   sets WebKitSettings:hardware-acceleration-policy to NEVER
//                (the engine paints without its GL compositor)
//   --sandbox    runs the page processes in the engine's sandbox (bubblewrap),
//                as kestrow desktop does
//
// Two tiny extras give the raw costs the program's bridge and events are
// compared with:
//   - the custom URI scheme "bench" answers every request with a constant
//     body, the shortest possible page-to-native round trip;
//   - SIGUSR1 makes native code call window.__benchEvent(payload) in the page
//     through webkit_web_view_evaluate_javascript, the shortest possible
//     native-to-page event.
// SIGTERM and SIGINT end it; so does closing the window.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* bench_scheme = "bench";
constexpr char constant_reply[] = "{\"ok\":true}";

struct Floor {
  GtkWidget* window = nullptr;
  WebKitWebView* web_view = nullptr;
  unsigned events_sent = 0;
};

void answer_bench_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  GInputStream* body = g_memory_input_stream_new_from_data(constant_reply,
                                                           sizeof constant_reply - 1, nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(body, static_cast<gint64>(sizeof constant_reply - 1));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  // The page is served over http from loopback, so the reply crosses origins;
  // the header object is handed over to the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

gboolean send_event(gpointer data) noexcept {
  auto& floor = *static_cast<Floor*>(data);
  ++floor.events_sent;
  std::string script =
      "window.__benchEvent && window.__benchEvent({\"open\": \"/tasks/" +
      std::to_string(floor.events_sent) + "\", \"notification\": null})";
  webkit_web_view_evaluate_javascript(floor.web_view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

gboolean quit(gpointer) noexcept {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  bool no_accel = false;
  bool sandbox = false;
  const char* url = nullptr;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--no-accel") == 0)
      no_accel = true;
    else if (std::strcmp(argv[index], "--sandbox") == 0)
      sandbox = true;
    else
      url = argv[index];
  }
  if (!url) {
    std::fputs("usage: bench-floor [--no-accel] [--sandbox] URL\n", stderr);
    return 2;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, bench_scheme, answer_bench_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, bench_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bench_scheme);

  Floor floor;
  floor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(floor.window), "floor");
  // The size of kestrow desktop's first window, so both paint the same area.
  gtk_window_set_default_size(GTK_WINDOW(floor.window), 1280, 820);
  floor.web_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  if (no_accel) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(floor.web_view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(floor.window), GTK_WIDGET(floor.web_view));
  g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  g_unix_signal_add(SIGUSR1, send_event, &floor);
  g_unix_signal_add(SIGTERM, quit, nullptr);
  g_unix_signal_add(SIGINT, quit, nullptr);

  webkit_web_view_load_uri(floor.web_view, url);
  gtk_widget_show_all(floor.window);
  gtk_main();
  return 0;
}
