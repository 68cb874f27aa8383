#!/usr/bin/env python3
"""What the user waits for, side by side with two peers: from the key press (or the peer's launch)
to the first pixel of the overlay on the X screen, for Tarnwick, Flameshot and Ksnip, timed by one X
client (pixelwatch) on one clock in one world.

For each size (1024x768 and 3840x2160) it starts the capture bench's world (Xvfb, Wine prefix,
virtual desktop of that size, the busy screen), starts Tarnwick with its trace, and on the same
display a private session bus with Flameshot's daemon and Ksnip's resident instance, as a desktop
session starts them. Then it takes rounds, each run after the capture bench's quiet pause:
pixelwatch presses Print Screen and waits for a pixel of Tarnwick's magnifier strip to change;
pixelwatch runs `flameshot gui`, then `ksnip -r`, and waits for the same pixel to dim. Each overlay
is closed with Esc before the next run. The order of the three turns from round to round. Because
Wine's QueryPerformanceCounter reads the clock pixelwatch stamps with, Tarnwick's trace places its
own steps (the key's arrival, the snapshot, the end of the first paint) on the same time line.
Beside the times it reads each program's idle memory, and it can write every round's times
(--rounds) for bench/peer/plot_rounds.py.

  bench/peer/peer_bench.py --build-win32 build/win32 --pixelwatch build/bench-peer/pixelwatch
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "capture"))

from capture_bench import IDLE_MS  # noqa: E402
from tracelog import Trace, captures, median  # noqa: E402
from world import BenchWorld  # noqa: E402

import procmem  # noqa: E402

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
            # The rest through the same reader: a command that ended at once has its status in the
            # reader's buffer already, where communicate() would not look. pixelwatch stops a command
            # that does not end, so the output ends.
            rest = "".join(process.stdout)
            errors = process.stderr.read()
            process.wait(timeout=timeout + 60)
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


class Ksnip:
    """The second peer, in its resident tray mode: one instance started minimised to the tray (as a
    desktop's autostart would), and `ksnip -r` for each capture, which hands the rectangle capture
    to that instance over its single-instance socket and ends. Xvfb has no tray host, so no icon
    shows; the instance waits hidden all the same. A home of its own (its default settings, plus the
    tray mode) and a folder of its own for the instance's socket. Only what this object started is
    stopped."""

    SETTINGS = ("[Application]\nUseTrayIcon=true\nStartMinimizedToTray=true\nMinimizeToTray=true\n"
                "CloseToTray=true\n")

    def __init__(self, run_dir: Path, display: str, bus_address: str):
        self.dir = Path(run_dir) / "ksnip"
        home = self.dir / "home"
        runtime = self.dir / "runtime"
        # Its single-instance socket lives in the temporary folder, and a socket's path may hold no
        # more than 107 bytes: under a checkout's long build path Ksnip would fail to listen,
        # silently. A short folder of its own under the system's temporary folder instead.
        tmp = Path(tempfile.mkdtemp(prefix="ksnip-"))
        for d in (home / ".config" / "ksnip", runtime):
            d.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        (home / ".config" / "ksnip" / "ksnip.conf").write_text(self.SETTINGS)
        self.env = {
            "DISPLAY": display, "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_CACHE_HOME": str(home / ".cache"), "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_RUNTIME_DIR": str(runtime), "XDG_SESSION_TYPE": "x11", "QT_QPA_PLATFORM": "xcb",
            # Qt's local sockets (the single-instance server) live in the temporary folder.
            "TMPDIR": str(tmp), "DBUS_SESSION_BUS_ADDRESS": bus_address,
        }
        self.tmp = tmp
        self.instance: subprocess.Popen | None = None

    @staticmethod
    def version() -> str:
        result = subprocess.run(["ksnip", "--version"], capture_output=True, text=True, timeout=30,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        found = [l.split(":", 1)[1].strip() for l in (result.stdout + result.stderr).splitlines()
                 if l.startswith("Version:")]
        return f"Ksnip {found[0]}" if found else "Ksnip"

    def start(self) -> None:
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(self.env)
        with open(self.dir / "instance.log", "wb") as log_file:
            self.instance = subprocess.Popen(["ksnip"], env=env, stdout=log_file, stderr=subprocess.STDOUT,
                                             stdin=subprocess.DEVNULL)
        # Its single-instance server listening: a socket in its temporary folder.
        wait_for(lambda: self.instance.poll() is not None or any(p.is_socket() for p in self.tmp.iterdir()),
                 timeout=60, what="Ksnip's instance to listen")
        if self.instance.poll() is not None:
            raise RuntimeError(f"Ksnip ended at once: {(self.dir / 'instance.log').read_text()[-500:]}")

    def shown(self, world: BenchWorld) -> list[str]:
        """Ksnip's mapped windows (its capture covers the screen while it is open)."""
        return world.screen.xdotool("search", "--onlyvisible", "--class", "ksnip").split()

    def close(self, world: BenchWorld) -> None:
        # The desktop's X window has the keyboard (Tarnwick's runs give it): Esc goes to the
        # capture's window itself.
        windows = self.shown(world)
        if windows:
            world.screen.key("Escape", window=windows[-1])
        wait_for(lambda: not self.shown(world), timeout=30, what="Ksnip's capture to close")

    def pids(self) -> list[int]:
        return [self.instance.pid] if self.instance and self.instance.poll() is None else []

    def stop(self) -> None:
        if self.instance and self.instance.poll() is None:
            self.instance.terminate()
            try:
                self.instance.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.instance.kill()
                self.instance.wait()
        self.instance = None
        shutil.rmtree(self.tmp, ignore_errors=True)


@dataclass
class SizeRun:
    width: int
    height: int
    pointer: tuple[int, int] = (0, 0)
    pixel: tuple[int, int] = (0, 0)
    ksnip_pixel: tuple[int, int] = (0, 0)
    ours: list[int] = field(default_factory=list)  # key -> first pixel, us
    peer: list[int] = field(default_factory=list)  # Flameshot: launch -> first pixel, us
    ksnip: list[int] = field(default_factory=list)  # Ksnip: launch -> first pixel, us
    # Idle memory, (resident, private) bytes by name, before the first capture and after the rounds.
    memory: dict[str, dict[str, tuple[int, int]]] = field(default_factory=dict)
    wine_processes: list[str] = field(default_factory=list)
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


class Peers:
    """The peers of one world, and the session bus they share."""

    def __init__(self, run_dir: Path, display: str):
        self.flameshot = Flameshot(run_dir, display)
        self.ksnip = Ksnip(run_dir, display, self.flameshot.env["DBUS_SESSION_BUS_ADDRESS"])

    def start(self) -> None:
        self.flameshot.start()  # the session bus first, then Flameshot's daemon on it
        self.ksnip.start()

    def pids(self) -> list[int]:
        return self.flameshot.pids() + self.ksnip.pids()

    def stop(self) -> None:
        self.ksnip.stop()
        self.flameshot.stop()


def choose_ksnip_pixel(shot, pointer: tuple[int, int]) -> tuple[int, int]:
    """Ksnip's magnifier, a disc about 200 pixels across, opens below and right of the pointer and
    shows the screen undimmed, so its pixel is taken above and left of the pointer, off Ksnip's
    cross-hair lines through it, where the busy screen is bright and the dimming changes it."""
    px, py = pointer
    for d in range(30, 90):
        x, y = px - d, py - d
        r, g, b = shot.pixel(x, y)
        if r + g + b >= BRIGHT:
            return x, y
    raise RuntimeError(f"no bright pixel above and left of the pointer {pointer} for Ksnip")


def quiet_pause(world: BenchWorld, peers: Peers) -> None:
    # Each capture starts from the user's pace: the programs idle for seconds first, as in the
    # capture bench's rounds; then the X server and every process of the three must be quiet.
    time.sleep(IDLE_MS / 1000)
    world.wait_quiet(also=peers.pids())


def tarnwick_run(world: BenchWorld, trace: Trace, watch: Pixelwatch, peers: "Peers", pointer: tuple[int, int],
                 run: SizeRun | None) -> None:
    # The magnifier opens at the pointer, so the pointer decides where the watched strip is.
    world.screen.move(*pointer)
    world.focus_desktop()
    quiet_pause(world, peers)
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


def flameshot_run(world: BenchWorld, watch: Pixelwatch, peers: Peers, run: SizeRun | None) -> None:
    quiet_pause(world, peers)
    # Flameshot's capture window takes the keyboard itself; Esc closes it, which ends `flameshot gui`.
    result = watch.launch(["flameshot", "gui"], peers.flameshot.env, close=lambda: world.screen.key("Escape"))
    if run is not None:
        run.peer.append(round((result["seen_ns"] - result["trigger_ns"]) / 1000))


def ksnip_run(world: BenchWorld, watch: Pixelwatch, peers: Peers, pointer: tuple[int, int],
              run: SizeRun | None) -> None:
    # Ksnip's magnifier opens at the pointer too; its watched pixel is clear of it there.
    world.screen.move(*pointer)
    quiet_pause(world, peers)
    # `ksnip -r` ends as soon as the instance has the request; the capture is closed with Esc and
    # gone from the screen before the next run.
    result = watch.launch(["ksnip", "-r"], peers.ksnip.env, close=lambda: None)
    peers.ksnip.close(world)
    if run is not None:
        run.ksnip.append(round((result["seen_ns"] - result["trigger_ns"]) / 1000))


def process_memory(pid: int) -> tuple[int, int]:
    """(resident, private) bytes of a settled process: VmRSS, and RssAnon + VmSwap (what Wine reports
    as private bytes)."""
    private = procmem.settled_private_bytes(pid)
    return procmem.status(pid).get("VmRSS", 0), private


def process_name(pid: int) -> str:
    try:
        first = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return "?"
    return first.replace("\\", "/").rsplit("/", 1)[-1] or "?"


def idle_memory(world: BenchWorld, program, busy, peers: Peers, run: SizeRun, when: str) -> None:
    """Each program's own processes; Wine's processes (wineserver, the desktop, its services),
    which every Windows program in the world shares, and the session bus on lines of their own."""
    world.wait_quiet(also=peers.pids())
    own = {"Tarnwick": [program.pid], "Flameshot": peers.flameshot.pids()[1:], "Ksnip": peers.ksnip.pids()}
    wine = [pid for pid in procmem.prefix_pids(world.wine.prefix) if pid not in (program.pid, busy.pid)]
    groups = {**own, "Wine's own processes": wine, "the session bus": peers.flameshot.pids()[:1]}
    table = {}
    for name, pids in groups.items():
        sizes = [process_memory(pid) for pid in pids]
        table[name] = (sum(r for r, _ in sizes), sum(p for _, p in sizes))
    run.memory[when] = table
    if not run.wine_processes:
        run.wine_processes = sorted({process_name(pid) for pid in wine})


def measure_size(args, width: int, height: int) -> SizeRun:
    run = SizeRun(width, height)
    build = Path(args.build_win32)
    world = BenchWorld(build, Path(args.work_dir) / f"peer-{width}x{height}", width, height, log=log)
    log(f"== {run.label}: world")
    world.start()
    peers = Peers(world.run_dir, world.xvfb.name)
    try:
        busy = world.spawn(build / "bench-probes" / "busy_screen.exe")
        world.wait_window("TarnwickBusyScreen")
        trace = Trace(world.run_dir / "trace.txt")
        program = world.start_program(build / "tarnwick.exe", trace.path)
        peers.start()
        idle_memory(world, program, busy, peers, run, "at start")
        shot = world.screen.grab()
        run.pointer, run.pixel = choose_point(shot, width, height)
        run.ksnip_pixel = choose_ksnip_pixel(shot, run.pointer)
        watch = Pixelwatch(Path(args.pixelwatch), world.xvfb.name, *run.pixel)
        ksnip_watch = Pixelwatch(Path(args.pixelwatch), world.xvfb.name, *run.ksnip_pixel)
        log(f"== {run.label}: pointer at {run.pointer}, watching {run.pixel} ({run.ksnip_pixel} for Ksnip)")
        # One untimed run of each first: it pages in the code of all three, which their users' first
        # capture pays once.
        tarnwick_run(world, trace, watch, peers, run.pointer, None)
        flameshot_run(world, watch, peers, None)
        ksnip_run(world, ksnip_watch, peers, run.pointer, None)
        log(f"== {run.label}: {args.runs} rounds")
        for i in range(args.runs):
            sides = [lambda: tarnwick_run(world, trace, watch, peers, run.pointer, run),
                     lambda: flameshot_run(world, watch, peers, run),
                     lambda: ksnip_run(world, ksnip_watch, peers, run.pointer, run)]
            # Each program goes first, second and third in turn.
            for side in sides[i % 3:] + sides[:i % 3]:
                side()
            log(f"  round {i + 1}: Tarnwick {run.ours[-1] / 1000:.1f} ms, Flameshot {run.peer[-1] / 1000:.1f} ms,"
                f" Ksnip {run.ksnip[-1] / 1000:.1f} ms")
        idle_memory(world, program, busy, peers, run, "after the rounds")
    finally:
        peers.stop()
        world.stop()
    return run


def quartiles(values: list[int]) -> str:
    ordered = sorted(values)
    q = lambda f: ordered[min(len(ordered) - 1, int(f * len(ordered)))] / 1000  # noqa: E731
    return f"{q(0.25):.1f}-{q(0.75):.1f}"


def report(runs: list[SizeRun], names: dict[str, str]) -> list[str]:
    out = [f"== key to first pixel: Tarnwick (Print Screen -> magnifier's strip), {names['Flameshot']} (daemon",
           f"   running; `flameshot gui` -> its dimming) and {names['Ksnip']} (resident instance in tray mode;",
           "   `ksnip -r` -> its dimming), median ms of the rounds (quartiles), one X client polling one pixel",
           f"{'screen':<10} {'Tarnwick':>9} {'quartiles':>12} {'Flameshot':>10} {'quartiles':>12} {'Ksnip':>8}"
           f" {'quartiles':>12}"]
    for r in runs:
        out.append(f"{r.label:<10} {median(r.ours) / 1000:9.1f} {quartiles(r.ours):>12} {median(r.peer) / 1000:10.1f}"
                   f" {quartiles(r.peer):>12} {median(r.ksnip) / 1000:8.1f} {quartiles(r.ksnip):>12}")
    out.append("")
    out.append("== Tarnwick's steps on the same clock (its trace), median ms: from the key to each step, and from")
    out.append("   the end of the first paint to the pixel")
    steps = list(runs[0].steps)
    heads = [n.replace("key -> ", "to ") for n in steps]
    out.append(f"{'screen':<10} " + "  ".join(heads))
    for r in runs:
        cells = (f"{median(r.steps[n]) / 1000:{len(h)}.1f}" for n, h in zip(steps, heads))
        out.append(f"{r.label:<10} " + "  ".join(cells))
    out.append("")
    out.append("== idle memory in the same world, MiB resident / private (private: RssAnon + VmSwap); Tarnwick is")
    out.append("   its own process, Wine's processes are shared by every Windows program of the world")
    for r in runs:
        for when, table in r.memory.items():
            cells = "; ".join(f"{name} {res / 2**20:.1f} / {priv / 2**20:.1f}" for name, (res, priv) in table.items())
            out.append(f"{r.label:<10} {when}: {cells}")
    if runs and runs[0].wine_processes:
        out.append(f"   Wine's processes: {', '.join(runs[0].wine_processes)}")
    out.append("")
    for r in runs:
        out.append(figure(f"key to first pixel against Flameshot {r.label}", median(r.ours) / median(r.peer),
                          GOALS[(r.width, r.height)]))
    for r in runs:
        out.append(figure(f"key to first pixel against Ksnip {r.label}", median(r.ours) / median(r.ksnip), None))
    for r in runs:
        painted = median(r.steps[f"key -> {EVENTS.overlay_first_painted}"])
        out.append(figure(f"key to first pixel against the trace's first paint {r.label}",
                          median(r.ours) / painted, None))
    return out


def write_rounds(runs: list[SizeRun], path: Path, names: dict[str, str]) -> None:
    """Every round's time of every program, in ms, for bench/peer/plot_rounds.py."""
    data = {"programs": {"ours": "Tarnwick", "peer": names["Flameshot"], "ksnip": names["Ksnip"]},
            "sizes": [{"label": r.label, "ours": [v / 1000 for v in r.ours], "peer": [v / 1000 for v in r.peer],
                       "ksnip": [v / 1000 for v in r.ksnip]} for r in runs]}
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=1))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-win32", required=True, help="the win32 build folder (tarnwick.exe, probes)")
    parser.add_argument("--pixelwatch", required=True, help="the X client, built from bench/peer/pixelwatch.c")
    parser.add_argument("--work-dir", help="scratch folder (default: <build-win32>/bench-peer)")
    parser.add_argument("--runs", type=int, default=11, help="timed rounds per size")
    parser.add_argument("--size", action="append", help="only this size, as WxH (default: both)")
    parser.add_argument("--rounds", help="write every round's times here (JSON, for plot_rounds.py)")
    parser.add_argument("--format", choices=("text", "goals"), default="text")
    args = parser.parse_args()
    OUTPUT["format"] = args.format
    args.work_dir = args.work_dir or str(Path(args.build_win32) / "bench-peer")
    sizes = [s for s in SIZES if not args.size or f"{s[0]}x{s[1]}" in args.size]
    started = time.monotonic()
    names = {"Flameshot": Flameshot.version(), "Ksnip": Ksnip.version()}
    runs = [measure_size(args, w, h) for w, h in sizes]
    log(f"== done in {time.monotonic() - started:.0f} s")
    lines = report(runs, names)
    if args.rounds:
        write_rounds(runs, Path(args.rounds), names)
    print("\n".join(lines), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
