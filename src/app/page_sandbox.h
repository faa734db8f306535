#pragma once

// Whether the engine's page processes run in its sandbox (bubblewrap, with
// the session bus reached only through xdg-dbus-proxy): a page process taken
// over by hostile content then sees no file of the user's beyond the few the
// engine needs (fonts, themes, its own caches), and no network but what the
// program's other processes fetch for it.

#include <optional>
#include <string>

namespace kestrow {

struct PageSandboxFacts {
  // XDG_RUNTIME_DIR as the environment gives it: the engine keeps the
  // sandbox's bus proxy sockets there.
  std::optional<std::string> runtime_directory;
  // Whether that names a folder that exists.
  bool runtime_directory_exists = false;
};

struct PageSandboxChoice {
  bool sandboxed = true;
  // Without the sandbox, the line that says why on standard error.
  std::string diagnostic;
};

// The sandbox is on whenever it can work. Without a runtime folder the
// sandboxed page process fails at every start, and the window would stay
// blank while the engine starts it again and again: the pages then run
// without the sandbox for this run, and the program says so.
PageSandboxChoice choose_page_sandbox(const PageSandboxFacts& facts);

}  // namespace kestrow
