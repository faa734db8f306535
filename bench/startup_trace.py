"""Reading the start-up trace (startup_trace.c, preloaded by --trace): the
moment of each step from the contender's spawn, and where each event's
delivery time went."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

LIBRARY_NAME = "libbench-startup-trace.so"
TRACE_VARIABLE = "KESTROW_BENCH_TRACE"

# Steps in the order a start takes them; any other step is listed after.
STEP_ORDER = [
    "process-start", "gtk-init-begin", "gtk-init-end", "application-run",
    "sync-proxy org.gnome.SessionManager", "sync-proxy org.xfce.Session.Manager",
    "sync-proxy org.freedesktop.portal.Inhibit", "first-resource-lookup-begin", "first-resource-lookup-end",
    "web-context-begin",
    "memory-limit-set", "cache-model-set", "engine-window-created", "engine-window-mapped", "web-context-end",
    "sandbox-enabled", "user-script-added",
    "menu-installed", "window-created", "load-uri", "first-window-mapped", "window-presented", "hotkey-grab",
    "http-request-begin", "http-request-end",
    "spawn WebKitNetworkProcess", "spawn WebKitWebProcess", "spawn bwrap", "spawn xdg-dbus-proxy",
    "first request", "load event", "first screenful",
]


@dataclass(frozen=True)
class Line:
    wall_ms: float
    pid: int
    step: str


def read(path: Path) -> list[Line]:
    lines = []
    try:
        text = path.read_text(errors="replace")
    except OSError:
        return lines
    for raw in text.splitlines():
        parts = raw.split(" ", 2)
        if len(parts) != 3:
            continue
        try:
            lines.append(Line(float(parts[0]), int(parts[1]), parts[2]))
        except ValueError:
            continue
    return lines


def _name(step: str) -> str:
    """The step without the "each " prefix and without what follows the first
    word, but keeping the name of what was spawned or of a proxy's interface."""
    step = step.removeprefix("each ")
    words = step.split(" ")
    if words[0] in ("spawn", "sync-proxy") and len(words) > 1:
        return f"{words[0]} {words[1]}"
    return words[0]


def startup_steps(lines: list[Line], root_pid: int, spawn_wall_ms: float) -> dict[str, float]:
    """Milliseconds from spawn to the first time each step was seen; the
    process start only for the contender's own process (the engine's
    processes show up as their spawns)."""
    steps: dict[str, float] = {}
    for line in lines:
        name = _name(line.step)
        if name == "process-start" and line.pid != root_pid:
            continue
        if name in ("evaluate-javascript", "scheme-handler-mean"):
            continue
        steps.setdefault(name, line.wall_ms - spawn_wall_ms)
    return steps


def evaluations(lines: list[Line], root_pid: int) -> list[float]:
    """When the contender's process handed a page a script (wall ms)."""
    return [line.wall_ms for line in lines if line.pid == root_pid and _name(line.step) == "evaluate-javascript"]


def split_event(sent_ms: float, page_ms: float, evaluated: list[float]) -> dict | None:
    """For one event: from the send to the program handing the page its
    script, and from there to the page's handler."""
    handed = next((moment for moment in evaluated if sent_ms <= moment <= page_ms), None)
    if handed is None:
        return None
    return {"native_ms": handed - sent_ms, "engine_ms": page_ms - handed}


def ordered(steps: dict[str, float]) -> list[str]:
    known = [step for step in STEP_ORDER if step in steps]
    return known + sorted((step for step in steps if step not in STEP_ORDER), key=lambda step: steps[step])


def busiest_scheme_handler_mean(lines: list[Line], root_pid: int) -> float | None:
    """The last running mean (µs) of the custom-scheme handler that was called
    most: the bridge's, during the bench's round trips."""
    latest: dict[str, tuple[int, float]] = {}
    for line in lines:
        parts = line.step.split(" ")
        if line.pid == root_pid and _name(line.step) == "scheme-handler-mean" and len(parts) == 5:
            latest[parts[2]] = (int(parts[3]), float(parts[4]))
    if not latest:
        return None
    return max(latest.values())[1]
