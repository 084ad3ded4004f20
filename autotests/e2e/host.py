# SPDX-License-Identifier: GPL-3.0-or-later
"""Processes and folders of this machine: what starts processes for a case and ends them all,
a process's children, wait channel and peak memory, another user to run as, and what a folder
holds."""

import os
import shutil
import signal
import subprocess
import tempfile


class Owner:
    """Starts processes for a case in a folder of its own, and ends every one of them and removes
    the folder when the case ends, also when its own start fails half-way. Use as a context
    manager: a subclass starts what it needs in `_open`, and puts every process it starts in
    `processes` as (name, Popen)."""

    def __init__(self, prefix):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.processes = []  # (name, Popen), in start order

    def _open(self):
        pass

    def __enter__(self):
        try:
            self._open()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends every process still running, the newest first: SIGTERM to its process group,
        SIGKILL if it does not listen."""
        for name, process in reversed(self.processes):
            self._end(process)
        self.processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    @staticmethod
    def _end(process, grace=3.0):
        # Only while the leader is not yet reaped is its pid surely still its process group's.
        if process.poll() is not None:
            return
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace)
                return
            except subprocess.TimeoutExpired:
                pass


def children(pid):
    """The pids of the process's children, of all its threads."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as file:
                found += [int(each) for each in file.read().split()]
    except OSError:
        pass
    return found


def wait_channel(pid):
    """Where in the kernel the process sleeps; empty once it is gone."""
    try:
        with open(f"/proc/{pid}/wchan") as file:
            return file.read().strip()
    except OSError:
        return ""


def peak_memory_kib(pid):
    """The process's peak resident memory (VmHWM), in KiB; None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as file:
            for line in file:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def other_user(name="nobody"):
    """(uid, gid) of the account to run programs as another user, or None when this script
    cannot switch to it (it does not run as root, or there is no such account)."""
    import pwd
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return None
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


def as_user(user):
    """The argv prefix that runs a command as user (uid, gid), with no supplementary groups."""
    uid, gid = user
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--"]


def owned_folder(user, prefix, mode=0o700):
    """A new folder in the temporary folder, owned by user (uid, gid)."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chown(path, *user)
    os.chmod(path, mode)
    return path


def tree(path):
    """Every entry below path, as paths relative to it (links not followed); an empty set for a
    folder that does not exist."""
    found = set()
    for folder, dirs, files in os.walk(path):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), path))
    return found
