"""Reading and operating the program's pages as a screen reader does, through
AT-SPI.

What the engine needs (WebKitGTK 2.50, GTK 3, X11) for a page's content to be
on AT-SPI:

* an accessibility bus: a dbus-daemon with at-spi2's accessibility.conf. This
  module starts one of the test's own on a socket in a private folder; the
  registry (at-spi2-registryd) is started on it by D-Bus activation;
* the GTK accessibility bridge in the program's process: NO_AT_BRIDGE must be
  absent from its environment;
* the bus's address in AT_SPI_BUS_ADDRESS. The GTK bridge reads it first, and
  so does the engine's UI process, which hands it to its web process; the
  web process connects to that bus itself and registers the page's tree
  there. The web view is an AT-SPI socket whose one child (given by
  GetChildAtIndex, not GetChildren) is the web process's tree.

Without AT_SPI_BUS_ADDRESS, the engine asks org.a11y.Bus on the session bus
(GetAddress), which D-Bus activates at-spi-bus-launcher with the session
daemon's environment: no XDG_RUNTIME_DIR, so its socket is ~/.cache/at-spi/bus,
one path that every concurrent session of the same user overwrites.

The tree is read with plain D-Bus calls (Gio) on that bus, without
libatspi's process-wide connection and cache: every read sees the page as it
is now, and each test can have a bus of its own.

    bus = AccessibilityBus.start(display)
    program = launcher(**bus.launch_env())
    reader = bus.reader(program.pid)
    reader.wait_for_text("Can't reach kestrow", window_title="kestrow")
    reader.page_texts("kestrow")      # [(role, name, text, states), ...]
    reader.press("Try Again")
    reader.wait_for(text="Trying again…")
    bus.stop()
"""

from __future__ import annotations

import os
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Iterable

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402  (Atspi only for its role and state names)

from harness import wait_until  # noqa: E402

ACCESSIBILITY_CONFIG = "/usr/share/defaults/at-spi2/accessibility.conf"
REGISTRY = "org.a11y.atspi.Registry"
ROOT_PATH = "/org/a11y/atspi/accessible/root"
NULL_PATH = "/org/a11y/atspi/null"
ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
ACTION = "org.a11y.atspi.Action"
EDITABLE_TEXT = "org.a11y.atspi.EditableText"
COMPONENT = "org.a11y.atspi.Component"
CALL_TIMEOUT_MS = 5000


# The bus


class AccessibilityBus:
    """An accessibility bus of the test's own: a dbus-daemon with at-spi2's
    accessibility configuration, listening on a socket in a private folder.
    The registry (at-spi2-registryd) is started on it by D-Bus activation
    when the program first registers. Nothing on the session bus is used:
    the program is given the address in AT_SPI_BUS_ADDRESS, which both the
    GTK bridge and the engine read before anything else."""

    def __init__(self, process: subprocess.Popen, address: str, runtime_dir: Path) -> None:
        self.process = process
        self.address = address
        self.runtime_dir = runtime_dir
        self._connection: Gio.DBusConnection | None = None

    @classmethod
    def start(cls, display=None, runtime_dir: Path | None = None, timeout: float = 15.0) -> "AccessibilityBus":
        """Starts the bus (`display`, a harness Display, gives the environment
        of the registry it starts; None takes the test process's)."""
        env = dict(display.env) if display is not None else dict(os.environ)
        runtime_dir = Path(runtime_dir or tempfile.mkdtemp(prefix="a11y-"))
        runtime_dir.mkdir(mode=0o700, parents=True, exist_ok=True)
        os.chmod(runtime_dir, 0o700)
        socket = runtime_dir / "bus"
        address = f"unix:path={socket}"
        # The registry, started by this bus, finds it by this variable.
        env["AT_SPI_BUS_ADDRESS"] = address
        env["XDG_RUNTIME_DIR"] = str(runtime_dir)
        read_end, write_end = os.pipe()
        process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={ACCESSIBILITY_CONFIG}", "--nofork",
             f"--address={address}", f"--print-address={write_end}"],
            pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(runtime_dir / "bus.log", "wb"), start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reader:
            printed = reader.readline().decode().strip()  # the daemon listens once it prints
        if not printed:
            process.kill()
            process.wait()
            raise RuntimeError(f"the accessibility bus didn't start; see {runtime_dir / 'bus.log'}")
        bus = cls(process, printed, runtime_dir)
        bus.connection  # connects, so a broken bus fails here
        return bus

    @property
    def connection(self) -> Gio.DBusConnection:
        if self._connection is None or self._connection.is_closed():
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self._connection = Gio.DBusConnection.new_for_address_sync(self.address, flags, None, None)
        return self._connection

    def launch_env(self) -> dict[str, str | None]:
        """Changes to the program's environment (harness Launcher arguments;
        None removes a variable): the GTK bridge on, and the bus named."""
        return {"NO_AT_BRIDGE": None, "AT_SPI_BUS_ADDRESS": self.address}

    def reader(self, app: int | str) -> "PageReader":
        """A reader for the program with this process id (or accessible name,
        e.g. "kestrow-desktop")."""
        return PageReader(self.connection, app)

    def stop(self) -> None:
        if self._connection is not None and not self._connection.is_closed():
            self._connection.close_sync(None)
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


