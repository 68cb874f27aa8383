"""The soak: many captures in a row, the output mode changing every time (jpg, copy, print), each
chosen from the tray menu as a user does it, which starts the capture at once. Every capture must
arrive where its mode sends it, and at the last overlay unload the program must hold the same
GDI and USER objects as at the first and no more than 1 MiB more private bytes.

Used by the end-to-end test (tests/e2e/test_soak.py, 50 captures) and the benchmark (300).
"""

from __future__ import annotations

import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
if str(SOURCE_DIR / "tests") not in sys.path:
    sys.path.insert(0, str(SOURCE_DIR / "tests"))

from harness.checks import check_capture  # noqa: E402
from harness.images import Image, decode_jpeg  # noqa: E402
from harness.trace_events import EVENTS  # noqa: E402
from harness.tarnwick import MODE_ITEMS, Tarnwick  # noqa: E402
from harness.waiting import wait_for  # noqa: E402

from tracelog import Trace, captures, counts_of  # noqa: E402

MiB = 1024 * 1024
MODES = ("jpg", "copy", "print")
PRIVATE_ALLOWANCE = 1 * MiB
# Generous: a capture takes well under a second; a missing one is caught by its own event.
STEP_TIMEOUT = 30


# The first round takes one capture in each mode, all of the largest selection: each mode's first
# use loads its part of the system once (Wine's printer driver, the clipboard's formats), and the
# memory allocators settle at the high-water mark the largest picture needs. Private bytes are
# compared from the end of that round, so what grows after it is what the captures keep.
WARM_UP = len(MODES)
LARGEST = (380, 310)


def band(i: int) -> tuple[tuple[int, int], tuple[int, int]]:
    """A different selection for every capture after the first round, always over the top-left of
    the screen, clear of the tray menu and the taskbar (whose icon changes with the mode) so the
    screen under it is still."""
    if i < WARM_UP:
        return (40, 40), (40 + LARGEST[0], 40 + LARGEST[1])
    left, top = 40 + (i * 13) % 200, 40 + (i * 7) % 150
    return (left, top), (left + 80 + (i * 37) % (LARGEST[0] - 80), top + 60 + (i * 23) % (LARGEST[1] - 60))


@dataclass
class SoakResult:
    captures: int = 0
    problems: list[str] = field(default_factory=list)
    first: dict[str, int] = field(default_factory=dict)
    warmed: dict[str, int] = field(default_factory=dict)
    last: dict[str, int] = field(default_factory=dict)
    private_series: list[int] = field(default_factory=list)
    seconds: float = 0.0

    @property
    def delivered(self) -> int:
        return self.captures - len({p.split(":", 1)[0] for p in self.problems if p.startswith("capture ")})

    def delta(self, key: str) -> int:
        """Growth from the end of the first round of the modes: each mode's first use makes what it
        keeps for the rest of the run once (the printer driver, the clipboard's formats, the
        clipboard's owner window, made on the first capture that goes there)."""
        return self.last.get(key, 0) - self.warmed.get(key, 0)

    def leaks(self) -> list[str]:
        found = []
        for key in ("own_gdi", "own_user"):
            if self.delta(key) != 0:
                found.append(f"{key} {self.warmed.get(key)} after the first round, {self.last.get(key)} at the last")
        if self.delta("private") > PRIVATE_ALLOWANCE:
            found.append(f"private bytes grew by {self.delta('private') / 1024:.0f} KiB from the end of the first"
                         f" round to the last unload ({self.warmed.get('private')} -> {self.last.get('private')};"
                         f" every unload in KiB: {[p // 1024 for p in self.private_series]})")
        return found


class PrintQueue:
    """Jobs the private print server has completed, through the harness's CUPS helper."""

    PRINTER = "tarnwick-soak"

    def __init__(self, cups):
        self.cups = cups

    def ensure_default_printer(self) -> None:
        if self.cups.default_printer() is None:
            self.cups.add_printer(self.PRINTER, default=True)

    def completed(self) -> int:
        return len(self.cups.completed_jobs())


