#!/usr/bin/env python3
"""When things go wrong around the program: a folder it cannot write, names already taken on the
desktop, and a clipboard that another program keeps open (and asks for our PNG from meanwhile)."""

import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, selection  # noqa: E402
from harness.images import decode_jpeg, decode_png, jpeg_size  # noqa: E402
from harness.tarnwick import MODE_ITEMS, RUN_KEY, SETTINGS_KEY, Tarnwick  # noqa: E402
from harness.trace_events import EVENTS  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402

SAVE_FAILED = "Failed to save to JPG"
PNG_SAVE_FAILED = "Failed to save to PNG"
CLIPBOARD_FAILED = "Failed to put the picture on the clipboard."
CANNOT_PRINT = "The form can't be printed."
NO_RUN_KEY = r"Unable to find Software\Microsoft\Windows\CurrentVersion\Run key"
# The program's trace line when its first open of the clipboard is refused and it starts retrying.
CLIPBOARD_BUSY = EVENTS.clipboard_busy


def file_failed(windows_path: str) -> str:
    return f"Failed to save the picture to the file: '{windows_path}'"


class FailureTest(runner.E2ETest):
    def start_program(self) -> Tarnwick:
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        return app

    def capture_in(self, app: Tarnwick, mode: str, start, end, release=None):
        """Chooses the mode in the menu (a capture starts at once) and drags; `release` runs between
        the last move and the release of the button. Returns the screen as it was before."""
        before = self.case.screen.settle()
        app.choose(app.open_menu(shot=None), MODE_ITEMS[mode])
        app.wait_overlay()
        screen = self.case.screen
        screen.move(*start)
        with screen.holding(1):
            screen.move((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
            screen.move(*end)
            if release:
                release()
        return before

    def assert_clipboard_holds(self, before, rect, what: str) -> None:
        clipboard = self.case.probes.clipboard()
        self.assertIsNotNone(clipboard.picture, f"{what}: no picture on the clipboard ({clipboard.formats})")
        self.assertEqual(check_capture(clipboard.picture, before, rect, lossless=True), [], what)


class WriteFailures(FailureTest):
    def test_a_desktop_folder_that_cannot_be_written(self):
        app = self.start_program()
        self.case.make_unwritable(self.case.desktop)
        self.case.probes.put_text("copied before the failed save")
        start, end = (240, 180), (360, 280)
        self.capture_in(app, "jpg", start, end)
        messages = app.collect_messages(shot="write-failure")
        expected_path = self.case.desktop_windows_path + "\\Tarnwick.jpg"
        self.assertEqual(messages, [("tarnwick", SAVE_FAILED), ("tarnwick", file_failed(expected_path))])
        self.assertEqual(self.case.desktop_files(), [])
        clipboard = self.case.probes.clipboard()
        self.assertEqual(clipboard.text, "copied before the failed save", "a failed save keeps the user's clipboard")
        self.assertNotIn("CF_DIB", clipboard.formats, "the jpg mode does not use the clipboard")

        # Once the folder takes files again, so does the program.
        self.case.make_writable(self.case.desktop)
        before = self.capture_in(app, "jpg", start, end)
        path = app.wait_file("Tarnwick.jpg")
        self.assertEqual(check_capture(decode_jpeg(path), before, selection(start, end), lossless=False), [])

    def test_save_and_copy_with_a_desktop_folder_that_cannot_be_written_still_copies(self):
        # "Save and Copy" stored as the mode, with and without "Save as PNG"; a left click on the
        # icon captures in it.
        self.case.show_pattern()
        for png, failed, name in ((False, SAVE_FAILED, "Tarnwick.jpg"), (True, PNG_SAVE_FAILED, "Tarnwick.png")):
            with self.subTest("png" if png else "jpeg"):
                app = Tarnwick(self.case)
                app.store_setting("function", "both")
                app.store_setting("png", "on" if png else "off")
                app.start()
                self.case.make_unwritable(self.case.desktop)
                try:
                    start, end = (244, 176), (372, 290)
                    before = self.case.screen.settle()
                    app.open_overlay()
                    app.drag(start, end)
                    messages = app.collect_messages(shot=f"save-and-copy-{'png' if png else 'jpeg'}-failure")
                    path = self.case.desktop_windows_path + "\\" + name
                    self.assertEqual(messages, [("tarnwick", failed), ("tarnwick", file_failed(path))],
                                     "the file half's failure is reported")
                    self.assert_clipboard_holds(before, selection(start, end), "the clipboard half still lands")
                    self.assertEqual(self.case.desktop_files(), [])
                finally:
                    self.case.make_writable(self.case.desktop)
                    app.exit()

    def test_print_mode_with_a_temporary_folder_that_cannot_be_written(self):
        app = self.start_program()
        self.case.make_unwritable(self.case.temp)
        start, end = (226, 166), (346, 286)
        before = self.capture_in(app, "print", start, end)
        messages = app.collect_messages(shot="temp-write-failure")
        temp_file = self.case.wine.windows_path(self.case.temp / "tarnwick-print.jpg")
        # The failed write ends the print job: it says once that nothing was printed.
        self.assertEqual(messages, [("tarnwick", SAVE_FAILED), ("tarnwick", file_failed(temp_file)),
                                    ("tarnwick", CANNOT_PRINT)])
        self.assert_clipboard_holds(before, selection(start, end), "the clipboard step runs after a failed write")
        self.assertEqual(self.case.desktop_files(), [])
        self.assertEqual(sorted(p.name for p in self.case.temp.iterdir()), [])


    def test_without_a_desktop_folder_no_file_is_written_anywhere(self):
        # The desktop folder gone, as on a profile whose shell has never given one: the shell then
        # answers nothing, and the capture would land at the root of the current drive.
        app = self.start_program()
        shutil.rmtree(self.case.desktop)
        # A relative path lands in the program's current folder; the program's own folder is where
        # it keeps its temporary print file.
        roots = [Path("/"), self.case.wine.prefix / "drive_c", self.case.desktop.parent, app.working_folder,
                 app.exe.parent]
        stray = lambda: [p for root in roots for p in root.glob("Tarnwick*.jpg")]  # noqa: E731
        self.assertEqual(stray(), [], "a Tarnwick.jpg left over from elsewhere would hide the fault")
        # Whatever the program strays into those places is this case's own, and goes with it.
        self.addCleanup(lambda: [p.unlink(missing_ok=True) for p in stray()])
        self.case.probes.put_text("copied before the capture")
        start, end = (240, 180), (360, 280)
        self.capture_in(app, "jpg", start, end)
        messages = app.collect_messages(shot="no-desktop-folder")
        self.assertEqual(messages, [("Error", "Desktop Directory NOT found")])
        self.assertTrue(stays(lambda: stray() == [], 1.0), f"a capture was written where nobody looks: {stray()}")
        self.assertFalse(self.case.desktop.exists(), "no desktop folder was made behind the user's back")
        self.assertEqual(self.case.probes.clipboard().text, "copied before the capture")

        # The copy mode needs no folder and still delivers.
        before = self.capture_in(app, "copy", start, end)
        self.assertEqual(app.collect_messages(quiet=1.0), [])
        self.assert_clipboard_holds(before, selection(start, end), "the copy mode without a desktop folder")
        self.assertEqual(stray(), [])


class MissingRunKey(FailureTest):
    def test_a_capture_made_while_the_start_up_message_shows_honours_the_stored_mode(self):
        # A profile without the Run key, and the copy mode chosen in an earlier run.
        self.case.wine.run(["reg", "delete", RUN_KEY, "/f"])
        self.case.wine.reg_add(SETTINGS_KEY, "function", "copy")
        app = self.start_program()
        box = app.wait_message()
        self.assertEqual(" ".join(box.texts), NO_RUN_KEY)
        # The box's own loop hears the icon: a capture while it shows.
        start, end = (232, 172), (352, 262)
        before = self.case.screen.settle()
        app.open_overlay()
        app.drag(start, end)
        app.wait_overlay_closed()
        wait_for(lambda: self.case.desktop_files() or self.case.probes.clipboard().picture is not None, timeout=15,
                 what="the capture on the clipboard or on the desktop")
        self.assertEqual(self.case.desktop_files(), [], "a file on the desktop: the default mode, not the stored one")
        self.assert_clipboard_holds(before, selection(start, end), "a capture in the stored copy mode")
        app.dismiss(box)
        self.assertTrue(app.running())


class TakenNames(FailureTest):
    def test_names_taken_by_a_folder_a_hidden_file_or_another_spelling_are_skipped(self):
        desktop = self.case.desktop
        (desktop / "Tarnwick.jpg").mkdir()
        (desktop / "Tarnwick.jpg" / "inside.txt").write_bytes(b"a folder's content")
        (desktop / "Tarnwick2.jpg").write_bytes(b"a hidden file's content")
        hidden = self.case.wine.run(["attrib", "+h", self.case.desktop_windows_path + "\\Tarnwick2.jpg"])
        self.assertEqual(hidden.returncode, 0, hidden.stderr)
        (desktop / "tarnwick3.JPG").write_bytes(b"another spelling's content")
        taken = {p.name: (p.read_bytes() if p.is_file() else None) for p in desktop.iterdir()}

        app = self.start_program()
        start, end = (250, 190), (370, 300)
        before = self.capture_in(app, "jpg", start, end)
        path = app.wait_file("Tarnwick4.jpg")
        self.assertEqual(jpeg_size(path), selection(start, end)[2:])
        self.assertEqual(check_capture(decode_jpeg(path), before, selection(start, end), lossless=False), [])
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "skipping taken names shows no message")
        self.assertEqual(self.case.desktop_files(), sorted([*taken, "Tarnwick4.jpg"]))
        for name, content in taken.items():
            if content is None:
                self.assertTrue((desktop / name).is_dir(), f"{name} is still a folder")
                self.assertEqual((desktop / name / "inside.txt").read_bytes(), b"a folder's content")
            else:
                self.assertEqual((desktop / name).read_bytes(), content, f"{name} is left as it was")


class ClipboardHeld(FailureTest):
    def hold(self, milliseconds: int, release_flag: Path | None):
        held = self.case.dir / "clipboard-held"
        held.unlink(missing_ok=True)
        holder = self.case.probes.hold_clipboard(held, milliseconds, release_flag, self.case.dir / "cliphold.log")
        wait_for(held.exists, timeout=20, what="the other program to hold the clipboard")
        self.case.log(f"another program holds the clipboard ({milliseconds} ms)")
        return holder

    @runner.timing_sensitive
    def test_a_clipboard_held_for_a_moment_still_gets_the_capture(self):
        # The other program lets go only once the program's first open has been refused (its trace
        # says so), however long the start-up took: the capture can then only arrive by the retry.
        trace = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(trace)
        app = self.start_program()
        start, end = (232, 172), (352, 262)
        held = self.case.dir / "clipboard-held"
        holders = []

        def hold():
            args = [self.case.probes.exe("cliphold"), self.case.wine.windows_path(held), "60000",
                    "--until-traced", self.case.wine.windows_path(trace), CLIPBOARD_BUSY]
            holders.append(self.case.wine.spawn(args, self.case.dir / "cliphold.log"))
            wait_for(held.exists, timeout=20, what="the other program to hold the clipboard")
            self.case.log("another program holds the clipboard until the program is refused once")

        before = self.capture_in(app, "copy", start, end, release=hold)
        code = wait_for(lambda: holders[0].poll() is not None and (holders[0].returncode,), timeout=30,
                        what="the other program to let go")[0]
        self.assertEqual(code, 0, "the other program let go because the program had been refused, not by time")
        wait_for(lambda: self.case.probes.clipboard().picture is not None, timeout=10,
                 what="the capture on the clipboard")
        self.assert_clipboard_holds(before, selection(start, end), "after the other program let go")
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.5), "no message when the clipboard came free")

    @runner.timing_sensitive
    def test_a_program_that_asks_for_our_png_while_the_next_capture_waits_is_answered_and_it_lands(self):
        # A clipboard-history tool: it holds the clipboard as the next capture ends and, once the
        # program has been refused, asks for the PNG of the capture before. It lets go only when it
        # has its answer, which the program gives while it waits to open the clipboard.
        trace = self.case.dir / "trace.txt"
        self.case.wine.env["TARNWICK_TRACE"] = self.case.wine.windows_path(trace)
        app = self.start_program()
        first, second = ((232, 172), (352, 262)), ((262, 192), (402, 302))
        before_first = self.capture_in(app, "copy", *first)
        app.wait_overlay_closed()
        wait_for(lambda: self.case.probes.clipboard("first").picture is not None, timeout=10,
                 what="the first capture on the clipboard")
        held, asked = self.case.dir / "clipboard-held", self.case.dir / "asked.png"
        holders = []

        def hold():
            args = [self.case.probes.exe("cliphold"), self.case.wine.windows_path(held), "60000",
                    "--until-traced", self.case.wine.windows_path(trace), CLIPBOARD_BUSY,
                    self.case.wine.windows_path(asked)]
            holders.append(self.case.wine.spawn(args, self.case.dir / "cliphold.log"))
            wait_for(held.exists, timeout=20, what="the other program to hold the clipboard")
            self.case.log("another program holds the clipboard and asks for the PNG once the program is refused")

        before = self.capture_in(app, "copy", *second, release=hold)
        code = wait_for(lambda: holders[0].poll() is not None and (holders[0].returncode,), timeout=30,
                        what="the other program to let go")[0]
        self.assertEqual(code, 0, "the other program got a PNG once the program had been refused")
        self.assertEqual(check_capture(decode_png(asked.read_bytes()), before_first, selection(*first), lossless=True),
                         [], "the PNG it asked for is the capture before")
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.5), "no message: the capture was not lost")
        self.assert_clipboard_holds(before, selection(*second), "the capture that waited")

    def test_a_clipboard_held_too_long_is_reported(self):
        app = self.start_program()
        release = self.case.dir / "release-clipboard"
        start, end = (232, 172), (352, 262)
        holders = []
        self.capture_in(app, "copy", start, end, release=lambda: holders.append(self.hold(60000, release)))
        box = app.wait_message(timeout=30)
        self.case.shot("clipboard-failure")
        self.assertEqual((box.title, box.texts), ("tarnwick", [CLIPBOARD_FAILED]))
        release.write_text("go")
        wait_for(lambda: holders[0].poll() is not None, timeout=20, what="the other program to let go")
        app.dismiss(box)
        self.assertEqual(app.collect_messages(quiet=1.0), [], "one message")
        self.assertIsNone(self.case.probes.clipboard().picture, "the capture did not reach the clipboard")
        self.assertEqual(self.case.desktop_files(), [])

        # The program goes on working once the clipboard is free.
        before = self.capture_in(app, "copy", start, end)
        app.wait_overlay_closed()
        self.assert_clipboard_holds(before, selection(start, end), "the next capture")


if __name__ == "__main__":
    runner.main()
