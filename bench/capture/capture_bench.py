#!/usr/bin/env python3
"""Capture latency, memory, footprint and soak of the real program, each against a floor measured
in the same run, printed one figure a line as "<figure>: ratio X (goal <= Y)".

For each desktop size (1024x768 and 3840x2160) it starts a world of its own (tests/harness: Xvfb,
Wine prefix, virtual desktop), fills the screen with a busy picture, starts the program with
TARNWICK_TRACE and then takes rounds: each runs the floor probes (a few samples each, after the
same idle the program's captures start from, and again in a tight loop) and drives one capture from
the tray with xdotool. Every latency figure is the median of the program's samples over the median
of the idle floor's samples of the same rounds. At 1024x768 the same world and program then take
the crowded rounds: 200 top-level windows of another program open (bench/probes/many_windows.cpp),
pointer moves before the press and the stepped drag, against the move floor of those rounds (a
window of the overlay's kind opened and dragged the same way). The soak runs last, at 1024x768, in
a world with a private print server.

  bench/capture/capture_bench.py --build-win32 build/win32 --build-win64 build/win64
"""

from __future__ import annotations

import argparse
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import footprint  # noqa: E402
import procmem  # noqa: E402
from tracelog import Trace, captures, counts_of, interval, median, now_us  # noqa: E402
from world import PNG_THREADS_VARIABLE, BenchWorld, capture  # noqa: E402

from harness.tarnwick import SETTINGS_KEY  # noqa: E402
from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import wait_for  # noqa: E402

MiB = 1024 * 1024
SIZES = ((1024, 768), (3840, 2160))


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


# "text": each figure as "<figure>: ratio X (goal <= Y)"; "goals": as "GOAL|<figure>|X|Y" for
# bench/run, which prints and counts the goals of every section alike.
OUTPUT = {"format": "text"}


def figure(name: str, ratio: float, goal: float) -> str:
    if OUTPUT["format"] == "goals":
        return f"GOAL|{name}|{ratio:.3f}|{goal:g}"
    verdict = "" if ratio <= goal + 1e-9 else "   <-- misses"
    return f"{name}: ratio {ratio:.3f} (goal <= {goal:g}){verdict}"


@dataclass
class Floors:
    capture: list[int] = field(default_factory=list)
    copy: list[int] = field(default_factory=list)
    paint: list[int] = field(default_factory=list)
    # show_floor.exe: the same copy, then a hidden window shown and painted.
    shown: list[int] = field(default_factory=list)
    shown_copy: list[int] = field(default_factory=list)
    shown_show: list[int] = field(default_factory=list)
    shown_paint: list[int] = field(default_factory=list)
    file: list[int] = field(default_factory=list)
    crop: list[int] = field(default_factory=list)
    encode: list[int] = field(default_factory=list)
    # file_floor.exe with "hide": a shown window of the overlay's kind hidden first, then the same
    # cut and encode.
    release: "ReleaseFloor" = field(default_factory=lambda: ReleaseFloor())
    # repaint_floor.exe: the drag's paints back to back (reference).
    repaint: list[int] = field(default_factory=list)
    # move_floor.exe: the same paints, each for a real move of the driver's (MoveFloor).
    moves: "MoveFloor" = field(default_factory=lambda: MoveFloor())


def ms(values: list[int]) -> str:
    return f"{median(values) / 1000:.2f}"


@dataclass
class ReleaseFloor:
    """The release's floor: a shown window hidden, then the cut and the encode (file_floor "hide")."""
    total: list[int] = field(default_factory=list)
    hide: list[int] = field(default_factory=list)
    crop: list[int] = field(default_factory=list)
    encode: list[int] = field(default_factory=list)

    def add(self, values: dict) -> None:
        self.total += samples(values, "floor_us")
        self.hide += samples(values, "hide_us")
        self.crop += samples(values, "crop_us")
        self.encode += samples(values, "encode_us")


@dataclass
class PngRelease:
    """Release to file with "Save as PNG" ticked, against the same floors writing a PNG."""
    file_us: list[int] = field(default_factory=list)
    cold: list[int] = field(default_factory=list)
    crop: list[int] = field(default_factory=list)
    encode: list[int] = field(default_factory=list)
    hot: list[int] = field(default_factory=list)
    release_cold: ReleaseFloor = field(default_factory=ReleaseFloor)
    release_hot: ReleaseFloor = field(default_factory=ReleaseFloor)
    # The program started with the default environment (the pool) and with TARNWICK_PNG_THREADS=1,
    # in alternating blocks: release to file closed, and the process's threads after a PNG.
    pool_us: list[int] = field(default_factory=list)
    single_us: list[int] = field(default_factory=list)
    pool_threads: list[int] = field(default_factory=list)
    single_threads: list[int] = field(default_factory=list)


