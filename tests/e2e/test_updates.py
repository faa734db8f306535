"""Updating itself: the loopback build (scripts/test) asks the tests' update
server, offers what it finds in a dialog attached to the main window, and on
"Install and Restart" replaces its installed copy (put in a test home by
scripts/install from the loopback release) and starts again from it. A
package that is not exactly what the test key signed for the offered version
installs nothing."""

from __future__ import annotations

import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import threading
import time
from pathlib import Path

import pytest

from demo_server import Response
from dialogs import ACCESSIBLE_ENV, answer, wait_for_dialog, wait_for_no_dialog
from harness import (ASAN_UPDATE_TEST_EXECUTABLE, DEMO_TITLE, FIXED_PORTS, LOOPBACK_EXECUTABLE, RELEASE_DIST,
                     UPDATE_TEST_BUILD_DIR, UPDATE_TEST_EXECUTABLE, REPO, bus_name_has_owner, run_tool, wait_until)
from installs import Install
from scripted_pages import ScriptedPages, invoke
from update_server import Package, folder_digest, paced, trickle

# pyatspi, as Debian 12 packages it, calls functions its libatspi deprecates.
# Every program here asks the update server's fixed port.
pytestmark = [pytest.mark.filterwarnings("ignore::DeprecationWarning:pyatspi"), FIXED_PORTS]

# Presses the stand-in's button, which its script adds once it has started.
_CHECK = """
const button = () => document.getElementById('check-updates');
for (let tries = 0; !button() && tries < 200; tries++) await new Promise((go) => setTimeout(go, 50));
button().click();
return 1;
"""


class StandIn:
    """The stand-in web application with a driver: it reports its attach
    reply on every load, and its "Check for updates" button calls
    check_updates and reports the reply."""

    def __init__(self, demo) -> None:
        self.demo = demo
        self.pages = ScriptedPages(demo)
        self.pages.add_document("/", (REPO / "demo" / "index.html").read_text())

    def attach_reports(self) -> list[dict]:
        return [r for r in self.demo.reports if r.get("kind") == "attach"]

    def wait_for_attach(self, count: int = 1, timeout: float = 30.0) -> dict:
        return wait_until(lambda: len(self.attach_reports()) >= count and self.attach_reports()[count - 1],
                          timeout, f"attach report #{count}", observe=self.attach_reports)["reply"]

    def check_updates(self) -> "concurrent.futures.Future[dict]":
        """Presses the page's "Check for updates" button; the future gives the
        page's report of the command's reply once the page has it."""
        self.pages.wait_ready("/")
        after = len(self.demo.reports)
        self.pages.value("/", _CHECK)
        future: concurrent.futures.Future = concurrent.futures.Future()

        def wait() -> None:
            try:
                future.set_result(self.demo.wait_for_report(
                    lambda r: r.get("kind") in ("check-updates", "check-updates-error"), timeout=120, after=after))
            except BaseException as error:  # handed to the test's thread
                future.set_exception(error)

        # A daemon thread: a test that fails before the reply does not hold
        # the test run up.
        threading.Thread(target=wait, daemon=True).start()
        return future


def reply_of(future: "concurrent.futures.Future[dict]", timeout: float = 30.0) -> str:
    report = future.result(timeout)
    assert report["kind"] == "check-updates", report
    return report["reply"]


class OtherPrograms:
    """Files of other programs in the home's ~/.local, where prefixes are
    shared: tools in bin/, their data in share/ (a keyring, mail), a program
    of their own in opt/."""

    FILES = {
        "bin/other-tool": b"#!/bin/sh\necho other\n",
        "share/keyrings/login.keyring": b"\x00secret keyring\x01",
        "share/mail/inbox": b"From: someone\n\nHello\n",
        "share/applications/other.desktop": b"[Desktop Entry]\nName=Other\n",
        "opt/other-program/bin/other-program": b"\x7fELF not really",
        "lib/python3/site.py": b"print('other')\n",
    }

    def __init__(self, home) -> None:
        self.local = home.root / ".local"
        for name, data in self.FILES.items():
            path = self.local / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)

    def digests(self) -> dict[str, str]:
        return {name: hashlib.sha256((self.local / name).read_bytes()).hexdigest()
                for name in self.FILES if (self.local / name).is_file()}

    def assert_intact(self) -> None:
        expected = {name: hashlib.sha256(data).hexdigest() for name, data in self.FILES.items()}
        assert self.digests() == expected


