"""Spell checking in the pages' text fields, as a user meets it: a misspelt
word's context menu offers the dictionary's suggestions, "Ignore Spelling"
and "Learn Spelling", in the languages of the desktop that have a dictionary
installed (hunspell-en-us here). The menu is read through the accessibility
bus, as a screen reader reads it.

The test machine's locale is C.UTF-8; LANGUAGE names the desktop's
languages, as a desktop session sets it beside LANG (and without a locale of
that name to be built on the machine)."""

from __future__ import annotations

from dataclasses import dataclass

import pyatspi
import pytest

from dialogs import ACCESSIBLE_ENV
from harness import HeldFailures, HeldStepFailure, wait_until
from menus import activate_action
from program_output import program_stderr
from scripted_pages import ScriptedPages

# pyatspi, as Debian 12 packages it, calls functions its libatspi deprecates.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning:pyatspi")

ENGLISH = {"LANGUAGE": "en_US", **ACCESSIBLE_ENV}
NOTES = '<textarea id="notes" aria-label="Notes" style="font-size: 40px; width: 90%; height: 8em"></textarea>'
SUGGESTIONS_END = "Ignore Spelling"


@dataclass
class MenuItem:
    name: str
    sensitive: bool
    accessible: object

    def choose(self) -> None:
        action = self.accessible.queryAction()
        for index in range(action.nActions):
            if action.getName(index) == "click":
                action.doAction(index)
                return
        raise AssertionError(f"the menu item {self.name!r} cannot be chosen")


def _application(program):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == program.pid:
                return application
        except Exception:  # an application that just went away
            continue
    return None


def text_field(program, window_title: str, label: str):
    """The text field labelled `label` in the program's window titled
    `window_title`, once the page shows it."""

    def find():
        application = _application(program)
        if application is None:
            return None
        frame = pyatspi.findDescendant(
            application, lambda node: node.getRoleName() == "frame" and node.name == window_title)
        if frame is None:
            return None
        return pyatspi.findDescendant(
            frame, lambda node: node.getRoleName() == "entry" and node.name == label)

    return wait_until(find, 30, f"the field {label!r} in {window_title!r}")


def field_text(field) -> str:
    text = field.queryText()
    return text.getText(0, text.characterCount)


def word_point(field, word: str) -> tuple[int, int]:
    """Where `word` is on the screen: the middle of its second letter."""
    offset = field_text(field).index(word) + 1
    x, y, width, height = field.queryText().getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
    assert width > 0 and height > 0, f"{word!r} is not on the screen"
    return x + width // 2, y + height // 2