@dataclass
class SizeRun:
    width: int
    height: int
    overlay_us: list[int] = field(default_factory=list)
    # The same opening from the Print Screen key, in the same rounds: its arrival ("print screen
    # key") to the first paint, and each start to the snapshot.
    key_overlay_us: list[int] = field(default_factory=list)
    tray_snapshot_us: list[int] = field(default_factory=list)
    key_snapshot_us: list[int] = field(default_factory=list)
    file_us: list[int] = field(default_factory=list)
    move_us: list[int] = field(default_factory=list)
    # The drag's first move, made as soon as the trace shows the overlay's first paint (from the
    # tray icon to the press point), from its reception or from when it had surely been made,
    # whichever is earlier, to its repaint.
    first_move_us: list[int] = field(default_factory=list)
    cold: "Floors" = field(default_factory=lambda: Floors())
    hot: "Floors" = field(default_factory=lambda: Floors())
    phases: dict[str, list[int]] = field(default_factory=dict)
    peaks_above_idle: list[int] = field(default_factory=list)
    snapshot_bytes: int = 0
    crop_bytes: int = 0
    idle_private: int | None = None
    bare_private: int | None = None
    after_capture_private: int | None = None
    png: PngRelease = field(default_factory=PngRelease)
    crowded: "CrowdedRun | None" = None

    @property
    def label(self) -> str:
        return f"{self.width}x{self.height}"


def samples(values: dict, key: str) -> list[int]:
    return [int(v) for v in str(values[f"{key}_samples"]).split(",") if v]


# Consecutive trace events of one jpg capture: where the time between press and file goes.
PHASES = (EVENTS.notification_received, EVENTS.snapshot_taken, EVENTS.overlay_first_painted,
          EVENTS.release_received, EVENTS.crop_done, EVENTS.overlay_hidden,
          EVENTS.file_closed, EVENTS.overlay_unloaded)


# The program meets every capture after idling, usually for seconds (the user's own pace; here, the
# floor probes of the round), and copies into memory it has not used for as long. On this kind of
# machine (a VM whose free memory goes back to the host) the first touch of such memory is far
# dearer than rewriting pages just freed: the first full-screen copy of a 3840x2160 capture takes
# about three times as long as a second copy into the same bitmap. So the figures compare against
# floors that idle as long and copy into memory as cold ("cold" in the probes); the same floors
# taken in a tight loop, recycling their pages, are printed beside them.
IDLE_MS = 2500

# The timed drag's moves: the full-screen drag in this many equal steps, each repainted before the next.
DRAG_STEPS = 8


def move_pairs(capture: list) -> list[tuple[int, int]]:
    """("pointer move received", "pointer move repainted") of each move after the first paint, up to
    the release, that repainted something: from the last move received before each repaint (a move
    that changed nothing repaints nothing and leaves no pair)."""
    pairs, received, shown = [], None, False
    for line in capture:
        if line.name == EVENTS.release_received:
            break
        if line.name == EVENTS.overlay_first_painted:
            shown, received = True, None
        elif not shown:
            continue
        elif line.name == EVENTS.pointer_move_received:
            received = line.us
        elif line.name == EVENTS.pointer_move_repainted and received is not None:
            pairs.append((received, line.us))
            received = None
    return pairs


def move_intervals(capture: list) -> list[int]:
    """"pointer move received" to "pointer move repainted" for each move of the drag (move_pairs).
    The first repaint is the move from the tray icon to the drag's start, which moves only the
    magnifier; the floor paints the drag's steps, so it is left out."""
    return [repainted - received for received, repainted in move_pairs(capture)[1:]]


@dataclass
class MoveFloor:
    """move_floor.exe's moves: the drag's steps "pointer move received" to "pointer move repainted"
    (the program's pointer-move figure), the same from when each had surely been made if earlier
    (the crowded figure), and each opening's first move, made as soon as its first paint shows."""
    drag_us: list[int] = field(default_factory=list)
    drag_made_us: list[int] = field(default_factory=list)
    first_us: list[int] = field(default_factory=list)


# The floor's openings in one run, each with one drag: the first pays the process's first show,
# activation and paint, which the program paid at its first, untimed capture, and is not timed.
MOVE_FLOOR_OPENINGS = 3


def drag_pairs(lines: list) -> list[list[tuple[int, int]]]:
    """move_pairs for each opening of a trace that holds several, each ended by "release received"."""
    drags, current, received = [], [], None
    for line in lines:
        if line.name == EVENTS.pointer_move_received:
            received = line.us
        elif line.name == EVENTS.pointer_move_repainted and received is not None:
            current.append((received, line.us))
            received = None
        elif line.name == EVENTS.release_received:
            drags.append(current)
            current, received = [], None
    return drags


def opened_by_key(world: BenchWorld, trace: Trace, key: str, moves):
    """Holds `key` until the trace shows the next first paint (read every 2 ms, so the first move
    comes as soon as the window shows), makes `moves()`'s first move, lets the key go (as a hand
    does, tens of milliseconds after the press) and makes the rest. Returns what `moves` returns."""
    painted = trace.count(EVENTS.overlay_first_painted)
    released = False

    def release() -> None:
        nonlocal released
        if not released:
            released = True
            world.screen.xdotool("keyup", key)

    world.screen.xdotool("keydown", key)
    try:
        trace.wait_count(EVENTS.overlay_first_painted, painted + 1, 60, poll=0.002)
        return moves(after_first=release)
    finally:
        release()


