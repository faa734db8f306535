"""The application menu, its keys and commands, the New Task hotkey and Open
at Login, as a user and the desktop meet them."""

from __future__ import annotations

import json
import os
import shutil
import subprocess

import pytest
from gi.repository import Gio, GLib

from dialogs import ACCESSIBLE_ENV, wait_for_dialog
from harness import BUILD_DIR, EXECUTABLE, LOOPBACK_EXECUTABLE, wait_until
from menus import SEPARATOR, activate_action, describe_action, menu_bar
from program_output import program_stderr
from scripted_pages import ScriptedPages, invoke
from test_server_choice import closed_port, wait_for_unreachable_page
from test_viewer_windows import App

ARTEFACTS = BUILD_DIR / "e2e-artefacts"
# pyatspi, as Debian 12 packages it, calls functions its libatspi deprecates.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning:pyatspi")

# The menu bar as the desktop reads it: labels, actions and accelerators.
EXPECTED_MENU_BAR = [
    ("kestrow", [
        ("About kestrow", "app.about", None),
        ("Check for Updates…", "app.check-updates", None),
        SEPARATOR,
        ("Settings…", "app.settings", "<Control>comma"),
        ("Change Server…", "app.change-server", None),
        ("Open at Login", "app.open-at-login", None),
        SEPARATOR,
        ("Hide kestrow", "app.hide", None),
        SEPARATOR,
        ("Quit kestrow", "app.quit", "<Control>q"),
    ]),
    ("File", [
        ("New Task", "app.new-task", "<Control>n"),
        SEPARATOR,
        ("Open in Browser", "app.open-in-browser", "<Control><Shift>o"),
        SEPARATOR,
        ("Close Window", "app.close-window", "<Control>w"),
    ]),
    ("Edit", [
        ("Undo", "app.undo", "<Control>z"),
        ("Redo", "app.redo", "<Control><Shift>z"),
        SEPARATOR,
        ("Cut", "app.cut", "<Control>x"),
        ("Copy", "app.copy", "<Control>c"),
        ("Paste", "app.paste", "<Control>v"),
        ("Select All", "app.select-all", "<Control>a"),
        SEPARATOR,
        ("Find…", "app.find", "<Control>f"),
    ]),
    ("View", [
        ("Back", "app.back", "<Control>bracketleft"),
        ("Forward", "app.forward", "<Control>bracketright"),
        SEPARATOR,
        ("Reload", "app.reload", "<Control>r"),
        SEPARATOR,
        ("Actual Size", "app.zoom-reset", "<Control>0"),
        ("Zoom In", "app.zoom-in", "<Control>equal"),
        ("Zoom Out", "app.zoom-out", "<Control>minus"),
        SEPARATOR,
        ("Toggle Full Screen", "app.toggle-fullscreen", "F11"),
    ]),
    ("Window", [("Minimize", "app.minimize", None), ("Zoom", "app.maximize", None)]),
    ("Help", [
        ("Keyboard Shortcuts", "app.shortcuts", None),
        SEPARATOR,
        ("kestrow Website", "app.website", None),
    ]),
]

FIELDS = "<input id='one' value='copied text'><input id='two'>"


def zoom_saved(home) -> object:
    return json.loads(home.settings_file.read_text()).get("zoom", "absent")


def press_for_zoom(display, home, keys: str, zoom: object) -> None:
    """Presses `keys` and waits for the settings file to hold `zoom`. Keys
    reach the program through the display, which a round trip on the bus
    does not wait for."""
    display.key(keys)
    wait_until(lambda: zoom_saved(home) == zoom, 10, f"the zoom {zoom} in the settings file",
               observe=lambda: zoom_saved(home))


def wait_for_width(pages, path: str, width: float) -> None:
    wait_until(lambda: pages.value(path, "return innerWidth;") == pytest.approx(width, abs=1), 10,
               f"the page {path} {width:.0f} CSS pixels wide", observe=lambda: pages.value(path, "return innerWidth;"))


