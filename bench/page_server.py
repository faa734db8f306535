"""The bench's loopback server: the stand-in web application (demo/) with the
bench's script in its page, served with the headers that make the page
cross-origin isolated, so that performance.now() has its full resolution.

One server is started per run, so every run has its own origin and its own
list of reports.
"""

from __future__ import annotations

import json
import sys
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
REPO = BENCH_DIR.parent
sys.path.insert(0, str(REPO / "demo"))

from demo_server import DemoServer, Request, Response  # noqa: E402

PAGE_DIR = BENCH_DIR / "page"

# Cross-origin isolation: the page and every window it opens carry both.
ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}

GO = "/__bench/go"
GO_GROWTH = "/__bench/go-growth"
# Under /files/, which the program shows in a viewer window of its own; other
# pages of the server would be routed into the main window's page instead.
VIEWER = "/files/__bench/viewer"


class BenchServer:
    """Serves the bench page at "/" with `config` (see page/bench.js) inline."""

    def __init__(self, config: dict) -> None:
        self.config = {**config, "viewerPath": VIEWER}
        self.demo = DemoServer()

    def start(self) -> "BenchServer":
        demo = self.demo.start()
        # The page asks for these right after its load event; the bench
        # answers when it has measured what must be measured undisturbed.
        demo.hold(GO)
        demo.hold(GO_GROWTH)
        demo.route("/", self._index)
        demo.route(GO, status=204)
        demo.route(GO_GROWTH, status=204)
        demo.route(
            "/__bench/bench.js",
            headers={"Content-Type": "text/javascript; charset=utf-8"},
            body=(PAGE_DIR / "bench.js").read_bytes(),
        )
        demo.route(
            VIEWER,
            headers={"Content-Type": "text/html; charset=utf-8", **ISOLATION_HEADERS},
            body=(PAGE_DIR / "viewer.html").read_bytes(),
        )
        demo.route("/__bench/viewer-loaded", self._viewer_loaded)
        return self

    def stop(self) -> None:
        self.demo.stop()

    @property
    def url(self) -> str:
        return self.demo.url

    def release(self, path: str) -> None:
        self.demo.release(path)

    def _index(self, _request: Request) -> Response:
        page = (REPO / "demo" / "index.html").read_text(encoding="utf-8")
        injected = (
            f"<script>window.__benchConfig = {json.dumps(self.config)};</script>\n"
            '  <script src="/__bench/bench.js" defer></script>\n'
        )
        head_end = page.index("</head>")
        page = page[:head_end] + "  " + injected + page[head_end:]
        return Response(200, {"Content-Type": "text/html; charset=utf-8", **ISOLATION_HEADERS}, page)

    def _viewer_loaded(self, request: Request) -> Response:
        index = request.query.get("i", [""])[0]
        try:
            self.demo.wait_for_report({"kind": "bench-viewer", "i": index}, timeout=15)
        except TimeoutError:
            return Response(504, {}, b"")
        return Response(204, {}, b"")