def run(case, count: int, log=lambda message: None, modes: tuple[str, ...] = MODES) -> SoakResult:
    """Runs the soak in a harness case (tests/harness/world.py) whose Wine sees the print server."""
    result = SoakResult()
    trace = Trace(case.dir / "trace.txt")
    case.wine.env["TARNWICK_TRACE"] = case.wine.windows_path(trace.path)
    queue = PrintQueue(case.world.cups)
    # Wine's printing reads the print server's printers when the program starts printing; the
    # default one must be there by then.
    queue.ensure_default_printer()
    case.show_pattern()
    app = Tarnwick(case)
    app.start()
    screen = case.screen.settle()
    started = time.monotonic()
    for i in range(count):
        mode = modes[i % len(modes)]
        start, end = band(i)
        rect = (start[0], start[1], end[0] - start[0], end[1] - start[1])
        printed_before = queue.completed() if mode == "print" else 0
        unloads = trace.count("counts")
        painted = trace.count(EVENTS.overlay_first_painted)

        menu = app.open_menu(shot=None)
        row = menu.row(MODE_ITEMS[mode])
        # Clicked here rather than through Tarnwick.choose, which waits for the menu to close by
        # listing the windows: the overlay's first paint in the trace says the same sooner.
        case.screen.click((menu.window.rect[0] + menu.window.rect[2]) // 2, row.centre_y)
        trace.wait_count(EVENTS.overlay_first_painted, painted + 1, STEP_TIMEOUT)
        app.drag(start, end, steps=2)
        result.captures += 1
        try:
            lines = trace.wait_count("counts", unloads + 1, STEP_TIMEOUT)
        except TimeoutError as error:
            boxes = "; ".join(f"{b.title!r}: {' '.join(b.texts)!r}" for b in app.message_boxes())
            result.problems.append(f"capture {i + 1} ({mode}): the overlay never unloaded"
                                   f"{' behind the message box ' + boxes if boxes else ''}: {error}")
            break
        this = captures(lines)[unloads]
        for problem in check_delivery(case, app, mode, this, rect, screen, queue, printed_before):
            result.problems.append(f"capture {i + 1} ({mode}): {problem}")
        counts = counts_of(this)
        if i == 0:
            result.first = counts
        if i == WARM_UP - 1:
            result.warmed = counts
        result.last = counts
        result.private_series.append(counts.get("private", 0))
        if (i + 1) % 25 == 0:
            log(f"  soak: {i + 1} captures, {len(result.problems)} problems, private {counts.get('private')}")
        if result.problems and app.message_boxes():
            break  # a modal box stops every capture after it; the first problem says why
    result.seconds = time.monotonic() - started
    return result


def check_delivery(case, app: Tarnwick, mode: str, lines, rect, screen: Image, queue: PrintQueue,
                   printed_before: int) -> list[str]:
    names = [line.name for line in lines]
    problems = []
    boxes = app.message_boxes()
    if boxes:
        problems.append("message box " + "; ".join(f"{b.title!r}: {' '.join(b.texts)!r}" for b in boxes))
    if mode in ("jpg", "print") and EVENTS.file_closed not in names:
        problems.append(f"no file was written (trace: {names})")
    if mode in ("copy", "print") and EVENTS.clipboard_set not in names:
        problems.append(f"the clipboard was not set (trace: {names})")
    if mode == "jpg":
        path = case.desktop / "Tarnwick.jpg"
        if not path.is_file():
            problems.append(f"no Tarnwick.jpg on the desktop; it holds {case.desktop_files()}")
        else:
            problems += check_capture(decode_jpeg(path), screen, rect, lossless=False)
            path.unlink()
    elif mode == "copy":
        clipboard = case.probes.clipboard()
        if clipboard.picture is None:
            problems.append(f"no picture on the clipboard (formats {clipboard.formats})")
        else:
            problems += check_capture(clipboard.picture, screen, rect, lossless=True)
    else:
        if EVENTS.print_job_ended not in names:
            problems.append(f"no print job (trace: {names})")
        else:
            try:
                wait_for(lambda: queue.completed() > printed_before, timeout=STEP_TIMEOUT,
                         what="the print server to complete the job")
            except TimeoutError as error:
                problems.append(str(error))
    return problems


def bench(build_dir: Path, work_dir: Path, count: int, log, figure) -> list[str]:
    """The benchmark's soak: its own harness world at 1024x768 with a private print server."""
    from harness.world import Options, World

    world = World(Options(Path(build_dir), SOURCE_DIR, "win32", Path(work_dir)))
    log(f"== soak: {count} captures, alternating {', '.join(MODES)}")
    world.start()
    try:
        if world.cups is None:
            return [f"soak: not run ({world.cups_error})"]
        case = world.begin_case("soak")
        result = run(case, count, log)
        case.finish(failed=bool(result.problems))
    finally:
        world.stop()
    lost = result.captures - result.delivered + (count - result.captures)
    lines = [figure("soak lost captures", lost / count, 0)]
    for key, label in (("own_gdi", "GDI objects"), ("own_user", "USER objects"), ("private", "private bytes")):
        first = result.warmed.get(key) or 1
        goal = PRIVATE_ALLOWANCE / first if key == "private" else 0
        lines.append(figure(f"soak {label} growth", result.delta(key) / first, goal))
    lines.append(f"    {result.captures} captures in {result.seconds:.0f} s; first unload {result.first};"
                 f" end of the first round {result.warmed}; last unload {result.last}")
    series = result.private_series
    marks = sorted({0, WARM_UP - 1, len(series) // 4, len(series) // 2, 3 * len(series) // 4, len(series) - 1})
    lines.append("    private KiB at unloads " + ", ".join(f"#{i + 1} {series[i] // 1024}" for i in marks
                                                         if i < len(series)))
    lines += [f"    {p}" for p in result.problems[:10]]
    return lines
