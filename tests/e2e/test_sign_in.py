"""A password in front of the server (HTTP Basic, as a reverse proxy asks):
the engine's own sign-in prompt in the main window, asked again after a
wrong password, and a cancelled prompt that leaves a page saying the server
wants a password. What the person sees is read through the test's own
accessibility bus; the prompt is the engine's, drawn inside the window."""

from __future__ import annotations

import time

import pytest

from harness import BUILD_DIR, wait_until
from program_output import program_stderr
from tls_servers import APP_TITLE, PasswordInFront

ARTEFACTS = BUILD_DIR / "e2e-artefacts"
PAGE = "kestrow"


# The engine dims the page behind its prompt with this grey. The prompt is a
# widget the engine draws inside the web view, which it leaves out of the
# accessibility tree: a screenshot is where it is seen.
PROMPT_GREY = "#808080"


def prompt_shown(display, window) -> bool:
    return display.colour_count(window, PROMPT_GREY) > 200000


def cancel(display, window) -> None:
    """Cancel, from the keyboard: the user name field has the focus, then
    come the password, "Remember password" and Cancel."""
    display.activate(window)
    display.run("xdotool", "key", "Tab", "Tab", "Tab", "Return")


def sign_in(display, window, user: str, password: str) -> None:
    """Types into the prompt as a person does: the user name field has the focus."""
    display.activate(window)
    display.run("xdotool", "type", "--delay", "5", user)
    display.run("xdotool", "key", "Tab")
    display.run("xdotool", "type", "--delay", "5", password)
    display.run("xdotool", "key", "Return")


@pytest.fixture
def password_in_front():
    server = PasswordInFront("ann", "good secret")
    yield server
    server.stop()


def test_a_password_in_front_of_the_server_is_asked_for_in_the_main_window(launch, accessibility, display, home,
                                                                           password_in_front):
    server = password_in_front
    host = f"127.0.0.1:{server.port}"
    program = launch(KESTROW_DESKTOP_URL=server.url, **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    window = program.wait_for_window()

    wait_until(lambda: prompt_shown(display, window), 20, "the sign-in prompt")
    # The prompt waits for the person: past the first-load watch's 6 seconds
    # (the behaviour is the delay) it is still there, not the unreachable page.
    shown = time.monotonic()
    wait_until(lambda: time.monotonic() - shown > 7, 10, "the first-load watch's time")
    assert prompt_shown(display, window)
    assert server.authorizations == [None]
    display.screenshot(ARTEFACTS / "sign-in-prompt.png")

    # A wrong password: asked again.
    sign_in(display, window, "ann", "wrong")
    wait_until(lambda: len(server.authorizations) >= 2, 15, "the wrong password to reach the server")
    wait_until(lambda: prompt_shown(display, window), 15, "the prompt again")

    # Cancelled: a page that says the server wants a password.
    cancel(display, window)
    reader.wait_for_text("kestrow needs a password", window_title=PAGE, timeout=15)
    reader.wait_for_text(f"{host} wants a password.", window_title=PAGE)
    reader.wait_for_text("Try Again asks for it again.", window_title=PAGE)
    texts = [text for _, name, text, _ in reader.page_texts(PAGE) for text in (name, text)]
    assert not any("isn't answering" in text for text in texts), texts
    display.screenshot(ARTEFACTS / "sign-in-cancelled.png")

    # Try Again asks again, and the right password opens the application.
    reader.press("Try Again", window_title=PAGE)
    wait_until(lambda: prompt_shown(display, window), 15, "the prompt after Try Again")
    sign_in(display, window, "ann", "good secret")
    program.wait_for_window(title=APP_TITLE, timeout=15)
    assert program_stderr(program) == ""
    # The program keeps no password of its own.
    for path in home.root.rglob("*"):
        if path.is_file():
            assert b"good secret" not in path.read_bytes(), path
