#!/usr/bin/env python3
"""The tray menu as a user works it: where it opens, the output modes (a capture at once, and the
choice kept across a restart; an unrecognised saved mode), Save as PNG's tick, the overlay's own ways
out (a right press, Esc), AutoStart, the Print Screen key (also while the menu is open, and while
another program holds it) and About; the user's clipboard kept through captures that do not use
it; a capture chosen from the menu waiting for the menu's fade; the program's own menu and balloon
never in a capture; the shell's keyboard events on the icon; the save folder picked in the system's
picker and names by date; a capture after a countdown."""

import datetime
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, check_quantisation, selection  # noqa: E402
from harness.display import HEIGHT, WIDTH  # noqa: E402
from harness.images import decode_jpeg, jpeg_size  # noqa: E402
from harness.tarnwick import (  # noqa: E402
    ABOUT_CAPTION, COUNTDOWN_3_ITEM, COUNTDOWN_10_ITEM, EMPTY_DESKTOP_POINT, LAST_REGION_ITEM, MODE_ITEMS,
    PRINT_SCREEN_ITEM, SAVE_FOLDER_ITEM, SAVE_PNG_ITEM, TRAY_CALLBACK, TRAY_ICON_ID, Tarnwick,
)
from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402


# The panel probe's window (another program's, with a menu of its own), clear of the test pattern.
PANEL = (560, 200, 200, 160)

# The message of turning "Print Screen Key" on while another program holds Print Screen (Shift+Print
# Screen is free, and the program's).
KEY_IN_USE = (
    "The Print Screen key is in use by another program; Shift+Print Screen is Tarnwick's and captures the "
    "last region again. Your choice is kept: Tarnwick takes the Print Screen key at its next start if the "
    "key is free then."
)


class MenuTest(runner.E2ETest):
    def start_program(self, exe: Path | None = None, settings: dict[str, str] | None = None) -> Tarnwick:
        """Starts the program over the test pattern, with `settings` stored beforehand."""
        self.case.show_pattern()
        app = Tarnwick(self.case, exe)
        for name, data in (settings or {}).items():
            app.store_setting(name, data)
        app.start()
        return app

    def press_print_screen(self) -> None:
        self.case.focus_desktop()
        self.case.screen.key("Print")

    def escape_the_capture(self, app: Tarnwick) -> None:
        app.wait_overlay()
        self.case.focus_desktop()
        self.case.screen.key("Escape")
        app.wait_overlay_closed()

    def restart(self, app: Tarnwick) -> None:
        app.exit()
        app.wait_icon_gone()
        app.start()

    def pointer_off_the_icon(self) -> None:
        # The shell's tip for the icon comes up while the pointer rests on the icon, and would be in
        # a picture of the screen as it is on the screen.
        self.case.screen.move(*EMPTY_DESKTOP_POINT)
        wait_for(lambda: not [w for w in self.case.probes.windows() if w.cls == "tooltips_class32" and w.visible],
                 timeout=15, what="the icon's tip to go")

    def trace_events(self):
        """Has the program trace into the case's folder; returns a reader of the events so far."""
        path = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(path)
        return lambda: [line.split(" ", 1)[1] for line in path.read_text().splitlines() if " " in line] \
            if path.exists() else []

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
        self.assertEqual(check_quantisation(path), [], f"{what}: {name} is encoded at quality 90")


