"""A self-hosted server's own certificate: the page that says why the engine
refused it and shows it, trusting a self-signed one by the person's decision,
the decision kept for the next start, a changed certificate refused, and the
decision forgotten in Change Server.

What the person sees is read through the test's own accessibility bus: the
page's texts, and the program's dialog (a window of role "alert")."""

from __future__ import annotations

import json
import os

import pytest
from gi.repository import GLib

from harness import BUILD_DIR, EXECUTABLE, LOOPBACK_DEFAULT_SERVER_PORT, Launcher, wait_until
from program_output import program_stderr
from test_server_choice import LOOPBACK_DEFAULT, ChangeServer, loopback  # noqa: F401 (a fixture)
from tls_servers import APP_TITLE, HttpsServer, private_authority, self_signed

ARTEFACTS = BUILD_DIR / "e2e-artefacts"
PAGE = "kestrow"  # the unreachable page's title
UNKNOWN_ISSUER = ("The certificate isn't signed by an authority this computer trusts: it is self-signed or "
                  "from a private authority.")
CHANGED = "The certificate changed since you trusted it, so kestrow doesn't trust this one."
TRUST = "Trust This Certificate…"


def page_names(reader) -> set[str]:
    """Every name and text on the unreachable page; none while the page is
    being replaced (its nodes go away as they are read)."""
    try:
        return {text for _, name, value, _ in reader.page_texts(PAGE) for text in (name, value) if text}
    except GLib.Error:
        return set()


def alert(reader):
    """The program's open dialog, as a screen reader meets it: its texts in
    reading order and its buttons (label → node)."""
    def walk(ref, found):
        node = reader.node(ref)
        found.append(node)
        for child in reader._children(ref):
            walk(child, found)
        return found

    for _, ref in reader.windows():
        if reader.node(ref).role in ("alert", "dialog"):
            nodes = walk(ref, [])
            texts = [n.name for n in nodes if n.role == "label" and n.name]
            buttons = {n.name: n for n in nodes if n.role == "push button"}
            return texts, buttons
    return None


def press_in_dialog(reader, buttons, label: str) -> None:
    assert reader._call(buttons[label].ref, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (0,)), "(b)")[0]


@pytest.fixture
def https(tmp_path):
    started: list[HttpsServer] = []

    def start(certificate, port: int = 0) -> HttpsServer:
        server = HttpsServer(certificate, port).start()
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()


def test_a_self_signed_server_opens_once_the_person_trusts_its_certificate(launch, accessibility, display, home,
                                                                           tmp_path, https):
    first = self_signed(tmp_path, "first")
    server = https(first)
    host = f"127.0.0.1:{server.port}"
    env = {"KESTROW_DESKTOP_URL": server.url, **accessibility.launch_env()}

    # The first start: the page says why, at once, and shows the certificate.
    program = launch(**env)
    reader = accessibility.reader(program.pid)
    program.wait_for_window()
    reader.wait_for_text(UNKNOWN_ISSUER, window_title=PAGE, timeout=20)
    names = page_names(reader)
    assert {"Can't reach kestrow", "Check your connection. Once kestrow has opened here, it works offline.",
            "CN=127.0.0.1", first.fingerprint, "SHA-256 fingerprint", "Valid until", TRUST} <= names, names
    display.screenshot(ARTEFACTS / "certificate-refused.png")

    reader.press(TRUST, window_title=PAGE)
    texts, buttons = wait_until(lambda: alert(reader), 15, "the question")
    assert texts[0] == f"Trust the certificate of {host}?"
    assert first.fingerprint in "\n".join(texts)
    assert set(buttons) == {"Trust", "Cancel"}
    press_in_dialog(reader, buttons, "Trust")

    # The application loads, and the decision is kept with the server.
    program.wait_for_window(title=APP_TITLE, timeout=15)
    record = json.loads((home.data_dir / "trusted-certificate.json").read_text())
    assert (record["server"], record["host"], record["port"]) == (server.url, "127.0.0.1", server.port)
    assert record["sha256"] == first.fingerprint.replace(":", "").lower()
    assert program.quit() == 0

    # A second start opens it with no question.
    second = launch(**env)
    second.wait_for_window(title=APP_TITLE, timeout=15)
    assert second.quit() == 0

    # The server now presents another certificate: refused, saying it changed.
    server.stop()
    replaced = self_signed(tmp_path, "second")
    https(replaced, server.port)
    third = launch(**env)
    reader = accessibility.reader(third.pid)
    third.wait_for_window()
    reader.wait_for_text(CHANGED, window_title=PAGE, timeout=20)
    names = page_names(reader)
    assert replaced.fingerprint in names and TRUST not in names, names

    # Change Server lists the trusted certificate; forgetting it restarts the
    # program, which asks about the server's certificate again.
    reader.press("Change Server…", window_title=PAGE)
    listing = reader.wait_for_text(
        f"kestrow trusts the certificate you accepted for {host}, SHA-256 {first.fingerprint}. "
        "Forgetting it restarts kestrow.", window_title="Change Server", timeout=15)
    assert listing
    display.screenshot(ARTEFACTS / "change-server-certificate.png")
    reader.press("Forget This Certificate", window_title="Change Server")
    wait_until(lambda: not (home.data_dir / "trusted-certificate.json").exists(), 15, "the decision to go")
    reader.wait_for_text(UNKNOWN_ISSUER, window_title=PAGE, timeout=30)
    reader.wait_for(name=TRUST, window_title=PAGE)
    assert program_stderr(third) == ""


