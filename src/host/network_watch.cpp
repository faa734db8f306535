#include "host/network_watch.h"

#include <gio/gio.h>

#include "host/dbus_subscription.h"
#include "host/signal_connection.h"

namespace kestrow::host {

struct NetworkWatch::Parts {
  std::function<void()> back;
  SignalConnection monitor;
  DBusSubscription sleep;
};

NetworkWatch::NetworkWatch() = default;
NetworkWatch::NetworkWatch(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
NetworkWatch::~NetworkWatch() = default;
NetworkWatch::NetworkWatch(NetworkWatch&&) noexcept = default;
NetworkWatch& NetworkWatch::operator=(NetworkWatch&&) noexcept = default;

NetworkWatch watch_network_returning(std::function<void()> back) {
  auto parts = std::make_unique<NetworkWatch::Parts>();
  NetworkWatch::Parts& self = *parts;
  self.back = std::move(back);

  // The monitor reports every change of routes. Any change while there is
  // a default route may be the network back or another network joined (a
  // laptop moved from one to another never went offline, so the page's own
  // "online" event never fires). The parts outlive the connections they hold.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  self.monitor = connect<void(GNetworkMonitor*, gboolean)>(
      monitor, "network-changed", [&self](GNetworkMonitor*, gboolean available) {
        if (available) self.back();
      });

  GUniquePtr<GError> error;
  auto system_bus = GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, GErrorOut(error)));
  // Without a system bus nothing tells of sleep.
  if (system_bus) {
    // PrepareForSleep(true) comes before the machine sleeps, (false) once it
    // is awake again.
    self.sleep = DBusSubscription(system_bus.get(),
                                  SignalMatch{.sender = "org.freedesktop.login1",
                                              .interface_name = "org.freedesktop.login1.Manager",
                                              .member = "PrepareForSleep",
                                              .path = "/org/freedesktop/login1"},
                                  [&self](GVariant* parameters) {
                                    gboolean going_to_sleep = TRUE;
                                    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
                                      g_variant_get(parameters, "(b)", &going_to_sleep);
                                    if (!going_to_sleep) self.back();
                                  });
  }
  return NetworkWatch(std::move(parts));
}

}  // namespace kestrow::host
