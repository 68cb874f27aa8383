#!/usr/bin/env python3
"""Capturing to the desktop as a user does it: a left click on the tray icon, a drag over the test
pattern, and a JPEG on the desktop holding exactly the pixels that were under the band."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, selection  # noqa: E402
from harness.display import HEIGHT, WIDTH  # noqa: E402
from harness.images import decode_jpeg, jpeg_size  # noqa: E402
from harness.tarnwick import Tarnwick  # noqa: E402
from harness.waiting import stays  # noqa: E402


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
        self.assertEqual(clipboard.formats, [], "the overlay empties the clipboard and a jpg capture leaves it so")

        second = ((300, 200), (380, 262))
        before, path = self.capture_to_file(app, *second, "Tarnwick2.jpg")
        self.assert_file_holds(path, before, *second)
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.jpg", "Tarnwick2.jpg"])
        self.assertTrue(app.running(), "Tarnwick should still run after two captures")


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
                app.drag(start, end, steps=0 if start == end else 3)
                app.wait_overlay_closed()
                self.assertTrue(
                    stays(lambda: self.case.desktop_files() == [], 1.5), f"{what}: {self.case.desktop_files()}"
                )
                clipboard = self.case.probes.clipboard()
                self.assertEqual(clipboard.formats, [], f"{what}: the overlay should have emptied the clipboard")
        self.assertTrue(app.running())


if __name__ == "__main__":
    runner.main()
