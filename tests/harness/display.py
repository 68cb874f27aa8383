"""A private X display (Xvfb) and the user's hands on it: the mouse, the keyboard and the eyes.

Input goes through xdotool (XTEST), so the program under test receives real X events through Wine,
exactly as it would from a person. Screenshots come from ImageMagick's `import`.
"""

from __future__ import annotations

import ctypes
import os
import select
import subprocess
import time
from contextlib import contextmanager
from pathlib import Path

from .images import Image
from .waiting import wait_for

WIDTH, HEIGHT = 1024, 768

RELEASED_BUTTONS = (1, 2, 3)
RELEASED_KEYS = ("Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Super_R")
# X's state bits for the same buttons and modifiers (Lock and Num Lock are left as they are).
HELD_MASKS = ((1 << 0, "Shift"), (1 << 2, "Control"), (1 << 3, "Alt"), (1 << 6, "Super"),
              (1 << 8, "button 1"), (1 << 9, "button 2"), (1 << 10, "button 3"))


def _pointer_mask(display: str) -> int:
    """The key and button state bits of the core pointer, from XQueryPointer (libX11, which xdotool
    needs too); xdotool itself cannot tell which buttons are down."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open X display {display}")
    try:
        window, child = ctypes.c_ulong(), ctypes.c_ulong()
        root_x, root_y, x, y = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        mask = ctypes.c_uint()
        x11.XQueryPointer(connection, x11.XDefaultRootWindow(connection), ctypes.byref(window), ctypes.byref(child),
                          ctypes.byref(root_x), ctypes.byref(root_y), ctypes.byref(x), ctypes.byref(y),
                          ctypes.byref(mask))
        return mask.value
    finally:
        x11.XCloseDisplay(connection)


class Xvfb:
    """An X server of our own on a display number nobody else uses; stopped by stop().

    Xvfb picks the number itself (-displayfd): it takes the first display whose lock and socket it
    can make and writes that number to a pipe once it accepts connections, so two runs that start
    at the same moment can never be given the same display."""

    def __init__(self, log_dir: Path):
        self.log_dir = Path(log_dir)
        self.number: int | None = None
        self.process: subprocess.Popen | None = None

    @property
    def name(self) -> str:
        return f":{self.number}"

    def start(self, timeout: float = 30) -> None:
        read_end, write_end = os.pipe()
        log_path = self.log_dir / "xvfb.log"
        try:
            with open(log_path, "ab") as log:
                # WIDTH and HEIGHT are read here, at the start: the bench sets them for its sizes.
                process = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp",
                     "-noreset"],
                    stdout=log,
                    stderr=subprocess.STDOUT,
                    stdin=subprocess.DEVNULL,
                    pass_fds=(write_end,),
                )
        finally:
            os.close(write_end)
        answer = b""
        deadline = time.monotonic() + timeout
        try:
            while not answer.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    break
                chunk = os.read(read_end, 32)
                if not chunk:  # Xvfb ended before it named a display
                    break
                answer += chunk
        finally:
            os.close(read_end)
        if not answer.strip().isdigit():
            if process.poll() is None:
                process.kill()
            process.wait()
            tail = log_path.read_text(errors="replace")[-1000:] if log_path.exists() else ""
            raise RuntimeError(f"Xvfb named no display within {timeout:.0f} s (exit {process.returncode}): {tail}")
        self.number, self.process = int(answer), process

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None


class Screen:
    """Mouse, keyboard and screenshots on one X display."""

    def __init__(self, display: str, log=None):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.log = log or (lambda message: None)

    def xdotool(self, *args: str) -> str:
        result = subprocess.run(
            ["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30
        )
        if result.returncode != 0 and args[0] != "search":
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    # ---- the mouse ---------------------------------------------------------------------------
    def move(self, x: int, y: int) -> None:
        # No --sync: it waits for the pointer to move and so hangs for seconds when the pointer is
        # already there. Each xdotool run has reached the server before the next one starts, so the
        # events still arrive in order.
        self.xdotool("mousemove", str(x), str(y))

    def press(self, button: int = 1) -> None:
        self.xdotool("mousedown", str(button))

    def release(self, button: int = 1) -> None:
        self.xdotool("mouseup", str(button))

    def click(self, x: int, y: int, button: int = 1) -> None:
        self.log(f"click button {button} at ({x}, {y})")
        self.move(x, y)
        self.xdotool("click", str(button))

    @contextmanager
    def holding(self, button: int = 1):
        """The button pressed for the block, and released however the block ends: a button left
        down by a failed check would turn every later click of the script into a drag."""
        self.press(button)
        try:
            yield
        finally:
            self.release(button)

    def release_all(self, timeout: float = 5) -> None:
        """Lets go of every mouse button and modifier key, and waits until the X server holds none.
        The X server ignores the release of a button or key that is not down."""
        self.xdotool(*[word for button in RELEASED_BUTTONS for word in ("mouseup", str(button))])
        self.xdotool("keyup", *RELEASED_KEYS)
        wait_for(lambda: not self.held(), timeout=timeout, what="every mouse button and modifier key let go")

    def held(self) -> list[str]:
        """The mouse buttons and modifier keys that the X server reports down."""
        mask = _pointer_mask(self.display)
        return [name for bit, name in HELD_MASKS if mask & bit]

    # ---- the keyboard -------------------------------------------------------------------------
    def key(self, name: str, window: str | None = None) -> None:
        self.log(f"key {name}")
        if window:
            self.xdotool("windowfocus", window)
        self.xdotool("key", name)

    def window_ids(self, name: str) -> list[str]:
        return self.xdotool("search", "--name", name).split()

    # ---- the eyes -----------------------------------------------------------------------------
    def grab(self) -> Image:
        result = subprocess.run(
            ["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
            capture_output=True,
            timeout=30,
        )
        if result.returncode != 0:
            raise RuntimeError(f"import failed: {result.stderr.decode(errors='replace').strip()}")
        return Image.from_pnm(result.stdout)

    def screenshot(self, path: Path) -> Path:
        subprocess.run(
            ["import", "-display", self.display, "-window", "root", "-depth", "8", str(path)],
            check=True,
            capture_output=True,
            timeout=30,
        )
        return path

    def settle(self, timeout: float = 5.0, quiet: float = 0.3) -> Image:
        """Waits until two screenshots `quiet` seconds apart agree, and returns the last one."""
        previous = self.grab()
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(quiet)
            current = self.grab()
            if current.rgb == previous.rgb or time.monotonic() > deadline:
                return current
            previous = current
