/*
 * Asks the desktop portal for the colour scheme, listens for its changes, and reads and sets GTK's
 * dark-theme preference. ask subscribes to changes and sends the first question, whose answer is
 * dispatched only while wait_for_answer turns a private main context. If the time runs out, that
 * call is cancelled and the question is put again through the caller's usual context. Answers and
 * change signals both go through scheme_of to on_scheme, and values it can't interpret are
 * dropped.
 */
#include "host/desktop/colour_scheme.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "host/application/application.h"
#include "platform/c_boundary.h"
#include "platform/dbus_calls.h"
#include "platform/dbus_subscription.h"
#include "platform/gobject_ptr.h"

namespace kestrow::host {

namespace {

constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr std::string_view appearance_namespace = "org.freedesktop.appearance";
constexpr std::string_view colour_scheme_key = "color-scheme";

// The setting's value: ReadOne gives it as the variant it is; the older
// Read wraps it in one more variant.
std::optional<ColourScheme> scheme_of(GVariant* value) {
  // Takes a reference of its own, so the loop can release each layer as it unwraps it while the
  // caller keeps `value`. A reply of (<uint32 1>) arrives here as the number itself and skips the
  // loop; (<<uint32 1>>) goes round once.
  platform::GUniquePtr<GVariant> held(g_variant_ref(value));
  while (held && g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT))
    held.reset(g_variant_get_variant(held.get()));
  if (!held || !g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return colour_scheme_from_portal(g_variant_get_uint32(held.get()));
}

}  // namespace

// Pending calls and the change subscription hold the plain address of this object. It stays on the
// heap for that reason: moving the unique_ptr doesn't move it.
struct ColourSchemePortal::Parts {
  std::function<void(ColourScheme)> on_scheme;
  platform::GObjectPtr<GDBusConnection> connection;
  platform::GObjectPtr<GCancellable> cancellable =
      platform::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // Where the answer to the first question is dispatched: a context of its
  // own, so that waiting for it before the window shows handles nothing else.
  platform::GUniquePtr<GMainContext> waiting_context{g_main_context_new()};
  // Set once the first question is settled, by a value, by a failure, or by wait_for_answer giving
  // up. It also tells on_read_one which context a fallback call belongs to.
  bool answered = false;
  platform::DBusSubscription changes;

  // Callbacks that come after this see the cancellation and return before they touch the destroyed
  // object.
  ~Parts() { g_cancellable_cancel(cancellable.get()); }

  // GDBus dispatches a call's callback in the context that is the thread default when the call is
  // made. `context` is therefore pushed just around the call; null leaves the current default in
  // place.
  void read(const char* method, GMainContext* context) {
    if (context) g_main_context_push_thread_default(context);
    g_dbus_connection_call(
        connection.get(), platform::portal_name, platform::portal_path, settings_interface, method,
        g_variant_new("(ss)", appearance_namespace.data(), colour_scheme_key.data()),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
        method == std::string_view("ReadOne") ? &Parts::on_read_one : &Parts::on_read, this);
    if (context) g_main_context_pop_thread_default(context);
  }

  void answer(GVariant* reply) {
    // Set even when the call failed and `reply` is null, so that wait_for_answer stops at once
    // instead of using up its limit.
    answered = true;
    if (!reply) return;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    platform::GUniquePtr<GVariant> owned(value);
    if (auto scheme = scheme_of(value)) on_scheme(*scheme);
  }

