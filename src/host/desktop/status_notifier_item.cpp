/*
 * Exports two D-Bus objects on the application's session-bus connection, the icon and its menu,
 * and tells the desktop's watcher that they exist. start builds a heap-allocated Parts whose
 * address goes to GDBus as callback data, so that object must stay where it is until its
 * destructor has cancelled and unregistered everything. A watcher appearing leads to registration,
 * a successful registration to a query for hosts, and the two results together decide shown. Calls
 * from hosts come in through one method and one property callback, are split by interface name,
 * and are answered from the setup and the current look. show_look changes that look and signals
 * what hosts have to refresh.
 */
#include "host/desktop/status_notifier_item.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#include "host/application/application.h"
#include "platform/c_boundary.h"
#include "platform/dbus_calls.h"
#include "platform/dbus_subscription.h"
#include "platform/gobject_ptr.h"
#include "platform/standard_error.h"

namespace kestrow::host {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
// Registration passes the watcher a bus name and no path, so the object has to sit at this
// conventional path to be found. The menu's path is different: hosts read it from the Menu
// property.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* menu_path = "/MenuBar";

// The interfaces as hosts call them: StatusNotifierItem's
// (with KDE's ProvideXdgActivationToken, which Plasma calls on Wayland
// before Activate) and the dbusmenu protocol's version 3.
constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// The menu's layout never changes while the program runs.
constexpr guint32 menu_revision = 1;

// An empty array has no element to take its type from, so the type is spelled out. The result is a
// floating reference, which the reply or the tuple it is put into takes over.
GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// Everything behind the public class, and the user data of the GDBus callbacks. Those callbacks
// hold a plain pointer or reference to it, so it lives on the heap: moving the unique_ptr from
// start into the item leaves its address unchanged.
struct StatusNotifierItem::Parts {
  // Owned.
  StatusItemSetup setup;
  // Held with a reference of its own, because the destructor still needs the connection to
  // unregister the objects.
  platform::GObjectPtr<GDBusConnection> connection;
  // Shared by the calls to the watcher, so one cancel in the destructor reaches those still
  // waiting for a reply.
  platform::GObjectPtr<GCancellable> cancellable =
      platform::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GDBusNodeInfo* interfaces = nullptr;
  std::string bus_name;
  // For this and the next three ids, 0 means that nothing was set up. The destructor relies on
  // that to clean up after a start that stopped halfway.
  guint name_owner_id = 0;
  guint watch_id = 0;
  guint item_registration = 0;
  guint menu_registration = 0;
  platform::DBusSubscription host_registered;
  platform::DBusSubscription host_unregistered;

  // What the bus has told.
  bool watcher_has_item = false;
  // The watcher's last answer about hosts. It goes back to false when the watcher leaves the bus,
  // as the answer went with it.
  bool host_present = false;
  StatusIconLook look;
  // Kept between two separate calls: ProvideXdgActivationToken fills it, and the next Activate
  // takes it out.
  std::optional<std::string> activation_token;

  // Detaches this object from the bus before its members go. The body runs while the connection
  // member is still alive, which the unregister calls need.
  ~Parts() {
    // Replies still pending now end as cancelled. Their callbacks run later, when this object is
    // gone, and recognise the cancellation before touching it.
    g_cancellable_cancel(cancellable.get());
    host_registered.reset();
    host_unregistered.reset();
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    if (item_registration != 0)
      g_dbus_connection_unregister_object(connection.get(), item_registration);
    if (menu_registration != 0)
      g_dbus_connection_unregister_object(connection.get(), menu_registration);
    // No call takes the item back from the watcher. Giving up the bus name is what shows it that
    // the item has gone, even while the connection itself stays open for the application.
    if (name_owner_id != 0) g_bus_unown_name(name_owner_id);
    if (interfaces) g_dbus_node_info_unref(interfaces);
  }

  // Item properties.

