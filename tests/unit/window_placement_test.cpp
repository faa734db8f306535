/*
 * Checks where a saved window goes on the monitors connected now: kept if enough of it can be
 * reached, fitted if it is too large, centred on the first monitor if it is out of reach. A table
 * of saved and expected rectangles covers the geometry, and a separate test covers the flags that
 * must survive a move.
 */
#include "window/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrow {

// Printed in failures as "x,y widthxheight".
void PrintTo(const WindowState& state, std::ostream* out) {
  *out << state.x << ',' << state.y << ' ' << state.width << 'x' << state.height;
}

namespace {

// Sets the geometry only; the flags keep the defaults of WindowState.
WindowState at(int x, int y, int width, int height) {
  WindowState state;
  state.x = x;
  state.y = y;
  state.width = width;
  state.height = height;
  return state;
}

// Leaves the flags out on purpose, so a geometry case cannot fail because of them.
bool same_place(const WindowState& a, const WindowState& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A laptop's panel with a top bar, and a larger monitor to its right.
const MonitorArea laptop{0, 32, 1920, 1048};
// Begins at x 1920, where the laptop's area ends, so a window can lie across both.
const MonitorArea right_monitor{1920, 0, 2560, 1440};

// Centring uses the area below the top bar: for 1280 by 820, x is (1920 - 1280) / 2 = 320 and y is
// 32 + (1048 - 820) / 2 = 146. The sliver case shows just 20 by 20 pixels and is moved, while the
// 40 by 40 window is wholly on the area and stays. The window at x 1800 has 120 of its 2600
// columns on the laptop, so the right monitor sets its size and place.
TEST(PlaceOnMonitors, FitsTheSavedPlaceToTheMonitorsConnectedNow) {
  struct Case {
    const char* name;
    WindowState saved;
    std::vector<MonitorArea> monitors;
    WindowState expected;
  };
  const Case cases[] = {
      {"on the primary monitor: unchanged",
       at(100, 80, 1280, 820),
       {laptop},
       at(100, 80, 1280, 820)},
      {"on the second monitor: unchanged",
       at(2200, 100, 1280, 820),
       {laptop, right_monitor},
       at(2200, 100, 1280, 820)},
      {"half off the monitor's edge: unchanged",
       at(1500, 500, 1280, 820),
       {laptop},
       at(1500, 500, 1280, 820)},
      {"on a monitor unplugged since: centred on the primary",
       at(2200, 100, 1280, 820),
       {laptop},
       at(320, 146, 1280, 820)},
      {"far away: centred on the primary",
       at(20000, 100, 1000, 700),
       {laptop},
       at(460, 206, 1000, 700)},
      {"above and left of everything",
       at(-5000, -3000, 800, 600),
       {laptop, right_monitor},
       at(560, 256, 800, 600)},
      {"larger than the monitor it was on, gone: capped on the primary",
       at(2000, 0, 2500, 1400),
       {laptop},
       at(0, 32, 1920, 1048)},
      {"a sliver in the corner is out of reach",
       at(1900, 1060, 1280, 820),
       {laptop},
       at(320, 146, 1280, 820)},
      {"a small window whole in the corner stays",
       at(1880, 1040, 40, 40),
       {laptop},
       at(1880, 1040, 40, 40)},
      {"larger than its monitor: capped and moved onto it",
       at(200, 100, 2500, 1400),
       {laptop},
       at(0, 32, 1920, 1048)},
      {"wider only: only the width is capped",
       at(2000, 100, 3000, 800),
       {laptop, right_monitor},
       at(1920, 100, 2560, 800)},
      {"the monitor it is mostly on decides",
       at(1800, 100, 2600, 900),
       {laptop, right_monitor},
       at(1920, 100, 2560, 900)},
      {"no monitors known: unchanged", at(20000, 100, 1000, 700), {}, at(20000, 100, 1000, 700)},
  };
  for (const Case& c : cases) {
    // The order of the monitors matters: the first one serves as the primary.
    WindowState placed = place_on_monitors(c.saved, c.monitors);
    EXPECT_TRUE(same_place(placed, c.expected))
        << c.name << ": got " << testing::PrintToString(placed) << ", expected "
        << testing::PrintToString(c.expected);
  }
}

TEST(PlaceOnMonitors, KeepsTheWindowsKindOfState) {
  // This place is off the only monitor, so the window has to be moved; one already in reach would
  // not show whether moving it keeps the flags.
  WindowState saved = at(20000, 0, 1000, 700);
  saved.maximized = true;
  saved.fullscreen = true;
  saved.decorations = false;
  saved.visible = true;
  WindowState placed = place_on_monitors(saved, {laptop});
  EXPECT_TRUE(placed.maximized);
  EXPECT_TRUE(placed.fullscreen);
  EXPECT_FALSE(placed.decorations);
  EXPECT_TRUE(placed.visible);
}

}  // namespace
}  // namespace kestrow
