/*
 * Accepts a zoom factor within zoom_tolerance, bounds included, of some listed level; NaN never
 * matches.
 */
#include "app/zoom_ladder.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

bool is_zoom_level(double factor) {
  return std::any_of(zoom_levels.begin(), zoom_levels.end(),
                     [factor](double level) { return std::abs(factor - level) <= zoom_tolerance; });
}

}  // namespace kestrow