@pytest.fixture
def stand_in(demo) -> StandIn:
    return StandIn(demo)


@pytest.fixture
def installed(home, packages) -> Install:
    """The loopback release, installed for the test user with scripts/install."""
    install = Install(home)
    install.install(RELEASE_DIST / packages.release.name)
    return install


def start(launch, executable, stand_in: StandIn, **env: str):
    launch.executable = executable
    program = launch(**ACCESSIBLE_ENV, **env)
    program.wait_for_window(title=DEMO_TITLE)
    stand_in.pages.wait_ready("/")
    return program


def test_check_updates_with_nothing_newer_says_so_then_replies_latest(launch, update_server, packages, stand_in):
    update_server.offer(packages.release)  # the version the program has
    program = start(launch, UPDATE_TEST_EXECUTABLE, stand_in)
    # The check at start-up found nothing and said nothing.
    update_server.wait_for_manifest_request()
    attached = stand_in.wait_for_attach()
    assert (attached["version"], attached["updates"]) == (packages.current_version, True)

    reply = stand_in.check_updates()
    dialog = wait_for_dialog(program)
    assert (dialog.title, dialog.message, dialog.buttons) == (
        "You're up to date", f"You have the latest version of kestrow ({packages.current_version}).", ["OK"])
    assert dialog.transient_for == program.window
    # The page has no reply while the dialog is open.
    assert not reply.done()
    dialog.press("OK")
    assert reply_of(reply) == "latest"
    request = update_server.manifest_requests()[-1]
    assert request.header("Accept") == "application/json"
    assert program.stderr_text() == ""


def test_install_and_restart_replaces_the_installed_copy_and_starts_it(
        launch, update_server, packages, stand_in, home, tmp_path):
    # Installed as a user installs it, into a ~/.local that other programs share.
    others = OtherPrograms(home)
    installed = Install(home)
    installed.install(RELEASE_DIST / packages.release.name)
    update_server.offer(packages.next)
    package_path = f"/packages/{packages.next.name}"
    update_server.http.hold(package_path)
    program = start(launch, installed.executable, stand_in)
    assert stand_in.wait_for_attach()["version"] == packages.current_version

    # The check at start-up offers the new version, attached to the main window.
    dialog = wait_for_dialog(program)
    assert (dialog.title, dialog.message, dialog.buttons) == (
        "Update kestrow",
        f"kestrow {packages.next_version} is available (you have {packages.current_version}).",
        ["Later", "Install and Restart"])
    assert dialog.transient_for == program.window
    dialog.press("Install and Restart")
    wait_for_no_dialog(program)

    # While the package downloads, a check says so and answers "busy".
    download = update_server.http.wait_for_request(package_path)
    assert download.header("Accept") == "application/octet-stream"
    reply = stand_in.check_updates()
    dialog = answer(program, "OK")
    assert (dialog.title, dialog.message) == (
        "Updating kestrow", f"Downloading kestrow {packages.next_version}\u2026 It restarts when it's done.")
    assert reply_of(reply) == "busy"
    update_server.http.release(package_path)

    # The same process starts again, from the new program, and takes the
    # program's bus name again.
    assert stand_in.wait_for_attach(count=2)["version"] == packages.next_version
    assert program.running()
    assert bus_name_has_owner()
    new_folder = packages.unpacked(packages.next, tmp_path / "expected")
    assert folder_digest(installed.folder) == folder_digest(new_folder)
    assert installed.leftovers() == []
    others.assert_intact()
    assert program.stderr_after_restart() == ""


