"""Command line and unittest glue shared by the end-to-end scripts.

Each script calls main(); the world starts once per module and every test gets a fresh Case. On a
failure the report names the case, what was expected and where its screenshots and log are."""

from __future__ import annotations

import argparse
import fcntl
import sys
import tempfile
import time
import traceback
import unittest
from pathlib import Path

from .world import Options, World

_world: World | None = None
_options: Options | None = None


def world() -> World:
    global _world
    if _world is None:
        assert _options is not None, "run the script through harness.runner.main()"
        _world = World(_options)
        _world.start()
    return _world


def stop_world() -> None:
    global _world
    if _world is not None:
        _world.stop()
        _world = None


# One lock for the whole machine: the cases whose outcome hangs on the program keeping up with a
# hand (the arrow keys' steps, a clipboard let go at the moment of a retry, the menu's fade) hold it,
# so the two targets' runs side by side in scripts/test, or anyone else's run, never load the
# machine with another such case at the same time. Every other case runs alongside freely.
TIMING_LOCK = Path(tempfile.gettempdir()) / "tarnwick-e2e-timing.lock"
TIMING_LOCK_WAIT = 900  # seconds: longer than any one case takes


def timing_sensitive(test):
    """Marks a test method to run under TIMING_LOCK."""
    test.timing_sensitive = True
    return test


class E2ETest(unittest.TestCase):
    """A test with a fresh case world of its own: self.case."""

    printer = True  # whether the case's Wine sees the private print server

    def setUp(self) -> None:
        name = f"{type(self).__name__}.{self._testMethodName}"
        self._timing_lock = None
        self.case = world().begin_case(name, printer=self.printer)
        self.case.log(f"--- {self.id()}")
        if getattr(getattr(self, self._testMethodName), "timing_sensitive", False):
            self._timing_lock = _take_timing_lock(self.case.log)

    def tearDown(self) -> None:
        outcome = getattr(self, "_outcome", None)
        failed = False
        if outcome is not None:
            result = getattr(outcome, "result", None)
            errors = list(getattr(result, "errors", [])) + list(getattr(result, "failures", []))
            failed = any(test is self for test, _ in errors) or not getattr(outcome, "success", True)
        try:
            self.case.finish(failed=failed)
        finally:
            if self._timing_lock is not None:
                self._timing_lock.close()  # closing the file lets go of the lock
                self._timing_lock = None


def _take_timing_lock(log):
    lock = open(TIMING_LOCK, "a")
    started = time.monotonic()
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except BlockingIOError:
            if time.monotonic() - started > TIMING_LOCK_WAIT:
                lock.close()
                raise TimeoutError(f"{TIMING_LOCK} stayed taken for {TIMING_LOCK_WAIT} s") from None
            time.sleep(0.2)
    log(f"timing lock {TIMING_LOCK} taken after {time.monotonic() - started:.1f} s")
    return lock


REPORTED_LOG_LINES = 25


class _Result(unittest.TextTestResult):
    def _report(self, test, kind: str) -> None:
        case = getattr(test, "case", None)
        if case is None:
            return
        self.stream.writeln(f"  {kind} in case {case.name}")
        self.stream.writeln(f"  log: {case.log_path}")
        shots = sorted(case.dir.glob("*.png"))
        for shot in shots:
            self.stream.writeln(f"  screenshot: {shot}")
        # The run's folder is gone with a CI machine; the log's end is what says what happened.
        try:
            tail = case.log_path.read_text(errors="replace").splitlines()[-REPORTED_LOG_LINES:]
        except OSError:
            tail = []
        for line in tail:
            self.stream.writeln(f"  | {line}")

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._report(test, "FAILURE")

    def addError(self, test, err):
        super().addError(test, err)
        self._report(test, "ERROR")


def main(module_name: str = "__main__") -> None:
    global _options
    parser = argparse.ArgumentParser(description="Tarnwick end-to-end tests under Wine")
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--target", required=True, choices=["win32", "win64"])
    parser.add_argument("--out", type=Path, help="folder for the run's logs and screenshots")
    parser.add_argument("--keep", action="store_true", help="keep the Wine prefixes after the run")
    parser.add_argument("-k", dest="patterns", action="append", help="only tests whose name contains this")
    parser.add_argument("-v", dest="verbosity", action="count", default=1)
    args = parser.parse_args()
    _options = Options(args.build_dir, args.source_dir, args.target, args.out, args.keep)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
    suite = loader.loadTestsFromModule(sys.modules[module_name])
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=_Result)
    started = time.monotonic()
    try:
        result = runner.run(suite)
    except BaseException:
        traceback.print_exc()
        stop_world()
        sys.exit(2)
    stop_world()
    ran = result.testsRun
    # A test counts once however many of its subtests failed.
    failed = len({id(getattr(test, "test_case", test)) for test, _ in result.failures + result.errors})
    skipped = len(result.skipped)
    print(f"run took {time.monotonic() - started:.0f} s")
    print(f"e2e: {ran - failed - skipped} passed, {failed} failed, {skipped} skipped")
    if ran == 0 or failed:
        sys.exit(1)
