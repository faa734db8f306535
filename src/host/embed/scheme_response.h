#pragma once

// The answer to a request for one of the program's own URI schemes (the local
// pages, the command bridge): a whole body known at once, with its status,
// content type and headers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace kestrow::host {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Finishes `request` with `response`; the request is answered and must not be
// answered again.
void answer_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

}  // namespace kestrow::host
