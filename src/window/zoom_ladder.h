#pragma once

#include <array>

namespace kestrow {

// The page-zoom levels of the main window, ascending; 1.0 is 100 %.
inline constexpr std::array<double, 13> zoom_levels{0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                    1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

// Zoom factors are compared with this tolerance, so that a factor that went
// through arithmetic or a round trip through text still counts as its level.
inline constexpr double zoom_tolerance = 1e-9;

// Whether the factor lies within the tolerance of one of the zoom levels.
// Not-a-number and infinities never do.
bool is_zoom_level(double factor);

enum class ZoomDirection { in, out, reset };

// The factor one zoom step from `current` reaches: the next level up or down
// (a factor within the tolerance of a level counts as that level, so it moves
// to the neighbouring one), staying at the ends; reset gives 1.0.
double zoom_step(double current, ZoomDirection direction);

}  // namespace kestrow
