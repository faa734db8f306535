"""What the bench reads from /proc: process trees, their memory and CPU time,
and how busy the whole machine is."""

from __future__ import annotations

import os
import time
from dataclasses import dataclass, field
from pathlib import Path

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
CPU_COUNT = os.cpu_count() or 1


# Processes


def _stat_fields(pid: int) -> list[str] | None:
    """The fields of /proc/<pid>/stat after the command name (which may hold
    spaces and parentheses): fields[0] is the state, fields[1] the parent."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return text[text.rindex(")") + 2 :].split()


def parent_of(pid: int) -> int | None:
    fields = _stat_fields(pid)
    return int(fields[1]) if fields else None


def cpu_ticks(pid: int) -> int:
    """User plus system time of the process (all its threads), in clock ticks;
    0 once it is gone."""
    fields = _stat_fields(pid)
    return int(fields[11]) + int(fields[12]) if fields else 0


def all_pids() -> list[int]:
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def process_tree(root: int) -> list[int]:
    """The root and every process below it, found through parent links."""
    children: dict[int, list[int]] = {}
    for pid in all_pids():
        parent = parent_of(pid)
        if parent is not None:
            children.setdefault(parent, []).append(pid)
    if parent_of(root) is None:
        return []
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def processes_with_variable(assignment: str) -> list[int]:
    """Processes whose environment holds `NAME=value`: how the bench finds
    every process of one run, even one that left the tree."""
    needle = assignment.encode() + b"\0"
    found = []
    for pid in all_pids():
        try:
            environ = Path(f"/proc/{pid}/environ").read_bytes()
        except OSError:
            continue
        if environ.startswith(needle) or b"\0" + needle in environ:
            found.append(pid)
    return found


def engine_users() -> list[int]:
    """Processes on the machine that have the engine's library mapped. Those
    of another program share its pages with the contender's and so lower the
    contender's PSS and private memory."""
    found = []
    for pid in all_pids():
        try:
            with open(f"/proc/{pid}/maps", "rb") as maps:
                if any(b"libwebkit2gtk-4.1.so" in line for line in maps):
                    found.append(pid)
        except OSError:
            continue
    return found


def kind_of(pid: int) -> str:
    """A short name for what the process is: the executable's name, with
    Chromium's --type= for its helpers."""
    try:
        argv = [part for part in Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0") if part]
    except OSError:
        return "?"
    if len(argv) == 1 and b" --" in argv[0]:
        # Chromium rewrites its helpers' command lines into one string.
        argv = argv[0].split(b" ")
    name = os.path.basename(argv[0].decode(errors="replace")) if argv else "?"
    for argument in argv[1:]:
        if argument.startswith(b"--type="):
            return f"{name} ({argument[7:].decode(errors='replace')})"
    return name


def memory_kib(pid: int) -> dict[str, int]:
    """Pss, Rss, private and anonymous memory of one process, in KiB, from
    smaps_rollup. Anonymous memory (heap, the JavaScript heap, buffers) is the
    one figure that other processes sharing the libraries do not change."""
    values = {"pss": 0, "rss": 0, "private": 0, "anonymous": 0}
    try:
        lines = Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()
    except OSError:
        return values
    for line in lines:
        parts = line.split()
        if len(parts) < 2:
            continue
        if parts[0] == "Pss:":
            values["pss"] = int(parts[1])
        elif parts[0] == "Rss:":
            values["rss"] = int(parts[1])
        elif parts[0] in ("Private_Clean:", "Private_Dirty:"):
            values["private"] += int(parts[1])
        elif parts[0] == "Anonymous:":
            values["anonymous"] = int(parts[1])
    return values


@dataclass
class ProcessSample:
    pid: int
    kind: str
    pss_kib: int
    rss_kib: int
    private_kib: int
    anonymous_kib: int


def sample_tree(root: int) -> list[ProcessSample]:
    samples = []
    for pid in process_tree(root):
        memory = memory_kib(pid)
        samples.append(ProcessSample(pid, kind_of(pid), memory["pss"], memory["rss"], memory["private"],
                                     memory["anonymous"]))
    return samples


def tree_ticks(pids: list[int]) -> dict[int, int]:
    return {pid: cpu_ticks(pid) for pid in pids}


# The whole machine


@dataclass
class SystemTimes:
    """Busy and total CPU time of the whole machine, in clock ticks."""

    busy: int
    total: int
    at: float = field(default_factory=time.monotonic)


def system_times() -> SystemTimes:
    with open("/proc/stat") as stat:
        fields = [int(value) for value in stat.readline().split()[1:]]
    # user nice system idle iowait irq softirq steal (guest is inside user)
    idle = fields[3] + fields[4]
    total = sum(fields[:8])
    return SystemTimes(busy=total - idle, total=total)


def busy_fraction(before: SystemTimes, after: SystemTimes) -> float:
    """The share of all CPUs that was busy between two readings (0 to 1)."""
    total = after.total - before.total
    return (after.busy - before.busy) / total if total > 0 else 0.0


def wait_until_quiet(threshold: float, timeout: float, window: float = 1.0) -> tuple[float, float]:
    """Waits until the machine's busy share over `window` seconds is below
    `threshold`, at most `timeout` seconds. Gives (seconds waited, the last
    busy share)."""
    start = time.monotonic()
    while True:
        before = system_times()
        time.sleep(window)
        share = busy_fraction(before, system_times())
        waited = time.monotonic() - start
        if share < threshold or waited >= timeout:
            return waited, share


def ticks_to_seconds(ticks: int) -> float:
    return ticks / CLOCK_TICK
