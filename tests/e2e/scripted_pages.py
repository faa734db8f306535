"""Pages that run what the test sends them.

A test serves its own pages from a DemoServer: each carries a small driver
script that asks the server for the next script the test queued for it, runs
it as the body of an async function in the page, and reports the outcome. So a
test can act inside a page (call the bridge, click a link, read the document)
at the moment it chooses, and tell one page load from the next.

    pages = ScriptedPages(demo)
    pages.add("/", body='<iframe src="..."></iframe>')
    pages.wait_ready("/")
    result = pages.run("/", 'return await kestrowDesktop.invoke("attach", {})')
    result.value  # or result.error, a string when the program refused

A script that takes its page away returns a function that does it; the
driver calls it once the script's result has been delivered.

Every load of a page reports {"kind": "ready", "page", "doc", "href"}, with a
new random "doc" per load; scripts are addressed to the latest load of a page,
so a page that has navigated away never receives one.
"""

from __future__ import annotations

import html
import itertools
import json
import threading
import time
from dataclasses import dataclass

from demo_server import DemoServer, Request, Response

_DRIVER = """
(() => {
  const server = %(server)s;
  const page = %(page)s;
  const doc = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const pause = (ms) => new Promise((resume) => setTimeout(resume, ms));
  // A navigation that starts in this frame cancels its requests, even when the
  // program then keeps the page: every request is tried again until it arrives.
  const send = async (path, record) => {
    for (;;) {
      try {
        await fetch(server + path, {
          method: "POST",
          headers: { "Content-Type": "text/plain" },
          body: JSON.stringify({ ...record, page, doc }),
        });
        return;
      } catch {
        await pause(100);
      }
    }
  };
  const AsyncFunction = (async () => {}).constructor;
  const outcome = async (source) => {
    try {
      return { ok: true, value: (await new AsyncFunction(source)()) ?? null };
    } catch (error) {
      // The bridge rejects with a string; anything else is an exception.
      const string = typeof error === "string";
      return { ok: false, error: string ? error : String(error),
               errorType: string ? "string" : (error && error.name) || typeof error };
    }
  };
  const results = new Map();
  (async () => {
    await send("/__report", { kind: "ready", href: location.href, title: document.title });
    for (;;) {
      let job;
      try {
        const response = await fetch(server + "/__script?doc=" + doc, { cache: "no-store" });
        if (response.status !== 200) continue;
        job = await response.json();
      } catch {
        await pause(100);
        continue;
      }
      // A job is handed out again until its result arrives; it runs once.
      let then = null;
      if (!results.has(job.run)) {
        const result = await outcome(job.source);
        // A script that leaves the page returns what does so, to be run once
        // its result is delivered.
        if (typeof result.value === "function") [then, result.value] = [result.value, null];
        results.set(job.run, result);
      }
      await send("/__result", { run: job.run, ...results.get(job.run) });
      if (then) then();
    }
  })();
})();
"""

# How long the server keeps a script request open before the page asks again.
_POLL_SECONDS = 10.0
_OPEN_TO_ALL = {"Access-Control-Allow-Origin": "*", "Cache-Control": "no-store"}


@dataclass(frozen=True)
class ScriptResult:
    ok: bool
    value: object = None
    error: str | None = None
    # "string" when the script's promise was rejected with a string (what the
    # bridge does), else the exception's name.
    error_type: str | None = None


def driver_script(server_url: str, page: str) -> str:
    """The driver as JavaScript source, for pages the test builds itself."""
    return _DRIVER % {"server": json.dumps(server_url), "page": json.dumps(page)}


def page_document(server_url: str, page: str, body: str = "", title: str = "Scripted page") -> str:
    """A whole HTML document with the driver, for a route or a srcdoc."""
    return (
        f"<!doctype html><html><head><meta charset='utf-8'><title>{html.escape(title)}</title></head>"
        f"<body>{body}<script>{driver_script(server_url, page)}</script></body></html>"
    )