def test_a_folder_that_took_the_programs_place_during_the_download_is_left_as_it_is(
        launch, update_server, packages, stand_in, installed):
    update_server.offer(packages.next)
    package_path = f"/packages/{packages.next.name}"
    update_server.http.hold(package_path)
    program = start(launch, installed.executable, stand_in)
    assert answer(program, "Install and Restart").title == "Update kestrow"
    update_server.http.wait_for_request(package_path)

    # While the package downloads, the program's folder moves away and
    # another takes its name, made to look like one of the program's.
    moved = installed.folder.with_name("moved-away")
    installed.folder.rename(moved)
    moved_before = folder_digest(moved)
    (installed.folder / "bin").mkdir(parents=True)
    (installed.folder / "bin" / "kestrow-desktop").write_bytes(b"#!/bin/sh\n")
    (installed.folder / "kestrow-desktop.contents").write_text("bin\n")
    theirs = folder_digest(installed.folder)
    update_server.http.release(package_path)

    failed = wait_for_dialog(program)
    assert (failed.title, failed.message) == (
        DID_NOT_INSTALL, f"kestrow {packages.next_version} didn't install. Try again later, or download it from "
                         "kestrow.com.")
    failed.press("OK")
    assert folder_digest(installed.folder) == theirs
    assert folder_digest(moved) == moved_before
    assert installed.leftovers() == []
    assert program.stderr_text().splitlines()[-1] == (
        f"kestrow: installing update {packages.next_version}: {installed.folder} is no longer the folder that was "
        "checked, so it is left as it is")
    assert program.running()


def runtime_folder_of_pages(program) -> Path:
    """The runtime folder the program's page processes were given."""
    page = wait_until(program.page_processes, 15, "a page process of the program")[0]
    environment = dict(entry.split("=", 1) for entry in Path(f"/proc/{page}/environ").read_text().split("\0")
                       if "=" in entry)
    return Path(environment["XDG_RUNTIME_DIR"])


def test_a_restart_without_a_runtime_folder_leaves_no_private_folder_behind(
        launch, update_server, packages, stand_in, installed):
    update_server.offer(packages.next)
    program = start(launch, installed.executable, stand_in, XDG_RUNTIME_DIR=None)
    first = runtime_folder_of_pages(program)
    assert first.is_relative_to("/tmp")
    answer(program, "Install and Restart")
    assert stand_in.wait_for_attach(count=2)["version"] == packages.next_version

    # The new start was given the environment the first was, and made a
    # folder of its own; the first's went.
    assert "XDG_RUNTIME_DIR=" not in Path(f"/proc/{program.pid}/environ").read_text()
    second = wait_until(lambda: (lambda folder: folder if folder != first else None)(runtime_folder_of_pages(program)),
                        15, "a page process of the new start")
    assert not first.exists()
    assert program.quit() == 0
    assert not second.exists()


def install_is_refused_where_it_is(program, update_server) -> None:
    """"Install and Restart" on the offer, then the refusal, before anything
    is downloaded; the program runs on."""
    offer = answer(program, "Install and Restart")
    assert offer.title == "Update kestrow"
    failed = wait_for_dialog(program)
    assert (failed.title, failed.message) == (
        DID_NOT_INSTALL, "kestrow can't update itself where it is. Install kestrow in your home folder, "
                         "open it from there, and try again.")
    failed.press("OK")
    wait_for_no_dialog(program)
    assert not [r for r in update_server.http.requests if r.path.startswith("/packages/")]
    assert program.running()


