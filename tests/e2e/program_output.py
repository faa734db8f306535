"""What the program itself wrote to standard error."""

from __future__ import annotations

import re

# The engine's web process sometimes warns that the accessibility bus is
# missing (the tests run without one); that line is the engine's, not the
# program's.
_ENGINE_NOISE = re.compile(r"^\*\* \(WebKitWebProcess:\d+\): WARNING \*\*: [\d:.]+: Can't connect to a11y bus: .*$")


def program_stderr(program) -> str:
    """The program's standard error without the engine's known noise."""
    lines = program.stderr_text().splitlines(keepends=True)
    kept = [line for line in lines if line.strip() and not _ENGINE_NOISE.match(line.rstrip("\n"))]
    return "".join(kept)
