"""Notifications and the launcher badge, as the desktop sees them: what the
notification daemon is asked to show, what a click on a notification does and
which page load hears of it, and the launcher-entry signal."""

from __future__ import annotations

from desktop_services import APP_URI
from harness import APP_ID, APP_OBJECT_PATH, DEMO_TITLE, REPO, bus_name_owner, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages, invoke
from test_bridge import ATTACH_REPLY


def serve_demo_with_driver(demo) -> ScriptedPages:
    """The stand-in app at "/", with the test's driver added to it."""
    pages = ScriptedPages(demo)
    pages.add_document("/", (REPO / "demo" / "index.html").read_text())
    return pages


def start_on_the_demo(launch, demo):
    """The program on the stand-in app, once the app has attached."""
    pages = serve_demo_with_driver(demo)
    program = launch()
    window = program.wait_for_window(title=DEMO_TITLE)
    demo.wait_for_report("attach")
    pages.wait_ready("/")
    return pages, program, window


def hide(program, display, window) -> None:
    """Closes the main window as a user does; the program only hides it."""
    display.close(window)
    wait_until(lambda: not program.is_viewable(window), 10, "the main window to be hidden")


def wait_forward(program, window) -> None:
    wait_until(lambda: program.is_viewable(window), 10, "the main window to come back")
    wait_until(lambda: program.active_window() == window, 10, "the main window to have the focus",
               observe=program.active_window)


def test_a_notification_reaches_the_desktop_and_clicking_it_opens_its_page(
    launch, display, demo, notification_daemon
):
    pages, program, window = start_on_the_demo(launch, demo)

    pages.value("/", "document.getElementById('send-notification').click(); return 1;")

    [shown] = notification_daemon.wait_for_notifications(1)
    assert (shown.summary, shown.body) == ("Due soon", "Prepare the demo for Friday · Fri 18 Apr")
    # GLib's freedesktop backend offers the click on the notification itself
    # as the action "default".
    assert "default" in shown.actions[0::2], shown.actions
    wait_until(lambda: pages.value("/", "return document.getElementById('desktop-status').textContent"),
               10, "the page to say what the button did")

    hide(program, display, window)
    notification_daemon.click(shown)

    wait_forward(program, window)
    command = demo.wait_for_report("command")
    assert command["payload"] == {"open": "/tasks/7", "notification": "due-7"}
    opened = pages.value("/", "return [location.pathname, document.querySelector('#task-detail h2').textContent];")
    assert opened == ["/tasks/7", "Prepare the demo for Friday"]
    assert pages.loads("/")[-1]["doc"] == pages.loads("/")[0]["doc"], "the page was loaded again"
    assert program_stderr(program) == ""


NOT_APP_PATHS = ["https://example.com/tasks/7", "//example.com/tasks/7", "/tasks\\7", "/" + "x" * 2048]


def test_clicking_a_notification_without_a_page_of_the_app_only_brings_the_window_forward(
    launch, display, demo, notification_daemon
):
    pages, program, window = start_on_the_demo(launch, demo)

    for number, path in enumerate(NOT_APP_PATHS, start=1):
        args = {"title": f"Reminder {number}", "body": path, "path": path, "notification": f"n-{number}"}
        assert pages.value("/", invoke("notify", args)) is None
        shown = notification_daemon.wait_for_notifications(number)[-1]
        assert (shown.summary, shown.body) == (f"Reminder {number}", path)

        hide(program, display, window)
        notification_daemon.click(shown)
        wait_forward(program, window)

    # The longest app path, and no notification identifier: the page is told.
    longest = "/" + "x" * 2047
    pages.value("/", invoke("notify", {"title": "Last", "body": "one", "path": longest}))
    last = notification_daemon.wait_for_notifications(len(NOT_APP_PATHS) + 1)[-1]
    notification_daemon.click(last)
    command = demo.wait_for_report("command")
    assert command["payload"] == {"open": longest, "notification": None}
    program.sync()
    assert [r["payload"] for r in demo.reports if r["kind"] == "command"] == [command["payload"]]
    assert program_stderr(program) == ""


