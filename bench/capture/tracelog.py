"""Reading the program's TARNWICK_TRACE file.

Each line is "<microseconds> <rest>"; <rest> is an event name, or "counts k=v ..." at an overlay
unload, or "memory k=v ..." after an event when memory tracing is on. The file is appended to while
the program runs, so readers only ever look at complete lines. A `Trace` reads only what was added
since it last looked: the driver polls the trace every 20 ms on the world's own cores while the
program is being timed (the floors' probes are waited for without a poll), and parsing the whole
file at each poll took about 2 ms of a core by the thousandth line.
"""

from __future__ import annotations

import dataclasses
import os
import time
from pathlib import Path
from typing import Callable


@dataclasses.dataclass(frozen=True)
class Line:
    us: int
    name: str
    fields: dict[str, int]


def _parse_fields(words: list[str]) -> dict[str, int]:
    fields = {}
    for word in words:
        key, sep, value = word.partition("=")
        if sep and value.isdigit():
            fields[key] = int(value)
    return fields


def parse(text: str) -> list[Line]:
    lines = []
    # The last piece has no newline yet when the program is in the middle of a write.
    for raw in text.split("\n")[:-1]:
        stamp, _, rest = raw.partition(" ")
        if not stamp.lstrip("-").isdigit() or not rest:
            continue
        head = rest.split(" ", 1)[0]
        if head in ("counts", "memory"):
            lines.append(Line(int(stamp), head, _parse_fields(rest.split()[1:])))
        else:
            lines.append(Line(int(stamp), rest, {}))
    return lines


class Trace:
    def __init__(self, path: Path):
        self.path = Path(path)
        self._lines: list[Line] = []
        self._parsed = 0  # bytes of complete lines parsed so far
        self._file: tuple[int, int] | None = None  # the file they came from (device, inode)

    def lines(self) -> list[Line]:
        try:
            with open(self.path, "rb") as f:
                st = os.fstat(f.fileno())
                # A file made anew (the program's trace starts over at its size cap) or cut: read again.
                if (st.st_dev, st.st_ino) != self._file or st.st_size < self._parsed:
                    self._lines, self._parsed, self._file = [], 0, (st.st_dev, st.st_ino)
                f.seek(self._parsed)
                added = f.read()
        except FileNotFoundError:
            self._lines, self._parsed, self._file = [], 0, None
            return []
        complete = added.rfind(b"\n") + 1
        if complete:
            self._lines.extend(parse(added[:complete].decode("ascii", errors="replace")))
            self._parsed += complete
        return list(self._lines)

    def count(self, name: str) -> int:
        return sum(1 for line in self.lines() if line.name == name)

    def wait_for(self, predicate: Callable[[list[Line]], bool], timeout: float, what: str,
                 poll: float = 0.02) -> list[Line]:
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if predicate(lines):
                return lines
            if time.monotonic() > deadline:
                tail = "\n".join(f"  {l.us} {l.name} {l.fields or ''}" for l in lines[-12:])
                raise TimeoutError(f"trace: no {what} within {timeout:.0f} s; last lines:\n{tail}")
            time.sleep(poll)

    def wait_count(self, name: str, at_least: int, timeout: float, poll: float = 0.02) -> list[Line]:
        return self.wait_for(lambda ls: sum(1 for l in ls if l.name == name) >= at_least, timeout,
                             f"{at_least} x '{name}'", poll)


def now_us() -> int:
    """The trace's clock, read here: the program's QueryPerformanceCounter is CLOCK_MONOTONIC_RAW under
    Wine, in the same microseconds."""
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000


def captures(lines: list[Line]) -> list[list[Line]]:
    """Splits the trace into one list per capture, each ending with its counts line (the unload).
    Lines after the last counts line belong to a capture still under way and are left out."""
    result, current = [], []
    for line in lines:
        current.append(line)
        if line.name == "counts":
            result.append(current)
            current = []
    return result


def interval(capture: list[Line], start: str, end: str) -> int | None:
    """Microseconds from the first `start` to the first `end` after it, or None when either is missing."""
    t0 = next((l.us for l in capture if l.name == start), None)
    if t0 is None:
        return None
    return next((l.us - t0 for l in capture if l.name == end and l.us >= t0), None)


def counts_of(capture: list[Line]) -> dict[str, int]:
    return next((l.fields for l in reversed(capture) if l.name == "counts"), {})


def median(values: list[float]) -> float:
    ordered = sorted(values)
    if not ordered:
        raise ValueError("median of nothing")
    mid = len(ordered) // 2
    return ordered[mid] if len(ordered) % 2 else (ordered[mid - 1] + ordered[mid]) / 2
