"""The program's message dialogs as a screen reader reads them: an alert
whose headline and message are both its own texts, the headline first."""

from __future__ import annotations

import pytest

from dialogs import ACCESSIBLE_ENV, text_weight, wait_for_dialog
from menus import activate_action

# pyatspi, as Debian 12 packages it, calls functions its libatspi deprecates.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning:pyatspi")


def test_a_dialog_is_read_out_whole_headline_first(launch, demo):
    # The build without an update key answers "Check for Updates…" with a
    # dialog of its own, without asking any server.
    program = launch(**ACCESSIBLE_ENV)
    main = program.wait_for_window()
    demo.wait_for_report("attach")

    activate_action("check-updates")
    dialog = wait_for_dialog(program)

    # What a screen reader announces: the alert, then its texts in order.
    assert (dialog.role, dialog.name) == ("alert", "Information")
    assert dialog.texts == [
        "kestrow doesn't update itself",
        "This build of kestrow (1.0.10) can't install updates. Newer versions are at kestrow.com.",
    ]
    assert dialog.buttons == ["OK"]
    assert dialog.transient_for == main
    # The headline is drawn as one (bold), above the message.
    assert text_weight(dialog, dialog.title) == 700
    assert text_weight(dialog, dialog.message) == 400
    # The window's title would only repeat the headline.
    assert not program.display.title(dialog.window)
    dialog.press("OK")
