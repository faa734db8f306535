"""Where the main window goes when its page moves: pages of the application
load in place; other sites open in the default browser and mail addresses in
the mail client while the page stays; other kinds of address are refused with
one line on standard error."""

from __future__ import annotations

import socket
import urllib.parse

import pytest

from harness import HeldFailures, HeldStepFailure, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages, click_link


class App:
    """The server's page in the main window, and what it must keep."""

    def __init__(self, launch, display, demo) -> None:
        self.demo = demo
        self.display = display
        self.pages = ScriptedPages(demo)
        self.pages.add("/", title="The app")
        self.pages.add("/next", title="The app, next page")
        self.program = launch()
        self.first = self.pages.wait_ready("/")
        self.window = self.program.wait_for_window(title="The app")

    def run(self, source: str) -> object:
        return self.pages.value("/", source)

    def assert_stayed(self) -> None:
        """The page that first loaded is still the one shown, and it still runs."""
        still_running = self.pages.run("/", "return location.href;", timeout=10)
        assert (still_running.ok, still_running.value) == (True, self.first["href"])
        assert self.pages.loads("/") == [self.first]
        assert [r.path for r in self.demo.requests if r.method == "GET" and r.path == "/"] == ["/"]
        assert self.display.title(self.window) == "The app"

    def wait_for_stderr(self, text: str) -> None:
        wait_until(lambda: program_stderr(self.program) == text, 10, f"standard error to read {text!r}",
                   observe=self.program.stderr_text)

    def assert_own_page_still_loads(self) -> None:
        """The pairing of every refusal: a page of the app loads in place."""
        self.run(click_link(self.demo.url + "/next"))
        assert self.pages.wait_ready("/next")["href"] == self.demo.url + "/next"


@pytest.fixture
def app(launch, display, demo, default_handlers) -> App:
    return App(launch, display, demo)


@pytest.fixture
def other_site(demo_servers) -> ScriptedPages:
    pages = ScriptedPages(demo_servers())
    pages.add("/landing")
    pages.add("/frame")
    return pages


def closed_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def test_a_link_to_another_site_opens_in_the_browser_and_the_page_stays(app, other_site, default_handlers):
    address = other_site.server.url + "/landing?q=1#part"

    app.run(click_link(address))

    assert default_handlers.wait_for(1) == [("browser", address)]
    app.assert_stayed()
    # The window itself never asked the other site for the page.
    assert [r.path for r in other_site.server.requests] == []
    app.assert_own_page_still_loads()
    assert default_handlers.opened() == [("browser", address)]
    assert program_stderr(app.program) == ""


@pytest.mark.parametrize("how", [
    "link",
    # The engine asks about every frame's navigations without naming the
    # frame, so a script's move of the main frame to another site can only be
    # stopped when that site answers, and the engine has cancelled the page's
    # requests by then.
    pytest.param("script", marks=pytest.mark.xfail(strict=True, raises=HeldStepFailure,
                                                   reason="the engine does not say which frame navigates")),
])
def test_leaving_for_another_site_leaves_the_pages_requests_running(app, other_site, default_handlers, how):
    app.demo.route("/slow", body="saved")
    app.demo.hold("/slow")
    app.run("window.saving = fetch('/slow').then((r) => r.text(), (e) => 'failed: ' + e); return 1;")
    app.demo.wait_for_request("/slow")
    address = other_site.server.url + "/landing"

    app.run(click_link(address) if how == "link" else f"return () => {{ location.href = {address!r}; }};")
    assert default_handlers.wait_for(1) == [("browser", address)]
    app.demo.release("/slow")

    held = HeldFailures()
    with held.hold(AssertionError):
        assert app.run("return await window.saving;") == "saved"
    app.assert_stayed()
    assert default_handlers.opened() == [("browser", address)]
    held.raise_first()


def test_a_link_to_an_unreachable_site_opens_in_the_browser_and_the_page_stays(app, default_handlers):
    address = f"http://127.0.0.1:{closed_port()}/down"

    app.run(click_link(address))

    assert default_handlers.wait_for(1) == [("browser", address)]
    app.assert_stayed()


