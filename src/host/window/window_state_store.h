#pragma once

// What the program remembers of its windows between runs: read from the
// window-state file in the data directory when the program starts, kept up
// to date as windows move and change, and written back when it quits.

#include <filesystem>
#include <optional>
#include <string_view>

#include "window/window_state.h"

namespace kestrow::host {

class WebWindow;

class WindowStateStore {
 public:
  // Reads the file; a missing or damaged one remembers nothing.
  explicit WindowStateStore(std::filesystem::path data_directory);

  // The state to give a window of this label when it is built, if any,
  // fitted to the monitors connected now.
  std::optional<WindowState> to_restore(std::string_view label) const;
  // Takes in what the window shows now.
  void remember(const WebWindow& window);
  // Writes the file as one piece; a failure is one line on standard error.
  void save() const;

 private:
  std::filesystem::path data_directory_;
  WindowStates states_;
};

}  // namespace kestrow::host
