"""A loopback web server for the stand-in kestrow web application in this folder.

Run it with scripts/demo-server (it prints the address it serves on), or use
DemoServer from Python, as the end-to-end tests do:

    server = DemoServer().start()
    server.url                          # "http://127.0.0.1:41234"
    server.wait_for_report({"kind": "load"})
    server.hold("/")                    # answer requests for "/" only after release("/")
    server.route("/file.txt", body="hello", headers={"Content-Type": "text/plain"})
    server.stop()

Besides the app's files (every path under /tasks/ is the app's page, every
path under /signin/ its sign-in page) it answers:

    GET  /export/report.pdf   the app's task report, a download (attachment "report.pdf")
    POST /__report            stores the JSON object in the body (what the pages report)
    GET  /__report            the stored reports, as a JSON array
    GET  /__redirect?to=URL   a redirect to URL (302, or &status=301|303|307|308)

Only Python's standard library is used, and it listens on 127.0.0.1 only.
"""

from __future__ import annotations

import argparse
import json
import socket
import struct
import sys
import threading
import time
import urllib.parse
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Callable, Iterable, Mapping, Union

APP_DIR = Path(__file__).resolve().parent
LOOPBACK = "127.0.0.1"

# Only these kinds of file are served, so the server's own source never is.
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".webmanifest": "application/manifest+json",
}

REDIRECT_STATUSES = {301, 302, 303, 307, 308}

REPORT_PATH = "/export/report.pdf"

# A chunk of a streamed body that closes the connection there, before the body
# is complete: a server that goes away half-way through a response.
DROP_CONNECTION = object()

Body = Union[bytes, str, Iterable[bytes]]


@dataclass
class Request:
    """One request as the server received it."""

    method: str
    path: str  # without the query
    query: dict[str, list[str]]
    headers: dict[str, str]  # names in lower case
    body: bytes
    received_at: float = field(default_factory=time.monotonic)

    def header(self, name: str) -> str | None:
        return self.headers.get(name.lower())


@dataclass
class Response:
    """What a route answers. A body that is an iterable of bytes is sent chunk
    by chunk as it is produced (the connection's end marks its end unless a
    Content-Length header is given); a DROP_CONNECTION chunk ends it there.
    The server answers in HTTP/1.0 unless `protocol` names "HTTP/1.1", for a
    response whose body carries HTTP/1.1's own framing (chunked transfer
    coding) as the test writes it; the connection closes after either."""

    status: int = 200
    headers: Mapping[str, str] = field(default_factory=dict)
    body: Body = b""
    protocol: str = "HTTP/1.0"


Handler = Callable[[Request], Response]
Predicate = Union[Callable[[object], bool], Mapping[str, object], str]


def _matcher(predicate: Predicate) -> Callable[[object], bool]:
    """A callable as it is; a mapping matches records holding those items; a
    string matches reports of that kind."""
    if callable(predicate):
        return predicate
    if isinstance(predicate, str):
        predicate = {"kind": predicate}
    expected = dict(predicate)

    def matches(record: object) -> bool:
        if isinstance(record, Request):
            return all(getattr(record, k, None) == v for k, v in expected.items())
        return isinstance(record, dict) and all(
            k in record and record[k] == v for k, v in expected.items()
        )

    return matches


