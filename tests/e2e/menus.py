"""The program's menu and actions as the desktop sees them on the session bus
(org.gtk.Menus and org.gtk.Actions, which a global menu reads), read without
the program's help."""

from __future__ import annotations

from gi.repository import GLib

from harness import APP_ID, APP_OBJECT_PATH, session_call

MENU_BAR_PATH = APP_OBJECT_PATH + "/menus/menubar"
# A separator, as an entry of a submenu read here.
SEPARATOR = "—"


def _call(path: str, interface: str, method: str, args: GLib.Variant | None, reply: str) -> tuple:
    return session_call(APP_ID, path, interface, method, args, reply)


def menu_bar() -> list[tuple[str, list]]:
    """The menu bar: (title, entries) per submenu, each entry a (label,
    action, accelerator or None) triple or SEPARATOR between sections."""
    menus: dict[tuple[int, int], list[dict]] = {}
    groups_read: set[int] = set()

    def read_groups(groups: list[int]) -> None:
        wanted = [g for g in groups if g not in groups_read]
        if not wanted:
            return
        (contents,) = _call(MENU_BAR_PATH, "org.gtk.Menus", "Start", GLib.Variant("(au)", (wanted,)),
                            "(a(uuaa{sv}))")
        groups_read.update(wanted)
        for group, menu, items in contents:
            menus[(group, menu)] = items
        _call(MENU_BAR_PATH, "org.gtk.Menus", "End", GLib.Variant("(au)", (wanted,)), "()")

    def menu(link: tuple[int, int]) -> list[dict]:
        read_groups([link[0]])
        return menus[link]

    def entries(link: tuple[int, int]) -> list:
        found: list = []
        for index, section in enumerate(menu(link)):
            if index > 0:
                found.append(SEPARATOR)
            for item in menu(section[":section"]):
                found.append((item["label"], item.get("action"), item.get("accel")))
        return found

    return [(item["label"], entries(item[":submenu"])) for item in menu((0, 0))]


def describe_action(name: str) -> tuple[bool, list]:
    """Whether the application action is enabled, and its state ([] for none)."""
    (description,) = _call(APP_OBJECT_PATH, "org.gtk.Actions", "Describe", GLib.Variant("(s)", (name,)),
                           "((bgav))")
    enabled, _parameter, state = description
    return enabled, state


def activate_action(name: str) -> None:
    """Chooses a menu item as a global menu does: through its action."""
    _call(APP_OBJECT_PATH, "org.gtk.Actions", "Activate", GLib.Variant("(sava{sv})", (name, [], {})), "()")
