#include "web/command_request.h"

namespace kestrow {

// The gate trusts what the engine says of a call and nothing the calling
// document says of itself: the window its web view belongs to and the Origin
// header of the calling document. Every document of an application origin in
// the main window is the application, whatever its address (an about:blank,
// srcdoc or blob: frame included): documents of one origin reach each other's
// scripts and interfaces, and fetch() lets any of them name another of its
// origin as the Referer, so no finer line holds between them.

tl::expected<Command, std::string> accept_command_request(const std::vector<Grant>& grants,
                                                          const CommandRequest& request) {
  std::optional<std::string_view> origin_header;
  if (request.origin_header) origin_header = *request.origin_header;
  if (!command_allowed(grants, request.command, request.window_label, origin_header)) {
    return tl::unexpected("command `" + request.command + "` not allowed");
  }
  return read_command(request.command, request.body);
}

}  // namespace kestrow
