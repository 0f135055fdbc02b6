# The real mail servers of mailservers.sh from Python: a context manager
# that starts Dovecot (POP3) and OpenSMTPD (SMTP) on 127.0.0.1 in a folder
# of the caller's, yields their ports and maildir, and stops them by
# process id on the way out.
import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

SCRIPT = pathlib.Path(__file__).resolve().with_name("mailservers.sh")


def why_not():
    """Why the servers cannot run here, or None."""
    if os.geteuid() != 0:
        return "the mail servers need root"
    if not (os.path.exists("/usr/sbin/dovecot") and os.path.exists("/usr/sbin/smtpd")):
        return "dovecot or opensmtpd is not installed (scripts/install-deps.sh)"
    return None


def _script(*args):
    # The servers and the script's shell run without the sanitizer run time
    # a sanitized test run preloads into this process.
    env = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    subprocess.run(["bash", str(SCRIPT), *args], check=True, timeout=180, env=env)


@contextlib.contextmanager
def running(*users):
    """Starts both servers in a new folder under the system's temporary
    folder (the servers' user must reach it: no private parent) with the
    users ("name:password"); yields a dict with POP3_PORT, SMTP_PORT (ints)
    and MAILDIR. The folder goes when the servers have stopped."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="postdesk-servers-"))
    try:
        _script("start", str(folder), *users)
        try:
            env = dict(line.split("=", 1)
                       for line in (folder / "servers.env").read_text().split())
            yield {"POP3_PORT": int(env["POP3_PORT"]), "SMTP_PORT": int(env["SMTP_PORT"]),
                   "MAILDIR": pathlib.Path(env["MAILDIR"])}
        finally:
            _script("stop", str(folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def wait_for_delivery(maildir, user, count, watchdog=20.0):
    """Waits until `user`'s maildir holds `count` new messages (OpenSMTPD
    delivers shortly after the session ends); False when the watchdog
    runs out first."""
    new = pathlib.Path(maildir) / user / "new"
    deadline = time.monotonic() + watchdog
    while time.monotonic() < deadline:
        if len(list(new.iterdir())) >= count:
            return True
        time.sleep(0.02)
    return False
