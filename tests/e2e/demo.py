#!/usr/bin/env python3
"""Shows Tarnwick at work without a display of one's own: starts a private X display and Wine desktop,
puts the test pattern on the screen, takes one capture to the desktop with the mouse, and says where
the JPEG and the screenshots of each step are.

    python3 tests/e2e/demo.py --build-dir build/win32 --source-dir . --out build/demo
"""

import argparse
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness.checks import check_capture, selection  # noqa: E402
from harness.images import decode_jpeg, jpeg_size  # noqa: E402
from harness.tarnwick import Tarnwick  # noqa: E402
from harness.world import Options, World  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--target", default="win32", choices=["win32", "win64"])
    args = parser.parse_args()

    out = args.out.resolve()
    world = World(Options(args.build_dir, args.source_dir, args.target, out_dir=out))
    print(f"demo: starting a private X display and Wine desktop (logs in {out})", flush=True)
    try:
        world.start()
        case = world.begin_case("demo")
        case.show_pattern()
        app = Tarnwick(case)
        app.start()
        case.shot("tarnwick-in-the-tray")
        start, end = (232, 172), (424, 316)
        before = case.screen.settle()
        app.open_overlay()
        app.drag(start, end, shot="overlay-with-band")
        jpeg = app.wait_file("Tarnwick.jpg")
        app.wait_overlay_closed()
        case.shot("after-the-capture")
        kept = out / "Tarnwick.jpg"
        shutil.copy2(jpeg, kept)
        problems = check_capture(
            decode_jpeg(kept), before, selection(start, end), lossless=False,
            pattern=world.pattern, pattern_origin=case.pattern_origin,
        )
        app.exit()
    finally:
        world.stop()

    width, height = jpeg_size(kept)
    print(f"demo: dragged from {start} to {end} over the test pattern")
    print(f"demo: the capture, as written to the Wine desktop: {kept} ({width}x{height})")
    for shot in case.shots:
        print(f"demo: screenshot: {shot}")
    print(f"demo: log: {case.log_path}")
    if problems:
        print("demo: the capture does not match the screen: " + "; ".join(problems))
        return 1
    print("demo: the capture holds the pixels that were under the band (within what JPEG loses)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