class ScriptedPages:
    """The scripted pages of one DemoServer."""

    def __init__(self, server: DemoServer, origin: str | None = None) -> None:
        """`origin` is the address the pages know their server by (by default
        the server's own URL): the driver sends its requests there."""
        self.server = server
        self.origin = origin or server.url
        self._changed = threading.Condition()
        self._pending: dict[str, dict[int, dict]] = {}  # per load: queued jobs by run
        self._results: dict[int, dict] = {}
        self._runs = itertools.count(1)
        server.route("/__script", self._serve_script)
        server.route("/__result", self._take_result)

    def add(self, path: str, body: str = "", title: str = "Scripted page", page: str | None = None) -> str:
        """Serves a page with `body` at `path`; gives the page's name (its path
        unless named otherwise), by which the test addresses it."""
        page = page or path
        self.server.route(path, body=page_document(self.origin, page, body, title))
        return page

    def add_document(self, path: str, document: str, page: str | None = None) -> str:
        """Serves an existing HTML document at `path` with the driver added."""
        page = page or path
        script = f"<script>{driver_script(self.origin, page)}</script>"
        self.server.route(path, body=document.replace("</body>", script + "</body>", 1))
        return page

    def document(self, page: str, body: str = "", title: str = "Scripted page") -> str:
        """A document for `page` that the test places itself (srcdoc, data:)."""
        return page_document(self.origin, page, body, title)

    # Loads of a page

    def loads(self, page: str) -> list[dict]:
        """The ready reports of every load of `page` so far, in order."""
        return [r for r in self.server.reports if r.get("kind") == "ready" and r.get("page") == page]

    def wait_ready(self, page: str, count: int = 1, timeout: float = 30.0) -> dict:
        """Waits for the `count`-th load of `page`; gives its ready report."""
        seen = 0
        after = 0
        while True:
            report = self.server.wait_for_report({"kind": "ready", "page": page}, timeout=timeout, after=after)
            seen += 1
            if seen == count:
                return report
            after = self.server.reports.index(report) + 1

    # Running scripts

    def run(self, page: str, source: str, timeout: float = 30.0) -> ScriptResult:
        """Runs `source` (the body of an async function) in the latest load of
        `page` and gives its outcome."""
        loads = self.loads(page)
        assert loads, f"{page} has not loaded"
        doc = loads[-1]["doc"]
        with self._changed:
            run = next(self._runs)
            self._pending.setdefault(doc, {})[run] = {"run": run, "source": source}
            self._changed.notify_all()
            deadline = time.monotonic() + timeout
            while run not in self._results:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    self._pending[doc].pop(run, None)
                    raise TimeoutError(f"no result from {page} (load {doc}) within {timeout:g}s for:\n{source}")
                self._changed.wait(remaining)
            result = self._results.pop(run)
        return ScriptResult(result["ok"], result.get("value"), result.get("error"), result.get("errorType"))

    def value(self, page: str, source: str, timeout: float = 30.0) -> object:
        """Runs `source` and gives its value; fails the test if it threw."""
        result = self.run(page, source, timeout)
        assert result.ok, f"the script in {page} failed: {result.error} ({result.error_type})\n{source}"
        return result.value

    # The driver's two routes. Frames with an opaque origin use them too, so
    # every answer is readable by all.

    def _serve_script(self, request: Request) -> Response:
        doc = request.query.get("doc", [""])[0]
        deadline = time.monotonic() + _POLL_SECONDS
        with self._changed:
            while not self._pending.get(doc):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return Response(204, _OPEN_TO_ALL)
                self._changed.wait(remaining)
            job = next(iter(self._pending[doc].values()))
        return Response(200, {**_OPEN_TO_ALL, "Content-Type": "application/json"}, json.dumps(job))

    def _take_result(self, request: Request) -> Response:
        if request.method != "POST":
            return Response(405, _OPEN_TO_ALL)
        result = json.loads(request.body)
        with self._changed:
            if self._pending.get(result["doc"], {}).pop(result["run"], None) is not None:
                self._results[result["run"]] = result
                self._changed.notify_all()
        return Response(204, _OPEN_TO_ALL)


def invoke(command: str, args: object = None) -> str:
    """Script source: calls a command through the page's bridge interface."""
    arguments = "{}" if args is None else json.dumps(args)
    return f"return await window.kestrowDesktop.invoke({json.dumps(command)}, {arguments});"


def click_link(href: str) -> str:
    """Script source: adds a link to `href` to the page and clicks it once the
    script's result is delivered, since the click may take the page away."""
    return (
        "const link = document.createElement('a');"
        f"link.href = {json.dumps(href)}; link.textContent = link.href; document.body.append(link);"
        "return () => link.click();"
    )
