#pragma once

// Unpacking an update package (a tar.gz of one folder) with libarchive.

#include <cstddef>
#include <filesystem>
#include <span>
#include <tl/expected.hpp>

#include "update/update_failure.h"

namespace kestrow::platform {

// Writes the package's one folder's content into `folder`, which must exist
// and be empty. Every entry is admitted by the package rules before it is
// written (update/package_layout.h); one that is refused refuses the whole
// package. What was written before a refusal stays for the caller to remove
// with the folder.
tl::expected<void, UpdateError> unpack_package(std::span<const std::byte> package,
                                               const std::filesystem::path& folder);

}  // namespace kestrow::platform