class TrayMenu(MenuTest):
    def test_a_right_click_on_the_icon_opens_the_menu_at_the_taskbar_corner(self):
        app = self.start_program()
        menu = app.open_menu()
        left, top, right, bottom = menu.window.rect
        self.assertTrue(WIDTH - 2 <= right <= WIDTH, f"menu at {menu.window.rect}: not at the right edge")
        self.assertTrue(730 <= bottom <= 750, f"menu at {menu.window.rect}: not just above the taskbar")
        self.assertEqual(
            menu.ticked(), {"Save to Desktop", PRINT_SCREEN_ITEM},
            "a first start ticks the default mode and takes the Print Screen key",
        )
        app.close_menu()
        self.assertTrue(stays(lambda: app.overlay() is None, 1.0), "closing the menu starts no capture")
        self.assertEqual(self.case.desktop_files(), [])

    def test_each_mode_item_starts_a_capture_at_once(self):
        app = self.start_program()
        rect_of = {"copy": ((236, 171), (396, 301)), "jpg": ((260, 160), (420, 330))}
        for mode in ("copy", "jpg"):
            with self.subTest(mode):
                start, end = rect_of[mode]
                rect = selection(start, end)
                self.case.probes.put_text(f"copied before the {mode} capture")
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
                    self.assertEqual(
                        clipboard.text, "copied before the jpg capture", "jpg mode leaves the user's clipboard alone"
                    )
                    self.assertNotIn("CF_DIB", clipboard.formats)
                menu = app.open_menu(shot=f"menu-after-{mode}")
                self.assertEqual(menu.ticked(), {MODE_ITEMS[mode], PRINT_SCREEN_ITEM})
                app.close_menu()

    def test_the_chosen_mode_is_kept_across_a_restart(self):
        app = self.start_program()
        # A first start shows the monitor alone, the jpg mode's icon; every start does, whatever
        # mode was saved, until a capture switches it.
        monitor_place = app.icon_rect
        monitor_only = app.icon_picture()
        files = 0  # the desktop files written so far
        for mode in ("copy", "print", "both", "jpg"):
            with self.subTest(mode):
                menu = app.open_menu(shot=None)
                app.choose(menu, MODE_ITEMS[mode])
                app.wait_overlay()
                # Leave the capture that the choice started; the choice is kept all the same.
                self.case.focus_desktop()
                self.case.screen.key("Escape")
                app.wait_overlay_closed()
                if mode != "jpg":
                    # The icons differ where they are compared, so a start with the mode's icon is seen.
                    wait_for(lambda: app.icon_picture(monitor_place) != monitor_only, timeout=10,
                             what=f"the {mode} mode's icon once the mode is chosen")
                self.restart(app)
                self.assertTrue(stays(lambda: app.icon_picture(monitor_place) == monitor_only, 1.0),
                                f"a start with {mode} saved shows the monitor alone")
                menu = app.open_menu(shot=f"menu-after-restart-{mode}")
                self.assertEqual(
                    menu.ticked(), {MODE_ITEMS[mode], PRINT_SCREEN_ITEM}, f"after choosing {MODE_ITEMS[mode]!r}"
                )
                app.close_menu()
                if mode == "print":
                    continue  # printing has cases of its own, with a print server
                start, end = (250, 180), (370, 290)
                self.case.probes.put_text(f"copied before the {mode} capture")
                before = self.case.screen.settle()
                app.open_overlay()
                app.drag(start, end)
                if mode == "copy":
                    app.wait_overlay_closed()
                    self.assert_clipboard_holds(before, selection(start, end), "a left click after restart")
                    self.assertEqual(self.case.desktop_files(), [])
                    continue
                files += 1
                name = "Tarnwick.jpg" if files == 1 else f"Tarnwick{files}.jpg"
                app.wait_file(name)
                self.assert_desktop_file_holds(name, before, selection(start, end), f"{mode} after restart")
                app.wait_overlay_closed()
                if mode == "both":
                    # Save and Copy: the same release also puts the picture on the clipboard.
                    self.assert_clipboard_holds(before, selection(start, end), "Save and Copy after restart")
                else:
                    self.assertEqual(self.case.probes.clipboard().text, f"copied before the {mode} capture")

    def test_an_unrecognised_saved_mode_captures_in_jpg_and_keeps_its_text_until_a_mode_is_chosen(self):
        # Letter case counts: "JPG" is none of the modes.
        app = self.start_program(settings={"function": "JPG"})
        for way in ("left press", "Print Screen"):
            with self.subTest(way):
                menu = app.open_menu(shot=f"menu-unrecognised-mode-{way}")
                self.assertEqual(menu.ticked(), {PRINT_SCREEN_ITEM}, "no mode is ticked for an unrecognised text")
                app.close_menu()
                start, end = (246, 168), (382, 275)
                before = self.case.screen.settle()
                if way == "left press":
                    app.open_overlay()
                else:
                    self.press_print_screen()
                    app.wait_overlay()
                app.drag(start, end)
                name = "Tarnwick.jpg" if way == "left press" else "Tarnwick2.jpg"
                app.wait_file(name)
                self.assert_desktop_file_holds(name, before, selection(start, end), f"a {way} with JPG saved")
                app.wait_overlay_closed()
                menu = app.open_menu(shot=f"menu-after-unrecognised-mode-{way}")
                self.assertEqual(menu.ticked(), {MODE_ITEMS["jpg"], PRINT_SCREEN_ITEM}, "the press ticks jpg")
                app.close_menu()
                self.assertEqual(app.setting("function"), ("REG_SZ", "JPG"), "the saved text is left as it was")
                self.restart(app)  # the next start ticks nothing again
        app.choose(app.open_menu(shot=None), MODE_ITEMS["copy"])
        self.escape_the_capture(app)
        self.assertEqual(app.setting("function"), ("REG_SZ", "copy"), "choosing a mode replaces the text")

    def test_save_as_png_is_a_tick_kept_across_a_restart_and_an_unknown_text_reads_as_off(self):
        app = self.start_program()
        menu = app.open_menu(shot="menu-png-first-start")
        self.assertNotIn(SAVE_PNG_ITEM, menu.ticked(), "off at a first start")
        app.choose(menu, SAVE_PNG_ITEM)
        self.assertTrue(stays(lambda: app.overlay() is None and not app.message_boxes(), 1.0),
                        "the tick starts no capture and says nothing")
        self.assertEqual(app.setting("png"), ("REG_SZ", "on"))
        self.assertIsNone(app.setting("function"), "the mode is not touched")
        self.restart(app)
        menu = app.open_menu(shot="menu-png-after-restart")
        self.assertEqual(menu.ticked(), {SAVE_PNG_ITEM, MODE_ITEMS["jpg"], PRINT_SCREEN_ITEM})
        app.choose(menu, SAVE_PNG_ITEM)
        self.assertEqual(app.setting("png"), ("REG_SZ", "off"))
        menu = app.open_menu(shot="menu-png-off")
        self.assertNotIn(SAVE_PNG_ITEM, menu.ticked())
        app.close_menu()
        # As a hand edit or another version of the program might leave it: off, and left as it is.
        app.exit()
        app.wait_icon_gone()
        app.store_setting("png", "yes")
        app.start()
        menu = app.open_menu(shot="menu-png-unknown-text")
        self.assertNotIn(SAVE_PNG_ITEM, menu.ticked())
        app.close_menu()
        self.assertEqual(app.setting("png"), ("REG_SZ", "yes"), "start-up rewrote the setting")


