"""The pieces the end-to-end tests stand on: an X display with a window
manager, a user's home folders, and the program started as a user starts it.

Everything here waits on events (a window, a file, a D-Bus name, a process
ending) by polling at short intervals with a timeout, never by sleeping a fixed
time.
"""

from __future__ import annotations

import contextlib
import ctypes
import fcntl
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import uuid
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, TypeVar

import gi
import pytest

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("KESTROW_BUILD_DIR") or REPO / "build")
EXECUTABLE = BUILD_DIR / "kestrow-desktop"
# The same program built with loopback addresses: its default server is on
# this port of 127.0.0.1.
LOOPBACK_EXECUTABLE = BUILD_DIR / "kestrow-desktop-loopback"
LOOPBACK_DEFAULT_SERVER_PORT = 47611
# The releases scripts/test makes for the update tests, as maintainers make
# them (packed, signed, with a manifest; linked from the main build's compiled
# layers, so they run the code the other tests run): their update
# endpoint is on loopback (UPDATE_SERVER_PORT) and they carry the test public
# key (tests/update-keys/test.pub). RELEASE_DIST holds the package, signature
# and manifest of this version, NEXT_RELEASE_DIST those of the next version;
# UPDATE_TEST_EXECUTABLE is the built program of this version.
UPDATE_TEST_BUILD_DIR = BUILD_DIR / "update-test"
UPDATE_TEST_EXECUTABLE = UPDATE_TEST_BUILD_DIR / "kestrow-desktop"
# The same program under AddressSanitizer (scripts/test builds it).
ASAN_UPDATE_TEST_EXECUTABLE = BUILD_DIR / "update-test-asan" / "kestrow-desktop"
RELEASE_DIST = UPDATE_TEST_BUILD_DIR / "dist"
NEXT_RELEASE_DIST = UPDATE_TEST_BUILD_DIR / "dist-next"
UPDATE_SERVER_PORT = 47621
# The tests that serve the update server's fixed port, or start a program that
# asks it, carry this mark. Run in parallel, each worker has a loopback of its
# own when it can (`enter_own_network`); where it can't, the marked tests run
# one after the other in one worker. Nothing ever listens on the loopback
# build's default server port (its tests see it unanswered), and that build,
# having no update key, asks no update server: its tests need no mark.
FIXED_PORTS = pytest.mark.fixed_ports
APP_ID = "com.kestrow.desktop"
APP_OBJECT_PATH = "/" + APP_ID.replace(".", "/")
WINDOW_CLASS = "kestrow-desktop"
FIRST_RUN_SIZE = (1280, 820)
# The demo app's document title, which the main window takes once it loads.
DEMO_TITLE = "Tasks · kestrow"

# The engine's and toolkit's needs in tests live here, never in the program.
ENGINE_ENV = {
    "GDK_BACKEND": "x11",
    "NO_AT_BRIDGE": "1",
}

# Processes started for one launch carry this variable, so that teardown finds
# the engine's child processes even if they left the process group.
MARKER_VARIABLE = "KESTROW_E2E_LAUNCH"

T = TypeVar("T")


def wait_until(
    condition: Callable[[], T],
    timeout: float,
    what: str,
    interval: float = 0.05,
    observe: Callable[[], object] | None = None,
) -> T:
    """Polls `condition` until it gives a true value, which is returned. On a
    timeout the error names `what` and, if given, what `observe()` saw last."""
    __tracebackhide__ = True
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            seen = f"; last seen: {observe()!r}" if observe is not None else ""
            raise TimeoutError(f"{what}: not within {timeout:g}s{seen}")
        time.sleep(interval)


class HeldStepFailure(Exception):
    """A step that the engine may decide before the program is asked failed;
    the failure itself is the cause."""


class HeldFailures:
    """Failures of steps that the engine may decide before the program is
    asked, held so that the steps after them still run; `raise_first()`, at
    the end, raises a HeldStepFailure from the first one held. A strict
    expected failure of such a case (`raises=HeldStepFailure`) then holds
    only if every other step of the case passed: any other failure is of
    another kind.

        held = HeldFailures()
        with held.hold(TimeoutError):
            wait_for_the_programs_line()
        assert_the_page_stayed()
        held.raise_first()
    """

    def __init__(self) -> None:
        self.failures: list[BaseException] = []

    @contextlib.contextmanager
    def hold(self, kind: type[BaseException]):
        try:
            yield
        except kind as failure:
            self.failures.append(failure)

    def raise_first(self) -> None:
        __tracebackhide__ = True
        if self.failures:
            raise HeldStepFailure(str(self.failures[0])) from self.failures[0]


