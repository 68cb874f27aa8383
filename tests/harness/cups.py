"""A private CUPS server: its own configuration, spool and logs in one folder, listening only on a
Unix socket there, with file-backed printers. Nothing of the machine's own CUPS is read or touched.

CUPS runs its filters as the unprivileged lp user, who must be able to reach the server's folders.
A build tree may sit where others cannot search (a clone in a home folder of mode 0700, or in a
folder made by mktemp -d), so the server lives in a temporary folder of its own that everyone can
search, removed when the server stops; its logs are copied into the caller's folder then.

    with CupsServer(workdir) as cups:
        cups.add_printer("tarnwick-test", default=True)
        subprocess.run([...], env={**os.environ, **cups.env})
        cups.wait_until_idle()
        cups.completed_jobs(), cups.output("tarnwick-test")
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from .waiting import wait_for

PDF_PPD = Path("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd")


class CupsServer:
    def __init__(self, workdir: Path, log=None):
        self.workdir = Path(workdir).absolute()
        self.root: Path | None = None
        self.socket: Path | None = None
        self.process: subprocess.Popen | None = None
        self.log = log or (lambda message: None)

    # ---- what clients need -----------------------------------------------------------------------
    @property
    def env(self) -> dict[str, str]:
        """Environment for any CUPS client (lpadmin, lpstat, Wine's winspool) to use this server."""
        return {"CUPS_SERVER": str(self.socket)}

    def output(self, printer: str) -> Path:
        """The file that a printer made by add_printer writes its jobs to."""
        return self.root / "out" / f"{printer}.ps"

    # ---- life ------------------------------------------------------------------------------------
    def start(self) -> "CupsServer":
        if self.workdir.exists():
            shutil.rmtree(self.workdir)
        self.workdir.mkdir(parents=True)
        self.root = Path(tempfile.mkdtemp(prefix="tarnwick-cups-"))
        self.socket = self.root / "cups.sock"
        for sub in ("spool", "spool/tmp", "cache", "state", "log", "ppd", "out", "ssl"):
            (self.root / sub).mkdir(parents=True, exist_ok=True)
        # The filters run as the unprivileged lp user: they search the root and write into the spool
        # and the output.
        self.root.chmod(0o755)
        for path in self.root.rglob("*"):
            if path.is_dir():
                path.chmod(0o777)
        parent = self.root.parent
        while parent != parent.parent:
            mode = parent.stat().st_mode
            if not mode & 0o001:
                self._remove_root()
                raise RuntimeError(f"{parent} is not searchable by other users; CUPS filters could not reach {self.root}")
            parent = parent.parent
        (self.root / "cupsd.conf").write_text(
            f"""Listen {self.socket}
LogLevel warn
MaxLogSize 0
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
"""
        )
        (self.root / "cups-files.conf").write_text(
            f"""ServerRoot {self.root}
RequestRoot {self.root}/spool
TempDir {self.root}/spool/tmp
CacheDir {self.root}/cache
StateDir {self.root}/state
ServerKeychain {self.root}/ssl
AccessLog {self.root}/log/access_log
ErrorLog {self.root}/log/error_log
PageLog {self.root}/log/page_log
FileDevice Yes
SystemGroup root
"""
        )
        log = open(self.root / "log" / "cupsd.out", "wb")
        self.process = subprocess.Popen(
            ["cupsd", "-f", "-c", str(self.root / "cupsd.conf"), "-s", str(self.root / "cups-files.conf")],
            stdout=log,
            stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL,
        )
        log.close()
        try:
            wait_for(self._answering, timeout=30, what="the private cupsd to answer")
        except (TimeoutError, RuntimeError) as error:
            self.stop()
            raise RuntimeError(f"cupsd did not start ({error}): {self.error_log()[-2000:]}") from None
        self.log(f"cupsd listening on {self.socket}")
        return self

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        self._remove_root()

    def _remove_root(self) -> None:
        if self.root is None or not self.root.exists():
            return
        # What is worth reading afterwards: the server's logs and the pages it printed.
        for keep in ("log", "out"):
            if (self.root / keep).is_dir():
                shutil.copytree(self.root / keep, self.workdir / keep, dirs_exist_ok=True)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self) -> "CupsServer":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    # ---- administration ----------------------------------------------------------------------------
    def client(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        result = subprocess.run(
            list(args), env={**os.environ, **self.env}, capture_output=True, text=True, timeout=60,
            stdin=subprocess.DEVNULL,
        )
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.strip()} {result.stdout.strip()}")
        return result

    def add_printer(self, name: str, default: bool = False, ppd: Path = PDF_PPD) -> Path:
        """A PostScript printer that writes every job to output(name); returns that path."""
        out = self.output(name)
        self.client("lpadmin", "-p", name, "-E", "-v", f"file://{out}", "-P", str(ppd))
        if default:
            self.client("lpadmin", "-d", name)
        return out

    def default_printer(self) -> str | None:
        text = self.client("lpstat", "-d", check=False).stdout
        return text.split(":", 1)[1].strip() if ":" in text and "no system default" not in text else None

    # ---- jobs --------------------------------------------------------------------------------------
    def pending_jobs(self) -> list[str]:
        return self._job_ids("not-completed")

    def completed_jobs(self) -> list[str]:
        return self._job_ids("completed")

    def wait_until_idle(self, timeout: float = 60) -> None:
        wait_for(lambda: not self.pending_jobs(), timeout=timeout, what="the print queue to empty")

    def error_log(self) -> str:
        for folder in (self.root, self.workdir):
            path = folder / "log" / "error_log" if folder else None
            if path and path.exists():
                return path.read_text(errors="replace")
        return ""

    def _job_ids(self, which: str) -> list[str]:
        text = self.client("lpstat", "-W", which, "-o", check=False).stdout
        return [line.split()[0] for line in text.splitlines() if line.strip()]

    def _answering(self) -> bool:
        if self.process is not None and self.process.poll() is not None:
            raise RuntimeError(f"cupsd exited at start: {self.error_log()[-2000:]}")
        if not self.socket.exists():
            return False
        return self.client("lpstat", "-r", check=False).returncode == 0