class OverlayWaysOut(MenuTest):
    def test_a_right_press_in_the_overlay_opens_the_menu_at_the_pointer(self):
        app = self.start_program()
        app.open_overlay()
        self.case.screen.click(300, 200, button=3)
        menu = app.wait_menu(shot="menu-from-overlay")
        self.assertTrue(stays(lambda: app.overlay() is None, 1.0), "the right press closes the overlay")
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
        self.assertEqual(
            self.case.probes.clipboard().text, "before the overlay", "an abandoned capture keeps the user's clipboard"
        )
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
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "no message when the value was there to delete")
        menu = app.open_menu(shot="menu-autostart-off")
        self.assertNotIn("AutoStart", menu.ticked())
        app.close_menu()
        self.restart(app)
        menu = app.open_menu(shot="menu-after-restart-off")
        self.assertNotIn("AutoStart", menu.ticked())
        app.close_menu()


# Windows' own use of the key for its Snipping Tool, and what the program says when it is on.
KEYBOARD_KEY = r"HKCU\Control Panel\Keyboard"
KEY_FOR_SNIPPING = (
    "Windows uses the Print Screen key to open its Snipping Tool; Shift+Print Screen is Tarnwick's and "
    "captures the last region again. To let Tarnwick have the Print Screen key too, turn that off in "
    "Settings, Accessibility, Keyboard on Windows 11, or in Settings, Ease of Access, Keyboard on Windows 10. "
    "Your choice is kept: Tarnwick takes the key at its next start if the key is free then."
)


