#!/usr/bin/env python3
"""Capturing to the desktop as a user does it: a left click on the tray icon, a drag over the test
pattern, and a JPEG on the desktop holding exactly the pixels that were under the band; the balloon
that says where it went; the same band again without the overlay."""

import sys
from contextlib import ExitStack, contextmanager
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, check_quantisation, selection  # noqa: E402
from harness.display import HEIGHT, WIDTH  # noqa: E402
from harness.images import Image, decode_jpeg, decode_png, decode_png_file, jpeg_size  # noqa: E402
from harness.tarnwick import (  # noqa: E402
    LAST_REGION_ITEM, MARKUP_ITEM, NOTIFICATIONS_ITEM, SETTINGS_KEY, Tarnwick,
)
from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
# The overlay's aids, as the program lays them out (src/core/overlay_aids.h).
DASH, MAGNIFIER_GAP, MAGNIFIER_VIEW, ZOOM, HALF = 4, 20, 120, 8, 7


def band_tone(x: int, y: int):
    return BLACK if (x + y) // DASH % 2 == 0 else WHITE


def jpg_name(n: int) -> str:
    return "Tarnwick.jpg" if n == 1 else f"Tarnwick{n}.jpg"


class CaptureTest(runner.E2ETest):
    def start_program(self) -> Tarnwick:
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        return app

    def capture_to_file(self, app: Tarnwick, start, end, name: str, button: int = 1, shot: str | None = None):
        """One capture in the jpg mode; returns the screen as it was before and the file's path."""
        before = self.case.screen.settle()
        app.open_overlay()
        app.drag(start, end, button=button, shot=shot)
        return before, app.wait_file(name)

    def assert_file_holds(self, path: Path, before, start, end) -> None:
        rect = selection(start, end)
        self.assertEqual(jpeg_size(path), rect[2:], f"{path.name}: width and height of the drag {start}->{end}")
        problems = check_capture(
            decode_jpeg(path), before, rect, lossless=False,
            pattern=self.case.world.pattern, pattern_origin=self.case.pattern_origin,
        )
        self.assertEqual(problems, [], f"{path.name} should hold the screen's pixels of {rect}")
        self.assertEqual(check_quantisation(path), [], f"{path.name} is encoded at quality 90")


class FirstStart(CaptureTest):
    def test_icon_then_a_capture_to_the_desktop_then_the_next_name(self):
        self.case.probes.put_text("copied before the capture")
        app = self.start_program()
        x, y = app.icon_point
        self.assertTrue(1000 <= x < WIDTH and 748 <= y < HEIGHT, f"icon at {app.icon_point}, not in the tray")
        self.case.shot("icon-in-tray")
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "a first start shows no message")

        first = ((240, 170), (404, 298))
        before, path = self.capture_to_file(app, *first, "Tarnwick.jpg", shot="overlay-with-band")
        self.assert_file_holds(path, before, *first)
        app.wait_overlay_closed()
        clipboard = self.case.probes.clipboard()
        self.assertTrue(clipboard.opened)
        self.assertEqual(clipboard.text, "copied before the capture", "a jpg capture leaves the user's clipboard alone")
        self.assertNotIn("CF_DIB", clipboard.formats)

        second = ((300, 200), (380, 262))
        before, path = self.capture_to_file(app, *second, "Tarnwick2.jpg")
        self.assert_file_holds(path, before, *second)
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.jpg", "Tarnwick2.jpg"])
        self.assertTrue(app.running(), "Tarnwick should still run after two captures")


class PngCaptures(CaptureTest):
    """The lossless outputs: a PNG on the desktop, the clipboard's DIB and "PNG", over the pattern
    whose every pixel differs, so any pixel, row or channel out of place shows. The mode and the
    tick are stored before the program starts, as a user's earlier choice left them."""

    def start_with(self, **settings: str) -> Tarnwick:
        app = Tarnwick(self.case)
        for name, data in settings.items():
            app.store_setting(name, data)
        self.case.show_pattern(unique=True)
        app.start()
        return app

    def capture(self, app: Tarnwick, start, end) -> Image:
        """One capture in the stored mode from a left click on the icon; the screen before it."""
        before = self.case.screen.settle()
        rect = selection(start, end)
        shown = before.crop(*rect)
        self.assertEqual(len({shown.pixel(x, y) for y in range(rect[3]) for x in range(rect[2])}), rect[2] * rect[3],
                         "the case's band must lie over the pattern whose every pixel differs")
        app.open_overlay()
        app.drag(start, end)
        return before

    def assert_exact(self, picture: Image, before: Image, start, end, what: str) -> None:
        self.assertEqual(check_capture(picture, before, selection(start, end), lossless=True), [], what)

    def test_png_files_hold_every_pixel_and_take_the_next_free_png_name(self):
        desktop = self.case.desktop
        # The user's own Tarnwick.png, and a JPEG capture whose name the PNGs do not count.
        (desktop / "Tarnwick.png").write_bytes(b"the user's own picture")
        (desktop / "Tarnwick.jpg").write_bytes(b"an earlier JPEG capture")
        app = self.start_with(function="jpg", png="on")
        px, py = self.case.pattern_origin
        bands = [((px + 9, py + 7), (px + 221, py + 180)), ((px + 240, py + 170), (px + 30, py + 20))]
        for n, (start, end) in enumerate(bands, start=2):
            with self.subTest(f"Tarnwick{n}.png"):
                before = self.capture(app, start, end)
                path = app.wait_file(f"Tarnwick{n}.png")
                self.assert_exact(decode_png_file(path), before, start, end,
                                  f"{path.name}, decoded by a reader not the program's, is the screen exactly")
                app.wait_overlay_closed()
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.jpg", "Tarnwick.png", "Tarnwick2.png", "Tarnwick3.png"])
        self.assertEqual((desktop / "Tarnwick.png").read_bytes(), b"the user's own picture")
        self.assertEqual((desktop / "Tarnwick.jpg").read_bytes(), b"an earlier JPEG capture")
        clipboard = self.case.probes.clipboard()
        self.assertNotIn("CF_DIB", clipboard.formats, "a file capture leaves the clipboard alone")

    def test_the_clipboard_offers_the_dib_and_a_png_of_the_same_pixels_and_both_outlive_exit(self):
        app = self.start_with(function="copy")
        px, py = self.case.pattern_origin
        first = ((px + 12, py + 5), (px + 200, py + 150))
        before = self.capture(app, *first)
        app.wait_overlay_closed()
        clipboard = wait_for(lambda: (c := self.case.probes.clipboard("first", png=True)).picture and c,
                             timeout=10, what="the capture on the clipboard")
        self.assertIn("PNG", clipboard.formats)
        self.assertLess(clipboard.formats.index("CF_DIB"), clipboard.formats.index("PNG"),
                        f"the DIB comes first: {clipboard.formats}")
        self.assert_exact(clipboard.picture, before, *first, "the clipboard's DIB")
        self.assertIsNotNone(clipboard.png, "the PNG is made when another program asks for it")
        self.assertEqual(decode_png(clipboard.png), clipboard.picture, "the PNG holds the DIB's pixels")

        # A second capture, whose PNG nobody asks for before the program ends.
        second = ((px + 250, py + 190), (px + 40, py + 60))
        before = self.capture(app, *second)
        app.wait_overlay_closed()
        offered = wait_for(lambda: (c := self.case.probes.clipboard("second")).picture and c, timeout=10,
                           what="the second capture on the clipboard")
        self.assertIn("PNG", offered.formats)
        self.assert_exact(offered.picture, before, *second, "the second capture's DIB")
        app.exit()
        after = self.case.probes.clipboard("after-exit", png=True)
        self.assertIsNotNone(after.picture, f"the DIB outlives the program: {after.formats}")
        self.assert_exact(after.picture, before, *second, "the DIB after Exit")
        self.assertIsNotNone(after.png, f"so does the PNG, made on the way out: {after.formats}")
        self.assertEqual(decode_png(after.png), after.picture, "the PNG after Exit holds the DIB's pixels")

    def test_save_and_copy_gives_a_file_and_a_clipboard_picture_of_the_same_pixels(self):
        app = self.start_with(function="both", png="on")
        px, py = self.case.pattern_origin
        start, end = (px + 20, py + 16), (px + 180, py + 130)
        self.case.probes.put_text("copied before Save and Copy")
        before = self.capture(app, start, end)
        path = app.wait_file("Tarnwick.png")
        self.assert_exact(decode_png_file(path), before, start, end, "the file of Save and Copy")
        app.wait_overlay_closed()
        clipboard = wait_for(lambda: (c := self.case.probes.clipboard(png=True)).picture and c, timeout=10,
                             what="the capture on the clipboard")
        self.assert_exact(clipboard.picture, before, start, end, "the clipboard picture of the same release")
        self.assertEqual(decode_png(clipboard.png), decode_png_file(path), "one picture in both places")
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.png"])
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "no message when both parts land")


