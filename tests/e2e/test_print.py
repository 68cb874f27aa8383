#!/usr/bin/env python3
"""Printing as a user meets it: "Send to Printer", a drag, and a page out of the default printer
(a private CUPS queue that writes each job to a file), with the capture on the clipboard too."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, check_quantisation, selection  # noqa: E402
from harness.images import Image, decode_jpeg, jpeg_complete, jpeg_size  # noqa: E402
from harness.tarnwick import MODE_ITEMS, FileCatcher, Tarnwick  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402

TEMP_PRINT_FILE = "tarnwick-print.jpg"
CANNOT_PRINT = "The form can't be printed."
RENDER_DPI = 96


def render_pages(ps: Path, folder: Path) -> list[Image]:
    for old in folder.glob("page-*.ppm"):
        old.unlink()
    subprocess.run(
        ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", f"-r{RENDER_DPI}",
         f"-sOutputFile={folder / 'page-%d.ppm'}", str(ps)],
        check=True, capture_output=True, timeout=120,
    )
    pages = sorted(folder.glob("page-*.ppm"), key=lambda p: int(p.stem.split("-")[1]))
    return [Image.load(p) for p in pages]


class PrintTest(runner.E2ETest):
    def print_capture(self, app: Tarnwick, start, end):
        """Chooses "Send to Printer" (which starts a capture at once) and drags; returns the screen
        as it was before."""
        before = self.case.screen.settle()
        app.choose(app.open_menu(shot="menu-before-print"), MODE_ITEMS["print"])
        app.wait_overlay()
        app.drag(start, end, shot="band-before-print")
        app.wait_overlay_closed()
        return before

    def assert_clipboard_holds(self, before, rect) -> None:
        clipboard = self.case.probes.clipboard()
        self.assertIsNotNone(clipboard.picture, f"no picture on the clipboard: formats {clipboard.formats}")
        self.assertIn("CF_BITMAP", clipboard.formats)
        self.assertEqual(check_capture(clipboard.picture, before, rect, lossless=True), [])

    def temp_print_file(self) -> Path:
        return self.case.temp / TEMP_PRINT_FILE


class Printing(PrintTest):
    def setUp(self):
        super().setUp()
        # Printing a page is the point of this case: without its print server it fails, it does not
        # pass by skipping.
        if self.case.world.cups is None:
            self.fail(self.case.world.cups_error or "no print server")

    def test_a_print_capture_prints_one_page_and_copies_it(self):
        world = self.case.world
        world.printer_output.unlink(missing_ok=True)
        jobs_before = set(world.cups.completed_jobs())
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        start, end = (230, 170), (390, 300)
        rect = selection(start, end)
        with FileCatcher(self.temp_print_file(), self.case.dir / "temporary-print-file.jpg") as caught:
            before = self.print_capture(app, start, end)
            new_jobs = wait_for(
                lambda: set(world.cups.completed_jobs()) - jobs_before, timeout=60, what="the print job to complete"
            )
        self.assertEqual(len(new_jobs), 1, f"one job per capture, got {sorted(new_jobs)}")
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0), "a good print shows no message")
        # The file the page was printed from: the capture, whole, at quality 90.
        self.assertIsNotNone(caught.kept, caught.error or f"{self.temp_print_file()} never appeared")
        self.assertTrue(jpeg_complete(caught.kept), "the temporary print file is a whole JPEG")
        self.assertEqual(jpeg_size(caught.kept), rect[2:])
        self.assertEqual(check_capture(decode_jpeg(caught.kept), before, rect, lossless=False,
                                       pattern=world.pattern, pattern_origin=self.case.pattern_origin), [])
        self.assertEqual(check_quantisation(caught.kept), [], "the temporary print file is encoded at quality 90")
        pages = render_pages(world.printer_output, self.case.dir)
        self.assertEqual(len(pages), 1, "one page per capture")
        page = pages[0]
        page.save_ppm(self.case.dir / "printed-page.ppm")
        subprocess.run(["convert", str(self.case.dir / "printed-page.ppm"), str(self.case.dir / "printed-page.png")],
                       capture_output=True)

        # Where the picture lands and how big it comes out is the printer's business; what must hold
        # is that the page carries this capture, upright and in its colours, near its top-left corner.
        box = page.bounding_box(lambda r, g, b: min(r, g, b) < 230)
        self.assertIsNotNone(box, "the printed page is blank")
        left, top, right, bottom = box
        self.assertLess(left, page.width / 3, f"picture at {box} on a {page.width}x{page.height} page")
        self.assertLess(top, page.height / 3, f"picture at {box} on a {page.width}x{page.height} page")
        printed = page.crop(left, top, right - left, bottom - top)
        self.assertAlmostEqual(printed.width / printed.height, rect[2] / rect[3], delta=0.05,
                               msg=f"printed {printed.width}x{printed.height} for a {rect[2]}x{rect[3]} capture")
        problems = check_capture(
            printed.scaled_to(rect[2], rect[3]), before, rect, lossless=False,
            pattern=world.pattern, pattern_origin=self.case.pattern_origin,
        )
        # Resampling on paper blurs every edge; the blocks must still read as their own colours.
        self.assertEqual([p for p in problems if p.startswith("block")], [], "the page should show the capture")

        self.assertFalse(self.temp_print_file().exists(), "the temporary print file is deleted after the print")
        self.assertEqual(self.case.desktop_files(), [], "a print capture leaves no file on the desktop")
        self.assert_clipboard_holds(before, rect)
        self.assertTrue(app.running())


    def test_a_print_file_that_cannot_be_written_prints_nothing_least_of_all_the_old_one(self):
        # An earlier picture in the print file, held open by another program that shares it for
        # reading only: this capture's write fails, and the old picture must not be printed instead.
        world = self.case.world
        old = self.temp_print_file()
        source = self.case.dir / "old-picture.ppm"
        Image(64, 48, bytes([200, 30, 30]) * (64 * 48)).save_ppm(source)
        subprocess.run(["cjpeg", "-outfile", str(old), str(source)], check=True, capture_output=True)
        kept = old.read_bytes()
        held, release = self.case.dir / "file-held", self.case.dir / "release-file"
        holder = self.case.probes.hold_file(old, held, release, self.case.dir / "filehold.log")
        self.addCleanup(lambda: (release.write_text("go"), holder.wait(timeout=30)))
        wait_for(held.exists, timeout=20, what="the other program to hold the old print file")
        jobs_before = set(world.cups.completed_jobs())
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        start, end = (232, 172), (372, 282)
        before = self.print_capture(app, start, end)
        messages = app.collect_messages(shot="print-file-held")
        path = self.case.wine.windows_path(old)
        self.assertEqual(messages, [("tarnwick", "Failed to save to JPG"),
                                    ("tarnwick", f"Failed to save the picture to the file: '{path}'"),
                                    ("tarnwick", CANNOT_PRINT)], "the failed write ends the job with its message")
        self.assertTrue(stays(lambda: set(world.cups.completed_jobs()) == jobs_before and not world.cups.pending_jobs(),
                              2.0), "no page is printed")
        self.assertEqual(old.read_bytes(), kept, "the old print file is left as it lay")
        self.assert_clipboard_holds(before, selection(start, end))


class NoPrinter(PrintTest):
    printer = False  # Wine sees no print server, so there is no default printer

    def test_without_a_default_printer_every_printer_step_says_so(self):
        self.case.show_pattern()
        app = Tarnwick(self.case)
        app.start()
        start, end = (236, 176), (376, 296)
        before = self.print_capture(app, start, end)
        messages = app.collect_messages(shot="no-printer-message")
        self.assertEqual(messages, [("tarnwick", CANNOT_PRINT)],
                         "one message for the job, though setting the scale, drawing and ending the document all fail")
        self.assertFalse(self.temp_print_file().exists(), "the temporary print file is deleted all the same")
        self.assertEqual(self.case.desktop_files(), [])
        self.assert_clipboard_holds(before, selection(start, end))
        self.assertTrue(stays(lambda: not app.message_boxes(), 1.0))
        self.assertTrue(app.running())


if __name__ == "__main__":
    runner.main()
