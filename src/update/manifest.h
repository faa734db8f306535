#pragma once

// The update manifest (latest.json) and what a check makes of the update
// server's reply:
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2025-05-01T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../kestrow-desktop-1.2.0-linux-x86_64.tar.gz",
//                                   "signature": "<base64 of the .minisig file>"}}}
//
// "notes" and "pub_date" may be missing or null; every other field must be
// there with its type, in every platform's entry.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "update/update_failure.h"
#include "update/version.h"

namespace kestrow {

struct PlatformPackage {
  std::string url;
  std::string signature;  // base64 of the whole minisign signature file
};

struct Manifest {
  std::string version;  // as written: the dialogs show it so
  Version parsed_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformPackage, std::less<>> platforms;
};

// Reads a manifest, strictly; the error says what is wrong with it.
tl::expected<Manifest, std::string> read_manifest(std::string_view body);

// A newer version, and its package for this platform.
struct UpdateOffer {
  std::string version;
  PlatformPackage package;
};

// What the update server's reply to the manifest request means for a
// program of `current_version`: nothing newer (204, or a version that is not
// above the current one), an offer, or the error of the check: a status
// outside 200-299 is `network`; a malformed manifest, one larger than the
// limit, or a newer version without a usable package for this platform is
// `other`.
tl::expected<std::optional<UpdateOffer>, UpdateError> read_check_reply(
    long status, std::string_view body, std::string_view current_version);

}  // namespace kestrow
