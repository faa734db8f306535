"""The command bridge: who may call the program's commands, and what happens
to calls that are malformed. Every refusal here is paired with the same call
from a page that may make it, which succeeds, so a refusal cannot pass by
accident (for instance because the bridge is broken for everyone)."""

from __future__ import annotations

import html
import json

import pytest

from harness import REPO, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages, click_link, invoke

# The build under test has no update key, so it says it installs no
# updates (the update tests see a build with one say it does).
ATTACH_REPLY = {"version": "1.0.10", "hotkey": "⌃⌥⌘N", "updates": False}
# The reply's exact text: the keys come in this order.
ATTACH_REPLY_TEXT = '{"version":"1.0.10","hotkey":"⌃⌥⌘N","updates":false}'
BODY_LIMIT = 64 * 1024


def refused(command: str) -> str:
    return f"command `{command}` not allowed"


def raw_call(command: str, init: str) -> str:
    """Script source: a request to the bridge made by hand with the fetch
    options `init` (JavaScript); gives the status and the text."""
    return (
        f"const response = await fetch('ipc://localhost/{command}', {init});"
        "return {status: response.status, text: await response.text()};"
    )


def test_the_web_application_attaches_and_shows_what_the_program_told_it(launch, demo):
    pages = ScriptedPages(demo)
    pages.add_document("/", (REPO / "demo" / "index.html").read_text())

    launch()

    assert demo.wait_for_report("attach")["reply"] == ATTACH_REPLY
    pages.wait_ready("/")
    facts = "return document.getElementById('desktop-facts').innerText;"
    panel = wait_until(lambda: (lambda text: text if "1.0.10" in text else None)(pages.value("/", facts)),
                       10, "the panel to show the version", observe=lambda: pages.value("/", facts))
    assert "Global hotkey\n⌃⌥⌘N" in panel, panel
    raw = pages.value("/", raw_call("attach", "{method: 'POST', body: '{}'}"))
    assert raw == {"status": 200, "text": ATTACH_REPLY_TEXT}
    assert [r for r in demo.reports if r["kind"] == "attach-error"] == []


def test_a_frame_of_another_origin_cannot_call_what_its_page_can(
    launch, display, demo, demo_servers, notification_daemon, launcher_entry
):
    other = demo_servers()
    frames = ScriptedPages(other)
    frames.add("/frame")
    pages = ScriptedPages(demo)
    pages.add("/", body=f'<iframe src="{other.url}/frame" width="400" height="200"></iframe>')

    program = launch()
    window = program.wait_for_window()
    pages.wait_ready("/")
    frames.wait_ready("/frame")

    calls = [
        ("attach", invoke("attach"), "attach"),
        ("notify", invoke("notify", {"title": "From {who}", "body": "hello"}), "notify"),
        ("set_badge", invoke("set_badge", {"count": 4}), "set_badge"),
        ("listen", "return typeof await kestrowDesktop.listen('kestrow:command', () => {});",
         "core:event|listen"),
        ("toggle maximize", "return await kestrowDesktop.window.toggleMaximize();",
         "core:window|internal_toggle_maximize"),
    ]
    for name, source, command in calls:
        in_frame = frames.run("/frame", source.replace("{who}", "the frame"))
        assert (in_frame.ok, in_frame.error, in_frame.error_type) == (False, refused(command), "string"), name
        in_page = pages.run("/", source.replace("{who}", "the page"))
        assert in_page.ok, f"{name} from the page: {in_page.error}"

    # Each call reached the program from the page only.
    assert [n.summary for n in notification_daemon.wait_for_notifications(1)] == ["From the page"]
    assert [s.parameters[1]["count"] for s in launcher_entry.wait_for(1)] == [4]
    wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in display.net_wm_state(window), 10,
               "the page's toggle to maximise the window")

    # A frame cannot borrow its page's interface, nor name its page's origin.
    borrowed = frames.run("/frame", "return await parent.kestrowDesktop.invoke('attach', {});")
    assert (borrowed.ok, borrowed.error_type) == (False, "SecurityError")
    forged = frames.value("/frame", raw_call(
        "attach", f"{{method: 'POST', body: '{{}}', headers: {{Origin: '{demo.url}', Referer: '{demo.url}/'}}}}"))
    assert (forged["status"], forged["text"]) == (400, refused("attach"))

    program.sync()
    assert len(notification_daemon.notifications()) == 1
    assert len(launcher_entry.signals) == 1
    assert program_stderr(program) == ""


def _srcdoc(document: str) -> str:
    return html.escape(document, quote=True)