  static void on_read_one(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    platform::GUniquePtr<GError> error;
    platform::GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(
        G_DBUS_CONNECTION(source), result, platform::GErrorOut(error)));
    // Must come before `data` is used, as the Parts may already be gone when a call was cancelled.
    if (platform::cancelled(error.get())) return;
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the desktop's colour scheme could not be read", [&] {
      // Portals before version 2 of the interface have only Read.
      if (error && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
        return self.read("Read", self.answered ? nullptr : self.waiting_context.get());
      self.answer(reply.get());
    });
  }

  // Ends the exchange whatever the result: unlike on_read_one it has no further method to try.
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    platform::GUniquePtr<GError> error;
    platform::GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(
        G_DBUS_CONNECTION(source), result, platform::GErrorOut(error)));
    if (platform::cancelled(error.get())) return;
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the desktop's colour scheme could not be read",
                      [&] { self.answer(reply.get()); });
  }

  void on_changed(GVariant* parameters) {
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // g_variant_get needs a matching type, so a signal of another shape is dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    // Owned before the filter below, so the value is released for other settings too. The two
    // strings are borrowed from `parameters`.
    platform::GUniquePtr<GVariant> owned(value);
    if (name_space != appearance_namespace || key != colour_scheme_key) return;
    if (auto scheme = scheme_of(value)) on_scheme(*scheme);
  }
};

ColourSchemePortal::ColourSchemePortal(std::unique_ptr<Parts> parts) : self_(std::move(parts)) {}

ColourSchemePortal::~ColourSchemePortal() = default;

std::unique_ptr<ColourSchemePortal> ColourSchemePortal::ask(
    Application& app, std::function<void(ColourScheme)> on_scheme) {
  GDBusConnection* connection =
      g_application_get_dbus_connection(G_APPLICATION(app.gtk_application()));
  // Without a bus connection the caller gets null and on_scheme is never called.
  if (!connection) return nullptr;
  auto parts = std::make_unique<Parts>();
  Parts& self = *parts;
  self.on_scheme = std::move(on_scheme);
  self.connection = platform::GObjectPtr<GDBusConnection>::retain(connection);
  // Heard from before the question, so that no change between the two is
  // missed.
  self.changes =
      platform::DBusSubscription(connection,
                                 {.sender = platform::portal_name,
                                  .interface_name = settings_interface,
                                  .member = "SettingChanged",
                                  .path = platform::portal_path},
                                 [&self](GVariant* parameters) { self.on_changed(parameters); });
  self.read("ReadOne", self.waiting_context.get());
  return std::unique_ptr<ColourSchemePortal>(new ColourSchemePortal(std::move(parts)));
}

void ColourSchemePortal::wait_for_answer(std::chrono::milliseconds limit) {
  Parts& self = *self_;
  GMainContext* context = self.waiting_context.get();
  if (!self.answered) {
    // The monotonic clock counts microseconds: a limit of 200 ms puts the deadline 200000 ahead.
    const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
    // The blocking iteration below wakes only when a source is ready, so without this timer a
    // silent portal would hold the loop past the deadline. It is made after the deadline is
    // computed, so the deadline has passed once it fires.
    platform::GUniquePtr<GSource> timeout(g_timeout_source_new(static_cast<guint>(limit.count())));
    g_source_set_callback(
        timeout.get(), [](gpointer) noexcept -> gboolean { return G_SOURCE_REMOVE; }, nullptr,
        nullptr);
    g_source_attach(timeout.get(), context);
    while (!self.answered && g_get_monotonic_time() < deadline)
      g_main_context_iteration(context, TRUE);
    // After an early answer the timer is still attached, and the context would keep it alive.
    g_source_destroy(timeout.get());
  }
  if (self.answered) return;
  // Too slow for the window's first showing (a portal being started, say):
  // the question is asked again where the event loop hears the answer.
  g_cancellable_cancel(self.cancellable.get());
  // One turn without blocking, in which a callback of the cancelled call can run and return
  // without answering.
  g_main_context_iteration(context, FALSE);
  // A cancelled GCancellable stays cancelled and would fail the new call too.
  self.cancellable = platform::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  self.answered = true;  // nothing waits any more
  self.read("ReadOne", nullptr);
}

bool gtk_prefers_dark_variant() {
  // g_object_get writes a gboolean, which is an int, through this pointer; a bool would be too
  // small.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// Sets the same property that gtk_prefers_dark_variant reads, so GTK's own choice has to be read
// before the first call here.
void prefer_dark_variant(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               static_cast<gboolean>(dark), nullptr);
}

}  // namespace kestrow::host
