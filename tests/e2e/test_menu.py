#!/usr/bin/env python3
"""The tray menu as a user works it: where it opens, the output modes (a capture at once, and the
choice kept across a restart), the overlay's own ways out (a right press, Esc), AutoStart and About."""

import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, selection  # noqa: E402
from harness.display import WIDTH  # noqa: E402
from harness.images import decode_jpeg, jpeg_size  # noqa: E402
from harness.tarnwick import MODE_ITEMS, Tarnwick  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402


class MenuTest(runner.E2ETest):
    def start_program(self, exe: Path | None = None) -> Tarnwick:
        self.case.show_pattern()
        app = Tarnwick(self.case, exe)
        app.start()
        return app

    def restart(self, app: Tarnwick) -> None:
        app.exit()
        app.wait_icon_gone()
        app.start()

    def assert_clipboard_holds(self, before, rect, what: str) -> None:
        clipboard = self.case.probes.clipboard()
        self.assertIn("CF_BITMAP", clipboard.formats, f"{what}: formats {clipboard.formats}")
        self.assertIsNotNone(clipboard.picture, f"{what}: no device-independent bitmap on the clipboard")
        problems = check_capture(clipboard.picture, before, rect, lossless=True)
        self.assertEqual(problems, [], f"{what}: the clipboard should hold the screen's pixels of {rect}")

    def assert_desktop_file_holds(self, name: str, before, rect, what: str) -> None:
        path = self.case.desktop / name
        self.assertEqual(jpeg_size(path), rect[2:], f"{what}: size of {name}")
        problems = check_capture(
            decode_jpeg(path), before, rect, lossless=False,
            pattern=self.case.world.pattern, pattern_origin=self.case.pattern_origin,
        )
        self.assertEqual(problems, [], f"{what}: {name} should hold the screen's pixels of {rect}")


class TrayMenu(MenuTest):
    def test_a_right_click_on_the_icon_opens_the_menu_at_the_taskbar_corner(self):
        app = self.start_program()
        menu = app.open_menu()
        left, top, right, bottom = menu.window.rect
        self.assertTrue(WIDTH - 2 <= right <= WIDTH, f"menu at {menu.window.rect}: not at the right edge")
        self.assertTrue(730 <= bottom <= 750, f"menu at {menu.window.rect}: not just above the taskbar")
        self.assertEqual(menu.ticked(), {"Save to Desktop"}, "a first start ticks the default mode alone")
        app.close_menu()
        self.assertIsNone(app.overlay(), "closing the menu starts no capture")
        self.assertEqual(self.case.desktop_files(), [])

    def test_each_mode_item_starts_a_capture_at_once(self):
        app = self.start_program()
        rect_of = {"copy": ((236, 171), (396, 301)), "jpg": ((260, 160), (420, 330))}
        for mode in ("copy", "jpg"):
            with self.subTest(mode):
                start, end = rect_of[mode]
                rect = selection(start, end)
                before = self.case.screen.settle()
                menu = app.open_menu(shot=f"menu-before-{mode}")
                app.choose(menu, MODE_ITEMS[mode])
                app.wait_overlay()
                app.drag(start, end)
                if mode == "copy":
                    app.wait_overlay_closed()
                    self.assert_clipboard_holds(before, rect, "copy mode")
                    self.assertEqual(self.case.desktop_files(), [], "copy mode writes no file")
                else:
                    app.wait_file("Tarnwick.jpg")
                    self.assert_desktop_file_holds("Tarnwick.jpg", before, rect, "jpg mode")
                    app.wait_overlay_closed()
                    clipboard = self.case.probes.clipboard()
                    self.assertEqual(clipboard.formats, [], "jpg mode leaves the clipboard empty")
                menu = app.open_menu(shot=f"menu-after-{mode}")
                self.assertEqual(menu.ticked(), {MODE_ITEMS[mode]})
                app.close_menu()

    def test_the_chosen_mode_is_kept_across_a_restart(self):
        app = self.start_program()
        for mode in ("copy", "print", "jpg"):
            with self.subTest(mode):
                menu = app.open_menu(shot=None)
                app.choose(menu, MODE_ITEMS[mode])
                app.wait_overlay()
                # Leave the capture that the choice started; the choice is kept all the same.
                self.case.focus_desktop()
                self.case.screen.key("Escape")
                app.wait_overlay_closed()
                self.restart(app)
                menu = app.open_menu(shot=f"menu-after-restart-{mode}")
                self.assertEqual(menu.ticked(), {MODE_ITEMS[mode]}, f"after choosing {MODE_ITEMS[mode]!r}")
                app.close_menu()
                if mode == "print":
                    continue  # printing has cases of its own, with a print server
                start, end = (250, 180), (370, 290)
                before = self.case.screen.settle()
                app.open_overlay()
                app.drag(start, end)
                if mode == "copy":
                    app.wait_overlay_closed()
                    self.assert_clipboard_holds(before, selection(start, end), "a left click after restart")
                    self.assertEqual(self.case.desktop_files(), [])
                else:
                    app.wait_file("Tarnwick.jpg")
                    self.assert_desktop_file_holds("Tarnwick.jpg", before, selection(start, end), "after restart")