@pytest.mark.parametrize("kind", ["expired", "another name"])
def test_an_expired_certificate_or_one_for_another_name_offers_no_way_through(launch, accessibility, tmp_path,
                                                                              https, kind):
    certificate = {
        "expired": lambda: self_signed(tmp_path, start="20200101000000Z", end="20200201000000Z"),
        "another name": lambda: self_signed(tmp_path, common_name="other.test", alt_name="DNS:other.test"),
    }[kind]()
    server = https(certificate)
    program = launch(KESTROW_DESKTOP_URL=server.url, **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    program.wait_for_window()

    reason = {"expired": "The certificate has expired.",
              "another name": "The certificate was issued for another name."}[kind]
    problem = wait_until(lambda: next((t for t in page_names(reader) if reason in t), None), 20, "the reason")
    names = page_names(reader)
    assert certificate.fingerprint in names and TRUST not in names, names
    assert problem.startswith(UNKNOWN_ISSUER)
    # Nothing the page offers opens it, and nothing is kept.
    assert not (reader.find(name=TRUST, window_title=PAGE))
    assert server.requests == []


@pytest.mark.parametrize("kind", ["damaged", "another server", "another certificate under its fingerprint"])
def test_a_trusted_certificate_file_that_isnt_the_persons_decision_is_ignored_with_a_line(
        launch, accessibility, home, tmp_path, https, kind):
    served = self_signed(tmp_path, "served")
    server = https(served)
    other = self_signed(tmp_path, "other")
    record = {"server": server.url, "host": "127.0.0.1", "port": server.port,
              "sha256": served.fingerprint.replace(":", "").lower(),
              "certificate": served.certificate.read_text()}
    if kind == "another server":
        record |= {"server": "https://127.0.0.1:1", "port": 1}
    elif kind == "another certificate under its fingerprint":
        record["certificate"] = other.certificate.read_text()
    text = json.dumps(record, indent=2) + "\n"
    if kind == "damaged":
        text = text[: len(text) // 2]
    home.data_dir.mkdir(parents=True, exist_ok=True)
    (home.data_dir / "trusted-certificate.json").write_text(text)

    program = launch(KESTROW_DESKTOP_URL=server.url, **accessibility.launch_env())
    reader = accessibility.reader(program.pid)
    program.wait_for_window()

    # Nothing more is trusted: the server's certificate is refused and asked about.
    reader.wait_for_text(UNKNOWN_ISSUER, window_title=PAGE, timeout=20)
    reader.wait_for(name=TRUST, window_title=PAGE)
    why = {"damaged": "it is damaged", "another server": "it is for another server, https://127.0.0.1:1",
           "another certificate under its fingerprint": "its certificate isn't the one its fingerprint names"}[kind]
    path = home.data_dir / "trusted-certificate.json"
    assert program_stderr(program) == f"kestrow: ignored the trusted certificate in {path}: {why}\n"
    assert server.requests == []


# The system's certificate store, as Debian's ca-certificates makes it: what
# the TLS library (GnuTLS, through glib-networking) trusts in every process
# of the program, the engine's network process included.
SYSTEM_STORE = "/etc/ssl/certs/ca-certificates.crt"


def test_a_server_whose_authority_the_system_trusts_opens_with_no_question(display, home, tmp_path, https):
    """The private authority joins the system's store only in a mount
    namespace of the program's own (a copy of the store with it, mounted
    over the store's file), which every process the program starts inherits;
    the machine's own store stays as it is."""
    if os.geteuid() != 0:
        pytest.skip("mounting over the store in a namespace of its own needs root")
    authority, certificate = private_authority(tmp_path)
    store = tmp_path / "ca-certificates.crt"
    store.write_text(open(SYSTEM_STORE).read() + authority.read_text())
    wrapper = tmp_path / "kestrow-desktop"
    wrapper.write_text(f"""#!/bin/sh
exec unshare --mount sh -c 'mount --bind "{store}" {SYSTEM_STORE} && exec "{EXECUTABLE}" "$@"' sh "$@"
""")
    wrapper.chmod(0o755)
    server = https(certificate)
    launcher = Launcher(display, home, tmp_path, default_server=server.url, executable=wrapper)
    try:
        program = launcher()
        program.wait_for_window(title=APP_TITLE, timeout=20)
        assert server.requests
        assert not (home.data_dir / "trusted-certificate.json").exists()
        assert program_stderr(program) == ""
    finally:
        launcher.close()


def test_choosing_another_server_forgets_the_trusted_certificate(loopback, accessibility, display, home, tmp_path,
                                                                 demo):
    trusted = self_signed(tmp_path)
    record = {"server": LOOPBACK_DEFAULT, "host": "127.0.0.1", "port": LOOPBACK_DEFAULT_SERVER_PORT,
              "sha256": trusted.fingerprint.replace(":", "").lower(),
              "certificate": trusted.certificate.read_text()}
    home.data_dir.mkdir(parents=True, exist_ok=True)
    path = home.data_dir / "trusted-certificate.json"
    path.write_text(json.dumps(record, indent=2) + "\n")
    change = ChangeServer(loopback, accessibility, display)

    change.save(demo.url)

    change.wait_for_restart()
    assert json.loads(home.settings_file.read_text()) == {"url": demo.url}
    assert not path.exists()
