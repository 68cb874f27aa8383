#!/usr/bin/env python3
"""What the user waits for, side by side with a peer: from the key press (or the peer's launch) to
the first pixel of the overlay on the X screen, for Tarnwick and for Flameshot, timed by one X
client (pixelwatch) on one clock in one world.

For each size (1024x768 and 3840x2160) it starts the capture bench's world (Xvfb, Wine prefix,
virtual desktop of that size, the busy screen), starts Tarnwick with its trace, and on the same
display a private session bus with Flameshot's daemon, as a desktop session starts them. Then it
takes rounds, each after the capture bench's quiet pause: pixelwatch presses Print Screen and waits
for a pixel of Tarnwick's magnifier strip to change; pixelwatch runs `flameshot gui` and waits for
the same pixel to dim. Each overlay is closed with Esc before the next round. The order of the two
alternates from round to round. Because Wine's QueryPerformanceCounter reads the clock pixelwatch
stamps with, Tarnwick's trace places its own steps (the key's arrival, the snapshot, the end of the
first paint) on the same time line.

  bench/peer/peer_bench.py --build-win32 build/win32 --pixelwatch build/bench-peer/pixelwatch
"""

from __future__ import annotations

import argparse
import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "capture"))

from capture_bench import IDLE_MS  # noqa: E402
from tracelog import Trace, captures, median  # noqa: E402
from world import BenchWorld  # noqa: E402

from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import wait_for  # noqa: E402

SIZES = ((1024, 768), (3840, 2160))
# Key to first pixel, Tarnwick over Flameshot: at least twice as quick on a small screen, 1.6 times
# on a 4K one.
GOALS = {(1024, 768): 0.5, (3840, 2160): 0.625}

# Where the magnifier's position strip lies for a pointer at (x, y), from core/overlay_aids.h: the
# box starts kMagnifierGap (20) right of and below the pointer when it fits there, with a border of
# one pixel around a view of 120 x 120 and the strip below the view. The watched pixel is near the
# strip's left end, clear of its centred text, so it turns the strip's dark ground.
STRIP_FROM_POINTER = (20 + 1 + 2, 20 + 1 + 120 + 4)
# Flameshot dims the whole screen; a pixel brighter than this changes under both overlays.
BRIGHT = 3 * 160


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


OUTPUT = {"format": "text"}


def figure(name: str, ratio: float, goal: float | None) -> str:
    if goal is None:
        return f"{name}: ratio {ratio:.3f} (no goal)"
    if OUTPUT["format"] == "goals":
        return f"GOAL|{name}|{ratio:.3f}|{goal:g}"
    verdict = "" if ratio <= goal + 1e-9 else "   <-- misses"
    return f"{name}: ratio {ratio:.3f} (goal <= {goal:g}){verdict}"


def parse_results(lines: list[str]) -> dict[str, int | str]:
    values: dict[str, int | str] = {}
    for line in lines:
        key, sep, value = line.strip().partition("=")
        if sep:
            values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values


