/*
 * Fits the geometry a page asks for to a monitor's area and composes the window's title from the
 * page's title and its document's origin. Sizes are clamped before positions, because the furthest
 * allowed corner depends on the final length. Both functions work from their arguments alone and
 * keep nothing between calls.
 */
#include "web/viewer_window.h"

#include <algorithm>

#include "web/app_origins.h"

namespace kestrow {

namespace {

int clamp_length(int requested, int minimum, int available) {
  // The lower bound gives way on a small area, since std::clamp needs its bounds in order: minimum
  // 200 with 150 available gives 150.
  return std::clamp(requested, std::min(minimum, available), available);
}

int clamp_start(int requested, int length, int area_start, int area_length) {
  // An 800 wide window on a 1920 wide area starting at 0 may start at 1120 at most, so a request
  // for 1500 becomes 1120.
  return std::clamp(requested, area_start, area_start + std::max(area_length - length, 0));
}

bool is_serialised_app_origin(std::string_view serialised,
                              const std::vector<url::Origin>& app_origins) {
  const std::optional<url::Url> parsed = url::parse(serialised);
  if (!parsed) return false;
  const url::Origin origin = parsed->origin();
  // The serialisation must be exactly an origin's: not an address with a path.
  return origin.serialize() == serialised && is_app_origin(origin, app_origins);
}

}  // namespace

ViewerGeometry fit_viewer(const ViewerGeometry& requested, std::pair<int, int> default_size,
                          const MonitorArea& work_area) {
  if (work_area.width <= 0 || work_area.height <= 0) return requested;
  auto [width, height] = requested.size.value_or(default_size);
  width = clamp_length(width, viewer_minimum_width, work_area.width);
  height = clamp_length(height, viewer_minimum_height, work_area.height);
  ViewerGeometry fitted;
  // A default size serves only to work out the position; the result's size stays empty when none
  // was requested.
  if (requested.size) fitted.size = std::pair{width, height};
  if (requested.position) {
    fitted.position =
        std::pair{clamp_start(requested.position->first, width, work_area.x, work_area.width),
                  clamp_start(requested.position->second, height, work_area.y, work_area.height)};
  }
  return fitted;
}

std::string viewer_title(std::string_view page_title, std::string_view document_origin,
                         const std::vector<url::Origin>& app_origins) {
  if (is_serialised_app_origin(document_origin, app_origins)) return std::string(page_title);
  // The origin goes first: a title bar too narrow for both cuts the end.
  std::string title(document_origin.empty() ? "null" : document_origin);
  if (!page_title.empty()) {
    title += " — ";
    title += page_title;
  }
  return title;
}

}  // namespace kestrow
