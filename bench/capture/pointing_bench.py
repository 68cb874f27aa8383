#!/usr/bin/env python3
"""The overlay over a crowded desktop: 200 top-level windows of another program open
(bench/probes/many_windows.cpp), the program's "pointer move received" to "pointer move repainted"
for the moves of a stepped full-screen drag and for moves before the press (the outline going from
window to window), each against the repaint floor of the same run, as capture_bench.py's
"pointer move to repainted" figure takes it (goal <= 1.5). Also how long the window list takes
after the first paint ("overlay first painted" to "windows listed"), which no figure waits for.

  bench/capture/pointing_bench.py --build-win32 build/win32 [--windows 200] [--captures 5]
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from capture_bench import DRAG_STEPS, figure, move_intervals, quartiles, samples  # noqa: E402
from tracelog import Trace, captures, interval, median  # noqa: E402
from world import BenchWorld  # noqa: E402

from harness.trace_events import EVENTS  # noqa: E402

WIDTH, HEIGHT = 1024, 768


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-win32", required=True)
    parser.add_argument("--work-dir", default="build/bench-pointing")
    parser.add_argument("--windows", type=int, default=200)
    parser.add_argument("--captures", type=int, default=5)
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    build = Path(args.build_win32)
    world = BenchWorld(build, Path(args.work_dir), WIDTH, HEIGHT, log=log)
    world.start()
    drag_us, hover_us, listed_us, floor_us = [], [], [], []
    try:
        world.spawn(build / "bench-probes" / "many_windows.exe", [str(args.windows)])
        world.wait_window("TarnwickManyWindows")
        trace = Trace(world.run_dir / "trace.txt")
        world.start_program(build / "tarnwick.exe", trace.path)
        for i in range(args.captures + 1):
            world.clear_desktop()
            world.wait_quiet()
            done = trace.count("counts")
            painted = trace.count(EVENTS.overlay_first_painted)
            world.press_tray()
            trace.wait_count(EVENTS.overlay_first_painted, painted + 1, 60)
            trace.wait_count(EVENTS.windows_listed, painted + 1, 60)
            # Before the press: across the grid, each move waited for until repainted.
            repainted = trace.count(EVENTS.pointer_move_repainted)
            for k in range(1, DRAG_STEPS + 1):
                world.screen.move(WIDTH * k // (DRAG_STEPS + 2), HEIGHT * k // (DRAG_STEPS + 2))
                trace.wait_count(EVENTS.pointer_move_repainted, repainted + 1, 30)
                repainted += 1
            world.stepped_full_screen_drag(trace, DRAG_STEPS)
            lines = trace.wait_count("counts", done + 1, 60)
            mine = captures(lines)[done]
            if i == 0:
                continue  # the first capture pages the overlay's code in
            listed_us.append(interval(mine, EVENTS.overlay_first_painted, EVENTS.windows_listed))
            moves = move_intervals(mine)
            # move_intervals drops the first repaint (the move from the tray icon): the other moves
            # before the press, the drag's move to its press point, then the drag's steps.
            if len(moves) != 2 * DRAG_STEPS:
                raise RuntimeError(f"capture {i}: {len(moves)} timed moves, expected {2 * DRAG_STEPS}")
            hover_us += moves[: DRAG_STEPS - 1]
            drag_us += moves[DRAG_STEPS:]
            world.wait_quiet()
            floor = world.run_probe("repaint_floor", [*map(str, world.drag_path), str(DRAG_STEPS), str(args.reps)])
            floor_us += samples(floor, "floor_us")
    finally:
        world.stop()
    label = f"{WIDTH}x{HEIGHT} with {args.windows} top-level windows"
    print(figure(f"pointer move to repainted {label}", median(drag_us) / median(floor_us), 1.5))
    print(f"    drag moves: median {median(drag_us) / 1000:.3f} ms of {len(drag_us)} (quartiles"
          f" {quartiles(drag_us, 3)}); floor {median(floor_us) / 1000:.3f} ms of {len(floor_us)} samples")
    print(figure(f"pointer move to repainted before the press {label}", median(hover_us) / median(floor_us), 1.5))
    print(f"    moves before the press (the outline following the pointer): median {median(hover_us) / 1000:.3f} ms"
          f" of {len(hover_us)} (quartiles {quartiles(hover_us, 3)})")
    print(f"    window list after the first paint: median {median(listed_us) / 1000:.2f} ms of {len(listed_us)}")


if __name__ == "__main__":
    main()
