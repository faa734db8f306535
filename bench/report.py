"""Summaries of the runs (median, min and max, ratio to the floor) and the
table the bench prints."""

from __future__ import annotations

import math
import statistics
from dataclasses import dataclass

# Figures per run: key, label, unit, digits.
FIGURES = [
    ("first_request_ms", "spawn → first request for the page", "ms", 0),
    ("load_ms", "spawn → page load event", "ms", 0),
    ("first_screen_ms", "spawn → first screenful drawn", "ms", 0),
    ("pss_mib", "PSS of the process tree at load + {settle_s:g} s", "MiB", 1),
    ("private_mib", "private memory (USS) of the process tree at load + {settle_s:g} s", "MiB", 1),
    ("anonymous_mib", "anonymous memory of the process tree at load + {settle_s:g} s", "MiB", 1),
    ("processes", "processes in the tree", "", 0),
    ("startup_cpu_ms", "CPU time of the tree from spawn to load + {settle_s:g} s", "ms", 0),
    ("idle_cpu_ms", "CPU time of the tree in the {idle_s:g} s of idle that follow", "ms", 0),
    ("bridge_p50_us", "bridge round trip p50", "µs", 0),
    ("bridge_p99_us", "bridge round trip p99", "µs", 0),
    ("bridge_handler_us", "bridge: time in the native scheme handler (mean, traced runs)", "µs", 1),
    ("event_ms", "native → page event delivery (median)", "ms", 2),
    ("event_p99_ms", "native → page event delivery (p99 of a run)", "ms", 2),
    ("event_native_ms", "event: send → the program hands the page its script (median, traced runs)", "ms", 2),
    ("event_engine_ms", "event: script handed over → the page's handler (median, traced runs)", "ms", 2),
]


def percentile(values: list[float], fraction: float) -> float:
    """Nearest-rank percentile."""
    ordered = sorted(values)
    rank = max(1, math.ceil(fraction * len(ordered)))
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
    """Median PSS and anonymous memory (MiB), start-up CPU and idle CPU (ms) per kind of process
    over the runs; processes of one kind are added up within a run."""
    keys = ("pss_mib", "anonymous_mib", "startup_cpu_ms", "idle_cpu_ms")
    per_role: dict[str, dict[str, list[float]]] = {}
    for run in runs:
        totals: dict[str, dict[str, float]] = {}
        for process in run.get("tree", []):
            total = totals.setdefault(process["role"], dict.fromkeys(keys, 0.0))
            total["pss_mib"] += process["pss_kib"] / 1024
            total["anonymous_mib"] += process.get("anonymous_kib", 0) / 1024
            total["startup_cpu_ms"] += process.get("startup_cpu_ms", 0.0)
            total["idle_cpu_ms"] += process.get("idle_cpu_ms", 0.0)
        for role, total in totals.items():
            entry = per_role.setdefault(role, {key: [] for key in keys})
            for key in keys:
                entry[key].append(total[key])
    return {role: {key: statistics.median(values[key]) for key in keys} for role, values in per_role.items()}


def _number(value: float, digits: int) -> str:
    return f"{value:,.{digits}f}"


def _previous_median(previous: dict | None, name: str, key: str) -> float | None:
    if not previous:
        return None
    figure = previous.get("contenders", {}).get(name, {}).get("summary", {}).get(key)
    return figure.get("median") if figure else None


def format_table(results: dict, previous: dict | None = None) -> str:
    """The figures, with the median of the previous run of the bench (the
    results file it replaces) beside each."""
    contenders = results["contenders"]
    names = [name for name in contenders if contenders[name]["summary"]]
    width = max([len(name) for name in names] + [10])
    lines = []
    if previous:
        lines.append(f"'before' is the median of the previous results ({previous.get('meta', {}).get('date', '?')})")
        lines.append("")
    header = (f"  {'':{width}}  {'median':>10}  {'min':>10}  {'max':>10}  {'ratio':>8}  {'sandbox':>8}  "
              f"{'same app':>8}  {'before':>10}  to")
    for key, label, unit, digits in FIGURES:
        rows = []
        for name in names:
            figure = contenders[name]["summary"].get(key)
            if figure is None:
                continue
            ratio = figure.get("ratio")
            ratio_text = f"{ratio:.2f}×" if ratio is not None else ""
            reference = contenders[name].get("reference") if ratio is not None else ""
            sandboxed = figure.get("ratio_sandboxed")
            sandboxed_text = f"{sandboxed:.2f}×" if sandboxed is not None else ""
            same_app = figure.get("ratio_app")
            same_app_text = f"{same_app:.2f}×" if same_app is not None else ""
            before = _previous_median(previous, name, key)
            before_text = _number(before, digits) if before is not None else ""
            rows.append(
                f"  {name:{width}}  {_number(figure['median'], digits):>10}  "
                f"{_number(figure['min'], digits):>10}  {_number(figure['max'], digits):>10}  "
                f"{ratio_text:>8}  {sandboxed_text:>8}  {same_app_text:>8}  {before_text:>10}  {reference or ''}"
            )
        if rows:
            lines.append(label.format(**results["meta"]["settings"]) + (f" ({unit})" if unit else ""))
            lines.append(header)
            lines.extend(rows)
            lines.append("")

    lines.append("Where the memory and CPU go (median per kind of process; kinds in one run added up)")
    for name in names:
        parts = contenders[name].get("breakdown", {})
        if not parts:
            continue
        lines.append(f"  {name}")
        for role, figures in sorted(parts.items(), key=lambda item: -item[1]["pss_mib"]):
            lines.append(
                f"    {role:28} {figures['pss_mib']:7.1f} MiB PSS {figures['anonymous_mib']:6.1f} MiB anon "
                f"{figures['startup_cpu_ms']:8.0f} ms CPU to load+settle "
                f"{figures['idle_cpu_ms']:6.0f} ms CPU idle"
            )
    lines.append("")

    for name, contender in contenders.items():
        if not contender["summary"]:
            lines.append(f"{name}: {contender.get('skipped', 'no runs')}")
    for note in results.get("notes", []):
        lines.append(note)
    return "\n".join(lines)


