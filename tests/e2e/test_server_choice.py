"""Choosing a server: the page shown when the server doesn't answer, the
Change Server window, saving a server and the restart that follows.

The program's own pages are driven with the keyboard, as a user does: the
unreachable page puts the focus on "Try Again" ("Change Server…" is one
Shift+Tab before it); the Change Server window puts it in the address field
with the address selected ("Use the default", when shown, is one Tab after)."""

from __future__ import annotations

import json
import shutil
import socket
import urllib.parse

import pytest
from gi.repository import GLib

from harness import (
    APP_ID,
    BUILD_DIR,
    LOOPBACK_DEFAULT_SERVER_PORT,
    LOOPBACK_EXECUTABLE,
    Launcher,
    bus_name_owner,
    bus_name_pid,
    wait_until,
)
from program_output import program_stderr
from scripted_pages import ScriptedPages, click_link, invoke
from test_bridge import refused

from demo_server import DemoServer, Response

# The accent colour of the program's own pages, light appearance: what a user
# sees of their primary button ("Try Again", "Restart").
ACCENT = "#4a4ed6"
DANGER = "#c8312c"
DARK_ACCENT = "#6d71f0"
ARTEFACTS = BUILD_DIR / "e2e-artefacts"
LOOPBACK_DEFAULT = f"http://127.0.0.1:{LOOPBACK_DEFAULT_SERVER_PORT}"


def closed_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def shows_own_page(program, window) -> bool:
    return program.display.colour_count(window, ACCENT) > 200


def wait_for_unreachable_page(program, window, timeout: float = 20) -> None:
    wait_until(lambda: shows_own_page(program, window), timeout, "the page saying the server isn't answering")


def keys(display, window, *names: str) -> None:
    display.activate(window)
    display.run("xdotool", "key", "--clearmodifiers", *names)


def type_text(display, window, text: str) -> None:
    display.activate(window)
    display.run("xdotool", "type", "--delay", "20", text)


def open_change_server(program, display, main) -> int:
    """From the unreachable page: Shift+Tab to "Change Server…" and Return."""
    keys(display, main, "shift+Tab", "Return")
    return program.wait_for_window(title="Change Server", timeout=15)


@pytest.fixture
def loopback(display, home, tmp_path):
    """Starts the loopback build of the program, whose default server is
    127.0.0.1:47611, with no KESTROW_DESKTOP_URL."""
    launcher = Launcher(display, home, tmp_path, default_server=None, executable=LOOPBACK_EXECUTABLE)
    yield launcher
    launcher.close()


@pytest.mark.parametrize("how", ["silent", "refused", "unresolvable", "a port the engine never contacts"])
def test_a_server_that_does_not_answer_gives_the_unreachable_page(launch, display, demo, how):
    address = {
        "silent": demo.url,
        "refused": f"http://127.0.0.1:{closed_port()}",
        "unresolvable": "https://kestrow-test.invalid",
        # The engine refuses ports such as 1, 21, 22 and 25 itself and shows
        # a page of its own instead.
        "a port the engine never contacts": "http://127.0.0.1:1",
    }[how]
    if how == "silent":
        demo.hold("/")

    program = launch(KESTROW_DESKTOP_URL=address)
    window = program.wait_for_window()
    assert not shows_own_page(program, window)

    wait_for_unreachable_page(program, window)
    assert program.running()
    assert program_stderr(program) == ""