class PrintScreenKey(MenuTest):
    def test_the_key_captures_and_its_item_turns_it_off_and_on_across_restarts(self):
        app = self.start_program()
        start, end = (230, 170), (371, 262)
        before = self.case.screen.settle()
        self.press_print_screen()
        app.wait_overlay()
        app.drag(start, end)
        app.wait_file("Tarnwick.jpg")
        self.assert_desktop_file_holds("Tarnwick.jpg", before, selection(start, end), "a capture from Print Screen")
        app.wait_overlay_closed()

        menu = app.open_menu(shot="menu-key-on")
        self.assertIn(PRINT_SCREEN_ITEM, menu.ticked())
        app.choose(menu, PRINT_SCREEN_ITEM)
        self.press_print_screen()
        self.assertTrue(stays(lambda: app.overlay() is None, 1.5), "turned off, the key starts nothing")
        self.restart(app)
        menu = app.open_menu(shot="menu-key-off-after-restart")
        self.assertNotIn(PRINT_SCREEN_ITEM, menu.ticked(), "the choice is kept across a restart")
        app.choose(menu, PRINT_SCREEN_ITEM)
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "a free key is taken back without a word")
        self.restart(app)
        menu = app.open_menu(shot="menu-key-on-after-restart")
        self.assertIn(PRINT_SCREEN_ITEM, menu.ticked())
        app.close_menu()
        self.press_print_screen()
        app.wait_overlay()
        # While the overlay is open the key does nothing more; Esc still ends the capture.
        self.press_print_screen()
        self.case.screen.key("Escape")
        app.wait_overlay_closed()
        self.assertEqual(self.case.desktop_files(), ["Tarnwick.jpg"])

    def test_a_key_held_by_another_program_can_be_turned_off_and_turning_it_on_says_it_is_not_ours(self):
        held, release = self.case.dir / "key-held", self.case.dir / "key-release"
        holder = self.case.probes.hold_print_screen(held, release, self.case.dir / "keyhold.log")
        try:
            wait_for(lambda: held.exists() and held.read_text() == "held", timeout=30, what="the other program's key")
            app = self.start_program()
            menu = app.open_menu(shot="menu-key-held-elsewhere")
            self.assertIn(PRINT_SCREEN_ITEM, menu.ticked(), "the item shows the stored choice: on, by default")
            self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "silent at start")
            # Off can always be stored, so the user's other tool keeps the key at every later start.
            app.choose(menu, PRINT_SCREEN_ITEM)
            self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "turning it off needs no word")
            self.assertEqual(app.setting("printscreen"), ("REG_SZ", "off"))
            self.restart(app)
            menu = app.open_menu(shot="menu-key-off-while-held")
            self.assertNotIn(PRINT_SCREEN_ITEM, menu.ticked(), "off is kept across a restart")
            # On again while the key is held: stored, ticked, and the message says the key is not ours.
            app.choose(menu, PRINT_SCREEN_ITEM)
            self.assertEqual([text for _, text in app.collect_messages(shot="key-in-use")], [KEY_IN_USE])
            self.assertEqual(app.setting("printscreen"), ("REG_SZ", "on"))
            menu = app.open_menu(shot="menu-key-on-while-held")
            self.assertIn(PRINT_SCREEN_ITEM, menu.ticked())
            app.close_menu()
            self.press_print_screen()
            self.assertTrue(stays(lambda: app.overlay() is None, 1.0), "the other program's key is not ours")
            # Shift+Print Screen is ours all the same: with no band kept yet it opens the overlay.
            self.case.focus_desktop()
            self.case.screen.key("shift+Print")
            self.escape_the_capture(app)
        finally:
            release.write_text("")
            holder.wait(timeout=30)
        self.assertEqual(holder.returncode, 0)
        # Free now: the next start takes it without a word, as the message said.
        self.restart(app)
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "a free key is taken without a word")
        self.press_print_screen()
        self.escape_the_capture(app)

    # The snapshot follows the closed menu by the program's short settle, which a loaded machine
    # could outrun with its repaint of what lay under the menu.
    @runner.timing_sensitive
    def test_the_key_while_the_menu_is_open_closes_it_and_captures_the_desktop_without_it(self):
        trace = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(trace)
        # The copy mode, so the capture is compared pixel for pixel.
        app = self.start_program(settings={"function": "copy"})

        pointer_off_the_icon = self.pointer_off_the_icon
        pointer_off_the_icon()
        before = self.case.screen.settle()
        menu = app.open_menu(shot="menu-before-the-key")
        left, top, right, bottom = menu.window.rect
        pointer_off_the_icon()  # moving does not close the menu; only a click would
        self.assertIsNotNone(app.menu_window())
        self.press_print_screen()
        wait_for(lambda: app.menu_window() is None, timeout=10, what="the key to close the menu")
        app.wait_overlay()
        self.case.shot("overlay-after-the-key")
        # The overlay has the mouse at once: the first drag, over where the menu was, is a capture of
        # the desktop as it was before the menu opened.
        start, end = (left - 8, top - 8), (min(right, 1023), bottom)
        app.drag(start, end)
        app.wait_overlay_closed()
        self.assert_clipboard_holds(before, selection(start, end), "the capture where the menu was")
        events = [line.split(" ", 1)[1] for line in trace.read_text().splitlines() if " " in line]
        self.case.log(f"trace: {events}")
        self.assertIn(EVENTS.menu_closed_for_capture, events)
        self.assertLess(events.index(EVENTS.menu_closed_for_capture), events.index(EVENTS.snapshot_taken),
                        "the menu is closed before the snapshot")

        # The keys go to the overlay, not to the menu: Esc ends the capture, and Enter there
        # would have run AutoStart.
        app.open_menu(shot="menu-before-the-key-again")
        self.press_print_screen()
        self.escape_the_capture(app)
        self.assertTrue(stays(lambda: app.menu_window() is None and app.overlay() is None, 1.0),
                        "Esc leaves neither the menu nor the overlay")
        self.assertIsNone(app.run_value(), "no menu item ran")
        self.assertEqual(self.case.desktop_files(), [])

    def test_a_key_held_while_windows_keeps_it_for_the_snipping_tool_says_where_to_turn_that_off(self):
        held, release = self.case.dir / "key-held", self.case.dir / "key-release"
        holder = self.case.probes.hold_print_screen(held, release, self.case.dir / "keyhold.log")
        try:
            wait_for(lambda: held.exists() and held.read_text() == "held", timeout=30, what="the other program's key")
            app = self.start_program(settings={"printscreen": "off"})
            # Windows' own setting, as Windows 11 keeps it; read when the item is turned on.
            for value, message in (("1", KEY_FOR_SNIPPING), ("0", KEY_IN_USE)):
                with self.subTest(PrintScreenKeyForSnippingEnabled=value):
                    self.case.wine.reg_add(KEYBOARD_KEY, "PrintScreenKeyForSnippingEnabled", value, "REG_DWORD")
                    menu = app.open_menu(shot=None)
                    self.assertNotIn(PRINT_SCREEN_ITEM, menu.ticked())
                    app.choose(menu, PRINT_SCREEN_ITEM)
                    self.assertEqual([text for _, text in app.collect_messages(shot=f"key-message-{value}")],
                                     [message])
                    # Off again, without a word, for the next value.
                    app.choose(app.open_menu(shot=None), PRINT_SCREEN_ITEM)
                    self.assertTrue(stays(lambda: not app.message_boxes(), 1.0))
        finally:
            release.write_text("")
            holder.wait(timeout=30)