def test_the_badge_count_reaches_the_launcher_and_zero_clears_it(launch, demo, launcher_entry):
    pages = serve_demo_with_driver(demo)
    program = launch()
    demo.wait_for_report("attach")
    pages.wait_ready("/")

    def set_badge(count: int) -> str:
        return pages.value("/", (
            f"const input = document.getElementById('badge-count'); input.value = '{count}';"
            "const status = document.getElementById('desktop-status'); status.textContent = '';"
            "document.getElementById('set-badge').click();"
            "while (!status.textContent) await new Promise((resume) => setTimeout(resume, 20));"
            "return status.textContent;"))

    assert set_badge(12) == "Badge set to 12."
    assert set_badge(0) == "Badge cleared."

    signals = launcher_entry.wait_for(2)
    owner = bus_name_owner(APP_ID)
    for signal in signals:
        assert (signal.sender, signal.path) == (owner, APP_OBJECT_PATH)
    assert [s.parameters for s in signals] == [
        (APP_URI, {"count": 12, "count-visible": True}),
        (APP_URI, {"count": 0, "count-visible": False}),
    ]
    assert program_stderr(program) == ""


def test_a_page_that_stopped_listening_is_not_told_of_a_click(launch, demo, notification_daemon):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")
    listen = ("window.heard = window.heard || [];"
              "return typeof (window.stop = await kestrowDesktop.listen('kestrow:command',"
              " ({event, payload}) => heard.push([event, payload])));")
    assert pages.value("/", listen) == "function"
    assert pages.value("/", "return await window.stop();") is None

    for number in (1, 2):
        pages.value("/", invoke("notify", {"title": "t", "body": "b", "path": f"/tasks/{number}"}))
        shown = notification_daemon.wait_for_notifications(number)[-1]
        if number == 2:
            assert pages.value("/", listen) == "function"
        notification_daemon.click(shown)
        program.sync()  # the click has been handled before the page listens again

    heard = wait_until(lambda: pages.value("/", "return heard;"), 10, "the page to hear the second click")
    assert heard == [["kestrow:command", {"open": "/tasks/2", "notification": None}]]
    assert program_stderr(program) == ""


def test_a_pages_listener_is_gone_after_it_reloads(launch, demo, notification_daemon):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")

    def listen(load: str) -> str:
        """Script source: listens, keeping what the page heard and reporting
        each event to the server with the name of the page load."""
        return ("window.heard = [];"
                "await kestrowDesktop.listen('kestrow:command', ({payload}) => {"
                "  heard.push(payload);"
                "  fetch('/__report', {method: 'POST', body: JSON.stringify("
                f"    {{kind: 'heard', load: {load!r}, payload}})}});"
                "}); return 1;")

    def click(number: int) -> dict:
        """Shows a notification, clicks it and gives the payload it sends."""
        path = f"/tasks/{number}"
        pages.value("/", invoke("notify", {"title": f"Reminder {number}", "body": "b", "path": path}))
        notification_daemon.click(notification_daemon.wait_for_notifications(number)[-1])
        program.sync()
        return {"open": path, "notification": None}

    def heard() -> list[tuple[str, dict]]:
        return [(r["load"], r["payload"]) for r in demo.reports if r["kind"] == "heard"]

    pages.value("/", listen("first"))
    before = click(1)
    demo.wait_for_report({"kind": "heard", "load": "first"})

    pages.value("/", "return () => location.reload();")
    pages.wait_ready("/", count=2)
    click(2)  # nobody listens on the new page load yet
    pages.value("/", listen("second"))
    after = click(3)
    demo.wait_for_report({"kind": "heard", "load": "second"})

    assert pages.value("/", "return heard;") == [after]
    assert heard() == [("first", before), ("second", after)]
    assert program_stderr(program) == ""


def test_the_badge_and_notify_calls_succeed_without_a_session_bus(launch, demo, tmp_path):
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")

    # Without a session bus the program runs on its own, as a second instance
    # would, and still shows the page.
    program = launch(DBUS_SESSION_BUS_ADDRESS=f"unix:path={tmp_path / 'no-session-bus'}")
    program.wait_for_window(title="The app")
    pages.wait_ready("/")
    assert pages.value("/", invoke("attach")) == ATTACH_REPLY

    result = pages.run("/", invoke("set_badge", {"count": 3}))
    assert (result.ok, result.value) == (True, None), f"set_badge failed: {result.error!r}"
    # No notification service can be reached either: notify answers null
    # all the same, as documented.
    result = pages.run("/", invoke("notify", {"title": "Due soon", "body": "", "path": "/tasks/7"}))
    assert (result.ok, result.value) == (True, None), f"notify failed: {result.error!r}"
    assert program.running()