def test_the_menu_bar_is_the_desktops_to_read_and_shows_in_the_main_window(launch, demo, display):
    program = launch()
    main = program.wait_for_window()
    demo.wait_for_report("attach")

    assert menu_bar() == EXPECTED_MENU_BAR
    # A fresh user has no autostart entry: the item is there, unchecked.
    assert describe_action("open-at-login") == (True, [False])

    # Each submenu, opened from the main window's menu bar with F10 and the
    # arrow keys, as a keyboard user does: it drops down from the top of the
    # main window, each to the right of the one before. The pictures are
    # kept to look at.
    display.activate(main)
    area = display.geometry(main)
    display.key("F10")
    opened: list[int] = []
    for title, _ in EXPECTED_MENU_BAR:
        def the_new_menu() -> int | None:
            others = [w for w in program.windows() if w != main]
            return others[0] if len(others) == 1 and others[0] not in opened else None

        opened.append(wait_until(the_new_menu, 10, f"the {title} menu to drop down",
                                 observe=lambda: [w for w in program.windows() if w != main]))
        display.screenshot(ARTEFACTS / f"menu-{title.lower()}.png")
        display.key("Right")
    menus = [display.geometry(window) for window in opened]
    assert all(area.y < menu.y < area.y + 100 and menu.height > 20 for menu in menus), (area, menus)
    assert [menu.x for menu in menus] == sorted({menu.x for menu in menus}), menus
    assert area.x <= menus[0].x and menus[-1].x < area.x + area.width, (area, menus)
    display.key("Escape", "Escape")
    assert program_stderr(program) == ""


def test_keys_of_the_menu_reach_the_page_zoom_the_main_window_and_edit_fields(launch, display, demo, home):
    app = App(launch, display, demo)
    app.pages.value("/", f"document.body.insertAdjacentHTML('beforeend', {FIELDS!r}); return 1;")
    app.pages.value("/", "window.seenKeys = []; addEventListener('keydown', (event) =>"
                         " seenKeys.push((event.ctrlKey ? 'ctrl+' : '') + event.key.toLowerCase()), true); return 1;")
    width_at_1 = app.pages.value("/", "return innerWidth;")
    display.activate(app.main)

    # The page carries out its own commands.
    for keys, payload in [("ctrl+n", "new-task"), ("ctrl+comma", "settings"), ("ctrl+f", "find")]:
        display.key(keys)
        app.demo.wait_for_report({"kind": "heard", "payload": payload})
    assert app.heard() == ["new-task", "settings", "find"]

    # Zoom In seven times climbs the ladder to 3.0, one step a press (a
    # skipped step never shows), and stays there; each step is saved.
    for zoom in [1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0]:
        press_for_zoom(display, home, "ctrl+equal", zoom)
    display.key("ctrl+equal")
    wait_for_width(app.pages, "/", width_at_1 / 3.0)
    # One step down from there is 2.5, so the press before it stayed at 3.0.
    press_for_zoom(display, home, "ctrl+minus", 2.5)
    # Actual Size leaves no zoom in the settings file.
    press_for_zoom(display, home, "ctrl+0", "absent")
    wait_for_width(app.pages, "/", width_at_1)

    # Copy and paste between the page's own fields, with the menu's keys.
    app.pages.value("/", "document.getElementById('one').select(); return 1;")
    display.key("ctrl+c")
    app.pages.value("/", "document.getElementById('two').focus(); return 1;")
    display.key("ctrl+v")
    assert wait_until(lambda: app.pages.value("/", "return document.getElementById('two').value;") or None,
                      10, "the paste") == "copied text"
    # Typing keeps working with the accelerators installed.
    display.type("!")
    assert app.pages.value("/", "return document.getElementById('two').value;") == "copied text!"
    # The page saw the typing, and none of the menu's own keys.
    seen = app.pages.value("/", "return seenKeys;")
    assert "!" in seen
    assert set(seen) & {"ctrl+n", "ctrl+,", "ctrl+f", "ctrl+=", "ctrl+-", "ctrl+0"} == set(), seen
    assert program_stderr(app.program) == ""


