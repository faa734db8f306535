#include "host/embed/scheme_response.h"

#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"

namespace kestrow::host {

void answer_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  // The body moves into the bytes the engine reads, without a copy; the
  // bytes free it when the engine is done.
  auto* body = new std::string(std::move(response.body));
  platform::GUniquePtr<GBytes> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) noexcept { delete static_cast<std::string*>(data); }, body));
  auto stream =
      platform::GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = platform::GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  // The headers object is handed over to the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace kestrow::host
