#pragma once

// Why an update check or installation failed, and the class of the failure,
// which picks what the user is told.

#include <string>
#include <string_view>

namespace kestrow {

enum class FailureClass {
  // The update server could not be reached or gave no usable reply, or the
  // HTTP client failed.
  network,
  // The program cannot replace itself where it is installed: a folder it
  // cannot write, a read-only or another file system.
  location,
  // Everything else: a malformed manifest, no entry for this platform, a bad
  // signature, a broken package, other file-system errors.
  other,
};

struct UpdateError {
  FailureClass failure_class = FailureClass::other;
  // The line written to standard error after "kestrow: update check: " or
  // "kestrow: installing update <v>: ".
  std::string text;
};

UpdateError network_error(std::string text);
UpdateError location_error(std::string text);
UpdateError other_error(std::string text);

// A request that got no usable reply: the HTTP client failed (`network`), or
// the reply went past its size limit (`other`: no server the program knows
// sends that).
UpdateError transfer_error(bool body_too_large, std::string text);

// The manifest request was answered with a status outside 200-299 (other
// than 204, which means "no update").
UpdateError manifest_status_error(long status);

// The package request was answered with a status outside 200-299: "Download
// request failed with status: 404 Not Found".
UpdateError download_status_error(long status);

// A file-system call failed with `error_number` while installing: errors
// that say the install folder is not a place the program may change (no
// permission, a read-only file system, another file system) are `location`;
// the rest (a full disk, an input/output error) are `other`. `what` says
// what was being done.
UpdateError file_system_error(int error_number, std::string_view what);

// "404 Not Found": the status and its standard reason phrase, as HTTP/2
// replies carry no phrase of their own.
std::string status_text(long status);

}  // namespace kestrow
