#pragma once

#include <vector>

#include "window/window_placement.h"

namespace kestrow::host {

// The areas windows may take on the monitors connected now, the primary
// monitor first; empty without a display.
std::vector<MonitorArea> monitor_areas();

}  // namespace kestrow::host