class OverlayWaysOut(MenuTest):
    def test_a_right_press_in_the_overlay_opens_the_menu_at_the_pointer(self):
        app = self.start_program()
        app.open_overlay()
        self.case.screen.click(300, 200, button=3)
        menu = app.wait_menu(shot="menu-from-overlay")
        self.assertIsNone(app.overlay(), "the right press closes the overlay")
        self.assertEqual(menu.window.rect[:2], (300, 175), "the menu opens 25 pixels above the pointer")
        app.close_menu()
        self.assertTrue(stays(lambda: self.case.desktop_files() == [], 1.0), "nothing is captured")
        menu = app.open_menu(shot="menu-from-icon-again")
        self.assertEqual(menu.window.rect[2], WIDTH, "the next right click on the icon uses the corner again")
        app.close_menu()

    def test_escape_closes_the_overlay_without_a_capture(self):
        app = self.start_program()
        self.case.probes.put_text("before the overlay")
        app.open_overlay()
        self.case.shot("overlay-open")
        self.case.focus_desktop()
        self.case.screen.key("Escape")
        app.wait_overlay_closed()
        self.assertTrue(stays(lambda: self.case.desktop_files() == [], 1.0), "Esc captures nothing")
        self.assertEqual(self.case.probes.clipboard().formats, [], "opening the overlay emptied the clipboard")
        # The program is still there for the next capture.
        before = self.case.screen.settle()
        app.open_overlay()
        app.drag((240, 180), (300, 240))
        app.wait_file("Tarnwick.jpg")
        self.assert_desktop_file_holds("Tarnwick.jpg", before, selection((240, 180), (300, 240)), "after Esc")


class AutoStart(MenuTest):
    def test_autostart_on_and_off_with_its_tick_and_the_run_value(self):
        # Installed where a path needs its quotes to be run.
        folder = self.case.wine.prefix / "drive_c" / "Program Files" / "Tarnwick Capture"
        folder.mkdir(parents=True)
        exe = folder / "tarnwick.exe"
        shutil.copy2(self.case.world.exe, exe)
        quoted = f'"{self.case.wine.windows_path(exe)}"'

        app = self.start_program(exe)
        menu = app.open_menu(shot="menu-first-start")
        self.assertNotIn("AutoStart", menu.ticked())
        self.assertIsNone(app.run_value())
        app.choose(menu, "AutoStart")
        self.assertEqual(app.run_value(), ("REG_SZ", quoted), "the Run value names the program, in quotes")
        menu = app.open_menu(shot="menu-autostart-on")
        self.assertIn("AutoStart", menu.ticked())
        app.close_menu()

        # The next logon starts it from the Run value alone.
        app.exit()
        app.wait_icon_gone()
        self.case.log("logging on again (wineboot runs the Run values)")
        self.case.wine.run_logged(["wineboot"], self.case.dir / "wineboot.log")
        wait_for(app.running, timeout=30, what="Tarnwick started from the Run value")
        app.wait_icon()
        menu = app.open_menu(shot="menu-after-logon")
        self.assertIn("AutoStart", menu.ticked(), "the tick follows the Run value after a restart")

        app.choose(menu, "AutoStart")
        self.assertIsNone(app.run_value(), "switching AutoStart off deletes the Run value")
        self.assertEqual(app.message_boxes(), [], "no message when the value was there to delete")
        menu = app.open_menu(shot="menu-autostart-off")
        self.assertNotIn("AutoStart", menu.ticked())
        app.close_menu()
        self.restart(app)
        menu = app.open_menu(shot="menu-after-restart-off")
        self.assertNotIn("AutoStart", menu.ticked())
        app.close_menu()


class About(MenuTest):
    def test_about_opens_once_and_ok_and_escape_close_it(self):
        app = self.start_program()
        for way in ("OK", "Escape"):
            with self.subTest(way):
                app.choose(app.open_menu(shot=None), "About")
                box = wait_for(app.about_boxes, timeout=15, what="the About box")[0]
                app.choose(app.open_menu(shot=None), "About")
                self.assertTrue(stays(lambda: len(app.about_boxes()) == 1, 1.0), "a second About opens no box")
                self.case.shot(f"about-box-{way}")
                self.assertIn("Version 2.1", box.texts)
                if way == "OK":
                    ok = next(b for b in box.buttons if b["text"].replace("&", "") == "OK")
                    x0, y0, x1, y1 = ok["rect"]
                    self.case.screen.click((x0 + x1) // 2, (y0 + y1) // 2)
                else:
                    # Click the caption first, as a user would, so the box has the keyboard.
                    self.case.screen.click(box.rect[0] + 60, box.rect[1] + 10)
                    self.case.focus_desktop()
                    self.case.screen.key("Escape")
                wait_for(lambda: not app.about_boxes(), timeout=10, what=f"{way} to close the About box")
                self.assertTrue(app.running())


if __name__ == "__main__":
    runner.main()