def run_tool(argv: list[str], env: dict[str, str], timeout: float = 30.0, check: bool = True) -> subprocess.CompletedProcess:
    result = subprocess.run(
        argv, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout
    )
    if check and result.returncode != 0:
        raise RuntimeError(
            f"{' '.join(argv)} exited with {result.returncode}: {result.stderr.strip() or result.stdout.strip()}"
        )
    return result


# The test process's own session: home and session bus


class PrivateSession:
    """A home (HOME and the XDG folders) and a session bus (a dbus-daemon
    on a socket in that home) of one test process's own, set in its
    environment before any test runs, so that everything the process and the
    tests start uses them. Parallel workers each get one, and none touches
    the session of the person running the tests."""

    def __init__(self, name: str) -> None:
        self.root = Path(tempfile.mkdtemp(prefix=f"kestrow-e2e-{name}-"))
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700)
        folders = {"HOME": self.root, "XDG_CONFIG_HOME": self.root / ".config",
                   "XDG_DATA_HOME": self.root / ".local" / "share", "XDG_CACHE_HOME": self.root / ".cache",
                   "XDG_RUNTIME_DIR": runtime}
        for folder in folders.values():
            folder.mkdir(parents=True, exist_ok=True)
        os.environ.update({name: str(folder) for name, folder in folders.items()})
        address = f"unix:path={runtime / 'bus'}"
        read_end, write_end = os.pipe()
        with open(self.root / "session-bus.log", "wb") as log:
            self._daemon = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", f"--address={address}", f"--print-address={write_end}"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reader:
            printed = reader.readline().decode().strip()  # the daemon listens once it prints
        if not printed:
            self.stop()
            raise RuntimeError(f"the session bus didn't start; see {self.root / 'session-bus.log'}")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = printed

    def stop(self) -> None:
        if self._daemon.poll() is None:
            os.killpg(self._daemon.pid, signal.SIGTERM)
            try:
                self._daemon.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self._daemon.pid, signal.SIGKILL)
                self._daemon.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def enter_own_network() -> bool:
    """Moves this process, and all it starts from now on, into a network of
    its own with only a loopback interface, so that parallel workers can each
    serve the same fixed ports. Needs root; answers whether it did."""
    if os.geteuid() != 0:
        return False
    clone_newnet, siocsifflags, iff_up = 0x40000000, 0x8914, 0x1
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(clone_newnet) != 0:
        return False
    # A new network's loopback interface starts down.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as handle:
        fcntl.ioctl(handle, siocsifflags, struct.pack("16sH22x", b"lo", iff_up))
    return True


def session_bus_address() -> str | None:
    return os.environ.get("DBUS_SESSION_BUS_ADDRESS") or None


def session_call(destination: str, path: str, interface: str, method: str, parameters: GLib.Variant | None,
                 reply_type: str | None = None, timeout: float = 15.0) -> object:
    """A method call on this process's session bus, on its one connection
    (a `gdbus` process per call costs more than the call)."""
    reply = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
        destination, path, interface, method, parameters,
        GLib.VariantType(reply_type) if reply_type else None, Gio.DBusCallFlags.NONE, int(timeout * 1000), None,
    )
    return reply.unpack() if reply is not None else None


def _ask_bus_about(name: str, method: str, reply_type: str) -> object:
    """The session bus daemon's answer to `method` about the bus name `name`."""
    return session_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                        GLib.Variant("(s)", (name,)), reply_type)[0]


def bus_name_has_owner(name: str = APP_ID) -> bool:
    return _ask_bus_about(name, "NameHasOwner", "(b)")


def bus_name_owner(name: str) -> str:
    """The unique name of the connection that holds `name` on the session bus."""
    return _ask_bus_about(name, "GetNameOwner", "(s)")


