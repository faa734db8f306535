"""The main window: closing, reopening, remembered geometry, its first look,
its smallest size, full screen as its page sees it, and its page kept
through a long spell out of sight."""

import signal
import time

import pytest

from harness import DEMO_TITLE, FIRST_RUN_SIZE, wait_until
from scripted_pages import ScriptedPages


@pytest.mark.parametrize("put_away", ["close", "minimize"])
def test_a_second_launch_brings_back_the_main_window_that_was_put_away(launch, display, put_away):
    program = launch()
    window = program.wait_for_window(title=DEMO_TITLE)

    getattr(display, put_away)(window)
    wait_until(lambda: not program.is_viewable(window), 10, "the window to leave the screen")
    program.sync()
    assert program.running(), "closing the window ended the program"

    second = launch()
    assert second.wait_for_exit(timeout=10) == 0

    wait_until(lambda: program.is_viewable(window), 10, "the main window to come back")
    assert program.windows() == [window], "a new window was opened instead"
    assert not program.is_minimized(window)
    wait_until(lambda: program.active_window() == window, 10, "the main window to have the focus",
               observe=program.active_window)


def test_a_second_launch_while_the_window_is_visible_changes_nothing(launch, display):
    program = launch()
    window = program.wait_for_window(title=DEMO_TITLE)
    windows_before = display.program_windows()
    geometry_before = program.window_geometry(window)

    second = launch()
    assert second.wait_for_exit(timeout=10) == 0
    program.sync()

    assert display.program_windows() == windows_before
    assert program.windows() == [window]
    assert program.window_geometry(window) == geometry_before
    assert program.running()


def test_window_geometry_survives_quitting_and_starting_again(launch, display):
    program = launch()
    window = program.wait_for_window()
    first = program.window_geometry(window)

    display.resize(window, 1000, 700)
    display.move(window, 150, 90)
    moved = program.wait_for_geometry(
        lambda g: (g.width, g.height) == (1000, 700) and (g.x, g.y) != (first.x, first.y),
        "the window manager to resize and move the window",
    )
    assert program.quit() == 0

    again = launch()
    again.wait_for_window()
    again.wait_for_geometry(lambda g: g == moved, f"the window to open at {moved}", timeout=5)


@pytest.mark.parametrize(
    "saved_state, size",
    [
        pytest.param(
            {"main": {"x": 200, "y": 150, "width": 1000, "height": 700, "maximized": False,
                      "fullscreen": False, "decorations": True, "visible": False}},
            (1000, 700),
            id="saved-hidden-opens-visible",
        ),
        pytest.param('{"main": {"x": 10, "y": 20, "width": 9', FIRST_RUN_SIZE, id="damaged-is-ignored"),
    ],
)
def test_main_window_opens_visible_whatever_the_saved_state(launch, home, saved_state, size):
    home.write_window_state(saved_state)

    program = launch()

    window = program.wait_for_window()
    assert program.is_viewable(window)
    program.wait_for_geometry(lambda g: (g.width, g.height) == size, f"the window to open at {size}")


@pytest.mark.parametrize(
    "theme, colour",
    [
        pytest.param("Adwaita:dark", "#121215", id="dark"),
        pytest.param("Adwaita", "#ffffff", id="light"),
    ],
)
def test_background_before_the_page_paints_follows_the_theme(launch, demo, theme, colour):
    demo.hold("/")
    program = launch(GTK_THEME=theme)
    demo.wait_for_request("/")

    window = program.wait_for_window(title="kestrow")
    wait_until(lambda: program.center_pixel(window) == colour, 10,
               f"the middle of the window to be {colour}", observe=lambda: program.center_pixel(window))

    demo.release("/")
    program.wait_for_window(title=DEMO_TITLE)


def test_sigterm_quits_cleanly_and_saves_the_window_state(launch, display, home):
    program = launch()
    window = program.wait_for_window()
    display.resize(window, 1000, 700)
    program.wait_for_geometry(lambda g: (g.width, g.height) == (1000, 700), "the window to be resized")
    frame = program.frame_geometry(window)

    program.signal(signal.SIGTERM)

    assert program.wait_for_exit() == 0
    saved = home.read_window_state()["main"]
    assert (saved["width"], saved["height"]) == (1000, 700)
    assert (saved["x"], saved["y"]) == (frame.x, frame.y)
    assert saved["visible"] is True
    assert saved["maximized"] is False and saved["fullscreen"] is False


