#include "host/window/monitors.h"

#include <gtk/gtk.h>

namespace kestrow::host {

std::vector<MonitorArea> monitor_areas() {
  std::vector<MonitorArea> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  // An X server that names no primary monitor (Xvfb, some RandR set-ups)
  // gets its first one as the primary.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  if (!primary && count > 0) primary = gdk_display_get_monitor(display, 0);
  auto area_of = [](GdkMonitor* monitor) {
    GdkRectangle work_area{};
    gdk_monitor_get_workarea(monitor, &work_area);
    return MonitorArea{work_area.x, work_area.y, work_area.width, work_area.height};
  };
  if (primary) areas.push_back(area_of(primary));
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    if (monitor && monitor != primary) areas.push_back(area_of(monitor));
  }
  return areas;
}

}  // namespace kestrow::host
