"""What the program itself wrote to standard error."""

from __future__ import annotations

import re

# The engine's helper processes share the program's standard error and now and
# then write GLib warnings of their own there (a missing accessibility bus, a
# critical inside the web process). Those lines are the engine's, not the
# program's: GLib prefixes them with the process's name, or with "process"
# in the page sandbox before the engine has named it (the program names
# itself first thing).
_ENGINE_LINE = re.compile(r"^(\*\* )?\((WebKitWebProcess|WebKitNetworkProcess|process):\d+\): ")

# The program checks for updates as it starts and writes one line when the
# check fails. Tests other than the update tests never serve the update
# endpoint of the build they start (the product's website, out of reach
# here, or a loopback port nobody listens on), so that line says nothing
# about what they test; the update tests read standard error whole.
_UPDATE_CHECK_LINE = re.compile(r"^kestrow: update check: ")


def program_stderr(program) -> str:
    """The program's standard error without the engine processes' lines and
    without the failed start-up update check's line; once the program has
    ended, also without the engine's report of a page process that failed a
    pending load as the program went (`ENGINE_TEARDOWN_REPORT`)."""
    text = program.stderr_text()
    if not program.running():
        text = program.ENGINE_TEARDOWN_REPORT.sub("", text)
    lines = text.splitlines(keepends=True)
    return "".join(line for line in lines
                   if line.strip() and not _ENGINE_LINE.match(line) and not _UPDATE_CHECK_LINE.match(line))