@pytest.mark.parametrize("kind", ["sandboxed", "sandboxed-srcdoc"])
def test_a_frame_with_an_opaque_origin_cannot_call_commands(launch, demo, kind):
    pages = ScriptedPages(demo)
    pages.add("/frame", page="frame")
    frame = {
        # The page's own server, but sandboxed: its origin is "null".
        "sandboxed": '<iframe sandbox="allow-scripts" src="/frame"></iframe>',
        "sandboxed-srcdoc": f'<iframe sandbox="allow-scripts" srcdoc="{_srcdoc(pages.document("frame"))}"></iframe>',
    }[kind]
    pages.add("/", body=frame)

    program = launch()
    pages.wait_ready("/")
    pages.wait_ready("frame")

    assert pages.value("frame", "return self.origin") == "null"
    in_frame = pages.run("frame", invoke("attach"))
    assert (in_frame.ok, in_frame.error, in_frame.error_type) == (False, refused("attach"), "string")
    assert pages.value("/", invoke("attach")) == ATTACH_REPLY
    assert program_stderr(program) == ""


# Frames of the page's own origin whose document has no address of its own,
# as the page makes them: what to set on the new iframe before it is added,
# and how the frame's address begins.
ADDRESSLESS_FRAMES = {
    "srcdoc": ("frame.srcdoc = '<p>srcdoc</p>';", "about:srcdoc"),
    "about:blank": ("", "about:blank"),
    "blob": ("frame.src = URL.createObjectURL(new Blob(['<p>blob</p>'], {type: 'text/html'}));", "blob:{origin}/"),
}
# The frame's window, from the page's scripts: what is called on it runs in
# the frame's own realm (its fetch, its kestrowDesktop).
FRAME = "document.getElementById('own').contentWindow"
TAKEN = {"status": 200, "text": ATTACH_REPLY_TEXT}
REFUSED = {"status": 400, "text": refused("attach")}


def add_frame(setup: str) -> str:
    """Script source: adds an iframe set up by `setup` to the page, waits for
    its document and tells what that document is."""
    return (
        f"const frame = document.createElement('iframe'); frame.id = 'own'; {setup}"
        "const loaded = new Promise((done) => frame.addEventListener('load', done, {once: true}));"
        "document.body.append(frame); await loaded;"
        "const inner = frame.contentWindow;"
        "return {href: inner.location.href, origin: inner.origin,"
        " ownInterface: typeof inner.kestrowDesktop === 'object' && inner.kestrowDesktop !== window.kestrowDesktop};"
    )


def frame_invoke(command: str) -> str:
    """Script source: calls a command through the frame's own interface."""
    return f"return await {FRAME}.kestrowDesktop.invoke({json.dumps(command)}, {{}});"


def frame_raw_call(command: str, init: str = "{method: 'POST', body: '{}'}") -> str:
    """Script source: a request to the bridge by hand with the frame's fetch."""
    return raw_call(command, init).replace("await fetch(", f"await {FRAME}.fetch(", 1)


def assert_refused(result, command: str = "attach") -> None:
    __tracebackhide__ = True
    assert (result.ok, result.error, result.error_type) == (False, refused(command), "string"), result


def start_with_own_frame(launch, demo, kind: str):
    """The program on a page that has made a frame of `kind`."""
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")
    setup, address = ADDRESSLESS_FRAMES[kind]
    made = pages.value("/", add_frame(setup))
    assert made["href"].startswith(address.format(origin=demo.url)), made
    assert (made["origin"], made["ownInterface"]) == (demo.url, True), made
    return pages, program


# Documents of one origin reach each other's scripts and interfaces, and
# fetch() lets any of them name another of its origin as the Referer, so the
# program takes every document of the page's origin as the page, whatever its
# address, and decides by the window and the Origin header alone.
@pytest.mark.parametrize("kind", ADDRESSLESS_FRAMES)
def test_a_frame_of_the_pages_origin_without_an_address_of_its_own_is_taken_as_the_page(launch, demo, kind):
    pages, program = start_with_own_frame(launch, demo, kind)

    # Through the frame's own interface, by hand with the frame's fetch, and
    # with no Referer at all.
    assert pages.value("/", frame_invoke("attach")) == ATTACH_REPLY
    assert pages.value("/", frame_raw_call("attach")) == TAKEN
    assert pages.value("/", frame_raw_call("attach", "{method: 'POST', body: '{}', referrer: ''}")) == TAKEN
    assert pages.value("/", frame_raw_call(
        "attach", "{method: 'POST', body: '{}', referrerPolicy: 'no-referrer'}")) == TAKEN
    assert program_stderr(program) == ""


def test_a_page_whose_referrer_policy_withholds_its_address_calls_as_before(launch, demo):
    pages = ScriptedPages(demo)
    pages.add("/", body="<meta name='referrer' content='no-referrer'>")
    program = launch()
    pages.wait_ready("/")

    assert pages.value("/", invoke("attach")) == ATTACH_REPLY
    assert pages.value("/", raw_call("attach", "{method: 'POST', body: '{}', referrer: ''}")) == TAKEN
    assert program_stderr(program) == ""