def type_into(display, field, text: str, replace: bool = False) -> None:
    """Clicks into the field and types `text` (in place of what it holds,
    when `replace`), as a user does."""
    x, y, width, height = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    display.click_at(x + width // 2, y + height // 2)
    if replace:
        display.key("ctrl+a")
    display.type(text)
    wait_until(lambda: field_text(field).endswith(text), 15, f"{text!r} in the field",
               observe=lambda: field_text(field))


def open_context_menu(display, program, point: tuple[int, int], select_word: bool = False) -> list[MenuItem]:
    """Right-clicks at `point` (after a double click, which selects the word
    there, when `select_word`) and reads the context menu that opens."""
    if select_word:
        display.click_at(*point, repeat=2)
    display.click_at(*point, button=3)

    def read() -> list[MenuItem] | None:
        application = _application(program)
        if application is None:
            return None
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is None or window.getRoleName() != "window":
                continue
            menu = pyatspi.findDescendant(
                window, lambda node: node.getRoleName() == "menu" and
                node.getState().contains(pyatspi.STATE_SHOWING))
            if menu is None or not menu.childCount:
                continue
            items = [menu.getChildAtIndex(child) for child in range(menu.childCount)]
            return [MenuItem(item.name, item.getState().contains(pyatspi.STATE_SENSITIVE), item)
                    for item in items if item.getRoleName() != "separator"]
        return None

    return wait_until(read, 15, "the context menu")


def close_context_menu(display, program) -> None:
    display.key("Escape")


def names(menu: list[MenuItem]) -> list[str]:
    return [item.name for item in menu]


def suggestions(menu: list[MenuItem]) -> list[str]:
    """The dictionary's suggestions: the items before "Ignore Spelling"."""
    found = names(menu)
    return found[:found.index(SUGGESTIONS_END)] if SUGGESTIONS_END in found else []


def item(menu: list[MenuItem], name: str) -> MenuItem:
    matching = [entry for entry in menu if entry.name == name]
    assert matching, f"no {name!r} in the context menu: {names(menu)}"
    return matching[0]


@pytest.fixture
def notes_page(launch, demo, display):
    """Starts the program, with the environment given, on a page with a text
    area, and gives the program and that text area."""

    def start(**env):
        pages = ScriptedPages(demo)
        pages.add("/", title="Notes", body=NOTES)
        program = launch(**env)
        program.wait_for_window(title="Notes")
        pages.wait_ready("/")
        return program, pages, text_field(program, "Notes", "Notes")

    return start


def test_a_misspelt_word_offers_the_dictionarys_suggestions(notes_page, display):
    program, pages, notes = notes_page(**ENGLISH)
    type_into(display, notes, "Recieve the parcel ")

    menu = open_context_menu(display, program, word_point(notes, "Recieve"))
    assert suggestions(menu)[:1] == ["Receive"], names(menu)
    assert {"Ignore Spelling", "Learn Spelling"} <= set(names(menu))
    item(menu, "Receive").choose()

    wait_until(lambda: pages.value("/", "return document.getElementById('notes').value") ==
               "Receive the parcel ", 15, "the suggestion in place of the misspelt word")
    # A word spelt right has none.
    menu = open_context_menu(display, program, word_point(notes, "parcel"))
    assert suggestions(menu) == [] and "Ignore Spelling" not in names(menu), names(menu)
    close_context_menu(display, program)
    assert program_stderr(program) == ""


@pytest.mark.parametrize("answer", ["Learn Spelling", "Ignore Spelling"])
def test_a_word_learnt_or_ignored_is_no_longer_misspelt(notes_page, display, home, answer):
    program, _, notes = notes_page(**ENGLISH)
    type_into(display, notes, "Kestrow tasks ")

    # The engine offers both for a word the user has selected (double click).
    menu = open_context_menu(display, program, word_point(notes, "Kestrow"), select_word=True)
    assert item(menu, answer).sensitive, [(entry.name, entry.sensitive) for entry in menu]
    item(menu, answer).choose()

    menu = open_context_menu(display, program, word_point(notes, "Kestrow"))
    assert suggestions(menu) == [] and "Learn Spelling" not in names(menu), names(menu)
    close_context_menu(display, program)
    # A learnt word goes to the user's own dictionary, for every later run;
    # an ignored one only for this run.
    personal = home.config_home / "enchant" / "en_US.dic"
    learnt = personal.is_file() and "Kestrow" in personal.read_text().split()
    assert learnt == (answer == "Learn Spelling")


@pytest.mark.xfail(strict=True, raises=HeldStepFailure,
                   reason="the engine enables Ignore Spelling and Learn Spelling only for a selected "
                          "word: a right click alone shows them greyed out")
def test_ignore_and_learn_are_offered_for_a_misspelt_word_right_clicked(notes_page, display):
    program, _, notes = notes_page(**ENGLISH)
    type_into(display, notes, "Recieve ")
    menu = open_context_menu(display, program, word_point(notes, "Recieve"))
    close_context_menu(display, program)
    # The suggestions are the program's to give, and must be there; only
    # the two items' state is the engine's.
    assert suggestions(menu)[:1] == ["Receive"], names(menu)
    held = HeldFailures()
    with held.hold(AssertionError):
        assert item(menu, "Ignore Spelling").sensitive and item(menu, "Learn Spelling").sensitive
    held.raise_first()


def test_languages_without_a_dictionary_start_without_errors_and_check_nothing(notes_page, display):
    # Neither French nor German has a dictionary on the test machine.
    program, pages, notes = notes_page(LANGUAGE="fr_FR:de_DE", **ACCESSIBLE_ENV)
    type_into(display, notes, "Recieve the parcel ")

    # The menu, in the desktop's language, is the one a word spelt right
    # gets: no suggestions, nothing to ignore or learn.
    misspelt = open_context_menu(display, program, word_point(notes, "Recieve"))
    close_context_menu(display, program)
    spelt_right = open_context_menu(display, program, word_point(notes, "parcel"))
    close_context_menu(display, program)
    assert names(misspelt) == names(spelt_right) and len(misspelt) > 3, names(misspelt)
    assert pages.value("/", "return document.getElementById('notes').value") == "Recieve the parcel "
    assert program_stderr(program) == ""


def test_the_server_address_is_not_spell_checked(launch, demo, display):
    program = launch(**ENGLISH)
    program.wait_for_window()
    demo.wait_for_report("attach")
    activate_action("change-server")
    address = text_field(program, "Change Server", "Server address")

    type_into(display, address, "https://recieve.example ", replace=True)
    menu = open_context_menu(display, program, word_point(address, "recieve"))
    assert "Paste" in names(menu)
    assert suggestions(menu) == [] and "Learn Spelling" not in names(menu), names(menu)
    close_context_menu(display, program)
