#!/usr/bin/env python3
"""Fifty captures in a row, the mode changing every time (jpg, copy, print) from the tray menu:
every one must reach the desktop, the clipboard or the printer with the pixels under its band, and
the program must end the run holding the GDI and USER objects it held after the first round of the
three modes and no more than 1 MiB more private bytes than then (the first uses load the printer
driver and the clipboard's formats, and make the clipboard's owner window, once). A leaked bitmap, DC, window or icon
per capture, memory kept per capture, or a capture that goes nowhere, fails it.

The counts come from the program's own trace (TARNWICK_TRACE), written at every overlay unload:
its own live-handle counts, because GetGuiResources is a stub under Wine."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench" / "capture"))

from harness import runner  # noqa: E402

import soak  # noqa: E402

CAPTURES = 50


class Soak(runner.E2ETest):
    def test_fifty_captures_alternating_the_modes_deliver_every_one_and_leak_nothing(self):
        world = self.case.world
        if world.cups is None:
            self.fail(f"the print mode needs the private print server: {world.cups_error}")
        result = soak.run(self.case, CAPTURES, log=self.case.log)
        self.assertEqual(result.problems, [], "every capture delivered where its mode sends it")
        self.assertEqual(result.captures, CAPTURES)
        self.assertTrue(result.first and result.last, "the trace has a counts line at every unload")
        self.assertGreater(result.first.get("private", 0), 0, "the trace reports the process's private bytes")
        self.assertEqual(result.leaks(), [], "nothing the program holds grows from the first round to the last unload")


if __name__ == "__main__":
    runner.main()
