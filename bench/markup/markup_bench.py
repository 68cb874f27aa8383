#!/usr/bin/env python3
"""The markup's figures, each against a figure measured in the same run, printed one a line as
"<figure>: ratio X (goal <= Y)" (or "GOAL|..." lines for bench/run).

One world at 3840x2160 (tests/harness: Xvfb, Wine prefix, virtual desktop). In it, in alternating
rounds:
  - markup_drag.exe: an arrow dragged in eight moves across a full-screen band with 50 marks on it,
    each move's repaint timed from its invalidation to the end of its WM_PAINT; against
    repaint_floor.exe, the floor under the overlay's own pointer move (the same drag of the band,
    one paint of exactly the rectangles it changes). The overlay's figure is at least its floor, so
    this ratio is the markup's against the overlay's at its most demanding; the figure against
    the program's own traced move is the capture section's pointer move with the markup session on.
  - markup_release.exe: release to PNG file of a 3840x2160 cut-out with 100 marks of every tool
    (flatten, then WritePngFile) against the same cut-out unmarked, alternating, each to a new file.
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
from world import BenchWorld  # noqa: E402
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
    floor: list[int] = []
    plain: list[int] = []
    marked: list[int] = []
    flatten: list[int] = []
    lines: list[str] = []
    try:
        world.start()
        folder = world.wine.windows_path(world.run_dir)
        peak = None
        tools: dict[str, list[int]] = {}
        for round_ in range(args.rounds):
            log(f"  round {round_ + 1} of {args.rounds}")
            floor += samples(world.run_probe("repaint_floor", ["0", "0", str(WIDTH - 1), str(HEIGHT - 1),
                                                               str(DRAG_STEPS), "2"]), "floor_us")
            drag += samples(world.run_probe("markup_drag", [str(DRAG_STEPS), "2"]), "drag_us")
            release = world.run_probe("markup_release", [folder, "2"])
            if round_ == 0:
                peak = flatten_memory(world)
            plain += samples(release, "plain_us")
            marked += samples(release, "marked_us")
            flatten += samples(release, "flatten_us")
            for key, value in release.items():
                if key.startswith("flatten_tool_"):
                    tools.setdefault(key, []).append(int(value))
        layers = world.run_probe("markup_layers", ["5"])
    finally:
        world.stop()

    med = statistics.median
    lines.append("== markup at 3840x2160 (medians of all rounds)")
    lines.append(f"  arrow drag over 50 marks, move to repainted: {med(drag) / 1000:.2f} ms of {len(drag)} moves;"
                 f" the overlay's pointer-move floor {med(floor) / 1000:.2f} ms of {len(floor)}")
    lines.append(f"  release to PNG with 1000 marks: {med(marked) / 1000:.1f} ms, of which flatten"
                 f" {med(flatten) / 1000:.1f} ms; unmarked {med(plain) / 1000:.1f} ms ({len(plain)} each)")
    lines.append("  flatten per tool, 100 marks each (ms): " +
                 " ".join(f"{k[len('flatten_tool_')][0]} {med(v) / 1000:.1f}" for k, v in sorted(tools.items())))
    if peak is not None:
        lines.append(f"  resident memory one flatten of them added (peak above the level before): {peak / 1024:.0f} KiB")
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
    lines.append(figure("markup arrow drag against the overlay's pointer-move floor", med(drag) / med(floor), 1.2))
    lines.append(figure("markup release to PNG with 100 marks of every tool", med(marked) / med(plain), 1.1))
    if peak is not None:
        lines.append(figure("markup's added peak memory at 3840x2160 against 2 MiB", peak / (2 * MiB), 1))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
