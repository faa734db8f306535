#include "web/command_request.h"

namespace kestrow {

tl::expected<CommandArguments, std::string> accept_command_request(
    const std::vector<Grant>& grants, const CommandRequest& request) {
  if (!command_allowed(grants, request.command, request.window_label, request.origin_header)) {
    return tl::unexpected("command `" + std::string(request.command) + "` not allowed");
  }
  return read_command_arguments(request.command, request.body);
}

}  // namespace kestrow