# Wine shows a balloon about two seconds after the program asks for it: watching for one that must
# not come takes longer than that.
NO_BALLOON_WATCH = 4.0


class Balloon(CaptureTest):
    """The balloon after a delivery. The suite's world keeps the balloons off (they would lie over the
    menu the other cases read); these cases start as a first start does, with nothing stored."""

    def start_program(self) -> Tarnwick:
        self.case.wine.reg_delete(SETTINGS_KEY, "notifications")
        return super().start_program()

    def trace(self):
        path = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(path)
        return lambda: [line.split(" ", 1)[1] for line in path.read_text().splitlines() if " " in line] \
            if path.exists() else []

    def test_a_save_names_its_file_and_a_click_on_the_balloon_shows_the_file_in_its_folder(self):
        app = self.start_program()
        menu = app.open_menu(shot="menu-first-start")
        self.assertIn(NOTIFICATIONS_ITEM, menu.ticked(), "on when nothing is stored")
        app.close_menu()
        first = ((240, 170), (404, 298))
        before, path = self.capture_to_file(app, *first, "Tarnwick.jpg")
        self.assert_file_holds(path, before, *first)
        app.wait_balloon("Saved Tarnwick.jpg on the Desktop.")
        # The real name of each file, not one text for all.
        second = ((300, 200), (380, 262))
        before, path = self.capture_to_file(app, *second, "Tarnwick2.jpg")
        self.assert_file_holds(path, before, *second)
        app.wait_balloon("Saved Tarnwick2.jpg on the Desktop.", shot="balloon-saved")
        self.assertEqual(app.message_boxes(), [])

        folders_before = {w.hwnd for w in self.case.probes.windows() if w.exe.lower() == "explorer.exe"}
        app.click_balloon()

        def folder_window():
            return next((w for w in self.case.probes.windows()
                         if w.exe.lower() == "explorer.exe" and w.visible and w.hwnd not in folders_before
                         and w.cls not in ("tooltips_class32", "#32768")), None)

        window = wait_for(folder_window, timeout=30, what="a folder window after the balloon's click")
        self.case.shot("folder-from-balloon")
        self.case.log(f"folder window {window.describe()}")
        self.assertEqual(window.title, self.case.desktop.name, "the window shows the desktop folder")
        self.assertTrue(app.running())
        self.assertEqual(app.message_boxes(), [])

    def test_a_copy_says_its_size_and_with_notifications_off_no_balloon_comes_also_after_a_restart(self):
        self.case.wine.reg_add(SETTINGS_KEY, "function", "copy")
        events = self.trace()
        app = self.start_program()
        start, end = (236, 171), (396, 301)
        app.open_overlay()
        app.drag(start, end)
        app.wait_overlay_closed()
        width, height = selection(start, end)[2:]
        app.wait_balloon(f"Copied {width} \u00d7 {height} pixels to the clipboard.", shot="balloon-copied")
        app.wait_balloon_gone()  # it would lie over the menu

        menu = app.open_menu(shot="menu-notifications-on")
        self.assertIn(NOTIFICATIONS_ITEM, menu.ticked())
        app.choose(menu, NOTIFICATIONS_ITEM)
        self.assertEqual(self.case.wine.reg_query(SETTINGS_KEY, "notifications"), ("REG_SZ", "off"))
        for when in ("turned off", "after a restart"):
            with self.subTest(when):
                shown = events().count(EVENTS.balloon_shown)
                app.open_overlay()
                app.drag(start, end)
                app.wait_overlay_closed()
                wait_for(lambda: self.case.probes.clipboard().picture is not None, timeout=10,
                         what="the capture on the clipboard")
                self.assertTrue(stays(lambda: not app.balloons(), NO_BALLOON_WATCH), f"{when}: a balloon came")
                self.assertEqual(events().count(EVENTS.balloon_shown), shown, f"{when}: the program asked for one")
                if when == "turned off":
                    self.restart(app)
                    menu = app.open_menu(shot="menu-notifications-off-after-restart")
                    self.assertNotIn(NOTIFICATIONS_ITEM, menu.ticked(), "the choice is kept across a restart")
                    app.close_menu()
        self.assertEqual(events().count(EVENTS.balloon_shown), 1)

    def restart(self, app: Tarnwick) -> None:
        app.exit()
        app.wait_icon_gone()
        app.start()


