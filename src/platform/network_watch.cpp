#include "platform/network_watch.h"

#include <gio/gio.h>

#include "platform/c_boundary.h"
#include "platform/dbus_calls.h"
#include "platform/dbus_subscription.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"

namespace kestrow::platform {

struct NetworkWatch::Parts {
  std::function<void()> back;
  SignalConnection monitor;
  DBusSubscription sleep;
  // The system bus is connected to without holding up the page's load; an
  // answer that comes after the watch has gone touches nothing.
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());

  ~Parts() { g_cancellable_cancel(cancellable.get()); }

  void watch_sleep(GDBusConnection* system_bus) {
    // PrepareForSleep(true) comes before the machine sleeps, (false) once it
    // is awake again.
    sleep = DBusSubscription(system_bus,
                             SignalMatch{.sender = "org.freedesktop.login1",
                                         .interface_name = "org.freedesktop.login1.Manager",
                                         .member = "PrepareForSleep",
                                         .path = "/org/freedesktop/login1"},
                             [this](GVariant* parameters) {
                               gboolean going_to_sleep = TRUE;
                               if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
                                 g_variant_get(parameters, "(b)", &going_to_sleep);
                               if (!going_to_sleep) back();
                             });
  }

  static void on_system_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
    GUniquePtr<GError> error;
    auto system_bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, GErrorOut(error)));
    // Without a system bus nothing tells of sleep.
    if (cancelled(error.get()) || !system_bus) return;
    auto& self = *static_cast<Parts*>(data);
    guarded("logind's sleep signal could not be followed",
            [&] { self.watch_sleep(system_bus.get()); });
  }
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

  g_bus_get(G_BUS_TYPE_SYSTEM, self.cancellable.get(), &NetworkWatch::Parts::on_system_bus, &self);
  return NetworkWatch(std::move(parts));
}

}  // namespace kestrow::platform
