"""The trace's event names, read from the program's own list (src/platform/trace_events.h), so the
tests and the benchmarks never spell one differently from the program.

    from harness.trace_events import EVENTS
    EVENTS.snapshot_taken        # "snapshot taken"
"""
from __future__ import annotations

import re
import types
from pathlib import Path

HEADER = Path(__file__).resolve().parents[2] / "src" / "platform" / "trace_events.h"
_DEFINITION = re.compile(r'inline\s+constexpr\s+char\s+k(\w+)\[\]\s*=\s*"([^"]*)"\s*;')


def _snake(name: str) -> str:
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def read_events(header: Path = HEADER) -> types.SimpleNamespace:
    names = {_snake(k): v for k, v in _DEFINITION.findall(header.read_text(encoding="utf-8"))}
    if not names:
        raise RuntimeError(f"no trace event names found in {header}")
    return types.SimpleNamespace(**names)


EVENTS = read_events()