def test_an_install_into_a_shared_prefix_is_never_replaced(launch, update_server, packages, stand_in, home):
    """Installed the way CMake projects usually are, straight into ~/.local
    beside other programs: the program offers the genuinely signed update,
    but "Install and Restart" refuses before anything is downloaded, and
    every file there stays as it was, byte for byte."""
    others = OtherPrograms(home)
    run_tool(["cmake", "--install", str(UPDATE_TEST_BUILD_DIR), "--prefix", str(home.root / ".local")],
             dict(os.environ))
    executable = home.root / ".local" / "bin" / "kestrow-desktop"
    prefix_before = folder_digest(home.root / ".local")
    update_server.offer(packages.next)
    program = start(launch, executable, stand_in)

    install_is_refused_where_it_is(program, update_server)
    others.assert_intact()
    after = {name: digest for name, digest in folder_digest(home.root / ".local").items()
             if not name.startswith("share/com.kestrow.desktop")}
    assert after == {name: digest for name, digest in prefix_before.items()
                     if not name.startswith("share/com.kestrow.desktop")}
    assert not list(home.root.glob(".local.update-*")) and not list(home.root.glob(".*.update-*"))
    line = program.stderr_text().splitlines()[-1]
    assert line == (f"kestrow: installing update {packages.next_version}: {home.root / '.local'} has no "
                    "kestrow-desktop.contents naming its files, so it is not a folder of the program's own")


def folder_package(files: dict[str, tuple[int, bytes]]) -> bytes:
    """A tar.gz of one folder holding `files` (path: mode, content)."""
    import io
    import tarfile
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz") as archive:
        for path, (mode, data) in files.items():
            info = tarfile.TarInfo(f"kestrow-desktop-9/{path}")
            info.mode, info.size = mode, len(data)
            archive.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def test_an_update_installed_whose_restart_fails_says_so_and_the_program_runs_on(
        launch, update_server, packages, stand_in, installed):
    """A genuinely signed package whose program can't start: it installs,
    the restart fails after the program gave up its bus name, and the program
    takes the name back, says the version is installed (not that it didn't
    install) and keeps answering on the bus."""
    version = packages.next_version
    data = folder_package({"bin/kestrow-desktop": (0o755, b"not a program\n"),
                           "kestrow-desktop.contents": (0o644, b"bin\n")})
    update_server.offer(packages.signed(data, version), version=version)
    program = start(launch, installed.executable, stand_in)
    assert bus_name_has_owner()

    answer(program, "Install and Restart")
    failed = wait_for_dialog(program)
    assert (failed.title, failed.message) == (
        "kestrow didn't restart", f"kestrow {version} is installed. Quit kestrow and open it again to start using it.")
    failed.press("OK")
    wait_for_no_dialog(program)
    assert (installed.executable.read_bytes()) == b"not a program\n"
    assert program.running() and bus_name_has_owner()
    # Reached by its name: a menu action sent on the bus is carried out.
    program.action("about")
    program.wait_for_window(title="About kestrow", timeout=15)
    assert f"kestrow: installing update {version}: it is installed, but the program could not restart: " \
        f"{installed.executable}: Exec format error" in program.stderr_text()


def test_an_offer_put_off_is_offered_again_when_the_user_asks(launch, update_server, packages, stand_in):
    update_server.offer(packages.next)
    program = start(launch, UPDATE_TEST_EXECUTABLE, stand_in)

    # The automatic check at start-up offers it unasked, and the user puts it off.
    offer = answer(program, "Later")
    assert offer.title == "Update kestrow"
    assert offer.transient_for == program.window

    # Asked, the program offers it again; a second request meanwhile is busy
    # and shows nothing more.
    reply = stand_in.check_updates()
    offer = wait_for_dialog(program)
    assert offer.message == f"kestrow {packages.next_version} is available (you have {packages.current_version})."
    assert stand_in.pages.value("/", invoke("check_updates")) == "busy"
    assert len([w for w in program.windows() if w != program.window]) == 1
    offer.press("Later")
    assert reply_of(reply) == "offered"
    wait_for_no_dialog(program)
    assert len(update_server.manifest_requests()) == 2
    assert program.stderr_text() == ""



CHECK_FAILED = "Couldn't check for updates"
CANNOT_REACH = "kestrow couldn't reach its update server. Check your internet connection and try again."
CANNOT_CHECK = "kestrow couldn't check for updates. Try again later."
DID_NOT_INSTALL = "The update didn't install"


