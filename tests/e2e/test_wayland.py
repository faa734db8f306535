"""The program on a Wayland desktop (weston, headless): its window as the
compositor sees it, bringing it back, its remembered size, and the New Task
hotkey through the desktop portal's GlobalShortcuts interface."""

from __future__ import annotations

import shutil
from pathlib import Path

import pytest

from harness import wait_until
from scripted_pages import ScriptedPages, invoke
from test_viewer_windows import LISTEN
from wayland import Compositor, PortalDouble, WaylandLauncher

TAKEN = "kestrow: the ⌃⌥⌘N hotkey is taken: "
CLOSE_FROM_THE_PAGE = "return () => window.close();"


@pytest.fixture(scope="module")
def compositor(tmp_path_factory: pytest.TempPathFactory):
    assert shutil.which("weston"), "weston is not installed: scripts/install-deps test installs it"
    started = Compositor(tmp_path_factory.mktemp("weston"))
    yield started
    started.stop()


@pytest.fixture
def wayland(compositor: Compositor, home, demo, tmp_path: Path):
    launcher = WaylandLauncher(compositor, home, tmp_path, default_server=demo.url)
    yield launcher
    launcher.close()


@pytest.fixture
def portal(request, tmp_path: Path):
    """The GlobalShortcuts portal answering as the test's parameter says, or
    no portal at all for None."""
    if request.param is None:
        yield None
        return
    settings = request.param if isinstance(request.param, dict) else {"answer": request.param}
    double = PortalDouble(tmp_path, **settings)
    yield double
    double.stop()


def heard(demo) -> list[object]:
    return [report["payload"] for report in demo.reports if report.get("kind") == "heard"]


def test_the_window_follows_its_page_hides_on_close_comes_back_and_keeps_its_size(wayland, home, demo):
    home.write_window_state({"main": {"x": 300, "y": 200, "width": 900, "height": 640, "maximized": False,
                                      "fullscreen": False, "decorations": True, "visible": True}})
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = wayland()

    view = wayland.wait_for_view(program, "The app")
    # The remembered width; the height has the title bar the program draws
    # itself on Wayland on top.
    assert view.opaque_size[0] == 900, view
    assert view.opaque_size[1] > 640, view
    pages.wait_ready("/")
    pages.value("/", "document.title = 'Renamed'; return 1;")
    wayland.wait_for_view(program, "Renamed")

    # Closed, here by its own page, the main window only hides.
    pages.value("/", CLOSE_FROM_THE_PAGE)
    wayland.wait_for_no_view(program)
    program.sync()
    assert program.running()

    second = wayland()
    assert second.wait_for_exit(timeout=10) == 0
    wayland.wait_for_view(program, "Renamed")
    assert [v.pid for v in wayland.compositor.toplevels()][:1] == [program.pid], "not on top"
    assert len(wayland.views(program)) == 1, "a new window was opened instead"

    # Wayland keeps positions from programs: the size is saved, the position
    # remembered from before stays.
    assert program.quit() == 0
    saved = home.read_window_state()["main"]
    assert (saved["width"], saved["height"], saved["x"], saved["y"]) == (900, 640, 300, 200)


@pytest.mark.parametrize("portal", ["bind"], indirect=True)
def test_the_hotkey_is_bound_through_the_portal_and_brings_the_main_window_with_a_new_task(
        wayland, portal, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = wayland()
    wayland.wait_for_view(program, "The app")
    pages.wait_ready("/")

    _session, shortcuts, parent_window, _options = portal.wait_for_call("BindShortcuts")
    assert shortcuts == [("new-task", {"description": "Bring kestrow forward and start a new task",
                                       "preferred_trigger": "CTRL+ALT+LOGO+n"})]
    assert parent_window == ""
    # The desktop answers when it has bound the keys; from then on the page
    # is told of the hotkey.
    wait_until(lambda: pages.value("/", invoke("attach"))["hotkey"] == "⌃⌥⌘N", 15,
               "attach to report the hotkey")
    pages.value("/", LISTEN)
    pages.value("/", CLOSE_FROM_THE_PAGE)
    wayland.wait_for_no_view(program)

    # Another shortcut of the session does nothing.
    portal.activate("another-shortcut")
    program.sync()
    assert wayland.views(program) == [] and heard(demo) == []

    portal.activate("new-task", token="token-from-the-desktop")
    demo.wait_for_report({"kind": "heard", "payload": "new-task"})
    wayland.wait_for_view(program, "The app")
    assert heard(demo) == ["new-task"]
    assert TAKEN not in program.stderr_text()


@pytest.mark.parametrize("portal", [{"answer": "bind", "keys": "Shift+Ctrl+Alt+K"}], indirect=True)
def test_the_page_is_told_the_keys_the_desktop_bound_and_the_keys_the_user_gives_it_later(
        wayland, portal, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = wayland()
    wayland.wait_for_view(program, "The app")
    pages.wait_ready("/")

    # The program asked for Ctrl+Alt+Super+N; the desktop bound other keys.
    _session, shortcuts, _parent, _options = portal.wait_for_call("BindShortcuts")
    assert shortcuts[0][1]["preferred_trigger"] == "CTRL+ALT+LOGO+n"
    wait_until(lambda: pages.value("/", invoke("attach"))["hotkey"] == "⌃⌥⇧K", 15,
               "attach to report the keys the desktop bound",
               observe=lambda: pages.value("/", invoke("attach")))

    # The user changes them in the desktop's keyboard settings, then takes
    # them away.
    portal.change_keys("new-task", "Meta+F9")
    wait_until(lambda: pages.value("/", invoke("attach"))["hotkey"] == "⌘F9", 15,
               "attach to report the keys the user gave", observe=lambda: pages.value("/", invoke("attach")))
    # Another shortcut's keys are not the hotkey's.
    portal.change_keys("another-shortcut", "Ctrl+J")
    program.sync()
    assert pages.value("/", invoke("attach"))["hotkey"] == "⌘F9"
    portal.change_keys("new-task", "")
    wait_until(lambda: pages.value("/", invoke("attach"))["hotkey"] is None, 15,
               "attach to report no hotkey", observe=lambda: pages.value("/", invoke("attach")))
    assert TAKEN not in program.stderr_text()


@pytest.mark.parametrize(
    "portal, reason",
    [
        pytest.param("deny", "GlobalShortcuts are not allowed for this program", id="portal-refuses"),
        pytest.param("cancel", "the desktop's portal says the binding was cancelled", id="user-cancels"),
        # The desktop binds the shortcut to no keys at all (the ones asked
        # for are another shortcut's there).
        pytest.param({"answer": "bind", "keys": ""}, "the desktop bound no keys to it", id="no-keys-bound"),
        pytest.param(None, None, id="no-portal"),
    ],
    indirect=["portal"],
)
def test_a_hotkey_the_portal_does_not_bind_is_reported_and_start_up_goes_on(wayland, portal, reason, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = wayland()
    wayland.wait_for_view(program, "The app")

    line = wait_until(lambda: next((l for l in program.stderr_text().splitlines() if l.startswith(TAKEN)), None),
                      30, "the taken line", observe=program.stderr_text)
    if reason is not None:
        assert line == TAKEN + reason
    else:
        assert len(line) > len(TAKEN), line
    pages.wait_ready("/")
    assert pages.value("/", invoke("attach"))["hotkey"] is None