def format_quality(results: dict) -> str:
    lines = ["Runs kept / discarded as disturbed, and the CPU other processes used during the kept runs "
             "(cores, median)"]
    for name, entry in results["contenders"].items():
        other = entry.get("other_cores_median")
        flagged = sum(1 for run in entry["runs"] if run.get("disturbed"))
        lines.append(
            f"  {name:16} {len(entry['runs'])} kept"
            + (f" ({flagged} still disturbed after every retry)" if flagged else "")
            + f", {len(entry['discarded'])} discarded, {len(entry['failures'])} failed"
            + (f", others used {other:.2f} cores" if other is not None else "")
        )
    return "\n".join(lines)


def format_growth(growth: dict) -> str:
    if "error" in growth:
        return f"Viewer windows: failed: {growth['error']}"
    if not growth.get("available"):
        return (f"Viewer windows: {growth['reason']}. PSS after load: "
                f"{growth['pss_after_load_mib']:.1f} MiB in {growth['processes_after_load']} processes.")
    return (
        f"Viewer windows: PSS {growth['pss_after_first_mib']:.1f} MiB after the first "
        f"({growth['processes_after_first']} processes), {growth['pss_after_all_mib']:.1f} MiB after "
        f"{growth['viewers']} ({growth['processes_after_all']} processes): "
        f"{growth['growth_mib']:+.1f} MiB, {growth['growth_per_window_kib']:+.0f} KiB per window."
    )


def format_day(day: dict) -> str:
    if "error" in day:
        return f"Working day of {day['contender']}: failed: {day['error']}"
    lines = [f"Working day of {day['contender']}: {day['steps']:,} steps (in-app navigations, notifications and "
             f"badge updates in turn, "
             + (f"a viewer window every {day['viewer_every']})" if day["viewer_every"] else "no viewer windows)")]
    for sample in day["samples"]:
        lines.append(f"  {sample['at']:22} {sample['pss_mib']:7.1f} MiB PSS {sample['anonymous_mib']:7.1f} MiB anon "
                     f"{sample['processes']:3} processes  ({sample['elapsed_s']:.0f} s)  "
                     + ", ".join(f"{kind} {mib:.1f}" for kind, mib in sorted(sample.get("pss_by_kind_mib", {}).items())))
    growth = day.get("growth_percent")
    if growth is not None:
        lines.append(f"  PSS from the first checkpoint to the end: {growth:+.1f} %")
    return "\n".join(lines)


def format_hidden(hidden: dict) -> str:
    if "error" in hidden:
        return f"Hidden window of {hidden['contender']}: failed: {hidden['error']}"
    lines = [f"Hidden window of {hidden['contender']} (demo page): PSS minimised is "
             f"{hidden['hidden_ratio']:.2f}× visible, anonymous memory {hidden['hidden_anonymous_ratio']:.2f}×"]
    for sample in hidden["samples"]:
        lines.append(f"  {sample['at']:22} {sample['pss_mib']:7.1f} MiB PSS {sample['anonymous_mib']:7.1f} MiB anon "
                     f"{sample['processes']:3} processes  "
                     + ", ".join(f"{kind} {mib:.1f}" for kind, mib in sorted(sample.get("pss_by_kind_mib", {}).items())))
    return "\n".join(lines)


def format_trace(results: dict) -> str:
    """Median milliseconds from spawn to each step of the start-up trace, one
    column per contender."""
    import startup_trace as trace

    columns = {}
    for name, entry in results["contenders"].items():
        runs = [run["trace_steps_ms"] for run in entry["runs"] if "trace_steps_ms" in run]
        if runs:
            steps = {step for run in runs for step in run}
            columns[name] = {step: statistics.median(run[step] for run in runs if step in run) for step in steps}
    if not columns:
        return "Start-up trace: no traced run"
    every = {}
    for column in columns.values():
        for step, value in column.items():
            every.setdefault(step, value)
    width = max(len(name) for name in columns) + 2
    lines = ["Start-up trace: median ms from spawn to each step (first time seen)",
             f"  {'':30}" + "".join(f"{name:>{width}}" for name in columns)]
    for step in trace.ordered(every):
        cells = "".join(f"{columns[name][step]:>{width}.1f}" if step in columns[name] else f"{'':>{width}}"
                        for name in columns)
        lines.append(f"  {step:30}{cells}")
    return "\n".join(lines)