def test_a_page_of_the_admitted_api_origin_in_the_main_window_cannot_call_commands(
    launch, demo, demo_servers, default_handlers
):
    # Loopback servers share a site only when their host is written the same:
    # both are "localhost" here, on different ports.
    server_url = f"http://localhost:{demo.port}"
    api = demo_servers()
    api_url = f"http://localhost:{api.port}"
    pages = ScriptedPages(demo, origin=server_url)
    pages.add("/")
    api_pages = ScriptedPages(api, origin=api_url)
    api_pages.add("/app")

    program = launch(KESTROW_DESKTOP_URL=server_url)
    first = pages.wait_ready("/")
    assert first["href"] == server_url + "/"

    # Before admission the API server is another site: the browser gets it.
    pages.value("/", click_link(f"{api_url}/app?before"))
    assert default_handlers.wait_for(1) == [("browser", f"{api_url}/app?before")]
    assert pages.value("/", invoke("attach", {"apiOrigin": api_url})) == ATTACH_REPLY
    assert pages.loads("/") == [first]

    pages.value("/", click_link(f"{api_url}/app"))
    landed = api_pages.wait_ready("/app")
    assert landed["href"] == f"{api_url}/app"
    for source, command in [
        (invoke("attach"), "attach"),
        (invoke("set_badge", {"count": 1}), "set_badge"),
        ("return await kestrowDesktop.listen('kestrow:command', () => {});", "core:event|listen"),
    ]:
        result = api_pages.run("/app", source)
        assert (result.ok, result.error, result.error_type) == (False, refused(command), "string")
    assert default_handlers.opened() == [("browser", f"{api_url}/app?before")]
    assert program_stderr(program) == ""


# Calls a page of the server may make, but malformed. "args" goes through the
# page interface; "init" is a request made by hand with fetch.
MALFORMED_CALLS = [
    ("malformed JSON", "attach", {"init": "{method: 'POST', body: '{\"apiOrigin\": '}"}, "malformed JSON"),
    ("a JSON array", "attach", {"init": "{method: 'POST', body: '[]'}"}, "expected a JSON object"),
    ("an unknown command", "launch_rockets", {"args": {}}, "launch_rockets"),
    ("a number as the title", "notify", {"args": {"title": 7, "body": "b"}}, "title"),
    ("no body", "notify", {"args": {"title": "t"}}, "body"),
    ("a number as apiOrigin", "attach", {"args": {"apiOrigin": 5}}, "apiOrigin"),
    ("a negative count", "set_badge", {"args": {"count": -1}}, "count"),
    ("a fractional count", "set_badge", {"args": {"count": 2.5}}, "count"),
    ("a count with a decimal point", "set_badge", {"init": "{method: 'POST', body: '{\"count\":2.0}'}"}, "count"),
    ("a count with an exponent", "set_badge", {"init": "{method: 'POST', body: '{\"count\":1e3}'}"}, "count"),
    ("a count above 32 bits", "set_badge", {"args": {"count": 4294967296}}, "count"),
    ("a count as text", "set_badge", {"args": {"count": "12"}}, "count"),
    ("no count", "set_badge", {"args": {}}, "count"),
    ("a body above 64 KiB", "attach",
     {"init": f"{{method: 'POST', body: JSON.stringify({{pad: 'x'.repeat({BODY_LIMIT - 9})}})}}"}, "too large"),
    ("a GET request", "attach", {"init": "{method: 'GET'}"}, "POST"),
    ("a Blob body without a type", "set_badge", {"init": "{method: 'POST', body: new Blob(['{\"count\":3}'])}"},
     "JSON text"),
    ("a FormData body", "set_badge",
     {"init": "{method: 'POST', body: (() => { const f = new FormData(); f.append('count', '3'); return f; })()}"},
     "JSON text"),
]


def test_malformed_calls_are_refused_with_an_error_and_the_program_carries_on(launch, demo, launcher_entry):
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")

    # The largest body taken, and the edges of the count, are fine.
    exactly_the_limit = pages.value("/", raw_call(
        "attach", f"{{method: 'POST', body: JSON.stringify({{pad: 'x'.repeat({BODY_LIMIT - 10})}})}}"))
    assert exactly_the_limit == {"status": 200, "text": ATTACH_REPLY_TEXT}
    for count in (4294967295, 0):
        assert pages.value("/", invoke("set_badge", {"count": count})) is None

    refusals = {}
    for number, (name, command, call, why) in enumerate(MALFORMED_CALLS, start=1):
        if "args" in call:
            result = pages.run("/", f"return await kestrowDesktop.invoke({json.dumps(command)}, "
                                    f"{json.dumps(call['args'])});")
            assert (result.ok, result.error_type) == (False, "string"), f"{name}: {result}"
            refusals[name] = result.error
        else:
            reply = pages.value("/", raw_call(command, call["init"]))
            assert reply["status"] == 400, f"{name}: {reply}"
            refusals[name] = reply["text"]
        assert why in refusals[name], f"{name}: {refusals[name]!r}"
        # A good call right after: the program still answers, and every
        # count shown below comes from one of these.
        assert pages.value("/", invoke("set_badge", {"count": number})) is None, name

    counts = [s.parameters[1]["count"] for s in launcher_entry.wait_for(2 + len(MALFORMED_CALLS))]
    assert counts == [4294967295, 0, *range(1, len(MALFORMED_CALLS) + 1)]
    program.sync()
    assert len(launcher_entry.signals) == 2 + len(MALFORMED_CALLS)
    assert program.running()
    assert program_stderr(program) == ""
