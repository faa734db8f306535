#pragma once

// Reading and replacing the program's own files (the settings file, the
// window-state file) so that a crash, a full disk or a power cut part-way
// through a save never leaves a file half written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

// The whole content of a file, or nothing when it cannot be read to the end.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Puts `bytes` in `folder` under `name`, so that the name holds either the old
// content or the whole new content: the bytes go to a temporary file of their
// own, which is flushed to the disk and then renamed over the old one, and the
// folder is flushed so that the rename lasts too. The folder must exist. The
// error is the operating system's message text.
tl::expected<void, std::string> replace_file(const std::filesystem::path& folder,
                                             std::string_view name, std::string_view bytes);

}  // namespace kestrow
