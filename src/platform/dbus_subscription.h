#pragma once

// A subscription to a D-Bus signal on a connection, with a C++ handler owned
// by the subscription (freed through GDBus's destroy notify) and a handle
// that unsubscribes when it goes away. As with GObject signals, no exception
// crosses the C callback: a failing handler writes one line.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/c_boundary.h"
#include "platform/gobject_ptr.h"

namespace kestrow::platform {

// What is matched: empty fields match anything.
struct SignalMatch {
  std::string sender;
  std::string interface_name;
  std::string member;
  std::string path;
};

using DBusSignalHandler = std::function<void(GVariant* parameters)>;

class DBusSubscription {
 public:
  DBusSubscription() = default;
  DBusSubscription(GDBusConnection* connection, const SignalMatch& match, DBusSignalHandler handler)
      : connection_(GObjectPtr<GDBusConnection>::retain(connection)) {
    auto owned = std::make_unique<DBusSignalHandler>(std::move(handler));
    auto text = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
    id_ = g_dbus_connection_signal_subscribe(
        connection, text(match.sender), text(match.interface_name), text(match.member),
        text(match.path), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &DBusSubscription::call,
        owned.release(), &DBusSubscription::destroy);
  }
  ~DBusSubscription() { reset(); }
  DBusSubscription(DBusSubscription&& other) noexcept
      : connection_(std::move(other.connection_)), id_(std::exchange(other.id_, 0)) {}
  DBusSubscription& operator=(DBusSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      connection_ = std::move(other.connection_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  DBusSubscription(const DBusSubscription&) = delete;
  DBusSubscription& operator=(const DBusSubscription&) = delete;

  void reset() {
    if (id_ != 0 && connection_) g_dbus_connection_signal_unsubscribe(connection_.get(), id_);
    id_ = 0;
    connection_.reset();
  }

 private:
  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer data) noexcept {
    guarded("a D-Bus signal handler failed",
            [&] { (*static_cast<DBusSignalHandler*>(data))(parameters); });
  }
  static void destroy(gpointer data) noexcept {
    std::unique_ptr<DBusSignalHandler> owned(static_cast<DBusSignalHandler*>(data));
  }

  GObjectPtr<GDBusConnection> connection_;
  guint id_ = 0;
};

}  // namespace kestrow::platform
