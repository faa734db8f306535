"""The update server of the loopback build, and the packages it offers.

The loopback build asks http://127.0.0.1:47621/latest.json for updates and
trusts tests/update-keys/test.pub. `UpdateServer` answers there with what a
test sets: a manifest, a status, a body that trickles. `Packages` has the
two releases scripts/test made (RELEASE_DIST and NEXT_RELEASE_DIST) and
copies of them tampered with; every signature is made by Debian's minisign with the
test keys, with the trusted comment the release script writes.
"""

from __future__ import annotations

import base64
import hashlib
import io
import json
import os
import subprocess
import tarfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Iterable

import pytest

from demo_server import DemoServer, Request, Response
from harness import RELEASE_DIST, NEXT_RELEASE_DIST, UPDATE_SERVER_PORT, REPO

KEYS = REPO / "tests" / "update-keys"
PLATFORM = "linux-x86_64"
MANIFEST_PATH = "/latest.json"


@dataclass(frozen=True)
class Package:
    """A package file and the signature file that goes with it in the manifest."""

    name: str
    data: bytes
    signature: bytes
    # The version whose program the package holds.
    version: str

    def signature_field(self) -> str:
        return base64.b64encode(self.signature).decode()


def minisign(key: str, data: bytes, trusted_comment: str, workdir: Path) -> bytes:
    """Signs `data` with a key of tests/update-keys, as the release script does."""
    workdir.mkdir(parents=True, exist_ok=True)
    payload = workdir / f"payload-{time.monotonic_ns()}"
    payload.write_bytes(data)
    signature = payload.with_suffix(".minisig")
    subprocess.run(["minisign", "-S", "-s", str(KEYS / key), "-m", str(payload), "-x", str(signature),
                    "-t", trusted_comment], check=True, stdin=subprocess.DEVNULL, capture_output=True)
    try:
        return signature.read_bytes()
    finally:
        payload.unlink()
        signature.unlink()


def release_comment(name: str, version: str) -> str:
    return f"timestamp:{int(time.time())}\tfile:{name}\tversion:{version}"


def folder_digest(folder: Path) -> dict[str, str]:
    """Every entry under `folder`: its kind, mode and content (or link target)."""
    entries = {}
    for path in sorted(folder.rglob("*")):
        relative = str(path.relative_to(folder))
        if path.is_symlink():
            entries[relative] = "link " + os.readlink(path)
        elif path.is_dir():
            entries[relative] = f"folder {path.stat().st_mode & 0o7777:o}"
        else:
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            entries[relative] = f"file {path.stat().st_mode & 0o7777:o} {digest}"
    return entries


class Packages:
    """The two releases of the loopback build, and copies of them changed or
    signed otherwise."""

    def __init__(self, workdir: Path) -> None:
        self.workdir = workdir
        self.release = self._released(RELEASE_DIST)
        self.next = self._released(NEXT_RELEASE_DIST)
        self.current_version = self.release.version
        self.next_version = self.next.version

    @staticmethod
    def _released(folder: Path) -> Package:
        manifest = json.loads((folder / "latest.json").read_text())
        entry = manifest["platforms"][PLATFORM]
        name = entry["url"].rsplit("/", 1)[-1]
        return Package(name, (folder / name).read_bytes(), base64.b64decode(entry["signature"]),
                       manifest["version"])

    def signed(self, data: bytes, version: str, key: str = "test.key", name: str | None = None) -> Package:
        """`data` signed as the release script signs a package of `version`."""
        name = name or self.next.name
        return Package(name, data, minisign(key, data, release_comment(name, version), self.workdir), version)

    @staticmethod
    def unpacked(package: Package, into: Path) -> Path:
        """Unpacks a package as scripts/install does; gives its folder."""
        into.mkdir(parents=True, exist_ok=True)
        with tarfile.open(fileobj=io.BytesIO(package.data), mode="r:gz") as archive:
            archive.extractall(into)
        (folder,) = into.iterdir()
        return folder


def trickle(data: bytes, seconds_per_byte: float) -> Iterable[bytes]:
    """A body that arrives one byte every so often."""
    for index in range(len(data)):
        yield data[index:index + 1]
        time.sleep(seconds_per_byte)


def paced(data: bytes, chunk: int, seconds_per_chunk: float) -> Iterable[bytes]:
    for start in range(0, len(data), chunk):
        yield data[start:start + chunk]
        time.sleep(seconds_per_chunk)


class UpdateServer:
    """Answers the loopback build's update requests on its fixed port."""

    def __init__(self) -> None:
        self.http = DemoServer(port=UPDATE_SERVER_PORT).start()
        self.url = self.http.url
        self.no_update()

    def stop(self) -> None:
        self.http.stop()

    def package_url(self, package: Package) -> str:
        return f"{self.url}/packages/{package.name}"

    def manifest_for(self, version: str, package: Package) -> dict:
        return {
            "version": version,
            "notes": "Faster and steadier.",
            "pub_date": "2026-01-05T10:00:00Z",
            "platforms": {PLATFORM: {"url": self.package_url(package), "signature": package.signature_field()}},
        }

    def no_update(self) -> None:
        self.http.route(MANIFEST_PATH, status=204)

    def answer_manifest(self, status: int = 200, body: bytes | str | Iterable[bytes] = b"",
                        headers: dict[str, str] | None = None) -> None:
        self.http.route(MANIFEST_PATH, status=status, body=body,
                        headers=headers or {"Content-Type": "application/json"})

    def offer(self, package: Package, version: str | None = None, manifest: dict | None = None,
              body: bytes | Iterable[bytes] | None = None, status: int = 200) -> None:
        """Offers `package` as `version` (its own by default) and serves it."""
        manifest = manifest or self.manifest_for(version or package.version, package)
        self.answer_manifest(body=json.dumps(manifest).encode())
        self.serve(package, body=body, status=status)

    def serve(self, package: Package, body: bytes | Iterable[bytes] | None = None, status: int = 200) -> None:
        data = package.data if body is None else body
        self.http.route(f"/packages/{package.name}",
                        lambda _request: Response(status, {"Content-Type": "application/octet-stream"},
                                                  data() if callable(data) else data))

    def manifest_requests(self) -> list[Request]:
        return [r for r in self.http.requests if r.path == MANIFEST_PATH]

    def wait_for_manifest_request(self, count: int = 1, timeout: float = 30.0) -> Request:
        after = 0
        for _ in range(count):
            request = self.http.wait_for_request(MANIFEST_PATH, timeout=timeout, after=after)
            after = self.http.requests.index(request) + 1
        return request


# Fixtures (conftest.py makes them available to every test)


@pytest.fixture(scope="session")
def packages(tmp_path_factory: pytest.TempPathFactory) -> Packages:
    for folder in (RELEASE_DIST, NEXT_RELEASE_DIST):
        if not (folder / "latest.json").is_file():
            pytest.fail(f"{folder} has no release: scripts/test makes the loopback releases "
                        "(scripts/release into $KESTROW_BUILD_DIR/update-test)")
    return Packages(tmp_path_factory.mktemp("packages"))


@pytest.fixture
def update_server():
    server = UpdateServer()
    yield server
    server.stop()
