"""The main window: closing, reopening, remembered geometry and its first look."""

import signal

import pytest

from harness import DEMO_TITLE, FIRST_RUN_SIZE, wait_until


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
