#include "host/embed/command_bridge.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "config/configuration.h"
#include "host/embed/scheme_response.h"
#include "host/window/web_window.h"
#include "platform/c_boundary.h"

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
  SchemeResponse response{.status = reply ? 200 : 400,
                          .content_type = reply ? "application/json" : "text/plain; charset=utf-8",
                          .body = reply ? *reply : reply.error(),
                          .headers = {}};
  // The reply may be read by the frame that asked, and by no other.
  if (origin) response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  response.headers.emplace_back("Cache-Control", "no-store");
  answer_scheme_request(request, std::move(response));
}

// Reads at most `limit` bytes; more than that is an error.
tl::expected<std::string, std::string> read_body(WebKitURISchemeRequest* request,
                                                 std::size_t limit) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return std::string();
  auto owned = platform::GObjectPtr<GInputStream>::adopt(stream);
  std::string body(limit + 1, '\0');
  gsize read = 0;
  platform::GUniquePtr<GError> error;
  if (!g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr,
                               platform::GErrorOut(error)))
    return tl::unexpected(std::string("the request body could not be read"));
  if (read > limit) return tl::unexpected(std::string("the request body is too large"));
  body.resize(read);
  return body;
}

tl::unexpected<std::string> refusal(const char* why) {
  return tl::unexpected(std::string(why));
}

void take_request(Bridge& bridge, WebKitURISchemeRequest* request, CommandResponder& respond,
                  const std::optional<std::string>& origin, SoupMessageHeaders* headers) {
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || g_strcmp0(method, "POST") != 0)
    return respond(refusal("commands are sent with POST"));
  // fetch() sends a text body as text/plain; a Blob, FormData or a form post
  // arrives as something else and is not a command call.
  std::optional<std::string> content_type = header(headers, "Content-Type");
  if (!content_type || *content_type != "text/plain;charset=UTF-8")
    return respond(refusal("commands are sent as a JSON text body"));
  WebWindow* window = bridge.find_window(webkit_uri_scheme_request_get_web_view(request));
  if (!window) return respond(refusal("commands are only taken from the program's windows"));
  auto body = read_body(request, bridge_body_limit);
  if (!body) return respond(tl::unexpected(body.error()));

  const gchar* path = webkit_uri_scheme_request_get_path(request);
  platform::GUniquePtr<gchar> command(
      g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr));
  if (!command) return respond(refusal("the command name is malformed"));

  bridge.handler(CommandRequest{.command = command.get(),
                                .window_label = window->label(),
                                .origin_header = origin,
                                .body = std::move(*body)},
                 *window, std::move(respond));
}

// Every request is answered exactly once: by the handler, by a refusal here,
// or, when anything on the way fails, by the responder going away unanswered.
void answer_bridge_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  platform::guarded("a command failed", [&] {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    std::optional<std::string> origin = header(headers, "Origin");
    CommandResponder respond(request, origin);
    take_request(*static_cast<Bridge*>(data), request, respond, origin, headers);
  });
}

}  // namespace

CommandResponder::CommandResponder(WebKitURISchemeRequest* request,
                                   std::optional<std::string> origin)
    : request_(platform::GObjectPtr<WebKitURISchemeRequest>::retain(request)),
      origin_(std::move(origin)) {}

CommandResponder::~CommandResponder() {
  if (!request_) return;
  // When even this fails, nothing more can be done for the request; the
  // page's call fails when the engine drops it.
  platform::guarded("a dropped command could not be answered", [this] {
    finish(request_.get(), origin_, tl::unexpected(std::string("the command failed")));
  });
}

CommandResponder& CommandResponder::operator=(CommandResponder&& other) noexcept {
  if (this == &other) return *this;
  CommandResponder dropped(std::move(*this));
  request_ = std::move(other.request_);
  origin_ = std::move(other.origin_);
  return *this;
}

void CommandResponder::operator()(const CommandReply& reply) {
  if (!request_) return;
  platform::GObjectPtr<WebKitURISchemeRequest> request = std::move(request_);
  finish(request.get(), origin_, reply);
}

void serve_command_bridge(WebKitWebContext* context, WindowFinder find_window,
                          CommandHandler handler) {
  auto bridge = std::make_unique<Bridge>(Bridge{std::move(find_window), std::move(handler)});
  webkit_web_context_register_uri_scheme(
      context, std::string(configuration::bridge_scheme).c_str(), &answer_bridge_request,
      bridge.release(),
      [](gpointer data) noexcept { std::unique_ptr<Bridge> owned(static_cast<Bridge*>(data)); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so https pages may call it; CORS-enabled, so each reply is
  // readable only by the origin that asked.
  const std::string scheme(configuration::bridge_scheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestrow::host
