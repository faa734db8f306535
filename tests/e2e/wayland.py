"""A Wayland desktop for the end-to-end tests: Debian's weston, headless, on a
socket of its own, and the program started on it through GDK's Wayland
backend; and the desktop portal's GlobalShortcuts as a python-dbusmock double
(portal_double.py) on the test's session bus.

Windows are seen as the compositor sees them: weston's own description of
its scene (`weston-debug scene-graph`, with `--debug`) names each view's role,
process, title and place, top of the stack first within a layer.
"""

from __future__ import annotations

import json
import os
import re
import signal
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from desktop_services import stop_bus_service  # noqa: E402
from harness import Launcher, UserHome, bus_name_has_owner, run_tool, wait_until  # noqa: E402

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
MOCK_INTERFACE = "org.freedesktop.DBus.Mock"
DOUBLE_INTERFACE = "com.kestrow.test.PortalDouble"

# The engine's and toolkit's needs on Wayland, never set in the program.
WAYLAND_ENGINE_ENV = {"GDK_BACKEND": "wayland", "NO_AT_BRIDGE": "1", "DISPLAY": None}


@dataclass(frozen=True)
class View:
    """A toplevel window as the compositor shows it: its place on the output
    (shadows included) and the part it paints opaque (the window itself)."""

    pid: int
    title: str
    app_id: str
    position: tuple[int, int, int, int]
    opaque: tuple[int, int, int, int] | None

    @property
    def opaque_size(self) -> tuple[int, int] | None:
        if self.opaque is None:
            return None
        x1, y1, x2, y2 = self.opaque
        return x2 - x1, y2 - y1


_VIEW = re.compile(r"^\tView \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, "
                   r"top-level window '(.*)' of (\S*), 0x[0-9a-f]+\):$")
_BOX = r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)"


class Compositor:
    """weston with its headless backend, drawing in memory (pixman)."""

    def __init__(self, workdir: Path, size: tuple[int, int] = (1600, 1000)) -> None:
        workdir.mkdir(parents=True, exist_ok=True)
        # A runtime folder of its own, as a login session has: weston wants
        # it private.
        self.runtime_dir = Path(tempfile.mkdtemp(prefix="weston-", dir=workdir))
        os.chmod(self.runtime_dir, 0o700)
        self.socket = self.runtime_dir / "wayland-kestrow"
        self.log = workdir / "weston.log"
        env = {**os.environ, "XDG_RUNTIME_DIR": str(self.runtime_dir)}
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket.name}", "--no-config",
             "--debug", "--use-pixman", f"--width={size[0]}", f"--height={size[1]}", "--idle-time=0",
             f"--log={self.log}"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
            start_new_session=True,
        )
        wait_until(lambda: self.process.poll() is not None or self._answers(), 30,
                   "weston to take its socket")
        if self.process.poll() is not None:
            raise RuntimeError(f"weston exited with {self.process.returncode}; see {self.log}")

    @property
    def name(self) -> str:
        return str(self.socket)

    def _answers(self) -> bool:
        return self.socket.exists() and "Output 0" in self.scene_graph(check=False)

    def scene_graph(self, check: bool = True) -> str:
        result = run_tool(["weston-debug", "scene-graph"],
                          {**os.environ, "WAYLAND_DISPLAY": str(self.socket)}, timeout=15, check=check)
        return result.stdout

    def toplevels(self) -> list[View]:
        """Every toplevel on screen, the top of the stack first."""
        views: list[View] = []
        lines = self.scene_graph().splitlines()
        for index, line in enumerate(lines):
            match = _VIEW.match(line)
            if not match:
                continue
            details = "\n".join(lines[index + 1:index + 5])
            position = re.search(r"position: " + _BOX, details)
            opaque = re.search(r"\[opaque: " + _BOX + r"\]", details)
            views.append(View(int(match.group(1)), match.group(2), match.group(3),
                              tuple(int(v) for v in position.groups()) if position else (0, 0, 0, 0),
                              tuple(int(v) for v in opaque.groups()) if opaque else None))
        return views

    def stop(self) -> None:
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class WaylandLauncher(Launcher):
    """Starts the program as a Wayland session's launcher does: no X display,
    WAYLAND_DISPLAY naming the compositor's socket in the session's runtime
    folder (where the engine's page sandbox looks for it)."""

    def __init__(self, compositor: Compositor, home: UserHome, workdir: Path, default_server: str) -> None:
        super().__init__(compositor, home, workdir, default_server)
        self.compositor = compositor

    def environment(self, overrides: dict[str, str | None]) -> dict[str, str]:
        return super().environment({"WAYLAND_DISPLAY": self.compositor.socket.name,
                                    "XDG_RUNTIME_DIR": str(self.compositor.runtime_dir),
                                    **WAYLAND_ENGINE_ENV, **overrides})

    def views(self, program) -> list[View]:
        return [view for view in self.compositor.toplevels() if view.pid == program.pid]

    def wait_for_view(self, program, title: str, timeout: float = 30.0) -> View:
        def find() -> View | None:
            if not program.running():
                raise RuntimeError(f"{program.name} exited with {program.process.returncode}: "
                                   f"{program.stderr_text()!r}")
            return next((view for view in self.views(program) if view.title == title), None)

        return wait_until(find, timeout, f"a window of {program.name} titled {title!r} on weston",
                          observe=lambda: self.views(program))

    def wait_for_no_view(self, program, timeout: float = 15.0) -> None:
        wait_until(lambda: not self.views(program), timeout, f"the windows of {program.name} to leave the screen",
                   observe=lambda: self.views(program))


