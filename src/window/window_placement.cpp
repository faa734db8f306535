/*
 * Finds the monitor on which a saved window can still be reached and changes the window only as
 * far as needed. Monitors whose overlap with it fails the grip test are passed over, and the
 * largest shared area among the others wins. Without a winner the window is shrunk if necessary
 * and centred on the first monitor.
 */
#include "window/window_placement.h"

#include <algorithm>

namespace kestrow {

namespace {

// How far two spans [start, start + length) overlap.
int overlap(int start, int length, int other_start, int other_length) {
  // The ends are summed in 64 bits, since a saved start plus length may exceed int.
  long long from = std::max<long long>(start, other_start);
  long long to = std::min<long long>(static_cast<long long>(start) + length,
                                     static_cast<long long>(other_start) + other_length);
  return to > from ? static_cast<int>(to - from) : 0;
}

struct Overlap {
  int across = 0;
  int down = 0;
  long long area() const { return static_cast<long long>(across) * down; }
};

Overlap overlap(const WindowState& window, const MonitorArea& monitor) {
  return {overlap(window.x, window.width, monitor.x, monitor.width),
          overlap(window.y, window.height, monitor.y, monitor.height)};
}

bool within_reach(const WindowState& window, const Overlap& shared) {
  // A window 40 wide needs all 40 on the monitor, one 800 wide only 64.
  return shared.across >= std::min(window.width, window_grip) &&
         shared.down >= std::min(window.height, window_grip);
}

// Keeps `start` where it is when [start, start + length) fits in the monitor's
// span, else moves the span just inside it.
int clamp_into(int start, int length, int monitor_start, int monitor_length) {
  // Needs length <= monitor_length, or the upper bound falls below the lower one; the caller
  // therefore shrinks the size first.
  return std::clamp(start, monitor_start, monitor_start + monitor_length - length);
}

}  // namespace

WindowState place_on_monitors(WindowState saved, const std::vector<MonitorArea>& monitors) {
  if (monitors.empty()) return saved;

  const MonitorArea* home = nullptr;
  long long best = 0;
  for (const MonitorArea& monitor : monitors) {
    Overlap shared = overlap(saved, monitor);
    // The comparison is strict, so of two equal areas the earlier monitor keeps the window.
    if (within_reach(saved, shared) && shared.area() > best) {
      home = &monitor;
      best = shared.area();
    }
  }

  if (!home) {
    const MonitorArea& primary = monitors.front();
    saved.width = std::min(saved.width, primary.width);
    saved.height = std::min(saved.height, primary.height);
    saved.x = primary.x + (primary.width - saved.width) / 2;
    saved.y = primary.y + (primary.height - saved.height) / 2;
    return saved;
  }
  if (saved.width > home->width || saved.height > home->height) {
    saved.width = std::min(saved.width, home->width);
    saved.height = std::min(saved.height, home->height);
    saved.x = clamp_into(saved.x, saved.width, home->x, home->width);
    saved.y = clamp_into(saved.y, saved.height, home->y, home->height);
  }
  return saved;
}

}  // namespace kestrow
