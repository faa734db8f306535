"""Desktop services the program looks for on the session bus, played by the
tests with the services' real interfaces: the StatusNotifierWatcher, which a
panel that shows status icons runs (here also the panel, its host), and the
desktop portal's Settings, which tells programs the desktop's colour scheme.

Each double runs on a connection and a thread of its own, so that the program
meets it as it meets the real service: it takes its bus name when started and
leaves the bus when stopped, as a panel or portal that ends does.
conftest.py makes the fixtures (`status_watcher`, `settings_portal`)
available to every test.
"""

from __future__ import annotations

import threading
from dataclasses import dataclass

import gi
import pytest

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import BusThread, bus_name_has_owner, wait_until  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SETTINGS_INTERFACE = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"
COLOUR_SCHEME = "color-scheme"
DARK, LIGHT, NO_PREFERENCE = 1, 2, 0

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""

SETTINGS_XML = """<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadAll">
    <arg name="namespaces" type="as" direction="in"/>
    <arg name="value" type="a{sa{sv}}" direction="out"/>
  </method>
  <method name="Read">
    <arg name="namespace" type="s" direction="in"/><arg name="key" type="s" direction="in"/>
    <arg name="value" type="v" direction="out"/>
  </method>
  <method name="ReadOne">
    <arg name="namespace" type="s" direction="in"/><arg name="key" type="s" direction="in"/>
    <arg name="value" type="v" direction="out"/>
  </method>
  <signal name="SettingChanged">
    <arg name="namespace" type="s"/><arg name="key" type="s"/><arg name="value" type="v"/>
  </signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""


class BusError(Exception):
    """An error answer of a double, with the D-Bus error's name."""

    def __init__(self, name: str, message: str) -> None:
        super().__init__(message)
        self.name = name


class BusDouble(BusThread):
    """One bus name with one object, served on a connection and a thread of
    its own; subclasses answer its methods and properties."""

    name = ""
    path = ""
    xml = ""

    def __init__(self) -> None:
        if bus_name_has_owner(self.name):
            raise RuntimeError(f"{self.name} is already served on this session bus")
        self.calls: list[tuple[str, str, tuple]] = []  # (sender, method, arguments)
        self._changed = threading.Condition()
        super().__init__()
        wait_until(lambda: bus_name_has_owner(self.name), 15, f"{self.name} to be served")

    def connected(self, connection: Gio.DBusConnection) -> None:
        interface = Gio.DBusNodeInfo.new_for_xml(self.xml).interfaces[0]
        connection.register_object(self.path, interface, self._on_method, self._on_property, None)
        (answer,) = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            GLib.Variant("(su)", (self.name, 4)), GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 15000,
            None).unpack()
        if answer != 1:
            raise RuntimeError(f"{self.name} could not be taken (RequestName answered {answer})")

    def _on_method(self, _connection, sender, _path, _interface, method, parameters, invocation) -> None:
        arguments = parameters.unpack()
        with self._changed:
            self.calls.append((sender, method, arguments))
            self._changed.notify_all()
        try:
            reply = self.answer(sender, method, arguments)
        except BusError as error:
            invocation.return_dbus_error(error.name, str(error))
            return
        except Exception as error:  # told to the caller as the service's error
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", str(error))
            return
        invocation.return_value(reply)

    def _on_property(self, _connection, _sender, _path, _interface, name):
        return self.property(name)

    def answer(self, sender: str, method: str, arguments: tuple) -> GLib.Variant | None:
        raise NotImplementedError

    def property(self, name: str) -> GLib.Variant | None:
        return None

    def emit(self, signal: str, parameters: GLib.Variant | None) -> None:
        interface = Gio.DBusNodeInfo.new_for_xml(self.xml).interfaces[0].name
        self.connection.emit_signal(None, self.path, interface, signal, parameters)

    def wait_for_call(self, method: str, count: int = 1, timeout: float = 15.0) -> tuple[str, tuple]:
        """The `count`-th call of `method` so far: (sender, arguments)."""
        def find():
            with self._changed:
                found = [(sender, arguments) for sender, name, arguments in self.calls if name == method]
            return found[count - 1] if len(found) >= count else None

        return wait_until(find, timeout, f"{count} call(s) of {self.name} {method}",
                          observe=lambda: list(self.calls))

    def stop(self) -> None:
        """Leaves the bus, as a service that ends does."""
        self.end_thread()
        wait_until(lambda: not bus_name_has_owner(self.name), 15, f"{self.name} to leave the bus")