# The GlobalShortcuts portal


def _call(path: str, interface: str, method: str, parameters: GLib.Variant | None, reply: str | None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    result = bus.call_sync(PORTAL, path, interface, method, parameters,
                           GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 15000, None)
    return result.unpack() if result is not None else None


class PortalDouble:
    """The double of portal_double.py on the test's session bus, answering
    as `answer` says ("bind", "cancel", "deny"), binding `keys` (the portal's
    text for them) when given, else the keys asked for."""

    def __init__(self, workdir: Path, answer: str, keys: str | None = None) -> None:
        if bus_name_has_owner(PORTAL):
            raise RuntimeError(f"{PORTAL} is already served on this session bus")
        self._log = open(workdir / f"portal-{answer}.log", "wb")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", str(Path(__file__).with_name("portal_double.py")),
             "-p", json.dumps({"answer": answer, **({} if keys is None else {"keys": keys})})],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True,
        )
        # The double takes its name before it loads the template: only an
        # answer tells that it is ready.
        wait_until(lambda: self.process.poll() is not None or (bus_name_has_owner(PORTAL) and self._answers()),
                   15, "the portal double to answer")
        if self.process.poll() is not None:
            raise RuntimeError(f"the portal double exited; see {workdir / f'portal-{answer}.log'}")

    def _answers(self) -> bool:
        try:
            self.calls("CreateSession")
            return True
        except GLib.Error:
            return False

    def calls(self, method: str) -> list[tuple]:
        return [tuple(args) for _time, name, args in
                _call(PORTAL_PATH, MOCK_INTERFACE, "GetCalls", None, "(a(tsav))")[0] if name == method]

    def wait_for_call(self, method: str, timeout: float = 30.0) -> tuple:
        return wait_until(lambda: (self.calls(method) or [None])[0], timeout, f"a {method} call",
                          observe=lambda: self.calls(method))

    def activate(self, shortcut_id: str, token: str = "") -> None:
        """The user presses the keys the desktop bound to `shortcut_id`."""
        _call(PORTAL_PATH, DOUBLE_INTERFACE, "Activate", GLib.Variant("(ss)", (shortcut_id, token)), None)

    def change_keys(self, shortcut_id: str, keys: str) -> None:
        """The user gives `shortcut_id` other keys in the desktop's settings."""
        _call(PORTAL_PATH, DOUBLE_INTERFACE, "ChangeKeys", GLib.Variant("(ss)", (shortcut_id, keys)), None)

    def stop(self) -> None:
        stop_bus_service(self.process, self._log, PORTAL, "the portal double")
