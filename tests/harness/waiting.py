"""Waiting for a state by polling it, with a timeout: the only way the suite waits."""

from __future__ import annotations

import time
from typing import Callable, TypeVar

T = TypeVar("T")


def wait_for(
    probe: Callable[[], T], timeout: float = 20.0, interval: float = 0.05, what: str = "a condition"
) -> T:
    """Calls probe until it returns something truthy and returns that; TimeoutError after timeout.

    The interval grows from 50 ms to 0.5 s so a slow probe (a Wine process) is not hammered."""
    deadline = time.monotonic() + timeout
    delay = interval
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(delay)
        delay = min(delay * 1.5, 0.5)


def stays(probe: Callable[[], bool], duration: float, interval: float = 0.1) -> bool:
    """True when probe holds at every poll for `duration` seconds; False as soon as it fails.

    Used to confirm that nothing happens (no second message box, no file), which can only be
    observed for a bounded time."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not probe():
            return False
        time.sleep(interval)
    return bool(probe())
