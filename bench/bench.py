#!/usr/bin/env python3
"""Start-up, memory and bridge speed of kestrow desktop, side by side with a
bare WebKitGTK window (the floor) and, when installed, Chromium in app mode.

Run it through scripts/bench, which installs what it needs and builds the
program and the floor first; bench/README.md says how to read the table.
"""

from __future__ import annotations

import argparse
import json
import os
import platform
import signal
import subprocess
import sys
import tempfile
import time
import uuid
from dataclasses import asdict, dataclass
from datetime import datetime, timezone
from glob import glob
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))

import machine  # noqa: E402
import report  # noqa: E402
import startup_trace as trace  # noqa: E402
from contenders import Contender, EventSender, chromium, find_chromium, floor, kestrow  # noqa: E402
from page_server import CHECKPOINT, GO, GO_GROWTH, PAGES, VIEWER, BenchServer  # noqa: E402
from session import Display, FreshHome, SessionBus, stop_process_group  # noqa: E402

REPO = Path(__file__).resolve().parents[1]
RUN_MARKER = "KESTROW_BENCH_RUN"


DAY_KINDS = ("navigate", "notify", "badge")


@dataclass(frozen=True)
class Settings:
    runs: int
    settle_s: float
    idle_s: float
    bridge_calls: int
    warmup_calls: int
    events: int
    viewers: int
    day_steps: int
    day_checkpoint_every: int
    day_viewer_every: int
    quiet_threshold: float  # share of all CPUs busy that counts as idle
    quiet_timeout_s: float
    disturbed_cores: float  # other processes' CPU (in cores) that spoils a run
    attempts: int  # tries per run before a disturbed one is kept, flagged
    # Whether other programs on the engine spoil a run: they share its
    # libraries with the contender's and so lower its PSS.
    foreign_engines_disturb: bool
    start_timeout_s: float = 60.0
    # What the working day's steps do, in turn.
    day_kinds: tuple[str, ...] = DAY_KINDS


FULL = Settings(runs=7, settle_s=3.0, idle_s=10.0, bridge_calls=2000, warmup_calls=50, events=50,
                viewers=200, day_steps=3000, day_checkpoint_every=1000, day_viewer_every=50, quiet_threshold=0.15, quiet_timeout_s=120.0, disturbed_cores=0.25,
                attempts=4, foreign_engines_disturb=True)
SMOKE = Settings(runs=1, settle_s=0.5, idle_s=1.0, bridge_calls=100, warmup_calls=5, events=3,
                 viewers=3, day_steps=30, day_checkpoint_every=10, day_viewer_every=15, quiet_threshold=1.0, quiet_timeout_s=0.0, disturbed_cores=99.0,
                 attempts=1, foreign_engines_disturb=False)


class RunFailed(Exception):
    pass


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


# One start of one contender


