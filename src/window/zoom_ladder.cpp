/*
 * Both functions scan the ascending table in order, so the first level that passes the test is the
 * nearest one.
 */
#include "window/zoom_ladder.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

bool is_zoom_level(double factor) {
  return std::any_of(zoom_levels.begin(), zoom_levels.end(),
                     [factor](double level) { return std::abs(factor - level) <= zoom_tolerance; });
}

double zoom_step(double current, ZoomDirection direction) {
  switch (direction) {
    case ZoomDirection::reset:
      return 1.0;
    case ZoomDirection::in:
      // At 0.9999999999 the level 1.0 is not above current plus 1e-9, so the step goes to 1.1.
      for (double level : zoom_levels)
        if (level > current + zoom_tolerance) return level;
      return zoom_levels.back();
    case ZoomDirection::out:
      for (auto level = zoom_levels.rbegin(); level != zoom_levels.rend(); ++level)
        if (*level < current - zoom_tolerance) return *level;
      return zoom_levels.front();
  }
  return 1.0;
}

}  // namespace kestrow
