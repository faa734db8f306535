#pragma once

// Colours of the desktop's theme, and whether one is dark.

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

}  // namespace kestrow
