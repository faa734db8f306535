"""The desktop the contenders run on: one X display (Xvfb) with a window
manager (openbox) for the whole bench, and for every run a session bus and a
user's home of its own."""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path


def stop_process_group(process: subprocess.Popen, grace: float = 5.0) -> None:
    """Ends a process started in a session of its own, and all it started."""
    if process.poll() is not None:
        return
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


class Display:
    """Xvfb on a free display number, managed by openbox."""

    def __init__(self, workdir: Path, size: tuple[int, int] = (1920, 1080)) -> None:
        self.workdir = workdir
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(workdir / "xvfb.log", "wb"), start_new_session=True,
        )
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reader:
            number = reader.readline().decode().strip()
        if not number:
            raise RuntimeError(f"Xvfb did not start; see {workdir / 'xvfb.log'}")
        self.name = ":" + number
        home = workdir / "openbox-home"
        home.mkdir(exist_ok=True)
        self.openbox = subprocess.Popen(
            ["openbox", "--sm-disable"],
            env={**os.environ, "DISPLAY": self.name, "HOME": str(home)},
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(workdir / "openbox.log", "wb"), start_new_session=True,
        )
        self._wait_for_window_manager()

    def _wait_for_window_manager(self, timeout: float = 15.0) -> None:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.openbox.poll() is not None:
                raise RuntimeError(f"openbox exited; see {self.workdir / 'openbox.log'}")
            probe = subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env={**os.environ, "DISPLAY": self.name},
                capture_output=True, text=True,
            )
            if "window id #" in probe.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not take the display")

    @property
    def pids(self) -> list[int]:
        return [self.xvfb.pid, self.openbox.pid]

    def _xdotool(self, *argv: str) -> str:
        done = subprocess.run(["xdotool", *argv], env={**os.environ, "DISPLAY": self.name},
                              capture_output=True, text=True, timeout=10)
        if done.returncode != 0 and done.stderr.strip():
            raise RuntimeError(f"xdotool {argv[0]}: {done.stderr.strip()}")
        return done.stdout

    def windows_of(self, pid: int) -> list[str]:
        """The process's windows on screen (X window ids), as xdotool finds them."""
        return self._xdotool("search", "--onlyvisible", "--pid", str(pid)).split()

    def click_window_of(self, pid: int, x: int = 300, y: int = 300) -> None:
        """Clicks with the first mouse button at (x, y) inside the process's
        window, as a person does: a real pointer event, which the engine
        counts as the person's gesture. The process shows one window when
        the bench clicks (its viewer windows are closed by then)."""
        windows = self.windows_of(pid)
        if not windows:
            raise RuntimeError(f"process {pid} has no window on screen to click")
        self._xdotool("mousemove", "--window", windows[0], str(x), str(y), "click", "1")

    def minimize_windows_of(self, pid: int) -> list[str]:
        """Minimises the process's windows through the window manager, as a
        person does; returns them for restore_windows."""
        windows = self.windows_of(pid)
        for window in windows:
            self._xdotool("windowminimize", "--sync", window)
        return windows

    def restore_windows(self, windows: list[str]) -> None:
        for window in windows:
            self._xdotool("windowactivate", "--sync", window)

    def stop(self) -> None:
        stop_process_group(self.openbox)
        stop_process_group(self.xvfb)


class SessionBus:
    """A private session bus (dbus-daemon) for one run, so that every start of
    the program is the first instance on its bus."""

    def __init__(self) -> None:
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        assert self.process.stdout is not None
        self.address = self.process.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")

    @property
    def pid(self) -> int:
        return self.process.pid

    def stop(self) -> None:
        stop_process_group(self.process)


class FreshHome:
    """An empty HOME with its own XDG folders, removed afterwards."""

    def __init__(self, parent: Path) -> None:
        self.root = Path(tempfile.mkdtemp(prefix="home-", dir=parent))
        self.runtime = Path(tempfile.mkdtemp(prefix="runtime-", dir=parent))
        os.chmod(self.runtime, 0o700)
        for folder in (".local/share", ".config", ".cache"):
            (self.root / folder).mkdir(parents=True)

    @property
    def env(self) -> dict[str, str]:
        return {
            "HOME": str(self.root),
            "XDG_DATA_HOME": str(self.root / ".local/share"),
            "XDG_CONFIG_HOME": str(self.root / ".config"),
            "XDG_CACHE_HOME": str(self.root / ".cache"),
            "XDG_RUNTIME_DIR": str(self.runtime),
        }

    def remove(self) -> None:
        shutil.rmtree(self.root, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)
