"""The world a capture benchmark runs in, built from the end-to-end harness (tests/harness): a
private Xvfb of the size under test, a Wine prefix whose virtual desktop has that size, the
program under test started with its trace, and the bench probes (build/<preset>/bench-probes)
started the same way beside it.

Everything here is started by this module and stopped by it: the X server by its process, the Wine
processes by the prefix's own wineserver.
"""

from __future__ import annotations

import shutil
import subprocess
import sys
import time
from pathlib import Path

from tracelog import Trace, now_us

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "tests"))

from harness import display as harness_display  # noqa: E402
from harness.display import Screen, Xvfb  # noqa: E402
from harness.images import Image  # noqa: E402
from harness.probes import Probes  # noqa: E402
from harness.waiting import wait_for  # noqa: E402
from harness.wine import Wine, make_pristine_prefix, remove_tree, wait_for_desktop  # noqa: E402
from harness.trace_events import EVENTS  # noqa: E402

import procmem  # noqa: E402

# Wine's taskbar is 20 pixels high along the bottom; the only tray icon sits at its right end.
TRAY_FROM_RIGHT, TRAY_FROM_BOTTOM = 12, 10
# Set in a process's environment, the number of threads its PNG writer uses (1: the calling thread).
PNG_THREADS_VARIABLE = "TARNWICK_PNG_THREADS"
# Wine's default double-click time is 500 ms; a little more for the X server's queue.
DOUBLE_CLICK_SECONDS = 0.6


def start_xvfb(run_dir: Path, width: int, height: int) -> Xvfb:
    """The harness's Xvfb, at the size under test. Its screen size is a module setting of the
    harness (the suite only ever uses one), so it is set for the moment of the start."""
    saved = harness_display.WIDTH, harness_display.HEIGHT
    harness_display.WIDTH, harness_display.HEIGHT = width, height
    try:
        xvfb = Xvfb(run_dir)
        xvfb.start()
    finally:
        harness_display.WIDTH, harness_display.HEIGHT = saved
    return xvfb


class Program:
    """One Wine process we started, with its unix pid for /proc."""

    def __init__(self, name: str, process: subprocess.Popen, pid: int):
        self.name = name
        self.process = process
        self.pid = pid

    def alive(self) -> bool:
        return self.process.poll() is None


