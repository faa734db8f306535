"""Who the bench starts, and how each one is started, reached and asked to
send an event."""

from __future__ import annotations

import os
import shutil
import signal
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

APP_ID = "com.kestrow.desktop"
APP_OBJECT_PATH = "/com/kestrow/desktop"


@dataclass(frozen=True)
class Launch:
    argv: list[str]
    env: dict[str, str]


@dataclass(frozen=True)
class Contender:
    name: str
    description: str
    # The contender whose figures this one's are divided by ("" for none).
    reference: str
    # How the page reaches native code: "kestrow" (the program's bridge),
    # "scheme" (the floor's constant custom scheme) or "none".
    bridge: str
    # How native code sends the page an event: "tap" (the program's app
    # action on the session bus), "signal" (SIGUSR1 to the floor) or "none".
    events: str
    launch: Callable[[str, Path], Launch]
    env: dict[str, str] = field(default_factory=dict)
    # Whether the page gets a stand-in of the program's page interface
    # (page/desktop_interface.js), so that the application runs its desktop
    # features as it does in the program.
    desktop_interface: bool = False
    # Whether it opens a window of its own for the page's window.open (the
    # program's viewer windows); the floors open none.
    viewers: bool = False


def kestrow(executable: Path, name: str, description: str, reference: str,
            env: dict[str, str] | None = None) -> Contender:
    def launch(url: str, _home: Path) -> Launch:
        return Launch([str(executable)], {"KESTROW_DESKTOP_URL": url})

    return Contender(name, description, reference, "kestrow", "tap", launch, env or {}, viewers=True)


def floor(executable: Path, name: str, description: str, reference: str, flags: list[str],
          desktop_interface: bool = False) -> Contender:
    def launch(url: str, _home: Path) -> Launch:
        return Launch([str(executable), *flags, url], {})

    return Contender(name, description, reference, "scheme", "signal", launch,
                     desktop_interface=desktop_interface)


def find_chromium() -> str | None:
    return shutil.which("chromium")


def chromium(executable: str, reference: str) -> Contender:
    def launch(url: str, home: Path) -> Launch:
        return Launch(
            [executable, f"--app={url}", f"--user-data-dir={home / 'chromium-profile'}",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--no-sandbox", "--window-size=1280,820"],
            {},
        )

    return Contender("chromium", "Chromium in app mode (Debian's package), for scale", reference,
                     "none", "none", launch)


class EventSender:
    """Makes native code send the page one "kestrow:command" event."""

    def __init__(self, contender: Contender, pid: int, bus_address: str) -> None:
        self.kind = contender.events
        self.pid = pid
        self._connection = None
        if self.kind == "tap":
            # In-process D-Bus, so the figure holds no process start-up of a
            # command-line client.
            from gi.repository import Gio

            self._connection = Gio.DBusConnection.new_for_address_sync(
                bus_address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None,
            )

    def send(self, sequence: int) -> float:
        """Sends event `sequence` and gives the wall-clock moment (ms) it left
        the bench: the call's parameters are built first, so the figure holds
        the delivery, not the bench's own Python."""
        if self.kind == "signal":
            sent = time.time() * 1000
            os.kill(self.pid, signal.SIGUSR1)
            return sent
        if self.kind == "tap":
            from gi.repository import Gio, GLib

            target = GLib.Variant("a{ss}", {"path": f"/tasks/{sequence}"})
            parameters = GLib.Variant("(sava{sv})", ("tap", [target], {}))
            sent = time.time() * 1000
            self._connection.call_sync(APP_ID, APP_OBJECT_PATH, "org.gtk.Actions", "Activate", parameters,
                                       None, Gio.DBusCallFlags.NONE, 5000, None)
            return sent
        raise RuntimeError(f"contender cannot send events ({self.kind})")

    def bus_round_trip_ms(self) -> float | None:
        """One call of the program's org.gtk.Actions.List, which its main
        loop answers without doing anything: the cost of reaching the program
        over the bus, which the tap action's delivery includes."""
        if self.kind != "tap":
            return None
        from gi.repository import Gio

        start = time.perf_counter()
        self._connection.call_sync(APP_ID, APP_OBJECT_PATH, "org.gtk.Actions", "List", None, None,
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return (time.perf_counter() - start) * 1000

    def close(self) -> None:
        if self._connection is not None:
            self._connection.close_sync(None)
            self._connection = None
