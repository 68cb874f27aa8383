#!/usr/bin/env python3
"""The markup's figures, each against a figure measured in the same run, printed one a line as
"<figure>: ratio X (goal <= Y)" (or "GOAL|..." lines for bench/run).

One world at 3840x2160 (tests/harness: Xvfb, Wine prefix, virtual desktop). In it, in alternating
rounds:
  - the program itself (tarnwick.exe with its trace, "Mark Up Before Delivering" ticked, over the
    busy screen): a capture from the tray whose band is dragged across the screen in eight moves
    (the overlay's own pointer move, traced), released into markup; 50 marks drawn by the pointer
    and the keys (5 of every tool); then an arrow dragged across the band in eight moves, each made
    once the one before is repainted: pointer move received to repainted, from the trace, against
    the band's moves of the same capture. Esc ends it.
  - markup_drag.exe: the same arrow drag over 50 marks in a window of the overlay's kind, through
    the classes the session uses (MarkedBand), each move's change painted at once through a DC
    clipped to it, as the session paints a drag, timed from the cover's asking to the DC given
    back; against repaint_floor.exe, the floor under the overlay's own pointer move (the same drag
    of the band, one paint of exactly the rectangles it changes). The probe's drag through
    invalidation and WM_PAINT (the way the session's other changes go) is printed beside it.
  - markup_release.exe: release to PNG file of a 3840x2160 band with 100 marks of every tool, as
    the program makes it (the band's kept picture taken over, then WritePngFile) against the same
    band unmarked (the cut, then WritePngFile), alternating, each to a new file.
Then markup_layers.exe once: the drawing-layer comparison (the canvas on FreeType's scan converter
against GDI+ on the same marks), printed as a table.

  bench/markup/markup_bench.py --build-win32 build/bench-win32
"""

from __future__ import annotations

import argparse
import statistics
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "capture"))

import procmem  # noqa: E402
from capture_bench import move_intervals  # noqa: E402
from tracelog import Trace  # noqa: E402
from world import BenchWorld  # noqa: E402
from harness.tarnwick import SETTINGS_KEY  # noqa: E402
from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import wait_for  # noqa: E402

MiB = 1024 * 1024
WIDTH, HEIGHT = 3840, 2160
DRAG_STEPS = 8
OUTPUT = {"format": "text"}


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def figure(name: str, ratio: float, goal: float) -> str:
    if OUTPUT["format"] == "goals":
        return f"GOAL|{name}|{ratio:.3f}|{goal:g}"
    verdict = "" if ratio <= goal + 1e-9 else "   <-- misses"
    return f"{name}: ratio {ratio:.3f} (goal <= {goal:g}){verdict}"


def samples(result: dict, key: str) -> list[int]:
    text = str(result.get(f"{key}_samples", ""))
    return [int(v) for v in text.split(",") if v]


def flatten_memory(world: BenchWorld) -> int:
    """The resident memory one flatten of the 1000-mark scene adds to its process, above what it held
    just before: the high-water mark reset while the probe waits, read once it has flattened."""
    signals = world.run_dir / "memory-signals"
    signals.mkdir(exist_ok=True)
    for name in ("ready", "go", "flattened", "end"):
        (signals / name).unlink(missing_ok=True)
    result = world.run_dir / "memory-result.txt"
    probe = world.spawn(world.build_dir / "bench-probes" / "markup_release.exe",
                        [world.wine.windows_path(result), world.wine.windows_path(signals), "1", "100", "memory"])
    try:
        wait_for(lambda: (signals / "ready").exists(), timeout=120, what="the memory probe to be ready")
        before = procmem.reset_peak(probe.pid)
        (signals / "go").touch()
        wait_for(lambda: (signals / "flattened").exists(), timeout=120, what="the memory probe's flatten")
        peak = procmem.peak_resident(probe.pid)
        (signals / "end").touch()
        wait_for(lambda: result.exists() or not probe.alive(), timeout=60, what="the memory probe to end")
    finally:
        world.end(probe)
    return peak - before