def start_accessibility(display=None) -> tuple[AccessibilityBus, dict[str, str | None]]:
    """Starts the accessibility bus; gives it and the program's environment changes."""
    bus = AccessibilityBus.start(display)
    return bus, bus.launch_env()


# The tree


@dataclass(frozen=True)
class Ref:
    bus_name: str
    path: str


@dataclass
class Node:
    role: str
    name: str
    text: str
    states: frozenset[str]
    ref: Ref = field(repr=False)
    interfaces: frozenset[str] = field(repr=False, default=frozenset())
    depth: int = 0

    @property
    def enabled(self) -> bool:
        return "enabled" in self.states and "sensitive" in self.states

    def as_tuple(self) -> tuple[str, str, str, frozenset[str]]:
        return (self.role, self.name, self.text, self.states)


def _role_name(role: int) -> str:
    try:
        return Atspi.role_get_name(Atspi.Role(role)) or str(role)
    except ValueError:
        return str(role)


def _state_names(words: Iterable[int]) -> frozenset[str]:
    names = set()
    for index, word in enumerate(words):
        for bit in range(32):
            if word & (1 << bit):
                value = index * 32 + bit
                try:
                    names.add(Atspi.StateType(value).value_nick)
                except ValueError:
                    names.add(str(value))
    return frozenset(names)