class BenchWorld:
    def __init__(self, build_dir: Path, run_dir: Path, width: int, height: int, log=print,
                 cups_socket: str | None = None):
        self.build_dir = Path(build_dir).resolve()
        self.run_dir = Path(run_dir).resolve()
        self.width, self.height = width, height
        self.log = log
        self.cups_socket = cups_socket
        self.xvfb: Xvfb | None = None
        self.wine: Wine | None = None
        self.programs: list[Program] = []
        self.last_tray_press = -DOUBLE_CLICK_SECONDS

    @property
    def tray_point(self) -> tuple[int, int]:
        return self.width - TRAY_FROM_RIGHT, self.height - TRAY_FROM_BOTTOM

    # ---- the world -------------------------------------------------------------------------------
    def start(self) -> None:
        if self.run_dir.exists():
            remove_tree(self.run_dir)
        self.run_dir.mkdir(parents=True)
        size = f"{self.width}x{self.height}"
        self.xvfb = start_xvfb(self.run_dir, self.width, self.height)
        self.screen = Screen(self.xvfb.name, log=lambda m: None)
        self.log(f"  Xvfb {self.xvfb.name} at {size}")
        prefix, home = self.run_dir / "prefix", self.run_dir / "home"
        make_pristine_prefix(prefix, self.xvfb.name, home, size, lambda m: self.log(f"  {m}"))
        env = {"CUPS_SERVER": self.cups_socket or str(self.run_dir / "no-cups.sock")}
        self.wine = Wine(prefix, self.xvfb.name, home, env)
        # The PNG writer's thread count is the figures' to choose (start_program's png_threads), never
        # the shell's: the floor probes and the program's default starts write on the pool, as a user's.
        self.wine.env.pop(PNG_THREADS_VARIABLE, None)
        self.probes = Probes(self.wine, self.build_dir / "probes", self.run_dir)
        self.wine.spawn(["explorer", f"/desktop=shell,{size}"], self.run_dir / "explorer.log")
        self.desktop_window = wait_for_desktop(self.screen)
        # The harness answers window and folder questions through a resident winlist, started once
        # the desktop exists.
        self.probes.start_resident(self.run_dir)
        wait_for(lambda: any(w.cls == "Shell_TrayWnd" and w.visible for w in self.probes.windows()),
                 timeout=60, what="the taskbar")
        folders = self.probes.folders()
        self.desktop = self.wine.unix_path(folders["desktop"])
        # The program runs from a folder of its own inside the prefix, as an installed copy would.
        self.program_dir = self.wine.prefix / "drive_c" / "Tarnwick"
        self.program_dir.mkdir(exist_ok=True)

    def stop(self) -> None:
        if self.wine:
            if getattr(self, "probes", None):
                self.probes.stop_resident()
            self.wine.stop()
        for program in self.programs:
            if program.alive():
                program.process.kill()
            program.process.wait()
        self.programs.clear()
        if self.xvfb:
            self.xvfb.stop()
        remove_tree(self.run_dir / "prefix")

    # ---- programs --------------------------------------------------------------------------------
    def spawn(self, exe: Path, args: list[str] = (), env: dict[str, str] | None = None,
              copy_in: bool = False) -> Program:
        """Starts a Windows program in the world and returns it once Wine has made its process."""
        exe = Path(exe)
        if copy_in:
            target = self.program_dir / exe.name
            shutil.copy2(exe, target)
            exe = target
        saved = dict(self.wine.env)
        self.wine.env.update(env or {})
        try:
            before = set(procmem.windows_process_pids(exe.name, self.wine.prefix))
            process = self.wine.spawn([self.wine.windows_path(exe), *args], self.run_dir / f"{exe.stem}.log")
        finally:
            self.wine.env.clear()
            self.wine.env.update(saved)
        pid = wait_for(lambda: next(iter(set(procmem.windows_process_pids(exe.name, self.wine.prefix)) - before),
                                    None),
                       timeout=60, what=f"the process of {exe.name}")
        program = Program(exe.stem, process, pid)
        self.programs.append(program)
        return program

    def end(self, program: Program, timeout: float = 15) -> None:
        """Ends a program we started, by its own process."""
        if program.alive():
            program.process.terminate()
            try:
                program.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                program.process.kill()
                program.process.wait()
        wait_for(lambda: program.pid not in procmem.windows_process_pids(program.name + ".exe", self.wine.prefix),
                 timeout=timeout, what=f"{program.name} to end")
        self.programs.remove(program)

    def run_probe(self, name: str, args: list[str], timeout: float = 300) -> dict[str, int | str]:
        """Runs one of the bench probes to its end and returns its key=value results."""
        out = self.run_dir / f"{name}-{time.monotonic_ns()}.txt"
        exe = self.build_dir / "bench-probes" / f"{name}.exe"
        result = self.wine.run([self.wine.windows_path(exe), self.wine.windows_path(out), *args], timeout=timeout)
        if result.returncode != 0 or not out.exists():
            raise RuntimeError(f"probe {name} {' '.join(args)} failed with exit {result.returncode}")
        values: dict[str, int | str] = {}
        for line in out.read_text().splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        out.unlink()
        return values

    def start_program(self, exe: Path, trace: Path, memory_trace: bool = False,
                      png_threads: int | None = None) -> Program:
        """Starts tarnwick.exe with its trace on and waits until its tray icon is there; `png_threads`
        sets its PNG writer's thread count for this process alone (None: the machine's, up to four)."""
        env = {"TARNWICK_TRACE": self.wine.windows_path(trace)}
        if memory_trace:
            env["TARNWICK_TRACE_MEMORY"] = "1"
        if png_threads is not None:
            env[PNG_THREADS_VARIABLE] = str(png_threads)
        program = self.spawn(exe, env=env, copy_in=True)
        wait_for(lambda: self.tray_icon_shown(), timeout=60, what="the tray icon")
        return program

    def tray_icon_shown(self) -> bool:
        x, y = self.tray_point
        result = subprocess.run(
            ["import", "-display", self.xvfb.name, "-window", "root", "-crop", f"16x16+{x - 8}+{y - 8}",
             "-depth", "8", "ppm:-"], capture_output=True, timeout=30)
        if result.returncode != 0:
            return False
        shot = Image.from_pnm(result.stdout)
        # The empty taskbar is one flat colour; an icon is not.
        return len({shot.rgb[i:i + 3] for i in range(0, len(shot.rgb), 3)}) > 2

    def wait_window(self, cls: str, visible: bool | None = True, timeout: float = 60):
        """The first top-level window of that class (shown, unless visible is None)."""
        return wait_for(lambda: next((w for w in self.probes.windows()
                                      if w.cls == cls and (visible is None or w.visible == visible)), None),
                        timeout=timeout, what=f"a window of class {cls}")

    def wait_quiet(self, also: list[int] = ()) -> None:
        """Waits until the X server and every Wine process of the world (and the processes `also`
        names) are idle. A window that closes makes the windows under it repaint the area it covered,
        which on a large desktop keeps the X server busy for tens of milliseconds; a measurement
        started in that wake would time the repaint too."""
        procmem.wait_quiet([self.xvfb.process.pid, *procmem.prefix_pids(self.wine.prefix), *also])

    def focus_desktop(self) -> None:
        """Xvfb has no window manager, so no X window has the keyboard until we give it; keys for
        Wine's windows go to the desktop's X window."""
        self.screen.xdotool("windowfocus", self.desktop_window)

    # ---- the hands ---------------------------------------------------------------------------------
    def press_tray(self) -> None:
        # Two presses on the icon within the double-click time reach the program as one press and a
        # double click, which starts nothing; a hand is never that quick between two captures.
        wait = self.last_tray_press + DOUBLE_CLICK_SECONDS - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        x, y = self.tray_point
        self.screen.move(x, y)
        self.screen.press(1)
        self.screen.release(1)
        self.last_tray_press = time.monotonic()

    def drag(self, x0: int, y0: int, x1: int, y1: int, button: int = 1) -> None:
        self.screen.move(x0, y0)
        self.screen.press(button)
        self.screen.move(x1, y1)
        self.screen.release(button)

    def full_screen_drag(self) -> None:
        # The pointer cannot leave the screen, so the widest band is one pixel short on each axis.
        self.drag(0, 0, self.width - 1, self.height - 1)

    @property
    def drag_path(self) -> tuple[int, int, int, int]:
        """The full-screen drag's press point and far corner."""
        return 0, 0, self.width - 1, self.height - 1

    def stepped_full_screen_drag(self, trace: Trace, steps: int, timeout: float = 30, after_first=None) -> list[int]:
        """The full-screen drag in `steps` equal moves (the same integer steps repaint_floor.exe
        computes), each made only once the overlay has traced the repaint of the one before, so
        every move is timed on its own and none is merged into the next by the window system;
        `after_first()`, if given, once the first move is repainted. Returns when each move had
        surely been made (xdotool returned), in the trace's clock."""
        x0, y0, x1, y1 = self.drag_path
        repainted = trace.count(EVENTS.pointer_move_repainted)
        made = []

        def move_and_wait(x: int, y: int) -> None:
            nonlocal repainted
            self.screen.move(x, y)
            made.append(now_us())
            trace.wait_count(EVENTS.pointer_move_repainted, repainted + 1, timeout)
            repainted += 1

        # The pointer comes from the tray icon: this move only carries the magnifier along.
        move_and_wait(x0, y0)
        if after_first:
            after_first()
        self.screen.press(1)
        for k in range(1, steps + 1):
            move_and_wait(x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
        self.screen.release(1)
        return made

    def clear_desktop(self) -> None:
        for pattern in ("*.jpg", "*.png"):
            for path in self.desktop.glob(pattern):
                path.unlink()


def capture(world: BenchWorld, trace: Trace, drag=None, timeout: float = 60, poll: float = 0.02) -> list:
    """One capture from the tray: press the icon, wait for the overlay's first paint (reading the
    trace every `poll` seconds), drag, and wait for the overlay to unload. Returns the trace lines
    of that capture."""
    done = trace.count("counts")
    painted = trace.count(EVENTS.overlay_first_painted)
    world.press_tray()
    trace.wait_count(EVENTS.overlay_first_painted, painted + 1, timeout, poll)
    (drag or world.full_screen_drag)()
    lines = trace.wait_count("counts", done + 1, timeout)
    from tracelog import captures

    return captures(lines)[done]