  GVariant* item_property(std::string_view name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(setup.id.c_str());
    if (name == "Title") return g_variant_new_string(setup.title.c_str());
    if (name == "Status")
      return g_variant_new_string(look.needs_attention ? "NeedsAttention" : "Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string(setup.icon_name.c_str());
    // KDE's addition, which LXQt's panel asks for (and reports an error for
    // an item without): empty, as the icon is in the desktop's own theme.
    if (name == "IconThemePath") return g_variant_new_string("");
    if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
      return g_variant_new_string("");
    if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
      return no_pixmaps();
    // The four parts are an icon name, icon pixels, a title and a text. The first two stay empty,
    // so the tooltip consists of the setup's title and, below it, the look's text.
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), setup.title.c_str(),
                           look.tooltip_text.c_str());
    // A click activates the item, and the menu is for the other button.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(menu_path);
    // Reached for a name that none of the cases above matched.
    return nullptr;
  }

  // Methods without a case of their own, such as ContextMenu and Scroll, get the same empty reply
  // and do nothing more, so the host isn't left waiting for its timeout. The click position that
  // Activate carries isn't read.
  void item_method(std::string_view method, GVariant* parameters,
                   GDBusMethodInvocation* invocation) {
    if (method == "ProvideXdgActivationToken") {
      const gchar* token = nullptr;
      g_variant_get(parameters, "(&s)", &token);
      // The token is copied, since the unpacked pointer belongs to the parameters. An empty string
      // counts as no token, and a newer token replaces one that wasn't used.
      activation_token = token && *token ? std::optional<std::string>(token) : std::nullopt;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The host is answered first: what activation does may end the program.
    if (method == "Activate" && setup.activated)
      setup.activated(std::exchange(activation_token, std::nullopt));
  }

  // The menu: the root (id 0) and one item per entry, numbered from 1.

  bool known_item(gint32 id) const {
    return id >= 0 && static_cast<std::size_t>(id) <= setup.menu.size();
  }

  // Requires an id that passed known_item, because the entry is indexed without another check. Id
  // 0 is the root and has no entry, so id 2 reads setup.menu[1]. Separators take up an id as well,
  // which keeps ids and positions in step.
  GVariant* menu_item_properties(gint32 id) const {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    if (id == 0) {
      g_variant_builder_add(&properties, "{sv}", "children-display",
                            g_variant_new_string("submenu"));
    } else if (const StatusItemMenuEntry& entry = setup.menu[static_cast<std::size_t>(id - 1)];
               entry.label.empty()) {
      g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
    } else {
      g_variant_builder_add(&properties, "{sv}", "label",
                            g_variant_new_string(entry.label.c_str()));
      g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
      g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&properties);
  }

  // Builds one node as id, properties and children. The menu is a single level deep: the root adds
  // its entries with with_children false, which ends the recursion, and an entry's own child list
  // is empty. Each child is wrapped in a variant, as the protocol's av type requires.
  GVariant* menu_layout(gint32 id, bool with_children) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && with_children)
      for (std::size_t index = 1; index <= setup.menu.size(); ++index)
        g_variant_builder_add(&children, "v", menu_layout(static_cast<gint32>(index), false));
    // Passing the builder to g_variant_new finishes it and uses it up, so it needs no cleanup of
    // its own.
    return g_variant_new("(i@a{sv}av)", id, menu_item_properties(id), &children);
  }

  // Each branch answers the invocation exactly once, with a value or an error, and then returns.
  // An answer gives up the invocation, so a second one on the same path would use an object that
  // is no longer ours.
  void menu_method(std::string_view method, GVariant* parameters,
                   GDBusMethodInvocation* invocation) {
    auto unknown_item = [invocation](gint32 id) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no menu item %d", id);
    };
    if (method == "GetLayout") {
      gint32 parent = 0;
      gint32 depth = -1;
      // The nullptr skips the requested property names; the reply carries whatever
      // menu_item_properties gives for the item.
      g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
      if (!known_item(parent)) return unknown_item(parent);
      // Depth 0 asks for the node alone. Any other depth, including -1 for no limit, gives the
      // same result here, because there is just one level below the root. The revision is a
      // constant, so a menu that could change would need a counter here and a signal to announce
      // the change.
      return g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(u@(ia{sv}av))", menu_revision, menu_layout(parent, depth != 0)));
    }
    if (method == "GetGroupProperties") {
      GVariantIter* ids = nullptr;
      g_variant_get(parameters, "(aias)", &ids, nullptr);
      GVariantBuilder found;
      g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
      // No ids asks for every item's.
      const bool every = g_variant_iter_n_children(ids) == 0;
      gint32 id = 0;
      // Counts from 0 to include the root. The id list is empty in this case, so the loop below
      // adds nothing and no item appears twice. With three entries, an empty request returns ids 0
      // to 3.
      if (every)
        for (std::size_t index = 0; index <= setup.menu.size(); ++index)
          g_variant_builder_add(&found, "(i@a{sv})", static_cast<gint32>(index),
                                menu_item_properties(static_cast<gint32>(index)));
      // Unknown ids are left out of the reply instead of failing the whole request: with three
      // entries, asking for 2 and 9 returns item 2.
      while (g_variant_iter_next(ids, "i", &id))
        if (known_item(id))
          g_variant_builder_add(&found, "(i@a{sv})", id, menu_item_properties(id));
      g_variant_iter_free(ids);
      return g_dbus_method_invocation_return_value(invocation,
                                                   g_variant_new("(a(ia{sv}))", &found));
    }
    if (method == "GetProperty") {
      gint32 id = 0;
      const gchar* name = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &name);
      if (!known_item(id)) return unknown_item(id);
      // The dictionary arrives as a floating reference. Sinking it turns that into a real one,
      // which the smart pointer can release after the lookup.
      platform::GUniquePtr<GVariant> properties(g_variant_ref_sink(menu_item_properties(id)));
      platform::GUniquePtr<GVariant> value(g_variant_lookup_value(properties.get(), name, nullptr));
      if (!value)
        return g_dbus_method_invocation_return_error(
            invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s", name);
      // The method's result is itself a variant, so the value found is wrapped again. The new
      // tuple takes its own reference, and the local one is dropped on return.
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    }
    if (method == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      if (!known_item(id)) return unknown_item(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      // The host is answered first: what an item does may end the program.
      if (std::string_view(event) == "clicked") choose(id);
      return;
    }
    if (method == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      // Clicks are gathered first and carried out after the reply, for the same reason as in
      // Event. This also lets the loop finish reading the parameters before any callback runs.
      std::vector<gint32> clicked;
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 id = 0;
      const gchar* event = nullptr;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
        // An unknown id is reported back without stopping the rest. With three entries, the events
        // 1 clicked, 9 clicked and 2 hovered return the error list [9] and run entry 1.
        if (!known_item(id))
          g_variant_builder_add(&errors, "i", id);
        else if (std::string_view(event) == "clicked")
          clicked.push_back(id);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
      for (gint32 chosen : clicked) choose(chosen);
      return;
    }
    // The answer is that no update is needed, since the layout a host has already fetched stays
    // valid.
    if (method == "AboutToShow")
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    if (method == "AboutToShowGroup")
      return g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    // The method name is a string_view, which need not end in a null byte, so it is copied into a
    // string before %s reads it.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", std::string(method).c_str());
  }

  GVariant* menu_property(std::string_view name) const {
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }

  // Callers check the id with known_item first; here just the root is sorted out, which can be
  // clicked but has no entry. An entry without a callback, such as a separator, is passed over,
  // because calling an empty std::function throws.
  void choose(gint32 id) {
    if (id <= 0) return;
    const StatusItemMenuEntry& entry = setup.menu[static_cast<std::size_t>(id - 1)];
    if (entry.chosen) entry.chosen();
  }

  // A null destination broadcasts the signal to whoever listens. A floating parameters value is
  // taken over by the call, and null stands for a signal without arguments. A failure is reported
  // and otherwise ignored.
  void emit(const char* path, const char* interface, const char* signal, GVariant* parameters) {
    platform::GUniquePtr<GError> error;
    if (!g_dbus_connection_emit_signal(connection.get(), nullptr, path, interface, signal,
                                       parameters, platform::GErrorOut(error)))
      platform::tell({"couldn't update the status icon: ", error->message});
  }

  // The watcher.

  void register_with_watcher() {
    g_dbus_connection_call(connection.get(), watcher_name, watcher_path, watcher_interface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable.get(),
                           &Parts::on_registered, this);
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    platform::GUniquePtr<GError> error;
    platform::GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(
        G_DBUS_CONNECTION(source), result, platform::GErrorOut(error)));
    // A cancelled call still gets its callback, possibly after Parts was destroyed. This check
    // therefore has to stay ahead of the first use of data.
    if (platform::cancelled(error.get())) return;
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the status icon's registration failed", [&] {
      if (!reply) {
        platform::tell({"the desktop's status icon watcher refused the icon: ", error->message});
        return;
      }
      // Set before the query, and also what lets later host signals through: until the watcher has
      // the item, hosts_changed ignores them, and this first query makes up for those missed.
      self.watcher_has_item = true;
      self.ask_for_hosts();
    });
  }

  // Asks for the reply type (v), so a reply of another shape arrives as an error and on_hosts can
  // unpack it without checking the outer type.
  void ask_for_hosts() {
    g_dbus_connection_call(
        connection.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_interface, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable.get(),
        &Parts::on_hosts, this);
  }

  static void on_hosts(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    platform::GUniquePtr<GError> error;
    platform::GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(
        G_DBUS_CONNECTION(source), result, platform::GErrorOut(error)));
    if (platform::cancelled(error.get())) return;
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the status icon's host query failed", [&] {
      bool present = false;
      if (reply) {
        // Unpacking v hands over a new reference, which owned releases. The inner type is up to
        // the watcher, so it is checked before being read as a boolean; a wrong type or a failed
        // call counts as no host.
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        platform::GUniquePtr<GVariant> owned(value);
        present =
            g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
      }
      self.host_present = present;
    });
  }

  // Also called when the watcher was on the bus before the watch began, which is why start makes
  // no registration call itself.
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*,
                                  gpointer data) noexcept {
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the status icon's watcher appeared", [&] { self.register_with_watcher(); });
  }

  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) noexcept {
    auto& self = *static_cast<Parts*>(data);
    platform::guarded("the status icon's watcher left", [&] {
      self.watcher_has_item = false;
      self.host_present = false;
    });
  }

  // GDBus's object callbacks.

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) noexcept {
    auto& self = *static_cast<Parts*>(data);
    // A failure leaves the call unanswered, and the host's call times out.
    platform::guarded("a status icon call failed", [&] {
      // Both objects share this callback. Two interfaces are registered with it, so whatever isn't
      // the item's belongs to the menu.
      if (std::string_view(interface) == item_interface)
        self.item_method(method, parameters, invocation);
      else
        self.menu_method(method, parameters, invocation);
    });
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                   const gchar* interface, const gchar* name, GError** error,
                                   gpointer data) noexcept {
    auto& self = *static_cast<Parts*>(data);
    GVariant* value = platform::guarded(
        "a status icon property failed", static_cast<GVariant*>(nullptr), [&]() -> GVariant* {
          return std::string_view(interface) == item_interface ? self.item_property(name)
                                                               : self.menu_property(name);
        });
    // GDBus expects either a value or an error from this callback, so a null value must not go
    // back without the error being set.
    if (!value)
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
  }
};

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Parts> parts) : self_(std::move(parts)) {}