class BusThread:
    """A connection of its own to the session bus, served by a thread and a
    main context of its own, so that what it answers or hears never waits on
    the test. A subclass sets its connection up in `connected` (in that
    thread; what it raises, the test's thread raises) before it calls this
    constructor with its own attributes made."""

    def __init__(self) -> None:
        self.connection: Gio.DBusConnection | None = None
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        self._error: BaseException | None = None
        ready = threading.Event()
        self._thread = threading.Thread(target=self._serve, args=(ready,), daemon=True)
        self._thread.start()
        ready.wait(15)
        if self._error is not None:
            raise self._error

    def connected(self, connection: Gio.DBusConnection) -> None:
        raise NotImplementedError

    def _serve(self, ready: threading.Event) -> None:
        self._context.push_thread_default()
        try:
            address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
            self.connection = Gio.DBusConnection.new_for_address_sync(
                address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
            self.connected(self.connection)
        except BaseException as error:  # handed to the test's thread
            self._error = error
            ready.set()
            return
        ready.set()
        self._loop.run()
        self.connection.close_sync(None)
        self._context.pop_thread_default()

    def end_thread(self) -> None:
        """Closes the connection (its bus names go with it) and ends the thread."""
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, lambda: self._loop.quit())
        self._thread.join(15)


def bus_name_pid(name: str) -> int:
    """The process that holds `name` on the session bus."""
    return _ask_bus_about(name, "GetConnectionUnixProcessID", "(u)")


# The X display and its window manager


@dataclass(frozen=True)
class Geometry:
    """A window's inner area: its top-left corner on the screen and its size."""

    x: int
    y: int
    width: int
    height: int