class LastRegion(CaptureTest):
    """"Capture Last Region" and Shift+Print Screen: the last band again, without the overlay."""

    def press_shift_print_screen(self) -> None:
        self.case.focus_desktop()
        self.case.screen.key("shift+Print")

    def test_the_menu_item_and_shift_print_screen_capture_the_last_band_again_also_after_a_restart(self):
        trace = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(trace)
        app = self.start_program()
        start, end = (236, 171), (396, 301)
        before, path = self.capture_to_file(app, start, end, "Tarnwick.jpg")
        self.assert_file_holds(path, before, start, end)
        app.wait_overlay_closed()
        ways = [("the menu", 2), ("Shift+Print Screen", 3), ("Shift+Print Screen after a restart", 4),
                ("the menu after a restart", 5)]
        for way, n in ways:
            with self.subTest(way):
                if n == 4:
                    app.exit()
                    app.wait_icon_gone()
                    app.start()
                before = self.case.screen.settle()
                if "menu" in way:
                    app.choose(app.open_menu(shot=f"menu-{n}"), LAST_REGION_ITEM)
                else:
                    self.press_shift_print_screen()
                path = app.wait_file(jpg_name(n))
                self.assertIsNone(app.overlay(), f"{way}: no overlay")
                self.assert_file_holds(path, before, start, end)
        self.assertTrue(stays(lambda: app.overlay() is None, 1.0), "the overlay never opened")
        self.assertEqual(self.case.desktop_files(), [jpg_name(n) for n in range(1, 6)])
        events = [line.split(" ", 1)[1] for line in trace.read_text().splitlines() if " " in line]
        self.assertEqual(events.count(EVENTS.overlay_first_painted), 1, "only the first capture showed the overlay")
        self.assertEqual(events.count(EVENTS.last_region_capture), 4)

    def test_without_a_band_or_with_one_off_the_screen_the_overlay_opens_instead(self):
        app = self.start_program()
        self.press_shift_print_screen()
        app.wait_overlay()
        self.case.shot("overlay-no-band-yet")
        self.case.screen.key("Escape")
        app.wait_overlay_closed()
        # Stored by an earlier run on a larger screen, or with a monitor that is gone now.
        app.exit()
        app.wait_icon_gone()
        self.case.wine.reg_add(SETTINGS_KEY, "lastregion", f"{WIDTH - 100},{HEIGHT - 100},{WIDTH + 60},{HEIGHT}")
        app.start()
        for way in ("Shift+Print Screen", "the menu"):
            with self.subTest(way):
                if way == "the menu":
                    app.choose(app.open_menu(shot=None), LAST_REGION_ITEM)
                else:
                    self.press_shift_print_screen()
                app.wait_overlay()
                self.case.focus_desktop()
                self.case.screen.key("Escape")
                app.wait_overlay_closed()
        self.assertTrue(stays(lambda: self.case.desktop_files() == [], 1.0), "nothing was captured")
        self.assertEqual(self.case.wine.reg_query(SETTINGS_KEY, "lastregion"),
                         ("REG_SZ", f"{WIDTH - 100},{HEIGHT - 100},{WIDTH + 60},{HEIGHT}"),
                         "the stored band is left as it was")


class Drags(CaptureTest):
    def test_every_direction_with_the_left_and_the_middle_button(self):
        app = self.start_program()
        drags = [
            # (what, start, end, X button: 1 left, 2 middle)
            ("right and down, left button", (216, 166), (352, 290), 1),
            ("left and up, left button", (440, 330), (290, 186), 1),
            ("right and up, left button", (206, 320), (333, 175), 1),
            ("left and down, left button", (450, 158), (301, 301), 1),
            ("right and down, middle button", (230, 190), (420, 280), 2),
            ("left and up, middle button", (410, 335), (250, 160), 2),
        ]
        for n, (what, start, end, button) in enumerate(drags, start=1):
            with self.subTest(what):
                before, path = self.capture_to_file(app, start, end, jpg_name(n), button=button)
                self.assert_file_holds(path, before, start, end)
                app.wait_overlay_closed()
        self.assertEqual(self.case.desktop_files(), sorted(jpg_name(n) for n in range(1, len(drags) + 1)))

    def test_two_by_two_is_the_smallest_capture(self):
        app = self.start_program()
        start, end = (339, 203), (341, 205)
        before, path = self.capture_to_file(app, start, end, "Tarnwick.jpg")
        self.assert_file_holds(path, before, start, end)

    def test_smaller_selections_deliver_nothing(self):
        # With the middle button: with the left one they are clicks, which take the window under the
        # pointer (WindowUnderThePointer).
        app = self.start_program()
        cases = [
            ("one pixel wide", (300, 200), (301, 260)),
            ("one pixel high", (300, 200), (380, 201)),
            ("a click without a move", (320, 220), (320, 220)),
        ]
        for what, start, end in cases:
            with self.subTest(what):
                self.case.probes.put_text(f"before {what}")
                app.open_overlay()
                app.drag(start, end, button=2, steps=0 if start == end else 3)
                app.wait_overlay_closed()
                self.assertTrue(
                    stays(lambda: self.case.desktop_files() == [], 1.5), f"{what}: {self.case.desktop_files()}"
                )
                clipboard = self.case.probes.clipboard()
                self.assertEqual(clipboard.text, f"before {what}", f"{what}: a capture abandoned keeps the clipboard")
        self.assertTrue(app.running())