@dataclass(frozen=True)
class RegisteredItem:
    """An item the watcher was told of: who told it, and the name given."""

    sender: str
    service: str


class StatusNotifierWatcher(BusDouble):
    """The watcher of a panel that shows status icons, with that panel
    registered as its host."""

    name = WATCHER
    path = WATCHER_PATH
    xml = WATCHER_XML

    def __init__(self) -> None:
        self.items: list[RegisteredItem] = []
        super().__init__()

    def answer(self, sender, method, arguments):
        if method == "RegisterStatusNotifierItem":
            (service,) = arguments
            self.items.append(RegisteredItem(sender, service))
            self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        return None

    def property(self, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [item.service for item in self.items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}.get(name)

    def wait_for_item(self, count: int = 1) -> RegisteredItem:
        """The `count`-th item registered."""
        self.wait_for_call("RegisterStatusNotifierItem", count)
        return self.items[count - 1]


class SettingsPortal(BusDouble):
    """The desktop portal's Settings interface, with the colour scheme a test
    sets and changes. Version 1 (xdg-desktop-portal before 1.18, Debian 12's)
    has no ReadOne, and its Read wraps the value in one more variant."""

    name = PORTAL
    path = PORTAL_PATH
    xml = SETTINGS_XML

    def __init__(self, colour_scheme: int, version: int = 2) -> None:
        self.colour_scheme = colour_scheme
        self.version = version
        super().__init__()

    def _value(self, namespace: str, key: str) -> GLib.Variant:
        if (namespace, key) != (APPEARANCE, COLOUR_SCHEME):
            raise KeyError(f"no setting {namespace} {key}")
        return GLib.Variant("u", self.colour_scheme)

    def answer(self, sender, method, arguments):
        if method == "ReadOne":
            if self.version < 2:
                raise BusError("org.freedesktop.DBus.Error.UnknownMethod", "No such method ReadOne")
            return GLib.Variant("(v)", (self._value(*arguments),))
        if method == "Read":  # the first version's answer, wrapped once more
            return GLib.Variant("(v)", (GLib.Variant("v", self._value(*arguments)),))
        return GLib.Variant("(a{sa{sv}})", ({APPEARANCE: {COLOUR_SCHEME: self._value(APPEARANCE, COLOUR_SCHEME)}},))

    def property(self, name):
        return GLib.Variant("u", self.version) if name == "version" else None

    def change_colour_scheme(self, colour_scheme: int) -> None:
        """The user switches the desktop's style."""
        self.colour_scheme = colour_scheme
        self.emit("SettingChanged", GLib.Variant("(ssv)", (APPEARANCE, COLOUR_SCHEME,
                                                            GLib.Variant("u", colour_scheme))))


@pytest.fixture
def status_watcher():
    """Starts the watcher with `status_watcher()`; stopped after the test."""
    started: list[StatusNotifierWatcher] = []

    def start() -> StatusNotifierWatcher:
        watcher = StatusNotifierWatcher()
        started.append(watcher)
        return watcher

    yield start
    for watcher in started:
        if bus_name_has_owner(WATCHER) and watcher._thread.is_alive():
            watcher.stop()


@pytest.fixture
def settings_portal():
    """Starts the portal with `settings_portal(scheme, version)`; stopped after the test."""
    started: list[SettingsPortal] = []

    def start(colour_scheme: int, version: int = 2) -> SettingsPortal:
        portal = SettingsPortal(colour_scheme, version)
        started.append(portal)
        return portal

    yield start
    for portal in started:
        if portal._thread.is_alive():
            portal.stop()
