#include "window/theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

TEST(IsDarkBackground, WeighsGreenMostAndBlueLeast) {
  struct Case {
    Rgba background;
    bool dark;
  };
  const std::vector<Case> cases = {
      {{1.0, 1.0, 1.0, 1.0}, false},
      {{0.0, 0.0, 0.0, 1.0}, true},
      // Adwaita's light and dark window backgrounds.
      {{246 / 255.0, 245 / 255.0, 244 / 255.0, 1.0}, false},
      {{53 / 255.0, 53 / 255.0, 53 / 255.0, 1.0}, true},
      // Half grey is on the light side: only below one half is dark.
      {{0.5, 0.5, 0.5, 1.0}, false},
      {{0.49, 0.49, 0.49, 1.0}, true},
      // Pure primaries: green alone is light, red and blue alone are dark.
      {{0.0, 1.0, 0.0, 1.0}, false},
      {{1.0, 0.0, 0.0, 1.0}, true},
      {{0.0, 0.0, 1.0, 1.0}, true},
      // Yellow (red and green) is light; magenta (red and blue) is dark.
      {{1.0, 1.0, 0.0, 1.0}, false},
      {{1.0, 0.0, 1.0, 1.0}, true},
      // Transparency changes nothing.
      {{1.0, 1.0, 1.0, 0.0}, false},
      {{0.0, 0.0, 0.0, 0.0}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_dark_background(c.background), c.dark)
        << c.background.red << ", " << c.background.green << ", " << c.background.blue;
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST(ColourScheme, TheDesktopsPreferenceDecidesAndNoPreferenceKeepsTheThemes) {
  struct Case {
    std::uint32_t portal_value;
    bool theme_default;
    bool dark;
  };
  const std::vector<Case> cases = {
      // Dark, whatever the theme.
      {1, false, true},
      {1, true, true},
      // Light, over a theme that prefers dark too.
      {2, false, false},
      {2, true, false},
      // No preference: the theme's own choice.
      {0, false, false},
      {0, true, true},
      // A value a later desktop may add is no preference.
      {3, false, false},
      {7, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(prefers_dark_variant(colour_scheme_from_portal(c.portal_value), c.theme_default),
              c.dark)
        << c.portal_value << " over " << c.theme_default;
}

}  // namespace
}  // namespace kestrow