// Defined here, where Parts is a complete type, because the header merely declares it and
// unique_ptr has to see the whole type to delete it.
StatusNotifierItem::~StatusNotifierItem() = default;

// Sets things up in the order the watcher depends on: objects first, then the bus name, then the
// watch that triggers registration. Returns null if there is no connection or the objects can't be
// exported. Otherwise it returns before the watcher has answered, so shown is false at first.
std::unique_ptr<StatusNotifierItem> StatusNotifierItem::start(Application& app,
                                                              StatusItemSetup setup) {
  GDBusConnection* connection =
      g_application_get_dbus_connection(G_APPLICATION(app.gtk_application()));
  if (!connection) return nullptr;
  auto parts = std::make_unique<Parts>();
  Parts& self = *parts;
  self.setup = std::move(setup);
  self.connection = platform::GObjectPtr<GDBusConnection>::retain(connection);

  platform::GUniquePtr<GError> error;
  self.interfaces = g_dbus_node_info_new_for_xml(introspection, platform::GErrorOut(error));
  if (!self.interfaces) {
    platform::tell({"couldn't describe the status icon: ", error->message});
    return nullptr;
  }
  // One table serves both objects. It has no property setter, as the properties in the XML are all
  // read-only.
  static const GDBusInterfaceVTable vtable{&Parts::on_method, &Parts::on_get_property, nullptr, {}};
  // The interface names must match those in the XML, since the lookup returns null for a name it
  // doesn't find.
  self.item_registration = g_dbus_connection_register_object(
      connection, item_path, g_dbus_node_info_lookup_interface(self.interfaces, item_interface),
      &vtable, &self, nullptr, platform::GErrorOut(error));
  if (self.item_registration != 0)
    self.menu_registration = g_dbus_connection_register_object(
        connection, menu_path, g_dbus_node_info_lookup_interface(self.interfaces, menu_interface),
        &vtable, &self, nullptr, platform::GErrorOut(error));
  // One check covers both objects: if the item's registration failed, the menu's was not tried and
  // its id is still 0. If just the menu failed, destroying parts on return unregisters the item
  // again.
  if (self.menu_registration == 0) {
    platform::tell(
        {"couldn't put the status icon on the session bus: ", error ? error->message : ""});
    return nullptr;
  }

  // The name StatusNotifierItem asks items to own; the watcher is told it,
  // after asking the bus for it on the same connection, so the bus has
  // given it by the time the watcher looks.
  self.bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  self.name_owner_id =
      g_bus_own_name_on_connection(connection, self.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);

  // Asks the watcher again instead of deriving the answer from the signal. When one of two hosts
  // leaves, the other can still show the icon, so an unregistered host doesn't mean that none is
  // left.
  auto hosts_changed = [&self](GVariant*) {
    if (self.watcher_has_item) self.ask_for_hosts();
  };
  self.host_registered = platform::DBusSubscription(connection,
                                                    {.sender = watcher_name,
                                                     .interface_name = watcher_interface,
                                                     .member = "StatusNotifierHostRegistered",
                                                     .path = watcher_path},
                                                    hosts_changed);
  self.host_unregistered = platform::DBusSubscription(connection,
                                                      {.sender = watcher_name,
                                                       .interface_name = watcher_interface,
                                                       .member = "StatusNotifierHostUnregistered",
                                                       .path = watcher_path},
                                                      hosts_changed);
  self.watch_id = g_bus_watch_name_on_connection(
      connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE, &Parts::on_watcher_appeared,
      &Parts::on_watcher_vanished, &self, nullptr);
  // Uses new because the constructor is private, which std::make_unique couldn't reach.
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(parts)));
}

// Both conditions are needed: a watcher can hold the item while no panel is there to draw it.
bool StatusNotifierItem::shown() const {
  return self_->watcher_has_item && self_->host_present;
}

void StatusNotifierItem::show_look(const StatusIconLook& look) {
  if (look == self_->look) return;
  const bool status_changed = look.needs_attention != self_->look.needs_attention;
  const bool tooltip_changed = look.tooltip_text != self_->look.tooltip_text;
  // Stored before the signals go out, as the status below is read through item_property, and hosts
  // answer NewToolTip by reading the property again.
  self_->look = look;
  if (status_changed) {
    // Going through the property keeps the signal's text and a later read of Status the same: when
    // needs_attention turns true, both say NeedsAttention. The value has to live until
    // g_variant_new has copied the string.
    platform::GUniquePtr<GVariant> status(g_variant_ref_sink(self_->item_property("Status")));
    self_->emit(item_path, item_interface, "NewStatus",
                g_variant_new("(s)", g_variant_get_string(status.get(), nullptr)));
  }
  if (tooltip_changed) self_->emit(item_path, item_interface, "NewToolTip", nullptr);
}

}  // namespace kestrow::host
