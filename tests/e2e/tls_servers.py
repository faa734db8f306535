"""Servers a self-hoster runs, made on loopback: certificates made with the
`openssl` tool (self-signed, expired, for another name), an HTTPS server
that presents one of them in front of a small application page."""

from __future__ import annotations

import base64
import http.server
import ssl
import subprocess
import threading
from dataclasses import dataclass
from pathlib import Path

# The application page the servers give; the window takes its title.
APP_TITLE = "Self-hosted kestrow"
_PAGE = f"<!doctype html><html><head><title>{APP_TITLE}</title></head><body><h1>Hello</h1></body></html>"

_CA_CONFIG = """\
[ca]
default_ca = own
[own]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
"""


@dataclass
class Certificate:
    certificate: Path
    key: Path

    @property
    def fingerprint(self) -> str:
        """The SHA-256 fingerprint as people compare it, "AB:CD:…"."""
        out = subprocess.run(["openssl", "x509", "-in", str(self.certificate), "-noout", "-fingerprint",
                              "-sha256"], check=True, capture_output=True, text=True).stdout
        return out.strip().split("=", 1)[1]


def self_signed(folder: Path, name: str = "server", common_name: str = "127.0.0.1",
                alt_name: str = "IP:127.0.0.1", start: str | None = None, end: str | None = None) -> Certificate:
    """A self-signed certificate for `alt_name`; `start` and `end`
    (YYYYMMDDHHMMSSZ) set its validity, else it is valid for 30 days from now."""
    folder = folder / name
    folder.mkdir(parents=True)
    key, request, certificate = folder / "key.pem", folder / "request.csr", folder / "certificate.pem"
    subprocess.run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", str(key), "-out", str(request), "-subj", f"/CN={common_name}",
                    "-addext", f"subjectAltName={alt_name}"], check=True, capture_output=True)
    (folder / "ca.cnf").write_text(_CA_CONFIG)
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("01\n")
    validity = (["-startdate", start, "-enddate", end] if start and end else ["-days", "30"])
    subprocess.run(["openssl", "ca", "-batch", "-notext", "-config", "ca.cnf", "-selfsign", "-keyfile", "key.pem",
                    "-in", "request.csr", "-out", "certificate.pem", *validity],
                   check=True, capture_output=True, cwd=folder)
    return Certificate(certificate, key)


def private_authority(folder: Path) -> tuple[Path, Certificate]:
    """An authority of the test's own (its certificate) and a server
    certificate for 127.0.0.1 that it signed."""
    folder = folder / "authority"
    folder.mkdir(parents=True)
    run = lambda *argv: subprocess.run(argv, check=True, capture_output=True, cwd=folder)  # noqa: E731
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "ca-key.pem", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Home Test Authority",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "key.pem", "-out", "request.csr", "-subj", "/CN=127.0.0.1",
        "-addext", "subjectAltName=IP:127.0.0.1")
    (folder / "extensions").write_text("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("openssl", "x509", "-req", "-in", "request.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
        "-CAcreateserial", "-days", "30", "-out", "certificate.pem", "-extfile", "extensions")
    return folder / "ca.pem", Certificate(folder / "certificate.pem", folder / "key.pem")


def _answer(handler: http.server.BaseHTTPRequestHandler, status: int, page: str, **headers: str) -> None:
    body = page.encode()
    handler.send_response(status)
    for name, value in headers.items():
        handler.send_header(name.replace("_", "-"), value)
    handler.send_header("Content-Type", "text/html; charset=utf-8")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


class HttpsServer:
    """An HTTPS server on a loopback port that presents `certificate` and
    answers every GET with the application page. Started again with another
    certificate on the same port, it is the same server with a new one."""

    def __init__(self, certificate: Certificate, port: int = 0) -> None:
        self.certificate = certificate
        self.requests: list[str] = []
        requests = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self) -> None:  # noqa: N802
                requests.append(self.path)
                _answer(self, 200, _PAGE)

            def log_message(self, *args) -> None:
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate.certificate, certificate.key)
        self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        self.port = self._server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def start(self) -> "HttpsServer":
        self._thread.start()
        return self

    def stop(self) -> None:
        self._server.shutdown()
        self._server.server_close()


class PasswordInFront:
    """A server that asks for a password (HTTP Basic) before it gives the
    application page, as a reverse proxy in front of a self-hosted server
    does. Records each request's Authorization header."""

    def __init__(self, user: str, password: str, realm: str = "kestrow at home") -> None:

        expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
        self.authorizations: list[str | None] = []
        seen = self.authorizations

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self) -> None:  # noqa: N802
                given = self.headers.get("Authorization")
                seen.append(given)
                if given == expected:
                    _answer(self, 200, _PAGE)
                else:
                    _answer(self, 401, "<!doctype html><title>401</title><p>Sign in first.</p>",
                            WWW_Authenticate=f'Basic realm="{realm}"')

            def log_message(self, *args) -> None:
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self) -> None:
        self._server.shutdown()
        self._server.server_close()
