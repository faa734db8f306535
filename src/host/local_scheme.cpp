/*
 * Serves the program's built-in pages to the engine under their own URI scheme. serve_local_pages
 * registers handle_request on the context; for each request that looks up the page and has respond
 * build the whole reply in memory and finish the request. A failure on the way finishes it with an
 * error instead.
 */
#include "host/local_scheme.h"

#include <webkit2/webkit2.h>

#include <string>

#include "config/configuration.h"
#include "host/gobject_ptr.h"
#include "ui/local_pages.h"

namespace kestrow::host {

namespace {

// Finishing the request is the last step, so an exception thrown before it leaves the request open
// for the caller to fail.
void respond(WebKitURISchemeRequest* request, int status, const char* content_type,
             std::string body) {
  // The bytes point into this string's buffer without copying it, so it lives on the heap until
  // their free function deletes it.
  auto* owned = new std::string(std::move(body));
  GUniquePtr<GBytes> bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) noexcept { delete static_cast<std::string*>(data); }, owned));
  // The stream holds its own reference to the bytes, which therefore outlive this function while
  // the engine still reads.
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  // The length is given in bytes: 10 for the "not found\n" body.
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  // The headers object is handed over to the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              local_content_security_policy().c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The catch takes everything, since no exception may pass into the engine's C code that calls
// this.
void handle_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  try {
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    std::optional<LocalPage> page = local_page(path ? path : "");
    // An unknown path is an ordinary answer with a status, not a failed load.
    if (!page) return respond(request, 404, "text/plain; charset=utf-8", "not found\n");
    respond(request, 200, page->content_type.c_str(), std::move(page->body));
  } catch (...) {
    GUniquePtr<GError> error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the page could not be served"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

}  // namespace

// The handler gets no user data: it depends only on the request, so nothing has to be kept alive
// for it.
void serve_local_pages(WebKitWebContext* context) {
  const std::string scheme(configuration::local_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &handle_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace kestrow::host
