#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/data_directory.h"

namespace kestrow::platform {

// The process environment's value for `name`, as raw bytes, or nothing.
std::optional<std::string> environment_value(std::string_view name);

// The places a home folder can come from: XDG_DATA_HOME, HOME and the user
// database.
HomeSources home_sources();

// Whether the machine has a GPU the engine could render with.
bool has_gpu_render_node();

// The program's own executable as the system names it now. Read once at
// start: after an update replaces the file, the running process's link names
// the old, deleted one.
std::optional<std::filesystem::path> running_executable();

}  // namespace kestrow::platform
