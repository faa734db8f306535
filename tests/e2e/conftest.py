"""Fixtures of the end-to-end tests.

    KESTROW_BUILD_DIR=build python3 -m pytest tests/e2e              # one at a time
    KESTROW_BUILD_DIR=build python3 -m pytest -n 2 --dist loadgroup tests/e2e   # two workers

Each test process (the one process, or each pytest-xdist worker) runs in a
session of its own: a home and a session bus it starts for itself
(`PrivateSession`), an Xvfb display with openbox (and one without a window
manager, `bare_display`, for the tests that ask for it), and an accessibility
bus. Per test: a fresh home (`home`), a demo server (`demo`, more with
`demo_servers()`), and `launch`, which starts build/kestrow-desktop pointed at
`demo` and ends everything it started when the test is over.

Tests that reach the update server's fixed port carry `FIXED_PORTS` (or use
its fixtures). Run as root, each worker has a network of its own, with only
loopback, and they run in any worker; otherwise they run one after the other
in one worker. They are handed out first, since they take longest. A failing
test leaves a screenshot of the screen in $KESTROW_BUILD_DIR/e2e-failures/.
"""

from __future__ import annotations

import re
import sys
from pathlib import Path

import pytest

from page_reader import AccessibilityBus  # noqa: E402
from harness import (
    APP_ID,
    BUILD_DIR,
    EXECUTABLE,
    FIXED_PORTS,
    REPO,
    Display,
    Launcher,
    PrivateSession,
    UserHome,
    bus_name_has_owner,
    enter_own_network,
)

sys.path.insert(0, str(REPO / "demo"))
from demo_server import DemoServer  # noqa: E402

# The desktop's services as the tests stand them in: the notification daemon,
# the launcher-entry signal and the default browser and mail client.
from desktop_services import default_handlers, launcher_entry, notification_daemon  # noqa: E402,F401
# The status icon's watcher and the desktop portal's settings.
from bus_doubles import settings_portal, status_watcher  # noqa: E402,F401
# The loopback build's update server and the packages it offers.
from update_server import packages, update_server  # noqa: E402,F401
# The accessibility bus, through which tests read the program's dialogs.
from dialogs import accessibility_bus  # noqa: E402,F401

FAILURE_DIR = BUILD_DIR / "e2e-failures"

# The display of the running session, for the failure hook.
_display: Display | None = None
_session: PrivateSession | None = None
# Whether this process has a network of its own.
_own_network = False
# Fixtures whose tests reach the update server's fixed port.
_FIXED_PORT_FIXTURES = {"update_server", "packages", "installed"}
# Without a network of its own per worker, the tests of the fixed ports share one.
_ONE_WORKER = pytest.mark.xdist_group("fixed-loopback-ports")


def pytest_configure(config: pytest.Config) -> None:
    """Gives this test process its own home and session bus before anything
    reads the environment. The controller of parallel workers runs no test
    and needs none."""
    global _session, _own_network
    config.addinivalue_line("markers", "fixed_ports: the test serves or asks the update server's fixed port")
    worker = getattr(config, "workerinput", {}).get("workerid")
    if worker is None and config.getoption("numprocesses", None):
        return
    if worker is not None:
        _own_network = enter_own_network()
    if _own_network:
        first = 100 + 10 * int(worker.removeprefix("gw"))
        Display.numbers = range(first, first + 10)
    _session = PrivateSession(worker or "main")


def pytest_unconfigure(config: pytest.Config) -> None:
    global _session
    if _session is not None:
        _session.stop()
        _session = None


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(items: list[pytest.Item]) -> None:
    def uses_fixed_ports(item: pytest.Item) -> bool:
        return (item.get_closest_marker(FIXED_PORTS.name) is not None
                or bool(_FIXED_PORT_FIXTURES & set(getattr(item, "fixturenames", ()))))

    fixed = {item.nodeid for item in items if uses_fixed_ports(item)}
    if not _own_network:
        for item in items:
            if item.nodeid in fixed:
                item.add_marker(_ONE_WORKER)
    # Handed out first, the long ones don't end up last in a worker, and the
    # one worker that may run them all starts on them at once (every worker
    # sorts alike, so their collections stay the same).
    items.sort(key=lambda item: item.nodeid not in fixed)


@pytest.fixture(scope="session")
def display(tmp_path_factory: pytest.TempPathFactory):
    global _display
    if bus_name_has_owner():
        pytest.exit(f"{APP_ID} already runs on the tests' own session bus", returncode=2)
    if not EXECUTABLE.is_file():
        pytest.exit(f"{EXECUTABLE} is not built: run scripts/build first", returncode=2)
    _display = Display(tmp_path_factory.mktemp("display"))
    try:
        yield _display
    finally:
        _display.stop()
        _display = None


@pytest.fixture(scope="session")
def bare_display(display: Display, tmp_path_factory: pytest.TempPathFactory):
    """A second display, without a window manager: where a window opens is
    then the program's doing alone."""
    bare = Display(tmp_path_factory.mktemp("bare-display"), window_manager=False)
    try:
        yield bare
    finally:
        bare.stop()


@pytest.fixture
def home(tmp_path: Path) -> UserHome:
    return UserHome(tmp_path / "home")


@pytest.fixture
def demo_servers():
    """Starts more demo servers (other origins): `demo_servers()` gives a new one."""
    started: list[DemoServer] = []

    def start() -> DemoServer:
        server = DemoServer().start()
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()


@pytest.fixture
def demo(demo_servers) -> DemoServer:
    return demo_servers()


@pytest.fixture
def accessibility(display: Display, tmp_path: Path):
    """An accessibility bus of the test's own, through which the test reads and
    presses what the program's pages show, as a screen reader does. Launch
    the program with `**accessibility.launch_env()`."""
    bus = AccessibilityBus.start(display, runtime_dir=tmp_path / "a11y")
    yield bus
    bus.stop()


@pytest.fixture
def launch(display: Display, home: UserHome, demo: DemoServer, tmp_path: Path):
    launcher = Launcher(display, home, tmp_path, default_server=demo.url)
    yield launcher
    launcher.close()


def _file_name(nodeid: str) -> str:
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", nodeid.split("::", 1)[-1]).strip("_") or "test"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo):
    outcome = yield
    report = outcome.get_result()
    if not report.failed or report.when == "teardown":
        return
    if _display is not None:
        path = FAILURE_DIR / f"{Path(item.fspath).stem}__{_file_name(item.nodeid)}.png"
        try:
            _display.screenshot(path)
            report.sections.append(("screenshot", f"the screen at the failure: {path}"))
        except Exception as error:  # a missing screenshot must not hide the failure
            report.sections.append(("screenshot", f"no screenshot: {error}"))
    launcher = item.funcargs.get("launch") if hasattr(item, "funcargs") else None
    if isinstance(launcher, Launcher):
        for program in launcher.programs:
            status = "running" if program.running() else f"exit status {program.process.returncode}"
            report.sections.append(
                (f"{program.name} stderr ({status})", program.stderr_text() or "(empty)")
            )
