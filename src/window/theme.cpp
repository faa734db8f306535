/*
 * Judges a background's darkness and settles the dark variant, with the desktop's stated
 * preference overriding the theme's default.
 */
#include "window/theme.h"

namespace kestrow {

bool is_dark_background(Rgba background) {
  // Green weighs most: pure green gives 0.7152 and counts as light, pure blue 0.0722 and counts as
  // dark.
  const double luminance =
      0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
  return luminance < 0.5;
}

ColourScheme colour_scheme_from_portal(std::uint32_t value) {
  switch (value) {
    case 1:
      return ColourScheme::dark;
    case 2:
      return ColourScheme::light;
    default:
      return ColourScheme::no_preference;
  }
}

bool prefers_dark_variant(ColourScheme scheme, bool theme_default) {
  switch (scheme) {
    case ColourScheme::dark:
      return true;
    case ColourScheme::light:
      return false;
    case ColourScheme::no_preference:
      break;
  }
  return theme_default;
}

}  // namespace kestrow