def test_a_program_run_from_its_build_folder_says_it_cannot_install_after_install_and_restart(
        launch, update_server, packages, stand_in):
    """It can verify the update, but its folder is no install of its own: the
    check runs and the offer is made; the refusal comes after the user's word,
    before anything is downloaded."""
    update_server.offer(packages.next)
    program = start(launch, UPDATE_TEST_EXECUTABLE, stand_in)

    install_is_refused_where_it_is(program, update_server)


def test_a_build_without_a_key_offers_nothing_and_says_so_when_asked(
        launch, update_server, packages, stand_in, tmp_path):
    """The loopback build carries no update key: it can verify nothing, so it
    never offers what it can't install, asks no server, and a check the user
    asks for says that this build doesn't update itself."""
    folder = tmp_path / "opt" / "kestrow-desktop"
    (folder / "bin").mkdir(parents=True)
    (folder / "kestrow-desktop.contents").write_text("bin\n")
    executable = shutil.copy2(LOOPBACK_EXECUTABLE, folder / "bin" / "kestrow-desktop")
    update_server.offer(packages.next)
    program = start(launch, executable, stand_in)

    reply = stand_in.check_updates()
    dialog = wait_for_dialog(program)
    assert (dialog.title, dialog.message, dialog.buttons) == (
        "kestrow doesn't update itself",
        f"This build of kestrow ({packages.current_version}) can't install updates. Newer versions are at "
        "kestrow.com.", ["OK"])
    assert dialog.transient_for == program.window
    dialog.press("OK")
    assert reply_of(reply) == "latest"
    # Nothing was offered at start, and no server was asked, then or now.
    assert update_server.http.requests == []
    attached = stand_in.wait_for_attach()
    assert (attached["version"], attached["updates"]) == (packages.current_version, False)
    assert program.stderr_text() == ""


