#include "web/command_request.h"

#include "app/configuration.h"
#include "url/url.h"

namespace kestrow {

namespace {

// A frame whose document is about:blank, about:srcdoc or data: borrows its
// origin from whoever made it, or has none; calls are taken only from
// documents that have an address of their own on the web or among the
// program's local pages.
bool calling_document_may_call(std::optional<std::string_view> referrer) {
  if (!referrer) return true;
  auto address = url::parse(*referrer);
  if (!address) return false;
  return address->scheme == "https" || address->scheme == "http" ||
         address->scheme == configuration::local_scheme;
}

}  // namespace

tl::expected<CommandArguments, std::string> accept_command_request(const std::vector<Grant>& grants,
                                                                   const CommandRequest& request) {
  if (!command_allowed(grants, request.command, request.window_label, request.origin_header) ||
      !calling_document_may_call(request.referrer)) {
    return tl::unexpected("command `" + std::string(request.command) + "` not allowed");
  }
  return read_command_arguments(request.command, request.body);
}

}  // namespace kestrow