# Sizes asked of the window manager, and the size the main window takes: never
# narrower than 420 or lower than 520.
SMALLER_THAN_ALLOWED = [
    ((300, 200), (420, 520)),
    ((1000, 300), (1000, 520)),
    ((200, 700), (420, 700)),
]


def test_the_main_window_cannot_be_made_smaller_than_420_by_520(launch, display):
    program = launch()
    window = program.wait_for_window(title=DEMO_TITLE)

    hints = display.run("xprop", "-id", str(window), "WM_NORMAL_HINTS").stdout
    assert "minimum size: 420 by 520" in hints, hints
    for asked, given in SMALLER_THAN_ALLOWED:
        display.resize(window, *asked)
        program.wait_for_geometry(lambda g: (g.width, g.height) == given,
                                  f"the window asked to be {asked} to be {given}")


FULLSCREEN_ATTRIBUTE = "return document.documentElement.getAttribute('data-fullscreen');"


def test_the_page_carries_data_fullscreen_while_the_main_window_is_in_full_screen(launch, display, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    program = launch()
    window = program.wait_for_window(title="The app")
    pages.wait_ready("/")

    def wait_for_attribute(value: str | None, what: str) -> None:
        wait_until(lambda: pages.value("/", FULLSCREEN_ATTRIBUTE) == value, 10, what,
                   observe=lambda: pages.value("/", FULLSCREEN_ATTRIBUTE))

    def wait_for_fullscreen(on: bool) -> None:
        wait_until(lambda: ("_NET_WM_STATE_FULLSCREEN" in display.net_wm_state(window)) == on, 10,
                   f"the window manager to {'put the window into' if on else 'take the window out of'} full screen",
                   observe=lambda: display.net_wm_state(window))

    assert pages.value("/", FULLSCREEN_ATTRIBUTE) is None
    display.toggle_fullscreen(window)
    wait_for_fullscreen(True)
    wait_for_attribute("", "the page to carry data-fullscreen")

    # A page that loads while the window is in full screen carries it too.
    pages.value("/", "return () => location.reload();")
    pages.wait_ready("/", count=2)
    wait_for_attribute("", "the reloaded page to carry data-fullscreen")

    display.toggle_fullscreen(window)
    wait_for_fullscreen(False)
    wait_for_attribute(None, "data-fullscreen to leave the page")
    assert len(pages.loads("/")) == 2


# The program gives back what memory the engine can spare once the main window
# has been out of sight for a minute; the test stays out of sight a little
# longer, so the page it sees again has been through that.
OUT_OF_SIGHT_BEFORE_RELEASE_S = 60


def test_the_page_keeps_typed_text_and_scroll_position_through_a_long_spell_out_of_sight(launch, display, demo):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app", body=(
        '<textarea id="note" style="display:block;width:320px;height:80px"></textarea>'
        '<div style="height:8000px"></div>'))
    program = launch()
    window = program.wait_for_window(title="The app")
    loaded = pages.wait_ready("/")

    def note() -> object:
        return pages.value("/", 'return document.getElementById("note").value;')

    pages.value("/", 'document.getElementById("note").focus();')
    display.type("Call the printer on Monday")
    wait_until(lambda: note() == "Call the printer on Monday", 10, "the typed text in the page", observe=note)
    assert pages.value("/", "window.scrollTo(0, 3000); return Math.round(scrollY);") == 3000

    display.close(window)
    wait_until(lambda: not program.is_viewable(window), 10, "the window to be put away")
    # The minute is the behaviour itself: nothing the desktop can see marks
    # its end, so the test lets it pass.
    time.sleep(OUT_OF_SIGHT_BEFORE_RELEASE_S + 10)
    assert program.running()

    second = launch()
    assert second.wait_for_exit(timeout=10) == 0
    wait_until(lambda: program.is_viewable(window), 10, "the main window to come back")

    state = pages.value("/", 'return {text: document.getElementById("note").value, '
                             'scroll: Math.round(scrollY), focused: document.activeElement.id};')
    assert state == {"text": "Call the printer on Monday", "scroll": 3000, "focused": "note"}
    assert pages.loads("/") == [loaded], "the page was loaded again"