def test_broken_manifests_and_tampered_packages_install_nothing(
        launch, update_server, packages, stand_in, installed, tmp_path):
    """Every fault ends in its outcome and dialog; the installed copy stays as
    it was, and the program runs on."""
    nxt, version = packages.next, packages.next_version
    not_installed = f"kestrow {version} didn't install. Try again later, or download it from kestrow.com."
    tampered_comment = nxt.signature.replace(b"timestamp:", b"timestamp:1", 1)
    assert tampered_comment != nxt.signature
    manifest = lambda package, offered=version: json.dumps(update_server.manifest_for(offered, package))

    # name: (what the server does, the dialogs and their answers, the reply, a line on standard error)
    cases = {
        "manifest 404": (lambda: update_server.answer_manifest(404, "not here"),
                         [(CHECK_FAILED, CANNOT_REACH, "OK")], "failed",
                         "kestrow: update check: Could not fetch a valid release JSON from the remote: "
                         "status 404 Not Found"),
        "manifest 500": (lambda: update_server.answer_manifest(500, "oops"),
                         [(CHECK_FAILED, CANNOT_REACH, "OK")], "failed", "status 500 Internal Server Error"),
        "garbage": (lambda: update_server.answer_manifest(200, "<html>hello</html>"),
                    [(CHECK_FAILED, CANNOT_CHECK, "OK")], "failed", "the update manifest is not valid"),
        "a huge body": (lambda: update_server.answer_manifest(200, b"{" + b" " * (4 << 20) + b"}"),
                        [(CHECK_FAILED, CANNOT_CHECK, "OK")], "failed", "is larger than"),
        "no entry for this platform": (
            lambda: update_server.answer_manifest(200, json.dumps({"version": version, "platforms": {}})),
            [(CHECK_FAILED, CANNOT_CHECK, "OK")], "failed", "has no entry for linux-x86_64"),
        "an older version": (lambda: update_server.answer_manifest(200, manifest(nxt, "1.0.9")),
                             [("You're up to date", None, "OK")], "latest", None),
        "the same version": (lambda: update_server.offer(packages.release),
                             [("You're up to date", None, "OK")], "latest", None),
        "package 404": (lambda: update_server.offer(nxt, status=404),
                        [("Update kestrow", None, "Install and Restart"),
                         (DID_NOT_INSTALL, f"kestrow {version} didn't download. Check your internet connection "
                                           "and try again.", "OK")],
                        "failed", "Download request failed with status: 404 Not Found"),
    }
    package_faults = {
        "a truncated package": (nxt, nxt.data[:-1], "the package's signature does not verify"),
        "a package one byte longer": (nxt, nxt.data + b"\0", "the package's signature does not verify"),
        "a package signed by another key": (packages.signed(nxt.data, version, key="other.key"), None,
                                            "signed with another key"),
        "a package signed for other bytes": (packages.signed(packages.release.data, version), nxt.data,
                                             "the package's signature does not verify"),
        "an edited trusted comment": (Package(nxt.name, nxt.data, tampered_comment, version), None,
                                      "the signature's trusted comment does not verify"),
        # The mend: an older release, genuinely signed, offered as the new version.
        "an older release offered as newer": (Package(nxt.name, packages.release.data,
                                                      packages.release.signature, version), None,
                                              "signed for another version"),
    }
    for name, (package, body, line) in package_faults.items():
        cases[name] = ((lambda package=package, body=body: update_server.offer(package, version=version, body=body)),
                       [("Update kestrow", None, "Install and Restart"), (DID_NOT_INSTALL, not_installed, "OK")],
                       "failed", line)

    before = folder_digest(installed.folder)
    program = start(launch, installed.executable, stand_in)
    update_server.wait_for_manifest_request()  # the silent check at start-up (no update)
    seen = []
    for name, (serve, dialogs, expected_reply, line) in cases.items():
        serve()
        reply = stand_in.check_updates()
        shown = []
        for title, message, button in dialogs:
            dialog = answer(program, button)
            shown.append((dialog.title, dialog.message if message is not None else None))
            assert dialog.transient_for == program.window, name
        seen.append((name, shown, reply_of(reply)))
        assert seen[-1] == (name, [(title, message) for title, message, _ in dialogs], expected_reply)
        if line is not None:
            own_lines = [text for text in program.stderr_text().splitlines() if text.startswith("kestrow: ")]
            assert line in own_lines[-1], (name, own_lines)

    assert program.running()
    program.sync()
    assert folder_digest(installed.folder) == before
    assert installed.leftovers() == []


def test_a_trickling_update_server_times_out_and_checks_meanwhile_are_busy(launch, update_server, stand_in):
    # One byte every three seconds: the whole manifest would take minutes.
    manifest = b'{"version": "9.9.9"' + b" " * 45
    update_server.http.route("/latest.json", lambda _request: Response(
        200, {"Content-Type": "application/json", "Content-Length": str(len(manifest))}, trickle(manifest, 3.0)))
    program = start(launch, UPDATE_TEST_EXECUTABLE, stand_in)
    started = update_server.wait_for_manifest_request().received_at

    # The check at start-up hangs on the trickle: a request now is busy at
    # once, and the running check will show its result to this user.
    reply = stand_in.check_updates()
    assert reply_of(reply, timeout=10) == "busy"
    dialog = wait_for_dialog(program, timeout=60)
    waited = time.monotonic() - started
    assert (dialog.title, dialog.message) == (CHECK_FAILED, CANNOT_REACH)
    assert 29 <= waited < 45, waited
    dialog.press("OK")
    wait_for_no_dialog(program)
    assert program.stderr_text().startswith("kestrow: update check: the request timed out: "), program.stderr_text()