class Display:
    """Xvfb on a free display number with openbox managing its windows, or,
    with `window_manager=False`, with nothing but the program placing them:
    for what a window manager would mend by itself and so hide."""

    # The display numbers to take, or None to let Xvfb choose the lowest free
    # one. Its choice goes by the abstract sockets of the process's network
    # only; in a network of its own it would take a number a server outside
    # holds and replace that server's socket file. Asked for a number, Xvfb
    # checks the number's lock file, which every network shares.
    numbers: range | None = None

    def __init__(self, workdir: Path, size: tuple[int, int] = (1920, 1080), window_manager: bool = True) -> None:
        self.workdir = workdir
        workdir.mkdir(parents=True, exist_ok=True)
        self.size = size
        self._xvfb = self._start_xvfb()
        self.env = {**os.environ, "DISPLAY": self.name, "LANG": "C.UTF-8"}
        self.env.pop("WAYLAND_DISPLAY", None)
        self._openbox = self._start_openbox() if window_manager else None

    def _start_xvfb(self) -> subprocess.Popen:
        if self.numbers is None:
            return self._try_xvfb([])
        for number in self.numbers:
            if not Path(f"/tmp/.X{number}-lock").exists():
                with contextlib.suppress(RuntimeError):
                    return self._try_xvfb([f":{number}"])
        raise RuntimeError(f"no display of {self.numbers} was free; see {self.workdir / 'xvfb.log'}")

    def _try_xvfb(self, display: list[str]) -> subprocess.Popen:
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", *display, "-displayfd", str(write_end), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.workdir / "xvfb.log", "wb"), start_new_session=True,
        )
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    xvfb.wait()
                    raise RuntimeError(f"Xvfb gave no display number; see {self.workdir / 'xvfb.log'}")
                number += chunk
        self.name = ":" + number.decode().strip()
        return xvfb

    def _start_openbox(self) -> subprocess.Popen:
        home = self.workdir / "openbox-home"
        home.mkdir(exist_ok=True)
        env = {**self.env, "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
               "XDG_CACHE_HOME": str(home / ".cache")}
        openbox = subprocess.Popen(
            ["openbox", "--config-file", str(Path(__file__).with_name("openbox-rc.xml"))],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.workdir / "openbox.log", "wb"), start_new_session=True,
        )
        wait_until(lambda: openbox.poll() is not None or self._window_manager_running(), 15,
                   "openbox to manage the display")
        if openbox.poll() is not None:
            raise RuntimeError(f"openbox exited; see {self.workdir / 'openbox.log'}")
        return openbox

    def _window_manager_running(self) -> bool:
        result = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id #" in result.stdout

    def stop(self) -> None:
        for process in (self._openbox, self._xvfb):
            if process is not None and process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()

    def run(self, *argv: str, check: bool = True, timeout: float = 30.0) -> subprocess.CompletedProcess:
        return run_tool(list(argv), self.env, timeout=timeout, check=check)

    # Finding windows

    def program_windows(self) -> list[int]:
        """Every X window whose WM_CLASS names the program, mapped or not."""
        found: set[int] = set()
        for option in ("--classname", "--class"):
            result = self.run("xdotool", "search", option, f"^{WINDOW_CLASS}$", check=False)
            found.update(int(line) for line in result.stdout.split())
        return sorted(found)

    def title(self, window: int) -> str | None:
        result = self.run("xdotool", "getwindowname", str(window), check=False)
        return result.stdout.rstrip("\n") if result.returncode == 0 else None

    def _info(self, window: int) -> str:
        return self.run("xwininfo", "-id", str(window)).stdout

    def geometry(self, window: int) -> Geometry:
        info = self._info(window)

        def field(label: str) -> int:
            match = re.search(rf"^\s*{re.escape(label)}:\s*(-?\d+)", info, re.MULTILINE)
            assert match, f"xwininfo gave no {label!r} for window {window}:\n{info}"
            return int(match.group(1))

        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def frame_geometry(self, window: int) -> Geometry:
        """The window manager's frame around a window (its outer area)."""
        tree = self.run("xwininfo", "-tree", "-id", str(window)).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        frame = window
        while True:
            tree = self.run("xwininfo", "-tree", "-id", str(frame)).stdout
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            if parent == root:
                return self.geometry(frame)
            frame = int(parent, 16)

    def is_viewable(self, window: int) -> bool:
        result = self.run("xwininfo", "-id", str(window), check=False)
        return "Map State: IsViewable" in result.stdout

    def net_wm_state(self, window: int) -> set[str]:
        result = self.run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", result.stdout))

    def role(self, window: int) -> str | None:
        """The window's WM_WINDOW_ROLE: the program's label for the window."""
        result = self.run("xprop", "-id", str(window), "WM_WINDOW_ROLE", check=False)
        match = re.search(r'= "(.*)"', result.stdout)
        return match.group(1) if match else None

    def is_minimized(self, window: int) -> bool:
        return "_NET_WM_STATE_HIDDEN" in self.net_wm_state(window)

    def active_window(self) -> int | None:
        result = self.run("xdotool", "getactivewindow", check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip().isdigit() else None

    # Acting on windows as a user or the window manager would

    def activate(self, window: int) -> None:
        self.run("xdotool", "windowactivate", "--sync", str(window), timeout=15)

    def close(self, window: int) -> None:
        """Closes a window the way a user does: the window manager's Alt+F4 on
        the focused window, which asks the program (WM_DELETE_WINDOW)."""
        self.activate(window)
        self.run("xdotool", "key", "--clearmodifiers", "alt+F4")

    def toggle_fullscreen(self, window: int) -> None:
        """Puts a window into full screen, or takes it out, with the window
        manager's key (Alt+F11 in openbox-rc.xml) on the focused window."""
        self.activate(window)
        self.run("xdotool", "key", "--clearmodifiers", "alt+F11")

    def click(self, window: int, x: int, y: int, button: int = 1, modifier: str | None = None) -> None:
        """Clicks at a point of a window's inner area as a user does, holding
        `modifier` (e.g. "ctrl") down when one is given."""
        self.activate(window)
        area = self.geometry(window)
        self.click_at(area.x + x, area.y + y, button, modifier=modifier)

    def click_at(self, x: int, y: int, button: int = 1, repeat: int = 1, modifier: str | None = None) -> None:
        """Clicks at a point of the screen (`repeat` times, for a double
        click), holding `modifier` down when one is given."""
        # `mousemove --sync` waits for the pointer to move, and when it is
        # already there, waits 15 seconds for nothing.
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        clicks = ["click", "--repeat", str(repeat), "--delay", "80", str(button)]
        if modifier:
            self.run("xdotool", "keydown", modifier, *clicks, "keyup", modifier)
        else:
            self.run("xdotool", *clicks)

    def pointer(self) -> tuple[int, int]:
        """Where the pointer is on the screen."""
        location = dict(line.split("=", 1) for line in
                        self.run("xdotool", "getmouselocation", "--shell").stdout.split())
        return int(location["X"]), int(location["Y"])

    def minimize(self, window: int) -> None:
        self.run("xdotool", "windowminimize", "--sync", str(window), timeout=15)

    def key(self, *keys: str) -> None:
        """Presses keys ("ctrl+n", "Escape") on the focused window, as a user does."""
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text: str) -> None:
        self.run("xdotool", "type", "--clearmodifiers", text)

    def move(self, window: int, x: int, y: int) -> None:
        self.run("xdotool", "windowmove", str(window), str(x), str(y))

    def resize(self, window: int, width: int, height: int) -> None:
        self.run("xdotool", "windowsize", str(window), str(width), str(height))

    # Pixels

    def screenshot(self, path: Path) -> Path:
        path.parent.mkdir(parents=True, exist_ok=True)
        self.run("import", "-window", "root", f"png:{path}")
        return path

    def colour_count(self, window: int, colour: str, fuzz: str = "4%") -> int:
        """How many pixels of a window's inner area have `colour` ("#rrggbb"),
        give or take `fuzz`: what a user sees of, say, a coloured button."""
        area = self.geometry(window)
        result = self.run(
            "convert", f"x:{window}", "-crop", f"{area.width}x{area.height}+0+0", "-fuzz", fuzz,
            "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
            "-format", "%[fx:mean*w*h]", "info:")
        return round(float(result.stdout.strip() or 0))

    def pixel(self, x: int, y: int) -> str:
        """The colour at a point of the screen, as "#rrggbb"."""
        result = self.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
        match = re.search(r"#([0-9A-Fa-f]{6})\b", result.stdout)
        assert match, f"no colour in ImageMagick's answer: {result.stdout!r}"
        return "#" + match.group(1).lower()


