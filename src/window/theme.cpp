/*
 * Weighs the colour channels into one luminance; exactly 0.5 counts as light.
 */
#include "window/theme.h"

namespace kestrow {

bool is_dark_background(Rgba background) {
  const double luminance =
      0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
  return luminance < 0.5;
}

}  // namespace kestrow
