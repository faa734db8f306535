"""Summaries of the runs (median, min and max, ratio to the floor) and the
table the bench prints."""

from __future__ import annotations

import statistics
from dataclasses import dataclass

# Figures per run: key, label, unit, digits.
FIGURES = [
    ("first_request_ms", "spawn → first request for the page", "ms", 0),
    ("load_ms", "spawn → page load event", "ms", 0),
    ("pss_mib", "PSS of the process tree after load", "MiB", 1),
    ("processes", "processes in the tree", "", 0),
    ("idle_cpu_ms", "CPU time while idle (10 s)", "ms", 0),
    ("bridge_p50_us", "bridge round trip p50", "µs", 0),
    ("bridge_p99_us", "bridge round trip p99", "µs", 0),
    ("event_ms", "native → page event delivery (median)", "ms", 2),
]


def percentile(values: list[float], fraction: float) -> float:
    """Nearest-rank percentile."""
    ordered = sorted(values)
    rank = max(1, round(fraction * len(ordered) + 0.5 - 1e-9))
    return ordered[min(rank, len(ordered)) - 1]


@dataclass
class Spread:
    median: float
    low: float
    high: float
    count: int

    def as_json(self) -> dict:
        return {"median": self.median, "min": self.low, "max": self.high, "n": self.count}


def spread(values: list[float]) -> Spread | None:
    values = [value for value in values if value is not None]
    if not values:
        return None
    return Spread(statistics.median(values), min(values), max(values), len(values))


def summarise(runs: list[dict]) -> dict[str, Spread]:
    summary = {}
    for key, *_ in FIGURES:
        found = spread([run.get(key) for run in runs])
        if found is not None:
            summary[key] = found
    return summary


def breakdown(runs: list[dict]) -> dict[str, dict[str, float]]:
    """Median PSS (MiB) and idle CPU (ms) per kind of process over the runs."""
    per_kind: dict[str, dict[str, list[float]]] = {}
    for run in runs:
        pss: dict[str, float] = {}
        cpu: dict[str, float] = {}
        for process in run.get("tree", []):
            pss[process["role"]] = pss.get(process["role"], 0.0) + process["pss_kib"] / 1024
            cpu[process["role"]] = cpu.get(process["role"], 0.0) + process.get("idle_cpu_ms", 0.0)
        for role in pss:
            entry = per_kind.setdefault(role, {"pss_mib": [], "idle_cpu_ms": []})
            entry["pss_mib"].append(pss[role])
            entry["idle_cpu_ms"].append(cpu[role])
    return {
        role: {"pss_mib": statistics.median(values["pss_mib"]),
               "idle_cpu_ms": statistics.median(values["idle_cpu_ms"])}
        for role, values in per_kind.items()
    }


def _number(value: float, digits: int) -> str:
    return f"{value:,.{digits}f}"


def format_table(results: dict) -> str:
    contenders = results["contenders"]
    names = [name for name in contenders if contenders[name]["summary"]]
    width = max([len(name) for name in names] + [10])
    lines = []
    header = f"  {'':{width}}  {'median':>10}  {'min':>10}  {'max':>10}  {'ratio':>8}  to"
    for key, label, unit, digits in FIGURES:
        rows = []
        for name in names:
            figure = contenders[name]["summary"].get(key)
            if figure is None:
                continue
            ratio = figure.get("ratio")
            ratio_text = f"{ratio:.2f}×" if ratio is not None else ""
            reference = contenders[name].get("reference") if ratio is not None else ""
            rows.append(
                f"  {name:{width}}  {_number(figure['median'], digits):>10}  "
                f"{_number(figure['min'], digits):>10}  {_number(figure['max'], digits):>10}  "
                f"{ratio_text:>8}  {reference or ''}"
            )
        if rows:
            lines.append(f"{label}" + (f" ({unit})" if unit else ""))
            lines.append(header)
            lines.extend(rows)
            lines.append("")

    lines.append("Where the memory and idle CPU go (median per kind of process)")
    for name in names:
        parts = contenders[name].get("breakdown", {})
        if not parts:
            continue
        lines.append(f"  {name}")
        for role, figures in sorted(parts.items(), key=lambda item: -item[1]["pss_mib"]):
            lines.append(
                f"    {role:40} {figures['pss_mib']:8.1f} MiB  {figures['idle_cpu_ms']:7.0f} ms CPU idle"
            )
    lines.append("")

    for name, contender in contenders.items():
        if not contender["summary"]:
            lines.append(f"{name}: {contender.get('skipped', 'no runs')}")
    for note in results.get("notes", []):
        lines.append(note)
    return "\n".join(lines)
