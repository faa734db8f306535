"""The bench's loopback server: the stand-in web application (demo/) with the
bench's script in its page, served with the headers that make the page
cross-origin isolated, so that performance.now() has its full resolution.

One server is started per run, so every run has its own origin and its own
list of reports.
"""

from __future__ import annotations

import json
import subprocess
import sys
from pathlib import Path
from typing import Callable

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
# The working day's page waits here after every thousand steps (the number
# follows) until the bench has measured.
CHECKPOINT = "/__bench/checkpoint/"
# Under /files/, which the program shows in a viewer window of its own; other
# pages of the server would be routed into the main window's page instead.
VIEWER = "/files/__bench/viewer"
# The page asks here for a click on its window; answered once it was made.
CLICK = "/__bench/click"


# The pages a run can load: the stand-in web application (50 KB, written
# here), or a real single-page application nobody here wrote, Swagger UI
# (a 1.8 MB React bundle from npm) showing a generated API.
PAGES = ("demo", "swagger")


def generated_api(operations: int = 400) -> dict:
    """An OpenAPI 3 document of `operations` operations over a few dozen
    resources, each with parameters and a response schema, so Swagger UI has
    a long page of real work to draw."""
    paths: dict = {}
    methods = ("get", "post", "put", "delete")
    resources = max(1, operations // len(methods))
    for index in range(resources):
        tag = f"resource{index // 10:02d}"
        operation = {}
        for method in methods:
            operation[method] = {
                "tags": [tag],
                "summary": f"{method.upper()} item {index} of {tag}",
                "operationId": f"{method}Item{index}",
                "parameters": [
                    {"name": "id", "in": "path", "required": True, "schema": {"type": "integer"}},
                    {"name": "expand", "in": "query", "schema": {"type": "string", "enum": ["all", "none"]}},
                ],
                "responses": {"200": {"description": "the item", "content": {"application/json": {
                    "schema": {"$ref": "#/components/schemas/Item"}}}}},
            }
        paths[f"/items{index}/{{id}}"] = operation
    return {
        "openapi": "3.0.3",
        "info": {"title": "Bench API", "version": "1.0.0"},
        "paths": paths,
        "components": {"schemas": {"Item": {"type": "object", "properties": {
            "id": {"type": "integer"}, "name": {"type": "string"}, "due": {"type": "string", "format": "date"},
            "tags": {"type": "array", "items": {"type": "string"}}}}}},
    }


class BenchServer:
    """Serves the bench page at "/" with `config` (see page/bench.js) inline:
    the stand-in web application, or with `page="swagger"` Swagger UI from
    `swagger_dir` (npm's swagger-ui-dist) with the first-screenful probe
    (page/heavy.js)."""

    def __init__(self, config: dict, page: str = "demo", swagger_dir: Path | None = None) -> None:
        self.config = {**config, "viewerPath": VIEWER}
        self.page = page
        self.swagger_dir = swagger_dir
        self.demo = DemoServer()
        # Clicks the contender's window on the display; set once it runs.
        self.click: Callable[[], None] | None = None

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
        demo.route(CLICK, self._click)
        for step in self.config.get("checkpoints", []):
            demo.hold(f"{CHECKPOINT}{step}")
            demo.route(f"{CHECKPOINT}{step}", status=204)
        if self.page == "swagger":
            self._serve_swagger(demo)
        return self

    def _serve_swagger(self, demo: DemoServer) -> None:
        if self.swagger_dir is None:
            raise ValueError("the swagger page needs swagger-ui-dist")
        types = {".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8"}
        for name in ("swagger-ui-bundle.js", "swagger-ui.css"):
            demo.route(f"/__swagger/{name}", headers={"Content-Type": types[Path(name).suffix],
                                                      **ISOLATION_HEADERS},
                       body=(self.swagger_dir / name).read_bytes())
        demo.route("/__bench/heavy.js", headers={"Content-Type": "text/javascript; charset=utf-8"},
                   body=(PAGE_DIR / "heavy.js").read_bytes())
        demo.route("/__bench/api.json", headers={"Content-Type": "application/json"},
                   body=json.dumps(generated_api()).encode())

    def stop(self) -> None:
        self.demo.stop()

    @property
    def url(self) -> str:
        return self.demo.url

    def release(self, path: str) -> None:
        self.demo.release(path)

    def _index(self, _request: Request) -> Response:
        if self.page == "swagger":
            page = (PAGE_DIR / "swagger.html").read_text(encoding="utf-8")
            return Response(200, {"Content-Type": "text/html; charset=utf-8", **ISOLATION_HEADERS}, page)
        page = (REPO / "demo" / "index.html").read_text(encoding="utf-8")
        injected = f"<script>window.__benchConfig = {json.dumps(self.config)};</script>\n"
        if self.config.get("desktopInterface"):
            # Inline, so that it is there before the application's module runs.
            interface = (PAGE_DIR / "desktop_interface.js").read_text(encoding="utf-8")
            injected += f"  <script>\n{interface}</script>\n"
        injected += '  <script src="/__bench/bench.js" defer></script>\n'
        head_end = page.index("</head>")
        page = page[:head_end] + "  " + injected + page[head_end:]
        return Response(200, {"Content-Type": "text/html; charset=utf-8", **ISOLATION_HEADERS}, page)

    def _click(self, _request: Request) -> Response:
        if self.click is None:
            return Response(503, {}, b"")
        try:
            self.click()
        except (OSError, RuntimeError, subprocess.SubprocessError) as error:
            print(f"bench: the click on the page failed: {error}", file=sys.stderr)
            return Response(500, {}, b"")
        return Response(204, {}, b"")

    def _viewer_loaded(self, request: Request) -> Response:
        index = request.query.get("i", [""])[0]
        try:
            self.demo.wait_for_report({"kind": "bench-viewer", "i": index}, timeout=15)
        except TimeoutError:
            return Response(504, {}, b"")
        return Response(204, {}, b"")
