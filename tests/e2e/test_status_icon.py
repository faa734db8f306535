"""The status icon on a panel that shows them, read and clicked over the bus
as the panel does; what the program says once when its window is closed with
no status icon to bring it back; and the desktop's dark style from its
settings portal."""

from __future__ import annotations

import pytest
from gi.repository import GLib

from bus_doubles import DARK, ITEM_INTERFACE, ITEM_PATH, LIGHT, MENU_INTERFACE
from desktop_services import SignalRecorder
from harness import APP_ID, BUILD_DIR, bus_name_owner, session_call, wait_until
from menus import menu_bar
from program_output import program_stderr
from scripted_pages import invoke
from test_notifications import hide, start_on_the_demo, wait_forward

ARTEFACTS = BUILD_DIR / "e2e-artefacts"
NOTICE_TITLE = "kestrow is still running"
NOTICE_BODY = ("Closing its window leaves kestrow running, so that its notifications reach you. "
               "To quit, choose Quit kestrow in the kestrow menu or press Ctrl+Q.")


# The panel's side


def item_properties(service: str) -> dict:
    (properties,) = session_call(service, ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                                 GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
    return properties


def menu_entries(service: str, menu_path: str) -> list[tuple[int, str]]:
    """The menu's items as a panel lays them out: (id, label), "—" for a
    separator."""
    revision, (_root, root_properties, children) = session_call(
        service, menu_path, MENU_INTERFACE, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    assert root_properties.get("children-display") == "submenu"
    entries = []
    for item_id, properties, _children in children:
        entries.append((item_id, "—" if properties.get("type") == "separator" else properties["label"]))
    return entries


def click_menu_item(service: str, menu_path: str, item_id: int) -> None:
    session_call(service, menu_path, MENU_INTERFACE, "Event",
                 GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)), "()")


def activate_item(service: str) -> None:
    """A click on the icon itself."""
    session_call(service, ITEM_PATH, ITEM_INTERFACE, "Activate", GLib.Variant("(ii)", (0, 0)), "()")


def test_the_status_icon_shows_the_program_and_its_menu_works_through_the_applications_actions(
    launch, display, demo, status_watcher, notification_daemon
):
    watcher = status_watcher()
    tooltips = SignalRecorder(ITEM_INTERFACE, "NewToolTip")
    statuses = SignalRecorder(ITEM_INTERFACE, "NewStatus")
    try:
        pages, program, window = start_on_the_demo(launch, demo)
        item = watcher.wait_for_item()
        # The item is the program's: its name is held by the program's own
        # connection, which told the watcher.
        assert bus_name_owner(item.service) == bus_name_owner(APP_ID) == item.sender

        properties = item_properties(item.service)
        assert {key: properties[key] for key in ("Category", "Id", "Title", "Status", "IconName",
                                                 "ItemIsMenu", "ToolTip")} == {
            "Category": "ApplicationStatus", "Id": APP_ID, "Title": "kestrow", "Status": "Active",
            "IconName": APP_ID, "ItemIsMenu": False, "ToolTip": ("", [], "kestrow", "")}
        # Panels also ask for each property alone, KDE's IconThemePath
        # among them (LXQt's reports an error for an item without it).
        for name in ("IconName", "IconThemePath", "Menu"):
            (value,) = session_call(item.service, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                                    GLib.Variant("(ss)", (ITEM_INTERFACE, name)), "(v)")
            assert value == properties[name]
        assert properties["IconThemePath"] == ""
        menu_path = properties["Menu"]
        entries = menu_entries(item.service, menu_path)
        assert [label for _id, label in entries] == ["Show kestrow", "New Task", "—", "Quit kestrow"]
        # The application menu's own labels, written once.
        application_labels = {label for _title, submenu in menu_bar() for label, *_ in
                              (e for e in submenu if isinstance(e, tuple))}
        assert {"New Task", "Quit kestrow"} <= application_labels
        ids = {label: item_id for item_id, label in entries}
        # Panels that read the items' properties by group get the same labels.
        for asked in ([], [ids["New Task"], ids["Quit kestrow"]]):
            (group,) = session_call(item.service, menu_path, MENU_INTERFACE, "GetGroupProperties",
                                    GLib.Variant("(aias)", (asked, [])), "(a(ia{sv}))")
            labels = [properties["label"] for _id, properties in group if "label" in properties]
            assert labels == (["Show kestrow", "New Task", "Quit kestrow"] if not asked
                              else ["New Task", "Quit kestrow"])

        # A click on the icon, and Show, bring the closed window back.
        hide(program, display, window)
        activate_item(item.service)
        wait_forward(program, window)
        hide(program, display, window)
        click_menu_item(item.service, menu_path, ids["Show kestrow"])
        wait_forward(program, window)

        # New Task reaches the page, and the window comes forward for it.
        hide(program, display, window)
        click_menu_item(item.service, menu_path, ids["New Task"])
        assert demo.wait_for_report("command")["payload"] == "new-task"
        wait_forward(program, window)

        # The badge reaches the icon's tooltip.
        assert pages.value("/", invoke("set_badge", {"count": 12})) is None
        [tooltip] = tooltips.wait_for(1)
        assert (tooltip.sender, tooltip.path) == (item.sender, ITEM_PATH)
        assert item_properties(item.service)["ToolTip"] == ("", [], "kestrow", "12")

        # A notification shown while the window is closed asks for attention
        # until the window has the focus again.
        hide(program, display, window)
        assert pages.value("/", invoke("notify", {"title": "Due soon", "body": "b"})) is None
        notification_daemon.wait_for_notifications(1)
        wait_until(lambda: item_properties(item.service)["Status"] == "NeedsAttention", 10,
                   "the icon to ask for attention")
        assert statuses.wait_for(1)[0].parameters == ("NeedsAttention",)
        activate_item(item.service)
        wait_forward(program, window)
        wait_until(lambda: item_properties(item.service)["Status"] == "Active", 10,
                   "the attention to end once the window has the focus")

        # With the icon there, closing the window says nothing.
        hide(program, display, window)
        program.sync()
        assert [n.summary for n in notification_daemon.notifications()] == ["Due soon"]

        click_menu_item(item.service, menu_path, ids["Quit kestrow"])
        assert program.wait_for_exit() == 0
        assert program_stderr(program) == ""
    finally:
        tooltips.stop()
        statuses.stop()