def test_try_again_loads_the_application_once_the_server_answers(launch, display, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    demo.hold("/")
    program = launch()
    window = program.wait_for_window()
    wait_for_unreachable_page(program, window)
    demo.release("/")

    keys(display, window, "Return")  # "Try Again" has the focus

    # The retry asked the server named in the page's address, port included.
    assert pages.wait_ready("/")["href"] == demo.url + "/"
    program.wait_for_window(title="The app")
    assert not shows_own_page(program, window)


def test_a_server_that_answers_with_an_error_page_counts_as_answering(launch, display, demo):
    pages = ScriptedPages(demo)
    document = pages.document("/", title="Bad gateway")
    demo.route("/", lambda request: Response(502, {"Content-Type": "text/html; charset=utf-8"}, document))
    program = launch()
    window = program.wait_for_window(title="Bad gateway")
    first = pages.wait_ready("/")

    # Past the first-load watch's 6 seconds (the behaviour is the delay), the
    # server's error page is still the one shown.
    later = pages.run("/", "await new Promise((done) => setTimeout(done, 7000)); return location.href;",
                      timeout=20)
    assert (later.ok, later.value) == (True, demo.url + "/")
    assert pages.loads("/") == [first]
    assert display.title(window) == "Bad gateway"


def bus_owner() -> str:
    """The unique bus name of the program's primary instance; "" while none
    holds the name (during a restart)."""
    try:
        return bus_name_owner(APP_ID)
    except GLib.Error:
        return ""


class ChangeServer:
    """The loopback build on its unreachable page, read and driven through
    the accessibility bus, with its Change Server window open."""

    def __init__(self, loopback, accessibility, display, **env: str | None) -> None:
        self.display = display
        self.program = loopback(**accessibility.launch_env(), **env)
        self.reader = accessibility.reader(self.program.pid)
        self.main = self.program.wait_for_window()
        self.reader.wait_for_text("Can't reach kestrow", window_title="kestrow", timeout=20)
        self.open()

    def open(self) -> None:
        self.reader.press("Change Server…", window_title="kestrow")
        self.window = self.program.wait_for_window(title="Change Server", timeout=15)
        # The page has read the settings once the field shows this run's server.
        self.field = wait_until(self._field_showing_the_server, 15, "the field to show the server")
        self.before = bus_owner()

    def _field_showing_the_server(self):
        try:
            field = self.reader.find(name="Server address", window_title="Change Server")
        except GLib.Error:
            return None  # the page changed while it was read
        return field if field and field.text else None

    def texts(self) -> list[tuple[str, str, str, frozenset[str]]]:
        return self.reader.page_texts("Change Server")

    def save(self, typed: str) -> None:
        self.reader.type_into("Server address", typed, self.display, self.window, window_title="Change Server")
        keys(self.display, self.window, "Return")

    def wait_for_restart(self) -> None:
        wait_until(lambda: bus_owner() not in ("", self.before), 20, "the program to restart")


def test_the_change_server_window_shows_the_server_and_saves_the_bare_form(loopback, accessibility, display,
                                                                            home, demo):
    pages = ScriptedPages(demo, origin=demo.url.replace("127.0.0.1", "localhost"))
    pages.add("/", title="The new server")
    change = ChangeServer(loopback, accessibility, display)
    display.screenshot(ARTEFACTS / "change-server-light.png")

    # The default server is in use: its address, no "Use the default", no note.
    assert change.field.text == LOOPBACK_DEFAULT
    names = [name for _, name, _, _ in change.texts()]
    assert "Use the default" not in names and "Cancel" in names and "Restart" in names
    assert not any("KESTROW_DESKTOP_URL" in text for _, _, text, _ in change.texts())

    # The host in capitals and a trailing slash: what is saved is the bare form.
    change.save(demo.url.replace("127.0.0.1", "LOCALHOST") + "/")

    bare = demo.url.replace("127.0.0.1", "localhost")
    assert pages.wait_ready("/", timeout=30)["href"] == bare + "/"
    change.wait_for_restart()
    assert json.loads(home.settings_file.read_text()) == {"url": bare}
    change.program.wait_for_window(title="The new server")
    assert [display.title(w) for w in change.program.windows()] == ["The new server"]
    assert change.program.running()


@pytest.mark.parametrize("how", ["use-the-default", "typed-default", "typed-spaces"])
def test_choosing_the_default_saves_no_server(loopback, accessibility, display, home, how):
    home.write_settings("https://before.example", zoom=1.25)
    change = ChangeServer(loopback, accessibility, display, KESTROW_DESKTOP_URL=f"http://127.0.0.1:{closed_port()}")
    # The environment sets this run's server: the note says so.
    change.reader.wait_for_text(
        "KESTROW_DESKTOP_URL sets the server for this run; what you save here applies without it.",
        window_title="Change Server")

    if how == "use-the-default":
        change.reader.press("Use the default", window_title="Change Server")
    else:
        change.save({"typed-default": LOOPBACK_DEFAULT + "/", "typed-spaces": "   "}[how])

    change.wait_for_restart()
    assert json.loads(home.settings_file.read_text()) == {"url": None, "zoom": 1.25}
    assert change.program.running()


def test_an_invalid_address_shows_its_message_saves_nothing_and_the_window_stays_usable(
        loopback, accessibility, display, home, demo):
    change = ChangeServer(loopback, accessibility, display)

    change.save("http://192.168.1.10")

    change.reader.wait_for(name="", text="Use https:// (plain http:// only works for localhost).",
                           window_title="Change Server")
    wait_until(lambda: display.colour_count(change.window, DANGER) > 20, 10, "the message in the error colour")
    buttons = {name: enabled for role, name, _, states in change.texts()
               if role == "push button" for enabled in ["enabled" in states]}
    assert buttons == {"Cancel": True, "Restart": True}
    assert not home.settings_file.exists()
    assert bus_owner() == change.before

    # A good address then saves and restarts.
    change.save(demo.url)
    change.wait_for_restart()
    assert json.loads(home.settings_file.read_text()) == {"url": demo.url}


def test_escape_closes_the_change_server_window_and_a_second_request_focuses_it(loopback, accessibility, display):
    change = ChangeServer(loopback, accessibility, display)

    # Asked again, the one window comes forward; no second one opens.
    display.activate(change.main)
    change.reader.press("Change Server…", window_title="kestrow")
    wait_until(lambda: change.program.active_window() == change.window, 10, "the window to have the focus",
               observe=change.program.active_window)
    assert [display.title(w) for w in change.program.windows()].count("Change Server") == 1

    keys(display, change.window, "Escape")
    wait_until(lambda: change.window not in change.program.windows(), 10, "the window to close")
    assert change.program.running()


def test_the_unreachable_page_names_the_server_and_keeps_trying(launch, accessibility, display, demo):
    port = closed_port()
    program = launch(KESTROW_DESKTOP_URL=f"http://127.0.0.1:{port}", **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    window = program.wait_for_window()

    reader.wait_for_text("Can't reach kestrow", window_title="kestrow", timeout=20)
    assert ("heading", "Can't reach kestrow", "Can't reach kestrow") in [t[:3] for t in reader.page_texts("kestrow")]
    reader.wait_for_text(f"127.0.0.1:{port} isn't answering.", window_title="kestrow")
    display.screenshot(ARTEFACTS / "unreachable-light.png")
    reader.press("Try Again", window_title="kestrow")
    reader.wait_for_text("Trying again…", window_title="kestrow")
    # The retry failed: the page stays, and says so after 6 seconds.
    reader.wait_for_text("Still no answer. kestrow keeps trying.", window_title="kestrow", timeout=12)
    assert shows_own_page(program, window)

    # Once the server answers, the page's own retry, every 15 seconds,
    # brings the application without anyone's help.
    server = DemoServer(port=port).start()
    try:
        pages = ScriptedPages(server)
        pages.add("/", title="The app")
        assert pages.wait_ready("/", timeout=20)["href"] == server.url + "/"
        program.wait_for_window(title="The app")
    finally:
        server.stop()


def test_the_programs_own_pages_follow_the_dark_appearance(launch, accessibility, display):
    program = launch(KESTROW_DESKTOP_URL=f"http://127.0.0.1:{closed_port()}", GTK_THEME="Adwaita:dark",
                     **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    window = program.wait_for_window()
    reader.wait_for_text("Can't reach kestrow", window_title="kestrow", timeout=20)
    wait_until(lambda: display.colour_count(window, DARK_ACCENT) > 200, 10, "the dark accent colour")
    assert display.colour_count(window, "#1c1c20") > 100000
    display.screenshot(ARTEFACTS / "unreachable-dark.png")
    reader.press("Change Server…", window_title="kestrow")
    server_window = program.wait_for_window(title="Change Server", timeout=15)
    wait_until(lambda: display.colour_count(server_window, DARK_ACCENT) > 200, 10, "the dark Restart button")
    display.screenshot(ARTEFACTS / "change-server-dark.png")


def test_only_the_programs_own_pages_may_open_change_server(launch, demo):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")

    for command in ("change_server", "server_settings", "set_server"):
        result = pages.run("/", invoke(command))
        assert (result.ok, result.error, result.error_type) == (False, refused(command), "string")
    program.sync()
    assert [program.display.title(w) for w in program.windows()] == ["Scripted page"]


@pytest.mark.parametrize("how", ["link", "script", "redirect", "frame"])
def test_a_web_page_cannot_reach_the_programs_own_pages(launch, display, demo, how):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = launch()
    window = program.wait_for_window(title="The app")
    first = pages.wait_ready("/")
    local = "kestrow-local://localhost/unreachable.html?server=" + urllib.parse.quote("https://evil.example/", safe="")
    source = {
        "link": click_link(local),
        "script": f"return () => {{ location.href = {local!r}; }};",
        "redirect": click_link(demo.url + "/__redirect?to=" + urllib.parse.quote(local, safe="")),
        "frame": f"const f = document.createElement('iframe'); f.src = {local!r}; f.width = 800; f.height = 600;"
                 "document.body.prepend(f); return 1;",
    }[how]

    pages.value("/", source)

    # The page stays, and nothing of the program's own page shows.
    still = pages.run("/", "await new Promise((done) => setTimeout(done, 1500)); return location.href;")
    assert (still.ok, still.value) == (True, first["href"])
    assert pages.loads("/") == [first]
    assert not shows_own_page(program, window)
    assert program.running()


def primary_pid() -> int:
    """The process of the program's primary instance."""
    return bus_name_pid(bus_owner())


def test_restarts_keep_the_program_one_instance_even_with_launches_in_between(loopback, accessibility, display,
                                                                               home):
    """Saving restarts the program in place; a launch that comes while it
    restarts either reaches the new start or, finding none yet, becomes the
    program itself (and the new start then hands over to it): never lost,
    never two."""
    change = ChangeServer(loopback, accessibility, display)
    for round_number in range(1, 6):
        saved = f"http://127.0.0.1:{closed_port()}"
        change.save(saved)
        second = loopback(**accessibility.launch_env())  # a user starting the program right then

        change.wait_for_restart()
        primary = primary_pid()
        assert primary in (change.program.pid, second.pid), f"round {round_number}"
        ended, kept = (second, change.program) if primary == change.program.pid else (change.program, second)
        assert ended.wait_for_exit(timeout=20) == 0, f"round {round_number}: {ended.name} didn't hand over"
        assert json.loads(home.settings_file.read_text()) == {"url": saved}

        # One instance and one window, on the server just saved.
        change.program = kept
        change.reader = accessibility.reader(kept.pid)
        change.main = kept.wait_for_window()
        change.reader.wait_for_text(f"{saved.removeprefix('http://')} isn't answering.", window_title="kestrow",
                                    timeout=20)
        on_screen = [w for w in display.program_windows() if display.is_viewable(w)]
        assert on_screen == kept.windows() and len(on_screen) == 1, f"round {round_number}: {on_screen}"
        change.open()


@pytest.mark.parametrize("how", ["gone", "not a program"])
def test_a_restart_that_cannot_happen_says_so_and_the_program_runs_on(display, home, tmp_path, accessibility, demo,
                                                                      how):
    """The program runs from a file that is gone by the time it restarts (as
    after an uninstall or a move), or that can't be started (the program has
    given up its bus name when it finds out): either way it says so and runs
    on under its name, reachable as before."""
    copy = tmp_path / "kestrow-desktop"
    shutil.copy2(LOOPBACK_EXECUTABLE, copy)
    launcher = Launcher(display, home, tmp_path, default_server=None, executable=copy)
    try:
        change = ChangeServer(launcher, accessibility, display)
        copy.unlink()
        if how == "not a program":
            copy.write_text("not a program\n")
            copy.chmod(0o755)

        change.save(demo.url)

        reason = {"gone": "No such file or directory", "not a program": "Exec format error"}[how]
        message = change.reader.wait_for(role="notification", window_title="Change Server", text=(
            f"Couldn't restart kestrow: {copy}: {reason}"))
        assert message
        assert json.loads(home.settings_file.read_text()) == {"url": demo.url}
        assert bus_owner() == change.before
        assert change.program.running()
        # Reached by its name: a menu action sent on the bus is carried out.
        display.run("gapplication", "action", APP_ID, "about")
        change.program.wait_for_window(title="About kestrow", timeout=15)
    finally:
        launcher.close()


@pytest.mark.xfail(strict=True, raises=TimeoutError,
                   reason="the engine refuses a web page's link to a local-scheme page itself, without asking "
                          "the program, so the program writes no line")
def test_a_web_pages_link_to_the_programs_own_pages_is_refused_with_a_line(launch, demo):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")

    pages.value("/", click_link("kestrow-local://localhost/server.html"))

    wait_until(lambda: "kestrow: not opening" in program_stderr(program), 5, "the program's line")
