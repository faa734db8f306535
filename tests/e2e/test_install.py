"""Installing for one user (scripts/install), uninstalling (scripts/uninstall)
and what a release (scripts/release) holds: the loopback releases that
scripts/test made."""

from __future__ import annotations

import base64
import json
import os
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

from desktop_services import DefaultHandlers
from harness import (APP_ID, BUILD_DIR, FIXED_PORTS, RELEASE_DIST, UserHome, bus_name_owner, bus_name_pid,
                     run_tool, wait_until)
from installs import Install
from menus import activate_action
from update_server import KEYS as KEYS_DIR, PLATFORM

# The installed releases ask the update server's fixed port as they start.
pytestmark = FIXED_PORTS

ENTRY = "com.kestrow.desktop.desktop"
ICON_SIZES = {"32x32": 32, "128x128": 128, "128x128@2": 256}


def home_tree(root: Path) -> dict[str, str]:
    """Everything under the home: folders, files with their content, links
    with their targets."""
    tree = {}
    for path in sorted(root.rglob("*")):
        name = str(path.relative_to(root))
        if path.is_symlink():
            tree[name] = "link " + os.readlink(path)
        elif path.is_dir():
            tree[name] = "folder"
        else:
            tree[name] = path.read_bytes().decode(errors="replace")
    return tree


def png_size(path: Path) -> tuple[int, int]:
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


def default_for_kestrow_links(install: Install) -> str:
    result = run_tool(["gio", "mime", "x-scheme-handler/kestrow"], install.env(), check=False)
    return result.stdout


def prepare(home, kind: str) -> None:
    if kind == "empty":  # not even ~/.local or ~/.config yet
        for folder in (".local", ".config", ".cache"):
            shutil.rmtree(home.root / folder)
    elif kind == "with other handlers":
        DefaultHandlers(home)
        with open(home.config_home / "mimeapps.list", "a") as mimeapps:
            mimeapps.write("\n[Added Associations]\ntext/plain=test-browser.desktop;\n")
    elif kind == "with another kestrow handler":
        DefaultHandlers(home)
        (home.config_home / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/kestrow=test-browser.desktop\nmailto=test-mail.desktop\n")


@pytest.mark.parametrize("kind", ["empty", "fresh", "with other handlers", "with another kestrow handler"])
def test_install_lays_out_the_program_and_uninstall_removes_exactly_that(home, packages, kind):
    prepare(home, kind)
    before = home_tree(home.root)
    install = Install(home)

    install.install(RELEASE_DIST / packages.release.name)

    # The program's own folder, with the record that makes it the program's
    # to replace when it updates itself.
    assert sorted(p.name for p in install.folder.iterdir()) == ["bin", "kestrow-desktop.contents", "share"]
    record = (install.folder / "kestrow-desktop.contents").read_text().splitlines()
    assert [line for line in record if not line.startswith("#")] == ["bin", "share"]
    assert os.access(install.executable, os.X_OK)
    # Its launcher entry names the installed program, so it starts without PATH.
    entry = install.entry.read_text()
    assert f'Exec="{install.executable}" %u\n' in entry
    assert "MimeType=x-scheme-handler/kestrow;\n" in entry and "Icon=com.kestrow.desktop\n" in entry
    # Its icon, at each size, follows the program's folder (an update brings new ones).
    for folder, pixels in ICON_SIZES.items():
        icon = home.data_home / "icons" / "hicolor" / folder / "apps" / "com.kestrow.desktop.png"
        assert icon.resolve().is_relative_to(install.folder)
        assert png_size(icon) == (pixels, pixels)
    # Its AppStream file too, for software centres.
    metainfo = home.data_home / "metainfo" / "com.kestrow.desktop.metainfo.xml"
    assert metainfo.resolve().is_relative_to(install.folder)
    assert "<id>com.kestrow.desktop</id>" in metainfo.read_text()
    # The desktop hands kestrow links to it.
    assert f"Default application for “x-scheme-handler/kestrow”: {ENTRY}" in default_for_kestrow_links(install)
    assert f"x-scheme-handler/kestrow={ENTRY};" in (home.data_home / "applications" / "mimeinfo.cache").read_text()

    install.uninstall()

    assert home_tree(home.root) == before


@pytest.fixture(scope="session")
def build_package(tmp_path_factory) -> Path:
    """This build packed as a release package is, without an update key."""
    root = tmp_path_factory.mktemp("package")
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(root / "kestrow-desktop")],
                   check=True, capture_output=True)
    package = root / "kestrow-desktop.tar.gz"
    subprocess.run(["tar", "-C", str(root), "-czf", str(package), "kestrow-desktop"], check=True)
    return package


