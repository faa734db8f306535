#pragma once

// Installing an update: the new application folder is unpacked beside the
// installed one, on the same file system, then the two are swapped in one
// step, so that whenever the process is killed the installed folder is the
// old program or the new one, whole. What an interrupted update leaves
// behind is removed at the next start.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <tl/expected.hpp>

#include "update/update_failure.h"

namespace kestrow::platform {

// A folder checked to be the program's own, and which one it was: the same
// path may name another folder by the time the update is in hand.
struct CheckedFolder {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The folder an update would replace, from the executable resolved when the
// program started: an error of class `location` when the program does not
// run from an application folder of its own, one whose record names exactly
// what it holds.
tl::expected<CheckedFolder, UpdateError> replaceable_application_folder(
    const std::optional<std::filesystem::path>& executable);

// Replaces the checked folder with the package's folder, which must carry
// its own record; refused, with nothing taken away, when the path no longer
// names the folder that was checked. The package must have been verified:
// these are the bytes unpacked.
tl::expected<void, UpdateError> install_package(const CheckedFolder& checked,
                                                std::span<const std::byte> package);

// Removes the folders an interrupted update left beside `folder`, when it
// is a folder of the program's own. Call at start-up, before any update can
// begin.
void remove_update_leftovers(const std::filesystem::path& folder);

}  // namespace kestrow::platform