class Started:
    """A contender's process, started in a session of its own, with every
    process of the run marked so that none outlives it."""

    def __init__(self, contender: Contender, server: BenchServer, display: Display, bus: SessionBus,
                 home: FreshHome, logs: Path, tag: str, trace_library: Path | None = None) -> None:
        launch = contender.launch(server.url, home.root)
        self.marker = f"{RUN_MARKER}={uuid.uuid4().hex}"
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "DISPLAY": display.name,
            "DBUS_SESSION_BUS_ADDRESS": bus.address,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            **home.env,
            **launch.env,
            **contender.env,
        }
        name, value = self.marker.split("=", 1)
        env[name] = value
        self.trace_path = None
        if trace_library is not None:
            self.trace_path = logs / f"{tag}.trace"
            env["LD_PRELOAD"] = str(trace_library)
            env[trace.TRACE_VARIABLE] = str(self.trace_path)
        self.log_path = logs / f"{tag}.log"
        with open(self.log_path, "wb") as output:
            self.spawn_wall = time.time()
            self.spawn_mono = time.monotonic()
            self.process = subprocess.Popen(
                launch.argv, env=env, cwd=home.root, stdin=subprocess.DEVNULL, stdout=output,
                stderr=subprocess.STDOUT, start_new_session=True,
            )

    @property
    def pid(self) -> int:
        return self.process.pid

    def check_alive(self) -> None:
        if self.process.poll() is not None:
            tail = self.log_path.read_text(errors="replace")[-2000:]
            raise RunFailed(f"exited with {self.process.returncode}; its output ends:\n{tail}")

    def stop(self, grace: float = 10.0) -> None:
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if self.process.poll() is not None and not machine.processes_with_variable(self.marker):
                return
            time.sleep(0.05)
        for pid in machine.processes_with_variable(self.marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()


def wait_for(started: Started, what, timeout: float):
    """Calls what(slice_timeout) until it gives an answer, checking between
    tries that the contender still runs."""
    deadline = time.monotonic() + timeout
    while True:
        started.check_alive()
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RunFailed(f"timed out after {timeout:g}s")
        try:
            return what(min(0.5, remaining))
        except TimeoutError:
            continue


def wait_report(started: Started, server: BenchServer, predicate, timeout: float, after: int = 0) -> dict:
    return wait_for(
        started, lambda t: server.demo.wait_for_report(predicate, timeout=t, after=after), timeout)


def role_of(sample: machine.ProcessSample, root: int) -> str:
    """What a process of the tree is: the contender's own or a helper by kind."""
    return "UI process" if sample.pid == root else sample.kind


def tree_record(root: int, samples: list[machine.ProcessSample], startup_ticks: dict[int, int],
                idle_ticks: dict[int, int]) -> list[dict]:
    records = []
    for sample in samples:
        record = asdict(sample)
        record["role"] = role_of(sample, root)
        record["startup_cpu_ms"] = machine.ticks_to_seconds(startup_ticks.get(sample.pid, 0)) * 1000
        record["idle_cpu_ms"] = machine.ticks_to_seconds(idle_ticks.get(sample.pid, 0)) * 1000
        records.append(record)
    return records


def tree_memory(root: int) -> dict:
    """PSS, anonymous memory and processes of the tree under `root`, with the
    PSS per kind of process."""
    tree = machine.sample_tree(root)
    kinds: dict[str, float] = {}
    for process in tree:
        role = role_of(process, root)
        kinds[role] = kinds.get(role, 0.0) + process.pss_kib / 1024
    return {"pss_mib": sum(p.pss_kib for p in tree) / 1024,
            "anonymous_mib": sum(p.anonymous_kib for p in tree) / 1024,
            "processes": len(tree), "pss_by_kind_mib": kinds}


def report_of_kind(*kinds: str):
    return lambda record: record.get("kind") in kinds


def page_config(contender: Contender, settings: Settings, mode: str) -> dict:
    checkpoints = list(range(settings.day_checkpoint_every, settings.day_steps + 1,
                             settings.day_checkpoint_every)) if mode == "day" else []
    return {
        "mode": mode,
        "bridge": contender.bridge,
        "desktopInterface": contender.desktop_interface,
        "bridgeCalls": settings.bridge_calls,
        "warmupCalls": settings.warmup_calls,
        "viewers": settings.viewers,
        "daySteps": settings.day_steps,
        # A floor opens no windows for its page.
        "dayViewerEvery": settings.day_viewer_every if contender.viewers else 0,
        "dayKinds": list(settings.day_kinds),
        "checkpoints": checkpoints,
    }


def runs_on(contender: Contender, page: str) -> bool:
    """Whether `contender` is measured on `page`: the stand-in of the page
    interface changes only the stand-in application's page."""
    return page == "demo" or not contender.desktop_interface


def entry_name(contender: str, page: str) -> str:
    """The results' name for a contender on a page: the demo page's keep the
    contender's own name."""
    return contender if page == "demo" else f"{contender}/{page}"


class NotificationServer:
    """python-dbusmock's notification daemon on a run's session bus, so that
    the program's notifications are shown somewhere, as on a desktop."""

    def __init__(self, bus: SessionBus, logs: Path, tag: str) -> None:
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
            env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
            stdin=subprocess.DEVNULL, stdout=open(logs / f"{tag}-notifications.log", "wb"),
            stderr=subprocess.STDOUT, start_new_session=True,
        )
        from gi.repository import Gio

        connection = Gio.DBusConnection.new_for_address_sync(
            bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            deadline = time.monotonic() + 15
            while not self._has_owner(connection):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RunFailed("the notification daemon did not start")
                time.sleep(0.05)
        finally:
            connection.close_sync(None)

    @staticmethod
    def _has_owner(connection) -> bool:
        from gi.repository import Gio, GLib

        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", GLib.Variant("(s)", ("org.freedesktop.Notifications",)),
                                     None, Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def stop(self) -> None:
        stop_process_group(self.process)


class Bench:
    def __init__(self, settings: Settings, workdir: Path, display: Display,
                 trace_library: Path | None = None, swagger_dir: Path | None = None) -> None:
        self.settings = settings
        self.trace_library = trace_library
        self.swagger_dir = swagger_dir
        self.workdir = workdir
        self.display = display
        self.logs = workdir / "logs"
        self.logs.mkdir(exist_ok=True)
        self.own_pids = [*display.pids, os.getpid()]

    def _own_ticks(self, extra: list[int]) -> int:
        return sum(machine.cpu_ticks(pid) for pid in {*self.own_pids, *extra})

    def _reading(self, extra: list[int]) -> tuple[machine.SystemTimes, int]:
        return machine.system_times(), self._own_ticks(extra)

    def _other_cores(self, before: tuple[machine.SystemTimes, int],
                     after: tuple[machine.SystemTimes, int]) -> float:
        """CPU (in cores) that processes other than the bench's used between
        two readings."""
        busy = after[0].busy - before[0].busy
        own = after[1] - before[1]
        elapsed = after[0].at - before[0].at
        return max(0.0, machine.ticks_to_seconds(busy - own) / elapsed) if elapsed > 0 else 0.0

    def run(self, contender: Contender, tag: str, page: str = "demo") -> dict:
        """One measured start of `contender` on `page`: start-up, memory, idle
        CPU and, on the demo page, the bridge and events."""
        s = self.settings
        home = FreshHome(self.workdir)
        bus = SessionBus()
        server = BenchServer(page_config(contender, s, "measure"), page, self.swagger_dir).start()
        started = None
        result: dict = {"tag": tag}
        try:
            if s.quiet_timeout_s > 0:
                waited, share = machine.wait_until_quiet(s.quiet_threshold, s.quiet_timeout_s)
                result["quiet_wait_s"] = round(waited, 2)
                result["busy_before"] = round(share, 3)
            fixed = [bus.pid]
            before = self._reading(fixed)
            started = Started(contender, server, self.display, bus, home, self.logs, tag, self.trace_library)

            request = wait_for(started, lambda t: server.demo.wait_for_request("/", timeout=t),
                               s.start_timeout_s)
            result["first_request_ms"] = (request.received_at - started.spawn_mono) * 1000
            load = wait_report(started, server, "bench-load", s.start_timeout_s)
            result["load_seen_ms"] = (time.monotonic() - started.spawn_mono) * 1000
            result["load_ms"] = load["wall"] - started.spawn_wall * 1000
            result["cross_origin_isolated"] = load.get("crossOriginIsolated")
            screen = wait_report(started, server, "bench-first-screen", s.start_timeout_s)
            result["first_screen_ms"] = screen["wall"] - started.spawn_wall * 1000

            time.sleep(s.settle_s)
            samples = machine.sample_tree(started.pid)
            # Whether the stand-in application had found a page interface and
            # listened through it when its memory was measured.
            result["application_listening"] = any(r.get("kind") == "listening" for r in server.demo.reports)
            pids = [sample.pid for sample in samples]
            ticks_before = machine.tree_ticks(pids)
            result["startup_cpu_ms"] = machine.ticks_to_seconds(sum(ticks_before.values())) * 1000
            time.sleep(s.idle_s)
            ticks_after = machine.tree_ticks(machine.process_tree(started.pid))
            idle_ticks = {pid: ticks_after.get(pid, 0) - ticks_before.get(pid, 0) for pid in ticks_after}
            after_idle = self._reading(fixed + list(ticks_after))
            result["pss_mib"] = sum(sample.pss_kib for sample in samples) / 1024
            result["private_mib"] = sum(sample.private_kib for sample in samples) / 1024
            result["anonymous_mib"] = sum(sample.anonymous_kib for sample in samples) / 1024
            result["foreign_engine_processes"] = len(set(machine.engine_users()) - set(pids))
            result["processes"] = len(samples)
            result["idle_cpu_ms"] = machine.ticks_to_seconds(sum(idle_ticks.values())) * 1000
            result["tree"] = tree_record(started.pid, samples, ticks_before, idle_ticks)
            result["other_cores_start"] = round(self._other_cores(before, after_idle), 3)

            if page == "demo":
                server.release(GO)
                self._bridge(started, server, result)
                self._events(contender, started, server, bus, result)
                after_all = self._reading(fixed + machine.process_tree(started.pid))
                result["other_cores_bridge"] = round(self._other_cores(after_idle, after_all), 3)
            if started.trace_path is not None:
                self._read_trace(started, result, request.received_at, load["wall"], screen["wall"])
        finally:
            self._end_run(started, server, bus, home)
        return result

    @staticmethod
    def _read_trace(started: Started, result: dict, request_mono: float, load_wall: float,
                    screen_wall: float) -> None:
        lines = trace.read(started.trace_path)
        steps = trace.startup_steps(lines, started.pid, started.spawn_wall * 1000)
        steps["first request"] = (request_mono - started.spawn_mono) * 1000
        steps["load event"] = load_wall - started.spawn_wall * 1000
        steps["first screenful"] = screen_wall - started.spawn_wall * 1000
        result["trace_steps_ms"] = {step: round(steps[step], 2) for step in trace.ordered(steps)}
        handler_us = trace.busiest_scheme_handler_mean(lines, started.pid)
        if handler_us is not None:
            result["bridge_handler_us"] = handler_us
        evaluated = trace.evaluations(lines, started.pid)
        splits = [trace.split_event(sent, page, evaluated) for sent, page in result.get("event_moments", [])]
        splits = [split for split in splits if split is not None]
        if splits:
            result["event_native_ms"] = report.percentile([split["native_ms"] for split in splits], 0.5)
            result["event_engine_ms"] = report.percentile([split["engine_ms"] for split in splits], 0.5)

    def _bridge(self, started: Started, server: BenchServer, result: dict) -> None:
        bridge = wait_report(started, server, "bench-bridge", 300)
        if bridge.get("skipped"):
            return
        if "error" in bridge:
            raise RunFailed(f"the bridge failed in the page: {bridge['error']}")
        durations = bridge["durations"]
        result["bridge_p50_us"] = report.percentile(durations, 0.50) * 1000
        result["bridge_p99_us"] = report.percentile(durations, 0.99) * 1000
        result["bridge_mean_us"] = sum(durations) / len(durations) * 1000
        result["bridge_calls"] = len(durations)
        result["timer_resolution_us"] = bridge.get("resolution", 0) * 1000

    def _events(self, contender: Contender, started: Started, server: BenchServer, bus: SessionBus,
                result: dict) -> None:
        ready = wait_report(started, server, "bench-events-ready", 30)
        if contender.events == "none":
            return
        if not ready.get("listening"):
            raise RunFailed(f"the page could not listen for events: {ready.get('error')}")
        sender = EventSender(contender, started.pid, bus.address)
        delays = []
        returns = []
        moments = []
        try:
            trips = [sender.bus_round_trip_ms() for _ in range(10)]
            if trips[0] is not None:
                result["event_bus_round_trip_ms"] = report.percentile(trips, 0.5)
            for sequence in range(1, self.settings.events + 1):
                seen = len(server.demo.reports)
                sent = sender.send(sequence)
                # For the tap action: when the program's reply came back, so
                # after its action handler ran.
                returns.append(time.time() * 1000 - sent)
                event = wait_report(started, server, {"kind": "bench-event", "open": f"/tasks/{sequence}"},
                                    10, after=seen)
                delays.append(event["wall"] - sent)
                moments.append((sent, event["wall"]))
                time.sleep(0.1)  # one event at a time, never queued behind another
        finally:
            sender.close()
        result["event_delays_ms"] = [round(delay, 3) for delay in delays]
        result["event_moments"] = moments
        result["event_ms"] = report.percentile(delays, 0.5)
        result["event_p99_ms"] = report.percentile(delays, 0.99)
        result["event_send_returned_ms"] = report.percentile(returns, 0.5)

    def growth(self, contender: Contender) -> dict:
        """PSS of the program after viewer windows were opened and closed from
        the page, against after the first one."""
        s = self.settings
        home = FreshHome(self.workdir)
        bus = SessionBus()
        server = BenchServer(page_config(contender, s, "growth")).start()
        started = None
        try:
            if s.quiet_timeout_s > 0:
                machine.wait_until_quiet(s.quiet_threshold, s.quiet_timeout_s)
            started = Started(contender, server, self.display, bus, home, self.logs, "growth")
            server.click = lambda: self.display.click_window_of(started.pid)
            wait_report(started, server, "bench-load", s.start_timeout_s)
            time.sleep(s.settle_s)
            after_load = machine.sample_tree(started.pid)
            outcome: dict = {
                "viewers": s.viewers,
                "pss_after_load_mib": sum(p.pss_kib for p in after_load) / 1024,
                "processes_after_load": len(after_load),
            }
            server.release(GO)
            opened = wait_report(started, server, "bench-viewer-opened", 30)
            try:
                server.demo.wait_for_request(VIEWER, timeout=5)
            except TimeoutError:
                outcome["available"] = False
                handle = "a" if opened.get("handle") else "no"
                outcome["reason"] = (
                    "not available yet: window.open on a click in the server page opens no viewer window "
                    f"(the page got {handle} window handle and the server saw no request for the "
                    "viewer page)")
                return outcome
            outcome["available"] = True
            first = wait_report(started, server,
                                report_of_kind("bench-growth-first", "bench-growth-stopped"), 60)
            if first["kind"] == "bench-growth-stopped":
                raise RunFailed(f"the first viewer window failed: {first.get('reason')}")
            time.sleep(s.settle_s)
            after_first = machine.sample_tree(started.pid)
            server.release(GO_GROWTH)
            done = wait_report(started, server, report_of_kind("bench-growth-done", "bench-growth-stopped"),
                               30 + 10 * s.viewers)
            if done["kind"] == "bench-growth-stopped":
                raise RunFailed(f"viewer window {done.get('at')} failed: {done.get('reason')}")
            time.sleep(s.settle_s)
            after_all = machine.sample_tree(started.pid)
            first_mib = sum(p.pss_kib for p in after_first) / 1024
            all_mib = sum(p.pss_kib for p in after_all) / 1024
            outcome.update({
                "first_window_closed": first.get("closed"),
                "pss_after_first_mib": first_mib,
                "processes_after_first": len(after_first),
                "pss_after_all_mib": all_mib,
                "processes_after_all": len(after_all),
                "growth_mib": all_mib - first_mib,
                "growth_per_window_kib": (all_mib - first_mib) * 1024 / max(1, s.viewers - 1),
            })
            return outcome
        finally:
            self._end_run(started, server, bus, home)


    def day(self, contender: Contender) -> dict:
        """A compressed working day on the demo page: PSS and processes after
        load, at every checkpoint and at the end."""
        s = self.settings
        home = FreshHome(self.workdir)
        bus = SessionBus()
        config = page_config(contender, s, "day")
        server = BenchServer(config).start()
        tag = f"day-{contender.name}"
        notifications = None
        started = None

        def sample(label: str, step: int, begun: float) -> dict:
            time.sleep(s.settle_s)
            return {"at": label, "step": step, "elapsed_s": round(time.monotonic() - begun, 1),
                    **tree_memory(started.pid)}

        try:
            notifications = NotificationServer(bus, self.logs, tag)
            if s.quiet_timeout_s > 0:
                machine.wait_until_quiet(s.quiet_threshold, s.quiet_timeout_s)
            started = Started(contender, server, self.display, bus, home, self.logs, tag)
            server.click = lambda: self.display.click_window_of(started.pid)
            wait_report(started, server, "bench-load", s.start_timeout_s)
            begun = time.monotonic()
            samples = [sample("after load", 0, begun)]
            server.release(GO)
            for step in config["checkpoints"]:
                path = f"{CHECKPOINT}{step}"
                wait_for(started, lambda t, path=path: self._checkpoint_or_stop(server, path, t), 60 + step)
                samples.append(sample(f"after {step:,} steps", step, begun))
                server.release(path)
            wait_report(started, server, report_of_kind("bench-day-done", "bench-day-stopped"), 120)
            samples.append(sample("at the end", s.day_steps, begun))
            first = next((x for x in samples if x["step"] == s.day_checkpoint_every), None)
            last = samples[-1]
            return {
                "contender": contender.name,
                "steps": s.day_steps,
                "viewer_every": config["dayViewerEvery"],
                "samples": samples,
                "growth_percent": (last["pss_mib"] / first["pss_mib"] - 1) * 100 if first else None,
            }
        finally:
            self._end_run(started, server, bus, home, notifications)

    def hidden(self, contender: Contender, hidden_s: float) -> dict:
        """PSS of the whole tree on the demo page after load, after its window
        was minimised for `hidden_s`, and after it was brought back."""
        s = self.settings
        home = FreshHome(self.workdir)
        bus = SessionBus()
        server = BenchServer(page_config(contender, s, "hidden")).start()
        started = None

        def sample(label: str) -> dict:
            return {"at": label, **tree_memory(started.pid)}

        try:
            if s.quiet_timeout_s > 0:
                machine.wait_until_quiet(s.quiet_threshold, s.quiet_timeout_s)
            started = Started(contender, server, self.display, bus, home, self.logs, f"hidden-{contender.name}")
            wait_report(started, server, "bench-load", s.start_timeout_s)
            time.sleep(s.settle_s)
            samples = [sample("visible")]
            windows = self.display.minimize_windows_of(started.pid)
            if not windows:
                raise RunFailed("no window to minimise")
            time.sleep(hidden_s)
            started.check_alive()
            samples.append(sample(f"after {hidden_s:g} s minimised"))
            self.display.restore_windows(windows)
            time.sleep(s.settle_s)
            samples.append(sample("shown again"))
            return {"contender": contender.name, "hidden_s": hidden_s, "samples": samples,
                    "hidden_ratio": samples[1]["pss_mib"] / samples[0]["pss_mib"],
                    "hidden_anonymous_ratio": samples[1]["anonymous_mib"] / samples[0]["anonymous_mib"]}
        finally:
            self._end_run(started, server, bus, home)

    @staticmethod
    def _end_run(started, server, bus, home, *others) -> None:
        """Stops what a run started, the contender first, and removes its home."""
        for running in (started, *others, server, bus):
            if running is not None:
                running.stop()
        home.remove()

    @staticmethod
    def _checkpoint_or_stop(server: BenchServer, path: str, timeout: float):
        stopped = [r for r in server.demo.reports if r.get("kind") == "bench-day-stopped"]
        if stopped:
            raise RunFailed(f"the working day stopped at step {stopped[0].get('at')}: {stopped[0].get('reason')}")
        return server.demo.wait_for_request(path, timeout=timeout)


# The whole bench


def describe(tag: str, outcome: dict) -> str:
    """One line on a finished run, for the log."""
    text = (f"{tag}: first request {outcome['first_request_ms']:.0f} ms, load {outcome['load_ms']:.0f} ms, "
            f"PSS {outcome['pss_mib']:.0f} MiB in {outcome['processes']}, "
            f"idle CPU {outcome['idle_cpu_ms']:.0f} ms, ")
    other = max(outcome["other_cores_start"], outcome.get("other_cores_bridge", 0.0))
    text += f"others used {other:.2f} cores"
    if outcome["foreign_engine_processes"]:
        text += f", {outcome['foreign_engine_processes']} processes of other programs on the engine"
    return text + (" (disturbed)" if outcome["disturbed"] else "")


def available_contenders(args: argparse.Namespace) -> dict[str, Contender]:
    program = Path(args.program)
    floor_exe = Path(args.floor)
    # The program draws without accelerated compositing where the machine has
    # no GPU render node, and runs pages in the engine's sandbox: its floor is
    # the bare window that does both (floor-sandbox).
    gpu = bool(glob("/dev/dri/renderD*"))
    # The bare window as the program draws, with the program's page sandbox.
    as_the_program = ["--sandbox"] if gpu else ["--no-accel", "--sandbox"]
    available = {
        "kestrow": kestrow(program, "kestrow", "kestrow desktop as built, environment untouched",
                           "floor-sandbox"),
        "kestrow-comp": kestrow(program, "kestrow-comp",
                                "kestrow desktop with WEBKIT_FORCE_COMPOSITING_MODE=1", "floor",
                                {"WEBKIT_FORCE_COMPOSITING_MODE": "1"}),
        "kestrow-nocomp": kestrow(program, "kestrow-nocomp",
                                  "kestrow desktop with WEBKIT_DISABLE_COMPOSITING_MODE=1", "floor-nocomp",
                                  {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}),
        "floor": floor(floor_exe, "floor", "bare GtkWindow + WebKitWebView, engine defaults", "", []),
        "floor-nocomp": floor(floor_exe, "floor-nocomp",
                              "bare window, hardware-acceleration-policy NEVER", "floor", ["--no-accel"]),
        # The engine's page sandbox, which the program turns on, costs start-up
        # time and processes of its own: this floor pays it too.
        "floor-sandbox": floor(floor_exe, "floor-sandbox", "bare window with the engine's page sandbox, "
                               "drawing as the program does", "floor-nocomp" if not gpu else "floor",
                               as_the_program),
        # The stand-in application does more where it finds the program's page
        # interface (its desktop panel, a number field among it): this floor
        # offers the page that interface, so the application's own share of a
        # difference shows apart from the program's.
        "floor-sandbox-app": floor(floor_exe, "floor-sandbox-app", "floor-sandbox whose page finds the "
                                   "program's page interface, answered by the floor's constant scheme",
                                   "floor-sandbox", as_the_program, desktop_interface=True),
    }
    # The engine's memory settings tried on the program as built, through the
    # trace library (see startup_trace.c): for choosing them by measurement.
    library = floor_exe.with_name(trace.LIBRARY_NAME)
    nocomp = "floor" if gpu else "floor-nocomp"
    for name, description, variables in [
        ("kestrow-document-viewer", "the cache model DOCUMENT_VIEWER",
         {"KESTROW_BENCH_CACHE_MODEL": "document-viewer"}),
        ("kestrow-document-browser", "the cache model DOCUMENT_BROWSER",
         {"KESTROW_BENCH_CACHE_MODEL": "document-browser"}),
        ("kestrow-web-browser", "the cache model WEB_BROWSER", {"KESTROW_BENCH_CACHE_MODEL": "web-browser"}),
        ("kestrow-memory-limit", f"a web process memory limit of {args.memory_limit} MiB",
         {"KESTROW_BENCH_MEMORY_LIMIT_MIB": str(args.memory_limit)}),
        ("kestrow-swipe", "swipe navigation on, as with a touchpad", {"KESTROW_BENCH_SWIPE": "on"}),
    ]:
        available[name] = kestrow(program, name, f"kestrow desktop with {description}", nocomp,
                                  {"LD_PRELOAD": str(library), **variables})
    chromium_exe = find_chromium()
    if chromium_exe:
        available["chromium"] = chromium(chromium_exe, "floor")
    return available


def build_contenders(args: argparse.Namespace,
                     available: dict[str, Contender]) -> tuple[list[Contender], list[str]]:
    notes = []
    if args.contenders:
        wanted = args.contenders.split(",")
    elif args.smoke:
        wanted = ["kestrow", "floor", "floor-nocomp", "floor-sandbox", "floor-sandbox-app"]
    else:
        wanted = ["kestrow", "kestrow-comp", "floor", "floor-nocomp", "floor-sandbox", "floor-sandbox-app", "chromium"]
    chosen = []
    for name in wanted:
        if name == "chromium" and name not in available:
            notes.append("chromium: not installed (scripts/bench --with-chromium installs Debian's)")
            continue
        if name not in available:
            raise SystemExit(f"unknown contender {name!r}; known: {', '.join(available)}")
        chosen.append(available[name])
    for contender in chosen:
        executable = contender.launch("http://127.0.0.1:1/", Path("/")).argv[0]
        if not Path(executable).is_file():
            raise SystemExit(f"{contender.name}: {executable} does not exist (build it first: scripts/bench)")
    return chosen, notes


def machine_facts() -> dict:
    def package_version(name: str) -> str | None:
        result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], capture_output=True, text=True)
        return result.stdout.strip() or None

    with open("/proc/cpuinfo") as cpuinfo:
        cpu = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")), "?")
    return {
        "date": datetime.now(timezone.utc).isoformat(timespec="seconds"),
        "cpu": cpu,
        "cpus": machine.CPU_COUNT,
        "kernel": platform.release(),
        "webkitgtk": package_version("libwebkit2gtk-4.1-0"),
        "gtk": package_version("libgtk-3-0"),
        "chromium": package_version("chromium"),
        "render_nodes": sorted(glob("/dev/dri/renderD*")),
        "load_average": os.getloadavg(),
    }


