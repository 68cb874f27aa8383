#!/usr/bin/env python3
"""Printing under Wine through a private CUPS server.

The printing window's tests inside win_tests.exe skip themselves unless told that a printer (or a
world without any) is there. This script makes those worlds: its own X display, Wine prefix and
cupsd with a PostScript printer that writes to a file. It runs the tests in them, then renders the
printed page with Ghostscript and finds the capture on it at the place and size it must have.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness.cups import CupsServer  # noqa: E402
from harness.display import Xvfb  # noqa: E402
from harness.images import Image  # noqa: E402
from harness.wine import Wine, remove_tree  # noqa: E402

PRINTER = "tarnwick-test"
RENDER_DPI = 50
# Printed pixels may blur by a pixel at the edges when rendered at a low resolution.
EDGE_TOLERANCE = 2


def log(message: str) -> None:
    print(f"[test_print {time.strftime('%H:%M:%S')}] {message}", flush=True)


def run_gtest(wine: Wine, exe: Path, test: str, env: dict[str, str], work: Path) -> None:
    """Runs one test of win_tests.exe and fails unless it ran (not skipped) and passed."""
    saved = dict(wine.env)
    wine.env.update(env)
    try:
        result = wine.run([str(exe), f"--gtest_filter={test}", "--gtest_color=no"], timeout=240)
    finally:
        wine.env = saved
    (work / f"{test}.log").write_text(result.stdout + result.stderr)
    print(result.stdout, flush=True)
    if result.returncode != 0 or "[  PASSED  ] 1 test." not in result.stdout:
        raise AssertionError(f"{test} did not pass (exit {result.returncode})")
    if "SKIPPED" in result.stdout:
        raise AssertionError(f"{test} skipped itself: the world this script made was not the one it needs")


def read_info(path: Path) -> dict[str, int]:
    info = {}
    for line in path.read_text().splitlines():
        key, _, value = line.partition("=")
        info[key.strip()] = int(value)
    return info


def render(ps: Path, out: Path) -> Image:
    subprocess.run(
        ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", f"-r{RENDER_DPI}",
         f"-sOutputFile={out}", str(ps)],
        check=True, capture_output=True, timeout=120,
    )
    return Image.load(out)


COLOURS = {
    "red": lambda r, g, b: r > 150 and g < 100 and b < 100,
    "green": lambda r, g, b: g > 120 and r < 100 and b < 100,
    "blue": lambda r, g, b: b > 150 and r < 100 and g < 120,
    "yellow": lambda r, g, b: r > 150 and g > 150 and b < 100,
}


def check_page(page: Image, info: dict[str, int], parts: dict[str, tuple[float, float, float, float]]) -> None:
    """The picture at (left, top) printer pixels from the printable area's corner, each of its pixels
    1/96 inch on paper, with each coloured part where `parts` puts it: (left, top, right, bottom) as
    fractions of the picture."""
    left = (info["offset_x"] + info["left"]) * RENDER_DPI / info["dpi_x"]
    top = (info["offset_y"] + info["top"]) * RENDER_DPI / info["dpi_y"]
    width = info["picture_w"] * RENDER_DPI / 96
    height = info["picture_h"] * RENDER_DPI / 96
    found = {name: page.bounding_box(COLOURS[name]) for name in parts}
    log(f"expected the picture at ({left:.1f}, {top:.1f}) size {width:.1f}x{height:.1f}; found {found}")
    for name, (fl, ft, fr, fb) in parts.items():
        got = found[name]
        if got is None:
            raise AssertionError(f"no {name} part on the page")
        want = (left + fl * width, top + ft * height, left + fr * width, top + fb * height)
        for edge, g, w in zip(("left", "top", "right", "bottom"), got, want):
            if abs(g - w) > EDGE_TOLERANCE:
                raise AssertionError(f"{name} part: {edge} edge at {g}, expected {w:.1f}")


def print_and_check(cups: CupsServer, wine: Wine, exe: Path, test: str, work: Path, out: Path,
                    parts: dict[str, tuple[float, float, float, float]]) -> None:
    """Runs one printing test of win_tests.exe, then finds its one job's page and checks it."""
    jobs_before = set(cups.completed_jobs())
    out.unlink(missing_ok=True)
    info_path = work / f"{test}.info"
    run_gtest(wine, exe, test, {"TARNWICK_TEST_PRINTER": "1", "TARNWICK_PRINT_INFO": wine.windows_path(info_path)},
              work)
    cups.wait_until_idle(timeout=120)
    jobs = set(cups.completed_jobs()) - jobs_before
    log(f"{test}: completed jobs {sorted(jobs)}")
    if len(jobs) != 1:
        raise AssertionError(f"expected one job (an empty document sends none), got {sorted(jobs)}")
    if not out.exists() or out.stat().st_size == 0:
        raise AssertionError(f"the printer wrote nothing to {out}: {cups.error_log()[-2000:]}")
    page = render(out, work / f"{test}.ppm")
    log(f"page rendered at {RENDER_DPI} dpi: {page.width}x{page.height}")
    check_page(page, read_info(info_path), parts)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--target", required=True, choices=("win32", "win64"))
    args = parser.parse_args()

    exe = args.build_dir.absolute() / "tests" / "win_tests.exe"
    if not exe.exists():
        log(f"{exe} is missing: build the {args.target} preset first")
        return 1
    work = args.build_dir.absolute() / "integration-print"
    remove_tree(work)
    work.mkdir(parents=True)

    xvfb = Xvfb(work)
    xvfb.start()
    wine: Wine | None = None
    try:
        with CupsServer(work / "cups", log=log) as cups:
            wine = Wine(work / "prefix", xvfb.name, work / "home", extra_env=cups.env)
            (work / "home").mkdir()
            log("initialising the Wine prefix")
            result = subprocess.run(["wineboot", "-i"], env=wine.env, capture_output=True, text=True,
                                    timeout=300, stdin=subprocess.DEVNULL)
            if result.returncode != 0:
                raise RuntimeError(f"wineboot -i failed: {result.stderr[-2000:]}")
            wine.server("-w")

            log("a world without printers")
            run_gtest(wine, exe, "RealPrinter.WithoutAnyPrinterEachPrinterStepFailsAndTheFileIsStillDeleted",
                      {"TARNWICK_TEST_NO_PRINTER": "1"}, work)
            if cups.pending_jobs() or cups.completed_jobs():
                raise AssertionError("a job reached CUPS although there was no printer")

            out = cups.add_printer(PRINTER, default=True)
            log(f"default printer {cups.default_printer()} writing to {out}")
            # The print job window's page: red on the left, blue on the right.
            print_and_check(cups, wine, exe, "RealPrinter.PrintsThePictureAtItsOwnSizeAndRemovesTheFile", work,
                            out, {"red": (0, 0, 0.5, 1), "blue": (0.5, 0, 1, 1)})
            # Four quadrants that differ, so a page upside down or mirrored fails.
            print_and_check(cups, wine, exe, "WinPrinterOnARealQueue.PrintsFourQuadrantsUprightAtTheirPlace", work,
                            out, {"red": (0, 0, 0.5, 0.5), "green": (0.5, 0, 1, 0.5),
                                  "blue": (0, 0.5, 0.5, 1), "yellow": (0.5, 0.5, 1, 1)})
    except (AssertionError, RuntimeError, TimeoutError) as failure:
        log(f"FAILED: {failure}")
        return 1
    finally:
        if wine is not None:
            wine.stop()
        xvfb.stop()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