# How long the stand-in fade stays after the menu has closed. The command reaches the program well
# within it, so the program sees the fade; and the fade is gone well before the program's own limit
# on the wait (300 ms from the command), so the trace tells a wait for the fade from a wait cut off.
FADE_LINGER_MS = 120


class MenuFade(MenuTest):
    @runner.timing_sensitive
    def test_a_capture_chosen_from_the_menu_waits_for_the_fade_and_does_not_hold_it(self):
        trace = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(trace)
        app = self.start_program()
        ready = self.case.dir / "fader-ready"
        fader = self.case.probes.fade_next_menu(ready, FADE_LINGER_MS, self.case.dir / "fader.log")
        wait_for(ready.exists, timeout=30, what="the fade stand-in")
        menu = app.open_menu(shot="menu-with-fade")
        left, top = menu.window.rect[:2]
        faded = (left - 140, top, left - 20, top + 90)  # where the stand-in shows itself
        wait_for(lambda: self.case.screen.grab().pixel(faded[0] + 60, faded[1] + 45) == (255, 0, 255), timeout=10,
                 what="the fade stand-in on the screen while the menu is open")
        app.choose(menu, MODE_ITEMS["copy"])
        app.wait_overlay()
        self.case.shot("overlay-after-fade")
        start, end = (faded[0] - 10, faded[1] - 10), (faded[2] + 10, faded[3] + 10)
        app.drag(start, end)
        app.wait_overlay_closed()
        fader.wait(timeout=30)
        picture = self.case.probes.clipboard().picture
        self.assertIsNotNone(picture)
        events = [line.split(" ", 1)[1] for line in trace.read_text().splitlines() if " " in line]
        self.case.log(f"trace: {events}")
        fade = [e for e in events if e.startswith("menu fade") or e == EVENTS.snapshot_taken]
        self.assertEqual(fade[:3], [EVENTS.menu_fade_seen, EVENTS.menu_fade_gone, EVENTS.snapshot_taken],
                         "the snapshot waits until the fade has gone")
        magenta = sum(1 for y in range(picture.height) for x in range(picture.width)
                      if picture.pixel(x, y) == (255, 0, 255))
        self.assertEqual(magenta, 0, "the capture holds the fading menu")


