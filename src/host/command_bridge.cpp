/*
 * Answers POST requests on the bridge's scheme by turning each into a CommandCall and sending the
 * handler's reply back to the page. serve_command_bridge gives WebKit a heap-held Bridge with the
 * two callbacks, and handle_request gets it back as its data pointer. A request passes the method,
 * content type, window, body and path checks in turn before the handler sees it. Refusals and
 * replies both leave through finish, which may run after handle_request has returned.
 */
#include "host/command_bridge.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "host/gobject_ptr.h"
#include "host/web_window.h"

namespace kestrow::host {

namespace {

struct Bridge {
  WindowFinder find_window;
  CommandHandler handler;
};

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

void finish(WebKitURISchemeRequest* request, const std::optional<std::string>& origin,
            const CommandReply& reply) {
  const std::string& text = reply ? *reply : reply.error();
  // g_bytes_new copies the text, which matters because WebKit may read the stream after `reply` is
  // gone.
  GUniquePtr<GBytes> bytes(g_bytes_new(text.data(), text.size()));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(text.size())));
  webkit_uri_scheme_response_set_status(response.get(), reply ? 200 : 400, nullptr);
  webkit_uri_scheme_response_set_content_type(
      response.get(), reply ? "application/json" : "text/plain; charset=utf-8");
  // The headers object is handed over to the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The reply may be read by the frame that asked, and by no other.
  if (origin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin->c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Reads at most `limit` bytes; more than that is an error.
tl::expected<std::string, std::string> read_body(WebKitURISchemeRequest* request,
                                                 std::size_t limit) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return std::string();
  auto owned = GObjectPtr<GInputStream>::adopt(stream);
  // One byte more than the limit is asked for, so an oversized body shows itself without being
  // read to its end. With a limit of 65536, a body of 65536 bytes passes, while a longer one stops
  // at read = 65537 and is refused.
  std::string body(limit + 1, '\0');
  gsize read = 0;
  GUniquePtr<GError> error;
  if (!g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, GErrorOut(error)))
    return tl::unexpected(std::string("the request body could not be read"));
  if (read > limit) return tl::unexpected(std::string("the request body is too large"));
  body.resize(read);
  return body;
}

void handle_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto& bridge = *static_cast<Bridge*>(data);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  std::optional<std::string> origin = header(headers, "Origin");
  // Refusals carry the origin as well, so that the calling page can read the reason.
  auto refuse = [&](const char* why) { finish(request, origin, tl::unexpected(std::string(why))); };

  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || g_strcmp0(method, "POST") != 0) return refuse("commands are sent with POST");
  // fetch() sends a text body as text/plain; a Blob, FormData or a form post
  // arrives as something else and is not a command call.
  std::optional<std::string> content_type = header(headers, "Content-Type");
  // The whole value is compared, parameter included: a bare "text/plain" is refused too.
  if (!content_type || *content_type != "text/plain;charset=UTF-8")
    return refuse("commands are sent as a JSON text body");
  // Looked up before the body is read, so that nothing is read for a web view without a window.
  WebWindow* window = bridge.find_window(webkit_uri_scheme_request_get_web_view(request));
  if (!window) return refuse("commands are only taken from the program's windows");
  auto body = read_body(request, bridge_body_limit);
  if (!body) return refuse(body.error().c_str());

  const gchar* path = webkit_uri_scheme_request_get_path(request);
  // "/a%20b" becomes "a b". A broken escape or an escaped NUL gives null and is refused below; an
  // empty path gives an empty name, which is left to the handler.
  GUniquePtr<gchar> command(g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr));
  if (!command) return refuse("the command name is malformed");

  CommandCall call{command.get(),    window->label(), origin, header(headers, "Referer"),
                   std::move(*body), window};
  // The handler may keep the responder and answer later, so the responder holds its own reference
  // to the request and its own copy of the origin.
  auto pending = GObjectPtr<WebKitURISchemeRequest>::retain(request);
  try {
    bridge.handler(std::move(call),
                   [pending, origin](CommandReply reply) { finish(pending.get(), origin, reply); });
  } catch (...) {
    refuse("the command failed");
  }
}

}  // namespace

void serve_command_bridge(WebKitWebContext* context, WindowFinder find_window,
                          CommandHandler handler) {
  auto bridge = std::make_unique<Bridge>(Bridge{std::move(find_window), std::move(handler)});
  // WebKit owns the Bridge from here on and deletes it through the last argument, so the callbacks
  // stay alive while the scheme can be requested.
  webkit_web_context_register_uri_scheme(
      context, bridge_scheme, &handle_request, bridge.release(),
      [](gpointer data) noexcept { std::unique_ptr<Bridge> owned(static_cast<Bridge*>(data)); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so https pages may call it; CORS-enabled, so each reply is
  // readable only by the origin that asked.
  webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme);
}

}  // namespace kestrow::host
