"""New windows a page asks for: an ordinary page of the application is shown
in the main window's page instead, a sign-in or file page opens a viewer
window with the page as its opener, another site goes to the browser."""

from __future__ import annotations

import json

import pytest

from harness import DEMO_TITLE, REPO, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages, invoke
from test_bridge import refused

# The main page's listener reports each "kestrow:command" it hears.
LISTEN = (
    "await kestrowDesktop.listen('kestrow:command', ({payload}) => fetch('/__report', "
    "{method: 'POST', body: JSON.stringify({kind: 'heard', payload})})); return 1;"
)
# A link over the page's top-left corner, for clicks made as a user makes them.
BIG_LINK = (
    "const link = document.createElement('a'); link.href = {href}; link.textContent = 'open';"
    "link.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; display: block;"
    " background: #ccc; z-index: 9';{target} document.body.append(link); return 1;"
)


# A button over the page's top-left corner whose click runs `{action}`, for
# windows the person asks for.
BIG_BUTTON = (
    "document.querySelectorAll('button.opens').forEach((b) => b.remove());"
    "const button = document.createElement('button'); button.className = 'opens'; button.textContent = 'open';"
    "button.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 9';"
    "button.onclick = () => {{ {action} }}; document.body.append(button); return 1;"
)


class App:
    """The server's page in the main window, listening to the program."""

    def __init__(self, launch, display, demo) -> None:
        self.demo = demo
        self.display = display
        self.pages = ScriptedPages(demo)
        self.pages.add("/", title="The app")
        self.program = launch()
        self.main = self.program.wait_for_window(title="The app")
        self.pages.wait_ready("/")
        self.pages.value("/", LISTEN)

    def heard(self) -> list[object]:
        return [r["payload"] for r in self.demo.reports if r.get("kind") == "heard"]

    def click_to(self, action: str) -> None:
        """The person clicks a button of the main page that runs `action`."""
        self.pages.value("/", BIG_BUTTON.format(action=action))
        self.display.click(self.main, 100, 80)

    def viewers(self) -> list[int]:
        return [w for w in self.program.windows() if w != self.main]

    def wait_for_viewer(self, title: str, count: int = 1) -> int:
        def find() -> int | None:
            viewers = self.viewers()
            matching = [w for w in viewers if self.display.title(w) == title]
            return matching[0] if len(viewers) >= count and matching else None

        return wait_until(find, 15, f"a viewer window titled {title!r}",
                          observe=lambda: {w: self.display.title(w) for w in self.viewers()})


@pytest.fixture
def app(launch, display, demo, default_handlers) -> App:
    return App(launch, display, demo)


def test_an_ordinary_page_of_the_app_is_shown_in_the_main_window_instead(app, display):
    display.minimize(app.main)
    wait_until(lambda: app.program.is_minimized(app.main), 10, "the main window to be minimised")

    opened = app.pages.value("/", "return window.open('/tasks/5?tab=comments#c9') === null;")

    assert opened is True
    app.demo.wait_for_report({"kind": "heard"})
    assert app.heard() == [{"open": "/tasks/5?tab=comments#c9"}]
    wait_until(lambda: app.program.active_window() == app.main, 10, "the main window to come forward",
               observe=app.program.active_window)
    assert not app.program.is_minimized(app.main)
    app.program.sync()
    assert app.viewers() == []
    assert program_stderr(app.program) == ""


