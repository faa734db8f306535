#pragma once

// Colours of the desktop's theme, whether one is dark, and the desktop's
// colour-scheme preference.

#include <cstdint>

namespace kestrow {

// A colour with channels from 0 to 1.
struct Rgba {
  double red = 1.0;
  double green = 1.0;
  double blue = 1.0;
  double alpha = 1.0;
};

// Whether a theme with this background is dark: its luminance (the sRGB
// weights of ITU-R BT.709, on the channels as they are) is below one half,
// closer to black than to white. Transparency is not weighed.
bool is_dark_background(Rgba background);

// The desktop's colour-scheme preference, as its settings portal gives it
// (org.freedesktop.appearance color-scheme).
enum class ColourScheme { no_preference, dark, light };

// The portal's value: 0 no preference, 1 dark, 2 light; any other value is
// unknown and read as no preference, as the portal's documentation asks.
ColourScheme colour_scheme_from_portal(std::uint32_t value);

// Whether GTK is to prefer its theme's dark variant: as the desktop prefers,
// and with no preference as the theme and the user's GTK settings had it
// (`theme_default`).
bool prefers_dark_variant(ColourScheme scheme, bool theme_default);

}  // namespace kestrow
