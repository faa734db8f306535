"""What the program itself wrote to standard error."""

from __future__ import annotations

import re

# The engine's helper processes share the program's standard error and now and
# then write GLib warnings of their own there (a missing accessibility bus, a
# critical inside the web process). Those lines are the engine's, not the
# program's: GLib prefixes them with the process's name.
_ENGINE_LINE = re.compile(r"^(\*\* )?\((WebKitWebProcess|WebKitNetworkProcess):\d+\): ")


def program_stderr(program) -> str:
    """The program's standard error without the engine processes' lines."""
    lines = program.stderr_text().splitlines(keepends=True)
    return "".join(line for line in lines if line.strip() and not _ENGINE_LINE.match(line))
