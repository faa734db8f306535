/*
 * Reports what kinds of pointing device the default seat holds and signals when its devices
 * change. Both entry points look the seat up afresh; without a display one returns an empty list
 * and the other connects nothing.
 */
#include "host/window/pointer_devices.h"

#include <gtk/gtk.h>

#include "host/application/application.h"
#include "platform/signal_connection.h"

namespace kestrow::host {

namespace {

GdkSeat* default_seat() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gdk_display_get_default_seat(display) : nullptr;
}

PointerKind kind_of(GdkDevice* device) {
  switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_MOUSE:
      return PointerKind::mouse;
    case GDK_SOURCE_TOUCHPAD:
      return PointerKind::touchpad;
    case GDK_SOURCE_TOUCHSCREEN:
      return PointerKind::touchscreen;
    default:
      return PointerKind::other;
  }
}

}  // namespace

std::vector<PointerKind> pointer_kinds() {
  std::vector<PointerKind> kinds;
  GdkSeat* seat = default_seat();
  if (!seat) return kinds;
  // One entry per device, so two mice give `mouse` twice. The list is the caller's to free, but
  // the devices in it stay the seat's.
  GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL_POINTING);
  for (GList* item = devices; item; item = item->next)
    kinds.push_back(kind_of(GDK_DEVICE(item->data)));
  g_list_free(devices);
  return kinds;
}

void watch_pointer_devices(Application& app, std::function<void()> changed) {
  GdkSeat* seat = default_seat();
  if (!seat) return;
  // The seat reports keyboards here too, so `changed` can run while the pointer kinds stay the
  // same.
  app.keep(platform::connect<void(GdkSeat*, GdkDevice*)>(
      seat, "device-added", [changed](GdkSeat*, GdkDevice*) { changed(); }));
  app.keep(platform::connect<void(GdkSeat*, GdkDevice*)>(
      seat, "device-removed", [changed](GdkSeat*, GdkDevice*) { changed(); }));
}

}  // namespace kestrow::host