# The user's home


class UserHome:
    """A temporary HOME with its own XDG folders, as a fresh user account has."""

    def __init__(self, root: Path) -> None:
        self.root = root
        self.data_home = root / ".local" / "share"
        self.config_home = root / ".config"
        self.cache_home = root / ".cache"
        # Sockets go in the runtime folder, and a socket's path holds at most
        # 107 bytes: it is a short one inside the test process's own.
        self.runtime_dir = Path(tempfile.mkdtemp(prefix="home-", dir=os.environ.get("XDG_RUNTIME_DIR")))
        for folder in (self.data_home, self.config_home, self.cache_home):
            folder.mkdir(parents=True, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)

    @property
    def env(self) -> dict[str, str]:
        return {
            "HOME": str(self.root),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        }

    @property
    def data_dir(self) -> Path:
        return self.data_home / APP_ID

    @property
    def settings_file(self) -> Path:
        return self.data_dir / "server.json"

    @property
    def window_state_file(self) -> Path:
        return self.data_dir / ".window-state.json"

    def write_settings(self, url: str | None, zoom: float | None = None) -> bytes:
        """Writes server.json as the program itself writes it; gives the bytes."""
        record: dict[str, object] = {"url": url}
        if zoom is not None:
            record["zoom"] = zoom
        return self._write(self.settings_file, json.dumps(record, indent=2).encode())

    def write_window_state(self, state: dict | str | bytes) -> bytes:
        if isinstance(state, dict):
            state = json.dumps(state)
        return self._write(self.window_state_file, state.encode() if isinstance(state, str) else state)

    def read_window_state(self) -> dict:
        return json.loads(self.window_state_file.read_text(encoding="utf-8"))

    @staticmethod
    def _write(path: Path, data: bytes) -> bytes:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return data


# The program


def _processes_marked(marker: str) -> list[int]:
    needle = f"{MARKER_VARIABLE}={marker}".encode() + b"\0"
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes()
        except OSError:
            continue
        if needle in environ:
            found.append(int(entry.name))
    return found