# The outline of the window a click takes: three pixels of this blue inside its rectangle.
PICK_BLUE = (0, 120, 215)
# The panel probe's window and colours, over the lower right of the test pattern (200, 150, 256 x 192).
PANEL = (380, 250, 200, 160)
PANEL_CONTROL = (PANEL[0] + PANEL[2] // 4, PANEL[1] + PANEL[3] // 4, PANEL[2] // 2, PANEL[3] // 2)


class WindowUnderThePointer(CaptureTest):
    """Before the first press the window under the pointer is outlined, and a click takes exactly its
    rectangle, as a drag over it would; with Shift the control under the pointer; over the bare
    desktop the monitor."""

    def outlined(self, rect) -> bool:
        x, y, w, h = rect
        shot = self.case.screen.grab()
        # The top and left edges and the top-right corner: the magnifier lies below right of the
        # pointer, and may cover the rest.
        return all(shot.pixel(px, py) == PICK_BLUE for px, py in
                   ((x, y), (x + 2, y + h // 2), (x + w - 1, y), (x + w // 2, y + 2)))

    def click_capture(self, app: Tarnwick, at, rect, name: str, shift: bool = False, shot: str | None = None):
        """Opens the overlay, waits for the outline of `rect` with the pointer at `at`, clicks; the
        screen before and the file."""
        before = self.case.screen.settle()
        app.open_overlay()
        screen = self.case.screen
        if shift:
            self.case.focus_desktop()
            screen.xdotool("keydown", "shift")
        try:
            screen.move(*at)
            wait_for(lambda: self.outlined(rect), timeout=10, what=f"the outline of {rect}")
            if shot:
                self.case.shot(shot)
            screen.xdotool("click", "1")
        finally:
            if shift:
                screen.xdotool("keyup", "shift")
        path = app.wait_file(name)
        app.wait_overlay_closed()
        return before, path

    def assert_holds(self, path: Path, before, rect) -> None:
        self.assertEqual(jpeg_size(path), rect[2:], f"{path.name}: exactly the rectangle {rect}")
        problems = check_capture(decode_jpeg(path), before, rect, lossless=False)
        self.assertEqual(problems, [], f"{path.name} should hold the screen's pixels of {rect}")

    def test_a_click_takes_the_window_its_control_with_shift_and_the_monitor_over_the_desktop(self):
        app = self.start_program()
        self.case.probes.show_panel(PANEL, self.case.dir / "panel.log")
        wait_for(lambda: self.case.screen.grab().pixel(PANEL[0] + 2, PANEL[1] + 2) == (255, 140, 0),
                 timeout=20, what="the panel on the screen")
        px, py = self.case.pattern_origin
        pattern = (px, py, 256, 192)
        cases = [
            # (what, where the click is, the rectangle taken, Shift)
            ("the pattern, the panel over its corner included", (px + 30, py + 30), pattern, False),
            ("the panel around its control", (PANEL[0] + 10, PANEL[1] + PANEL[3] - 10), PANEL, False),
            ("the control with Shift", (PANEL[0] + PANEL[2] // 2, PANEL[1] + PANEL[3] // 2), PANEL_CONTROL, True),
            ("the monitor over the bare desktop", (900, 80), (0, 0, WIDTH, HEIGHT), False),
        ]
        for n, (what, at, rect, shift) in enumerate(cases, start=1):
            with self.subTest(what):
                before, path = self.click_capture(app, at, rect, jpg_name(n), shift=shift,
                                                  shot="outlined-window" if n == 1 else None)
                self.assert_holds(path, before, rect)
        # Enter twice without moving takes the outlined window as the click does.
        before = self.case.screen.settle()
        app.open_overlay()
        self.case.screen.move(PANEL[0] + 10, PANEL[1] + 10)
        wait_for(lambda: self.outlined(PANEL), timeout=10, what="the panel's outline")
        self.case.focus_desktop()
        self.case.screen.key("Return")
        self.case.screen.key("Return")
        self.assert_holds(app.wait_file(jpg_name(len(cases) + 1)), before, PANEL)

    def test_c_copies_the_colour_under_the_pointer_as_text(self):
        app = self.start_program()
        px, py = self.case.pattern_origin
        pattern = self.case.world.pattern
        for dx, dy in ((200, 150), (40, 40)):  # a single-pixel marker, and a block's inside
            with self.subTest((dx, dy)):
                r, g, b = pattern.pixel(dx, dy)
                expected = f"#{r:02X}{g:02X}{b:02X}"
                app.open_overlay()
                self.case.screen.move(px + dx, py + dy)
                # The magnifier's strip shows where the pointer is and that colour: the program has
                # seen the pointer there before the key.
                before = self.case.screen.grab()
                wait_for(lambda: magnifier_shown(self.case.screen.grab(), before, (px + dx, py + dy)), timeout=10,
                         what="the magnifier at the pixel")
                self.case.focus_desktop()
                self.case.screen.key("c")
                app.wait_overlay_closed()
                clipboard = wait_for(lambda: (c := self.case.probes.clipboard()).text == expected and c, timeout=10,
                                     what=f"{expected} on the clipboard")
                self.assertIn("CF_UNICODETEXT", clipboard.formats)
                self.assertNotIn("CF_DIB", clipboard.formats, "the colour, not a picture")
        self.assertEqual(self.case.desktop_files(), [], "no file")


def step(at, key: str):
    """Where an arrow key moves the pointer: one pixel, ten with Shift."""
    d = 10 if key.startswith("shift+") else 1
    dx, dy = {"Left": (-d, 0), "Right": (d, 0), "Up": (0, -d), "Down": (0, d)}[key.split("+")[-1]]
    return at[0] + dx, at[1] + dy


def band_corner_at(shot, before, start, corner) -> bool:
    """The band's right and bottom edges end at the corner, to the pixel: its last column and row are
    the band's dashes, and the column and row past them the frozen screen (a band dragged right and
    down from start)."""
    left, top, width, height = selection(start, corner)
    right, bottom = left + width - 1, top + height - 1
    column = range(top + 1, bottom)
    row = range(left + 1, right)
    return (all(shot.pixel(right, y) == band_tone(right, y) for y in column)
            and all(shot.pixel(right + 1, y) == before.pixel(right + 1, y) for y in column)
            and all(shot.pixel(x, bottom) == band_tone(x, bottom) for x in row)
            and all(shot.pixel(x, bottom + 1) == before.pixel(x, bottom + 1) for x in row))


def magnifier_shown(shot, before, pointer) -> bool:
    """The magnifier's border below right of the pointer, with the pointer's pixel enlarged in it."""
    box = (pointer[0] + MAGNIFIER_GAP, pointer[1] + MAGNIFIER_GAP)
    return (shot.pixel(*box) == WHITE and
            shot.pixel(box[0] + 1 + HALF * ZOOM + 3, box[1] + 1 + HALF * ZOOM + 3) == before.pixel(*pointer))


def view_cell(view, dx: int, dy: int):
    """A point inside the magnifier's enlarged square of the pixel (dx, dy) from the pointer, clear of
    the crosshair's arms and rings."""
    return view[0] + (HALF + dx) * ZOOM + 3, view[1] + (HALF + dy) * ZOOM + 3


def new_pixels(shot, before, x: int, y: int, width: int, height: int, kind) -> int:
    """How many pixels of the area are of `kind` ("dark": black, "light": every channel over 200)
    now and were not in the screenshot before: what the overlay drew there, whatever lay under it."""
    test = (lambda p: p == BLACK) if kind == "dark" else (lambda p: min(p) > 200)
    return sum(1 for yy in range(y, y + height) for xx in range(x, x + width)
               if test(shot.pixel(xx, yy)) and not test(before.pixel(xx, yy)))


class AimingAids(CaptureTest):
    @contextmanager
    def dragging(self, start, end, steps: int = 3):
        """The left button pressed at start and the pointer moved to end for the block; the button
        is let go when the block ends, however it ends."""
        screen = self.case.screen
        self.case.log(f"drag from {start} to {end}, held")
        screen.move(*start)
        with screen.holding(1):
            for i in range(1, steps + 1):
                screen.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            yield

    @runner.timing_sensitive
    def test_arrow_keys_move_the_band_corner_by_one_and_by_ten_pixels(self):
        app = self.start_program()
        cases = [
            # (what, start, where the mouse leaves the corner, keys, where the keys put it)
            ("one pixel each way", (250, 180), (300, 220), ["Right", "Down", "Down", "Left", "Right", "Right"],
             (302, 222)),
            ("ten with Shift", (250, 180), (300, 220), ["shift+Right", "shift+Down", "shift+Left", "shift+Right",
                                                        "shift+Right", "Left"], (319, 230)),
            ("before the press", None, (260, 190), ["Left", "shift+Up"], (259, 180)),
        ]
        screen = self.case.screen
        for n, (what, start, mouse, keys, corner) in enumerate(cases, start=1):
            with self.subTest(what):
                before = screen.settle()
                app.open_overlay()
                self.case.focus_desktop()
                with ExitStack() as held:
                    if start is None:
                        screen.move(*mouse)
                    else:
                        held.enter_context(self.dragging(start, mouse))
                    # The keys reach the program by another way than the pointer (the desktop's
                    # keyboard focus): they start once the program has seen the pointer's last place.
                    wait_for(lambda: magnifier_shown(screen.grab(), before, mouse), timeout=10,
                             what=f"the magnifier at {mouse}")
                    # One key at a time, each once the last one's step is seen, as a hand presses them:
                    # the pointer there and, in a drag, the band's corner drawn there to the pixel.
                    # A late report of an earlier place that undid a step leaves the pointer or the
                    # band a step behind, and the next key's wait (or the file's size) sees it.
                    at = mouse
                    for key in keys:
                        at = step(at, key)
                        screen.key(key)
                        wait_for(lambda: screen.xdotool("getmouselocation").startswith(f"x:{at[0]} y:{at[1]} "),
                                 timeout=10, what=f"the pointer at {at} after {key}")
                        if start is not None:
                            wait_for(lambda: band_corner_at(screen.grab(), before, start, at), timeout=10,
                                     what=f"the band's corner at {at} after {key}")
                    self.assertEqual(at, corner)
                    if start is None:
                        # Aimed with the keys, then dragged from there with the mouse alone.
                        start, end = corner, (330, 260)
                        held.enter_context(self.dragging(start, end))
                    else:
                        end = corner
                path = app.wait_file(jpg_name(n))
                self.assertEqual(jpeg_size(path), selection(start, end)[2:], f"{what}: the band's size")
                self.assert_file_holds(path, before, start, end)
                app.wait_overlay_closed()

    @runner.timing_sensitive
    def test_enter_arrows_and_enter_capture_without_the_mouse_and_escape_cancels(self):
        app = self.start_program()
        screen = self.case.screen
        cases = [
            # (what, where the pointer rests, keys after the first Enter, the last key or None)
            ("Enter, arrows with Shift, Enter", (250, 180),
             ["shift+Right", "shift+Right", "shift+Right", "shift+Down", "shift+Down", "Right", "Down"], "Return"),
            ("Space, arrows, Space", (420, 300), ["shift+Left", "shift+Up", "Left"], "space"),
            ("Escape after the first Enter", (300, 200), ["shift+Right", "shift+Down"], None),
        ]
        files = 0
        for what, start, keys, last in cases:
            with self.subTest(what):
                self.case.probes.put_text(f"before {what}")
                screen.move(*start)
                before = screen.settle()
                # No hand on the mouse from here on: the key opens the overlay, the keys aim and cut.
                self.case.focus_desktop()
                screen.key("Print")
                app.wait_overlay()
                wait_for(lambda: magnifier_shown(screen.grab(), before, start), timeout=10,
                         what=f"the magnifier at {start}")
                screen.key("Return" if last != "space" else "space")
                at = start
                for key in keys:
                    at = step(at, key)
                    screen.key(key)
                    wait_for(lambda: screen.xdotool("getmouselocation").startswith(f"x:{at[0]} y:{at[1]} "),
                             timeout=10, what=f"the pointer at {at} after {key}")
                    if at[0] != start[0] and at[1] != start[1]:  # a band with no height or width is not drawn
                        wait_for(lambda: band_corner_at(screen.grab(), before, start, at), timeout=10,
                                 what=f"the band's corner at {at} after {key}")
                if last is None:
                    screen.key("Escape")
                    app.wait_overlay_closed()
                    self.assertTrue(stays(lambda: self.case.desktop_files() == [jpg_name(n) for n in range(1, files + 1)],
                                          1.5), f"{what}: nothing more is delivered: {self.case.desktop_files()}")
                    self.assertEqual(self.case.probes.clipboard().text, f"before {what}",
                                     f"{what}: the clipboard is left alone")
                    continue
                screen.key(last)
                files += 1
                path = app.wait_file(jpg_name(files))
                self.assertEqual(jpeg_size(path), selection(start, at)[2:], f"{what}: the band's size")
                self.assert_file_holds(path, before, start, at)
                app.wait_overlay_closed()
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.jpg", "Tarnwick2.jpg"])

    def test_band_label_and_magnifier_show_over_dark_and_light_and_none_is_delivered(self):
        app = self.start_program()
        px, py = self.case.pattern_origin
        # Block (1, 4) of the pattern is black, block (3, 1) white. Each pointer stops two pixels from
        # a corner where four blocks of different colours meet, so the magnifier shows all four.
        cases = [
            # (what, start, end: the pointer, the block the band's top edge crosses)
            ("dark", (px + 250, py + 310), (px + 30, py + 130), (px + 32, py + 128)),
            ("light", (px + 80, py + 40), (px + 222, py + 158), (px + 96, py + 32)),
        ]
        screen = self.case.screen
        for n, (what, start, end, block) in enumerate(cases, start=1):
            with self.subTest(what):
                before = screen.settle()
                self.assertEqual(before.pixel(block[0] + 16, block[1] + 16), BLACK if what == "dark" else WHITE)
                around = {(dx, dy): before.pixel(end[0] + dx, end[1] + dy)
                          for dy in range(-HALF, HALF + 1) for dx in range(-HALF, HALF + 1)}
                self.assertEqual(len(set(around.values())), 4, f"the case's pointer must see four colours: {end}")
                app.open_overlay()
                left, top, width, height = selection(start, end)
                box = (end[0] + MAGNIFIER_GAP, end[1] + MAGNIFIER_GAP)
                view = (box[0] + 1, box[1] + 1)
                # The edge dashes where the band's top edge crosses the block.
                edge = [(x, top) for x in range(max(block[0], left), min(block[0] + 32, left + width))]
                self.assertGreater(len(edge), 8, "the case's band must cross the block")

                def drawn():
                    shot = screen.grab()
                    return shot if (all(shot.pixel(x, y) == band_tone(x, y) for x, y in edge)
                                    and all(shot.pixel(*view_cell(view, dx, dy)) == colour
                                            for (dx, dy), colour in around.items())) else None

                with self.dragging(start, end):
                    try:
                        shot = wait_for(drawn, timeout=10, what=f"the band and the magnifier over the {what} block")
                    except TimeoutError:
                        shot = screen.grab()  # the checks below say what is wrong in it
                    self.case.shot(f"aids-over-{what}")
                    tones = {shot.pixel(x, y) for x, y in edge}
                    self.assertEqual(tones, {BLACK, WHITE}, f"both tones of the band over the {what} block")
                    # The size label above the band's top-left corner: a dark box with light text,
                    # counted where it differs from what was there before.
                    label = (left, top - 32, 70, 30)
                    self.assertGreater(new_pixels(shot, before, *label, "dark"), 200, "the size label's box")
                    self.assertGreater(new_pixels(shot, before, *label, "light"), 10, "the size label's text")
                    # The magnifier: every pixel around the pointer enlarged in its place (the blocks'
                    # four colours), and the position under them.
                    wrong = [(d, shot.pixel(*view_cell(view, *d)), colour) for d, colour in around.items()
                             if shot.pixel(*view_cell(view, *d)) != colour]
                    self.assertEqual(wrong, [], "enlarged pixels (offset, shown, on the screen)")
                    strip = (view[0], view[1] + MAGNIFIER_VIEW, MAGNIFIER_VIEW, 12)
                    self.assertGreater(new_pixels(shot, before, *strip, "light"), 10,
                                       "the pointer's position under the magnifier")

                path = app.wait_file(jpg_name(n))
                self.assert_file_holds(path, before, start, end)
                picture = decode_jpeg(path)
                # The magnifier lies inside the band of the first case: the file holds what was under it.
                inside = [(view[0] - left, view[1] - top, MAGNIFIER_VIEW, MAGNIFIER_VIEW)] if what == "dark" else []
                inside.append((0, 0, width, 2))
                for x, y, w, h in inside:
                    got = picture.crop(x, y, w, h)
                    self.assertLess(got.mean_abs_error(before.crop(left + x, top + y, w, h)), 10.0,
                                    f"the delivered picture at {x},{y} {w}x{h} is the screen's, without aids")
                app.wait_overlay_closed()


# The markup's palette (keys 1 to 8) and the tools' default colours, as core/markup.h has them.
PALETTE = [(230, 25, 25), (255, 140, 0), (255, 230, 0), (20, 170, 50), (20, 100, 240), (150, 40, 200),
           (0, 0, 0), (255, 255, 255)]
RED, BLUE, YELLOW = PALETTE[0], PALETTE[4], PALETTE[2]
# The toolbar's face (src/capture/markup_session.cpp) and its height at 96 DPI (core/markup_toolbar.h).
TOOLBAR_FACE, TOOLBAR_WIDTH, TOOLBAR_HEIGHT = (40, 40, 40), 478, 30
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def near(colour, wanted, tolerance: int = 60) -> bool:
    """An antialiased stroke's middle: close to its colour on every channel."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


class Markup(CaptureTest):
    """Marks drawn on the band before it is delivered, in PNG mode where every pixel counts: each
    tool once over the pattern whose every pixel differs, checked where it must draw and where it
    must not; redactions exact in every lossless output and a mosaic made of nothing it covers."""

    start_with = PngCaptures.start_with

    def trace(self):
        """The trace's events so far; asked for before the program starts, which reads it then."""
        path = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(path)
        return lambda: [line.split(" ", 1)[1] for line in path.read_text().splitlines() if " " in line] \
            if path.exists() else []

    def mark_up(self, app: Tarnwick, events, start, end, ctrl: bool = True, shot: str | None = None) -> Image:
        """Opens the overlay from the icon and releases a band from start to end with Ctrl held (or
        without, for the tick); returns the screen before, once markup is open."""
        screen = self.case.screen
        before = screen.settle()
        opened = events().count(EVENTS.markup_opened)
        app.open_overlay()
        self.case.focus_desktop()
        screen.move(*start)
        screen.press(1)
        try:
            for i in range(1, 4):
                screen.move(start[0] + (end[0] - start[0]) * i // 3, start[1] + (end[1] - start[1]) * i // 3)
            if shot:
                wait_for(lambda: screen.grab().pixel(end[0] - 1, end[1] - 1) != before.pixel(end[0] - 1, end[1] - 1),
                         timeout=10, what="the band's corner on the overlay")
                self.case.shot(shot)
            if ctrl:
                screen.xdotool("keydown", "ctrl")
        finally:
            screen.release(1)
            if ctrl:
                screen.xdotool("keyup", "ctrl")
        wait_for(lambda: events().count(EVENTS.markup_opened) > opened, timeout=10, what="markup to open")
        return before

    def draw(self, start, end, steps: int = 4) -> None:
        screen = self.case.screen
        screen.move(*start)
        with screen.holding(1):
            for i in range(1, steps + 1):
                screen.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)

    def click(self, at) -> None:
        self.case.screen.click(*at)

    def keys(self, *names: str) -> None:
        for name in names:
            self.case.screen.key(name)

    def type_text(self, text: str) -> None:
        self.case.screen.xdotool("type", "--delay", "30", text)

    def test_each_tool_once_on_the_pattern_with_undo_and_redo(self):
        events = self.trace()
        app = self.start_with(function="jpg", png="on")
        px, py = self.case.pattern_origin
        start, end = (px, py), (px + 256, py + 192)
        at = lambda x, y: (px + x, py + y)  # noqa: E731  a point of the pattern, on the screen
        before = self.mark_up(app, events, start, end, shot="overlay-aiming")
        # R: an outline; E: an ellipse; A: an arrow, its head at the drag's end; L: a line.
        self.keys("r")
        self.draw(at(10, 10), at(60, 50))
        self.keys("e")
        self.draw(at(70, 10), at(130, 50))
        self.keys("a")
        self.draw(at(10, 70), at(90, 70))
        self.keys("l")
        self.draw(at(100, 65), at(150, 95))
        # P: free hand; M: the marker, wide and translucent.
        self.keys("p")
        self.draw(at(160, 10), at(240, 40), steps=6)
        self.keys("m")
        self.draw(at(160, 60), at(240, 60))
        # T: a text; N: three steps; X: a redaction; B: a mosaic.
        self.keys("t")
        self.click(at(10, 100))
        self.type_text("Ab")
        self.keys("Return")
        self.keys("n")
        for x in (110, 150, 190):
            self.click(at(x, 120))
        self.keys("x")
        self.draw(at(200, 140), at(250, 185))
        self.keys("b")
        self.draw(at(140, 145), at(190, 185))
        # Undo and redo: a line undone and done again stays; one undone and not redone goes.
        self.keys("l")
        self.draw(at(20, 150), at(100, 150))
        self.keys("ctrl+z", "ctrl+y")
        self.draw(at(20, 175), at(100, 175))
        self.keys("ctrl+z")
        self.case.shot("marked-with-toolbar")
        self.keys("Return")
        path = app.wait_file("Tarnwick.png")
        app.wait_overlay_closed()
        got = decode_png_file(path)
        self.assertEqual((got.width, got.height), (256, 192))
        shown = before.crop(px, py, 256, 192)
        was = shown.pixel

        def coloured(x, y, colour=RED):
            self.assertTrue(near(got.pixel(x, y), colour), f"({x}, {y}): {got.pixel(x, y)}, not near {colour}")

        def untouched(x, y):
            self.assertEqual(got.pixel(x, y), was(x, y), f"({x}, {y}) must be the screen's pixel")

        with self.subTest("rectangle"):
            # The outline lies inside the dragged box, three pixels wide.
            for x, y in ((35, 11), (35, 48), (11, 30), (58, 30)):
                coloured(x, y)
            for x, y in ((35, 30), (20, 20), (50, 40), (35, 3), (3, 30)):
                untouched(x, y)
        with self.subTest("ellipse"):
            for x, y in ((100, 11), (71, 30), (128, 30)):
                coloured(x, y)
            for x, y in ((100, 30), (72, 12), (128, 48)):
                untouched(x, y)
        with self.subTest("arrow"):
            for x in (20, 50, 80):
                coloured(x, 70)
            coloured(82, 73)  # the head, wider than the shaft near its tip
            for x, y in ((20, 76), (50, 64), (95, 70)):
                untouched(x, y)
        with self.subTest("line and pen"):
            coloured(125, 80)
            untouched(125, 90)
            self.assertGreater(sum(near(got.pixel(x, y), RED) for x in range(160, 241) for y in range(5, 45)), 60,
                               "the pen's stroke")
        with self.subTest("marker"):
            row = [got.pixel(x, 60) for x in range(170, 230)]
            self.assertTrue(all(p != was(x, 60) for x, p in zip(range(170, 230), row)), "the marker tints")
            self.assertEqual(len(set(row)), len(row), "the pattern stays readable under the marker")
            untouched(200, 80)
        with self.subTest("text"):
            ink = sum(near(got.pixel(x, y), RED, 80) for x in range(8, 60) for y in range(98, 125))
            self.assertGreater(ink, 15, "\"Ab\" leaves ink in its box")
        with self.subTest("steps"):
            circles = [got.crop(x - 6, 114, 12, 12).rgb for x in (110, 150, 190)]
            self.assertEqual(len(set(circles)), 3, "steps 1, 2 and 3 differ from each other")
            for x in (110, 150, 190):
                self.assertTrue(any(near(got.pixel(x + dx, 120 + dy), RED) for dx in (-5, 5) for dy in (-5, 5)),
                                f"step at {x} in its colour")
        with self.subTest("redaction"):
            box = {got.pixel(x, y) for x in range(200, 250) for y in range(140, 185)}
            self.assertEqual(box, {(0, 0, 0)}, "every pixel of the X box is its colour")
            untouched(199, 160)
            untouched(250, 160)
        with self.subTest("mosaic"):
            inside = [got.pixel(x, y) for x in range(140, 190) for y in range(145, 185)]
            self.assertTrue(sum(p != was(x, y) for p, (x, y) in
                                zip(inside, [(x, y) for x in range(140, 190) for y in range(145, 185)])) > 1900,
                            "the mosaic covers the pattern")
        with self.subTest("undo and redo"):
            coloured(60, 150)
            untouched(60, 175)

    def test_redactions_are_exact_everywhere_and_a_mosaic_is_made_of_nothing_it_covers(self):
        """X to the pixel in the PNG file, the clipboard's DIB and its PNG; a B box over two screens
        that differ only inside it gives byte-equal files, PNG and JPEG alike."""
        for png in ("on", "off"):
            with self.subTest(png=png):
                events = self.trace()
                app = self.start_with(function="both", png=png)
                name = "Tarnwick{}.png" if png == "on" else "Tarnwick{}.jpg"
                files = []
                for n, covered in enumerate((False, True), start=1):
                    # The second screen: the block pattern wholly inside the mosaic's box.
                    if covered:
                        self.case.probes.show_pattern(470, 230, self.case.dir / "covered.log")
                        blocks = self.case.world.pattern
                        wait_for(lambda: self.case.screen.grab().crop(470, 230, blocks.width, blocks.height).rgb
                                 == blocks.rgb, timeout=30, what="the second pattern inside the mosaic's box")
                    band = ((150, 120), (800, 500))
                    self.mark_up(app, events, *band)
                    self.keys("x")
                    self.draw((300, 360), (380, 420))
                    self.keys("b")
                    self.draw((440, 200), (740, 440))
                    self.keys("Return")
                    files.append(app.wait_file(name.format("" if n == 1 else n)))
                    app.wait_overlay_closed()
                    if png == "on" and n == 1:
                        clipboard = wait_for(lambda: (c := self.case.probes.clipboard(png=True)).picture and c,
                                             timeout=10, what="the marked capture on the clipboard")
                        for what, picture in (("file", decode_png_file(files[0])), ("DIB", clipboard.picture),
                                              ("clipboard PNG", decode_png(clipboard.png))):
                            box = {picture.pixel(x, y) for x in range(150, 230) for y in range(240, 300)}
                            self.assertEqual(box, {(0, 0, 0)}, f"{what}: the X box exactly black")
                self.assertEqual(files[0].read_bytes(), files[1].read_bytes(),
                                 "the mosaic's file does not depend on what it covers")
                app.exit()
                # The second pattern goes, so the next round's first screen is the first's again.
                for w in self.case.probes.windows():
                    if w.title == "Test pattern" and w.rect[:2] == (470, 230):
                        self.case.probes.close(w.hwnd)
                wait_for(lambda: not any(w.title == "Test pattern" and w.rect[:2] == (470, 230)
                                         for w in self.case.probes.windows()), timeout=20,
                         what="the second pattern to close")

    def test_keyboard_only_markup_the_tick_the_last_region_a_colour_kept_across_a_restart_and_esc(self):
        events = self.trace()
        app = self.start_with(function="jpg", png="on")
        screen = self.case.screen
        px, py = self.case.pattern_origin
        # The keyboard alone: Print, Enter, arrows, Ctrl+Enter; a blue line by Space, arrows, Space.
        screen.move(px + 20, py + 20)
        before = screen.settle()
        self.case.focus_desktop()
        screen.key("Print")
        app.wait_overlay()
        pointer = (px + 20, py + 20)

        def arrows(*keys: str) -> None:
            # One key at a time, each once its step is seen, as a hand presses them.
            nonlocal pointer
            for key in keys:
                pointer = step(pointer, key)
                screen.key(key)
                wait_for(lambda: screen.xdotool("getmouselocation").startswith(f"x:{pointer[0]} y:{pointer[1]} "),
                         timeout=10, what=f"the pointer at {pointer} after {key}")

        self.keys("Return")
        arrows("shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Down", "shift+Down", "shift+Down")
        opened = events().count(EVENTS.markup_opened)
        self.keys("ctrl+Return")
        wait_for(lambda: events().count(EVENTS.markup_opened) > opened, timeout=10, what="markup from Ctrl+Enter")
        # From the band's (30, 20) to its (10, 20).
        self.keys("l", "5")
        arrows("shift+Left", "shift+Up")
        self.keys("space")
        arrows("shift+Left", "shift+Left")
        self.keys("space", "Return")
        path = app.wait_file("Tarnwick.png")
        app.wait_overlay_closed()
        got = decode_png_file(path)
        self.assertEqual((got.width, got.height), (40, 30))
        self.assertTrue(near(got.pixel(20, 20), BLUE), f"the keyboard's line: {got.pixel(20, 20)}")
        self.assertEqual(got.pixel(20, 27), before.pixel(px + 40, py + 47), "below the line: the screen")
        self.assertEqual(stored_line_colour(app.setting("markupstyles")), "5", "the line's colour is stored")

        # At 200 %, after a restart, with the tick on: a plain release marks up, the line is blue.
        app.exit()
        app.wait_icon_gone()
        self.case.wine.reg_add(DESKTOP_KEY, "LogPixels", "192", "REG_DWORD")
        app.start()
        menu = app.open_menu(shot="menu-before-markup-tick")
        self.assertNotIn(MARKUP_ITEM, menu.ticked(), "off when nothing is stored")
        app.choose(menu, MARKUP_ITEM)
        self.assertEqual(app.setting("markup"), ("REG_SZ", "on"))
        band = ((px, py), (px + 200, py + 100))
        before = self.mark_up(app, events, *band, ctrl=False)
        # The toolbar under the band, twice as large as at 100 %, pushed left to stay on the screen;
        # markup is traced as it opens, before its first paint.
        wanted = (WIDTH - 2 * TOOLBAR_WIDTH, 0, WIDTH, 2 * TOOLBAR_HEIGHT)
        boxes = []

        def toolbar():
            below = screen.grab().crop(0, py + 100, WIDTH, HEIGHT - 40 - (py + 100))
            box = below.bounding_box(lambda r, g, b: (r, g, b) == TOOLBAR_FACE)
            boxes.append(box)
            return box and (box[0], box[2], box[3] - box[1]) == (wanted[0], wanted[2], wanted[3])

        try:
            wait_for(toolbar, timeout=10, what="the toolbar at 192 DPI")
        except TimeoutError:
            self.fail(f"the toolbar's face below the band should span {wanted[0]}..{wanted[2]} and be "
                      f"{wanted[3]} rows high, twice its size at 100 %; seen {boxes[-3:]}")
        self.case.shot("markup-toolbar-192-dpi")
        self.keys("l")
        self.draw((px + 20, py + 50), (px + 120, py + 50))
        self.keys("Return")
        path = app.wait_file("Tarnwick2.png")
        app.wait_overlay_closed()
        got = decode_png_file(path)
        self.assertTrue(near(got.pixel(70, 50), BLUE), f"the colour kept across the restart: {got.pixel(70, 50)}")

        # Capture Last Region with the tick: the same band again, released into markup.
        opened = events().count(EVENTS.markup_opened)
        app.choose(app.open_menu(shot=None), LAST_REGION_ITEM)
        wait_for(lambda: events().count(EVENTS.markup_opened) > opened, timeout=20,
                 what="the last region opened for its marks")
        self.case.focus_desktop()
        self.keys("l")
        self.draw((px + 20, py + 30), (px + 120, py + 30))
        self.keys("Return")
        path = app.wait_file("Tarnwick3.png")
        app.wait_overlay_closed()
        got = decode_png_file(path)
        self.assertEqual((got.width, got.height), (200, 100), "the last band")
        self.assertTrue(near(got.pixel(70, 30), BLUE), f"its mark: {got.pixel(70, 30)}")

        # Esc in markup: nothing delivered, the clipboard left alone.
        self.case.probes.put_text("before the markup's Esc")
        self.mark_up(app, events, *band, ctrl=False)
        self.keys("r")
        self.draw((px + 20, py + 20), (px + 80, py + 80))
        self.keys("Escape")
        app.wait_overlay_closed()
        self.assertTrue(stays(lambda: self.case.desktop_files() == ["Tarnwick.png", "Tarnwick2.png", "Tarnwick3.png"],
                              1.5),
                        f"Esc delivers nothing: {self.case.desktop_files()}")
        self.assertEqual(self.case.probes.clipboard().text, "before the markup's Esc")


def stored_line_colour(stored) -> str:
    """The line's palette entry in the stored styles ("L=5,3" among them)."""
    text = stored[1] if stored else ""
    entry = next((e for e in text.split(";") if e.startswith("L=")), "")
    return entry[2:].split(",")[0]


if __name__ == "__main__":
    runner.main()
