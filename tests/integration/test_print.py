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


def check_page(page: Image, info: dict[str, int]) -> None:
    """The capture's two halves (red, then blue) at (100, 300) printer pixels from the printable
    area's corner, each pixel of the capture 1/96 inch on paper."""
    scale = RENDER_DPI / info["dpi_x"]
    left = (info["offset_x"] + info["left"]) * scale
    top = (info["offset_y"] + info["top"]) * RENDER_DPI / info["dpi_y"]
    width = info["picture_w"] * RENDER_DPI / 96
    height = info["picture_h"] * RENDER_DPI / 96
    red = page.bounding_box(lambda r, g, b: r > 150 and g < 100 and b < 100)
    blue = page.bounding_box(lambda r, g, b: b > 150 and r < 100 and g < 120)
    log(f"expected the capture at ({left:.1f}, {top:.1f}) size {width:.1f}x{height:.1f}; red {red}, blue {blue}")
    if red is None or blue is None:
        raise AssertionError("the capture is not on the page")
    expected_red = (left, top, left + width / 2, top + height)
    expected_blue = (left + width / 2, top, left + width, top + height)
    for name, got, want in (("red half", red, expected_red), ("blue half", blue, expected_blue)):
        for edge, g, w in zip(("left", "top", "right", "bottom"), got, want):
            if abs(g - w) > EDGE_TOLERANCE:
                raise AssertionError(f"{name}: {edge} edge at {g}, expected {w:.1f}")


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
            info_path = work / "print-info.txt"
            run_gtest(wine, exe, "RealPrinter.PrintsThePictureAtItsOwnSizeAndRemovesTheFile",
                      {"TARNWICK_TEST_PRINTER": "1", "TARNWICK_PRINT_INFO": wine.windows_path(info_path)},
                      work)
            cups.wait_until_idle(timeout=120)
            jobs = cups.completed_jobs()
            log(f"completed jobs: {jobs}")
            if len(jobs) != 1:
                raise AssertionError(f"expected one job (an empty document sends none), got {jobs}")
            if not out.exists() or out.stat().st_size == 0:
                raise AssertionError(f"the printer wrote nothing to {out}: {cups.error_log()[-2000:]}")
            page = render(out, work / "page.ppm")
            log(f"page rendered at {RENDER_DPI} dpi: {page.width}x{page.height}")
            check_page(page, read_info(info_path))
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
