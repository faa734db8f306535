"""The Debian package as a user of Debian or Ubuntu meets it: installed with
apt-get, started from the command it puts on PATH on the stand-in web
application, and removed again without a trace. The package is the one
scripts/test made with the loopback release (scripts/release writes it beside
the tarball).

The test installs into the machine itself (as root, or through sudo, as
scripts/install-deps does), so it refuses to run where kestrow-desktop is
installed already, and always removes what it installed."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

from dialogs import ACCESSIBLE_ENV, wait_for_dialog, wait_for_no_dialog
from harness import BUILD_DIR, RELEASE_DIST, run_tool, wait_until
from menus import activate_action
from program_output import program_stderr

# pyatspi, as Debian 12 packages it, calls functions its libatspi deprecates.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning:pyatspi")

PACKAGE = "kestrow-desktop"
COMMAND = Path("/usr/bin/kestrow-desktop")
PROGRAM_FOLDER = Path("/usr/lib/kestrow-desktop")
ENTRY = "com.kestrow.desktop.desktop"
METAINFO = Path("/usr/share/metainfo/com.kestrow.desktop.metainfo.xml")
DESKTOP_CACHE = Path("/usr/share/applications/mimeinfo.cache")
ICON_CACHE = Path("/usr/share/icons/hicolor/icon-theme.cache")
ARTEFACTS = BUILD_DIR / "e2e-artefacts"


def as_root(*argv: str, timeout: float = 900) -> subprocess.CompletedProcess:
    command = list(argv) if os.geteuid() == 0 else ["sudo", "-n", *argv]
    env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)
    assert result.returncode == 0, f"{' '.join(argv)} failed: {result.stdout}{result.stderr}"
    return result


def apt_get(*args: str) -> subprocess.CompletedProcess:
    # Another apt run on the machine holds the lock for a while: wait for it.
    return as_root("apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600", *args)


def package_status() -> str:
    result = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE],
                            capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else "not-installed"


def release_deb() -> Path:
    version = json.loads((RELEASE_DIST / "latest.json").read_text())["version"]
    deb = RELEASE_DIST / f"{PACKAGE}_{version.replace('-', '~')}_amd64.deb"
    if not deb.is_file():
        pytest.fail(f"{deb} is missing: scripts/test makes it (scripts/release with the loopback build)")
    return deb


def package_paths(deb: Path) -> list[Path]:
    """Every path the package holds, as dpkg-deb lists it (mode, owner,
    size, date, time, name, and a link's target after " -> ")."""
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True).stdout
    paths = []
    for line in listing.splitlines():
        name = line.split(None, 5)[5].split(" -> ")[0]
        if name not in ("./", "."):
            paths.append(Path("/") / name.removeprefix("./").rstrip("/"))
    return paths


@pytest.fixture
def installed():
    """The package, installed with apt-get for the test and removed after
    it, whatever happens; gives what dpkg lists as the package's, and the
    paths of the package that did not exist before."""
    if package_status() != "not-installed":
        pytest.fail(f"{PACKAGE} is already installed on this machine ({package_status()}); "
                    "this test installs and removes it itself")
    deb = release_deb()
    absent_before = [path for path in package_paths(deb) if not os.path.lexists(path)]
    apt_get("install", "--no-install-recommends", str(deb))
    try:
        listed = [Path(line) for line in as_root("dpkg", "-L", PACKAGE).stdout.splitlines()
                  if line not in ("", "/.")]
        yield listed, absent_before
    finally:
        if package_status() != "not-installed":
            apt_get("remove", PACKAGE)


def test_the_package_installs_runs_on_the_stand_in_and_leaves_nothing_behind(installed, launch, demo, display,
                                                                              home, update_server, packages):
    listed, absent_before = installed
    assert package_status() == "installed"

    # The program in a folder of its own, with the command on PATH.
    assert {COMMAND, PROGRAM_FOLDER / "bin" / "kestrow-desktop", PROGRAM_FOLDER / "kestrow-desktop.packaged",
            Path("/usr/share/applications") / ENTRY, METAINFO,
            Path("/usr/share/icons/hicolor/128x128/apps/com.kestrow.desktop.png")} <= set(listed)
    assert shutil.which("kestrow-desktop", path="/usr/bin") == str(COMMAND)
    # No record: the folder is the package manager's, never the program's to replace.
    assert not (PROGRAM_FOLDER / "kestrow-desktop.contents").exists()
    # The desktop's caches were made again (the triggers of desktop-file-utils
    # and hicolor-icon-theme): the desktop hands kestrow links to it and
    # finds its icon.
    assert f"x-scheme-handler/kestrow={ENTRY};" in DESKTOP_CACHE.read_text()
    assert b"com.kestrow.desktop" in ICON_CACHE.read_bytes()
    handlers = run_tool(["gio", "mime", "x-scheme-handler/kestrow"], {**os.environ, **home.env}).stdout
    assert ENTRY in handlers
    # Software centres read its AppStream file.
    run_tool(["appstreamcli", "validate", "--strict", "--no-net", str(METAINFO)], dict(os.environ))

    # The installed program on the stand-in web application.
    launch.executable = COMMAND
    program = launch(**ACCESSIBLE_ENV)
    window = program.wait_for_window()
    # It tells the web application that it installs no updates itself.
    assert demo.wait_for_report("attach")["reply"]["updates"] is False
    assert Path(f"/proc/{program.pid}/exe").resolve() == PROGRAM_FOLDER / "bin" / "kestrow-desktop"
    ARTEFACTS.mkdir(parents=True, exist_ok=True)
    display.run("import", "-window", str(window), f"png:{ARTEFACTS / 'installed-main-window.png'}")

    # Its updates come from the package manager: a check the user asks for
    # says so, and nothing asked the update server, which offers one.
    update_server.offer(packages.next)
    activate_action("check-updates")
    dialog = wait_for_dialog(program)
    assert (dialog.title, dialog.message, dialog.buttons) == (
        "Updates come from your package manager",
        f"kestrow ({json.loads((RELEASE_DIST / 'latest.json').read_text())['version']}) was installed by "
        "your system's package manager, which installs its updates with your other software.",
        ["OK"])
    assert dialog.transient_for == window
    dialog.press("OK")
    wait_for_no_dialog(program)
    assert program_stderr(program) == ""
    run_tool(["gapplication", "action", "com.kestrow.desktop", "quit"], dict(os.environ))
    wait_until(lambda: not program.running(), 15, "the program to quit")
    assert update_server.manifest_requests() == []

    apt_get("remove", PACKAGE)

    assert package_status() == "not-installed"
    left = [path for path in absent_before if os.path.lexists(path)]
    assert left == [], f"left behind: {left}"
    assert not PROGRAM_FOLDER.exists()
    assert "x-scheme-handler/kestrow" not in DESKTOP_CACHE.read_text()
    assert b"com.kestrow.desktop" not in ICON_CACHE.read_bytes()
