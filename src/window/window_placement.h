#pragma once

// Where a remembered window goes on the monitors connected now. A window saved
// on a monitor that has since been unplugged would otherwise open where
// nobody can see it or reach it.

#include <vector>

#include "window/window_state.h"

namespace kestrow {

// A monitor's area that windows may take (without the desktop's panels), in
// the screen's coordinates.
struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// How much of a window must lie on a monitor, across and down, for the window
// to count as on it: enough to see it there and take hold of it. A window
// smaller than this must lie on it whole.
inline constexpr int window_grip = 64;

// The saved state with its place and size fitted to `monitors` (the primary
// monitor first). A window on no monitor moves to the middle of the primary
// one; a window larger than the monitor it is on is made as large as that
// monitor and moved onto it whole. Any other window stays exactly where it
// was. Without monitors the state is left as it is.
WindowState place_on_monitors(WindowState saved, const std::vector<MonitorArea>& monitors);

}  // namespace kestrow
