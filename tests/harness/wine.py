"""A private Wine prefix: made once per run, copied fresh for every case, and stopped by its own
wineserver (never by process names, so nobody else's Wine is touched)."""

from __future__ import annotations

import os
import shutil
import subprocess
import time
from pathlib import Path, PureWindowsPath

from .waiting import wait_for

# Add-ons Wine would offer to download, and the menu builder that writes into the user's home.
DLL_OVERRIDES = "mscoree=;mshtml=;winemenubuilder.exe=d"

# Wine links these to the Unix home; the suite wants real folders inside the prefix instead, so a
# case's desktop holds only what that case put there.
SHELL_FOLDERS = ("Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates")

# The bulky, never-written part of a prefix is shared between cases by hard links.
SHARED_TREES = ("drive_c/windows/system32", "drive_c/windows/syswow64", "drive_c/windows/winsxs")


class Wine:
    def __init__(self, prefix: Path, display: str, home: Path, extra_env: dict[str, str] | None = None):
        self.prefix = Path(prefix)
        self.home = Path(home)
        self.env = dict(os.environ)
        for name in ("WINEARCH", "WINELOADER", "WINESERVER"):
            self.env.pop(name, None)
        self.env.update(
            WINEPREFIX=str(self.prefix),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES=DLL_OVERRIDES,
            DISPLAY=display,
            HOME=str(self.home),
            XDG_CONFIG_HOME=str(self.home / ".config"),
            XDG_DATA_HOME=str(self.home / ".local/share"),
            XDG_CACHE_HOME=str(self.home / ".cache"),
            LANG="C.UTF-8",
            LC_ALL="C.UTF-8",
        )
        self.env.update(extra_env or {})
        self.children: list[subprocess.Popen] = []

    # ---- processes ---------------------------------------------------------------------------
    def run(self, args: list[str], timeout: float = 60, check: bool = False) -> subprocess.CompletedProcess:
        """Runs a Wine command to its end."""
        result = subprocess.run(
            ["wine", *args], env=self.env, capture_output=True, text=True, timeout=timeout,
            stdin=subprocess.DEVNULL,
        )
        if check and result.returncode != 0:
            raise RuntimeError(f"wine {' '.join(args)} exited {result.returncode}: {result.stderr.strip()}")
        return result

    def run_logged(self, args: list[str], log: Path, timeout: float = 120) -> int:
        """Runs a Wine command to its end with its output in a log file rather than a pipe: programs it
        starts (wineboot starting the Run values) would keep a pipe open long after it ended."""
        with open(log, "ab") as out:
            process = subprocess.Popen(
                ["wine", *args], env=self.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL
            )
        try:
            return process.wait(timeout=timeout)
        finally:
            self.children.append(process)

    def spawn(self, args: list[str], log: Path, cwd: Path | None = None, stdin=subprocess.DEVNULL,
              stdout=None) -> subprocess.Popen:
        """Starts a long-lived Wine process; it ends with this prefix's wineserver. Wine makes the
        Unix folder `cwd` (by default this process's own) the Windows program's current folder.
        Its output goes to `log`, or only its errors when `stdout` is given (subprocess.PIPE)."""
        out = open(log, "ab")
        if stdout is None:
            stdout, stderr = out, subprocess.STDOUT
        else:
            stderr = out
        process = subprocess.Popen(["wine", *args], env=self.env, stdout=stdout, stderr=stderr, stdin=stdin, cwd=cwd)
        out.close()
        self.children.append(process)
        return process

    def server(self, *flags: str, timeout: float = 60) -> None:
        subprocess.run(
            ["wineserver", *flags], env=self.env, capture_output=True, timeout=timeout,
            stdin=subprocess.DEVNULL,
        )

    def stop(self) -> None:
        """Ends every process of this prefix, and only those."""
        if self.prefix.exists():
            self.server("-k")
            self.server("-w")
        for process in self.children:
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.children.clear()

    # ---- the registry -------------------------------------------------------------------------
    def reg_add(self, key: str, name: str, data: str, kind: str = "REG_SZ") -> None:
        self.run(["reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"], check=True)

    def reg_delete(self, key: str, name: str) -> None:
        """Deletes a value; nothing when it is not there."""
        self.run(["reg", "delete", key, "/v", name, "/f"])

    def reg_query(self, key: str, name: str) -> tuple[str, str] | None:
        """(type, data) of a value, or None when it does not exist."""
        result = self.run(["reg", "query", key, "/v", name])
        if result.returncode != 0:
            return None
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == name.lower() and parts[1].startswith("REG_"):
                return parts[1], parts[2] if len(parts) == 3 else ""
        return None

    # ---- paths -----------------------------------------------------------------------------------
    def unix_path(self, windows_path: str) -> Path:
        p = PureWindowsPath(windows_path)
        drive = p.drive.rstrip(":").lower()
        parts = p.parts[1:]
        if drive == "c":
            return self.prefix.joinpath("drive_c", *parts)
        if drive == "z":
            return Path("/").joinpath(*parts)
        link = self.prefix / "dosdevices" / f"{drive}:"
        return Path(os.path.realpath(link)).joinpath(*parts)

    def windows_path(self, unix_path: Path) -> str:
        unix_path = Path(unix_path).absolute()
        drive_c = self.prefix / "drive_c"
        try:
            rest = unix_path.relative_to(drive_c)
            return "C:\\" + "\\".join(rest.parts)
        except ValueError:
            return "Z:" + str(unix_path).replace("/", "\\")


