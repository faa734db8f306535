#pragma once

// The command bridge's gate: a call reaches a handler only when the grants
// allow it and its arguments are well formed, and in that order, so that a
// page learns nothing about the arguments of a command it may not call.

#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "web/command_table.h"
#include "web/grants.h"

namespace kestrow {

// One call as the bridge's transport received it. Every field but the command
// and the body comes from the engine, not from the page.
struct CommandRequest {
  std::string command;                       // the request path without its "/", percent-decoded
  std::string window_label;                  // the window whose web view sent the request
  std::optional<std::string> origin_header;  // nothing when the request had none
  std::string body;
};

// The checked command of an allowed, well-formed call, or the error text the
// page gets back.
tl::expected<Command, std::string> accept_command_request(const std::vector<Grant>& grants,
                                                          const CommandRequest& request);

}  // namespace kestrow