# The shell's keyboard events over the icon under the current callback layout (Wine's tray sends none).
NIN_SELECT, NIN_KEYSELECT, WM_CONTEXTMENU = 0x400, 0x401, 0x7B


class OurOwnWindowsOutOfTheCapture(MenuTest):
    """A capture never holds the program's own menu, balloon or tip, and the keyboard reaches the
    icon."""

    # The snapshot follows by the program's short settle, which a loaded machine could outrun with
    # its repaint of what lay under our window.
    @runner.timing_sensitive
    def test_capture_last_region_from_the_menu_holds_the_screen_under_the_menu(self):
        app = self.start_program(settings={"function": "copy"})
        self.pointer_off_the_icon()
        before = self.case.screen.settle()
        menu = app.open_menu(shot="menu-over-the-band")
        left, top, right, bottom = menu.window.rect
        # The band the menu lies over, kept by an "earlier run"; read at its first use.
        band = (max(left - 16, 0), max(top - 16, 0), min(right + 4, WIDTH), min(bottom, HEIGHT - 32))
        app.store_setting("lastregion", ",".join(map(str, band)))
        app.choose(menu, LAST_REGION_ITEM)
        wait_for(lambda: self.case.probes.clipboard().picture is not None, timeout=15,
                 what="the last band on the clipboard")
        self.assertIsNone(app.overlay(), "the band was captured without the overlay")
        self.assert_clipboard_holds(before, (band[0], band[1], band[2] - band[0], band[3] - band[1]),
                                    "the band under the closed menu")

    # The snapshot follows by the program's short settle, which a loaded machine could outrun with
    # its repaint of what lay under our window.
    @runner.timing_sensitive
    def test_shift_print_screen_while_our_balloon_shows_captures_the_screen_without_it(self):
        events = self.trace_events()
        app = self.start_program(settings={"function": "copy", "notifications": "on"})
        self.pointer_off_the_icon()
        before = self.case.screen.settle()
        # A band over the corner where the balloon comes, captured before it comes.
        start, end = (420, 460), (WIDTH - 1, HEIGHT - 31)
        app.open_overlay()
        app.drag(start, end)
        app.wait_overlay_closed()
        self.pointer_off_the_icon()
        width, height = selection(start, end)[2:]
        app.wait_balloon(f"Copied {width} \u00d7 {height} pixels to the clipboard.", shot="balloon-over-the-band")
        balloon = next(w for w in self.case.probes.windows() if w.cls == "tooltips_class32" and w.visible)
        bx0, by0, bx1, by1 = balloon.rect
        # Most of it over the band (which stays above the taskbar, where the icon changes with the mode).
        over = max(0, min(bx1, end[0] + 1) - max(bx0, start[0])) * max(0, min(by1, end[1] + 1) - max(by0, start[1]))
        self.assertGreater(over * 2, (bx1 - bx0) * (by1 - by0),
                           f"the balloon {balloon.rect} lies outside the band: the case proves nothing")
        copies = events().count(EVENTS.clipboard_set)
        self.case.focus_desktop()
        self.case.screen.key("shift+Print")
        wait_for(lambda: events().count(EVENTS.clipboard_set) > copies, timeout=15, what="the band again")
        self.assertIn(EVENTS.last_region_capture, events())
        self.assert_clipboard_holds(before, selection(start, end), "the band again, without the balloon")

    @runner.timing_sensitive
    def test_print_screen_while_the_icons_tip_shows_captures_the_screen_without_it(self):
        app = self.start_program()
        self.pointer_off_the_icon()
        before = self.case.screen.settle()
        # The pointer rests on the icon: the shell shows the icon's tip.
        self.case.screen.move(*app.icon_point)
        tip = wait_for(lambda: next((w for w in self.case.probes.windows()
                                     if w.cls == "tooltips_class32" and w.visible), None),
                       timeout=15, what="the icon's tip")
        self.case.shot("the-icons-tip")
        x0, y0, x1, y1 = tip.rect
        self.press_print_screen()
        app.wait_overlay()
        # The band over where the tip was; the jpg mode leaves the icon as it was.
        start, end = (max(x0 - 10, 0), max(y0 - 10, 0)), (min(x1 + 10, WIDTH - 1), min(y1 + 10, HEIGHT - 1))
        app.drag(start, end)
        app.wait_overlay_closed()
        app.wait_file("Tarnwick.jpg")
        self.assert_desktop_file_holds("Tarnwick.jpg", before, selection(start, end), "the band where the tip was")

    def test_the_shells_keyboard_events_capture_and_open_the_menu_with_its_first_item_selected(self):
        app = self.start_program()
        x, y = app.icon_point

        def shell_sends(event: int) -> None:
            # As the shell sends them for Space, Enter, Shift+F10 or the menu key on the focused icon:
            # the event and the icon's id in lParam, the icon's place in wParam.
            self.case.log(f"the shell's event 0x{event:x} to the icon's window")
            self.case.probes.post("Tarnwick.Form1", "Tarnwick.Picture1", TRAY_CALLBACK, (y << 16) | x,
                                  (TRAY_ICON_ID << 16) | event)

        for event in (NIN_KEYSELECT, NIN_SELECT):
            with self.subTest(event=hex(event)):
                shell_sends(event)
                self.escape_the_capture(app)
        shell_sends(WM_CONTEXTMENU)
        window = wait_for(app.menu_window, timeout=15, what="the menu from the keyboard")
        self.case.screen.settle()
        self.case.shot("menu-from-the-keyboard")
        left, top, right, bottom = window.rect
        screen = self.case.screen.grab()
        # The first row, AutoStart, in the selection's colour; the last, Exit, in the menu's own.
        first, last = screen.pixel(right - 6, top + 10), screen.pixel(right - 6, bottom - 10)
        self.assertNotEqual(first, last, "the first item is not selected")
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