def make_pristine_prefix(prefix: Path, display: str, home: Path, desktop_size: str, log) -> None:
    """wineboot -i once, then the settings every case starts from."""
    if prefix.exists():
        remove_tree(prefix)
    home.mkdir(parents=True, exist_ok=True)
    wine = Wine(prefix, display, home)
    started = time.monotonic()
    result = subprocess.run(
        ["wineboot", "-i"], env=wine.env, capture_output=True, text=True, timeout=300,
        stdin=subprocess.DEVNULL,
    )
    if result.returncode != 0:
        raise RuntimeError(f"wineboot -i failed: {result.stderr[-2000:]}")
    # Every Wine process of the prefix shares one virtual desktop with a taskbar and a tray.
    wine.reg_add(r"HKCU\Software\Wine\Explorer", "Desktop", "shell")
    wine.reg_add(r"HKCU\Software\Wine\Explorer\Desktops", "shell", desktop_size)
    # The balloon after each capture off: Wine shows it two seconds late, over the place where the
    # tray menu opens, so it would lie over the menu a case reads next. The balloon's own cases
    # take this value away again, as on a first start.
    wine.reg_add(r"HKCU\Software\tarnwick\Startup", "notifications", "off")
    wine.stop()
    users = prefix / "drive_c" / "users"
    for user in users.iterdir():
        for folder in SHELL_FOLDERS:
            path = user / folder
            if path.is_symlink():
                path.unlink()
                path.mkdir()
    log(f"pristine Wine prefix ready in {time.monotonic() - started:.1f} s")


def copy_prefix(pristine: Path, target: Path) -> None:
    if target.exists():
        remove_tree(target)
    target.mkdir(parents=True)
    for tree in SHARED_TREES:
        (target / tree).parent.mkdir(parents=True, exist_ok=True)
        if (pristine / tree).exists():
            subprocess.run(["cp", "-al", str(pristine / tree), str(target / tree)], check=True)
    excluded = {str(pristine / tree) for tree in SHARED_TREES}

    def copy(src: Path, dst: Path) -> None:
        for entry in os.scandir(src):
            s, d = Path(entry.path), dst / entry.name
            if entry.path in excluded:
                continue
            if entry.is_symlink():
                os.symlink(os.readlink(s), d)
            elif entry.is_dir():
                d.mkdir(exist_ok=True)
                copy(s, d)
            else:
                shutil.copy2(s, d)

    copy(pristine, target)


def remove_tree(path: Path) -> None:
    """Removes a tree, clearing the immutable attribute that a case may have left on a folder."""
    if not Path(path).exists() and not Path(path).is_symlink():
        return
    try:
        shutil.rmtree(path)
    except PermissionError:
        subprocess.run(["chattr", "-R", "-i", str(path)], capture_output=True)
        shutil.rmtree(path)


def wait_for_desktop(screen, timeout: float = 60) -> str:
    """The X window of Wine's virtual desktop, once it exists."""
    ids = wait_for(lambda: screen.window_ids("Wine desktop"), timeout=timeout, what="the Wine desktop window")
    return ids[0]