def run_move_floor(world: BenchWorld, floor: MoveFloor, foreground=None) -> None:
    """move_floor.exe opened as the overlay opens and dragged as the program is, by the same driver
    (stepped_full_screen_drag), its moves read from the trace it writes in the program's words. Its
    later openings come from its hot key, each after `foreground()` if given."""
    stamp = time.monotonic_ns()
    trace = Trace(world.run_dir / f"move-floor-trace-{stamp}.txt")
    out = world.run_dir / f"move-floor-{stamp}.txt"
    exe = world.build_dir / "bench-probes" / "move_floor.exe"
    probe = world.spawn(exe, [world.wine.windows_path(out), str(MOVE_FLOOR_OPENINGS)],
                        env={"TARNWICK_TRACE": world.wine.windows_path(trace.path)})
    made = []
    try:
        trace.wait_count(EVENTS.overlay_first_painted, 1, 60)
        made.append(world.stepped_full_screen_drag(trace, DRAG_STEPS))
        for opening in range(1, MOVE_FLOOR_OPENINGS):
            if foreground:
                foreground()
            else:
                world.focus_desktop()
            world.wait_quiet()
            made.append(opened_by_key(world, trace, "F12", lambda after_first: world.stepped_full_screen_drag(
                trace, DRAG_STEPS, after_first=after_first)))
        wait_for(lambda: not probe.alive(), timeout=30, what="move_floor.exe to end")
    finally:
        world.end(probe)
    if probe.process.returncode != 0 or not out.exists():
        raise RuntimeError(f"move_floor.exe ended with exit {probe.process.returncode}")
    out.unlink()
    drags = drag_pairs(trace.lines())
    if [len(d) for d in drags] != [len(m) for m in made]:
        raise RuntimeError(f"move_floor.exe repainted {[len(d) for d in drags]} moves, expected {[len(m) for m in made]}")
    for pairs, ats in list(zip(drags, made))[1:]:
        (received, shown), at = pairs[0], ats[0]
        floor.first_us.append(shown - min(received, at))
        floor.drag_us += [shown - received for received, shown in pairs[1:]]
        floor.drag_made_us += [shown - min(received, at) for (received, shown), at in zip(pairs[1:], ats[1:])]


def run_floors(world: BenchWorld, run: SizeRun, reps: int) -> None:
    jpeg = world.wine.windows_path(world.desktop / "floor.jpg")
    size = [str(run.width - 1), str(run.height - 1)]
    for idle, temperature, side in ((IDLE_MS, "cold", run.cold), (0, "hot", run.hot)):
        world.wait_quiet()
        floor = world.run_probe("capture_floor", [str(reps), str(idle), temperature])
        side.capture += samples(floor, "floor_us")
        side.copy += samples(floor, "copy_us")
        side.paint += samples(floor, "paint_us")
        world.wait_quiet()
        show = world.run_probe("show_floor", [str(reps), str(idle), temperature])
        side.shown += samples(show, "floor_us")
        side.shown_copy += samples(show, "copy_us")
        side.shown_show += samples(show, "show_us")
        side.shown_paint += samples(show, "paint_us")
        # The same selection the drag makes: the whole screen less the last row and column.
        world.wait_quiet()
        files = world.run_probe("file_floor", [jpeg, *size, str(reps), str(idle), temperature])
        side.file += samples(files, "floor_us")
        side.crop += samples(files, "crop_us")
        side.encode += samples(files, "encode_us")
        world.wait_quiet()
        side.release.add(world.run_probe("file_floor", [jpeg, *size, str(reps), str(idle), temperature, "hide"]))
    # A drag repaints from memory in use and in a burst, so its floor is taken once, without idling.
    world.wait_quiet()
    repaint = world.run_probe("repaint_floor", [*map(str, world.drag_path), str(DRAG_STEPS), str(reps)])
    run.hot.repaint += samples(repaint, "floor_us")
    # ...and the same paints made for the driver's moves, each after the wait a hand's move has.
    world.wait_quiet()
    run_move_floor(world, run.cold.moves)
    run.snapshot_bytes = run.width * run.height * 4
    run.crop_bytes = (run.width - 1) * (run.height - 1) * 4


def measure_png_release(args, world: BenchWorld, run: SizeRun, trace: Trace, program) -> None:
    """The program started again with "Save as PNG" ticked, and rounds of the PNG file floor and a
    full-screen capture, as the JPEG's rounds take them."""
    build = Path(args.build_win32)
    world.end(program)
    # Stored before it starts, as a user's earlier tick is.
    world.wine.reg_add(SETTINGS_KEY, "png", "on")
    program = world.start_program(build / "tarnwick.exe", trace.path)
    png = world.wine.windows_path(world.desktop / "floor.png")
    size = [str(run.width - 1), str(run.height - 1)]
    log(f"== {run.label}: {args.captures} rounds of the PNG file floor and a capture to a PNG")
    for i in range(args.captures + 1):
        if i:
            for idle, temperature in ((IDLE_MS, "cold"), (0, "hot")):
                world.wait_quiet()
                files = world.run_probe("file_floor", [png, *size, str(args.reps), str(idle), temperature])
                if temperature == "cold":
                    run.png.cold += samples(files, "floor_us")
                    run.png.crop += samples(files, "crop_us")
                    run.png.encode += samples(files, "encode_us")
                else:
                    run.png.hot += samples(files, "floor_us")
                world.wait_quiet()
                hidden = world.run_probe("file_floor", [png, *size, str(args.reps), str(idle), temperature, "hide"])
                (run.png.release_cold if temperature == "cold" else run.png.release_hot).add(hidden)
        world.clear_desktop()
        world.wait_quiet()
        lines = capture(world, trace)
        if not (world.desktop / "Tarnwick.png").exists():
            raise RuntimeError(f"PNG capture {i + 1} wrote no Tarnwick.png: {[l.name for l in lines]}")
        if i:  # the first pages in the PNG writer's code
            run.png.file_us.append(interval(lines, EVENTS.release_received, EVENTS.file_closed))
    world.end(program)