def test_the_window_items_and_full_screen_act_on_the_main_window(launch, demo, display):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    main = program.wait_for_window()
    pages.wait_ready("/")
    maximised = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}

    def wait_for_state(what: str, holds) -> None:
        wait_until(lambda: holds(display.net_wm_state(main)), 10, what, observe=lambda: display.net_wm_state(main))

    # Window → Zoom maximises, and again restores.
    activate_action("maximize")
    wait_for_state("the main window maximised", lambda state: maximised <= state)
    activate_action("maximize")
    wait_for_state("the main window restored", lambda state: not maximised & state)
    # F11, then View → Toggle Full Screen.
    display.activate(main)
    display.key("F11")
    wait_for_state("the main window in full screen", lambda state: "_NET_WM_STATE_FULLSCREEN" in state)
    activate_action("toggle-fullscreen")
    wait_for_state("the main window out of full screen", lambda state: "_NET_WM_STATE_FULLSCREEN" not in state)
    # Window → Minimize.
    activate_action("minimize")
    wait_until(lambda: display.is_minimized(main), 10, "the main window minimised")
    display.activate(main)
    # kestrow → Hide: the window goes, the program runs on, and a launch
    # brings the window back.
    activate_action("hide")
    wait_until(lambda: not display.is_viewable(main), 10, "the main window hidden")
    assert program.running()
    launch()
    wait_until(lambda: display.is_viewable(main), 15, "the main window back")
    assert program.windows() == [main]
    assert program_stderr(program) == ""


def test_after_a_reset_the_next_start_opens_at_actual_size(launch, demo, home):
    home.write_settings(None, zoom=1.5)
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")
    zoomed = pages.value("/", "return innerWidth;")
    activate_action("zoom-reset")
    program.sync()
    assert zoom_saved(home) == "absent"
    assert program.quit() == 0

    program = launch()
    pages.wait_ready("/", count=2)
    assert pages.value("/", "return innerWidth;") == pytest.approx(zoomed * 1.5, abs=1)


def test_a_damaged_settings_file_is_replaced_on_the_first_zoom_change(launch, demo, home):
    home.settings_file.parent.mkdir(parents=True, exist_ok=True)
    home.settings_file.write_bytes(b'{"url": "https://kestrow.example.com", "zoom": ')
    program = launch()
    program.wait_for_window()
    demo.wait_for_report("attach")

    activate_action("zoom-in")
    program.sync()

    assert json.loads(home.settings_file.read_text()) == {"url": None, "zoom": 1.1}


def test_back_and_forward_act_on_a_focused_viewer_while_zoom_acts_on_the_main_window(
        launch, display, demo, home):
    app = App(launch, display, demo)
    first = app.pages.add("/files/first", title="First file")
    second = app.pages.add("/files/second", title="Second file")
    # Viewers open for the person's click only.
    app.click_to(f"window.open({app.demo.url + '/files/first'!r}, '_blank', 'width=500,height=400')")
    viewer = app.wait_for_viewer("First file")
    app.pages.wait_ready(first)
    app.pages.value(first, "return () => { location.href = '/files/second'; };")
    app.pages.wait_ready(second)
    main_width = app.pages.value("/", "return innerWidth;")

    display.activate(viewer)
    # Back and Forward may bring a page back from the engine's page cache, so
    # the window's title is what tells where the viewer went.
    display.key("ctrl+bracketleft")
    wait_until(lambda: display.title(viewer) == "First file", 10, "the viewer to go back")
    display.key("ctrl+bracketright")
    wait_until(lambda: display.title(viewer) == "Second file", 10, "the viewer to go forward")
    loads = len(app.pages.loads(second))
    display.key("ctrl+r")
    app.pages.wait_ready(second, count=loads + 1)
    viewer_width = app.pages.value(second, "return innerWidth;")
    press_for_zoom(display, home, "ctrl+equal", 1.1)
    wait_for_width(app.pages, "/", main_width / 1.1)
    assert app.pages.value(second, "return innerWidth;") == viewer_width
    # The main window's page went nowhere.
    assert len(app.pages.loads("/")) == 1


def test_open_in_browser_hands_web_pages_to_the_browser_only(launch, display, demo, default_handlers):
    app = App(launch, display, demo)
    display.activate(app.main)
    display.key("ctrl+shift+o")
    assert default_handlers.wait_for(1) == [("browser", app.demo.url + "/")]

    # The program's own page (here the one for a server that doesn't answer)
    # has no address a browser could show.
    app.program.kill()
    app.program.wait_for_exit()
    program = launch(KESTROW_DESKTOP_URL=f"http://127.0.0.1:{closed_port()}")
    wait_for_unreachable_page(program, program.wait_for_window())
    activate_action("open-in-browser")
    program.sync()
    assert default_handlers.opened() == [("browser", app.demo.url + "/")]