class Program:
    """One start of kestrow-desktop, in a session and process group of its own,
    with its standard output and error in files."""

    def __init__(self, display: Display, env: dict[str, str], workdir: Path, name: str,
                 args: tuple[str, ...] = (), executable: Path = EXECUTABLE) -> None:
        self.display = display
        self.env = env
        self.name = name
        self.marker = uuid.uuid4().hex
        self.stdout_path = workdir / f"{name}.stdout"
        self.stderr_path = workdir / f"{name}.stderr"
        self.window: int | None = None
        with open(self.stdout_path, "wb") as stdout, open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                [str(executable), *args], env={**env, MARKER_VARIABLE: self.marker}, cwd=env.get("HOME"),
                stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, start_new_session=True,
            )

    @property
    def pid(self) -> int:
        return self.process.pid

    def running(self) -> bool:
        return self.process.poll() is None

    # Output

    def stderr_text(self) -> str:
        return self.stderr_path.read_text(encoding="utf-8", errors="replace")

    # When the program ends, or a restart replaces it, a page process of its
    # may still fail a pending load as it goes, and the engine then logs this
    # block on the standard error it inherited. It is the engine's, not the
    # program's.
    ENGINE_TEARDOWN_REPORT = re.compile(
        r"ERROR: WebKit encountered an internal error\. This is a WebKit bug\.\n"
        r"[^\n]*WebLoaderStrategy::internallyFailedLoadTimerFired\(\)\n")

    def stderr_after_restart(self) -> str:
        """Standard error, without the engine's report of a page process of
        the replaced program failing its load as it ends."""
        return self.ENGINE_TEARDOWN_REPORT.sub("", self.stderr_text())

    def stdout_text(self) -> str:
        return self.stdout_path.read_text(encoding="utf-8", errors="replace")

    # Windows

    def windows(self) -> list[int]:
        """The program's windows that are on screen."""
        return [w for w in self.display.program_windows() if self.display.is_viewable(w)]

    def wait_for_window(self, title: str | None = None, timeout: float = 30.0) -> int:
        """Waits for a window of the program that is on screen (with exactly
        this title, if one is given) and gives its X window id."""

        def find() -> int | None:
            if self.process.poll() is not None and self.window is None:
                raise RuntimeError(
                    f"{self.name} exited with {self.process.returncode} before showing a window; "
                    f"stderr: {self.stderr_text()!r}"
                )
            for window in self.windows():
                if title is None or self.display.title(window) == title:
                    return window
            return None

        try:
            self.window = wait_until(find, timeout, f"a window of {self.name} titled {title!r}")
        except TimeoutError as error:
            seen = {w: (self.display.title(w), self.display.is_viewable(w))
                    for w in self.display.program_windows()}
            raise TimeoutError(f"{error}; program windows (title, viewable): {seen}") from None
        return self.window

    def _window(self, window: int | None) -> int:
        window = window if window is not None else self.window
        assert window is not None, "no window yet: call wait_for_window first"
        return window

    def window_geometry(self, window: int | None = None) -> Geometry:
        return self.display.geometry(self._window(window))

    def frame_geometry(self, window: int | None = None) -> Geometry:
        return self.display.frame_geometry(self._window(window))

    def wait_for_geometry(
        self, accept: Callable[[Geometry], bool], what: str, timeout: float = 10.0, window: int | None = None
    ) -> Geometry:
        """Waits until the window's inner area is one that `accept` takes."""
        window = self._window(window)

        def check() -> Geometry | None:
            geometry = self.display.geometry(window)
            return geometry if accept(geometry) else None

        return wait_until(check, timeout, what, observe=lambda: self.display.geometry(window))

    def is_viewable(self, window: int | None = None) -> bool:
        return self.display.is_viewable(self._window(window))

    def is_minimized(self, window: int | None = None) -> bool:
        return self.display.is_minimized(self._window(window))

    def active_window(self) -> int | None:
        return self.display.active_window()

    def screenshot(self, path: Path) -> Path:
        return self.display.screenshot(path)

    def pixel(self, x: int, y: int) -> str:
        return self.display.pixel(x, y)

    def center_pixel(self, window: int | None = None) -> str:
        """The colour in the middle of a window's inner area."""
        area = self.window_geometry(window)
        return self.display.pixel(area.x + area.width // 2, area.y + area.height // 2)

    # The engine's processes

    def started_processes(self) -> list[int]:
        """Every process the program started that still runs (they inherit
        the marker from its environment), the engine's included."""
        return sorted(pid for pid in _processes_marked(self.marker) if pid != self.pid)

    def page_processes(self) -> list[int]:
        """The engine's page processes (WebKitWebProcess) the program started,
        found through parent links: inside the engine's sandbox they run a
        few processes (bubblewrap's) below the program."""
        children: dict[int, list[int]] = {}
        names: dict[int, str] = {}
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            # The name is in parentheses and may hold spaces; the parent follows it.
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            names[int(entry.name)] = name
            children.setdefault(parent, []).append(int(entry.name))
        found, queue = [], [self.pid]
        while queue:
            for child in children.get(queue.pop(), []):
                queue.append(child)
                # The kernel keeps the first 15 bytes of a process's name.
                if names[child] == "WebKitWebProcess"[:15]:
                    found.append(child)
        return sorted(found)

    # D-Bus

    def sync(self, timeout: float = 15.0) -> None:
        """A round trip through the running program's main loop: when it
        returns, everything the program was asked before on the session bus
        has been handled. Input through the display is not ordered with it:
        wait for what a key or a click does instead."""
        try:
            session_call(APP_ID, APP_OBJECT_PATH, "org.gtk.Actions", "List", None, "(as)", timeout)
        except GLib.Error as error:
            state = "runs" if self.running() else f"has exited with status {self.process.returncode}"
            raise RuntimeError(f"{self.name} didn't answer on the session bus ({state}): {error.message}") from None

    def action(self, name: str, timeout: float = 15.0) -> None:
        """Activates one of the program's actions, as choosing its menu item does."""
        run_tool(["gapplication", "action", APP_ID, name], self.env, timeout=timeout)

    # Ending

    def wait_for_exit(self, timeout: float = 20.0) -> int:
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.name} still runs after {timeout:g}s") from None

    def quit(self, timeout: float = 20.0) -> int:
        """Quits through the program's quit action and gives its exit status."""
        self.action("quit")
        return self.wait_for_exit(timeout)

    def signal(self, signum: int) -> None:
        self.process.send_signal(signum)

    def kill(self) -> None:
        """Ends the program, its process group and every process started for it."""
        try:
            # The group outlives its leader while any member is left.
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

        def all_gone() -> bool:
            for pid in _processes_marked(self.marker):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            return not _processes_marked(self.marker)

        wait_until(all_gone, 15, f"the processes of {self.name} to end")


