"""Staying up and contained: a page whose process dies or stops answering,
a remembered window that would open off every monitor, and page processes
that run in the engine's sandbox.

A crash is made as the tests' design says: SIGKILL to the page processes
(WebKitWebProcess) below the program. A hang is a busy loop in the page that
ends only when the test says so, noticed by the engine through a key press,
as a user's would be."""

from __future__ import annotations

import fcntl
import os
import secrets
import shutil
import signal
import stat
import tempfile
import time
from pathlib import Path

import pytest

from dialogs import ACCESSIBLE_ENV, wait_for_dialog, wait_for_no_dialog
from harness import Launcher, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages
from test_server_choice import keys, shows_own_page, wait_for_unreachable_page

# The program's own unreachable page names itself so in the title bar.
UNREACHABLE_TITLE = "kestrow"


def kill_page_processes(program) -> list[int]:
    """Kills every page process of the program, as a crash would end it."""
    processes = wait_until(program.page_processes, 15, "a page process of the program")
    for pid in processes:
        os.kill(pid, signal.SIGKILL)
    return processes


def test_a_crashed_page_comes_back_and_a_page_that_keeps_crashing_gives_the_unreachable_page(
        launch, display, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = launch()
    window = program.wait_for_window(title="The app")
    pages.wait_ready("/")

    first = kill_page_processes(program)
    assert pages.wait_ready("/", count=2)["href"] == demo.url + "/"
    assert pages.value("/", "return location.href;") == demo.url + "/"
    wait_until(lambda: set(program.page_processes()) - set(first), 10, "a new page process")

    # Again within the minute: the program stops reloading.
    kill_page_processes(program)
    wait_for_unreachable_page(program, window)
    wait_until(lambda: display.title(window) == UNREACHABLE_TITLE, 10, "the unreachable page's title")
    assert len(pages.loads("/")) == 2

    # Its "Try Again" brings the application back.
    keys(display, window, "Return")
    pages.wait_ready("/", count=3)
    program.wait_for_window(title="The app")
    assert not shows_own_page(program, window)
    assert program_stderr(program) == ""


# Busy in the page's main thread until the server's /__busy says "stop". It
# asks four times a second, so the test decides when the page recovers.
BUSY_UNTIL_TOLD = """return () => {
  let next = 0;
  for (;;) {
    if (Date.now() < next) continue;
    const asked = new XMLHttpRequest();
    asked.open("GET", "/__busy", false);
    asked.send();
    if (asked.responseText === "stop") return;
    next = Date.now() + 250;
  }
};"""


def hang_and_press_a_key(pages: ScriptedPages, demo, display, window) -> None:
    demo.route("/__busy", body="busy")
    pages.value("/", BUSY_UNTIL_TOLD)
    demo.wait_for_request("/__busy")
    keys(display, window, "a")


@pytest.fixture
def hung_page(launch, display, demo):
    """The program on a page that has stopped answering, and the dialog it
    shows about it."""
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = launch(**ACCESSIBLE_ENV)
    window = program.wait_for_window(title="The app")
    pages.wait_ready("/")
    hang_and_press_a_key(pages, demo, display, window)

    dialog = wait_for_dialog(program, timeout=45)
    assert dialog.title == "kestrow"
    assert dialog.message == "This page isn't responding."
    assert sorted(dialog.buttons) == ["Reload", "Wait"]
    assert dialog.transient_for == window
    # Nothing happened to the page without the user's word.
    assert len(pages.loads("/")) == 1
    return program, pages, dialog


def test_reload_in_the_dialog_brings_a_hung_page_back(hung_page):
    program, pages, dialog = hung_page

    dialog.press("Reload")

    pages.wait_ready("/", count=2)
    wait_for_no_dialog(program)
    assert pages.value("/", "return 1 + 1;") == 2
    assert program_stderr(program) == ""


def test_the_dialog_goes_away_when_the_page_recovers_by_itself(hung_page, demo):
    program, pages, _ = hung_page

    demo.route("/__busy", body="stop")

    wait_for_no_dialog(program, timeout=20)
    assert pages.value("/", "return 1 + 1;") == 2
    assert len(pages.loads("/")) == 1, "the page was reloaded"
    assert program_stderr(program) == ""


@pytest.mark.parametrize(
    "saved, size",
    [
        # Saved on a monitor that is gone: back on the primary one at its size.
        pytest.param({"x": 20000, "y": 100, "width": 1000, "height": 700}, (1000, 700), id="off-every-monitor"),
        # Larger than the monitor: as large as the monitor.
        pytest.param({"x": 0, "y": 0, "width": 4000, "height": 3000}, (1920, 1080), id="larger-than-the-monitor"),
    ],
)
def test_a_remembered_window_opens_on_the_screen(bare_display, home, demo, tmp_path, saved, size):
    home.write_window_state({"main": {**saved, "maximized": False, "fullscreen": False,
                                      "decorations": True, "visible": True}})
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    # No window manager on this display could pull the window back.
    launcher = Launcher(bare_display, home, tmp_path, default_server=demo.url)
    try:
        program = launcher()
        program.wait_for_window(title="The app")
        screen_width, screen_height = bare_display.size
        area = program.wait_for_geometry(lambda g: (g.width, g.height) == size, f"the window to be {size}")
        assert 0 <= area.x and area.x + area.width <= screen_width, area
        assert 0 <= area.y and area.y + area.height <= screen_height, area
    finally:
        launcher.close()


@pytest.mark.parametrize(
    "runtime_dir",
    [
        pytest.param("set", id="sandboxed"),
        # Without a runtime folder of the session's the program makes its own
        # for the sandbox: the pages are kept from the user's files all the same.
        pytest.param(None, id="without-XDG_RUNTIME_DIR"),
        pytest.param("missing", id="XDG_RUNTIME_DIR-not-there"),
    ],
)
def test_page_processes_cannot_see_the_users_files(launch, home, demo, tmp_path, runtime_dir):
    secrets = [home.root / "secret.txt", home.root / "Documents" / "taxes.txt"]
    for secret in secrets:
        secret.parent.mkdir(parents=True, exist_ok=True)
        secret.write_text("private\n")
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    overrides = {"set": {}, None: {"XDG_RUNTIME_DIR": None},
                 "missing": {"XDG_RUNTIME_DIR": str(tmp_path / "no-such-folder")}}[runtime_dir]

    program = launch(**overrides)
    program.wait_for_window(title="The app")
    pages.wait_ready("/")

    # What a process can open is what it sees under its root.
    processes = wait_until(program.page_processes, 10, "a page process of the program")
    for pid in processes:
        root = Path(f"/proc/{pid}/root")
        assert (root / "usr" / "share").is_dir(), f"the root of page process {pid} cannot be read"
        for secret in secrets:
            assert not (root / secret.relative_to("/")).exists(), (pid, secret)
    program_root = Path(f"/proc/{program.pid}/root")
    assert all((program_root / secret.relative_to("/")).exists() for secret in secrets)
    # Nor has a page process a network of its own (the engine's network
    # process fetches for it): its network namespace is not the program's,
    # and holds nothing but a loopback interface.
    for pid in processes:
        assert os.readlink(f"/proc/{pid}/ns/net") != os.readlink(f"/proc/{program.pid}/ns/net"), pid
        interfaces = [line.split(":")[0].strip() for line in
                      Path(f"/proc/{pid}/net/dev").read_text().splitlines()[2:]]
        assert interfaces == ["lo"], (pid, interfaces)
    # And no other program to start: none of the system's program folders
    # is in its view, and it can gain no privileges.
    for pid in processes:
        root = Path(f"/proc/{pid}/root")
        programs = [str(path.relative_to(root)) for folder in ("bin", "sbin", "usr/bin", "usr/sbin", "usr/local/bin",
                                                               "usr/libexec") if (root / folder).is_dir()
                    for path in (root / folder).iterdir()]
        assert programs == [], (pid, programs[:10])
        assert "NoNewPrivs:\t1" in Path(f"/proc/{pid}/status").read_text().splitlines(), pid
    assert (Path(f"/proc/{program.pid}/root") / "usr" / "bin").is_dir()
    assert program_stderr(program) == ""
    if runtime_dir == "set":
        return
    # The page processes were started with a runtime folder that only the
    # user may enter, holding the sandbox's bus proxy socket.
    environment = dict(entry.split("=", 1) for entry in
                       Path(f"/proc/{processes[0]}/environ").read_text().split("\0") if "=" in entry)
    folder = Path(environment["XDG_RUNTIME_DIR"])
    assert folder.is_absolute() and folder != tmp_path / "no-such-folder", folder
    status = folder.stat()
    assert (stat.S_IMODE(status.st_mode), status.st_uid) == (0o700, os.getuid()), folder
    assert any(entry.is_socket() for entry in folder.rglob("*")), list(folder.rglob("*"))
    # It goes with the program.
    assert program.quit() == 0
    assert not folder.exists()


def test_the_private_runtime_folder_is_the_programs_alone_and_goes_with_its_run(
        launch, home, demo, default_handlers, tmp_path):
    # What earlier runs left in the temporary files' folder: one that crashed
    # long ago, one a run still holds, and things that are not the
    # program's at all. (The page sandbox needs the system's own folder.)
    def runtime_folder(suffix: str = "") -> Path:
        """A name as the program gives its folders (six characters after the
        prefix), with `suffix` after it."""
        while True:
            path = Path("/tmp") / f"kestrow-runtime-{secrets.token_hex(3)}{suffix}"
            try:
                path.mkdir(mode=0o700)
                return path
            except FileExistsError:
                continue

    abandoned, held, not_a_run = runtime_folder(), runtime_folder(), runtime_folder("-longer")
    (abandoned / "bus").mkdir()
    (abandoned / "held").write_text("")
    holder = open(held / "held", "w")
    fcntl.flock(holder, fcntl.LOCK_EX)
    a_file = Path(tempfile.mkstemp(prefix="kestrow-runtime-", dir="/tmp")[1])
    others = [not_a_run, a_file]
    long_ago = time.time() - 3600
    for path in (abandoned, held, others[0]):
        os.utime(path, (long_ago, long_ago))
    # The browser tells which runtime folder it was given, and leaves a
    # file of its own there, as a browser leaves its sockets.
    log = home.root / "browser-runtime.txt"
    (home.root / "test-browser").write_text(
        "#!/bin/sh\n"
        f"printf '%s\\n' \"${{XDG_RUNTIME_DIR-unset}}\" >> '{log}'\n"
        "if [ -n \"$XDG_RUNTIME_DIR\" ]; then echo browser > \"$XDG_RUNTIME_DIR/browser-socket\"; fi\n")
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")

    program = launch(XDG_RUNTIME_DIR=None)
    program.wait_for_window(title="The app")
    pages.wait_ready("/")
    page = wait_until(program.page_processes, 10, "a page process of the program")[0]
    private = Path(dict(entry.split("=", 1) for entry in Path(f"/proc/{page}/environ").read_text().split("\0")
                        if "=" in entry)["XDG_RUNTIME_DIR"])
    pages.value("/", "const link = document.createElement('a'); link.href = 'https://example.com/elsewhere';"
                     "document.body.append(link); return () => link.click();")

    wait_until(log.exists, 15, "the browser to start")
    assert log.read_text() == "unset\n"
    assert not abandoned.exists()
    assert held.is_dir() and all(path.exists() for path in others)
    assert not (private / "browser-socket").exists()
    assert program.quit() == 0
    assert not private.exists()
    assert held.is_dir() and all(path.exists() for path in others)
    holder.close()
    for path in (held, not_a_run):
        shutil.rmtree(path)
    a_file.unlink()