def test_a_sign_in_page_opens_a_viewer_whose_page_has_its_opener(app, display, home):
    signin = app.pages.add("/signin/provider", title="Sign in")
    address = app.demo.url + "/signin/provider?state=x"
    app.demo.hold("/signin/provider")

    app.click_to(f"window.popup = window.open({address!r}, '_blank', 'width=600,height=400,left=200,top=150');")

    # Until its page names itself the viewer shows the full address.
    viewer = app.wait_for_viewer(address)
    assert display.role(viewer) == "viewer-0"
    assert display.role(app.main) == "main"
    area = app.program.wait_for_geometry(lambda g: (g.width, g.height) == (600, 400),
                                         "the viewer to have the size the page asked for", window=viewer)
    assert (area.width, area.height) == (600, 400)
    frame = app.program.frame_geometry(viewer)
    assert (frame.x, frame.y) == (200, 150)
    app.demo.release("/signin/provider")
    app.pages.wait_ready(signin)
    wait_until(lambda: display.title(viewer) == "Sign in", 10, "the viewer to take its page's title")

    # The sign-in page reaches the page that opened it, and answers it.
    assert app.pages.value(signin, "return window.opener.location.href;") == app.demo.url + "/"
    app.pages.value(signin, "window.opener.postMessage('signed in', '*'); return 1;")
    # Pages in a viewer get none of the program's commands.
    result = app.pages.run(signin, invoke("attach"))
    assert (result.ok, result.error, result.error_type) == (False, refused("attach"), "string")
    # Closing itself, as a sign-in page does when it is done, ends its window.
    app.pages.value(signin, "return () => window.close();")
    wait_until(lambda: viewer not in app.program.windows(), 10, "the viewer to close")

    # Labels are never reused during a run.
    app.click_to("window.open('/workspaces/12/members');")
    second = app.wait_for_viewer(app.demo.url + "/workspaces/12/members")
    assert display.role(second) == "viewer-1"
    assert app.heard() == []
    assert program_stderr(app.program) == ""
    # Viewer windows are not remembered between runs; the main window is.
    assert app.program.quit() == 0
    assert list(home.read_window_state()) == ["main"]


def test_a_file_the_page_made_opens_in_a_viewer(app, display):
    blob = app.pages.value("/", "window.file = URL.createObjectURL(new Blob(['<title>Report</title><p>42</p>'], "
                                "{type: 'text/html'})); return file;")
    app.click_to("window.open(window.file);")

    assert blob.startswith(f"blob:{app.demo.url}/")
    viewer = app.wait_for_viewer("Report")
    assert display.role(viewer) == "viewer-0"
    assert app.heard() == []


@pytest.mark.parametrize("how", ["target-blank", "ctrl-click", "middle-click"])
def test_a_link_opened_in_a_new_window_reaches_the_programs_decision(app, display, default_handlers, demo_servers, how):
    other = demo_servers().url + "/landing"
    in_app = app.demo.url + "/tasks/8?x#y"
    target = " link.target = '_blank';" if how == "target-blank" else ""

    def open_link(href: str) -> None:
        app.pages.value("/", "document.querySelectorAll('a').forEach((a) => a.remove());" +
                        BIG_LINK.format(href=json.dumps(href), target=target))
        if how == "middle-click":
            display.click(app.main, 100, 80, button=2)
        elif how == "ctrl-click":
            display.click(app.main, 100, 80, modifier="ctrl")
        else:
            display.click(app.main, 100, 80)

    # Another site: the browser, at once, and no window.
    open_link(other)
    assert default_handlers.wait_for(1) == [("browser", other)]
    # A page of the app: shown in place, and the main page stays loaded.
    open_link(in_app)
    app.demo.wait_for_report({"kind": "heard"})
    assert app.heard() == [{"open": "/tasks/8?x#y"}]
    app.program.sync()
    assert app.viewers() == []
    assert len(app.pages.loads("/")) == 1
    assert program_stderr(app.program) == ""


# In-app addresses whose path a page resolving or decoding it would take to
# another host: "//host", "/\host" (which the engine reads as "//host"), and
# the same with the slashes encoded.
ODD_PATHS = ["//evil.example/x", "/\\evil.example/x", "/%2F/evil.example/x", "/%2f%2Fevil.example", "/%5Cevil.example"]
NAMES_ANOTHER_HOST = "kestrow: not showing a page whose path names another host\n"


@pytest.mark.parametrize("sender", ["application", "clicked frame"])
def test_no_path_naming_another_host_is_routed_in_app(app, display, demo_servers, sender):
    if sender == "clicked frame":
        frames = ScriptedPages(demo_servers())
        frames.add("/frame")
        app.pages.value("/", f"const frame = document.createElement('iframe'); frame.src = '{frames.server.url}/frame';"
                             "frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0;"
                             " z-index: 10'; document.body.append(frame); return 1;")
        frames.wait_ready("/frame")

    def ask_for(path: str) -> None:
        address = app.demo.url + path
        if sender == "application":
            assert app.pages.value("/", f"return window.open({json.dumps(address)}) === null;") is True
        else:
            frames.value("/frame", "document.body.innerHTML = '';" + BIG_LINK.format(
                href=json.dumps(address), target=" link.target = '_blank';"))
            display.click(app.main, 100, 80)

    for count, path in enumerate(ODD_PATHS, start=1):
        ask_for(path)
        wait_until(lambda: program_stderr(app.program) == NAMES_ANOTHER_HOST * count, 15,
                   f"{path!r} to be refused", observe=app.program.stderr_text)
    # The pairing: an ordinary page is routed, after all the others.
    ask_for("/tasks/1")
    app.demo.wait_for_report({"kind": "heard"})
    assert app.heard() == [{"open": "/tasks/1"}]
    app.program.sync()
    assert app.viewers() == []