def test_a_panel_that_comes_late_gets_the_icon_and_without_one_closing_is_explained_once(
    launch, display, demo, home, status_watcher, notification_daemon
):
    pages, program, window = start_on_the_demo(launch, demo)
    watcher = status_watcher()
    item = watcher.wait_for_item()
    assert item_properties(item.service)["Title"] == "kestrow"
    hide(program, display, window)
    program.sync()
    assert notification_daemon.notifications() == []

    # The panel goes: the program notices, and the first close without it
    # says that the program keeps running, and how to quit it.
    watcher.stop()
    program.sync()
    launch().wait_for_exit()  # launched again, the running program comes forward
    wait_forward(program, window)
    hide(program, display, window)
    [notice] = notification_daemon.wait_for_notifications(1)
    assert (notice.summary, notice.body) == (NOTICE_TITLE, NOTICE_BODY)
    # Clicking it brings the window back.
    notification_daemon.click(notice)
    wait_forward(program, window)
    hide(program, display, window)
    program.sync()
    assert len(notification_daemon.notifications()) == 1

    # A panel that comes back gets the icon again.
    returned = status_watcher()
    assert returned.wait_for_item().service == item.service
    returned.stop()

    # Never again for this user, after a restart too.
    assert program.quit() == 0
    again = launch()
    second_window = again.wait_for_window()
    pages.wait_ready("/", count=2)
    hide(again, display, second_window)
    again.sync()
    assert len(notification_daemon.notifications()) == 1
    assert program_stderr(program) == "" and program_stderr(again) == ""


@pytest.mark.parametrize("version", [pytest.param(2, id="ReadOne"), pytest.param(1, id="Read")])
def test_the_window_and_the_page_follow_the_desktops_dark_style(launch, display, demo, settings_portal, version):
    portal = settings_portal(DARK, version)
    pages, program, window = start_on_the_demo(launch, demo)

    def dark_media() -> bool:
        return pages.value("/", "return matchMedia('(prefers-color-scheme: dark)').matches;")

    assert dark_media() is True
    wait_until(lambda: program.center_pixel(window) == "#121215", 10, "the page's dark background",
               observe=lambda: program.center_pixel(window))
    program.screenshot(ARTEFACTS / f"dark-style-dark-v{version}.png")

    portal.change_colour_scheme(LIGHT)
    wait_until(lambda: dark_media() is False, 10, "the page to hear the light style")
    wait_until(lambda: program.center_pixel(window) == "#ffffff", 10, "the page's light background",
               observe=lambda: program.center_pixel(window))
    program.screenshot(ARTEFACTS / f"dark-style-light-v{version}.png")

    portal.change_colour_scheme(DARK)
    wait_until(lambda: dark_media() is True, 10, "the page to hear the dark style again")
    question = ("org.freedesktop.appearance", "color-scheme")
    assert portal.wait_for_call("ReadOne")[1] == question
    if version == 1:
        assert portal.wait_for_call("Read")[1] == question
    assert program_stderr(program) == ""