class Pixelwatch:
    """The X client: a key press or a launch, then one pixel polled until it changes."""

    def __init__(self, exe: Path, display: str, x: int, y: int):
        self.exe = str(exe)
        self.env = dict(os.environ, DISPLAY=display)
        self.x, self.y = x, y

    def key(self, keysym: str, timeout: float = 20) -> dict:
        result = subprocess.run([self.exe, "--timeout", str(timeout), str(self.x), str(self.y), "key", keysym],
                                env=self.env, capture_output=True, text=True, timeout=timeout + 10)
        if result.returncode != 0:
            raise RuntimeError(f"pixelwatch key {keysym}: exit {result.returncode}: {result.stderr.strip()}")
        return parse_results(result.stdout.splitlines())

    def launch(self, command: list[str], env: dict[str, str], close, timeout: float = 20) -> dict:
        """Runs `command` and returns once the pixel changed and `close()` has made the command end."""
        process = subprocess.Popen([self.exe, "--timeout", str(timeout), str(self.x), str(self.y), "launch", *command],
                                   env={**self.env, **env}, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = []
        try:
            for line in process.stdout:
                lines.append(line)
                if line.strip() == "done=1":
                    break
            values = parse_results(lines)
            if "seen_ns" in values:
                close()
            rest, errors = process.communicate(timeout=timeout + 60)
        except BaseException:
            process.kill()
            process.wait()
            # The command is pixelwatch's child and outlives it.
            child = parse_results(lines).get("child_pid")
            if isinstance(child, int):
                try:
                    os.kill(child, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            raise
        if process.returncode != 0 or "seen_ns" not in values:
            raise RuntimeError(f"pixelwatch launch {command[0]}: exit {process.returncode}: {errors.strip()}")
        values.update(parse_results(rest.splitlines()))
        # A command that had to be stopped was not closed: what it showed may still be on the screen.
        if values.get("child_status") != 0:
            raise RuntimeError(f"{' '.join(command)} did not end when closed (status {values.get('child_status')}):"
                               f" {errors.strip()}")
        return values


class Flameshot:
    """The peer, started as a desktop session starts it: a session bus of its own, the daemon on
    it, and `flameshot gui` for each capture. Only what this object started is stopped."""

    NAME = "org.flameshot.Flameshot"

    def __init__(self, run_dir: Path, display: str):
        self.dir = Path(run_dir) / "flameshot"
        home = self.dir / "home"
        runtime = self.dir / "runtime"
        for d in (home, runtime):
            d.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        self.socket = self.dir / "bus.sock"
        self.env = {
            "DISPLAY": display, "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_CACHE_HOME": str(home / ".cache"), "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_RUNTIME_DIR": str(runtime), "XDG_SESSION_TYPE": "x11", "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.socket}",
        }
        self.bus: subprocess.Popen | None = None
        self.daemon: subprocess.Popen | None = None

    @staticmethod
    def version() -> str:
        result = subprocess.run(["flameshot", "--version"], capture_output=True, text=True, timeout=30,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        first = (result.stdout or result.stderr).strip().splitlines()
        return first[0] if first else "Flameshot"

    def start(self) -> None:
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(self.env)
        with open(self.dir / "bus.log", "wb") as log_file:
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}"],
                                        env=env, stdout=log_file, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        wait_for(lambda: self.socket.exists() or self.bus.poll() is not None, timeout=30, what="the session bus")
        if self.bus.poll() is not None:
            raise RuntimeError(f"dbus-daemon ended at once: {(self.dir / 'bus.log').read_text()[-500:]}")
        with open(self.dir / "daemon.log", "wb") as log_file:
            self.daemon = subprocess.Popen(["flameshot"], env=env, stdout=log_file, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL)
        wait_for(lambda: self.daemon.poll() is not None or self.owned(), timeout=60,
                 what="Flameshot's daemon on the bus")
        if self.daemon.poll() is not None:
            raise RuntimeError(f"Flameshot's daemon ended: {(self.dir / 'daemon.log').read_text()[-500:]}")

    def owned(self) -> bool:
        result = subprocess.run(["dbus-send", f"--bus={self.env['DBUS_SESSION_BUS_ADDRESS']}", "--print-reply",
                                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.NameHasOwner", f"string:{self.NAME}"],
                                capture_output=True, text=True, timeout=30)
        return "boolean true" in result.stdout

    def pids(self) -> list[int]:
        return [p.pid for p in (self.bus, self.daemon) if p and p.poll() is None]

    def stop(self) -> None:
        for process in (self.daemon, self.bus):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.daemon = self.bus = None


@dataclass
class SizeRun:
    width: int
    height: int
    pointer: tuple[int, int] = (0, 0)
    pixel: tuple[int, int] = (0, 0)
    ours: list[int] = field(default_factory=list)  # key -> first pixel, us
    peer: list[int] = field(default_factory=list)  # launch -> first pixel, us
    # Tarnwick's steps on the same time line (us from the key): the key's arrival in the program,
    # the snapshot taken, the first paint ended; and the first paint's end to the pixel.
    steps: dict[str, list[int]] = field(default_factory=dict)

    @property
    def label(self) -> str:
        return f"{self.width}x{self.height}"


def choose_point(shot, width: int, height: int) -> tuple[tuple[int, int], tuple[int, int]]:
    """A pointer place with the magnifier below and right of it, whose watched strip pixel is bright
    on the busy screen (so both overlays change it), near a quarter of the way into the screen."""
    dx, dy = STRIP_FROM_POINTER
    x0, y0 = width // 4, height // 4
    for step in range(0, 200):
        for px, py in ((x0 + step, y0), (x0, y0 + step), (x0 + step, y0 + step)):
            r, g, b = shot.pixel(px + dx, py + dy)
            if r + g + b >= BRIGHT:
                return (px, py), (px + dx, py + dy)
    raise RuntimeError("no bright pixel for the magnifier's strip near a quarter of the screen")


def quiet_pause(world: BenchWorld, peer: Flameshot) -> None:
    # Each capture starts from the user's pace: the program (and the peer) idle for seconds first,
    # as in the capture bench's rounds; then the X server and every process of both must be quiet.
    time.sleep(IDLE_MS / 1000)
    world.wait_quiet(also=peer.pids())


def tarnwick_run(world: BenchWorld, trace: Trace, watch: Pixelwatch, peer: Flameshot, pointer: tuple[int, int],
                 run: SizeRun | None) -> None:
    # The magnifier opens at the pointer, so the pointer decides where the watched strip is.
    world.screen.move(*pointer)
    world.focus_desktop()
    quiet_pause(world, peer)
    done = trace.count("counts")
    painted = trace.count(EVENTS.overlay_first_painted)
    result = watch.key("Print")
    trace.wait_count(EVENTS.overlay_first_painted, painted + 1, 30)
    # Esc abandons the capture; the overlay unloads and traces its counts.
    world.screen.key("Escape")
    lines = trace.wait_count("counts", done + 1, 30)
    capture = captures(lines)[done]
    key_us = result["trigger_ns"] / 1000
    seen_us = result["seen_ns"] / 1000
    steps = (EVENTS.print_screen_key, EVENTS.snapshot_taken, EVENTS.overlay_first_painted)
    stamps = {name: next((l.us for l in capture if l.name == name), None) for name in steps}
    if None in stamps.values():
        raise RuntimeError(f"the capture's trace lacks a step: {[l.name for l in capture]}")
    # One clock for both: the key's arrival must lie between the press and the pixel.
    arrival = stamps[EVENTS.print_screen_key]
    if not key_us < arrival < seen_us:
        raise RuntimeError(f"the trace is not on pixelwatch's clock: key {key_us:.0f}, arrival {arrival},"
                           f" pixel {seen_us:.0f} (us)")
    if run is None:
        return
    run.ours.append(round(seen_us - key_us))
    for name, us in stamps.items():
        run.steps.setdefault(f"key -> {name}", []).append(round(us - key_us))
    painted_us = stamps[EVENTS.overlay_first_painted]
    run.steps.setdefault(f"{EVENTS.overlay_first_painted} -> pixel", []).append(round(seen_us - painted_us))


def flameshot_run(world: BenchWorld, watch: Pixelwatch, peer: Flameshot, run: SizeRun | None) -> None:
    quiet_pause(world, peer)
    # Flameshot's capture window takes the keyboard itself; Esc closes it, which ends `flameshot gui`.
    result = watch.launch(["flameshot", "gui"], peer.env, close=lambda: world.screen.key("Escape"))
    if run is not None:
        run.peer.append(round((result["seen_ns"] - result["trigger_ns"]) / 1000))


def measure_size(args, width: int, height: int) -> SizeRun:
    run = SizeRun(width, height)
    build = Path(args.build_win32)
    world = BenchWorld(build, Path(args.work_dir) / f"peer-{width}x{height}", width, height, log=log)
    log(f"== {run.label}: world")
    world.start()
    peer = Flameshot(world.run_dir, world.xvfb.name)
    try:
        world.spawn(build / "bench-probes" / "busy_screen.exe")
        world.wait_window("TarnwickBusyScreen")
        trace = Trace(world.run_dir / "trace.txt")
        world.start_program(build / "tarnwick.exe", trace.path)
        peer.start()
        world.wait_quiet(also=peer.pids())
        run.pointer, run.pixel = choose_point(world.screen.grab(), width, height)
        watch = Pixelwatch(Path(args.pixelwatch), world.xvfb.name, *run.pixel)
        log(f"== {run.label}: pointer at {run.pointer}, watching {run.pixel}")
        # One untimed run of each first: it pages in the code of both, which their users' first
        # capture pays once.
        tarnwick_run(world, trace, watch, peer, run.pointer, None)
        flameshot_run(world, watch, peer, None)
        log(f"== {run.label}: {args.runs} rounds")
        for i in range(args.runs):
            sides = [lambda: tarnwick_run(world, trace, watch, peer, run.pointer, run),
                     lambda: flameshot_run(world, watch, peer, run)]
            for side in sides if i % 2 == 0 else reversed(sides):
                side()
            log(f"  round {i + 1}: Tarnwick {run.ours[-1] / 1000:.1f} ms, Flameshot {run.peer[-1] / 1000:.1f} ms")
    finally:
        peer.stop()
        world.stop()
    return run


def quartiles(values: list[int]) -> str:
    ordered = sorted(values)
    q = lambda f: ordered[min(len(ordered) - 1, int(f * len(ordered)))] / 1000  # noqa: E731
    return f"{q(0.25):.1f}-{q(0.75):.1f}"


def report(runs: list[SizeRun], peer_name: str) -> list[str]:
    out = [f"== key to first pixel: Tarnwick (Print Screen -> magnifier's strip) and {peer_name} (daemon running;",
           "   `flameshot gui` -> its dimming), median ms of the rounds (quartiles), one X client polling one pixel",
           f"{'screen':<10} {'Tarnwick':>9} {'quartiles':>12} {'Flameshot':>10} {'quartiles':>12} {'ratio':>6}"]
    for r in runs:
        out.append(f"{r.label:<10} {median(r.ours) / 1000:9.1f} {quartiles(r.ours):>12} {median(r.peer) / 1000:10.1f}"
                   f" {quartiles(r.peer):>12} {median(r.ours) / median(r.peer):6.3f}")
    out.append("")
    out.append("== Tarnwick's steps on the same clock (its trace), median ms: from the key to each step, and from")
    out.append("   the end of the first paint to the pixel")
    names = list(runs[0].steps)
    heads = [n.replace("key -> ", "to ") for n in names]
    out.append(f"{'screen':<10} " + "  ".join(heads))
    for r in runs:
        cells = (f"{median(r.steps[n]) / 1000:{len(h)}.1f}" for n, h in zip(names, heads))
        out.append(f"{r.label:<10} " + "  ".join(cells))
    out.append("")
    for r in runs:
        out.append(figure(f"key to first pixel against Flameshot {r.label}", median(r.ours) / median(r.peer),
                          GOALS[(r.width, r.height)]))
    for r in runs:
        painted = median(r.steps[f"key -> {EVENTS.overlay_first_painted}"])
        out.append(figure(f"key to first pixel against the trace's first paint {r.label}",
                          median(r.ours) / painted, None))
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-win32", required=True, help="the win32 build folder (tarnwick.exe, probes)")
    parser.add_argument("--pixelwatch", required=True, help="the X client, built from bench/peer/pixelwatch.c")
    parser.add_argument("--work-dir", help="scratch folder (default: <build-win32>/bench-peer)")
    parser.add_argument("--runs", type=int, default=11, help="timed rounds per size")
    parser.add_argument("--size", action="append", help="only this size, as WxH (default: both)")
    parser.add_argument("--format", choices=("text", "goals"), default="text")
    args = parser.parse_args()
    OUTPUT["format"] = args.format
    args.work_dir = args.work_dir or str(Path(args.build_win32) / "bench-peer")
    sizes = [s for s in SIZES if not args.size or f"{s[0]}x{s[1]}" in args.size]
    started = time.monotonic()
    name = Flameshot.version()
    runs = [measure_size(args, w, h) for w, h in sizes]
    log(f"== done in {time.monotonic() - started:.0f} s")
    print("\n".join(report(runs, name)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
