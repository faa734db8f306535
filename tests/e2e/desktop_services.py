"""Stand-ins for the desktop services the program talks to, and fixtures for
them: the notification daemon (python-dbusmock's template), a recorder of the
launcher-entry signal, and default handlers for web and mail addresses that
write down what they were asked to open. conftest.py makes the fixtures
(`notification_daemon`, `launcher_entry`, `default_handlers`) available to every
test.
"""

from __future__ import annotations

import subprocess
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import gi
import pytest

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import APP_ID, BusThread, UserHome, bus_name_has_owner, session_call, wait_until  # noqa: E402

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
MOCK_INTERFACE = "org.freedesktop.DBus.Mock"
LAUNCHER_ENTRY = "com.canonical.Unity.LauncherEntry"
APP_URI = f"application://{APP_ID}.desktop"


# Notifications


def stop_bus_service(process: subprocess.Popen, log, name: str, what: str) -> None:
    """Ends a stand-in service started on the test's session bus and waits
    until its bus name is free again, so the next test can take it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    log.close()
    wait_until(lambda: not bus_name_has_owner(name), 15, f"{what} to leave the bus")


@dataclass(frozen=True)
class Notification:
    """One Notify call the daemon received, and the id it answered with."""

    id: int
    app_name: str
    summary: str
    body: str
    actions: list[str]
    hints: dict


class NotificationDaemon:
    """python-dbusmock's notification daemon on the test's session bus."""

    def __init__(self, workdir: Path) -> None:
        if bus_name_has_owner(NOTIFICATIONS):
            raise RuntimeError(f"{NOTIFICATIONS} is already served on this session bus")
        self._log = open(workdir / "notification-daemon.log", "wb")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True,
        )
        wait_until(lambda: self.process.poll() is not None or bus_name_has_owner(NOTIFICATIONS), 15,
                   "the notification daemon to take its name")
        if self.process.poll() is not None:
            raise RuntimeError(f"the notification daemon exited; see {workdir / 'notification-daemon.log'}")

    def stop(self) -> None:
        stop_bus_service(self.process, self._log, NOTIFICATIONS, "the notification daemon")

    def notifications(self) -> list[Notification]:
        """Every notification shown so far, oldest first."""
        calls = session_call(NOTIFICATIONS, NOTIFICATIONS_PATH, MOCK_INTERFACE, "GetCalls", None, "(a(tsav))")[0]
        shown = []
        next_id = 1  # the template numbers notifications from 1 on
        for _time, method, args in calls:
            if method != "Notify":
                continue
            app_name, replaces_id, _icon, summary, body, actions, hints, _timeout = args
            if replaces_id:
                number = replaces_id
            else:
                number, next_id = next_id, next_id + 1
            shown.append(Notification(number, app_name, summary, body, list(actions), dict(hints)))
        return shown

    def wait_for_notifications(self, count: int, timeout: float = 15.0) -> list[Notification]:
        return wait_until(lambda: (lambda shown: shown if len(shown) >= count else None)(self.notifications()),
                          timeout, f"{count} notification(s) to be shown", observe=self.notifications)

    def click(self, notification: Notification) -> None:
        """Clicks the notification itself, as the desktop reports it: the
        action "default"."""
        self.invoke_action(notification, "default")

    def invoke_action(self, notification: Notification, action: str) -> None:
        session_call(NOTIFICATIONS, NOTIFICATIONS_PATH, MOCK_INTERFACE, "EmitSignal",
                     GLib.Variant("(sssav)", (NOTIFICATIONS, "ActionInvoked", "us",
                                              [GLib.Variant("u", notification.id), GLib.Variant("s", action)])))


@pytest.fixture
def notification_daemon(tmp_path: Path):
    daemon = NotificationDaemon(tmp_path)
    yield daemon
    daemon.stop()


# The launcher entry (badge)


@dataclass(frozen=True)
class Signal:
    sender: str
    path: str
    parameters: tuple


class SignalRecorder(BusThread):
    """Records one kind of D-Bus signal on the session bus, from anyone, on a
    connection and thread of its own."""

    def __init__(self, interface: str, member: str) -> None:
        self.interface = interface
        self.member = member
        self._signals: list[Signal] = []
        self._changed = threading.Condition()
        super().__init__()

    def connected(self, connection: Gio.DBusConnection) -> None:
        connection.signal_subscribe(None, self.interface, self.member, None, None,
                                    Gio.DBusSignalFlags.NONE, self._on_signal)
        # The bus handles a connection's messages in order: once this call
        # is answered, the match rule above is in place.
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetId", None, None, Gio.DBusCallFlags.NONE, 15000, None)

    def _on_signal(self, _connection, sender, path, _interface, _member, parameters) -> None:
        with self._changed:
            self._signals.append(Signal(sender, path, parameters.unpack()))
            self._changed.notify_all()

    @property
    def signals(self) -> list[Signal]:
        with self._changed:
            return list(self._signals)

    def wait_for(self, count: int, timeout: float = 15.0) -> list[Signal]:
        deadline = time.monotonic() + timeout
        with self._changed:
            while len(self._signals) < count:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"{count} {self.interface}.{self.member} signal(s): not within "
                                       f"{timeout:g}s; seen: {self._signals!r}")
                self._changed.wait(remaining)
            return list(self._signals)

    def stop(self) -> None:
        self.end_thread()


@pytest.fixture
def launcher_entry():
    recorder = SignalRecorder(LAUNCHER_ENTRY, "Update")
    yield recorder
    recorder.stop()


# Default handlers for web and mail addresses


class DefaultHandlers:
    """A default browser (http, https) and mail client (mailto) in the test
    user's XDG folders, and a handler of the other kinds of address the
    program meets (its own pages', kestrow links, phone numbers, ftp), which
    only a fault would hand to the desktop; each writes "<handler> <address>"
    to one file when the desktop asks it to open an address."""

    HANDLERS = {"browser": ("http", "https"), "mail": ("mailto",),
                "other": ("kestrow-local", "kestrow", "tel", "ftp")}

    def __init__(self, home: UserHome) -> None:
        self.log = home.root / "opened-addresses.txt"
        applications = home.data_home / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        defaults = ["[Default Applications]"]
        for handler, schemes in self.HANDLERS.items():
            script = home.root / f"test-{handler}"
            script.write_text(f"#!/bin/sh\nprintf '%s %s\\n' {handler} \"$1\" >> '{self.log}'\n")
            script.chmod(0o755)
            mime_types = [f"x-scheme-handler/{scheme}" for scheme in schemes]
            (applications / f"test-{handler}.desktop").write_text(
                "[Desktop Entry]\nType=Application\n"
                f"Name=Test {handler}\nExec=\"{script}\" %u\nMimeType={';'.join(mime_types)};\nNoDisplay=true\n"
            )
            defaults += [f"{mime_type}=test-{handler}.desktop" for mime_type in mime_types]
        (home.config_home / "mimeapps.list").write_text("\n".join(defaults) + "\n")

    def opened(self) -> list[tuple[str, str]]:
        """What the handlers were asked to open, as (handler, address) pairs."""
        if not self.log.exists():
            return []
        return [tuple(line.split(" ", 1)) for line in self.log.read_text().splitlines()]

    def wait_for(self, count: int, timeout: float = 15.0) -> list[tuple[str, str]]:
        return wait_until(lambda: (lambda seen: seen if len(seen) >= count else None)(self.opened()),
                          timeout, f"{count} address(es) to be opened by the default handlers",
                          observe=self.opened)


@pytest.fixture
def default_handlers(home: UserHome) -> DefaultHandlers:
    return DefaultHandlers(home)
