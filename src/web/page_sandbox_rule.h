#pragma once

// The engine's page processes always run in its sandbox (bubblewrap, with
// the session bus reached only through xdg-dbus-proxy): a page process taken
// over by hostile content then sees no file of the user's beyond the few the
// engine needs (fonts, themes, its own caches), and no network but what the
// program's other processes fetch for it.
//
// The engine keeps the sandbox's bus proxy sockets in the session's runtime
// folder (XDG_RUNTIME_DIR). Without a usable one the program makes a private
// folder for them rather than run any page outside the sandbox.

#include <optional>
#include <string>

namespace kestrow {

struct PageSandboxFacts {
  // XDG_RUNTIME_DIR as the environment gives it.
  std::optional<std::string> runtime_directory;
  // Whether that names a folder that is the user's own and that they can
  // write in.
  bool runtime_directory_usable = false;
};

// Whether the program must make a private runtime folder for the sandbox:
// when the session names none, names one by a relative path, or names one
// that is not a usable folder of the user's.
bool needs_private_runtime_folder(const PageSandboxFacts& facts);

}  // namespace kestrow