class SaveFolderAndNames(MenuTest):
    """Where files go and what they are called: a folder picked in the system's folder picker, the
    next capture in it, a folder that has gone named in the save's message with no file anywhere, and
    names by date and time with their " (2)"."""

    def picker(self, app: Tarnwick):
        """The folder picker: the program's dialog with a Cancel button (a message box has OK alone)."""
        for w in app.windows():
            if w.cls == "#32770" and w.visible and w.title != ABOUT_CAPTION and any(
                    b["text"].replace("&", "") == "Cancel" for b in w.buttons):
                return w
        return None

    def test_the_picker_stores_a_folder_the_next_capture_lands_there_and_a_removed_one_is_named(self):
        app = self.start_program()
        shots = self.case.desktop.parent / "Screenshots"
        shots.mkdir()
        folder = self.case.wine.windows_path(shots)
        app.choose(app.open_menu(shot=None), SAVE_FOLDER_ITEM)
        dialog = wait_for(lambda: self.picker(app), timeout=30, what="the folder picker")
        self.case.shot("folder-picker")
        # Its path box has the keyboard: the folder typed there and chosen with Enter.
        self.case.screen.click(dialog.rect[0] + 80, dialog.rect[1] + 10)
        self.case.focus_desktop()
        self.case.screen.xdotool("type", "--delay", "20", folder)
        self.case.screen.key("Return")
        wait_for(lambda: app.setting("savefolder") == ("REG_SZ", folder), timeout=20,
                 what=f"{folder} stored as the save folder")
        wait_for(lambda: self.picker(app) is None, timeout=10, what="the picker to close")

        px, py = self.case.pattern_origin
        start, end = (px + 20, py + 10), (px + 150, py + 120)
        before = self.case.screen.settle()
        app.open_overlay()
        app.drag(start, end)
        path = app.wait_file("Tarnwick.jpg", folder=shots)
        self.assertEqual(check_capture(decode_jpeg(path), before, selection(start, end), lossless=False), [])
        self.assertEqual(self.case.desktop_files(), [], "nothing on the desktop")
        app.wait_overlay_closed()

        # The folder removed: the save's message names it, and no file is written anywhere.
        shutil.rmtree(shots)
        app.open_overlay()
        app.drag(start, end)
        box = app.wait_message()
        self.case.shot("folder-gone-message")
        self.assertTrue(any(folder in text for text in box.texts), f"the message names {folder}: {box.texts}")
        app.dismiss(box)
        self.assertTrue(stays(lambda: not shots.exists() and self.case.desktop_files() == []
                              and not any(app.working_folder.iterdir()), 1.5),
                        "no file on the desktop, in the working folder or in a folder made again")

    def test_names_by_date_and_time_and_a_taken_one_gets_its_counter(self):
        app = self.start_program(settings={"datenames": "on"})
        # Every name of the coming minute taken already, as by a capture in the same second (or the
        # hour a clock set back repeats): the capture gets " (2)".
        now = datetime.datetime.now().replace(microsecond=0)
        taken = {f"Tarnwick {(now + datetime.timedelta(seconds=s)):%Y-%m-%d %H.%M.%S}.jpg" for s in range(-2, 60)}
        for name in taken:
            (self.case.desktop / name).write_bytes(b"taken")
        app.open_overlay()
        px, py = self.case.pattern_origin
        app.drag((px + 10, py + 10), (px + 90, py + 70))
        new = wait_for(lambda: [n for n in self.case.desktop_files() if n not in taken], timeout=20,
                       what="the dated capture")
        self.assertEqual(len(new), 1, new)
        self.assertRegex(new[0], r"^Tarnwick \d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2} \(2\)\.jpg$")
        self.assertIn(new[0].replace(" (2)", ""), taken, "the local time of the capture, to the second")
        app.wait_file(new[0])
        self.assertEqual(app.setting("datenames"), ("REG_SZ", "on"))


