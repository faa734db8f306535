import json, time, socket
from scripted_pages import ScriptedPages, invoke, click_link
from desktop_services import default_handlers  # noqa
from harness import wait_until

def closed_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

def test_explore(launch, demo, demo_servers, default_handlers, display):
    other = demo_servers()
    pages = ScriptedPages(demo)
    others = ScriptedPages(other)
    others.add("/landing")
    others.add("/frame")
    pages.add("/")
    program = launch()
    pages.wait_ready("/")
    window = program.wait_for_window()
    log = []
    def step(name, source, wait=3):
        r = pages.run("/", source)
        time.sleep(wait)
        log.append((name, r, [x.get("href") for x in pages.loads("/")], default_handlers.opened(), program.stderr_text(), display.title(window), [x.get("page") for x in other.reports if x.get("kind") == "ready"], [q.path for q in other.requests if q.path != "/__report" and q.path != "/__script"]))
    step("other", click_link(other.url + "/landing?q=1#f"))
    step("mailto", click_link("mailto:someone@example.com?subject=Hi"))
    step("tel", click_link("tel:+15551234"))
    step("redirect-other", click_link(demo.url + "/__redirect?to=" + other.url + "/landing%3Fr"))
    step("redirect-file", click_link(demo.url + "/__redirect?to=file:///etc/passwd"))
    step("closed", click_link(f"http://127.0.0.1:{closed_port()}/x"))
    for name, *rest in log:
        print(name, *rest, sep="\n   ")
    assert False
