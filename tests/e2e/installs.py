"""kestrow desktop installed for the test user with scripts/install, as a user
installs it."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

from harness import REPO, UserHome

APP_FOLDER_NAME = "kestrow-desktop"


class Install:
    """The install in one test home."""

    def __init__(self, home: UserHome) -> None:
        self.home = home
        self.folder = home.root / ".local" / "opt" / APP_FOLDER_NAME
        self.executable = self.folder / "bin" / "kestrow-desktop"
        self.entry = home.data_home / "applications" / "com.kestrow.desktop.desktop"

    def env(self) -> dict[str, str]:
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", **self.home.env}

    def _script(self, name: str, *args: str) -> subprocess.CompletedProcess:
        result = subprocess.run([str(REPO / "scripts" / name), *args], env=self.env(), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=120)
        assert result.returncode == 0, f"scripts/{name} failed: {result.stderr or result.stdout}"
        return result

    def install(self, package: Path) -> None:
        self._script("install", str(package))

    def uninstall(self) -> None:
        self._script("uninstall")

    def leftovers(self) -> list[str]:
        """What an update left beside the program's folder."""
        return sorted(p.name for p in self.folder.parent.iterdir() if p.name.startswith(f".{APP_FOLDER_NAME}.update-"))
