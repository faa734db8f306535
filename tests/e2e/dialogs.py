"""The program's message dialogs as a user meets them: a window attached to
the main window, with a headline, a message and buttons.

What a dialog says is read, and a button pressed, through the accessibility
bus (AT-SPI, as screen readers and python3-dogtail do): a screen reader
announces an alert by its role and name ("Information", "Warning") and then
reads its texts in order, the headline first and the message after it. A
window title is never read out, so nothing here looks at one. A program whose
dialogs a test reads is started without NO_AT_BRIDGE (`ACCESSIBLE_ENV`), so
that GTK joins that bus; the session bus starts it on first use. The
`accessibility_bus` fixture gives that bus a folder of the test run's own
for its socket, before the first program starts (the engine asks for the bus
in every program, NO_AT_BRIDGE or not): without a runtime folder it would
take ~/.cache/at-spi/bus, which every other session of the same user takes
too, and loses to the last one to start or end.
"""

from __future__ import annotations

import re
from dataclasses import dataclass

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

import pytest  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

from harness import Program, session_bus_address, wait_until  # noqa: E402

# Launch arguments that let the program's toolkit join the accessibility bus.
ACCESSIBLE_ENV = {"NO_AT_BRIDGE": None}

_DIALOG_ROLES = {pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG}


@dataclass
class Dialog:
    """One open dialog: its X window, the program's main window it is
    attached to (its WM_TRANSIENT_FOR), and what it says: `title` is its
    headline, the first text a screen reader reads, and `message` the texts
    after it, one a line. `role` and `name` are the alert's own, which a
    screen reader announces before them."""

    window: int
    title: str
    transient_for: int | None
    message: str
    buttons: list[str]
    role: str
    name: str
    texts: list[str]
    _accessible: object

    def press(self, label: str) -> None:
        """Presses the button labelled `label`, as a click does."""
        button = pyatspi.findDescendant(
            self._accessible, lambda node: node.getRoleName() == "push button" and node.name == label)
        assert button is not None, f"no button {label!r} in the dialog {self.title!r}: {self.buttons}"
        action = button.queryAction()
        for index in range(action.nActions):
            if action.getName(index) == "click":
                action.doAction(index)
                return
        raise AssertionError(f"the button {label!r} cannot be clicked")


def _accessible_dialogs(program: Program) -> list:
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is None or application.get_process_id() != program.pid:
                continue
            for child in range(application.childCount):
                node = application.getChildAtIndex(child)
                if node is not None and node.getRole() in _DIALOG_ROLES and \
                        node.getState().contains(pyatspi.STATE_SHOWING):
                    found.append(node)
        except Exception:  # an application that just went away
            continue
    return found


def _texts(dialog) -> list[str]:
    """The dialog's texts in reading order (the tree's order), as a screen
    reader reads the labels of an alert."""
    labels = pyatspi.findAllDescendants(dialog, lambda node: node.getRoleName() == "label")
    return [label.name for label in labels if label.name]


def text_weight(dialog: Dialog, text: str) -> int:
    """The font weight of the dialog's text `text` as the accessibility bus
    gives it (700 is bold)."""
    label = pyatspi.findDescendant(
        dialog._accessible, lambda node: node.getRoleName() == "label" and node.name == text)
    assert label is not None, f"no text {text!r} in the dialog: {dialog.texts}"
    interface = label.queryText()
    attributes = dict(item.split(":", 1) for item in interface.getAttributeRun(0, True)[0])
    return int(attributes.get("weight", "400"))


def _buttons(dialog) -> list[str]:
    buttons = pyatspi.findAllDescendants(dialog, lambda node: node.getRoleName() == "push button")
    return [button.name for button in buttons]


def _transient_for(program: Program, window: int) -> int | None:
    result = program.display.run("xprop", "-id", str(window), "WM_TRANSIENT_FOR", check=False)
    match = re.search(r"window id # (0x[0-9a-f]+)", result.stdout)
    return int(match.group(1), 16) if match else None


def _dialog_window(program: Program) -> int | None:
    """The program's one window on screen besides its main window."""
    others = [w for w in program.windows() if w != program.window]
    return others[0] if len(others) == 1 else None


def wait_for_dialog(program: Program, timeout: float = 30.0) -> Dialog:
    """Waits for the program to show a dialog and reads it."""

    def find() -> Dialog | None:
        if not program.running():
            raise RuntimeError(f"{program.name} exited with {program.process.returncode}; "
                               f"stderr: {program.stderr_text()!r}")
        accessible = _accessible_dialogs(program)
        window = _dialog_window(program)
        if len(accessible) != 1 or window is None:
            return None
        node = accessible[0]
        texts = _texts(node)
        if not texts:
            return None
        return Dialog(window, texts[0], _transient_for(program, window), "\n".join(texts[1:]),
                      _buttons(node), node.getRoleName(), node.name, texts, node)

    return wait_until(find, timeout, f"a dialog of {program.name}",
                      observe=lambda: [_texts(node) for node in _accessible_dialogs(program)])


def wait_for_no_dialog(program: Program, timeout: float = 15.0) -> None:
    """Waits until the program shows no dialog."""
    wait_until(lambda: not _accessible_dialogs(program) and _dialog_window(program) is None, timeout,
               f"the dialog of {program.name} to close")


def answer(program: Program, button: str, timeout: float = 30.0) -> Dialog:
    """Waits for a dialog, presses `button` in it, waits for that dialog to
    close (another may follow at once), and gives what it said."""
    dialog = wait_for_dialog(program, timeout)
    dialog.press(button)
    wait_until(lambda: dialog.window not in program.windows(), 15, f"the dialog {dialog.title!r} to close")
    return dialog


@pytest.fixture(scope="session", autouse=True)
def accessibility_bus(tmp_path_factory: pytest.TempPathFactory):
    """The accessibility bus the session bus starts, with its socket in a
    runtime folder of this test run; set up before any test."""
    if not session_bus_address():  # the display fixture says what is missing
        yield None
        return
    runtime = tmp_path_factory.mktemp("accessibility-runtime")
    runtime.chmod(0o700)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": str(runtime)},)),
                  None, Gio.DBusCallFlags.NONE, 15000, None)
    yield runtime
