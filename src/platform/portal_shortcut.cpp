/*
 * Binds one global key combination through the session bus in two chained portal calls,
 * CreateSession and then BindShortcuts. Each call stores the step to run next, and the Response
 * signal, not the method's reply, moves the chain on. All failures after the bus connection is
 * made, the timeout included, meet in finish(), which reports the first outcome and ignores later
 * ones. The work is driven by main loop callbacks that carry a raw pointer to the Binding, so a
 * Binding must stay at one address while a call, a timer or a subscription is pending.
 */
#include "platform/portal_shortcut.h"

#include <gio/gio.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/c_boundary.h"
#include "platform/dbus_calls.h"
#include "platform/dbus_subscription.h"
#include "platform/gobject_ptr.h"

namespace kestrow::platform {

namespace {

constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

// Strips the "GDBus.Error:name: " prefix GLib puts before a remote error's text, leaving what the
// portal wrote. The message is copied into the returned string, so it outlives the GError its
// caller frees.
std::string error_text(GError* error) {
  if (!error) return "the desktop's portal failed";
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

// One binding, from the session's creation to the end of the program: its
// Activated subscription is what makes the keys work. Every portal call goes
// through a Request object whose Response signal carries the answer; the
// subscription to it is made before the call, at the path the portal will
// use, so that an answer sent before the call returns is not lost.
class Binding {
 public:
  // The connection must be one to a message bus: a peer-to-peer connection has no unique name, and
  // building a std::string from null is undefined.
  Binding(GDBusConnection* connection, const Hotkey& shortcut, ShortcutBound on_bound,
          ShortcutKeysChanged on_keys_changed, ShortcutActivated on_activated)
      : connection_(GObjectPtr<GDBusConnection>::retain(connection)),
        unique_name_(g_dbus_connection_get_unique_name(connection)),
        shortcut_(shortcut),
        on_bound_(std::move(on_bound)),
        on_keys_changed_(std::move(on_keys_changed)),
        on_activated_(std::move(on_activated)) {}

  ~Binding() {
    // The timer holds a raw pointer to this object, so it must not outlive it.
    if (timeout_source_ != 0) g_source_remove(timeout_source_);
  }
  // Callbacks capture `this`; a copy would not be the object they call.
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // One timer covers both portal calls and any question the desktop asks the user in between. It
  // is not restarted when the session arrives. The seconds must not be negative, since the cast
  // would turn them into a very long wait.
  void start(int timeout_seconds) {
    timeout_seconds_ = timeout_seconds;
    timeout_source_ = g_timeout_add_seconds(static_cast<guint>(timeout_seconds), &on_timeout, this);
    // The first token names the request and the second the session: "kestrow1" and "kestrow2"
    // here, which leaves "kestrow3" for the bind request in on_session().
    const std::string request = next_token();
    session_token_ = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token_.c_str()));
    // g_variant_new() ends the builder behind `&options`, so it needs no g_variant_builder_end()
    // or clear of its own.
    call("CreateSession", g_variant_new("(a{sv})", &options), request, &Binding::on_session);
  }

 private:
  using Step = void (Binding::*)(GVariant* results);

  std::string next_token() { return "kestrow" + std::to_string(++tokens_made_); }

  // Sets the next step and the subscription before sending, because the answer may come first. One
  // step and one response subscription are kept at a time, so calls must follow one another and
  // not overlap. The floating `parameters` are consumed by the D-Bus call. A reply that is not of
  // type "(o)" comes back as an error.
  void call(const char* method, GVariant* parameters, const std::string& request_token, Step next) {
    next_ = next;
    listen_for_response(portal_request_path(unique_name_, request_token));
    g_dbus_connection_call(connection_.get(), portal_name, portal_path, shortcuts_interface, method,
                           parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           &on_reply, this);
  }