@pytest.mark.parametrize("address, handed_over", [
    ("mailto:someone@example.com?subject=Hello", "mailto:someone@example.com?subject=Hello"),
    # Some mail clients attach the local file these fields name.
    ("mailto:someone@example.com?subject=Hello&attach=/etc/passwd&Attachment=%2Fetc%2Fshadow&body=Hi",
     "mailto:someone@example.com?subject=Hello&body=Hi"),
])
def test_a_mail_link_opens_the_mail_client_and_the_page_stays(app, default_handlers, address, handed_over):
    # The engine names no calling document on a mail address, so only the
    # person's own click sends one to the mail client.
    app.run(f"const a = document.createElement('a'); a.href = {address!r};"
            "a.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; display: block;"
            " background: #ccc'; a.textContent = 'mail'; document.body.append(a); return 1;")

    app.display.click(app.window, 100, 80)

    assert default_handlers.wait_for(1) == [("mail", handed_over)]
    app.assert_stayed()
    assert program_stderr(app.program) == ""


def test_a_script_of_the_page_sends_no_mail_address_without_a_click(app, default_handlers):
    app.run(click_link("mailto:someone@example.com?subject=Hello"))

    app.wait_for_stderr("kestrow: not opening a link nobody clicked\n")
    app.assert_stayed()
    assert default_handlers.opened() == []


@pytest.mark.parametrize(
    "address, scheme",
    [
        ("tel:+15551234567", "tel"),
        ("data:text/html,<title>data</title>", "data"),
        ("ftp://example.com/file.txt", "ftp"),
        ("kestrow://tasks/7", "kestrow"),
        # The web process checks whether a web page may show these addresses
        # before any navigation starts and refuses both itself (the page's
        # console reads "Not allowed to load local resource: <address>"); the
        # program is never asked, so it writes no line.
        pytest.param(
            "file:///etc/passwd", "file",
            marks=pytest.mark.xfail(
                strict=True, raises=HeldStepFailure,
                reason="the engine refuses a web page's link to a file: address itself, without asking the program"),
        ),
        pytest.param(
            "blob:http://example.com/0d8e4c8c-8a7c-4b8e-9d8e-1f2f3f4f5f6f", "blob",
            marks=pytest.mark.xfail(
                strict=True, raises=HeldStepFailure,
                reason="the engine refuses a link to a blob: address of another origin itself, "
                       "without asking the program"),
        ),
    ],
)
def test_a_link_of_another_kind_is_refused_with_a_line_and_the_page_stays(app, default_handlers, address, scheme):
    app.run(click_link(address))

    held = HeldFailures()
    with held.hold(TimeoutError):
        app.wait_for_stderr(f"kestrow: not opening a {scheme}: link\n")
    app.assert_stayed()
    app.assert_own_page_still_loads()
    assert default_handlers.opened() == []
    held.raise_first()


def test_a_redirect_to_another_site_opens_the_browser_and_loads_nothing(app, other_site, default_handlers):
    target = other_site.server.url + "/landing?from=redirect"
    redirect = app.demo.url + "/__redirect?to=" + urllib.parse.quote(target, safe="")

    app.run(click_link(redirect))

    assert default_handlers.wait_for(1) == [("browser", target)]
    app.assert_stayed()
    assert other_site.loads("/landing") == []
    assert program_stderr(app.program) == ""


def test_a_redirect_to_a_file_loads_nothing_and_the_page_comes_back(app, default_handlers):
    # The engine refuses a redirect from the web to a file: address itself,
    # without asking the program, and its web process ends doing so; the
    # program reloads the page it showed.
    redirect = app.demo.url + "/__redirect?to=" + urllib.parse.quote("file:///etc/passwd", safe="")

    app.run(click_link(redirect))
    app.demo.wait_for_request("/__redirect")

    reloaded = app.pages.wait_ready("/", count=2)
    assert reloaded["href"] == app.first["href"]
    assert app.run("return location.href;") == app.first["href"]
    assert app.display.title(app.window) == "The app"
    assert default_handlers.opened() == []