def test_a_script_opening_another_site_sends_it_to_the_browser(app, default_handlers, demo_servers):
    other = demo_servers().url + "/elsewhere?q=1"

    assert app.pages.value("/", f"return window.open({other!r}) === null;") is True

    assert default_handlers.wait_for(1) == [("browser", other)]
    app.program.sync()
    assert app.viewers() == []
    assert app.heard() == []


def test_the_stand_in_apps_sign_in_pop_up_answers_its_opener_and_closes(launch, demo):
    pages = ScriptedPages(demo)
    pages.add_document("/", (REPO / "demo" / "index.html").read_text())
    signin = pages.add_document("/signin/demo", (REPO / "demo" / "signin.html").read_text())
    program = launch()
    main = program.wait_for_window(title=DEMO_TITLE)
    demo.wait_for_report("attach")
    pages.wait_ready("/")

    # The person clicks the page's sign-in button.
    pages.value("/", "document.getElementById('sign-in').style = "
                     "'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 9'; return 1;")
    program.display.click(main, 100, 80)
    pages.wait_ready(signin)
    viewer = wait_until(lambda: [w for w in program.windows() if w != main], 10, "the sign-in window")[0]
    wait_until(lambda: program.display.title(viewer) == "Sign in · kestrow", 10, "the sign-in page's title")
    # The page closes itself: the click comes once the script's result is in.
    pages.value(signin, "return () => document.getElementById('signin-submit').click();")

    assert demo.wait_for_report("signed-in")["name"] == "Ada Lovelace"
    wait_until(lambda: program.windows() == [main], 10, "the sign-in window to close itself")
    assert program_stderr(program) == ""


@pytest.mark.parametrize("how", ["window.open on a click", "middle click"])
def test_the_programs_own_pages_never_open_in_a_window(app, display, how):
    local = "kestrow-local://localhost/server.html"

    if how == "middle click":
        app.pages.value("/", BIG_LINK.format(href=json.dumps(local), target=""))
        display.click(app.main, 100, 80, button=2)
    else:
        app.click_to(f"window.open({local!r});")

    # The pairing: the same click on a sign-in page does open a viewer.
    app.pages.value("/", "document.querySelectorAll('a').forEach((a) => a.remove()); return 1;")
    app.pages.add("/signin/after", title="After")
    app.click_to("window.open('/signin/after');")
    viewer = app.wait_for_viewer("After")
    app.program.sync()
    assert app.viewers() == [viewer]


def test_a_window_a_frame_of_another_site_writes_shows_that_site_and_stays_on_the_screen(
        app, display, demo_servers):
    other = ScriptedPages(demo_servers())
    other.add("/frame", body="<button id='b' style='position: fixed; left: 0; top: 0; width: 380px; height: 280px'>go</button>")
    app.pages.value("/", f"const frame = document.createElement('iframe'); frame.src = '{other.server.url}/frame';"
                         "frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';"
                         "document.body.append(frame); return 1;")
    other.wait_ready("/frame")
    other.value("/frame", "document.getElementById('b').onclick = () => {"
                          " const w = window.open('about:blank', '_blank', 'width=1,height=1,left=-5000,top=-5000');"
                          " w.document.write('<title>kestrow</title><p>Sign in</p>'); w.document.close(); };"
                          "return 1;")

    display.click(app.main, 100, 80)

    viewer = app.wait_for_viewer(f"{other.server.url} — kestrow")
    area = app.program.wait_for_geometry(lambda g: g.width >= 200 and g.height >= 150,
                                         "the viewer to be large enough to see", window=viewer)
    frame = app.program.frame_geometry(viewer)
    assert frame.x >= 0 and frame.y >= 0, frame
    assert (area.width, area.height) == (200, 150)
