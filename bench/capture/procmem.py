"""Memory of a Wine process as Linux sees it.

Wine answers GetProcessMemoryInfo from /proc/<pid>/status: PagefileUsage (the commit charge, which
Windows also reports as PrivateUsage) is RssAnon + VmSwap, and its "peak" commit charge is simply
the current one. The kernel's resident high-water mark (VmHWM) is real and can be reset through
clear_refs, so peaks are taken from it, from a reset made while the program is idle.
"""

from __future__ import annotations

import os
import time
from pathlib import Path


def status(pid: int) -> dict[str, int]:
    """The kB fields of /proc/<pid>/status, in bytes."""
    fields = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        parts = value.split()
        if len(parts) == 2 and parts[1] == "kB":
            fields[key] = int(parts[0]) * 1024
    return fields


def private_bytes(pid: int) -> int:
    s = status(pid)
    return s.get("RssAnon", 0) + s.get("VmSwap", 0)


def reset_peak(pid: int) -> int:
    """Resets the resident high-water mark to the current resident size; returns that size."""
    Path(f"/proc/{pid}/clear_refs").write_text("5")
    return status(pid)["VmRSS"]


def peak_resident(pid: int) -> int:
    return status(pid)["VmHWM"]


def thread_count(pid: int) -> int:
    """The process's threads now (Wine's own and the program's)."""
    return len(list(Path(f"/proc/{pid}/task").iterdir()))


def settled_private_bytes(pid: int, quiet: float = 1.0, timeout: float = 15.0, step: float = 0.1) -> int:
    """Private bytes once they have stayed the same for `quiet` seconds (a process that has just
    started still pages in its heap for a while)."""
    deadline = time.monotonic() + timeout
    last, since = private_bytes(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(step)
        now = private_bytes(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
    return last


def windows_process_pids(exe_name: str, prefix: Path) -> list[int]:
    """Unix pids of the Wine processes of `exe_name` running in the given prefix (only ours: the
    prefix is private to whoever started it)."""
    found = []
    want = exe_name.lower()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cmdline = Path(f"/proc/{entry}/cmdline").read_bytes().split(b"\0")
            environ = Path(f"/proc/{entry}/environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if not cmdline or not cmdline[0]:
            continue
        image = cmdline[0].decode(errors="replace").replace("\\", "/").rsplit("/", 1)[-1].lower()
        if image != want:
            continue
        if f"WINEPREFIX={prefix}".encode() in environ:
            found.append(int(entry))
    return found


def cpu_ticks(pid: int) -> int:
    """User plus system time of a process, in clock ticks; 0 once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return int(fields[11]) + int(fields[12])


def prefix_pids(prefix: Path) -> list[int]:
    """Every process of the Wine prefix (programs, explorer, wineserver and its helpers)."""
    found = []
    marker = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if marker in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                    found.append(int(entry))
            except OSError:
                continue
    return found


def wait_quiet(pids: list[int], window: float = 0.2, timeout: float = 10.0) -> bool:
    """Waits until the processes together have used at most one clock tick of CPU during `window`
    seconds; False when they never did within the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        before = sum(cpu_ticks(pid) for pid in pids)
        time.sleep(window)
        if sum(cpu_ticks(pid) for pid in pids) - before <= 1:
            return True
        if time.monotonic() > deadline:
            return False
