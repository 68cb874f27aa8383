#!/usr/bin/env python3
"""The program's life: one instance only, "Exit" that leaves nothing behind, and the same program
on a desktop of another DPI."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, selection  # noqa: E402
from harness.images import decode_jpeg  # noqa: E402
from harness.tarnwick import Tarnwick  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402

SECOND_INSTANCE = "Only One Instance of this program is allowed!!"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
# The About box at 96 DPI: its client area and its OK button, in pixels.
ABOUT_CLIENT_96 = (382, 270)
OK_BUTTON_96 = (84, 23)


class Lifecycle(runner.E2ETest):
    def test_a_second_start_is_refused_and_the_first_goes_on(self):
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        first_pids = app.pids()
        self.assertEqual(len(first_pids), 1)

        second = app.launch_second()
        box = app.wait_message()
        self.case.shot("second-instance-message")
        self.assertEqual((box.title, box.texts), ("tarnwick", [SECOND_INSTANCE]))
        self.assertNotIn(box.pid, first_pids, "the message belongs to the second start")
        app.dismiss(box)
        wait_for(lambda: second.poll() is not None, timeout=20, what="the second start to end")
        self.assertEqual(app.pids(), first_pids, "only the first instance is left")
        self.assertFalse(app.icon_gone(), "the first instance keeps its icon")

        before = self.case.screen.settle()
        start, end = (230, 175), (350, 262)
        app.open_overlay()
        app.drag(start, end)
        path = app.wait_file("Tarnwick.jpg")
        self.assertEqual(check_capture(decode_jpeg(path), before, selection(start, end), lossless=False), [])

    def test_a_start_loads_no_dll_that_only_a_rare_command_needs(self):
        # Each of these costs hundreds of kilobytes of private memory under Wine for as long as the
        # program runs; they are looked up when first needed (a balloon's click, About, a print).
        app = Tarnwick(self.case)
        app.start()
        modules = app.mapped_modules()
        self.assertIn("user32.dll", modules, "the program's mapped files are read")
        loaded = sorted(modules & {"ole32.dll", "rpcrt4.dll", "combase.dll", "comctl32.dll", "winspool.drv"})
        self.assertEqual(loaded, [], "loaded at start-up although only a rare command needs them")

    def test_exit_removes_the_icon_and_ends_the_program(self):
        app = Tarnwick(self.case)
        app.start()
        pid = app.pids()[0]
        menu = app.open_menu(shot="menu-before-exit")
        app.choose(menu, "Exit")
        app.wait_icon_gone()
        wait_for(lambda: not app.running(), timeout=20, what="Tarnwick's process to end")
        self.case.shot("after-exit")
        windows = [w for w in self.case.probes.windows() if w.pid == pid]
        self.assertEqual(windows, [], "no window of the program is left")
        self.assertTrue(stays(app.icon_gone, 1.0), "the icon stays gone")
        wait_for(lambda: app.process.poll() is not None, timeout=20, what="Wine's launcher of the program to end")


def _dark(pixel) -> bool:
    return sum(pixel) < 250


class EveryDpi(runner.E2ETest):
    """At 150 % and 200 %. Wine reads the system DPI (LogPixels) when a process starts, so the
    desktop and its taskbar stay as they started while every program started afterwards gets the
    new DPI: both scales need no desktop start of their own."""

    printer = False

    def test_the_about_box_is_whole_at_144_and_192_dpi(self):
        unit_tests = self.case.world.build_dir / "tests" / "win_tests.exe"
        self.assertTrue(unit_tests.exists(), f"{unit_tests} is not built")
        for dpi in (144, 192):
            with self.subTest(dpi=dpi):
                self.case.wine.reg_add(DESKTOP_KEY, "LogPixels", str(dpi), "REG_DWORD")
                self._box_from_inside(unit_tests, dpi)
                self._box_as_the_user_sees_it(dpi)

    def test_the_overlays_aids_are_twice_as_large_at_192_dpi_and_none_is_delivered(self):
        self.case.wine.reg_add(DESKTOP_KEY, "LogPixels", "192", "REG_DWORD")
        app = Tarnwick(self.case)
        app.start()
        screen = self.case.screen
        before = screen.settle()
        # At 200 %: dashes of 8 pixels, the magnifier 40 pixels from the pointer with a border of 2,
        # each enlarged pixel a square of 16, the label in a font twice the size.
        dash, gap, border, zoom, half = 8, 40, 2, 16, 7
        start, end = (200, 150), (420, 330)
        left, top = start

        def tone(x, y):
            return (0, 0, 0) if (x + y) // dash % 2 == 0 else (255, 255, 255)

        def drawn():
            shot = screen.grab()
            box = (end[0] + gap, end[1] + gap)
            cell = (box[0] + border + half * zoom + zoom // 2, box[1] + border + half * zoom + zoom // 2)
            return shot if (all(shot.pixel(x, top) == tone(x, top) for x in range(left + 1, end[0] - 1))
                            and all(shot.pixel(box[0] + i, box[1] + i) == (255, 255, 255) for i in range(border))
                            and shot.pixel(*cell) == before.pixel(*end)) else None

        app.open_overlay()
        self.case.log(f"drag from {start} to {end}, held")
        screen.move(*start)
        with screen.holding(1):
            screen.move(300, 240)
            screen.move(*end)
            try:
                shot = wait_for(drawn, timeout=10, what="the band and the magnifier at 200 %")
            except TimeoutError:
                shot = screen.grab()  # the checks below say what is wrong in it
            self.case.shot("aids-192dpi")
            wrong = [x for x in range(left + 1, end[0] - 1) if shot.pixel(x, top) != tone(x, top)]
            self.assertEqual(wrong, [], f"the band's top edge in dashes of {dash}")
            box = (end[0] + gap, end[1] + gap)
            self.assertEqual({shot.pixel(box[0] + i, box[1] + i) for i in range(border)}, {(255, 255, 255)},
                             f"the magnifier's border of {border} at {box}")
            self.assertNotEqual(shot.pixel(end[0] + gap // 2, end[1] + gap // 2), (255, 255, 255),
                                "no magnifier at the 100 % gap")
            # The label's dark box above the band: its height follows the font's.
            rows = [y for y in range(top - 60, top) if shot.pixel(left + 1, y) == (0, 0, 0)]
            self.assertGreaterEqual(len(rows), 28, f"the label's box, rows {rows[:1]}..{rows[-1:]}")
        path = app.wait_file("Tarnwick.jpg")
        rect = selection(start, end)
        problems = check_capture(decode_jpeg(path), before, rect, lossless=False)
        self.assertEqual(problems, [], "the capture holds the screen at 200 %, without the aids")
        app.exit()

    def _box_from_inside(self, unit_tests: Path, dpi: int) -> None:
        """The box's own unit tests at this DPI, where they read every control, font and extent.
        TARNWICK_TEST_DPI makes them fail unless the process really is at this DPI."""
        log = self.case.dir / f"about-unit-tests-{dpi}dpi.log"
        result = subprocess.run(
            ["wine", str(unit_tests), "--gtest_filter=AboutDpiTest.*", "--gtest_color=no"],
            env=dict(self.case.wine.env, TARNWICK_TEST_DPI=str(dpi)),
            capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL,
        )
        log.write_text(result.stdout + result.stderr)
        self.case.log(f"AboutDpiTest at {dpi} DPI exited {result.returncode}; output in {log.name}")
        self.assertEqual(result.returncode, 0, f"the About box's tests failed at {dpi} DPI: see {log}")
        self.assertIn("[  PASSED  ] 2 tests.", result.stdout, f"both DPI tests ran at {dpi} DPI")

    def _box_as_the_user_sees_it(self, dpi: int) -> None:
        """The real program at this DPI: About from its menu, the box whole on the screen, its OK
        button of the scaled size, and the button's text inside the button in a font of this DPI."""
        app = Tarnwick(self.case)
        app.start()
        app.choose(app.open_menu(shot=f"menu-{dpi}dpi"), "About")
        box = wait_for(app.about_boxes, timeout=15, what="the About box")[0]
        picture = self.case.screen.settle()
        self.case.shot(f"about-box-{dpi}dpi")
        scale = dpi / 96
        x0, y0, x1, y1 = box.rect
        self.assertTrue(0 <= x0 and 0 <= y0 and x1 <= picture.width and y1 <= picture.height, f"box at {box.rect}")
        self.assertGreaterEqual(x1 - x0, round(ABOUT_CLIENT_96[0] * scale))
        self.assertGreaterEqual(y1 - y0, round(ABOUT_CLIENT_96[1] * scale))
        ok = next(b for b in box.buttons if b["text"].replace("&", "") == "OK")
        bx0, by0, bx1, by1 = ok["rect"]
        self.assertTrue(x0 <= bx0 and y0 <= by0 and bx1 <= x1 and by1 <= y1, f"OK at {ok['rect']} in {box.rect}")
        self.assertAlmostEqual(bx1 - bx0, OK_BUTTON_96[0] * scale, delta=1)
        self.assertAlmostEqual(by1 - by0, OK_BUTTON_96[1] * scale, delta=1)

        # The text: the dark pixels inside the button's edge, less the dotted focus rectangle
        # (the button has the focus), which is one pixel wide and never a solid run.
        edge = max(2, round(2 * scale))
        rows = [
            y for y in range(by0 + edge, by1 - edge)
            if sum(_dark(picture.pixel(x, y)) for x in range(bx0 + edge, bx1 - edge)) >= 2
            and any(_dark(picture.pixel(x, y)) and _dark(picture.pixel(x + 1, y)) for x in range(bx0 + edge, bx1 - edge - 1))
        ]
        self.assertTrue(rows, "the OK button shows its text")
        # "OK" stands about two thirds of the 8-point em high; an unscaled font would be half that.
        em = 8 * dpi / 72
        self.assertGreaterEqual(rows[-1] - rows[0] + 1, 0.5 * em, f"text rows {rows[0]}..{rows[-1]}")
        self.assertGreater(rows[0], by0 + edge, "the text clear of the button's top edge")
        self.assertLess(rows[-1], by1 - edge - 1, "the text clear of the button's bottom edge")

        self.case.screen.click((bx0 + bx1) // 2, (by0 + by1) // 2)
        wait_for(lambda: not app.about_boxes(), timeout=10, what="OK to close the About box")
        app.exit()


if __name__ == "__main__":
    runner.main()
