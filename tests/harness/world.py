"""The world a case runs in: a private X display, a Wine prefix copied fresh for the case, Wine's
virtual desktop with its taskbar, a private CUPS server, and the test pattern on the screen.

One World per test module (the display, the pristine prefix and the print server live for the
run); one Case per test (its own prefix copy, desktop, log and screenshots).
"""

from __future__ import annotations

import fcntl
import os
import shutil
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from .cups import CupsServer
from .display import HEIGHT, WIDTH, Screen, Xvfb
from .images import Image
from .probes import Probes
from .waiting import wait_for
from .wine import Wine, copy_prefix, make_pristine_prefix, remove_tree, wait_for_desktop

PATTERN_X, PATTERN_Y = 200, 150
# Names a folder where the scripts of one test run share the freshly made Wine prefix they all
# start from (scripts/test sets it, and removes the folder before and after the run).
SHARED_PRISTINE_VARIABLE = "TARNWICK_E2E_PRISTINE"
PRINTER = "tarnwick-e2e"
# The right end of the taskbar, where the notification area shows its icons.
TRAY_AREA = (880, 748, WIDTH, HEIGHT)


@dataclass
class Options:
    build_dir: Path
    source_dir: Path
    target: str
    out_dir: Path | None = None
    keep: bool = False