def test_open_at_login_writes_and_removes_the_autostart_entry(launch, demo, home, display, tmp_path):
    entry = home.config_home / "autostart" / "com.kestrow.desktop.desktop"
    # A program in a folder whose name needs quoting on an Exec line.
    executable = tmp_path / "my $apps \"and\" `more`" / "kestrow-desktop"
    executable.parent.mkdir()
    shutil.copy2(EXECUTABLE, executable)
    launch.executable = executable
    program = launch()
    main = program.wait_for_window()

    activate_action("open-at-login")
    program.sync()
    assert describe_action("open-at-login") == (True, [True])
    text = entry.read_text()
    # The desktop reads the entry back to the program's own path.
    checked = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    exec_line = Gio.DesktopAppInfo.new_from_filename(str(entry)).get_commandline()
    assert GLib.shell_parse_argv(exec_line) == (True, [str(executable)])
    # Once the program is gone, the entry starts nothing: it names the file
    # the desktop must find first.
    keys = GLib.KeyFile()
    keys.load_from_file(str(entry), GLib.KeyFileFlags.NONE)
    assert keys.get_string("Desktop Entry", "TryExec") == str(executable)

    activate_action("open-at-login")
    program.sync()
    assert describe_action("open-at-login") == (True, [False])
    assert not entry.exists()

    # Changed outside the program, the check mark follows when the main
    # window gains the focus.
    entry.parent.mkdir(parents=True, exist_ok=True)
    entry.write_text(text)
    other, window = other_program_window(display)
    try:
        display.activate(window)
        display.activate(main)
        program.sync()
        assert describe_action("open-at-login") == (True, [True])
    finally:
        other.kill()

    # An autostart folder that cannot be made leaves the check mark false.
    entry.unlink()
    entry.parent.rmdir()
    entry.parent.write_text("not a folder")
    activate_action("open-at-login")
    program.sync()
    assert describe_action("open-at-login") == (True, [False])
    assert program.running()


def test_change_server_and_check_for_updates_reach_their_windows(launch, demo, update_server):
    launch.executable = LOOPBACK_EXECUTABLE
    program = launch(KESTROW_DESKTOP_URL=demo.url, **ACCESSIBLE_ENV)
    main = program.wait_for_window()
    demo.wait_for_report("attach")

    # The loopback build has no update key: it says it doesn't update itself.
    activate_action("check-updates")
    dialog = wait_for_dialog(program)
    assert (dialog.title, dialog.transient_for) == ("kestrow doesn't update itself", main)
    dialog.press("OK")

    activate_action("change-server")
    wait_until(lambda: [w for w in program.windows() if program.display.role(w) == "server"], 15,
               "the Change Server window")


def test_quit_ends_the_program_with_its_main_window_hidden(launch, demo, display, home):
    program = launch()
    main = program.wait_for_window()
    demo.wait_for_report("attach")
    display.close(main)
    wait_until(lambda: not program.is_viewable(main), 10, "the main window to hide")

    activate_action("quit")
    assert program.wait_for_exit() == 0
    assert "main" in home.read_window_state()


def test_alert_confirm_prompt_and_notifications_of_the_page_show_nothing(launch, demo, display, notification_daemon):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    main = program.wait_for_window()
    pages.wait_ready("/")

    answers = pages.value("/", "return [alert('hello'), confirm('Delete everything?'), prompt('Name?', 'x')];")
    permission = pages.value("/", "return await Notification.requestPermission();")
    pages.value("/", "new Notification('From the page'); return 1;")
    # A notification the program does show, after the page's own.
    pages.value("/", invoke("notify", {"title": "From notify", "body": ""}))

    assert answers == [None, False, None]
    assert permission == "denied"
    assert [n.summary for n in notification_daemon.wait_for_notifications(1)] == ["From notify"]
    assert program.windows() == [main]

    # A page that asks before it is left is left. The engine asks only once
    # the person has used the page, so they click in it first.
    pages.add("/next")
    pages.value("/", "addEventListener('beforeunload', (event) => { event.preventDefault();"
                     " event.returnValue = 'Leave?'; }); return 1;")
    display.click(main, 200, 200)
    pages.value("/", "return () => { location.href = '/next'; };")
    pages.wait_ready("/next")
    assert program.windows() == [main]