def test_a_frame_of_another_site_loads_inside_the_page(app, other_site, default_handlers):
    app.run(f"const frame = document.createElement('iframe'); frame.src = '{other_site.server.url}/frame';"
            "document.body.append(frame); return 1;")

    assert other_site.wait_ready("/frame")["href"] == other_site.server.url + "/frame"
    app.assert_stayed()
    # An address that does go to the browser, to be sure the frame sent none.
    app.run(click_link(other_site.server.url + "/landing"))
    assert default_handlers.wait_for(1) == [("browser", other_site.server.url + "/landing")]
    assert program_stderr(app.program) == ""


# What a frame of another site does without a click, and the line the
# program writes for it: each opens nothing, launches nothing and leaves the
# application's page in place.
NOBODY_CLICKED = "kestrow: not opening a link nobody clicked\n"
UNCLICKED = {
    "window.open to another site": ("window.open({landing!r}); return 1;", NOBODY_CLICKED),
    "window.open to a mail address": ("window.open('mailto:someone@example.com?attach=/etc/passwd'); return 1;",
                                      NOBODY_CLICKED),
    "window.open of about:blank written into": (
        "const w = window.open('about:blank'); if (w) w.document.write('<title>kestrow</title>Sign in'); return 1;",
        "kestrow: not opening a window nobody clicked for\n"),
    "a script's click on a link": ("const a = document.createElement('a'); a.href = {landing!r};"
                                   "document.body.append(a); a.click(); return 1;", NOBODY_CLICKED),
    "a script's click on a link to a new window": (
        "const a = document.createElement('a'); a.href = {landing!r};"
        "a.target = '_blank'; document.body.append(a); a.click(); return 1;", NOBODY_CLICKED),
    "form.submit() to a new window": ("const f = document.createElement('form'); f.action = {landing!r};"
                                      "f.target = '_blank'; document.body.append(f); f.submit(); return 1;",
                                      NOBODY_CLICKED),
    "top.location to another site": ("top.location = {landing!r}; return 1;", NOBODY_CLICKED),
    "top.location to a page of the app": ("top.location = {app_page!r}; return 1;",
                                          "kestrow: not letting another site's frame move the page\n"),
    "top.location to a mail address": ("top.location = 'mailto:someone@example.com'; return 1;", NOBODY_CLICKED),
}


@pytest.mark.parametrize("action", [
    pytest.param(action, marks=pytest.mark.xfail(
        strict=True, raises=HeldStepFailure,
        reason="the engine refuses a frame's move of the top page to a mail address itself "
               "(SecurityError), without asking the program"))
    if action == "top.location to a mail address" else action
    for action in UNCLICKED
])
def test_a_frame_of_another_site_opens_nothing_without_a_click(app, other_site, default_handlers, action):
    app.run(f"const frame = document.createElement('iframe'); frame.src = '{other_site.server.url}/frame';"
            "document.body.append(frame); return 1;")
    other_site.wait_ready("/frame")
    landing = other_site.server.url + "/landing?from=frame"

    script, line = UNCLICKED[action]
    held = HeldFailures()
    with held.hold(AssertionError):
        other_site.value("/frame", script.format(landing=landing, app_page=app.demo.url + "/next"))

    # The frame still runs, and the line the program writes for it is there.
    with held.hold(TimeoutError):
        app.wait_for_stderr(line)
    assert other_site.value("/frame", "return location.href;") == other_site.server.url + "/frame"
    app.assert_stayed()
    app.program.sync()
    assert app.program.windows() == [app.window]
    assert default_handlers.opened() == []
    assert other_site.loads("/landing") == [] and app.pages.loads("/next") == []
    # The pairing: the page's own link still goes to the browser.
    app.run(click_link(other_site.server.url + "/landing?from=page"))
    assert default_handlers.wait_for(1) == [("browser", other_site.server.url + "/landing?from=page")]
    held.raise_first()


def test_a_click_in_a_frame_of_another_site_opens_the_browser_once(app, other_site, default_handlers):
    big_link = ("<a id='out' href='{}' style='display:block; width:380px; height:280px; background:#ccc'>out</a>"
                .format(other_site.server.url + "/landing?clicked"))
    other_site.add("/clickable", body=big_link)
    app.run(f"const frame = document.createElement('iframe'); frame.src = '{other_site.server.url}/clickable';"
            "frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';"
            "document.body.append(frame); return 1;")
    other_site.wait_ready("/clickable")

    app.display.click(app.window, 100, 80)

    assert default_handlers.wait_for(1) == [("browser", other_site.server.url + "/landing?clicked")]
    app.assert_stayed()
    app.program.sync()
    assert default_handlers.opened() == [("browser", other_site.server.url + "/landing?clicked")]