class DemoServer:
    """The demo app's server. Every instance is its own origin: start several
    for several origins. All methods are safe to call from any thread."""

    def __init__(self, port: int = 0, root: Path = APP_DIR) -> None:
        self.root = Path(root).resolve()
        self._port = port
        self._httpd: ThreadingHTTPServer | None = None
        self._thread: threading.Thread | None = None
        self._changed = threading.Condition()
        self._reports: list[dict] = []
        self._requests: list[Request] = []
        self._routes: dict[str, Handler] = {}
        self._holds: dict[str, threading.Event] = {}

    # Lifecycle

    def start(self) -> "DemoServer":
        server = self

        class Bound(_RequestHandler):
            demo = server

        self._httpd = ThreadingHTTPServer((LOOPBACK, self._port), Bound)
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(
            target=self._httpd.serve_forever, name=f"demo-server-{self.port}", daemon=True
        )
        self._thread.start()
        return self

    def stop(self) -> None:
        if self._httpd is None:
            return
        with self._changed:
            for gate in self._holds.values():
                gate.set()
            self._holds.clear()
        self._httpd.shutdown()
        self._httpd.server_close()
        self._httpd = None

    def __enter__(self) -> "DemoServer":
        return self.start() if self._httpd is None else self

    def __exit__(self, *exc: object) -> None:
        self.stop()

    @property
    def port(self) -> int:
        assert self._httpd is not None, "the server is not started"
        return self._httpd.server_address[1]

    @property
    def url(self) -> str:
        """The server's origin, without a trailing slash."""
        return f"http://{LOOPBACK}:{self.port}"

    def url_for(self, path: str) -> str:
        return self.url + (path if path.startswith("/") else "/" + path)

    # What the pages reported

    @property
    def reports(self) -> list[dict]:
        with self._changed:
            return list(self._reports)

    def wait_for_report(self, predicate: Predicate, timeout: float = 30.0, after: int = 0) -> dict:
        """The first report (from index `after` on) that matches; waits for one
        to arrive. Raises TimeoutError listing what did arrive."""
        return self._wait(self._reports, predicate, timeout, after, "report")

    # What the server was asked

    @property
    def requests(self) -> list[Request]:
        with self._changed:
            return list(self._requests)

    def wait_for_request(self, predicate: Predicate, timeout: float = 30.0, after: int = 0) -> Request:
        """The first request (from index `after` on) that matches; a string is a
        path here. Requests are recorded when they arrive, before any hold."""
        if isinstance(predicate, str):
            predicate = {"path": predicate}
        return self._wait(self._requests, predicate, timeout, after, "request")

    # Shaping the answers

    def hold(self, path: str) -> None:
        """Answer requests for `path` only once release(path) is called."""
        with self._changed:
            self._holds.setdefault(path, threading.Event())

    def release(self, path: str) -> None:
        with self._changed:
            gate = self._holds.pop(path, None)
        if gate is not None:
            gate.set()

    def route(
        self,
        path: str,
        handler: Handler | None = None,
        *,
        status: int = 200,
        headers: Mapping[str, str] | None = None,
        body: Body = b"",
    ) -> None:
        """Answer every request for `path` (any method) with a fixed response,
        or with what `handler(request)` returns. Routes win over the app's files."""
        if handler is None:
            fixed = Response(status, dict(headers or {}), body)
            handler = lambda _request: fixed  # noqa: E731
        with self._changed:
            self._routes[path] = handler

    def unroute(self, path: str) -> None:
        with self._changed:
            self._routes.pop(path, None)

    # Internals used by the request handler

    def _wait(self, records: list, predicate: Predicate, timeout: float, after: int, what: str):
        matches = _matcher(predicate)
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for record in records[after:]:
                    if matches(record):
                        return record
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    seen = records[after:]
                    raise TimeoutError(
                        f"no {what} matching {predicate!r} reached {self.url} within "
                        f"{timeout:g}s; {len(seen)} arrived: {seen!r}"
                    )
                self._changed.wait(remaining)

    def _record_request(self, request: Request) -> None:
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    def _record_report(self, report: dict) -> None:
        with self._changed:
            self._reports.append(report)
            self._changed.notify_all()

    def _gate_for(self, path: str) -> threading.Event | None:
        with self._changed:
            return self._holds.get(path)

    def _route_for(self, path: str) -> Handler | None:
        with self._changed:
            return self._routes.get(path)


