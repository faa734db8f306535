"""Starting the program: which server it shows, what it keeps from the last
run (web data, zoom), and failing to start."""

import uuid
from pathlib import Path

import pytest

from program_output import program_stderr
from harness import DEMO_TITLE, FIRST_RUN_SIZE, HeldFailures, HeldStepFailure
from scripted_pages import ScriptedPages


def test_shows_the_web_application_from_a_loopback_server(launch, demo):
    program = launch(KESTROW_DESKTOP_URL=demo.url)

    load = demo.wait_for_report("load")
    assert load["href"] == demo.url + "/"
    assert load["title"] == DEMO_TITLE

    window = program.wait_for_window(title=DEMO_TITLE)
    assert program.is_viewable(window)


@pytest.mark.parametrize(
    "environment_value, server_used",
    [
        pytest.param("other", "other", id="valid-address-is-used-for-this-run"),
        # Plain http is only for loopback hosts: the saved server is used instead.
        pytest.param("http://192.168.1.10", "saved", id="invalid-address-is-ignored-quietly"),
    ],
)
def test_environment_address_overrides_the_saved_server_without_saving(
    launch, home, demo_servers, environment_value, server_used
):
    servers = {"saved": demo_servers(), "other": demo_servers()}
    saved_bytes = home.write_settings(servers["saved"].url)
    environment_url = servers[environment_value].url if environment_value in servers else environment_value

    program = launch(KESTROW_DESKTOP_URL=environment_url)

    load = servers[server_used].wait_for_report("load")
    assert load["href"] == servers[server_used].url + "/"
    unused = [name for name in servers if name != server_used]
    for name in unused:
        assert servers[name].requests == [], f"the {name} server was asked for pages"

    assert program.quit() == 0
    assert home.settings_file.read_bytes() == saved_bytes
    assert program_stderr(program) == ""


def test_without_a_display_it_says_it_couldnt_start(launch):
    program = launch(DISPLAY=None, WAYLAND_DISPLAY=None)

    status = program.wait_for_exit(timeout=20)

    stderr = program.stderr_text()
    assert status != 0
    assert stderr.endswith("\n") and len(stderr.splitlines()) == 1, stderr
    assert stderr.startswith("kestrow: couldn't start"), stderr


def test_cookies_and_local_storage_survive_quitting_and_starting_again(launch, home, demo):
    pages = ScriptedPages(demo)
    pages.add("/")
    value = uuid.uuid4().hex
    read = "return [document.cookie, localStorage.getItem('kept')];"

    first = launch()
    pages.wait_ready("/")
    assert pages.value("/", read) == ["", None]
    pages.value("/", f"document.cookie = 'kept={value}; max-age=86400; path=/';"
                     f"localStorage.setItem('kept', '{value}'); return 1;")
    assert first.quit() == 0
    # They are kept in the data directory's webkit/ folder.
    kept = [f for f in (home.data_dir / "webkit").rglob("*") if f.is_file() and value.encode() in f.read_bytes()]
    assert kept, f"no file under {home.data_dir / 'webkit'} holds the cookie"

    again = launch()
    pages.wait_ready("/", count=2)
    assert pages.value("/", read) == [f"kept={value}", value]
    # The server was asked for the page without the cookie, then with it.
    page_requests = [r for r in demo.requests if r.method == "GET" and r.path == "/"]
    assert [r.header("Cookie") for r in page_requests] == [None, f"kept={value}"]
    assert program_stderr(first) == program_stderr(again) == ""


# The zoom saved in server.json, and the zoom the page is shown at: a saved
# value that is not one of the zoom levels starts at 100 %.
@pytest.mark.parametrize("saved, shown", [(1.25, 1.25), (1.3, 1.0)])
def test_the_saved_zoom_is_applied_at_start(launch, home, demo, saved, shown):
    home.write_settings(demo.url, zoom=saved)
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")

    program = launch(KESTROW_DESKTOP_URL=None)
    program.wait_for_window(title="The app")
    pages.wait_ready("/")

    area = program.wait_for_geometry(lambda g: (g.width, g.height) == FIRST_RUN_SIZE,
                                     f"the window to open at {FIRST_RUN_SIZE}")
    # The page's viewport in CSS pixels is the window's width divided by the
    # zoom (the menu bar takes part of the window's height).
    viewport = pages.value("/", "return innerWidth;")
    assert viewport == round(area.width / shown), (viewport, area)
    assert program_stderr(program) == ""


@pytest.mark.parametrize(
    "environment, gl_loaded, passed_on",
    [
        # This machine has no GPU render node: the program draws without
        # accelerated compositing, yet GTK loads its GL driver as it opens the
        # display. Opening it with GDK_GL=disable spares the driver, but the
        # engine then writes "Disabled hardware acceleration because GTK
        # failed to initialize GL" at every start, so GTK keeps it.
        pytest.param({}, False, None, id="no-gpu", marks=pytest.mark.xfail(
            strict=True, raises=HeldStepFailure,
            reason="the engine warns at every start when GTK opens the display without GL")),
        # Compositing the user asked the engine for keeps GTK's GL too.
        pytest.param({"WEBKIT_FORCE_COMPOSITING_MODE": "1"}, True, None, id="compositing-asked-for"),
        # A GDK_GL of the user's own is theirs, for the program and what it starts.
        pytest.param({"GDK_GL": "always"}, True, b"GDK_GL=always", id="users-own-gdk-gl"),
    ],
)
def test_without_a_gpu_the_window_process_loads_no_gl_driver_and_passes_no_switch_on(
        launch, environment, gl_loaded, passed_on):
    program = launch(**environment)
    program.wait_for_window(title=DEMO_TITLE)

    held = HeldFailures()
    with held.hold(AssertionError):
        maps = Path(f"/proc/{program.pid}/maps").read_text()
        assert ("libGLX_mesa" in maps) == gl_loaded
    started = program.started_processes()
    assert started, "the engine's processes should run beside the program"
    for pid in started:
        settings = [entry for entry in Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
                    if entry.startswith(b"GDK_GL=")]
        assert settings == ([passed_on] if passed_on else []), (pid, settings)
    held.raise_first()
