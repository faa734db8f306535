#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>
#include <utility>

#include "web/page_sandbox_rule.h"

namespace kestrow::host {

class Application;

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
// processes it starts, the engine's among them, so that the sandbox's sockets
// live there. Must come before anything reads the runtime folder (GLib keeps
// its first answer), that is before GTK starts. An error when the folder
// cannot be made or the runtime folder was read already.
tl::expected<PrivateRuntimeFolder, std::string> use_private_runtime_folder();

// Puts every page process the application starts from now on into the
// engine's sandbox. Called once by setup, before the first window.
void sandbox_page_processes(Application& app);

}  // namespace kestrow::host
