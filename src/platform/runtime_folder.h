#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "web/page_sandbox_rule.h"

namespace kestrow::platform {

// What the environment says about the sandbox's needs.
PageSandboxFacts page_sandbox_facts();

// A runtime folder of the program's own: removed, with the sockets the
// engine made in it, when this goes (at the end of the run).
class PrivateRuntimeFolder {
 public:
  explicit PrivateRuntimeFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~PrivateRuntimeFolder();
  PrivateRuntimeFolder(PrivateRuntimeFolder&& other) noexcept
      : path_(std::exchange(other.path_, {})) {}
  PrivateRuntimeFolder& operator=(PrivateRuntimeFolder&&) = delete;
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  std::filesystem::path path_;
};

// Makes a folder only the user can enter (mode 0700, in the temporary files'
// folder) and makes it the runtime folder of this process and of the
// engine's processes, so that the sandbox's sockets live there; the
// program's own children get the environment it was given (see below). Must
// come before anything reads the runtime folder (GLib keeps its first
// answer), that is before GTK starts. An error when the folder cannot be made
// or the runtime folder was read already.
tl::expected<PrivateRuntimeFolder, std::string> use_private_runtime_folder();

// Removes the private runtime folders of earlier runs that no process holds
// any more (a run that crashed or was killed leaves its folder behind). A
// run holds its own, with a lock, from its start to its end.
void remove_abandoned_runtime_folders();

// For a program of the desktop's the program starts (the browser, the mail
// client): the runtime folder as the program's environment named it.
void give_the_given_runtime_folder(GAppLaunchContext* context);

// The environment for the program started again in its own place: this
// process's, with the runtime folder as it was given. (The exec skips every
// destructor, and closes the lock, so the next start removes the folder.)
std::vector<std::string> environment_for_restart();

}  // namespace kestrow::platform