def finish(results: dict) -> None:
    entries = results["contenders"]
    for entry in entries.values():
        entry["summary"] = {key: figure.as_json() for key, figure in report.summarise(entry["runs"]).items()}
        entry["breakdown"] = report.breakdown(entry["runs"])
        others = [run["other_cores_start"] for run in entry["runs"]]
        entry["other_cores_median"] = report.spread(others).median if others else None
    # Each entry's figures divided by its reference's, and by the sandboxed
    # floors' where it has them.
    for reference_field, ratio_field in (("reference", "ratio"), ("sandboxed_reference", "ratio_sandboxed"),
                                         ("app_reference", "ratio_app")):
        for entry in entries.values():
            reference = entries.get(entry.get(reference_field, ""))
            if reference is None:
                continue
            for key, figure in entry["summary"].items():
                base = reference["summary"].get(key)
                if base and base["median"]:
                    figure[ratio_field] = figure["median"] / base["median"]


def smoke_problems(results: dict, contenders: list[Contender], pages: list[str], traced: bool,
                   runs_asked: int) -> list[str]:
    problems = []
    for page in pages:
        for contender in [contender for contender in contenders if runs_on(contender, page)]:
            name = entry_name(contender.name, page)
            entry = results["contenders"][name]
            if not entry["runs"]:
                # None is right only when none were asked for (--runs 0).
                if runs_asked > 0:
                    problems.append(f"{name}: no complete run ({'; '.join(entry['failures']) or 'no failure told'})")
                continue
            needed = ["first_request_ms", "load_ms", "first_screen_ms", "pss_mib", "processes", "idle_cpu_ms"]
            if page == "demo" and contender.bridge != "none":
                needed += ["bridge_p50_us", "bridge_p99_us"]
            if page == "demo" and contender.events != "none":
                needed.append("event_ms")
            missing = [key for key in needed if key not in entry["summary"]]
            if missing:
                problems.append(f"{name}: no figure for {', '.join(missing)}")
            expects_listening = page == "demo" and (contender.bridge == "kestrow" or contender.desktop_interface)
            if expects_listening and not all(run.get("application_listening") for run in entry["runs"]):
                problems.append(f"{name}: the application did not listen through the page interface")
            if traced and not all(run.get("trace_steps_ms", {}).get("load-uri") for run in entry["runs"]):
                problems.append(f"{name}: the start-up trace saw no first load")
    growth = results.get("growth")
    if growth is not None and "error" in growth:
        problems.append(f"growth: {growth['error']}")
    # The program opens viewer windows on a click: none opening means the
    # bench's click no longer reaches the page.
    if growth is not None and growth.get("available") is False:
        problems.append(f"growth: {growth['reason']}")
    for day in results.get("days", []):
        if "error" in day:
            problems.append(f"working day of {day['contender']}: {day['error']}")
    for hidden in results.get("hidden", []):
        if "error" in hidden:
            problems.append(f"hidden window of {hidden['contender']}: {hidden['error']}")
    return problems


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true",
                        help="one short run of kestrow and both floors: checks that the bench works, "
                        "asserts no numbers")
    parser.add_argument("--runs", type=int, help="runs per contender (default 7; 1 with --smoke)")
    parser.add_argument("--quiet-timeout", type=float,
                        help="longest wait for an idle machine before each start, in seconds (default 120)")
    parser.add_argument("--attempts", type=int,
                        help="tries of a run that other processes disturbed before it is kept, flagged "
                        "(default 4)")
    parser.add_argument("--contenders", help="comma-separated: kestrow, kestrow-comp, kestrow-nocomp, "
                        "kestrow-document-viewer, kestrow-document-browser, kestrow-web-browser, kestrow-memory-limit, "
                        "kestrow-swipe, "
                        "floor, floor-nocomp, floor-sandbox, floor-sandbox-app, chromium")
    parser.add_argument("--no-growth", action="store_true", help="skip the viewer-window growth part")
    parser.add_argument("--pages", help="comma-separated: demo (the stand-in application), swagger (Swagger UI, "
                        "from --swagger-dir); default both, demo with --smoke")
    parser.add_argument("--swagger-dir", help="npm's swagger-ui-dist folder (scripts/bench installs it)")
    parser.add_argument("--day", help="comma-separated contenders for the working day (default kestrow; "
                        "'none' skips it)")
    parser.add_argument("--day-steps", type=int, help="steps of the working day (default 3000; 30 with --smoke)")
    parser.add_argument("--day-kinds", help=f"comma-separated, what the day's steps do in turn (default "
                        f"{','.join(DAY_KINDS)})")
    parser.add_argument("--day-viewer-every", type=int,
                        help="a viewer window every this many steps of the day (default 50; 0 for none)")
    parser.add_argument("--hidden", help="comma-separated contenders whose memory is measured visible, after their "
                        "window was minimised for --hidden-wait seconds, and shown again (default none)")
    parser.add_argument("--hidden-wait", type=float, default=70.0,
                        help="how long --hidden keeps the window minimised (default 70: the program gives "
                        "memory back after a minute out of sight)")
    parser.add_argument("--memory-limit", type=int, default=400,
                        help="the web process memory limit (MiB) of the kestrow-memory-limit contender")
    parser.add_argument("--trace", action="store_true",
                        help="preload the start-up trace into every start and report its steps "
                        "(adds a little to every start: compare traced runs with traced runs)")
    parser.add_argument("--program", required=True, help="the kestrow-desktop executable")
    parser.add_argument("--floor", required=True, help="the bench-floor executable")
    parser.add_argument("--output", required=True, help="where to write the JSON results")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs) afterwards")
    args = parser.parse_args(argv)

    settings = SMOKE if args.smoke else FULL
    overrides = {"runs": args.runs, "quiet_timeout_s": args.quiet_timeout, "attempts": args.attempts,
                 "day_steps": args.day_steps, "day_viewer_every": args.day_viewer_every,
                 "day_kinds": tuple(args.day_kinds.split(",")) if args.day_kinds else None}
    if args.day_steps:
        overrides["day_checkpoint_every"] = max(1, args.day_steps // 3)
    settings = Settings(**{**asdict(settings), **{k: v for k, v in overrides.items() if v is not None}})
    available = available_contenders(args)
    contenders, notes = build_contenders(args, available)
    pages = (args.pages.split(",") if args.pages else ["demo"] if args.smoke else list(PAGES))
    unknown = [page for page in pages if page not in PAGES]
    if unknown:
        raise SystemExit(f"unknown page {', '.join(unknown)}; known: {', '.join(PAGES)}")
    if "swagger" in pages and not (args.swagger_dir and Path(args.swagger_dir, "swagger-ui-bundle.js").is_file()):
        raise SystemExit("the swagger page needs --swagger-dir with npm's swagger-ui-dist (scripts/bench installs it)")
    day_names = [] if args.day == "none" else (args.day.split(",") if args.day else ["kestrow"])
    day_contenders = []
    for name in day_names:
        if name not in available:
            raise SystemExit(f"unknown contender for the working day: {name!r}")
        day_contenders.append(available[name])
    hidden_contenders = []
    for name in (args.hidden.split(",") if args.hidden else []):
        if name not in available:
            raise SystemExit(f"unknown contender for the hidden window: {name!r}")
        hidden_contenders.append(available[name])
    trace_library = Path(args.floor).with_name(trace.LIBRARY_NAME) if args.trace else None
    if trace_library is not None and not trace_library.is_file():
        raise SystemExit(f"{trace_library} does not exist (scripts/bench builds it)")
    output = Path(args.output)
    previous = None
    if output.is_file():
        try:
            previous = json.loads(output.read_text(encoding="utf-8"))
        except ValueError:
            previous = None

    workdir = Path(tempfile.mkdtemp(prefix="kestrow-bench-"))
    results: dict = {
        "meta": {**machine_facts(), "mode": "smoke" if args.smoke else "full", "settings": asdict(settings)},
        "contenders": {entry_name(c.name, page): {
            "description": c.description + ("" if page == "demo" else f", on the {page} page"),
            "reference": entry_name(c.reference, page) if c.reference else "", "page": page,
            # The program as built is also compared with the floor that
            # draws the same way and runs its pages in the same sandbox.
            "sandboxed_reference": entry_name("floor-sandbox", page) if c.name == "kestrow" else "",
            # ... and with that floor when its page runs the application as the program's does.
            "app_reference": entry_name("floor-sandbox-app", page) if c.name == "kestrow" else "",
            "runs": [], "discarded": [], "failures": []}
            for page in pages for c in contenders if runs_on(c, page)},
        "notes": notes,
    }
    display = Display(workdir)
    bench = Bench(settings, workdir, display, trace_library, Path(args.swagger_dir) if args.swagger_dir else None)
    failed = False
    try:
        # A B A B ...: a drift of the machine over time touches every contender alike.
        for iteration in range(1, settings.runs + 1):
            for page, contender in [(page, contender) for page in pages for contender in contenders
                                    if runs_on(contender, page)]:
                name = entry_name(contender.name, page)
                entry = results["contenders"][name]
                for attempt in range(1, settings.attempts + 1):
                    tag = f"{name.replace('/', '-')}-{iteration}-{attempt}"
                    try:
                        outcome = bench.run(contender, tag, page)
                    except (RunFailed, TimeoutError, OSError) as error:
                        entry["failures"].append(f"{tag}: {error}")
                        log(f"{tag}: failed: {error}")
                        failed = True
                        break
                    other = max(outcome["other_cores_start"], outcome.get("other_cores_bridge", 0.0))
                    outcome["disturbed"] = other > settings.disturbed_cores or (
                        settings.foreign_engines_disturb and outcome["foreign_engine_processes"] > 0)
                    log(describe(tag, outcome))
                    if not outcome["disturbed"] or attempt == settings.attempts:
                        entry["runs"].append(outcome)
                        break
                    entry["discarded"].append(outcome)

        program = next((c for c in contenders if c.name == "kestrow"), None)
        if program is not None and not args.no_growth:
            try:
                results["growth"] = bench.growth(program)
            except (RunFailed, TimeoutError, OSError) as error:
                results["growth"] = {"error": str(error)}
                failed = True
        results["days"] = []
        for contender in day_contenders:
            try:
                results["days"].append(bench.day(contender))
            except (RunFailed, TimeoutError, OSError) as error:
                results["days"].append({"contender": contender.name, "error": str(error)})
                failed = True
        if hidden_contenders:
            results["hidden"] = []
        for contender in hidden_contenders:
            try:
                results["hidden"].append(bench.hidden(contender, args.hidden_wait))
            except (RunFailed, TimeoutError, OSError) as error:
                results["hidden"].append({"contender": contender.name, "error": str(error)})
                failed = True
    finally:
        display.stop()

    finish(results)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(json.dumps(results, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")

    print(report.format_table(results, previous))
    print(report.format_quality(results))
    growth = results.get("growth")
    if growth:
        print(report.format_growth(growth))
    for day in results.get("days", []):
        print(report.format_day(day))
    for hidden in results.get("hidden", []):
        print(report.format_hidden(hidden))
    if args.trace:
        print(report.format_trace(results))
    print(f"\nResults: {output}")

    problems = smoke_problems(results, contenders, pages, args.trace, settings.runs)
    for problem in problems:
        log(f"problem: {problem}")
    if args.keep or failed or problems:
        log(f"work folder (logs): {workdir}")
    else:
        import shutil
        shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed or problems else 0


if __name__ == "__main__":
    sys.exit(main())
