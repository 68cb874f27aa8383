#!/usr/bin/env python3
"""The program's life: one instance only, and "Exit" that leaves nothing behind."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import runner  # noqa: E402
from harness.checks import check_capture, selection  # noqa: E402
from harness.images import decode_jpeg  # noqa: E402
from harness.tarnwick import Tarnwick  # noqa: E402
from harness.waiting import stays, wait_for  # noqa: E402

SECOND_INSTANCE = "Only One Instance of this program is allowed!!"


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


if __name__ == "__main__":
    runner.main()