  void listen_for_response(const std::string& request_path) {
    response_path_ = request_path;
    response_ = DBusSubscription(connection_.get(),
                                 {.sender = portal_name,
                                  .interface_name = request_interface,
                                  .member = "Response",
                                  .path = request_path},
                                 [this](GVariant* parameters) { on_response(parameters); });
  }

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    auto& self = *static_cast<Binding*>(data);
    GUniquePtr<GError> error;
    // A null reply means the call itself failed, for instance because no portal offers the
    // interface. No Response will follow then, so the binding ends here with the error's text.
    GUniquePtr<GVariant> reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, GErrorOut(error)));
    guarded("the portal's answer could not be read", [&] {
      if (!reply) return self.finish(tl::unexpected(error_text(error.get())));
      // A portal older than the handle_token convention answers at a path of
      // its own choosing.
      const gchar* handle = nullptr;
      g_variant_get(reply.get(), "(&o)", &handle);
      if (handle && handle != self.response_path_) self.listen_for_response(handle);
    });
  }

  void on_response(GVariant* parameters) {
    guint32 response = 2;
    GVariant* results = nullptr;
    // The "@" hands over a new reference to the dictionary, which `owned` releases after the next
    // step has used it.
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    GUniquePtr<GVariant> owned(results);
    // Must come before the next step: on_session() stores a new subscription in the same field
    // through call(), and a reset after it would drop that one and lose the answer to
    // BindShortcuts.
    response_.reset();
    // Zero is the one code that means success; other codes end the binding with a text made from
    // the code.
    if (response != 0) return finish(tl::unexpected(portal_response_error(response)));
    if (next_) (this->*next_)(results);
  }

  void on_session(GVariant* results) {
    // The handle is a string in the interface's first version, an object
    // path in some portals.
    session_ = portal_session_path(unique_name_, session_token_);
    // Looked up with no expected type, since a lookup for one type would return null for the
    // other. When the handle is missing or of a third type, the path built from the session token
    // stays in use.
    if (GUniquePtr<GVariant> handle{g_variant_lookup_value(results, "session_handle", nullptr)};
        handle && (g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)))
      session_ = g_variant_get_string(handle.get(), nullptr);
    // The "o" in the bind call's format demands a valid object path, so text from the portal is
    // checked before it gets there.
    if (!g_variant_is_object_path(session_.c_str()))
      return finish(tl::unexpected(std::string("the desktop's portal gave no session")));

    // Both subscriptions are made before the keys are bound, so that a press right after the
    // binding is heard. They match on the portal's path and not on the session, which is why the
    // handlers compare the session themselves.
    activated_ = DBusSubscription(connection_.get(),
                                  {.sender = portal_name,
                                   .interface_name = shortcuts_interface,
                                   .member = "Activated",
                                   .path = portal_path},
                                  [this](GVariant* parameters) { on_activated(parameters); });
    keys_changed_ = DBusSubscription(connection_.get(),
                                     {.sender = portal_name,
                                      .interface_name = shortcuts_interface,
                                      .member = "ShortcutsChanged",
                                      .path = portal_path},
                                     [this](GVariant* parameters) { on_keys_changed(parameters); });

    const std::string request = next_token();
    const std::string id(shortcut_.id);
    const std::string description(shortcut_.description);
    const std::string trigger(shortcut_.preferred_trigger);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // Takes the `properties` builder by pointer and ends it, so it must not be used again after
    // this.
    g_variant_builder_add(&shortcuts, "(sa{sv})", id.c_str(), &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request.c_str()));
    // No parent window: the program has no way to name its Wayland surface
    // to the portal here, and the desktop's confirmation then stands alone.
    call("BindShortcuts",
         g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), request,
         &Binding::on_shortcuts_bound);
  }

  // The shortcut's entry in a list of shortcuts ("a(sa{sv})"): whether it is
  // there, and the portal's text for its keys when it gives one.
  struct Entry {
    bool listed = false;
    TriggerDescription keys;
  };
  // Null gives an entry that is not listed. The scan does not stop at a match: if the id appears
  // twice, the last entry that carries a text for the keys decides it.
  Entry find_entry(GVariant* shortcuts) const {
    Entry entry;
    if (!shortcuts) return entry;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    // g_variant_iter_next() gives a new reference to the properties on each pass, released by
    // `owned`. g_variant_iter_loop() would free them itself, and together with `owned` that would
    // be once too often.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      GUniquePtr<GVariant> owned(properties);
      if (!id || std::string_view(id) != shortcut_.id) continue;
      entry.listed = true;
      const gchar* keys = nullptr;
      // A missing or non-string value leaves the keys absent, while an empty string is kept as a
      // present, empty text.
      if (g_variant_lookup(properties, "trigger_description", "&s", &keys) && keys)
        entry.keys = std::string(keys);
    }
    return entry;
  }

  void on_shortcuts_bound(GVariant* results) {
    // Null when the list is missing or has another type, which find_entry() reads as not listed.
    GUniquePtr<GVariant> shortcuts{
        g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))};
    Entry entry = find_entry(shortcuts.get());
    // A success code is not enough: the portal may answer 0 with a list that lacks this id.
    if (!entry.listed)
      return finish(tl::unexpected(std::string("the desktop did not bind the shortcut")));
    finish(std::move(entry.keys));
  }

  // The user gave the shortcut other keys in the desktop's settings.
  void on_keys_changed(GVariant* parameters) {
    const gchar* session = nullptr;
    GVariant* shortcuts = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
    GUniquePtr<GVariant> owned(shortcuts);
    // Until finish() has reported success a change is dropped, so the caller never hears of new
    // keys before it has heard of the binding.
    if (!bound_ || !session || session != session_) return;
    Entry entry = find_entry(shortcuts);
    if (entry.listed) on_keys_changed_(std::move(entry.keys));
  }

  void on_activated(GVariant* parameters) {
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    guint64 timestamp = 0;
    GVariant* options = nullptr;
    // The format has to match the signal's whole signature, so the timestamp is read though
    // nothing uses it; "t" writes 64 bits and needs a guint64.
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    GUniquePtr<GVariant> owned(options);
    if (!session || session != session_ || !id || std::string_view(id) != shortcut_.id) return;
    std::optional<std::string> token;
    const gchar* given = nullptr;
    // An empty token counts as none, so the caller receives either a usable text or nothing.
    if (g_variant_lookup(options, "activation_token", "&s", &given) && given && *given)
      token = given;
    on_activated_(std::move(token));
  }

  static gboolean on_timeout(gpointer data) noexcept {
    auto& self = *static_cast<Binding*>(data);
    // Cleared first so that finish() does not remove the source that is running now; returning
    // G_SOURCE_REMOVE ends it.
    self.timeout_source_ = 0;
    guarded("the shortcut's timeout failed", [&self] {
      self.finish(tl::unexpected("the desktop's portal did not answer within " +
                                 std::to_string(self.timeout_seconds_) + " seconds"));
    });
    return G_SOURCE_REMOVE;
  }

  // The outcome is told once. A portal that answers after the timeout still
  // gets its Activated signals heard, should it bind the keys after all.
  void finish(tl::expected<TriggerDescription, std::string> outcome) {
    if (finished_) return;
    finished_ = true;
    if (timeout_source_ != 0) {
      g_source_remove(timeout_source_);
      timeout_source_ = 0;
    }
    if (!outcome) {
      activated_.reset();
      keys_changed_.reset();
    }
    bound_ = outcome.has_value();
    // Runs last, when the flags, timer and subscriptions are already settled for whatever the
    // callback does.
    on_bound_(std::move(outcome));
  }

  GObjectPtr<GDBusConnection> connection_;
  std::string unique_name_;
  Hotkey shortcut_;
  ShortcutBound on_bound_;
  ShortcutKeysChanged on_keys_changed_;
  ShortcutActivated on_activated_;
  DBusSubscription response_;
  DBusSubscription activated_;
  DBusSubscription keys_changed_;
  std::string response_path_;
  std::string session_token_;
  std::string session_;
  // The step on_response() runs after a success code; replaced by each call().
  Step next_ = nullptr;
  unsigned tokens_made_ = 0;
  int timeout_seconds_ = 0;
  guint timeout_source_ = 0;
  bool finished_ = false;
  // Set in finish() alone, so it stays false when the portal's success comes after the timeout was
  // reported.
  bool bound_ = false;
};

}  // namespace

void bind_portal_shortcut(const Hotkey& shortcut, int timeout_seconds, ShortcutBound on_bound,
                          ShortcutKeysChanged on_keys_changed, ShortcutActivated on_activated) {
  GUniquePtr<GError> error;
  // Blocks until the bus is reached. The call returns a new reference to the shared connection,
  // hence adopt(); the Binding retains its own.
  auto connection = GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, GErrorOut(error)));
  // Without a session bus `on_bound` runs here, before this function returns.
  if (!connection) return on_bound(tl::unexpected(error_text(error.get())));
  // Bindings live as long as the program, as the keys they bind do.
  static std::vector<std::unique_ptr<Binding>> bindings;
  // Held by pointer so that growth of the vector does not move a Binding whose address callbacks
  // hold.
  bindings.push_back(std::make_unique<Binding>(connection.get(), shortcut, std::move(on_bound),
                                               std::move(on_keys_changed),
                                               std::move(on_activated)));
  bindings.back()->start(timeout_seconds);
}

}  // namespace kestrow::platform