class World:
    def __init__(self, options: Options):
        self.options = options
        self.build_dir = Path(options.build_dir).resolve()
        self.source_dir = Path(options.source_dir).resolve()
        self.target = options.target
        stamp = time.strftime("%Y%m%d-%H%M%S")
        self.run_dir = (
            Path(options.out_dir).resolve()
            if options.out_dir
            else self.build_dir / "e2e-runs" / f"{stamp}-{os.getpid()}"
        )
        self.exe = self.build_dir / "tarnwick.exe"
        self.probe_dir = self.build_dir / "probes"
        self.xvfb: Xvfb | None = None
        self.screen: Screen | None = None
        self.cups = None
        self.cups_error: str | None = None
        self.printer_output: Path | None = None
        self.pattern: Image | None = None
        self.case: Case | None = None
        self.log_file = None

    def log(self, message: str) -> None:
        line = f"{time.strftime('%H:%M:%S')} {message}"
        if self.log_file:
            self.log_file.write(line + "\n")
            self.log_file.flush()
        if self.case:
            self.case.write_log(line)

    # ---- the run ------------------------------------------------------------------------------
    def start(self) -> None:
        if self.run_dir.exists():
            # Only an earlier run's folder (or an empty one) is cleared; anything else is not ours.
            if not (self.run_dir / "world.log").is_file() and any(self.run_dir.iterdir()):
                raise RuntimeError(f"{self.run_dir} holds something other than an earlier run; not clearing it")
            remove_tree(self.run_dir)
        self.run_dir.mkdir(parents=True)
        self._prune_old_runs(keep=40)
        self.log_file = open(self.run_dir / "world.log", "a")
        self.log(f"run folder {self.run_dir}; target {self.target}")
        self.xvfb = Xvfb(self.run_dir)
        self.xvfb.start()
        self.screen = Screen(self.xvfb.name, log=self.log)
        self.log(f"Xvfb on {self.xvfb.name}")
        self.pristine = self.run_dir / "pristine-prefix"
        self.home = self.run_dir / "home"
        shared = os.environ.get(SHARED_PRISTINE_VARIABLE)
        if shared:
            # One `wineboot -i` (most of a world's start-up) for all the scripts of a test run: the
            # first world makes the shared prefix, every world starts from its own copy of it.
            self._copy_shared_pristine(Path(shared))
        else:
            make_pristine_prefix(self.pristine, self.xvfb.name, self.home, f"{WIDTH}x{HEIGHT}", self.log)
        wine = Wine(self.pristine, self.xvfb.name, self.home)
        try:
            probes = Probes(wine, self.probe_dir, self.run_dir)
            self.pattern = probes.dump_pattern(self.run_dir / "pattern.ppm")
        finally:
            wine.stop()
        self._start_cups()

    def _copy_shared_pristine(self, shared: Path) -> None:
        ready = shared.parent / (shared.name + ".ready")
        shared.parent.mkdir(parents=True, exist_ok=True)
        with open(shared.parent / (shared.name + ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not ready.exists():
                self.home.mkdir(parents=True, exist_ok=True)
                make_pristine_prefix(shared, self.xvfb.name, self.home, f"{WIDTH}x{HEIGHT}", self.log)
                ready.write_text(self.run_dir.name)
            else:
                self.log(f"pristine Wine prefix shared from {shared} (made by {ready.read_text().strip()})")
            copy_prefix(shared, self.pristine)
        self.home.mkdir(parents=True, exist_ok=True)

    def _prune_old_runs(self, keep: int) -> None:
        """Drops all but the newest runs of this build's own run folder. Only folders that a run made
        (they hold a world.log) are candidates, and only under <build>/e2e-runs: a run given its own
        --out folder prunes nothing, since that folder's neighbours belong to someone else."""
        runs_root = self.build_dir / "e2e-runs"
        if self.run_dir.parent != runs_root:
            return
        runs = sorted(
            p for p in runs_root.iterdir() if p.is_dir() and p != self.run_dir and (p / "world.log").is_file()
        )
        for old in runs[:-keep] if len(runs) > keep else []:
            remove_tree(old)

    def _start_cups(self) -> None:
        try:
            self.cups = CupsServer(self.run_dir / "cups", log=self.log)
            self.cups.start()
            self.printer_output = self.cups.add_printer(PRINTER, default=True)
            self.log(f"CUPS at {self.cups_socket()}, default printer {PRINTER} writing to {self.printer_output}")
        except Exception as error:  # the printing cases report this; the others still run
            self.cups_error = f"CUPS server did not start: {error}"
            self.log(self.cups_error)
            self.cups = None

    def cups_socket(self) -> str | None:
        return str(self.cups.socket) if self.cups else None

    def stop(self) -> None:
        if self.case:
            self.case.finish(failed=False)
        if self.cups:
            try:
                self.cups.stop()
            except Exception as error:
                self.log(f"stopping CUPS: {error}")
        if self.xvfb:
            self.xvfb.stop()
        if not self.options.keep and self.run_dir.exists():
            # Keep the logs and screenshots, drop the bulky prefixes.
            for prefix in ("pristine-prefix", "prefix"):
                remove_tree(self.run_dir / prefix)
        if self.log_file:
            self.log_file.close()
            self.log_file = None

    # ---- the cases ----------------------------------------------------------------------------
    def begin_case(self, name: str, printer: bool = True) -> "Case":
        if self.case:
            self.case.finish(failed=False)
        case = Case(self, name, printer)
        self.case = case
        case.start()
        return case


class Case:
    def __init__(self, world: World, name: str, printer: bool):
        self.world = world
        self.name = name
        self.dir = world.run_dir / "cases" / name
        if self.dir.exists():
            shutil.rmtree(self.dir)
        self.dir.mkdir(parents=True)
        self.log_path = self.dir / "case.log"
        self.shots: list[Path] = []
        self.screen = world.screen
        self.printer = printer
        env = {}
        socket = world.cups_socket()
        if printer and socket:
            env["CUPS_SERVER"] = socket
        else:
            # A print server that is not there: Wine then knows no printer at all.
            env["CUPS_SERVER"] = str(self.dir / "no-cups.sock")
        self.wine = Wine(world.run_dir / "prefix", world.xvfb.name, world.home, env)
        self.probes = Probes(self.wine, world.probe_dir, self.dir, log=self.log)
        self.desktop_window: str | None = None
        self.finished = False
        self.locked: list[Path] = []

    def write_log(self, line: str) -> None:
        with open(self.log_path, "a") as f:
            f.write(line + "\n")

    def log(self, message: str) -> None:
        self.world.log(f"[{self.name}] {message}")

    def shot(self, label: str) -> Path:
        path = self.dir / f"{len(self.shots) + 1:02d}-{label}.png"
        self.screen.screenshot(path)
        self.shots.append(path)
        self.log(f"screenshot {path.name}")
        return path

    def start(self) -> None:
        # A button or Shift that an earlier case left down (its check failed mid-drag) would turn
        # this case's clicks into drags; nothing of Wine runs yet to see the releases.
        self.screen.release_all()
        self.log("resetting the Wine prefix")
        copy_prefix(self.world.pristine, self.wine.prefix)
        self.wine.spawn(["explorer", f"/desktop=shell,{WIDTH}x{HEIGHT}"], self.dir / "explorer.log")
        self.desktop_window = wait_for_desktop(self.screen)
        # The case's listings and clipboard readings go to one winlist and one clipdump that live
        # as long as the desktop.
        self.probes.start_resident(self.dir)
        wait_for(
            lambda: any(w.cls == "Shell_TrayWnd" and w.visible for w in self.probes.windows()),
            timeout=60,
            what="the taskbar",
        )
        folders = self.probes.folders()
        self.desktop_windows_path = folders["desktop"]
        self.desktop = self.wine.unix_path(folders["desktop"])
        self.temp = self.wine.unix_path(folders["temp"])
        self.log(f"desktop folder {self.desktop_windows_path} -> {self.desktop}")

    def focus_desktop(self) -> None:
        """Xvfb has no window manager, so nothing has the keyboard until we give it."""
        self.screen.xdotool("windowfocus", self.desktop_window)

    def show_pattern(self, x: int = PATTERN_X, y: int = PATTERN_Y, unique: bool = False) -> None:
        """Shows the test pattern (with `unique`, the one whose every pixel differs) and waits until
        the screen holds it."""
        self.pattern_origin = (x, y)
        self.probes.show_pattern(x, y, self.dir / "pattern.log", unique=unique)
        expected = self.probes.dump_pattern(self.dir / "unique-pattern.ppm", unique=True) if unique else self.world.pattern

        def shown():
            return self.screen.grab().crop(x, y, expected.width, expected.height).rgb == expected.rgb

        wait_for(shown, timeout=30, what="the test pattern on the screen")
        self.log(f"test pattern shown at ({x}, {y})")

    def make_unwritable(self, folder: Path) -> None:
        """Makes a folder refuse new entries even to root (the suite runs as root, so permission bits
        would not do): the immutable attribute, undone when the case ends."""
        result = subprocess.run(["chattr", "+i", str(folder)], capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"chattr +i {folder}: {result.stderr.strip()}")
        self.locked.append(folder)
        probe = folder / ".write-probe"
        try:
            probe.write_bytes(b"")
        except OSError:
            pass
        else:
            probe.unlink()
            raise RuntimeError(f"{folder} still takes new files after chattr +i")
        self.log(f"{folder} made unwritable")

    def make_writable(self, folder: Path) -> None:
        subprocess.run(["chattr", "-i", str(folder)], capture_output=True)
        if folder in self.locked:
            self.locked.remove(folder)

    def desktop_files(self) -> list[str]:
        # A case whose start failed before the shell named its desktop has none to list.
        desktop = getattr(self, "desktop", None)
        return sorted(p.name for p in desktop.iterdir()) if desktop and desktop.exists() else []

    def finish(self, failed: bool) -> None:
        if self.finished:
            return
        self.finished = True
        try:
            if failed:
                self.shot("at-failure")
                try:
                    for w in self.probes.windows():
                        if w.visible:
                            self.write_log(f"window: {w.describe()}")
                except Exception as error:
                    self.write_log(f"could not list windows: {error}")
            self.write_log(f"desktop folder holds: {self.desktop_files()}")
        finally:
            for folder in list(self.locked):
                self.make_writable(folder)
            try:
                self.probes.stop_resident()
            finally:
                self.wine.stop()
            if self.world.case is self:
                self.world.case = None
