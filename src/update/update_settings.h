#pragma once

// The updater's fixed settings. Where the manifest lives and the key that
// signs releases are settings of the build (app/configuration.h).

#include <chrono>
#include <cstddef>
#include <string_view>

namespace kestrow::update_settings {

// The key under which the manifest's "platforms" lists this program's package.
inline constexpr std::string_view platform = "linux-x86_64";

// How long a request may take, redirects included.
inline constexpr std::chrono::seconds manifest_timeout{30};
inline constexpr std::chrono::seconds download_timeout{1200};
// A transfer that moves less than one byte a second for this long has
// stalled: without this, a server trickling a byte every few seconds would
// hold a download for the whole 20 minutes.
inline constexpr std::chrono::seconds stall_limit{60};
inline constexpr int redirect_limit = 10;

// Replies larger than these are refused as they arrive: a manifest is a few
// hundred bytes, and a package is held in memory from its download to its
// unpacking, so that the bytes unpacked are the bytes verified.
inline constexpr std::size_t manifest_size_limit = 256 * 1024;
inline constexpr std::size_t package_size_limit = 512 * 1024 * 1024;

inline constexpr std::string_view manifest_accept = "application/json";
inline constexpr std::string_view package_accept = "application/octet-stream";

// The automatic checks: one at start-up, then one every so often.
inline constexpr std::chrono::hours check_interval{6};

}  // namespace kestrow::update_settings
