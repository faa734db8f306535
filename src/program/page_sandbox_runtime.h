#pragma once

#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "platform/runtime_folder.h"

namespace kestrow {

// Sees that the engine's page sandbox has a runtime folder for its sockets,
// so that no page ever runs outside it: the session's when it has a usable
// one, else a private folder of the program's, kept for the run (nothing in
// the first case). Called first thing, before GLib or GTK read the runtime
// folder; an error when there can be none, which ends the start.
tl::expected<std::optional<platform::PrivateRuntimeFolder>, std::string>
page_sandbox_runtime_folder();

}  // namespace kestrow