# The pool against the single-threaded writer in the real program, at the largest size only: the
# program is single-instance, so the two cannot run side by side; blocks of each take turns instead,
# the program restarted for each (its environment is read once), each block's first capture untimed.
PNG_THREAD_BLOCKS = 3
PNG_THREAD_CAPTURES = 2


def measure_png_threads(args, world: BenchWorld, run: SizeRun) -> None:
    """Release to PNG file closed from the program started with the default environment (the pool's
    threads) and from the program started with TARNWICK_PNG_THREADS=1, in alternating blocks."""
    exe = Path(args.build_win32) / "tarnwick.exe"
    log(f"== {run.label}: {args.png_thread_blocks} blocks each of {PNG_THREAD_CAPTURES} PNG captures on the pool"
        " and on one thread, alternating")
    for block in range(2 * args.png_thread_blocks):
        # one, pool, pool, one, one, pool: the sides take turns at coming first after the other.
        single = block % 2 == (block // 2) % 2
        trace = Trace(world.run_dir / f"trace-png-threads-{block}.txt")
        program = world.start_program(exe, trace.path, png_threads=1 if single else None)
        try:
            for i in range(PNG_THREAD_CAPTURES + 1):
                world.clear_desktop()
                world.wait_quiet()
                lines = capture(world, trace)
                if not (world.desktop / "Tarnwick.png").exists():
                    raise RuntimeError(f"PNG capture wrote no Tarnwick.png: {[l.name for l in lines]}")
                if i == 0:
                    # The pool's threads, made by the first picture, wait 10 s for the next one.
                    (run.png.single_threads if single else run.png.pool_threads).append(
                        procmem.thread_count(program.pid))
                    continue  # pages in the writer's code and, on the pool, makes its threads
                elapsed = interval(lines, EVENTS.release_received, EVENTS.file_closed)
                (run.png.single_us if single else run.png.pool_us).append(elapsed)
        finally:
            world.end(program)
    # Both sides write the same picture; only the environment differs. A pool that never came shows
    # the variable did not reach the program (or the pool did not start), which would void the figure.
    if median(run.png.pool_threads) < median(run.png.single_threads) + 2:
        raise RuntimeError(f"the pool's program had {run.png.pool_threads} threads after a PNG, the single"
                           f" thread's {run.png.single_threads}: {PNG_THREADS_VARIABLE} did not take effect")


# The crowded desktop: this many top-level windows of another program (bench/probes/many_windows.cpp)
# open over the busy screen while the outline follows the window under the pointer. Taken at the
# first size, in its world, by the program already started there, after the rounds above.
CROWDED_WINDOWS = 200


@dataclass
class CrowdedRun:
    windows: int
    # Every move is timed from its reception ("pointer move received") or from the moment it had
    # surely been made (xdotool returned), whichever is earlier, to its repaint: a move that came
    # while the program was busy counts its wait. The first move of each capture, made as soon as
    # the trace shows the overlay's first paint, when the windows may still be being listed:
    first_us: list[int] = field(default_factory=list)
    # ...and of it, made to received (0 when the program had it before xdotool had returned).
    first_wait_us: list[int] = field(default_factory=list)
    # The other moves before the press, each across the grid to another window (the outline
    # following), and their made to received.
    hover_us: list[int] = field(default_factory=list)
    hover_wait_us: list[int] = field(default_factory=list)
    # The drag's steps, each made once the last one was repainted.
    drag_us: list[int] = field(default_factory=list)
    # "overlay first painted" to "windows listed" (the list handed to the outline).
    listed_us: list[int] = field(default_factory=list)
    # repaint_floor.exe in the same rounds, with the windows open (reference)...
    floor: list[int] = field(default_factory=list)
    # ...and move_floor.exe, opened and dragged there as the program is.
    moves: MoveFloor = field(default_factory=MoveFloor)


def click_crowd(world: BenchWorld) -> None:
    """A click on one of many_windows.exe's windows, so its program has the foreground."""
    world.screen.move(world.width // 3, world.height // 3)
    world.screen.press(1)
    world.screen.release(1)


def crowded_capture(world: BenchWorld, trace: Trace, crowded: CrowdedRun, timed: bool) -> None:
    """One capture from the Print Screen key over the crowded desktop, one of its windows clicked
    first (the program of the 200 windows has the foreground, as a user's work does): DRAG_STEPS
    moves across the grid of windows before the press, the first as soon as the overlay is on the
    screen, each waited for until repainted; then the stepped full-screen drag, timed the same way."""
    done = trace.count("counts")
    made = []

    def move_and_wait(x: int, y: int) -> None:
        repainted = trace.count(EVENTS.pointer_move_repainted)
        world.screen.move(x, y)
        made.append(now_us())  # xdotool has returned: the move is with the X server
        trace.wait_count(EVENTS.pointer_move_repainted, repainted + 1, 30)

    def moves(after_first) -> None:
        for k in range(1, DRAG_STEPS + 1):
            move_and_wait(world.width * k // (DRAG_STEPS + 2), world.height * k // (DRAG_STEPS + 2))
            if k == 1:
                after_first()
        # The drag's move to its press point (untimed, as in the rounds above), then its steps.
        made.extend(world.stepped_full_screen_drag(trace, DRAG_STEPS))

    click_crowd(world)
    world.wait_quiet()
    # The trace read often: the first move is to come while the windows may still be being listed,
    # as a hand already on its way to a window does.
    opened_by_key(world, trace, "Print", moves)
    lines = captures(trace.wait_count("counts", done + 1, 60))[done]
    if not timed:
        return
    pairs = move_pairs(lines)
    if len(pairs) != len(made):
        raise RuntimeError(f"a crowded capture: {len(pairs)} repainted moves, expected {len(made)}")
    spans = [shown - min(received, at) for (received, shown), at in zip(pairs, made)]
    waits = [max(0, received - at) for (received, _), at in zip(pairs, made)]
    crowded.first_us.append(spans[0])
    crowded.first_wait_us.append(waits[0])
    crowded.hover_us += spans[1:DRAG_STEPS]
    crowded.hover_wait_us += waits[1:DRAG_STEPS]
    crowded.drag_us += spans[DRAG_STEPS + 1:]
    crowded.listed_us.append(interval(lines, EVENTS.overlay_first_painted, EVENTS.windows_listed))
    log(f"  crowded capture: first move {spans[0] / 1000:.2f} ms (made -> received {waits[0] / 1000:.2f} ms),"
        f" the others before the press {median(spans[1:DRAG_STEPS]) / 1000:.2f} ms, the drag's"
        f" {median(spans[DRAG_STEPS + 1:]) / 1000:.2f} ms; listed {crowded.listed_us[-1] / 1000:.2f} ms after the first paint")


def measure_crowded(args, world: BenchWorld, run: SizeRun, trace: Trace) -> None:
    build = Path(args.build_win32)
    run.crowded = CrowdedRun(args.crowded_windows)
    log(f"== {run.label}: {args.captures} rounds of the repaint floor and a capture over {args.crowded_windows}"
        " top-level windows")
    many = world.spawn(build / "bench-probes" / "many_windows.exe", [str(args.crowded_windows)])
    world.wait_window("TarnwickManyWindows")
    try:
        for i in range(args.captures + 1):
            if i:
                world.wait_quiet()
                floor = world.run_probe("repaint_floor", [*map(str, world.drag_path), str(DRAG_STEPS), str(args.reps)])
                run.crowded.floor += samples(floor, "floor_us")
                world.wait_quiet()
                run_move_floor(world, run.crowded.moves, foreground=lambda: click_crowd(world))
            world.clear_desktop()
            world.wait_quiet()
            # The first pages in what the outline over these windows uses.
            crowded_capture(world, trace, run.crowded, timed=i > 0)
    finally:
        world.end(many)
        world.clear_desktop()


def report_crowded(run: SizeRun) -> list[str]:
    c = run.crowded
    floor = median(c.moves.drag_made_us)
    label = f"{run.label} with {c.windows} top-level windows"
    moves = c.first_us + c.hover_us + c.drag_us
    others = median(c.hover_us)
    out = [
        figure(f"pointer move to repainted {label}", median(moves) / floor, 1.5),
        f"    every move before the press and every step of the drag: median {median(moves) / 1000:.3f} ms of"
        f" {len(moves)} (quartiles {quartiles(moves, 3)}), each from its reception or from when xdotool had returned,"
        f" whichever is earlier; floor (move_floor.exe's drags over the same windows, timed the same way)"
        f" {floor / 1000:.3f} ms of {len(c.moves.drag_made_us)} (quartiles {quartiles(c.moves.drag_made_us, 3)})",
        f"    before the press (the outline from window to window) {median(c.first_us + c.hover_us) / 1000:.3f} ms,"
        f" the drag's steps {median(c.drag_us) / 1000:.3f} ms",
        reference(f"pointer move to repainted {label} against the same paints back to back",
                  median(moves) / median(c.floor)),
        f"    repaint_floor.exe in the same rounds {median(c.floor) / 1000:.3f} ms of {len(c.floor)} samples"
        + (f"; in the rounds without the windows {median(run.hot.repaint) / 1000:.3f} ms" if run.hot.repaint else ""),
    ]
    first = median(c.first_us)
    name = f"first pointer move to repainted {label}, as the overlay shows"
    floor_first = median(c.moves.first_us)
    # The floor opens over the same windows and is activated as the overlay is, so its first move
    # waits for the same activation: what is left above it is the program's own, the list's slices
    # included.
    out.append(figure(f"{name}, against the floor's first move as it shows over them", first / floor_first, 1.5))
    out.append(f"    the first move, made as soon as the trace shows the first paint: median {first / 1000:.3f} ms of"
               f" {len(c.first_us)} (quartiles {quartiles(c.first_us, 3)}), made -> received median"
               f" {median(c.first_wait_us) / 1000:.3f} ms (longest {max(c.first_wait_us) / 1000:.3f}); the floor's"
               f" {floor_first / 1000:.3f} ms of {len(c.moves.first_us)} (quartiles {quartiles(c.moves.first_us, 3)});"
               f" the later moves before the press {others / 1000:.3f} ms of {len(c.hover_us)}, made -> received"
               f" {median(c.hover_wait_us) / 1000:.3f} ms; first paint -> windows listed median {ms(c.listed_us)} ms")
    if run.first_move_us:
        bare = median(run.first_move_us)
        out.append(reference(f"{name}, against the same move without them", first / bare))
        out.append(f"    without the windows (the drag's first move in the rounds above, made the same way) median"
                   f" {bare / 1000:.3f} ms of {len(run.first_move_us)} (quartiles {quartiles(run.first_move_us, 3)});"
                   f" the floor's there {ms(run.cold.moves.first_us) if run.cold.moves.first_us else '-'} ms")
    return out

# The footprint a capture leaves: private bytes this long after the first capture has unloaded, when
# whatever the capture loaded and freed has settled.
AFTER_CAPTURE_S = 30


def private_after_first_capture(program, lines: list) -> int:
    """Private bytes AFTER_CAPTURE_S after the first capture's unload (its counts line)."""
    unloaded = next(l.us for l in reversed(lines) if l.name == "counts")
    # The trace's clock is the program's QueryPerformanceCounter, CLOCK_MONOTONIC_RAW here.
    elapsed = time.clock_gettime(time.CLOCK_MONOTONIC_RAW) - unloaded / 1e6
    time.sleep(max(0.0, AFTER_CAPTURE_S - elapsed))
    return procmem.settled_private_bytes(program.pid)


def key_capture(world: BenchWorld, trace: Trace, run: SizeRun) -> None:
    """One capture from the Print Screen key (the desktop's X window has the keyboard, as on a desktop
    where no other program holds it), closed with Esc once painted; no drag, no file."""
    world.focus_desktop()
    world.wait_quiet()
    done = trace.count("counts")
    painted = trace.count(EVENTS.overlay_first_painted)
    # Held until the overlay shows, as a hand holds a key for tens of milliseconds: a release sent
    # straight after the press (one `xdotool key`) reaches the X server and the desktop's process
    # while the snapshot's copy waits on that server, a cost no user's capture has.
    world.screen.xdotool("keydown", "Print")
    try:
        trace.wait_count(EVENTS.overlay_first_painted, painted + 1, 60)
    finally:
        world.screen.xdotool("keyup", "Print")
    world.screen.key("Escape")
    lines = captures(trace.wait_count("counts", done + 1, 60))[done]
    opened = interval(lines, EVENTS.print_screen_key, EVENTS.overlay_first_painted)
    if opened is None:
        raise RuntimeError(f"a capture from the key traced no key or no paint: {[l.name for l in lines]}")
    run.key_overlay_us.append(opened)
    run.key_snapshot_us.append(interval(lines, EVENTS.print_screen_key, EVENTS.snapshot_taken))


def measure_size(args, width: int, height: int, rounds: bool = True, crowded: bool = False) -> SizeRun:
    """The rounds of one size (`rounds`), and then the crowded desktop's (`crowded`), in one world."""
    run = SizeRun(width, height)
    build = Path(args.build_win32)
    world = BenchWorld(build, Path(args.work_dir) / f"capture-{width}x{height}", width, height, log=log)
    log(f"== {run.label}: world")
    world.start()
    try:
        busy = world.spawn(build / "bench-probes" / "busy_screen.exe")
        world.wait_window("TarnwickBusyScreen")
        del busy

        if (width, height) == SIZES[0] and rounds:
            log(f"== {run.label}: idle footprint of a bare message loop")
            bare = world.spawn(build / "bench-probes" / "bare_loop.exe")
            world.wait_window("TarnwickBareLoop", visible=None)
            run.bare_private = procmem.settled_private_bytes(bare.pid)
            world.end(bare)

        trace = Trace(world.run_dir / "trace.txt")
        program = world.start_program(build / "tarnwick.exe", trace.path)
        if run.bare_private is not None:
            run.idle_private = procmem.settled_private_bytes(program.pid)

        if rounds:
            log(f"== {run.label}: {args.captures} rounds of floors, a capture from the tray (full screen) and one"
                " from the Print Screen key")
        for i in range(args.captures + 1 if rounds else 0):
            # Floors and captures take turns, so a slow spell of the machine weighs on both alike.
            if i:
                run_floors(world, run, args.reps)
            # The tray's capture and the key's take turns at going first after the floors.
            for start in (("tray", "key") if i % 2 == 0 else ("key", "tray")):
                if start == "key":
                    if i:
                        key_capture(world, trace, run)
                    continue
                world.clear_desktop()
                world.wait_quiet()
                made = []
                # The trace read often, so the drag's first move comes as soon as the overlay shows.
                lines = capture(world, trace, drag=lambda: made.extend(world.stepped_full_screen_drag(trace, DRAG_STEPS)),
                                poll=0.002)
                # The drag ends in the screen's far corner, over the taskbar's clock and icons: left
                # there, the pointer would raise the shell's tip over them during the floors, and the
                # key's capture would begin by taking that tip down and giving the screen its settle
                # (40 ms and a poll). A hand goes back to its work; so does the pointer.
                world.screen.move(width // 2, height // 2)
                if not any(l.name == EVENTS.file_closed for l in lines):
                    raise RuntimeError(f"capture {i + 1} wrote no file: {[l.name for l in lines]}")
                if i == 0:
                    if run.bare_private is not None:
                        run.after_capture_private = private_after_first_capture(program, lines)
                    continue  # the first capture pages in the overlay's code; the program's start-up cost
                run.overlay_us.append(interval(lines, EVENTS.notification_received, EVENTS.overlay_first_painted))
                run.tray_snapshot_us.append(interval(lines, EVENTS.notification_received, EVENTS.snapshot_taken))
                run.file_us.append(interval(lines, EVENTS.release_received, EVENTS.file_closed))
                moves = move_intervals(lines)
                if len(moves) != DRAG_STEPS:
                    raise RuntimeError(f"capture {i + 1}: {len(moves)} timed moves, expected {DRAG_STEPS}")
                run.move_us += moves
                (received, shown), at = move_pairs(lines)[0], made[0]
                run.first_move_us.append(shown - min(received, at))
                for a, b in zip(PHASES, PHASES[1:]):
                    d = interval(lines, a, b)
                    if d is not None:
                        run.phases.setdefault(f"{a} -> {b}", []).append(d)

        if crowded:
            measure_crowded(args, world, run, trace)
        if not rounds:
            return run

        if (width, height) == SIZES[-1]:
            log(f"== {run.label}: peak memory of {args.memory_captures} captures")
            for _ in range(args.memory_captures):
                world.clear_desktop()
                world.wait_quiet()
                procmem.settled_private_bytes(program.pid, quiet=0.5)
                idle_resident = procmem.reset_peak(program.pid)
                capture(world, trace)
                run.peaks_above_idle.append(procmem.peak_resident(program.pid) - idle_resident)

        world.clear_desktop()
        measure_png_release(args, world, run, trace, program)
        if (width, height) == SIZES[-1] and args.png_thread_blocks:
            measure_png_threads(args, world, run)
    finally:
        world.stop()
    return run


def reference(name: str, ratio: float) -> str:
    """A ratio printed for comparison, with no goal: bench/run prints it and counts nothing."""
    return f"{name}: ratio {ratio:.3f} (reference, no goal)"


def report_size(run: SizeRun) -> list[str]:
    out = []
    cold, hot = run.cold, run.hot
    overlay = median(run.overlay_us)
    key = median(run.key_overlay_us)
    # The window waits hidden between captures, so every capture pays a show and a first paint into
    # the surface the show makes: that is the floor of the design. The floor of a window that never
    # hides stays printed beside it.
    out.append(figure(f"capture to overlay {run.label} from the tray press against a hidden window shown",
                      overlay / median(cold.shown), 1.1))
    out.append(figure(f"capture to overlay {run.label} from the key against a hidden window shown",
                      key / median(cold.shown), 1.1))
    out.append(f"    tray press -> overlay first painted: median {overlay / 1000:.2f} ms of {len(run.overlay_us)}"
               f" captures (quartiles {quartiles(run.overlay_us)}); Print Screen key -> overlay first painted:"
               f" median {key / 1000:.2f} ms of {len(run.key_overlay_us)} (quartiles {quartiles(run.key_overlay_us)})")
    out.append(f"    to the snapshot: from the tray press {ms(run.tray_snapshot_us)} ms, from the key"
               f" {ms(run.key_snapshot_us)} ms, the floor's copy {ms(cold.shown_copy)} ms")
    out.append(f"    cold floor with a hidden window shown {ms(cold.shown)} ms (copy {ms(cold.shown_copy)} + show"
               f" {ms(cold.shown_show)} + paint {ms(cold.shown_paint)}) of {len(cold.shown)} samples; in a tight loop"
               f" {ms(hot.shown)} ms (ratios {overlay / median(hot.shown):.3f} from the tray,"
               f" {key / median(hot.shown):.3f} from the key)")
    out.append(reference(f"capture to overlay {run.label} from the tray press against a window already shown",
                         overlay / median(cold.capture)))
    out.append(f"    cold floor ({IDLE_MS} ms idle, new memory) {ms(cold.capture)} ms (copy {ms(cold.copy)} + paint"
               f" {ms(cold.paint)}) of {len(cold.capture)} samples; in a tight loop {ms(hot.capture)} ms (ratio"
               f" {overlay / median(hot.capture):.3f})")
    release = median(run.file_us)
    floor = cold.release
    out.append(figure(f"release to file {run.label}", release / median(floor.total), 1.15))
    out.append(f"    release -> file closed: median {release / 1000:.2f} ms of {len(run.file_us)} captures"
               f" (quartiles {quartiles(run.file_us)}); cold floor {ms(floor.total)} ms (hide {ms(floor.hide)} +"
               f" crop {ms(floor.crop)} + encode {ms(floor.encode)}) of {len(floor.total)} samples; in a tight loop"
               f" {ms(hot.release.total)} ms (ratio {release / median(hot.release.total):.3f})")
    out.append(reference(f"release to file {run.label} against the cut and encode alone", release / median(cold.file)))
    out.append(f"    cold floor without the hide {ms(cold.file)} ms (crop {ms(cold.crop)} + encode {ms(cold.encode)});"
               f" in a tight loop {ms(hot.file)} ms")
    if run.png.file_us:
        png = run.png
        release = median(png.file_us)
        floor = png.release_cold
        out.append(figure(f"release to PNG file {run.label}", release / median(floor.total), 1.15))
        out.append(f"    release -> PNG file closed: median {release / 1000:.2f} ms of {len(png.file_us)} captures"
                   f" (quartiles {quartiles(png.file_us)}); cold floor {ms(floor.total)} ms (hide {ms(floor.hide)} +"
                   f" crop {ms(floor.crop)} + encode {ms(floor.encode)}) of {len(floor.total)} samples; in a tight"
                   f" loop {ms(png.release_hot.total)} ms (ratio {release / median(png.release_hot.total):.3f})")
        out.append(reference(f"release to PNG file {run.label} against the cut and encode alone",
                             release / median(png.cold)))
        out.append(f"    cold floor without the hide {ms(png.cold)} ms (crop {ms(png.crop)} + encode {ms(png.encode)});"
                   f" in a tight loop {ms(png.hot)} ms")
    if run.png.pool_us and run.png.single_us:
        png = run.png
        pool, single = median(png.pool_us), median(png.single_us)
        out.append(figure(f"release to PNG file {run.label} with the pool against one thread", pool / single, 0.5))
        out.append(f"    release -> PNG file closed: the program's default (pool) median {pool / 1000:.2f} ms of"
                   f" {len(png.pool_us)} captures (quartiles {quartiles(png.pool_us)}), {PNG_THREADS_VARIABLE}=1"
                   f" median {single / 1000:.2f} ms of {len(png.single_us)} (quartiles {quartiles(png.single_us)});"
                   f" threads after a PNG {median(png.pool_threads):.0f} against {median(png.single_threads):.0f}")
    move = median(run.move_us)
    moves = cold.moves.drag_us
    out.append(figure(f"pointer move to repainted {run.label}", move / median(moves), 1.5))
    out.append(f"    pointer move received -> repainted: median {move / 1000:.3f} ms of {len(run.move_us)} moves"
               f" ({DRAG_STEPS} a capture, quartiles {quartiles(run.move_us, 3)}); floor (one paint of the same"
               f" rectangles from a snapshot for each of the same moves) {median(moves) / 1000:.3f} ms of"
               f" {len(moves)} (quartiles {quartiles(moves, 3)})")
    out.append(reference(f"pointer move to repainted {run.label} against the same paints back to back",
                         move / median(hot.repaint)))
    out.append(f"    floor's paints one after another, no move between them {median(hot.repaint) / 1000:.3f} ms"
               f" of {len(hot.repaint)} samples")
    out.append("    phases (median ms): " + ", ".join(f"{k} {ms(v)}" for k, v in run.phases.items()))
    if run.peaks_above_idle:
        peak = median(run.peaks_above_idle)
        budget = run.snapshot_bytes + 2 * run.crop_bytes + 2 * MiB
        out.append(figure(f"memory during a {run.label} capture", peak / budget, 1))
        out.append(f"    peak above idle: median {peak / MiB:.1f} MiB of {len(run.peaks_above_idle)} captures"
                   f" = {peak / run.snapshot_bytes:.2f} snapshots of {run.snapshot_bytes / MiB:.1f} MiB; budget"
                   f" {budget / MiB:.1f} MiB (one snapshot, two crops, 2 MiB)")
    return out


def quartiles(values: list[int], digits: int = 1) -> str:
    ordered = sorted(values)
    q = lambda f: ordered[min(len(ordered) - 1, int(f * len(ordered)))] / 1000  # noqa: E731
    return f"{q(0.25):.{digits}f}-{q(0.75):.{digits}f} ms"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-win32", required=True, help="the win32 build folder (tarnwick.exe, probes)")
    parser.add_argument("--build-win64", help="the win64 build folder, for its exe's size")
    parser.add_argument("--work-dir", help="scratch folder (default: <build-win32>/bench-capture)")
    parser.add_argument("--reps", type=int, default=2, help="samples of each floor per round and idle")
    parser.add_argument("--captures", type=int, default=11, help="rounds (timed captures) per size")
    parser.add_argument("--memory-captures", type=int, default=3)
    parser.add_argument("--png-thread-blocks", type=int, default=PNG_THREAD_BLOCKS,
                        help="blocks of PNG captures on the pool and on one thread at 3840x2160 (0: none)")
    parser.add_argument("--soak", type=int, default=300, help="captures in the soak (0: no soak)")
    parser.add_argument("--crowded-windows", type=int, default=CROWDED_WINDOWS,
                        help="top-level windows open for the crowded rounds at the first size (0: none)")
    parser.add_argument("--only", choices=("latency", "crowded", "footprint", "soak"), action="append",
                        help="latency: the rounds of each size; crowded: the pointer moves over many windows")
    parser.add_argument("--size", action="append", help="only this size, as WxH (default: both)")
    parser.add_argument("--format", choices=("text", "goals"), default="text")
    args = parser.parse_args()
    OUTPUT["format"] = args.format
    args.work_dir = args.work_dir or str(Path(args.build_win32) / "bench-capture")
    only = set(args.only or ("latency", "crowded", "footprint", "soak"))

    lines: list[str] = []
    started = time.monotonic()
    runs = []
    if only & {"latency", "crowded", "footprint"}:
        sizes = [s for s in SIZES if not args.size or f"{s[0]}x{s[1]}" in args.size]
        rounds = bool(only & {"latency", "footprint"})
        for width, height in sizes if "latency" in only else SIZES[:1]:
            crowded = "crowded" in only and args.crowded_windows > 0 and (width, height) == SIZES[0]
            if not rounds and not crowded:
                continue
            runs.append(measure_size(args, width, height, rounds, crowded))
            if "latency" in only:
                lines += report_size(runs[-1])
            if crowded:
                lines += report_crowded(runs[-1])
    if "footprint" in only:
        lines += footprint.report(Path(args.build_win32), Path(args.build_win64) if args.build_win64 else None,
                                  runs[0].idle_private, runs[0].bare_private, figure,
                                  after_capture=runs[0].after_capture_private, after_seconds=AFTER_CAPTURE_S)
    if "soak" in only and args.soak:
        import soak

        lines += soak.bench(Path(args.build_win32), Path(args.work_dir) / "soak", args.soak, log, figure)
    log(f"== done in {time.monotonic() - started:.0f} s")
    print("\n".join(lines), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