class PageReader:
    """Reads one program's windows on the accessibility bus."""

    def __init__(self, connection: Gio.DBusConnection, app: int | str) -> None:
        self.connection = connection
        self.app = app

    # D-Bus

    def _call(self, ref: Ref, interface: str, method: str, args: GLib.Variant | None = None,
              reply: str | None = None):
        result = self.connection.call_sync(
            ref.bus_name, ref.path, interface, method, args,
            GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NO_AUTO_START,
            CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def _property(self, ref: Ref, interface: str, name: str):
        return self._call(ref, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def _children(self, ref: Ref) -> list[Ref]:
        children = self._call(ref, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]
        if not children:
            # The web view is a socket: the GTK bridge names its one child, the
            # web process's tree, only through GetChildAtIndex.
            count = self._property(ref, ACCESSIBLE, "ChildCount")
            children = [self._call(ref, ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (i,)), "((so))")[0]
                        for i in range(count)]
        return [Ref(b, p) for b, p in children if p != NULL_PATH]

    def _pid(self, bus_name: str) -> int | None:
        try:
            return self.connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (bus_name,)), GLib.VariantType("(u)"),
                Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]
        except GLib.Error:
            return None

    def node(self, ref: Ref, depth: int = 0) -> Node:
        role = self._call(ref, ACCESSIBLE, "GetRole", None, "(u)")[0]
        name = self._property(ref, ACCESSIBLE, "Name")
        states = _state_names(self._call(ref, ACCESSIBLE, "GetState", None, "(au)")[0])
        interfaces = frozenset(self._call(ref, ACCESSIBLE, "GetInterfaces", None, "(as)")[0])
        text = ""
        if TEXT in interfaces:
            text = self._call(ref, TEXT, "GetText", GLib.Variant("(ii)", (0, -1)), "(s)")[0]
        return Node(_role_name(role), name, text, states, ref, interfaces, depth)

    # Finding the program, its windows and their pages

    def applications(self) -> list[tuple[Ref, str, int | None]]:
        apps = []
        for ref in self._children(Ref(REGISTRY, ROOT_PATH)):
            try:
                name = self._property(ref, ACCESSIBLE, "Name")
            except GLib.Error:
                continue
            apps.append((ref, name, self._pid(ref.bus_name)))
        return apps

    def application(self) -> Ref | None:
        for ref, name, pid in self.applications():
            if self.app == pid or self.app == name:
                return ref
        return None

    def windows(self) -> list[tuple[str, Ref]]:
        """The program's windows on the bus: (title, ref)."""
        app = self.application()
        if app is None:
            return []
        return [(self._property(ref, ACCESSIBLE, "Name"), ref) for ref in self._children(app)]

    def window(self, title: str | None = None) -> Ref | None:
        for name, ref in self.windows():
            if title is None or name == title:
                return ref
        return None

    def document(self, window_title: str | None = None) -> Ref | None:
        """The page's document (role "document web") in the window, found
        breadth first (an iframe's document lies under it)."""
        window = self.window(window_title)
        if window is None:
            return None
        queue = [window]
        while queue:
            ref = queue.pop(0)
            if self._call(ref, ACCESSIBLE, "GetRole", None, "(u)")[0] == int(Atspi.Role.DOCUMENT_WEB):
                return ref
            queue.extend(self._children(ref))
        return None

    def nodes(self, window_title: str | None = None) -> list[Node]:
        """Every node of the window's page, in document order (the document first)."""
        document = self.document(window_title)
        if document is None:
            return []
        found: list[Node] = []

        def walk(ref: Ref, depth: int) -> None:
            found.append(self.node(ref, depth))
            for child in self._children(ref):
                walk(child, depth + 1)

        walk(document, 0)
        return found

    def page_texts(self, window_title: str | None = None) -> list[tuple[str, str, str, frozenset[str]]]:
        """(role, name, text, states) of each node of the page that has a name
        or text of its own."""
        return [n.as_tuple() for n in self.nodes(window_title) if n.name or n.text.strip("\ufffc ")]

    def find(self, name: str | None = None, role: str | None = None, text: str | None = None,
             window_title: str | None = None) -> Node | None:
        for n in self.nodes(window_title):
            if ((name is None or n.name == name) and (role is None or n.role == role)
                    and (text is None or n.text == text)):
                return n
        return None

    # Waiting

    def wait_for(self, name: str | None = None, role: str | None = None, text: str | None = None,
                 window_title: str | None = None, timeout: float = 15.0) -> Node:
        def look() -> Node | None:
            try:
                return self.find(name, role, text, window_title)
            except GLib.Error:
                return None  # a node went away while it was read: the page changed

        return wait_until(look, timeout, f"a node name={name!r} role={role!r} text={text!r}",
                     observe=lambda: self._safe_texts(window_title))

    def wait_for_text(self, text: str, window_title: str | None = None, timeout: float = 15.0) -> Node:
        """Waits for a node whose name or text is `text`."""
        def look() -> Node | None:
            try:
                return next((n for n in self.nodes(window_title) if text in (n.name, n.text)), None)
            except GLib.Error:
                return None

        return wait_until(look, timeout, f"{text!r} on the page", observe=lambda: self._safe_texts(window_title))

    def _safe_texts(self, window_title: str | None):
        try:
            return self.page_texts(window_title)
        except GLib.Error as error:
            return f"<{error.message}>"

    # Acting

    def press(self, label: str, window_title: str | None = None, timeout: float = 15.0) -> Node:
        """Presses the control named `label` (a button, a link) with its
        first action, as a screen reader's "activate" does. Waits for it to
        be there and enabled; refuses a disabled one after the timeout."""
        def ready() -> Node | None:
            try:
                n = next((n for n in self.nodes(window_title) if n.name == label and ACTION in n.interfaces), None)
            except GLib.Error:
                return None
            return n if n is not None and n.enabled else None

        target = wait_until(ready, timeout, f"an enabled control labelled {label!r}",
                       observe=lambda: self._safe_texts(window_title))
        done = self._call(target.ref, ACTION, "DoAction", GLib.Variant("(i)", (0,)), "(b)")[0]
        if not done:
            raise RuntimeError(f"the control labelled {label!r} refused its action")
        return target

    def type_into(self, label: str, text: str, display, x_window: int | None = None,
                  window_title: str | None = None, timeout: float = 15.0) -> Node:
        """Replaces the contents of the text field named `label` as a user
        does: the field takes the focus (the engine offers no EditableText),
        then the keyboard selects all and types `text` (xdotool on `display`,
        a harness Display; `x_window`, if given, is activated first). Waits
        until the field shows `text`."""
        def ready() -> Node | None:
            try:
                return next((n for n in self.nodes(window_title)
                             if n.name == label and TEXT in n.interfaces and "editable" in n.states), None)
            except GLib.Error:
                return None

        target = wait_until(ready, timeout, f"an editable field labelled {label!r}",
                       observe=lambda: self._safe_texts(window_title))
        if x_window is not None:
            display.activate(x_window)
        if not self._call(target.ref, COMPONENT, "GrabFocus", None, "(b)")[0]:
            raise RuntimeError(f"the field labelled {label!r} didn't take the focus")
        wait_until(lambda: "focused" in self.node(target.ref).states, timeout, f"{label!r} to have the focus")
        display.run("xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace")
        if text:
            display.run("xdotool", "type", "--clearmodifiers", "--delay", "5", "--", text)
        return wait_until(lambda: (n := self.node(target.ref)).text == text and n, timeout,
                     f"{label!r} to show {text!r}", observe=lambda: self.node(target.ref).text)
