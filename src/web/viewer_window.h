#pragma once

// What a viewer window shows of itself: where it goes and what its title
// says. A page may ask for any size and place (window.open's features) and
// set any title; a viewer must neither hide off the screen nor pass for the
// application when its document is another site's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window/window_placement.h"

namespace kestrow {

// The smallest viewer a page can ask for: big enough to see and to close.
inline constexpr int viewer_minimum_width = 200;
inline constexpr int viewer_minimum_height = 150;

struct ViewerGeometry {
  std::optional<std::pair<int, int>> size;      // width, height
  std::optional<std::pair<int, int>> position;  // x, y of the window's corner
};

// The requested size and place fitted into `work_area` (the monitor's area
// without the desktop's panels): a size no larger than the area and no
// smaller than the minimum, a place that keeps the whole window on the area.
// `default_size` is the size a viewer has when the page asks for none.
ViewerGeometry fit_viewer(const ViewerGeometry& requested, std::pair<int, int> default_size,
                          const MonitorArea& work_area);

// The title of a viewer whose document has the origin `document_origin`
// (its serialisation, "null" for an opaque one): the page's own title, after
// that origin when it is not one of the application's.
std::string viewer_title(std::string_view page_title, std::string_view document_origin,
                         const std::vector<url::Origin>& app_origins);

}  // namespace kestrow
