"""Tarnwick as a user meets it: an icon at the right end of the taskbar, a full-screen overlay to drag
a band over, a menu, message boxes and the files it leaves behind."""

from __future__ import annotations

import os
import threading
import time
from dataclasses import dataclass
from pathlib import Path

from .display import HEIGHT, WIDTH
from .images import Image, jpeg_complete, png_complete
from .probes import Window
from .waiting import stays, wait_for
from .world import TRAY_AREA, Case

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
# Where the program keeps its settings: the mode ("function"), "printscreen", "png", "notifications",
# "lastregion", "savefolder", "datenames".
SETTINGS_KEY = r"HKCU\Software\tarnwick\Startup"

# The items of the tray menu that carry text, top to bottom (the separators carry none).
MENU_ITEMS = (
    "AutoStart", "Print Screen Key", "Save as PNG", "Name by Date and Time", "Save Folder\u2026", "Notifications",
    "Mark Up Before Delivering",
    "Send to ClipBoard", "Save to Desktop", "Save and Copy", "Send to Printer",
    "Capture Last Region", "Capture in 3 Seconds", "Capture in 10 Seconds",
    "About", "Exit",
)
DATE_NAMES_ITEM = "Name by Date and Time"
SAVE_FOLDER_ITEM = "Save Folder\u2026"
COUNTDOWN_3_ITEM = "Capture in 3 Seconds"
COUNTDOWN_10_ITEM = "Capture in 10 Seconds"
PRINT_SCREEN_ITEM = "Print Screen Key"
SAVE_PNG_ITEM = "Save as PNG"
NOTIFICATIONS_ITEM = "Notifications"
MARKUP_ITEM = "Mark Up Before Delivering"
LAST_REGION_ITEM = "Capture Last Region"
# The tray icon's callback as the program asks the shell for it (NOTIFYICON_VERSION_4): message 513
# to TrayCallbackWindow, the event in lParam's low word and the icon's id, 9999, in its high word.
TRAY_CALLBACK = 513
TRAY_ICON_ID = 9999
NIN_BALLOONUSERCLICK = 0x405
TRAY_TIP = "Tarnwick!"
ABOUT_CAPTION = "About Tarnwick!"
# A point of the desktop that no window of a case covers.
EMPTY_DESKTOP_POINT = (620, 520)
MODE_ITEMS = {
    "copy": "Send to ClipBoard", "jpg": "Save to Desktop", "both": "Save and Copy", "print": "Send to Printer",
}


@dataclass
class MenuRow:
    name: str
    top: int
    bottom: int
    ticked: bool

    @property
    def centre_y(self) -> int:
        return (self.top + self.bottom) // 2


@dataclass
class Menu:
    window: Window
    rows: list[MenuRow]
    picture: Image

    def row(self, name: str) -> MenuRow:
        return next(r for r in self.rows if r.name == name)

    def ticked(self) -> set[str]:
        return {r.name for r in self.rows if r.ticked}


def _dark(r: int, g: int, b: int) -> bool:
    return r + g + b < 250


def read_menu_rows(picture: Image) -> list[tuple[int, int, bool]]:
    """(top, bottom, ticked) of every row of text in a picture of an open menu.

    A row is a run of lines with dark (text) pixels right of the check-mark column; a row is ticked
    when the check-mark column on its left holds dark pixels too. Separators are etched lines in
    grey and white, so they are never taken for text."""
    check_right = 20
    text_left = 24
    lines = []
    for y in range(picture.height):
        text = any(_dark(*picture.pixel(x, y)) for x in range(text_left, picture.width - 4))
        lines.append(text)
    rows = []
    y = 0
    while y < picture.height:
        if not lines[y]:
            y += 1
            continue
        top = y
        while y < picture.height and (lines[y] or (y + 1 < picture.height and lines[y + 1] and y - top < 16)):
            y += 1
        rows.append((top, y))
    out = []
    for top, bottom in rows:
        ticked = any(
            _dark(*picture.pixel(x, yy))
            for yy in range(max(0, top - 2), min(picture.height, bottom + 2))
            for x in range(2, check_right)
        )
        out.append((top, bottom, ticked))
    return out


