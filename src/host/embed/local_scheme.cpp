/*
 * Answers the engine's requests for the program's own pages from memory. serve_local_pages
 * registers one handler on the web context, and from then on the engine calls serve_local_page for
 * each request. That looks the path up, has page_response wrap the result with its headers, and
 * passes it to answer_scheme_request, which finishes the request.
 */
#include "host/embed/local_scheme.h"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "config/configuration.h"
#include "host/embed/scheme_response.h"
#include "platform/c_boundary.h"
#include "platform/gobject_ptr.h"
#include "ui/local_pages.h"

namespace kestrow::host {

namespace {

// A 404 carries the same policy and no-store headers as a page that was found.
SchemeResponse page_response(int status, std::string content_type, std::string body) {
  return SchemeResponse{.status = status,
                        .content_type = std::move(content_type),
                        .body = std::move(body),
                        .headers = {{"Content-Security-Policy", local_content_security_policy()},
                                    {"Cache-Control", "no-store"}}};
}

// Called from the engine's C code, through which no exception may unwind; with noexcept, one that
// escaped would end the program.
void serve_local_page(WebKitURISchemeRequest* request, gpointer) noexcept {
  // A page that cannot be served fails its load; it is never left waiting.
  auto fail = [request]() noexcept {
    platform::GUniquePtr<GError> error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the page could not be served"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  };
  platform::guarded("a local page could not be served", fail, [request] {
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    // The engine's path may be null, and a string cannot be built from a null pointer.
    std::optional<LocalPage> page = local_page(path ? path : "");
    answer_scheme_request(
        request, page ? page_response(200, std::move(page->content_type), std::move(page->body))
                      : page_response(404, "text/plain; charset=utf-8", "not found\n"));
  });
}

}  // namespace

void serve_local_pages(WebKitWebContext* context) {
  const std::string scheme(configuration::local_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve_local_page, nullptr,
                                         nullptr);
  // Both registrations apply to the scheme as a whole, so they cover every path under it, a 404
  // included.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace kestrow::host
