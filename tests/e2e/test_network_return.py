"""The network comes back, the page comes back: the unreachable page tries
the server again at once when the desktop reports the network back (GLib's
network monitor: a default route appears) or the machine awake (logind's
PrepareForSleep(false)), besides its 15-second timer; and a first load that
failed while the network was gone is tried again then, rather than leave the
window blank.

The network is the test worker's own (run as root, each worker has one with
only loopback): taking its default route away and giving it back is what
the monitor sees of a laptop leaving and joining a network. The servers are
on loopback, which answers either way."""

from __future__ import annotations

import os
import socket
import subprocess
import sys
import threading
import time

import pytest

from harness import REPO, wait_until
from scripted_pages import ScriptedPages
from test_server_choice import closed_port

sys.path.insert(0, str(REPO / "demo"))
from demo_server import DemoServer  # noqa: E402

PAGE = "kestrow"


def own_network() -> bool:
    """Whether this worker's network is its own: loopback and nothing else."""
    return [name for _, name in socket.if_nameindex()] == ["lo"]


class WorkerNetwork:
    """The worker's own network, as the desktop's network monitor sees it."""

    def __init__(self) -> None:
        self.routes: list[list[str]] = []

    def _route(self, *route: str) -> None:
        subprocess.run(["ip", "route", "replace", *route], check=True, capture_output=True)
        self.routes.append(list(route))

    def connect(self) -> None:
        """A default route: the network is there."""
        self._route("default", "dev", "lo")

    def join_another(self) -> None:
        """Another network joined without going offline: a route more."""
        self._route("10.9.0.0/16", "dev", "lo")

    def remove_all(self) -> None:
        for route in reversed(self.routes):
            subprocess.run(["ip", "route", "del", *route], check=False, capture_output=True)
        self.routes.clear()


@pytest.fixture
def network():
    """The worker's network, without a default route until the test gives it one."""
    if os.geteuid() != 0 or not own_network():
        pytest.skip("needs a network of the test worker's own (root, with pytest-xdist workers)")
    subprocess.run(["ip", "route", "del", "default"], check=False, capture_output=True)
    worker = WorkerNetwork()
    yield worker
    worker.remove_all()


def requests_for(server, path: str) -> int:
    return sum(1 for request in server.requests if request.path == path)


def unreachable_page_retries_at_once(launch, accessibility, demo, event, **env) -> None:
    """Starts the program on a server that doesn't answer, waits for the
    unreachable page, brings `event` about and checks that the page tries
    again at once: it says so, and the server is asked."""
    demo.hold("/")
    program = launch(**env, **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    program.wait_for_window()
    reader.wait_for_text("Can't reach kestrow", window_title=PAGE, timeout=20)
    shown = time.monotonic()
    asked = requests_for(demo, "/")

    event()

    reader.wait_for_text("Trying again…", window_title=PAGE, timeout=5)
    wait_until(lambda: requests_for(demo, "/") > asked, 5, "the retry to reach the server")
    # Long before the page's own timer would have tried.
    assert time.monotonic() - shown < 12


def test_the_unreachable_page_tries_again_at_once_on_another_network(launch, accessibility, demo, network):
    network.connect()
    # The page never went offline, so its own "online" event doesn't fire.
    unreachable_page_retries_at_once(launch, accessibility, demo, network.join_another)


class HangingUp:
    """A server that hangs up on every connection at once: a load fails
    before any answer, as without a network."""

    def __init__(self, port: int) -> None:
        self.socket = socket.create_server(("127.0.0.1", port))
        self.connections = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self) -> None:
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()

    def close(self) -> None:
        # A thread waiting in accept() wakes only on a shutdown; the port is
        # then free for the server that answers.
        self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()


def test_a_first_load_that_failed_without_a_network_loads_once_it_returns(launch, display, network):
    port = closed_port()
    hanging_up = HangingUp(port)
    try:
        program = launch(KESTROW_DESKTOP_URL=f"http://127.0.0.1:{port}")
        # The engine tries a load the server hung up on once more, then gives up.
        wait_until(lambda: hanging_up.connections >= 2, 20, "the first load to fail")
    finally:
        hanging_up.close()
    started = time.monotonic()
    server = DemoServer(port=port).start()
    try:
        pages = ScriptedPages(server)
        pages.add("/", title="The app")

        network.connect()

        # At once: not the unreachable page after 6 seconds and its retry 15 after that.
        program.wait_for_window(title="The app", timeout=5)
        assert time.monotonic() - started < 6
    finally:
        server.stop()


@pytest.fixture
def logind(tmp_path):
    """A system bus of the test's own with logind's double on it
    (python-dbusmock's template); `logind.wake()` sends PrepareForSleep(false)."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, text=True, start_new_session=True)
    address = daemon.stdout.readline().strip()
    env = {**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": address}
    mock = subprocess.Popen([sys.executable, "-m", "dbusmock", "--template", "logind"], env=env,
                            stdout=subprocess.DEVNULL, stderr=open(tmp_path / "logind.log", "wb"))

    def has_owner() -> bool:
        return subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
                               "--object-path", "/org/freedesktop/DBus", "--method",
                               "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.login1"],
                              capture_output=True, text=True).stdout.startswith("(true")

    wait_until(has_owner, 15, "logind's double on the bus")

    class Logind:
        bus = address

        @staticmethod
        def wake() -> None:
            subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.login1",
                            "--object-path", "/org/freedesktop/login1", "--method",
                            "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager",
                            "PrepareForSleep", "b", "[<false>]"], check=True, capture_output=True)

    yield Logind
    mock.terminate()
    mock.wait()
    daemon.terminate()
    daemon.wait()


def test_the_unreachable_page_tries_again_at_once_when_the_machine_wakes(launch, accessibility, demo, logind):
    unreachable_page_retries_at_once(launch, accessibility, demo, logind.wake, DBUS_SYSTEM_BUS_ADDRESS=logind.bus)