class Launcher:
    """Starts the program as a user would, any number of times, in one home,
    with the environment a desktop session gives it plus `launch`'s arguments
    (a value of None removes a variable). Without KESTROW_DESKTOP_URL among
    them, the program is pointed at `default_server`."""

    def __init__(self, display: Display, home: UserHome, workdir: Path, default_server: str | None,
                 executable: Path = EXECUTABLE) -> None:
        # Which program file a launch starts: the build's, unless a test
        # points elsewhere (another build, an installed copy).
        self.executable = executable
        self.display = display
        self.home = home
        self.workdir = workdir
        self.default_server = default_server
        self.programs: list[Program] = []

    def environment(self, overrides: dict[str, str | None]) -> dict[str, str]:
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "DISPLAY": self.display.name,
            "DBUS_SESSION_BUS_ADDRESS": session_bus_address() or "",
            **self.home.env,
            **ENGINE_ENV,
        }
        if self.default_server is not None:
            env["KESTROW_DESKTOP_URL"] = self.default_server
        for name, value in overrides.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def __call__(self, *args: str, **env: str | None) -> Program:
        """Starts the program with `args` on its command line (links, as the
        desktop passes them) and the environment changed by `env`."""
        program = Program(self.display, self.environment(env), self.workdir,
                          f"kestrow-{len(self.programs) + 1}", args, self.executable)
        self.programs.append(program)
        return program

    def close(self) -> None:
        for program in self.programs:
            program.kill()
        # The next test's program must be able to become the primary instance.
        wait_until(lambda: not bus_name_has_owner(), 15, f"{APP_ID} to leave the session bus")