class _RequestHandler(BaseHTTPRequestHandler):
    demo: DemoServer
    server_version = "kestrow-demo"

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002
        pass

    def do_GET(self) -> None:
        self._handle()

    def do_HEAD(self) -> None:
        self._handle()

    def do_POST(self) -> None:
        self._handle()

    def do_PUT(self) -> None:
        self._handle()

    def do_DELETE(self) -> None:
        self._handle()

    def do_OPTIONS(self) -> None:
        self._handle()

    def _handle(self) -> None:
        target = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        request = Request(
            method=self.command,
            path=urllib.parse.unquote(target.path) or "/",
            query=urllib.parse.parse_qs(target.query, keep_blank_values=True),
            headers={name.lower(): value for name, value in self.headers.items()},
            body=self.rfile.read(length) if length > 0 else b"",
        )
        self.demo._record_request(request)
        gate = self.demo._gate_for(request.path)
        if gate is not None:
            gate.wait()
        try:
            self._send(self._answer(request), head_only=request.method == "HEAD")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went away; nothing to tell it

    def _answer(self, request: Request) -> Response:
        route = self.demo._route_for(request.path)
        if route is not None:
            return route(request)
        if request.path == REPORT_PATH:
            return Response(200, {"Content-Type": "application/pdf",
                                  "Content-Disposition": 'attachment; filename="report.pdf"'},
                            tasks_report())
        if request.path == "/__report":
            return self._report(request)
        if request.path == "/__redirect":
            return self._redirect(request)
        if request.method not in ("GET", "HEAD"):
            return _text(405, "method not allowed")
        return self._static(request.path)

    def _report(self, request: Request) -> Response:
        cors = {
            "Access-Control-Allow-Origin": "*",
            "Access-Control-Allow-Methods": "POST",
            "Access-Control-Allow-Headers": "Content-Type",
        }
        if request.method == "OPTIONS":
            return Response(204, cors)
        if request.method == "GET":
            return Response(200, {"Content-Type": "application/json"}, json.dumps(self.demo.reports))
        if request.method != "POST":
            return _text(405, "method not allowed")
        try:
            report = json.loads(request.body.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError):
            return _text(400, "a report is a JSON object")
        if not isinstance(report, dict):
            return _text(400, "a report is a JSON object")
        self.demo._record_report(report)
        return Response(204, cors)

    @staticmethod
    def _redirect(request: Request) -> Response:
        to = request.query.get("to", [""])[0]
        status = request.query.get("status", ["302"])[0]
        if not to or not status.isdigit() or int(status) not in REDIRECT_STATUSES:
            return _text(400, "use /__redirect?to=URL[&status=301|302|303|307|308]")
        return Response(int(status), {"Location": to})

    def _static(self, path: str) -> Response:
        if path == "/" or path == "/tasks" or path.startswith("/tasks/"):
            path = "/index.html"
        elif path == "/signin" or path.startswith("/signin/"):
            path = "/signin.html"
        file = (self.demo.root / path.lstrip("/")).resolve()
        content_type = CONTENT_TYPES.get(file.suffix)
        if content_type is None or not file.is_relative_to(self.demo.root) or not file.is_file():
            return _text(404, "not found")
        return Response(200, {"Content-Type": content_type}, file.read_bytes())

    def _send(self, response: Response, head_only: bool) -> None:
        headers = {name.lower(): (name, value) for name, value in response.headers.items()}
        body = response.body
        if isinstance(body, str):
            body = body.encode("utf-8")
            headers.setdefault("content-type", ("Content-Type", "text/html; charset=utf-8"))
        if isinstance(body, (bytes, bytearray)):
            headers.setdefault("content-length", ("Content-Length", str(len(body))))
        headers.setdefault("cache-control", ("Cache-Control", "no-store"))

        self.protocol_version = response.protocol
        self.close_connection = True
        self.send_response(response.status)
        for name, value in headers.values():
            self.send_header(name, value)
        self.end_headers()
        if head_only:
            return
        if isinstance(body, (bytes, bytearray)):
            self.wfile.write(body)
            return
        for chunk in body:
            if chunk is DROP_CONNECTION:
                # Reset, as when a server dies or its network goes: the client
                # sees the connection broken, not a response that ended.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                return
            self.wfile.write(chunk)
            self.wfile.flush()


def _text(status: int, message: str) -> Response:
    return Response(status, {"Content-Type": "text/plain; charset=utf-8"}, message + "\n")


def tasks_report() -> bytes:
    """A one-page PDF, the same bytes every time."""
    text = b"BT /F1 18 Tf 72 720 Td (kestrow tasks report) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
    ]
    pdf = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    table = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return pdf


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        prog="demo-server",
        description="Serves the stand-in kestrow web application on 127.0.0.1 "
        "and prints the address it serves on.",
    )
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: any free port)")
    args = parser.parse_args(argv)
    try:
        server = DemoServer(port=args.port).start()
    except OSError as error:
        print(f"demo-server: couldn't listen on {LOOPBACK}:{args.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(server.url, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
