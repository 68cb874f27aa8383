"""The small Win32 programs of the suite (tests/e2e/probes), run inside the case's Wine world."""

from __future__ import annotations

import json
import os
import select
import subprocess
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

from .images import Image
from .wine import Wine


@dataclass
class Window:
    hwnd: int
    pid: int
    exe: str
    cls: str
    title: str
    visible: bool
    topmost: bool
    owner: int
    rect: tuple[int, int, int, int]
    texts: list[str] = field(default_factory=list)
    buttons: list[dict] = field(default_factory=list)

    @property
    def width(self) -> int:
        return self.rect[2] - self.rect[0]

    @property
    def height(self) -> int:
        return self.rect[3] - self.rect[1]

    def describe(self) -> str:
        extra = f" texts={self.texts}" if self.texts else ""
        return f"{self.cls!r} {self.title!r} of {self.exe} at {self.rect} visible={self.visible}{extra}"


@dataclass
class ClipboardContents:
    opened: bool
    formats: list[str]
    picture: Image | None
    raw: dict
    png: bytes | None = None  # the "PNG" format's file, when asked for and there

    @property
    def text(self) -> str | None:
        """Unicode text on the clipboard, as someone copied it; None when there is none."""
        return self.raw.get("text")


class ResidentProbe:
    """A probe's resident form (`winlist serve`, `clipdump serve`): one Wine process for the life of
    a desktop that answers the suite's many questions over a pipe, so none of them starts a Wine
    process of its own.

    A request is one line (an id and the command's words, separated by tabs); its answer is the
    command's lines and then `end ID STATUS`. Its Wine output goes to a log file of the case, so
    nothing but answers comes through the pipe. When the process is found ended, the next request
    starts another, and the log says so."""

    TIMEOUT = 60  # seconds for one answer: a listing takes milliseconds, a window's text 5 s at most

    def __init__(self, wine: Wine, exe: str, log_path: Path, log):
        self.wine = wine
        self.exe = exe
        self.name = Path(exe).stem
        self.log_path = Path(log_path)
        self.log = log
        self.process: subprocess.Popen | None = None
        self.next_id = 1
        self.buffer = b""
        self.starts = 0
        self.answered = 0
        self.lock = threading.Lock()  # one request at a time on the pipe, whichever thread asks

    def start(self) -> None:
        self.process = self.wine.spawn([self.exe, "serve"], self.log_path, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE)
        self.buffer = b""
        self.starts += 1

    def running(self) -> bool:
        return self.process is not None and self.process.poll() is None

    def ask(self, *words: str, timeout: float = TIMEOUT) -> tuple[int, list[str]]:
        """(status, lines) of one command."""
        with self.lock:
            return self._ask(words, timeout)

    def _ask(self, words: tuple[str, ...], timeout: float) -> tuple[int, list[str]]:
        if not self.running():
            if self.process is not None:
                self.log(f"the resident {self.name} ended with {self.process.returncode} after {self.answered} answers"
                         f" ({self._log_tail()}); starting another")
                self._end(kill=False)  # its pipes closed, so nothing of it waits for a next request
            self.start()
        request_id = str(self.next_id)
        self.next_id += 1
        try:
            self.process.stdin.write(("\t".join((request_id, *words)) + "\n").encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError) as error:
            raise RuntimeError(f"the resident {self.name} took no request ({error}; {self._log_tail()})") from None
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            line = self._read_line(deadline)
            if line is None:
                ended = self.process.poll()
                if ended is None:
                    # Stuck: it is ours, so it is ended (the end of its input lets the probe itself
                    # go once it can), and the next request starts another.
                    self._end(kill=True)
                    raise TimeoutError(f"{self.name} {' '.join(words)}: no answer within {timeout:.0f} s"
                                       f" ({self._log_tail()})")
                raise RuntimeError(f"{self.name} {' '.join(words)}: the resident {self.name} ended with {ended}"
                                   f" before its answer ({self._log_tail()})")
            if line.startswith("end "):
                parts = line.split()
                if len(parts) == 3 and parts[1] == request_id:
                    self.answered += 1
                    return int(parts[2]), lines
                raise RuntimeError(f"{self.name} {' '.join(words)}: answer {line!r} to request {request_id}")
            lines.append(line)

    def _read_line(self, deadline: float) -> str | None:
        """The next line of the answer; None at the deadline or when the process has ended."""
        fd = self.process.stdout.fileno()
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return None
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8", errors="replace").rstrip("\r")

    def _log_tail(self) -> str:
        try:
            return self.log_path.read_text(errors="replace").strip()[-300:] or "its log is empty"
        except OSError:
            return "no log"

    def stop(self) -> None:
        """Lets it end by closing its input; the prefix's wineserver ends it anyway."""
        self._end(kill=False)

    def _end(self, kill: bool) -> None:
        if self.process is None:
            return
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass
        if kill:
            self.process.kill()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None


