"""The small Win32 programs of the suite (tests/e2e/probes), run inside the case's Wine world."""

from __future__ import annotations

import json
import subprocess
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


class Probes:
    def __init__(self, wine: Wine, probe_dir: Path, scratch: Path, log=None):
        self.wine = wine
        self.log = log or (lambda message: None)
        self.dir = Path(probe_dir)
        self.scratch = Path(scratch)
        for name in ("winlist", "clipdump", "cliphold", "pattern"):
            if not (self.dir / f"{name}.exe").exists():
                raise FileNotFoundError(f"probe {name}.exe is missing from {self.dir}: build the project first")

    def exe(self, name: str) -> str:
        return str(self.dir / f"{name}.exe")

    # Rarely (a few times over many runs, twice in a row once) the listing process ends at once
    # with status 1 and no word, while a program of the case starts or ends. A listing only reads,
    # so it is asked for again after a growing pause, with Wine's error channels on so that a
    # failure that stays says why.
    LISTING_RETRY_PAUSES = (0.2, 0.5, 1.0, 2.0)

    def _lines(self, *args: str) -> list[dict]:
        result = self.wine.run([self.exe("winlist"), *args], timeout=60)
        for pause in self.LISTING_RETRY_PAUSES:
            if result.returncode == 0 or result.stdout:
                break
            self.log(f"winlist {' '.join(args)} exited {result.returncode} with no output"
                     f" ({result.stderr.strip()[-300:] or 'no word'}); asking again in {pause} s")
            time.sleep(pause)
            result = self.wine.run([self.exe("winlist"), *args], timeout=60, debug="err+all,fixme-all")
        if result.returncode != 0:
            raise RuntimeError(f"winlist {' '.join(args)} exited {result.returncode}: {result.stderr[-500:]}")
        return [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]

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
        self.wine.run([self.exe("winlist"), "command", str(hwnd), str(control_id)], check=True)

    def close(self, hwnd: int) -> None:
        self.wine.run([self.exe("winlist"), "close", str(hwnd)])

    def text(self, hwnd: int) -> str | None:
        """The text a window gives for WM_GETTEXT (a tooltip's: the tip it shows); None when it does
        not answer or is gone."""
        result = self.wine.run([self.exe("winlist"), "text", str(hwnd)], timeout=60)
        line = next((l for l in result.stdout.splitlines() if l.startswith("{")), None)
        return json.loads(line)["text"] if result.returncode == 0 and line else None

    def post(self, cls: str, child: str | None, message: int, wparam: int, lparam: int) -> None:
        """Posts a message to the first window of class `cls` (or to its first child of class
        `child`), as another program, the shell for one, would send it."""
        self.wine.run([self.exe("winlist"), "post", cls, child or "-", str(message), str(wparam), str(lparam)],
                      check=True)

    def clipboard(self, name: str = "clipboard", png: bool = False) -> ClipboardContents:
        """What a program pasting finds on the clipboard; with `png`, it also asks for the "PNG"
        format (ClipboardContents.png holds its file's bytes, or None)."""
        target = self.scratch / f"{name}.ppm"
        png_target = self.scratch / f"{name}.png"
        target.unlink(missing_ok=True)
        png_target.unlink(missing_ok=True)
        args = [self.exe("clipdump"), self.wine.windows_path(target)]
        if png:
            args.append(self.wine.windows_path(png_target))
        result = self.wine.run(args, timeout=60)
        line = next((l for l in result.stdout.splitlines() if l.startswith("{")), None)
        if line is None:
            raise RuntimeError(f"clipdump printed nothing (exit {result.returncode}): {result.stderr[-500:]}")
        raw = json.loads(line)
        picture = Image.load(target) if result.returncode == 0 and target.exists() else None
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