class Hand:
    """The pointer and the keys of one user marking the band up, at pseudo-random places of it (the
    same ones every run), each mark of the sizes the probes' scene gives."""

    def __init__(self, world: BenchWorld, seed: int = 7):
        self.world, self.screen = world, world.screen
        self.state = seed

    def next(self, below: int) -> int:
        self.state = (self.state * 1664525 + 1013904223) % (1 << 32)
        return (self.state >> 8) % max(below, 1)

    def between(self, low: int, high: int) -> int:
        return low + self.next(high - low + 1)

    def point(self) -> tuple[int, int]:
        # Clear of the screen's edges and of the toolbar, which lies over the band's bottom edge.
        return self.between(WIDTH // 20, WIDTH * 8 // 10), self.between(HEIGHT // 10, HEIGHT * 7 // 10)

    def drag(self, points: list[tuple[int, int]]) -> None:
        self.screen.move(*points[0])
        with self.screen.holding(1):
            for p in points[1:]:
                self.screen.move(*p)

    def mark(self, tool: str) -> None:
        self.screen.key(tool)
        x, y = self.point()
        if tool in "rexb":
            self.drag([(x, y), (x + self.between(40, 200), y + self.between(20, 100)),
                       (x + self.between(80, 400), y + self.between(40, 200))])
        elif tool in "al":
            self.drag([(x, y), (x + self.between(-600, 600), y + self.between(-300, 300))])
        elif tool == "p":
            points = [(x, y)]
            for _ in range(10):
                x, y = x + self.between(-6, 18), y + self.between(-12, 12)
                points.append((x, y))
            self.drag(points)
        elif tool == "m":
            points = [(x, y)]
            for _ in range(6):
                x, y = x + self.between(18, 36), y + self.between(-3, 3)
                points.append((x, y))
            self.drag(points)
        elif tool == "t":
            self.screen.click(x, y)
            self.screen.xdotool("type", "--delay", "5", f"Step {self.next(100)}: click here")
            self.screen.key("Return")
        elif tool == "n":
            self.screen.click(x, y)


def program_drag(world: BenchWorld, trace: Trace, marks_per_tool: int = 5) -> tuple[list[int], list[int]]:
    """One capture of the program: the band's stepped drag across the screen, released into markup,
    the marks drawn, and the arrow's stepped drag. Returns the arrow's moves and the band's (received
    to repainted, microseconds)."""
    screen = world.screen
    done = trace.count("counts")
    opened = trace.count(EVENTS.markup_opened)
    start = len(trace.lines())
    world.wait_quiet()
    world.press_tray()
    trace.wait_count(EVENTS.overlay_first_painted, trace.count(EVENTS.overlay_first_painted) + 1, 60)
    world.stepped_full_screen_drag(trace, DRAG_STEPS)
    trace.wait_count(EVENTS.markup_opened, opened + 1, 30)
    world.focus_desktop()
    hand = Hand(world)
    for _ in range(marks_per_tool):
        for tool in "realpmtnxb":
            hand.mark(tool)
    screen.key("a")
    world.wait_quiet()
    # From near the band's bottom-left corner to near its top-right one, as markup_drag.exe drags.
    x0, y0 = WIDTH // 40, HEIGHT - HEIGHT // 20
    x1, y1 = WIDTH - WIDTH // 40, HEIGHT // 20
    screen.move(x0, y0)
    screen.press(1)
    marked_from = len(trace.lines())
    repainted = trace.count(EVENTS.pointer_move_repainted)
    try:
        for k in range(1, DRAG_STEPS + 1):
            screen.move(x0 + (x1 - x0) * k // DRAG_STEPS, y0 + (y1 - y0) * k // DRAG_STEPS)
            trace.wait_count(EVENTS.pointer_move_repainted, repainted + 1, 30)
            repainted += 1
    finally:
        screen.release(1)
    screen.key("Escape")
    lines = trace.wait_count("counts", done + 1, 60)
    band = move_intervals(lines[start:])
    arrow, received = [], None
    for line in lines[marked_from:]:
        if line.name == EVENTS.pointer_move_received:
            received = line.us
        elif line.name == EVENTS.pointer_move_repainted and received is not None:
            arrow.append(line.us - received)
            received = None
        elif line.name == "counts":
            break
    if len(arrow) != DRAG_STEPS or len(band) != DRAG_STEPS:
        raise RuntimeError(f"the program's capture: {len(arrow)} arrow moves and {len(band)} band moves timed,"
                           f" expected {DRAG_STEPS} each")
    return arrow, band


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-win32", required=True, help="the win32 build folder (probes)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--format", choices=("text", "goals"), default="text")
    args = parser.parse_args()
    OUTPUT["format"] = args.format
    build = Path(args.build_win32).resolve()

    world = BenchWorld(build, build / "bench-markup-run", WIDTH, HEIGHT, log=log)
    drag: list[int] = []
    drag_invalidated: list[int] = []
    floor: list[int] = []
    plain: list[int] = []
    marked: list[int] = []
    flatten: list[int] = []
    lines: list[str] = []
    program_arrow: list[int] = []
    program_band: list[int] = []
    take: list[int] = []
    rebuild: list[int] = []
    added_median: list[int] = []
    added_max: list[int] = []
    try:
        world.start()
        busy = world.spawn(build / "bench-probes" / "busy_screen.exe")
        world.wait_window("TarnwickBusyScreen")
        del busy
        # Every release marks up, as a user who ticked "Mark Up Before Delivering" has it.
        world.wine.reg_add(SETTINGS_KEY, "markup", "on")
        trace = Trace(world.run_dir / "trace.txt")
        world.start_program(build / "tarnwick.exe", trace.path)
        # The first capture pages in the overlay's and the markup's code: not a sample.
        program_drag(world, trace, marks_per_tool=1)
        folder = world.wine.windows_path(world.run_dir)
        peak = None
        tools: dict[str, list[int]] = {}
        for round_ in range(args.rounds):
            log(f"  round {round_ + 1} of {args.rounds}")
            arrow, band = program_drag(world, trace)
            program_arrow += arrow
            program_band += band
            floor += samples(world.run_probe("repaint_floor", ["0", "0", str(WIDTH - 1), str(HEIGHT - 1),
                                                               str(DRAG_STEPS), "2"]), "floor_us")
            drag += samples(world.run_probe("markup_drag", [str(DRAG_STEPS), "2"]), "drag_us")
            drag_invalidated += samples(world.run_probe("markup_drag", [str(DRAG_STEPS), "2", "0", "1"]), "drag_us")
            release = world.run_probe("markup_release", [folder, "2"])
            if round_ == 0:
                peak = flatten_memory(world)
            plain += samples(release, "plain_us")
            marked += samples(release, "marked_us")
            flatten += samples(release, "flatten_us")
            take += samples(release, "take_us")
            rebuild += samples(release, "rebuild_us")
            added_median.append(int(release["added_median_us"]))
            added_max.append(int(release["added_max_us"]))
            for key, value in release.items():
                if key.startswith("flatten_tool_"):
                    tools.setdefault(key, []).append(int(value))
        layers = world.run_probe("markup_layers", ["5"])
    finally:
        world.stop()

    med = statistics.median
    lines.append("== markup at 3840x2160 (medians of all rounds)")
    lines.append(f"  the program: arrow drag over 50 marks, pointer move received to repainted"
                 f" {med(program_arrow) / 1000:.2f} ms of {len(program_arrow)} moves; the band's drag in the same"
                 f" captures {med(program_band) / 1000:.2f} ms of {len(program_band)}")
    lines.append(f"  probe: arrow drag over 50 marks, move to repainted: {med(drag) / 1000:.2f} ms of {len(drag)} moves"
                 f" painted at once ({med(drag_invalidated) / 1000:.2f} ms through invalidation and WM_PAINT);"
                 f" the overlay's pointer-move floor {med(floor) / 1000:.2f} ms of {len(floor)}")
    lines.append(f"  release to PNG with 1000 marks: {med(marked) / 1000:.1f} ms, of which taking the kept picture"
                 f" {med(take) / 1000:.2f} ms; unmarked (cut and write) {med(plain) / 1000:.1f} ms ({len(plain)} each)")
    lines.append(f"  each mark drawn into the kept picture as it is finished (1000 marks): median"
                 f" {med(added_median) / 1000:.2f} ms, slowest {max(added_max) / 1000:.1f} ms; all drawn again"
                 f" (an undo) {med(rebuild) / 1000:.1f} ms; a full flatten of them {med(flatten) / 1000:.1f} ms")
    lines.append("  flatten per tool, 100 marks each (ms): " +
                 " ".join(f"{k[len('flatten_tool_')][0]} {med(v) / 1000:.1f}" for k, v in sorted(tools.items())))
    if peak is not None:
        lines.append(f"  resident memory the 1000 marks and an undo added to the kept picture (peak above the level"
                     f" before): {peak / 1024:.0f} KiB")
    lines.append("== drawing layers, the same 300 line-drawing marks on a 3840x2160 section")
    lines.append(f"  {'':24}{'canvas (ftgrays)':>18}{'GDI+':>12}")
    lines.append(f"  {'scene, median ms':24}{layers['canvas_scene_us_median'] / 1000:>18.1f}"
                 f"{layers.get('gdiplus_scene_us_median', 0) / 1000:>12.1f}")
    lines.append(f"  {'first use, ms':24}{layers['canvas_first_use_us'] / 1000:>18.2f}"
                 f"{layers['gdiplus_first_use_us'] / 1000:>12.2f}")
    lines.append(f"  {'first use, modules':24}{layers['canvas_first_use_modules']:>18}"
                 f"{layers['gdiplus_first_use_modules']:>12}")
    true_ink = layers["line_true_ink_centi"]
    lines.append(f"  {'3 px line ink vs true':24}{layers['canvas_line_ink_centi'] / true_ink:>18.4f}"
                 f"{layers.get('gdiplus_line_ink_centi', 0) / true_ink:>12.4f}")
    lines.append(f"  {'partly covered pixels':24}{layers['canvas_line_partial_pixels']:>18}"
                 f"{layers.get('gdiplus_line_partial_pixels', 0):>12}")
    lines.append(figure("markup arrow drag against the overlay's own pointer move", med(program_arrow) / med(program_band),
                        1.2))
    lines.append(figure("markup arrow drag against the overlay's pointer-move floor", med(drag) / med(floor), 1.2))
    lines.append(f"  for reference: the probe's drag through invalidation and WM_PAINT against the same floor"
                 f" {med(drag_invalidated) / med(floor):.3f}")
    lines.append(figure("markup release to PNG with 100 marks of every tool", med(marked) / med(plain), 1.1))
    if peak is not None:
        lines.append(figure("markup's added peak memory at 3840x2160 against 2 MiB", peak / (2 * MiB), 1))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
