/*
 * Holds window states in a map keyed by window label, filled from a file at construction and
 * consulted when a window is restored. remember() changes the map in memory, so what it records
 * reaches the disk with the next save().
 */
#include "host/window/window_state_store.h"

#include <system_error>

#include "files/atomic_file.h"
#include "host/window/monitors.h"
#include "host/window/web_window.h"
#include "platform/standard_error.h"
#include "window/window_placement.h"

namespace kestrow::host {

// states_ reads through data_directory_ because the parameter has been moved from by then, so the
// class must declare data_directory_ first. A failed read is parsed as empty text and not
// reported.
WindowStateStore::WindowStateStore(std::filesystem::path data_directory)
    : data_directory_(std::move(data_directory)),
      states_(parse_window_states(
          read_whole_file(data_directory_ / window_state_file_name).value_or(std::string()))) {}

std::optional<WindowState> WindowStateStore::to_restore(std::string_view label) const {
  auto saved = states_.find(label);
  if (saved == states_.end()) return std::nullopt;
  return place_on_monitors(state_to_restore(saved->second), monitor_areas());
}

void WindowStateStore::remember(const WebWindow& window) {
  auto kept = states_.find(window.label());
  std::optional<WindowState> remembered;
  if (kept != states_.end()) remembered = kept->second;
  // Off X11 position_known() is false, so the merge is told not to take the captured x and y as
  // the window's place.
  states_.insert_or_assign(
      window.label(), merge_window_state(remembered, window.capture_state(), window.is_mapped(),
                                         window.position_known()));
}

void WindowStateStore::save() const {
  std::error_code error;
  // The error code is tested, not the result, which is also false when the directory already
  // exists.
  std::filesystem::create_directories(data_directory_, error);
  auto saved = error ? tl::expected<void, std::string>(tl::unexpected(error.message()))
                     : replace_file(data_directory_, window_state_file_name,
                                    serialize_window_states(states_));
  if (!saved) platform::tell({"couldn't save the window state: ", saved.error()});
}

}  // namespace kestrow::host