HOTKEY = "ctrl+alt+super+n"


def other_program_window(display) -> tuple[subprocess.Popen, int]:
    """Another program's window, for the hotkey to be pressed in."""
    other = subprocess.Popen(["xmessage", "-title", "another-program", "another program"],
                             env={**os.environ, "DISPLAY": display.name})
    window = wait_until(lambda: (display.run("xdotool", "search", "--name", "^another-program$",
                                             check=False).stdout.split() or [None])[0],
                        10, "the other program's window")
    return other, int(window)


# Minimised, or on screen behind another program's window that has the focus.
@pytest.mark.parametrize("minimised", [True, False], ids=["minimised", "behind"])
def test_the_hotkey_from_another_program_brings_the_main_window_and_starts_a_task(launch, display, demo,
                                                                                  minimised):
    app = App(launch, display, demo)
    assert app.pages.value("/", invoke("attach"))["hotkey"] == "⌃⌥⌘N"
    if minimised:
        display.minimize(app.main)
        wait_until(lambda: app.program.is_minimized(app.main), 10, "the main window to be minimised")
    other, window = other_program_window(display)
    try:
        display.activate(window)
        assert display.active_window() == window
        assert app.program.is_viewable(app.main) != minimised
        display.key(HOTKEY)
        app.demo.wait_for_report({"kind": "heard", "payload": "new-task"})
        wait_until(lambda: app.program.active_window() == app.main, 10, "the main window to come forward",
                   observe=app.program.active_window)
        assert not app.program.is_minimized(app.main)

        # Shift added, or Alt left out, is another key: nothing happens.
        display.activate(window)
        display.key("ctrl+alt+super+shift+n", "ctrl+super+n")
        app.program.sync()
        assert app.heard() == ["new-task"]
        assert display.active_window() == window
    finally:
        other.kill()
    assert program_stderr(app.program) == ""


def test_a_hotkey_another_program_holds_is_reported_and_start_up_goes_on(launch, display, demo):
    holder = subprocess.Popen(
        ["/usr/bin/python3", "-c", (
            "import sys; from Xlib import X, XK, display\n"
            "d = display.Display(); root = d.screen().root\n"
            "code = d.keysym_to_keycode(XK.string_to_keysym('n'))\n"
            "root.grab_key(code, X.ControlMask | X.Mod1Mask | X.Mod4Mask, False, X.GrabModeAsync, X.GrabModeAsync)\n"
            "d.sync(); print('held', flush=True); sys.stdin.read()")],
        env={**os.environ, "DISPLAY": display.name}, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline().strip() == "held"
        app = App(launch, display, demo)
        assert app.pages.value("/", invoke("attach"))["hotkey"] is None
        assert ("kestrow: the ⌃⌥⌘N hotkey is taken: BadAccess (attempt to access private resource denied)"
                in app.program.stderr_text().splitlines())
        # Everything else works: the menu's New Task still reaches the page.
        display.activate(app.main)
        display.key("ctrl+n")
        app.demo.wait_for_report({"kind": "heard", "payload": "new-task"})
    finally:
        holder.kill()


def test_the_stand_in_app_shows_a_sheet_for_each_of_its_commands(launch, demo, display):
    program = launch()
    program.wait_for_window()
    assert demo.wait_for_report("attach")["reply"]["hotkey"] == "⌃⌥⌘N"
    demo.wait_for_report("listening")
    sheets = {}
    for command in ("new-task", "settings", "find", "shortcuts"):
        activate_action(command)
        sheets[command] = demo.wait_for_report({"kind": "sheet", "command": command})
        program.sync()
        display.screenshot(ARTEFACTS / f"stand-in-{command}.png")
    assert {command: sheet["id"] for command, sheet in sheets.items()} == {
        "new-task": "new-task-sheet", "settings": "settings-sheet", "find": "find-sheet",
        "shortcuts": "shortcuts-sheet"}
    assert "⌃⌥⌘N" in sheets["shortcuts"]["text"]