class CaptureCountdown(MenuTest):
    """A capture after a countdown: the icon counts, nothing takes the focus, so another program's
    menu opened meanwhile is in the capture; a left press on the icon cancels."""

    def icon_changes(self, app: Tarnwick, mode_icon, until) -> list:
        """The distinct pictures the icon shows, other than the mode's, until `until()` holds."""
        seen = []

        def done():
            picture = app.icon_picture()
            if picture.rgb != mode_icon.rgb and all(picture.rgb != p.rgb for p in seen):
                seen.append(picture)
                self.case.shot(f"countdown-icon-{len(seen)}")
            return until()

        wait_for(done, timeout=20, interval=0.1, what="the countdown's end")
        return seen

    def test_a_menu_opened_during_the_countdown_is_in_the_capture_and_the_icon_counts(self):
        app = self.start_program()
        flag = self.case.dir / "probe-menu.flag"
        self.case.probes.show_panel(PANEL, self.case.dir / "panel.log", menu_flag=flag)
        wait_for(lambda: self.case.screen.grab().pixel(PANEL[0] + 2, PANEL[1] + 2) == (255, 140, 0),
                 timeout=20, what="the panel on the screen")
        mode_icon = app.icon_picture()
        app.choose(app.open_menu(shot=None), COUNTDOWN_3_ITEM)
        # The other program's menu, opened while the icon counts.
        self.case.screen.click(PANEL[0] + 20, PANEL[1] + 20, button=3)
        wait_for(flag.exists, timeout=10, what="the probe's menu")
        menu = wait_for(lambda: next((w for w in self.case.probes.windows()
                                      if w.cls == "#32768" and w.visible and w.pid not in app.pids()), None),
                        timeout=10, what="the probe's menu window")
        before = self.case.screen.grab()
        icons = self.icon_changes(app, mode_icon, app.overlay)
        self.assertGreaterEqual(len(icons), 2, "the icon shows the seconds, one picture after another")
        self.case.shot("overlay-at-zero")
        # The pointer is still where the right click opened the probe's menu, so that menu is the window
        # outlined; Enter twice takes it. Keys, not the mouse: under Wine the probe's menu loop keeps
        # the mouse until it closes (on the first press), while the keyboard is the overlay's.
        x0, y0, x1, y1 = menu.rect
        rect = (x0, y0, x1 - x0, y1 - y0)
        self.case.focus_desktop()
        self.case.screen.key("Return")
        self.case.screen.key("Return")
        path = app.wait_file("Tarnwick.jpg")
        self.assertEqual(jpeg_size(path), rect[2:], "exactly the probe's menu")
        self.assertEqual(check_capture(decode_jpeg(path), before, rect, lossless=False), [],
                         "the capture holds the probe's open menu")
        app.wait_overlay_closed()
        wait_for(lambda: app.icon_picture().rgb == mode_icon.rgb, timeout=10, what="the mode's icon again")

    def test_a_left_press_on_the_icon_cancels_the_countdown(self):
        app = self.start_program()
        mode_icon = app.icon_picture()
        app.choose(app.open_menu(shot=None), COUNTDOWN_10_ITEM)
        wait_for(lambda: app.icon_picture().rgb != mode_icon.rgb, timeout=10, what="the countdown's icon")
        app.click_icon(1)
        wait_for(lambda: app.icon_picture().rgb == mode_icon.rgb, timeout=10, what="the mode's icon again")
        self.assertTrue(stays(lambda: app.overlay() is None, 1.5), "the press cancels: no capture, none later")


if __name__ == "__main__":
    runner.main()
