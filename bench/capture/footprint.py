"""Footprint: the size of the shipped exes (static, stripped) and the program's idle private bytes
against a bare message loop started the same way in the same run."""

from __future__ import annotations

import subprocess
from pathlib import Path

MiB = 1024 * 1024
EXE_LIMIT = 1.5 * MiB
IDLE_ALLOWANCE = 1 * MiB
# What Windows itself provides; anything else among an exe's imports is a runtime shipped beside it.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll", "ole32.dll",
               "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "winspool.drv", "msvcrt.dll", "psapi.dll",
               "shlwapi.dll", "uxtheme.dll", "ucrtbase.dll", "ntdll.dll"}
SYSTEM_PREFIXES = ("api-ms-win-",)


def imports(exe: Path) -> list[str]:
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(exe)], capture_output=True, text=True,
                         check=True).stdout
    return [line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line]


def debug_sections(exe: Path) -> list[str]:
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", str(exe)], capture_output=True, text=True,
                         check=True).stdout
    return [word for line in out.splitlines() for word in line.split() if word.startswith(".debug")]


def has_symbols(exe: Path) -> bool:
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-t", str(exe)], capture_output=True, text=True).stdout
    return any(line.startswith("[") for line in out.splitlines())


def exe_lines(label: str, exe: Path, figure) -> list[str]:
    if not exe.exists():
        return [f"exe size {label}: missing ({exe})"]
    size = exe.stat().st_size
    foreign = [d for d in imports(exe) if d not in SYSTEM_DLLS and not d.startswith(SYSTEM_PREFIXES)]
    problems = []
    if foreign:
        problems.append(f"imports non-system DLLs {foreign}")
    if debug_sections(exe) or has_symbols(exe):
        problems.append("not stripped")
    state = "; ".join(problems) if problems else "statically linked, stripped"
    return [figure(f"exe size {label}", size / EXE_LIMIT, 1),
            f"    {exe}: {size / 1024:.0f} KiB of {EXE_LIMIT / 1024:.0f} KiB; {state}"]


def report(build_win32: Path, build_win64: Path | None, idle: int | None, bare: int | None, figure,
           after_capture: int | None = None, after_seconds: int = 30) -> list[str]:
    lines = exe_lines("win32", build_win32 / "tarnwick.exe", figure)
    if build_win64:
        lines += exe_lines("win64", build_win64 / "tarnwick.exe", figure)
    if idle is not None and bare is not None:
        lines.append(figure("idle private bytes above a bare message loop", (idle - bare) / IDLE_ALLOWANCE, 1))
        lines.append(f"    tarnwick {idle / 1024:.0f} KiB, bare loop {bare / 1024:.0f} KiB: "
                     f"{(idle - bare) / 1024:.0f} KiB above (allowance {IDLE_ALLOWANCE / 1024:.0f} KiB)")
    # What a capture leaves behind: the system DLLs its first use maps stay for the program's life.
    if after_capture is not None and bare is not None:
        lines.append(figure(f"private bytes {after_seconds} s after the first capture above a bare message loop",
                            (after_capture - bare) / IDLE_ALLOWANCE, 1))
        lines.append(f"    tarnwick {after_capture / 1024:.0f} KiB {after_seconds} s after its first capture (to the"
                     f" desktop, full screen), bare loop {bare / 1024:.0f} KiB: {(after_capture - bare) / 1024:.0f}"
                     f" KiB above")
    return lines