class Probes:
    def __init__(self, wine: Wine, probe_dir: Path, scratch: Path, log=None):
        self.wine = wine
        self.log = log or (lambda message: None)
        self.dir = Path(probe_dir)
        self.scratch = Path(scratch)
        self.resident: dict[str, ResidentProbe] = {}
        for name in ("winlist", "clipdump", "cliphold", "pattern"):
            if not (self.dir / f"{name}.exe").exists():
                raise FileNotFoundError(f"probe {name}.exe is missing from {self.dir}: build the project first")

    def exe(self, name: str) -> str:
        return str(self.dir / f"{name}.exe")

    # ---- through the resident probes (start_resident, stop_resident) ------------------------------
    RESIDENT = ("winlist", "clipdump")

    def start_resident(self, log_dir: Path) -> None:
        """Starts the resident winlist, which the case asks at once; the clipdump starts at the
        case's first reading of the clipboard (about half the cases read none). Their Wine output
        goes to `log_dir`. Only once the desktop exists, like every Wine process of a case."""
        for name in self.RESIDENT:
            self.resident[name] = ResidentProbe(self.wine, self.exe(name), Path(log_dir) / f"{name}.log", self.log)
        self.resident["winlist"].start()

    def stop_resident(self) -> None:
        for name, probe in self.resident.items():
            probe.stop()
            self.log(f"resident {name}: {probe.answered} answers, started {probe.starts} time(s)")
        self.resident = {}

    def _ask(self, *words: str, probe: str = "winlist") -> tuple[int, list[str]]:
        if probe not in self.resident:
            raise RuntimeError(f"no resident {probe}: the case starts it once its desktop exists")
        return self.resident[probe].ask(*words)

    def _lines(self, *args: str) -> list[dict]:
        status, lines = self._ask(*args)
        if status != 0:
            raise RuntimeError(f"winlist {' '.join(args)} answered {status}: {lines[-5:]}")
        return [json.loads(line) for line in lines if line.startswith("{")]

    def windows(self) -> list[Window]:
        out = []
        for w in self._lines("windows"):
            out.append(
                Window(
                    hwnd=w["hwnd"], pid=w["pid"], exe=w["exe"], cls=w["class"], title=w["title"],
                    visible=w["visible"], topmost=w["topmost"], owner=w["owner"], rect=tuple(w["rect"]),
                    texts=w.get("texts", []), buttons=w.get("buttons", []),
                )
            )
        return out

    def processes(self) -> list[dict]:
        return self._lines("processes")

    def folders(self) -> dict:
        return self._lines("folders")[0]

    def command(self, hwnd: int, control_id: int) -> None:
        status, _ = self._ask("command", str(hwnd), str(control_id))
        if status != 0:
            raise RuntimeError(f"winlist command {hwnd} {control_id} answered {status}")

    def close(self, hwnd: int) -> None:
        self._ask("close", str(hwnd))

    def text(self, hwnd: int) -> str | None:
        """The text a window gives for WM_GETTEXT (a tooltip's: the tip it shows); None when it does
        not answer or is gone."""
        status, lines = self._ask("text", str(hwnd))
        line = next((l for l in lines if l.startswith("{")), None)
        return json.loads(line)["text"] if status == 0 and line else None

    def post(self, cls: str, child: str | None, message: int, wparam: int, lparam: int) -> None:
        """Posts a message to the first window of class `cls` (or to its first child of class
        `child`), as another program, the shell for one, would send it."""
        status, _ = self._ask("post", cls, child or "-", str(message), str(wparam), str(lparam))
        if status != 0:
            raise RuntimeError(f"winlist post to {cls}/{child or '-'} answered {status}: no such window")

    def clipboard(self, name: str = "clipboard", png: bool = False) -> ClipboardContents:
        """What a program pasting finds on the clipboard; with `png`, it also asks for the "PNG"
        format (ClipboardContents.png holds its file's bytes, or None)."""
        target = self.scratch / f"{name}.ppm"
        png_target = self.scratch / f"{name}.png"
        target.unlink(missing_ok=True)
        png_target.unlink(missing_ok=True)
        args = [self.wine.windows_path(target)]
        if png:
            args.append(self.wine.windows_path(png_target))
        status, lines = self._ask(*args, probe="clipdump")
        line = next((l for l in lines if l.startswith("{")), None)
        if line is None:
            raise RuntimeError(f"clipdump answered {status} with nothing: {lines[-5:]}")
        raw = json.loads(line)
        picture = Image.load(target) if status == 0 and target.exists() else None
        png_bytes = png_target.read_bytes() if png and raw.get("png", -1) >= 0 and png_target.exists() else None
        return ClipboardContents(raw.get("open", False), raw.get("formats", []), picture, raw, png_bytes)

    def hold_clipboard(self, held_flag: Path, milliseconds: int, release_flag: Path | None, log: Path) -> subprocess.Popen:
        args = [self.exe("cliphold"), self.wine.windows_path(held_flag), str(milliseconds)]
        if release_flag is not None:
            args.append(self.wine.windows_path(release_flag))
        return self.wine.spawn(args, log)

    def hold_print_screen(self, held_flag: Path, release_flag: Path, log: Path) -> subprocess.Popen:
        """Another program taking the Print Screen key; `held_flag` says "held" once it has it."""
        return self.wine.spawn([self.exe("keyhold"), self.wine.windows_path(held_flag),
                                self.wine.windows_path(release_flag)], log)

    def hold_file(self, path: Path, held_flag: Path, release_flag: Path, log: Path) -> subprocess.Popen:
        """Another program keeping `path` open, shared for reading only, until `release_flag` exists;
        `held_flag` says "held" once it has it."""
        return self.wine.spawn([self.exe("filehold"), self.wine.windows_path(path), self.wine.windows_path(held_flag),
                                self.wine.windows_path(release_flag)], log)

    def fade_next_menu(self, ready_flag: Path, milliseconds: int, log: Path) -> subprocess.Popen:
        """A stand-in for the menu fade: a visible SysFader window from when the next menu opens
        until `milliseconds` after it closed."""
        return self.wine.spawn([self.exe("fader"), self.wine.windows_path(ready_flag), str(milliseconds)], log)

    def put_text(self, text: str) -> None:
        self.wine.run([self.exe("cliphold"), "--put-text", text], check=True)

    def dump_pattern(self, target: Path, unique: bool = False) -> Image:
        self.wine.run([self.exe("pattern"), "--dump", self.wine.windows_path(target)] + (["unique"] if unique else []),
                      check=True)
        return Image.load(target)

    def show_panel(self, rect: tuple[int, int, int, int], log: Path, menu_flag: Path | None = None) -> subprocess.Popen:
        """Another program's plain window at `rect` (x, y, width, height), orange, with one navy child
        control filling its middle half; a right click on it opens its own menu and, given
        `menu_flag`, writes "open" there once the menu shows."""
        args = [self.exe("panel"), *(str(v) for v in rect)]
        if menu_flag is not None:
            args.append(self.wine.windows_path(menu_flag))
        return self.wine.spawn(args, log)

    def show_pattern(self, x: int, y: int, log: Path, unique: bool = False) -> subprocess.Popen:
        """The test pattern; with `unique`, the one whose every pixel has a colour of its own."""
        return self.wine.spawn([self.exe("pattern"), str(x), str(y)] + (["unique"] if unique else []), log)