class FileCatcher:
    """Keeps what the program writes to a file it deletes again soon (the temporary print file): a
    second name for the file, made the moment the file appears, holds it after the program's delete.
    The program writes through the same file, so the kept one is whole once the program is done.

        with FileCatcher(folder / "tarnwick-print.jpg", case.dir / "kept.jpg") as caught:
            ...
        caught.kept  # the kept file, or None when the file never appeared
    """

    def __init__(self, path: Path, keep_as: Path):
        self.path = Path(path)
        self.keep_as = Path(keep_as)
        self.kept: Path | None = None
        self.error: str | None = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def _watch(self) -> None:
        while not self._stop.is_set():
            try:
                os.link(self.path, self.keep_as)
            except FileNotFoundError:
                time.sleep(0.002)  # the file lives for the length of a print job: poll closely
                continue
            except OSError as error:  # another file system than the kept name's, say
                self.error = f"could not keep {self.path}: {error}"
                return
            self.kept = self.keep_as
            return

    def __enter__(self) -> "FileCatcher":
        self.keep_as.unlink(missing_ok=True)
        self._thread.start()
        return self

    def __exit__(self, *exc) -> None:
        self._stop.set()
        self._thread.join(timeout=5)


class Tarnwick:
    def __init__(self, case: Case, exe: Path | None = None):
        self.case = case
        self.exe = Path(exe) if exe else case.world.exe
        self.process = None
        self.icon_point: tuple[int, int] | None = None
        self.icon_rect: tuple[int, int, int, int] | None = None
        self.tray_baseline: Image | None = None

    # ---- the program's life -----------------------------------------------------------------
    def tray_picture(self) -> Image:
        x0, y0, x1, y1 = TRAY_AREA
        return self.case.screen.grab().crop(x0, y0, x1 - x0, y1 - y0)

    def start(self, wait_icon: bool = True) -> None:
        if not self.exe.exists():
            raise FileNotFoundError(f"{self.exe} is not built")
        if self.tray_baseline is None:
            self.tray_baseline = self.tray_picture()
        self.case.log(f"starting {self.case.wine.windows_path(self.exe)} in {self.working_folder}")
        self.process = self.case.wine.spawn([str(self.exe)], self.case.dir / "tarnwick.log", cwd=self.working_folder)
        if wait_icon:
            self.wait_icon()

    @property
    def working_folder(self) -> Path:
        """The program's current folder: one of the case's own, where a relative path would land."""
        folder = self.case.dir / "working-folder"
        folder.mkdir(exist_ok=True)
        return folder

    def launch_second(self):
        """Starts another copy while one runs; returns the Popen of the wine launcher."""
        return self.case.wine.spawn([str(self.exe)], self.case.dir / "tarnwick-second.log", cwd=self.working_folder)

    def icon_box(self) -> tuple[int, int, int, int] | None:
        box = self.tray_picture().changed_box(self.tray_baseline, tolerance=16)
        if box is None:
            return None
        x0, y0 = TRAY_AREA[0], TRAY_AREA[1]
        return box[0] + x0, box[1] + y0, box[2] + x0, box[3] + y0

    def wait_icon(self, timeout: float = 30) -> tuple[int, int]:
        last = []

        def settled():
            # The same box twice in a row: the icon is fully drawn, not caught halfway.
            box = self.icon_box()
            steady = box is not None and last and last[-1] == box
            last.append(box)
            return box if steady else None

        try:
            box = wait_for(settled, timeout=timeout, what="Tarnwick's icon in the tray")
        except TimeoutError as timeout_error:
            raise TimeoutError(f"{timeout_error}; {self.describe_absent_icon(last[-3:])}") from None
        self.icon_rect = box
        self.icon_point = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        self.case.log(f"tray icon at {box}")
        return self.icon_point

    def describe_absent_icon(self, last_boxes) -> str:
        """What the world holds when the icon did not come: the program, its windows and the tray."""
        try:
            shot = self.case.shot("no-icon")
            pids = self.pids()
            windows = [w for w in self.case.probes.windows() if w.pid in set(pids)]
            return (
                f"launcher exit code {self.process.poll() if self.process else None}, processes {pids}, "
                f"their windows {[str(w) for w in windows]}, last boxes changed in the tray area {TRAY_AREA}: "
                f"{last_boxes}, screenshot {shot.name}"
            )
        except Exception as error:  # the report must not hide the timeout it explains
            return f"(the world could not be described: {error})"

    def icon_picture(self, rect: tuple[int, int, int, int] | None = None) -> Image:
        """What the tray shows at `rect` (by default where the icon was last found)."""
        x0, y0, x1, y1 = rect or self.icon_rect
        return self.case.screen.grab().crop(x0, y0, x1 - x0, y1 - y0)

    def icon_gone(self) -> bool:
        return self.icon_box() is None

    def wait_icon_gone(self, timeout: float = 20) -> None:
        wait_for(self.icon_gone, timeout=timeout, what="Tarnwick's icon to leave the tray")

    def pids(self) -> list[int]:
        return [p["pid"] for p in self.case.probes.processes() if p["exe"].lower() == self.exe.name.lower()]

    def unix_pids(self) -> list[int]:
        """The Linux processes that run this program in the case's prefix (only ours: the prefix is
        the case's own)."""
        want = self.exe.name.lower()
        prefix = f"WINEPREFIX={self.case.wine.prefix}".encode()
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                image = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
                if image.replace("\\", "/").rsplit("/", 1)[-1].lower() != want:
                    continue
                if prefix in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
            except OSError:
                continue  # ended meanwhile
        return found

    def mapped_modules(self) -> set[str]:
        """The file names (lower case) of every DLL and driver the running program has mapped."""
        names = set()
        for pid in self.unix_pids():
            for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
                fields = line.split(maxsplit=5)
                if len(fields) == 6:
                    names.add(fields[5].rsplit("/", 1)[-1].lower())
        return names

    def running(self) -> bool:
        return bool(self.pids())

    def windows(self) -> list[Window]:
        pids = set(self.pids())
        return [w for w in self.case.probes.windows() if w.pid in pids]

    # ---- the tray icon -----------------------------------------------------------------------
    def click_icon(self, button: int = 1) -> None:
        assert self.icon_point, "the icon's place is not known yet"
        self.case.log(f"{'left' if button == 1 else 'right'} click on the tray icon")
        self.case.screen.click(*self.icon_point, button=button)

    # ---- the overlay -------------------------------------------------------------------------
    def overlay(self) -> Window | None:
        for w in self.windows():
            if w.visible and w.rect == (0, 0, WIDTH, HEIGHT) and w.cls not in ("#32770", "#32768"):
                return w
        return None

    def wait_overlay(self, timeout: float = 20) -> Window:
        return wait_for(self.overlay, timeout=timeout, what="the capture overlay")

    def wait_overlay_closed(self, timeout: float = 20) -> None:
        wait_for(lambda: self.overlay() is None, timeout=timeout, what="the capture overlay to close")

    def open_overlay(self) -> Window:
        self.click_icon(1)
        return self.wait_overlay()

    def drag(self, start: tuple[int, int], end: tuple[int, int], button: int = 1, steps: int = 4,
             shot: str | None = None) -> None:
        """Presses at start, moves to end in a few steps and releases, like a hand on the mouse."""
        screen = self.case.screen
        self.case.log(f"drag button {button} from {start} to {end}")
        screen.move(*start)
        before = screen.grab() if shot else None
        with screen.holding(button):
            for i in range(1, steps + 1):
                screen.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            if shot:
                # The band is drawn by the program as it handles the moves: wait until the screen shows
                # something new around the far corner before keeping the picture.
                x, y = min(max(end[0] - 3, 0), WIDTH - 7), min(max(end[1] - 3, 0), HEIGHT - 7)
                wait_for(
                    lambda: screen.grab().crop(x, y, 7, 7).rgb != before.crop(x, y, 7, 7).rgb,
                    timeout=10,
                    what="the rubber band on the overlay",
                )
                self.case.shot(shot)

    # ---- the menu ------------------------------------------------------------------------------
    def menu_window(self) -> Window | None:
        for w in self.case.probes.windows():
            if w.cls == "#32768" and w.visible and w.width > 20:
                return w
        return None

    def wait_menu(self, shot: str | None = "menu-open", timeout: float = 20) -> Menu:
        window = wait_for(self.menu_window, timeout=timeout, what="the tray menu")
        x0, y0, x1, y1 = window.rect

        def complete():
            picture = self.case.screen.grab().crop(x0, y0, x1 - x0, y1 - y0)
            rows = read_menu_rows(picture)
            return (picture, rows) if len(rows) == len(MENU_ITEMS) else None

        try:
            picture, rows = wait_for(complete, timeout=10, what=f"the menu's {len(MENU_ITEMS)} rows of text")
        except TimeoutError:
            if shot:
                self.case.shot(shot + "-unreadable")
            raise
        if shot:
            self.case.shot(shot)
        menu_rows = [
            MenuRow(name, y0 + top, y0 + bottom, ticked) for name, (top, bottom, ticked) in zip(MENU_ITEMS, rows)
        ]
        return Menu(window, menu_rows, picture)

    def open_menu(self, shot: str | None = "menu-open") -> Menu:
        self.click_icon(3)
        return self.wait_menu(shot)

    def choose(self, menu: Menu, item: str) -> None:
        row = menu.row(item)
        x = (menu.window.rect[0] + menu.window.rect[2]) // 2
        self.case.log(f"choose menu item {item!r}")
        self.case.screen.click(x, row.centre_y)
        wait_for(lambda: self.menu_window() is None, timeout=10, what="the menu to close")

    def close_menu(self) -> None:
        # A click on the empty desktop, as a user dismisses a menu; the menu does not have the keyboard
        # because its owner is never brought to the foreground.
        self.case.screen.click(*EMPTY_DESKTOP_POINT)
        wait_for(lambda: self.menu_window() is None, timeout=10, what="the menu to close")

    # ---- the balloon ---------------------------------------------------------------------------
    def balloons(self) -> list[str]:
        """The texts of the visible balloons over the tray: tooltip windows of the shell (Wine's
        explorer), less the icon's own tip, which is one too while the pointer rests on the icon."""
        texts = []
        for w in self.case.probes.windows():
            if w.cls == "tooltips_class32" and w.visible:
                text = self.case.probes.text(w.hwnd)
                if text and text != TRAY_TIP:
                    texts.append(text)
        return texts

    def balloon_text(self) -> str | None:
        """The text of the balloon on show; None when there is none."""
        return next(iter(self.balloons()), None)

    def wait_balloon(self, text: str, shot: str | None = None, timeout: float = 20) -> str:
        """Waits until the balloon on show says `text` (Wine shows a balloon about two seconds after
        it is asked for, for a few seconds); keeps a screenshot of it."""
        seen = []

        def shown():
            now = self.balloon_text()
            if now and (not seen or seen[-1] != now):
                seen.append(now)
            return now == text

        try:
            wait_for(shown, timeout=timeout, what=f"the balloon {text!r}")
        except TimeoutError:
            raise AssertionError(f"no balloon {text!r}; balloons seen: {seen}") from None
        if shot:
            self.case.shot(shot)
        self.case.log(f"balloon {text!r}")
        return text

    def wait_balloon_gone(self, timeout: float = 30) -> None:
        wait_for(lambda: not self.balloons(), timeout=timeout, what="the balloon to go")

    def click_balloon(self) -> None:
        """A click on the balloon as the shell reports it: Wine's balloon sends nothing when clicked,
        so the suite sends the icon's callback with NIN_BALLOONUSERCLICK itself."""
        x, y = self.icon_point or (0, 0)
        self.case.log("the shell's NIN_BALLOONUSERCLICK to the icon's window")
        self.case.probes.post("Tarnwick.Form1", "Tarnwick.Picture1", TRAY_CALLBACK, (y << 16) | x,
                              (TRAY_ICON_ID << 16) | NIN_BALLOONUSERCLICK)

    # ---- message boxes -------------------------------------------------------------------------
    def message_boxes(self) -> list[Window]:
        pids = set(self.pids())
        return [
            w
            for w in self.case.probes.windows()
            if w.cls == "#32770" and w.visible and w.pid in pids and w.title != ABOUT_CAPTION
        ]

    def about_boxes(self) -> list[Window]:
        return [w for w in self.windows() if w.visible and w.title == ABOUT_CAPTION]

    def wait_message(self, timeout: float = 20) -> Window:
        return wait_for(lambda: (self.message_boxes() or [None])[0], timeout=timeout, what="a message box")

    def dismiss(self, box: Window) -> None:
        """Clicks the box's OK button with the mouse and waits for the box to go."""
        ok = next((b for b in box.buttons if b["text"].replace("&", "") == "OK" and b["visible"]), None)
        if ok is None:
            raise AssertionError(f"message box without an OK button: {box.describe()} {box.buttons}")
        x0, y0, x1, y1 = ok["rect"]
        self.case.screen.click((x0 + x1) // 2, (y0 + y1) // 2)
        wait_for(
            lambda: all(w.hwnd != box.hwnd for w in self.message_boxes()),
            timeout=10,
            what=f"the message box {box.title!r} to close",
        )

    def collect_messages(self, quiet: float = 2.0, limit: int = 10, shot: str | None = None) -> list[tuple[str, str]]:
        """Dismisses message boxes as they appear until none has come for `quiet` seconds.

        Returns (caption, text) of each box in the order they came."""
        seen = []
        while len(seen) < limit:
            boxes = self.message_boxes()
            if not boxes:
                if stays(lambda: not self.message_boxes(), quiet, interval=0.25):
                    break
                continue
            box = boxes[0]
            text = " ".join(box.texts)
            seen.append((box.title, text))
            self.case.log(f"message box {box.title!r}: {text!r}")
            if shot:
                self.case.shot(f"{shot}-{len(seen)}")
            self.dismiss(box)
        return seen

    # ---- the registry ----------------------------------------------------------------------------
    def run_value(self) -> tuple[str, str] | None:
        return self.case.wine.reg_query(RUN_KEY, "tarnwick")

    def setting(self, name: str) -> tuple[str, str] | None:
        """(type, data) of one of the program's settings, or None when nothing is stored."""
        return self.case.wine.reg_query(SETTINGS_KEY, name)

    def store_setting(self, name: str, data: str) -> None:
        """Stores a setting as a hand edit (or another version of the program) would."""
        self.case.wine.reg_add(SETTINGS_KEY, name, data)

    # ---- files ---------------------------------------------------------------------------------------
    def wait_file(self, name: str, timeout: float = 20, folder: Path | None = None) -> Path:
        path = (folder or self.case.desktop) / name
        complete = png_complete if name.lower().endswith(".png") else jpeg_complete
        return wait_for(lambda: path if complete(path) else None, timeout=timeout,
                        what=f"{name} in {'the desktop' if folder is None else folder}, whole")

    def exit(self) -> None:
        menu = self.open_menu(shot=None)
        self.choose(menu, "Exit")
        wait_for(lambda: not self.running(), timeout=20, what="Tarnwick to end")
