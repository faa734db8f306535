#include "web/command_request.h"

#include "app/configuration.h"
#include "url/url.h"

namespace kestrow {

namespace {

// A frame whose document is about:blank, about:srcdoc or data: borrows its
// origin from whoever made it, or has none; calls are taken only from
// documents that have an address of their own on the web or among the
// program's local pages.
bool calling_document_may_call(const std::optional<std::string>& referrer) {
  if (!referrer) return true;
  auto address = url::parse(*referrer);
  if (!address) return false;
  return address->is_http() || address->scheme == configuration::local_scheme;
}

}  // namespace

tl::expected<Command, std::string> accept_command_request(const std::vector<Grant>& grants,
                                                          const CommandRequest& request) {
  std::optional<std::string_view> origin_header;
  if (request.origin_header) origin_header = *request.origin_header;
  if (!command_allowed(grants, request.command, request.window_label, origin_header) ||
      !calling_document_may_call(request.referrer)) {
    return tl::unexpected("command `" + request.command + "` not allowed");
  }
  return read_command(request.command, request.body);
}

}  // namespace kestrow