def test_a_data_frame_is_refused_with_a_line(app):
    app.run("window.messages = []; addEventListener('message', (e) => messages.push(e.data)); return 1;")
    add_frame = "const frame = document.createElement('iframe'); frame.{} = {!r}; document.body.append(frame); return 1;"
    app.run(add_frame.format("src", "data:text/html,<script>parent.postMessage('data frame', '*')</script>"))

    app.wait_for_stderr("kestrow: not opening a data: link\n")
    # A frame of the page's own origin does load, and says so.
    app.run(add_frame.format("srcdoc", "<script>parent.postMessage('own frame', '*')</script>"))
    wait_until(lambda: app.run("return messages;"), 10, "the page's own frame to load")
    assert app.run("return messages;") == ["own frame"]
    app.assert_stayed()


def add_clickable_frame(app, other_site) -> str:
    """A frame of another site over the page's top-left corner, whose one
    large link goes to its landing page; gives that address."""
    landing = other_site.server.url + "/landing?clicked"
    other_site.add("/clickable", body=f"<a id='out' href='{landing}' "
                                      "style='display:block; width:380px; height:280px; background:#ccc'>out</a>")
    app.run(f"const frame = document.createElement('iframe'); frame.src = '{other_site.server.url}/clickable';"
            "frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';"
            "document.body.append(frame); return 1;")
    other_site.wait_ready("/clickable")
    return landing


def test_a_click_in_a_frame_counts_once_and_its_script_cannot_repeat_it(app, other_site, default_handlers):
    landing = add_clickable_frame(app, other_site)
    app.display.click(app.window, 100, 80)
    assert default_handlers.wait_for(1) == [("browser", landing)]

    # The advert's script sends the page to the landing address the person
    # clicked, twice, as a script may long after the click.
    for _ in range(2):
        other_site.value("/clickable", f"return () => {{ top.location = {landing!r}; }};")
    app.wait_for_stderr("kestrow: not opening a link nobody clicked\n" * 2)

    assert default_handlers.opened() == [("browser", landing)]
    app.assert_stayed()
    assert other_site.loads("/landing") == []


def test_a_click_carried_into_a_frame_by_a_message_opens_nothing(app, other_site, default_handlers):
    # The page's button posts a message to a frame of another site, whose
    # script then asks for the browser and the mail client: the engine
    # carries the click along with the message.
    app.run(f"const frame = document.createElement('iframe'); frame.src = '{other_site.server.url}/frame';"
            "frame.style = 'position: fixed; right: 0; bottom: 0; width: 200px; height: 100px';"
            "document.body.append(frame);"
            "const button = document.createElement('button'); button.textContent = 'tell the frame';"
            "button.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px';"
            "button.onclick = () => frame.contentWindow.postMessage(button.dataset.ask, '*');"
            "document.body.append(button); return 1;")
    other_site.wait_ready("/frame")
    landing = other_site.server.url + "/landing?carried"
    other_site.value("/frame", "addEventListener('message', (event) => {"
                               f"  if (event.data === 'browser') window.open({landing!r});"
                               "  if (event.data === 'mail') location.href = 'mailto:someone@example.com?subject=Hi';"
                               "}); return 1;")

    for ask in ("browser", "mail"):
        app.run(f"document.querySelector('button').dataset.ask = {ask!r}; return 1;")
        app.display.click(app.window, 100, 80)
    app.wait_for_stderr("kestrow: not opening a link nobody clicked\n" * 2)

    assert default_handlers.opened() == []
    app.assert_stayed()
    # The pairing: the person's click on a frame's own link still opens it.
    app.run("document.querySelector('button').remove(); return 1;")
    landing = add_clickable_frame(app, other_site)
    app.display.click(app.window, 100, 80)
    assert default_handlers.wait_for(1) == [("browser", landing)]