def test_installs_killed_at_random_moments_leave_a_copy_that_starts(
        launch, update_server, packages, stand_in, installed, tmp_path):
    """Twenty installs, each killed (SIGKILL, the whole process group) at a
    random moment after "Install and Restart": half of them anywhere from the
    start of the download to the restart, half in the short time after the
    last byte was sent (checking, unpacking, swapping, cleaning up). Every
    time, the installed folder is the old program or the new one, whole, and
    it starts; the start cleans up what the killed update left."""
    kills_wanted = 20
    seed = random.randrange(1 << 32)
    chance = random.Random(seed)
    old = folder_digest(installed.folder)
    new = folder_digest(packages.unpacked(packages.next, tmp_path / "new"))
    versions = {packages.current_version: old, packages.next_version: new}

    downloaded = threading.Event()

    def download():  # about half a second, then the event
        yield from paced(packages.next.data, 16 << 10, 0.02)
        downloaded.set()

    update_server.offer(packages.next, body=download)

    outcomes = []
    while len(outcomes) < kills_wanted:
        wait_until(lambda: not bus_name_has_owner(), 15, "the last program to leave the session bus")
        attaches = len(stand_in.attach_reports())
        program = start(launch, installed.executable, stand_in)
        version = stand_in.wait_for_attach(count=attaches + 1)["version"]
        # It started, as the version its folder holds, whole, and cleaned up.
        assert folder_digest(installed.folder) == versions[version], f"seed {seed}: {outcomes}"
        assert installed.leftovers() == [], f"seed {seed}: {outcomes}"
        if version == packages.next_version:
            program.kill()
            installed.install(RELEASE_DIST / packages.release.name)
            continue
        offer = wait_for_dialog(program)
        assert offer.title == "Update kestrow"
        downloaded.clear()
        offer.press("Install and Restart")
        # The behaviour itself is a kill at a random moment: these waits are it.
        # Checking, unpacking and swapping take some tens of milliseconds.
        if len(outcomes) % 2 == 0:
            delay, since = chance.uniform(0.0, 2.0), "the press"
        else:
            assert downloaded.wait(30), "the package was not downloaded"
            delay, since = chance.uniform(0.0, 0.06), "the download"
        time.sleep(delay)
        program.kill()
        moment = f"{delay:.3f}s after {since}"
        state = folder_digest(installed.folder)
        assert state in (old, new), f"seed {seed}: the folder is neither version after a kill {moment}"
        outcomes.append((moment, "new" if state == new else "old",
                         "leftovers" if installed.leftovers() else "clean"))
    print(f"seed {seed}:", *outcomes, sep="\n  ")


@pytest.mark.parametrize("during", ["the check", "the download"])
def test_quitting_while_an_update_server_trickles_ends_the_program_cleanly(
        launch, update_server, packages, stand_in, tmp_path, during):
    """The program under AddressSanitizer: its worker is waiting on a server
    that sends a byte every few seconds when the user quits. It ends at once,
    with status 0, and touches no memory that is gone."""
    folder = tmp_path / "opt" / "kestrow-desktop"
    (folder / "bin").mkdir(parents=True)
    (folder / "kestrow-desktop.contents").write_text("bin\n")
    executable = shutil.copy2(ASAN_UPDATE_TEST_EXECUTABLE, folder / "bin" / "kestrow-desktop")
    if during == "the check":
        manifest = b'{"version": "9.9.9"' + b" " * 45
        update_server.http.route("/latest.json", lambda _request: Response(
            200, {"Content-Type": "application/json", "Content-Length": str(len(manifest))}, trickle(manifest, 3.0)))
    else:
        update_server.offer(packages.next, body=lambda: trickle(packages.next.data, 3.0))
    program = start(launch, executable, stand_in, ASAN_OPTIONS="detect_leaks=0")
    if during == "the check":
        update_server.wait_for_manifest_request()
    else:
        answer(program, "Install and Restart")
        update_server.http.wait_for_request(f"/packages/{packages.next.name}")

    started = time.monotonic()
    assert program.quit(timeout=20) == 0
    took = time.monotonic() - started
    assert took < 5, took
    errors = program.stderr_text()
    assert "AddressSanitizer" not in errors, errors