@pytest.mark.parametrize("kept_as", ["a link into a dotfiles folder", "a file only its owner reads"])
def test_install_and_uninstall_edit_mimeapps_list_where_it_is_and_keep_its_mode(home, build_package, kept_as):
    mimeapps = home.config_home / "mimeapps.list"
    original = "[Default Applications]\ntext/html=firefox.desktop\n"
    if kept_as == "a link into a dotfiles folder":
        real = home.root / "dotfiles" / "mimeapps.list"
        real.parent.mkdir()
        real.write_text(original)
        real.chmod(0o640)
        mimeapps.symlink_to(real)
    else:
        real = mimeapps
        real.write_text(original)
        real.chmod(0o600)
    mode = real.stat().st_mode
    install = Install(home)

    def assert_kept(content: str) -> None:
        assert mimeapps.is_symlink() == (real != mimeapps)
        if real != mimeapps:
            assert os.readlink(mimeapps) == str(real)
        assert oct(real.stat().st_mode) == oct(mode)
        assert real.read_text() == content

    install.install(build_package)
    assert_kept(original + f"x-scheme-handler/kestrow={ENTRY}\n")
    install.uninstall()
    assert_kept(original)


def test_uninstall_takes_open_at_login_away_with_the_program(launch, home, build_package):
    install = Install(home)
    install.install(build_package)
    launch.executable = install.executable
    program = launch()
    program.wait_for_window()
    activate_action("open-at-login")
    entry = home.config_home / "autostart" / ENTRY
    wait_until(entry.exists, 15, "the Open at Login entry")
    assert f"TryExec={install.executable}\n" in entry.read_text()
    program.quit()

    install.uninstall()

    assert not install.folder.exists()
    assert not entry.exists()
    assert (home.config_home / "autostart").is_dir()


@pytest.mark.parametrize("home_name", [
    "home",
    'a "home" of $HOME `id` \\ ; & here',
    pytest.param("100%u home", marks=pytest.mark.xfail(
        strict=True, raises=AssertionError,
        reason="GLib looks for the program named by the Exec line before it undoes the %% that stands for a % "
               "there, finds none, and drops the entry: on GLib's desktops no entry can start a program whose "
               "path holds a %")),
])
def test_the_installed_launcher_entry_opens_kestrow_links(launch, tmp_path, demo, packages, home_name):
    """The desktop reads the entry's Exec line and starts the installed
    program, whatever the home folder's name holds: quotes, "$", backquotes,
    backslashes, and "%" (which would read as a field code)."""
    home = UserHome(tmp_path / home_name)
    launch.home = home
    install = Install(home)
    install.install(RELEASE_DIST / packages.release.name)
    run_tool(["desktop-file-validate", str(install.entry)], install.env())
    assert f"Default application for “x-scheme-handler/kestrow”: {ENTRY}" in default_for_kestrow_links(install)

    # The desktop opens a kestrow link, with a PATH that does not lead to the program.
    launch.executable = Path("/usr/bin/gio")
    launch("open", "kestrow://app/tasks/3", PATH="/usr/bin:/bin")

    load = demo.wait_for_report("load")
    assert load["href"] == demo.url + "/tasks/3"
    owner = wait_until(lambda: bus_name_owner(APP_ID), 15, f"{APP_ID} on the session bus")
    assert Path(f"/proc/{bus_name_pid(owner)}/exe").resolve() == install.executable
    run_tool(["gapplication", "action", APP_ID, "quit"], dict(os.environ))


def test_a_release_is_signed_for_its_version_and_described_by_its_manifest(packages, tmp_path):
    manifest = json.loads((RELEASE_DIST / "latest.json").read_text())
    assert manifest["version"] == packages.current_version
    entry = manifest["platforms"][PLATFORM]
    name = f"kestrow-desktop-{packages.current_version}-linux-x86_64.tar.gz"
    assert entry["url"] == f"http://127.0.0.1:47621/packages/{name}"
    signature = base64.b64decode(entry["signature"])
    assert signature == (RELEASE_DIST / f"{name}.minisig").read_bytes()
    # minisign itself checks it, and shows the trusted comment it signed.
    (tmp_path / "sig").write_bytes(signature)
    checked = subprocess.run(["minisign", "-V", "-p", str(KEYS_DIR / "test.pub"), "-m", str(RELEASE_DIST / name),
                              "-x", str(tmp_path / "sig")], capture_output=True, text=True, check=True)
    assert f"\tfile:{name}\tversion:{packages.current_version}\n" in checked.stdout
